#pragma once
// What the basket engine needs of its neighbours, each behind a small
// interface so that the real service can be plugged in (or a test double).
// `BasketCubit` looks the catalogue, customer, error-report and recovery
// links up in the service registry at each use and does nothing for a link
// that is not registered.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "core/model/json_read.h"
#include "feature/basket/public/sales_basket_sync.h"

namespace oklavo {

// The customer attached to the current sale (SelectedCustomerCubit).
class SelectedCustomerLink {
 public:
  virtual ~SelectedCustomerLink() = default;
  // Id of the selected customer; none when no customer is selected.
  virtual std::optional<QString> selectedCustomerId() const = 0;
  // Name of the selected customer, for display; none when unknown.
  virtual std::optional<QString> selectedCustomerName() const { return std::nullopt; }
  // Publishes a customer holding only this id and name.
  virtual void selectCustomer(const QString& customerId, const std::optional<QString>& name) = 0;
  virtual void clearCustomer() = 0;
};

// The process-wide error-report recorder. Recording a shown message goes
// through `ErrorReportSink`; this is the rest of what the basket uses.
class ErrorReportLink {
 public:
  virtual ~ErrorReportLink() = default;
  // A later registration under the same name replaces the earlier one.
  virtual void registerStateProvider(const QString& name, std::function<Json()> provider) = 0;
  // Gives recorded contexts the basket's correlation id when their caller
  // gives none.
  virtual void setCorrelationIdProvider(std::function<std::optional<QString>()> provider) = 0;
  // Starts the action "startSale", or marks the sub-action on the current
  // one; returns what `endSubAction` must be given.
  virtual bool beginSubAction() = 0;
  virtual void endSubAction(bool startedAction) = 0;
};

// Recovery of a sale whose terminal payment is still open on this till
// (PaymentDeviceRecoveryCoordinator.recoverBySaleId).
class PendingSaleRecovery {
 public:
  virtual ~PendingSaleRecovery() = default;
  virtual QCoro::Task<void> recoverBySaleId(QString saleId) = 0;
};

}  // namespace oklavo
