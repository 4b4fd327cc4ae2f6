#pragma once
// Suspended PAVO sales over the sales hub. On the till with the terminal:
// the terminal's list is read and published ("SetSuspendedSale"), a sale is
// completed on the terminal and committed, or abandoned and reported
// ("CommitCancelSuspendedSale"). On an external device: the published list
// ("SaleSuspended") and the abandon outcome ("CommittedCancelSuspendedSale")
// reach the list of `PavoSuspendedSalesController`.

#include <QCoroTask>
#include <functional>
#include <memory>

#include "core/payment_device/pavo/pavo_intent_client.h"
#include "core/payment_device/pavo/pavo_suspended_sales.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

class CacheService;
class Clock;
class PaymentDeviceRecoveryGate;
class PaymentService;
namespace hub {
class SalesPersistentHubEvents;
}

struct PavoSuspendedSaleDeps {
  std::shared_ptr<const PavoIntentClient> client;
  // The hub events own the flow's handlers; the flow does not own them.
  std::weak_ptr<hub::SalesPersistentHubEvents> events;
  std::function<std::shared_ptr<PaymentService>()> payments;
  // This till's integration is PAVO.
  std::function<bool()> isPavoTill;
  // The session skips the persistent hubs (commits go over REST).
  std::function<bool()> hubsBypassed;
  std::function<std::optional<QString>()> correlationId;
  std::function<void(const QString&)> showWarningToast;
  std::function<void(const QString&)> showSuccessToast;
  PavoSuspendedSalesController* controller = nullptr;  // none: the process one
  // The store of the pending terminal payment: a sale completed on the
  // terminal is kept there until the back-end booked it, so a failed commit
  // is committed again by recovery and no other payment starts meanwhile.
  std::function<std::shared_ptr<CacheService>()> settings;
  // The recovery gate's lease while the terminal runs (none: no lease).
  std::function<std::shared_ptr<PaymentDeviceRecoveryGate>()> gate;
  Clock* clock = nullptr;
};

// What the suspended-sales dialog runs: the list request (when it opens and
// from its refresh button) and a card's "Tamamla" and "İptal Et". None throws:
// a failure reaches the list's error message, which the dialog shows.
struct PavoSuspendedSalesActions {
  std::function<QCoro::Task<void>()> refresh;
  std::function<QCoro::Task<void>(QString saleId, std::optional<QString> orderNo)> complete;
  std::function<QCoro::Task<void>(QString saleId, std::optional<QString> orderNo)> abandon;
};

class PavoSuspendedSaleFlow : public std::enable_shared_from_this<PavoSuspendedSaleFlow> {
 public:
  explicit PavoSuspendedSaleFlow(PavoSuspendedSaleDeps deps);

  // The handlers of "GetSuspendedSale", "SelectedSuspendedSale",
  // "CancelledSuspendedSale", "SaleSuspended" and "CommittedCancelSuspendedSale".
  void install(const std::shared_ptr<hub::SalesPersistentHubEvents>& events);

  // Terminal side. A terminal failure reaches the caller.
  QCoro::Task<std::vector<PavoSuspendedSale>> queryOnPos();
  QCoro::Task<std::vector<PavoSuspendedSale>> refreshOnPos();
  QCoro::Task<void> completeOnPos(std::optional<QString> orderNo, QString saleId);
  QCoro::Task<bool> abandonOnPos(std::optional<QString> orderNo, QString saleId);

  // External side: the requests to the till with the terminal. Each fails
  // when the message cannot be sent.
  QCoro::Task<void> requestSuspendedSales();
  QCoro::Task<void> selectSuspendedSale(QString saleId, std::optional<QString> correlationId, std::optional<QString> orderNo);
  QCoro::Task<void> cancelSuspendedSale(QString saleId, std::optional<QString> correlationId, std::optional<QString> orderNo);
  void onSaleSuspended(const Json& payload);
  void onCommittedCancelSuspendedSale(const Json& payload);

  // The dialog on the till with the terminal: the terminal is asked directly.
  PavoSuspendedSalesActions posActions();
  // The dialog on an external device: the requests go to the till with the
  // terminal over the sales hub, with the basket's correlation id.
  PavoSuspendedSalesActions hubActions();
  // The first sales screen of an external device's process asks for the list
  // once; true when this call sent that request.
  bool requestOnceAtFirstSalesScreen();

  // The listed sale a request names: by sale id, by terminal key, or by the back-end id of an "s-" order number.
  static std::optional<PavoSuspendedSale> findSale(const std::vector<PavoSuspendedSale>& sales, const QString& key,
                                                   const QString& saleId);

 private:
  QCoro::Task<void> refreshListOnPos();
  QCoro::Task<void> abandonFromDialogOnPos(std::optional<QString> orderNo, QString saleId);
  PavoSuspendedSalesController& controller() const;
  QCoro::Task<void> publish(std::vector<Json> items);

  PavoSuspendedSaleDeps deps_;
};

}  // namespace oklavo
