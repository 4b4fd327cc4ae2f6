#pragma once
// A foreign sale (the terminal billed and took payment for another sale than
// the one sent) is never committed as the till's own. It is stored, and a
// modal dialog stays on screen until the cashier has cancelled it on the
// terminal ("İşlemi İptal Et"); then the sent sale is failed so the cashier
// can take payment again with the basket intact. The record survives a
// restart: every start and every return to the foreground brings the dialog
// back, and while it is stored a 2 s watch brings it back when it was closed
// by other means. A second foreign sale that arrives while one is stored is
// kept behind it and shown once the first is cancelled.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

#include "core/payment_device/payment_device_foreign_sale_store.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/utils/clock.h"

namespace oklavo {

class CacheService;

enum class ForeignSaleCancelOutcome { cancelled, failed, busy };

struct ForeignSaleDialogHooks {
  std::function<bool()> isShowing;
  // Shows the dialog for the record and its cancel; false when no window can
  // show it yet.
  std::function<bool(const PaymentDeviceForeignSale&)> show;
  std::function<QCoro::Task<void>()> hide;
  std::function<void(bool)> setCancelling;
};

struct PaymentDeviceForeignSaleDeps {
  std::function<std::shared_ptr<CacheService>()> settings;
  ForeignSaleDialogHooks dialog;
  std::function<std::shared_ptr<const PaymentDeviceGateway>(const QString&)> gatewayForId;
  // Fails the sale that was sent (the recovery coordinator's).
  std::function<QCoro::Task<bool>(QString saleId)> failOriginalSale;
  std::function<void(const PaymentDeviceForeignSale&)> reportModalOpened;
  std::function<void()> playBeep;
  TimerSource* timers = nullptr;
};

class PaymentDeviceForeignSaleCoordinator {
 public:
  static constexpr qint64 kWatchMs = 2000;

  explicit PaymentDeviceForeignSaleCoordinator(PaymentDeviceForeignSaleDeps deps) : deps_(std::move(deps)) {}
  ~PaymentDeviceForeignSaleCoordinator();

  QCoro::Task<void> registerForeignSale(PaymentDeviceForeignSale record);
  QCoro::Task<void> ensureModalVisible();
  QCoro::Task<ForeignSaleCancelOutcome> cancel();

  bool watching() const { return watch_.isActive(); }
  bool cancelling() const { return cancelling_; }

 private:
  PaymentDeviceForeignSaleStore store() const { return PaymentDeviceForeignSaleStore(deps_.settings()); }
  void present(const PaymentDeviceForeignSale& record);
  void startWatching();
  void stopWatching() { watch_.cancel(); }
  QCoro::Task<PaymentDeviceResult> sendCancel(PaymentDeviceForeignSale record);
  void setCancelling(bool on);

  PaymentDeviceForeignSaleDeps deps_;
  TimerHandle watch_;
  bool cancelling_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo
