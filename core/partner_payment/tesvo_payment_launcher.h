#pragma once
// Opens the partner payment app for a started sale, and its refund link. The
// link is the partner's basket-link base address followed by the id. Before
// a sale's link is opened its durable record is written, so that the return
// link (or, when that never arrives, recovery) can be matched to the sale
// this till launched. Every open writes POS-intent events with provider
// tesvo. Only a till of client type POS opens the app.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/config/client_type.h"
#include "core/enum/payment_type.h"
#include "core/payment_flow/payment_flow_ports.h"
#include "core/pos_intent/pos_intent_event.h"
#include "core/utils/clock.h"

namespace oklavo {

class PartnerPaymentRecordStore;

enum class TesvoIntentAction { payment, paymentNoContext, cancellation };
QString tesvoIntentActionText(TesvoIntentAction action);

struct TesvoPaymentLauncherHooks {
  std::function<ClientType()> clientType;
  // The basket state's correlation id.
  std::function<std::optional<QString>()> correlationId;
  // Starts the payment loading state of the take-payment flow.
  std::function<void()> showPaymentLoading;
  std::function<void(const QString&)> showErrorAlert;
  // Opens a link with the platform's URL launcher; true when it did.
  std::function<QCoro::Task<bool>(QString)> openUrl;
  std::function<void(PosIntentEvent)> logIntentEvent;
  // Whether the id is the collection waiting for the partner app (the
  // collection hub stores it before it opens the app): no sale record then.
  std::function<bool(const QString&)> isPendingCollection;
  // The basket being paid from the payment screen (its id and amount in
  // lira), kept in the sale's record; unset or none: not known.
  std::function<std::optional<std::pair<QString, double>>()> payingBasket;
};

class TesvoPaymentLauncher : public PartnerPaymentLauncher {
 public:
  TesvoPaymentLauncher(QString baseUrl, std::shared_ptr<PartnerPaymentRecordStore> records,
                         TesvoPaymentLauncherHooks hooks, Clock* clock = nullptr);

  // From a payment screen; never fails.
  QCoro::Task<void> launchPaymentApp(QString saleId, PaymentType paymentType) override;
  // A sale or collection started without a screen (a hub push); never fails.
  QCoro::Task<void> launchPaymentAppWithoutContext(QString saleId) override;
  // The refund link of `originalId` (else of the sale); fails with
  // "İade bağlantısı açılamadı: ..." when it cannot be opened.
  QCoro::Task<void> launchCancellationWithoutContext(QString saleId, std::optional<QString> originalId);
  // Opens one link and logs its events; true when the platform opened it.
  QCoro::Task<bool> launchTesvoUrl(QString label, TesvoIntentAction action, QString link);

  QString linkFor(const QString& id) const { return baseUrl_ + id; }
  const QString& baseUrl() const { return baseUrl_; }

 private:
  struct Alive {};
  // Writes the sale's record before its link opens; false when it could not.
  QCoro::Task<bool> rememberLaunch(QString saleId, TesvoIntentAction action);
  QCoro::Task<void> forgetLaunch(QString saleId);
  void logEvent(TesvoIntentAction action, qint64 elapsedMs, const QString& link, PosIntentStage stage,
                std::optional<QString> responseCode = {}, std::optional<QString> errorMessage = {});
  bool isExternalDevice() const;

  QString baseUrl_;
  std::shared_ptr<PartnerPaymentRecordStore> records_;
  TesvoPaymentLauncherHooks hooks_;
  Clock& clock_;
  std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
};

}  // namespace oklavo
