#pragma once
// Once per process, right after the till knows its signed-in user: the sales
// the back-end still lists as waiting for a PAVO terminal payment, while the
// till has no record of them, go one after the other through the terminal
// recovery (by sale id, silently), so each reaches a committed or failed
// outcome. Never past an unfinished local payment, never on a till of another
// integration. A drain that takes longer than 1 s shows "Kontrol Ediliyor".

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/model/pending_payment_sales.h"
#include "core/service/pending_payment_sales_drain_service.h"
#include "core/utils/clock.h"

namespace oklavo {

class CacheService;
class PaymentDeviceRecoveryCoordinator;

struct PendingPaymentSalesDrainDeps {
  std::function<bool()> isPavoTill;
  // The user's authorisation header, else the till's; none without either.
  std::function<std::optional<QString>()> authorization;
  // GET "/App/Sale/ListPendingPaymentSales"; fails on an HTTP error.
  std::function<QCoro::Task<ListPendingPaymentSalesResponse>(QString authorization)> listPendingPaymentSales;
  std::function<std::shared_ptr<CacheService>()> settings;
  std::function<std::shared_ptr<PaymentDeviceRecoveryCoordinator>()> coordinator;
  // The loading dialog: shows it and gives the alert counter right after.
  std::function<int()> showLoading;
  std::function<void(int shownCount)> dismissIfOwned;
  TimerSource* timers = nullptr;
};

class PendingPaymentSalesDrain final : public PendingPaymentSalesDrainService {
 public:
  static constexpr qint64 kLoadingDelayMs = 1000;

  explicit PendingPaymentSalesDrain(PendingPaymentSalesDrainDeps deps) : deps_(std::move(deps)) {}

  QCoro::Task<void> drainOnceIfNeeded() override;

 private:
  QCoro::Task<std::vector<PendingPaymentSaleItem>> fetchPavoPendingSales(QString authorization);
  QCoro::Task<void> drainSequentially(std::vector<PendingPaymentSaleItem> items);
  QCoro::Task<void> drain();

  PendingPaymentSalesDrainDeps deps_;
  bool ran_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo
