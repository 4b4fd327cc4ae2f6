#pragma once
// The customer list: one state holder per screen or dialog (the customer
// list screen, the customer picker, the payment views), each a new instance
// from the registry that its owner closes.
//
// `loadCustomers` for the first page (no page or page 1) starts a new
// request generation and publishes loading; a later page keeps the list on
// screen with `isLoadingMore` and appends its rows (at most the newest 90
// are kept). `loadCustomersPage` loads one page of 15 for the tablet table,
// replacing the list. Replies of an older generation change nothing.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/customer/customer_model.h"
#include "core/utils/base_cubit.h"

namespace oklavo {

class CustomersService;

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
  bool isLoaded() const { return kind == Kind::loaded; }
  QString toString() const;
  bool operator==(const CustomersState&) const = default;
};

// The states by the names the rest of the till gives them.
inline CustomersState CustomersLoading() { return CustomersState::loading(); }
inline CustomersState CustomersLoaded(std::vector<CustomerModel> customers, int totalCount, int totalPageCount,
                                      int currentPage, bool isLoadingMore = false) {
  CustomersState s{CustomersState::Kind::loaded};
  s.customers = std::move(customers);
  s.totalCount = totalCount;
  s.totalPageCount = totalPageCount;
  s.currentPage = currentPage;
  s.isLoadingMore = isLoadingMore;
  return s;
}

class CustomersCubit : public BaseCubit<CustomersState> {
 public:
  static constexpr int kMaxRows = 90;
  static constexpr int kTabletPageSize = 15;

  explicit CustomersCubit(std::shared_ptr<CustomersService> service, QObject* parent = nullptr);
  QString cubitName() const override { return QStringLiteral("CustomersCubit"); }

  virtual QCoro::Task<void> loadCustomers(std::optional<int> page = std::nullopt,
                                          std::optional<int> pageSize = std::nullopt,
                                          std::optional<QString> searchTerm = std::nullopt);
  virtual QCoro::Task<void> loadCustomersPage(int page, std::optional<QString> searchTerm = std::nullopt);
  virtual QCoro::Task<void> searchCustomers(QString term) { return loadCustomers(std::nullopt, std::nullopt, term); }

  int requestGeneration() const { return requestGeneration_; }

 protected:
  // For stand-ins that answer the loads themselves.
  explicit CustomersCubit(QObject* parent = nullptr) : BaseCubit(CustomersState{}, parent) {}

 private:
  void emitIfCurrent(int generation, CustomersState state);
  QCoro::Task<void> request(int generation, std::optional<int> page, std::optional<int> pageSize,
                            std::optional<QString> searchTerm, std::vector<CustomerModel> keep, bool cut);

  std::shared_ptr<CustomersService> service_;
  int requestGeneration_ = 0;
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
