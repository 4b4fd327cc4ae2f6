/*
 * Opens the partner payment app through a link, for a payment or for a refund. A payment first
 * stores a record of the sale, then opens the link, and takes the record back if the app did not
 * open. A refund stores nothing and reports failure by throwing, whereas the payment launches show
 * an alert or write to the log. The user interface, the link opener and the event log are reached
 * through optional hooks, each tested before its call. On an external device no launch goes ahead.
 */
#include "core/partner_payment/tesvo_payment_launcher.h"

#include "core/partner_payment/partner_payment_record.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"
#include "l10n/partner_payment_texts_tr.h"

namespace oklavo {

namespace t = l10n::partner;

// The same text goes into the event log and, for the payment launches, into the stored record's
// action.
QString tesvoIntentActionText(TesvoIntentAction action) {
  switch (action) {
    case TesvoIntentAction::payment: return QStringLiteral("payment");
    case TesvoIntentAction::paymentNoContext: return QStringLiteral("paymentNoContext");
    case TesvoIntentAction::cancellation: return QStringLiteral("cancellation");
  }
  return QStringLiteral("payment");
}

TesvoPaymentLauncher::TesvoPaymentLauncher(QString baseUrl, std::shared_ptr<PartnerPaymentRecordStore> records,
                                               TesvoPaymentLauncherHooks hooks, Clock* clock)
    : baseUrl_(std::move(baseUrl)), records_(std::move(records)), hooks_(std::move(hooks)), clock_(clockOr(clock)) {}

// Without a clientType hook the device counts as not external, so launches go ahead.
bool TesvoPaymentLauncher::isExternalDevice() const {
  return hooks_.clientType && hooks_.clientType() == ClientType::ExternalDevice;
}

void TesvoPaymentLauncher::logEvent(TesvoIntentAction action, qint64 elapsedMs, const QString& link,
                                      PosIntentStage stage, std::optional<QString> responseCode,
                                      std::optional<QString> errorMessage) {
  // Everything, including the correlationId hook, runs inside the try block, so a failing hook
  // costs one log entry and not the payment.
  try {
    if (!hooks_.logIntentEvent) return;
    PosIntentEvent event;
    const std::optional<QString> correlation = hooks_.correlationId ? hooks_.correlationId() : std::nullopt;
    // A missing hook, no value and an empty id all end up as "unknown".
    event.correlationId = correlation && !correlation->isEmpty() ? *correlation : QStringLiteral("unknown");
    event.provider = PosIntentProvider::tesvo;
    event.stage = stage;
    event.elapsedMs = elapsedMs;
    event.timestamp = clock_.now();
    event.action = tesvoIntentActionText(action);
    event.responseCode = std::move(responseCode);
    event.errorMessage = std::move(errorMessage);
    event.requestPayload = link;
    hooks_.logIntentEvent(std::move(event));
  } catch (...) {
    // The event log never stops a launch.
  }
}

QCoro::Task<bool> TesvoPaymentLauncher::launchTesvoUrl(QString label, TesvoIntentAction action, QString link) {
  // Elapsed time comes from the steady clock, so a change of the wall clock cannot distort it: a
  // start at 1000 and an end at 1350 log 350 ms.
  const qint64 started = clock_.steadyMs();
  logEvent(action, 0, link, PosIntentStage::sent);
  ProjectLogger::info(lcPartnerPayment(), QStringLiteral("📱 %1: URL launcher kullanılıyor (non-Android)").arg(label));
  bool opened = false;
  // Without an openUrl hook, opened stays false and the launch is reported as failed.
  if (hooks_.openUrl) opened = co_await hooks_.openUrl(link);
  const qint64 elapsed = clock_.steadyMs() - started;
  if (opened) {
    logEvent(action, elapsed, link, PosIntentStage::received, QStringLiteral("urlLauncherNonAndroid"));
  } else {
    logEvent(action, elapsed, link, PosIntentStage::error, std::nullopt,
             QStringLiteral("Aşama: urlLauncherNonAndroid — false döndü"));
  }
  co_return opened;
}

// True means that the launch may proceed, not that a record exists: ids that need no record here
// also give true. False comes only from a failed write.
QCoro::Task<bool> TesvoPaymentLauncher::rememberLaunch(QString saleId, TesvoIntentAction action) {
  // A collection ("c-" reference) keeps its own pending id (collection hub).
  if (saleId.startsWith(QLatin1String("c-")) || !records_) co_return true;
  // A pending collection may have an id without the "c-" prefix, so the hook is asked as well.
  if (hooks_.isPendingCollection && hooks_.isPendingCollection(saleId)) co_return true;
  // A local reference keeps the record store alive while the write is suspended, even if the
  // launcher goes away.
  auto records = records_;
  PartnerPaymentRecord record;
  record.saleId = saleId;
  record.action = tesvoIntentActionText(action);
  record.launchedAt = clock_.now();
  // The basket is kept only for a payment started with context. A launch without context leaves
  // the basket empty and the amount 0.
  if (action == TesvoIntentAction::payment && hooks_.payingBasket) {
    if (const auto basket = hooks_.payingBasket()) {
      record.basketId = basket->first;
      record.amount = basket->second;
    }
  }
  co_return co_await records->write(record);
}

// Repeats the conditions of rememberLaunch, so that a launch which stored no record does not try
// to clear one.
QCoro::Task<void> TesvoPaymentLauncher::forgetLaunch(QString saleId) {
  if (saleId.startsWith(QLatin1String("c-")) || !records_) co_return;
  if (hooks_.isPendingCollection && hooks_.isPendingCollection(saleId)) co_return;
  auto records = records_;
  co_await records->clear(saleId);
}

QCoro::Task<void> TesvoPaymentLauncher::launchPaymentApp(QString saleId, PaymentType paymentType) {
  if (isExternalDevice()) {
    ProjectLogger::info(lcPartnerPayment(), QStringLiteral("⚠️ ExternalDevice modunda - Intent başlatılmıyor, hub kullanılmalı"));
    co_return;
  }
  // Tells, after a suspension, whether the launcher still exists. Members such as hooks_ must not
  // be touched once it has expired, hence the tests after the awaits below.
  const std::weak_ptr<Alive> alive = alive_;
  const QString link = linkFor(saleId);
  ProjectLogger::info(lcPartnerPayment(), QStringLiteral("🚀 Tesvo açılıyor... SaleId: %1, URL: %2, PaymentType: %3")
                                              .arg(saleId, link, toString(paymentType)));
  // Carries the error text out of the catch block, because C++ does not allow co_await inside a
  // handler and the clean-up has to await.
  QString failure;
  try {
    // The record must be stored before the app opens, since the till may be suspended or ended as
    // soon as the other app takes over.
    const bool remembered = co_await rememberLaunch(saleId, TesvoIntentAction::payment);
    if (alive.expired()) co_return;
    if (!remembered) {
      // Without its record a return link could not be matched to the sale.
      if (hooks_.showErrorAlert) hooks_.showErrorAlert(t::launchFailed());
      co_return;
    }
    const bool opened = co_await launchTesvoUrl(QStringLiteral("Ödeme"), TesvoIntentAction::payment, link);
    if (alive.expired()) co_return;
    if (opened) {
      if (hooks_.showPaymentLoading) hooks_.showPaymentLoading();
    } else {
      // The app did not open, so the record is taken back before the user is told; otherwise the
      // sale would stay listed as launched.
      co_await forgetLaunch(saleId);
      if (alive.expired()) co_return;
      if (hooks_.showErrorAlert) hooks_.showErrorAlert(t::launchFailed());
    }
  } catch (...) {
    failure = currentExceptionText();
  }
  // An empty text means that the try block has already dealt with its outcome. From here on, only
  // an exception is handled.
  if (failure.isEmpty() || alive.expired()) co_return;
  // The app did not open: no return link will answer this record.
  co_await forgetLaunch(saleId);
  if (alive.expired()) co_return;
  if (hooks_.showErrorAlert) hooks_.showErrorAlert(t::launchError() + failure);
}

// Follows the same order as launchPaymentApp, but failures go to the log alone and no alert is
// shown.
QCoro::Task<void> TesvoPaymentLauncher::launchPaymentAppWithoutContext(QString saleId) {
  if (isExternalDevice()) {
    ProjectLogger::info(lcPartnerPayment(), QStringLiteral("⚠️ ExternalDevice modunda - Intent başlatılmıyor, hub kullanılmalı"));
    co_return;
  }
  const std::weak_ptr<Alive> alive = alive_;
  const QString link = linkFor(saleId);
  ProjectLogger::info(lcPartnerPayment(),
                      QStringLiteral("🚀 Tesvo açılıyor (no-context)... SaleId: %1, URL: %2").arg(saleId, link));
  QString failure;
  try {
    const bool remembered = co_await rememberLaunch(saleId, TesvoIntentAction::paymentNoContext);
    if (alive.expired()) co_return;
    if (!remembered) {
      ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ Tesvo bağlantısı açılamadı"));
      co_return;
    }
    const bool opened =
        co_await launchTesvoUrl(QStringLiteral("Ödeme (no-context)"), TesvoIntentAction::paymentNoContext, link);
    if (alive.expired()) co_return;
    if (opened) {
      if (hooks_.showPaymentLoading) hooks_.showPaymentLoading();
    } else {
      // No expiry test is needed after this await, because what follows only logs and uses no
      // member.
      co_await forgetLaunch(saleId);
      ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ Tesvo bağlantısı açılamadı"));
    }
  } catch (...) {
    failure = currentExceptionText();
  }
  if (failure.isEmpty() || alive.expired()) co_return;
  // As above, only a log line with local values follows, so the launcher may be gone by then.
  co_await forgetLaunch(saleId);
  ProjectLogger::error(lcPartnerPayment(), QStringLiteral("❌ Tesvo bağlantısı açılırken hata: ") + failure);
}

QCoro::Task<void> TesvoPaymentLauncher::launchCancellationWithoutContext(QString saleId,
                                                                          std::optional<QString> originalId) {
  if (isExternalDevice()) {
    ProjectLogger::info(lcPartnerPayment(), QStringLiteral("⚠️ ExternalDevice modunda cancel intent başlatılmıyor"));
    co_return;
  }
  // A non-empty originalId wins: with saleId "5" and originalId "9" the link is built for "9";
  // with an empty or absent originalId it is built for "5".
  const QString id = originalId && !originalId->isEmpty() ? *originalId : saleId;
  const QString link = linkFor(id);
  ProjectLogger::info(lcPartnerPayment(),
                      QStringLiteral("🧾 POS iade bağlantısı açılıyor (no-context)... SaleId: %1, originalId: %2, URL: %3")
                          .arg(saleId, originalId.value_or(QStringLiteral("null")), link));
  QString failure;
  try {
    // No record is written before this launch, so there is nothing to take back when it fails.
    const bool opened =
        co_await launchTesvoUrl(QStringLiteral("İade bağlantısı (no-context)"), TesvoIntentAction::cancellation, link);
    if (opened) co_return;
    // A link that did not open joins the path of an exception, so both are logged and thrown in
    // the same way below.
    failure = t::refundLaunchFailed();
  } catch (...) {
    failure = currentExceptionText();
  }
  ProjectLogger::error(lcPartnerPayment(), QStringLiteral("❌ İade bağlantısı açılırken hata: ") + failure);
  // Thrown from a coroutine, this reaches the caller when it awaits the task. Callers must be
  // ready to catch it, unlike with the payment launches, which handle a failed opening themselves.
  throw std::logic_error((t::refundLaunchError() + failure).toStdString());
}

}  // namespace oklavo
