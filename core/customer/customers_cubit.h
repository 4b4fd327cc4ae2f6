#pragma once
// What the customer picker uses of the customer accounts: the state holder
// of one customer list (a new one per picker) and the editor of a
// customer's invoice data. The customer accounts provide the
// implementations through the service registry.

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "core/customer/customer_model.h"
#include "core/utils/base_cubit.h"

namespace oklavo {

struct CustomersState {
  enum class Kind { initial, loading, loaded, error };
  Kind kind = Kind::initial;
  // loaded
  std::vector<CustomerModel> customers;
  int totalCount = 0;
  int totalPageCount = 0;
  int currentPage = 0;
  bool isLoadingMore = false;
  // error
  QString message;

  static CustomersState loading() { return CustomersState{Kind::loading}; }
  static CustomersState error(QString message) {
    CustomersState s{Kind::error};
    s.message = std::move(message);
    return s;
  }
  bool operator==(const CustomersState&) const = default;
};

// The customer list: `loadCustomers` for the first page (no page or page 1)
// starts a new request generation and publishes loading, then loaded or an
// error with the user message; answers of an older generation are dropped.
class CustomersCubit : public BaseCubit<CustomersState> {
 public:
  QString cubitName() const override { return QStringLiteral("CustomersCubit"); }

  virtual QCoro::Task<void> loadCustomers(std::optional<int> page = std::nullopt,
                                          std::optional<int> pageSize = std::nullopt,
                                          std::optional<QString> searchTerm = std::nullopt) = 0;
  virtual QCoro::Task<void> searchCustomers(QString term) { return loadCustomers(std::nullopt, std::nullopt, term); }

 protected:
  explicit CustomersCubit(QObject* parent = nullptr) : BaseCubit(CustomersState{}, parent) {}
};

// Completing a customer's identity or tax number: fetches the customer's
// detail and shows the edit form in a dialog with the billing fields
// mandatory. False when nothing was shown (the detail could not be fetched
// or holds none); true once the shown form has closed, saved or not.
class CustomerInvoiceInfoEditor {
 public:
  virtual ~CustomerInvoiceInfoEditor() = default;
  virtual QCoro::Task<bool> editCustomer(QString customerId) = 0;
};

}  // namespace oklavo
