#pragma once
// A sale or a collection taken on the payment terminal app of this till, in
// three acts: the durable pending record is written before the terminal is
// opened (a record of an earlier payment that is not settled blocks it, so a
// basket is never paid twice), the terminal runs the payment under the
// recovery gate's lease, and a final answer is committed by the route the
// record names and the record cleared. An answer that is not final leaves the
// record for recovery and tells the cashier not to pay again.

#include <functional>
#include <memory>

#include "core/payment_device/recovery_route_calls.h"
#include "core/payment_flow/payment_flow_ports.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/payment_flow/payment_without_device.h"
#include "core/utils/clock.h"

namespace oklavo {

class CacheService;
class PaymentDeviceRecoveryGate;

struct LocalTerminalPaymentHooks {
  std::function<std::shared_ptr<CacheService>()> settings;
  std::function<std::shared_ptr<PaymentDeviceRecoveryGate>()> gate;
  std::function<RecoveryRouteServices()> routes;
  std::shared_ptr<PaymentFlowUi> ui;
  std::function<void(const QString& saleId)> basketPaymentSucceeded;
  std::function<void(const QString& saleId, const QString& reason)> basketPaymentFailed;
  std::function<void(const QString& saleId, bool success)> saleConfirmed;
  std::function<void()> runOnSaleSuccess;
  // The terminal billed another sale: stored and shown until it is cancelled.
  std::function<QCoro::Task<void>(PaymentDeviceForeignSale)> foreignSale;
  // Taken before the terminal opens (the basket is cleared once the sale is
  // committed): what prints the receipt of a paid sale.
  std::function<std::function<void(const PaymentWithoutDeviceReceipt&)>()> takeReceipt;
  Clock* clock = nullptr;
};

class LocalTerminalPaymentRunner final : public LocalDevicePaymentRunner {
 public:
  explicit LocalTerminalPaymentRunner(LocalTerminalPaymentHooks hooks) : hooks_(std::move(hooks)) {}

  // Fails only for a missing sale id.
  QCoro::Task<void> runSale(Sale sale) override;
  // Never fails.
  QCoro::Task<void> runCollection(std::shared_ptr<const PaymentDeviceGateway> gateway, QString collectionId,
                                  double amount) override;

  // Busy: the terminal reported another operation under way.
  static bool isBusy(const PaymentDeviceResult& result);
  // Not busy, and success, failed or cancelled.
  static bool isAuthoritative(const PaymentDeviceResult& result);

 private:
  // `anotherApproval`: the terminal's answer for another amount, kept with
  // the record.
  QCoro::Task<void> markUnknown(PendingDevicePayment record, bool busy,
                                std::optional<PaymentDeviceResult> anotherApproval = std::nullopt);
  void showUnresolved();
  void showBusy(const PaymentDeviceResult& result);
  // The services the commit goes through (none without the hook).
  RecoveryRouteServices routeServices() const;

  LocalTerminalPaymentHooks hooks_;
};

}  // namespace oklavo
