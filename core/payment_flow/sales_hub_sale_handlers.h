#pragma once
// What the sales hub's sale pushes do on this till:
//
//   "SaleConfirmed"      the outcome of a sale: the waiting ends, the outcome
//                        is published and shown, the basket refreshed
//   "StartSale"          (POS till) a sale an external device started: the
//                        earlier terminal payment it names is recovered
//                        first, then the money is taken on the terminal, in
//                        the partner app, or committed at once
//   "StartSaleFailed", "SaleStarted", "PaymentInProgress"  (external device)
//   "BringPaymentDeviceToForeground"  (POS till)
//
// An outcome is acted on only for a sale this till knows (the confirm it
// sent, the sale it started, or any while it waits for one without knowing
// the sale yet); an outcome for a sale this till already settled, or for a
// sale it does not know, is logged and changes nothing.

#include <QCoroTask>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "core/config/client_type.h"
#include "core/enum/pos_integration_type.h"
#include "core/payment_flow/payment_channel_policy.h"
#include "core/payment_flow/payment_flow_ports.h"
#include "core/utils/clock.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

class PaymentHandlerService;
namespace hub {
class SalesPersistentHubEvents;
}

struct SalesHubSaleDeps {
  std::function<ClientType()> clientType;
  std::function<PaymentChannelInputs()> channel;
  std::function<std::shared_ptr<PaymentBasket>()> basket;
  std::shared_ptr<PaymentFlowUi> ui;
  std::function<std::shared_ptr<PaymentHandlerService>()> payments;
  // The terminal gateway of an integration; unset: the installed ones.
  std::function<std::shared_ptr<const PaymentDeviceGateway>(PosIntegrationType)> gatewayFor;
  // Recovery of an unfinished terminal payment by its sale id; unset: none.
  std::function<QCoro::Task<void>(QString saleId)> recoverBySaleId;
  // A pending terminal record for exactly this sale that is not finalised.
  std::function<bool(const QString& saleId)> hasUnfinishedDevicePayment;
  // Shows the terminal app again for a sale; unset: logged.
  std::function<QCoro::Task<void>(QString action, QString saleId)> bringToForeground;
  // Prints a sale committed without a terminal from its back-end detail.
  std::function<void(QString saleId)> printFromSaleDetail;
  // Reloads the product list after a sale.
  std::function<QCoro::Task<void>()> reloadProducts;
  TimerSource* timers = nullptr;
};

class SalesHubSaleHandlers : public std::enable_shared_from_this<SalesHubSaleHandlers> {
 public:
  static constexpr qint64 kResultDialogDelayMs = 300;
  static constexpr int kSettledLimit = 20;

  explicit SalesHubSaleHandlers(SalesHubSaleDeps deps);
  ~SalesHubSaleHandlers();

  // Registers the handlers and the sale-result time-out on the hub events.
  void install(const std::shared_ptr<hub::SalesPersistentHubEvents>& events);

  void handleSaleConfirmed(const Json& payload);
  void handleStartSale(const Json& payload);
  void handleStartSaleFailed(const Json& payload);
  void handleSaleStarted(const Json& payload);
  void handlePaymentInProgress(const Json& payload);
  void handleBringPaymentDeviceToForeground(const Json& payload);
  void onSaleResultTimeout();

  // Sales whose outcome this till already has (normalised ids).
  bool isSettled(const QString& saleId) const;

 private:
  QCoro::Task<void> continueStartSale(Json payload, std::optional<QString> pendingId, std::optional<double> total,
                                      QString saleId);
  QCoro::Task<void> recoverOrBringToForeground(QString saleId, QString action);
  QCoro::Task<void> refreshBasketAfterSale(bool shownSuccess);
  void rememberSettled(const std::optional<QString>& saleId);
  std::shared_ptr<const PaymentDeviceGateway> gatewayFor(PosIntegrationType integration) const;
  TimerSource& timers() const;

  SalesHubSaleDeps deps_;
  std::weak_ptr<hub::SalesPersistentHubEvents> events_;
  std::deque<QString> settled_;
  int settledListener_ = 0;
  std::vector<TimerHandle> dialogs_;
};

}  // namespace oklavo
