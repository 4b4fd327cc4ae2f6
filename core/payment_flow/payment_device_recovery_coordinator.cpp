/*
 * Settles the stored pending payment record through the recovery gate, then turns the outcome into
 * log lines and screen callbacks. The stored-record entries load the settings, read the record and
 * hand it to runGatedRecovery, which reads the store again once it runs inside the gate. Failing
 * the sent sale after a foreign one goes to the gate directly with its own finalising step. The
 * timer class at the end reads the same stored record, filters it on each tick and passes what
 * remains to a callback. Its weak `alive` token tells a resumed coroutine or timer callback
 * whether the object still exists.
 */
#include "core/payment_flow/payment_device_recovery_coordinator.h"

#include <QRegularExpression>

#include "core/diagnostics/log_categories.h"
#include "core/service/cache_service.h"
#include "core/utils/exception_text.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "l10n/payment_flow_texts_tr.h"

namespace oklavo {

namespace {

using Type = PaymentDeviceRecoveryOutcomeType;
using Disposition = PaymentDeviceRecoveryGateDisposition;
using L = PendingDevicePaymentLifecycle;

// Cuts the line to 500 characters, so whatever stands last, such as a long reason, loses its tail
// first. Keep the sale id near the front of new lines.
void diagnostic(const QString& line) { ProjectLogger::diagnostic(lcPaymentDevice(), line.left(500)); }

// An enumerator without a case here would be logged as an empty name, so add one for each new
// disposition.
QString dispositionName(Disposition d) {
  switch (d) {
    case Disposition::executed:
      return QStringLiteral("executed");
    case Disposition::joined:
      return QStringLiteral("joined");
    case Disposition::suppressed:
      return QStringLiteral("suppressed");
  }
  return {};
}

}  // namespace

// Builds a new store over the current settings on each call and does not load them. Callers have
// to await initIfNeeded on the settings before they trust a read.
PaymentDevicePendingStore PaymentDeviceRecoveryCoordinator::store() const {
  return PaymentDevicePendingStore(deps_.settings(), deps_.clock);
}

PaymentDeviceRecoveryService PaymentDeviceRecoveryCoordinator::service(RecoveryLookupReplacement lookup) {
  return serviceOver(deps_, std::move(lookup));
}

// Over a copy of the dependencies: a recovery the gate keeps running after
// its caller stopped waiting needs nothing of the coordinator.
PaymentDeviceRecoveryService PaymentDeviceRecoveryCoordinator::serviceOver(const PaymentDeviceRecoveryCoordinatorDeps& deps,
                                                                           RecoveryLookupReplacement lookup) {
  PaymentDeviceRecoveryDeps d;
  d.settings = deps.settings();
  d.clock = deps.clock;
  d.routes = deps.routes ? deps.routes() : RecoveryRouteServices{};
  d.gatewayForId = deps.gatewayForId;
  d.ownGatewayId = deps.ownGatewayId;
  d.lookup = std::move(lookup);
  // The gate is fetched once, when the service is built, and kept by the closure. Without a gate
  // the answer is false, so no launch counts as abandoned.
  d.launchAbandoned = [gate = deps.gate ? deps.gate() : nullptr](const PendingDevicePayment& record) {
    return gate && gate->launchAbandoned(record);
  };
  d.manualOutcome = [ask = deps.askCashier](PendingDevicePayment record) -> QCoro::Task<std::optional<bool>> {
    if (!ask) co_return std::nullopt;
    // Captures of a lambda coroutine live in the closure and not in the coroutine's frame. The
    // local copy keeps the callable alive while the cashier's answer is awaited, even if the
    // closure is destroyed meanwhile.
    auto question = ask;
    co_return co_await question(manualOutcomeMessage(record.amount));
  };
  d.anotherApproval = [ask = deps.askAboutAnotherApproval](PendingDevicePayment record, double approved,
                                                            bool canKeepPart) -> QCoro::Task<AnotherApprovalChoice> {
    if (!ask) co_return AnotherApprovalChoice::later;
    auto question = ask;
    const QString message = paymentflowtexts::anotherApprovalMessage(approved, record.amount, canKeepPart);
    co_return co_await question(message, canKeepPart);
  };
  d.tell = deps.tell;
  d.printReceipt = deps.printReceipt;
  return PaymentDeviceRecoveryService(std::move(d));
}

QString PaymentDeviceRecoveryCoordinator::manualOutcomeMessage(double amount) {
  return paymentflowtexts::manualOutcomeMessage(amount);
}

// An empty answer means that nobody could be asked and differs from false, which says that no
// payment was taken. Callers must keep the two apart.
QCoro::Task<std::optional<bool>> PaymentDeviceRecoveryCoordinator::confirmManualOutcome(PendingDevicePayment record) {
  if (!deps_.askCashier) co_return std::nullopt;
  auto ask = deps_.askCashier;
  co_return co_await ask(manualOutcomeMessage(record.amount));
}

// Runs one recovery of `record` inside the gate and returns its outcome. The closure handed to the
// gate copies what it needs and holds no `this`, but the lines after the await use members, so the
// coordinator has to outlive a caller that waits here.
QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryCoordinator::runGatedRecovery(PendingDevicePayment record,
                                                                                            GatedOptions options) {
  const auto gate = deps_.gate();
  // Shared with the closure, which can outlive this frame when the gate keeps the recovery
  // running. A reference to a local would dangle then.
  auto latestMismatch = std::make_shared<bool>(false);
  const bool useReconciliation = options.useReconciliation;
  RecoveryLookupReplacement lookup = options.lookup;
  PaymentDeviceRecoveryGate::Recovery recovery = [deps = deps_, record, latestMismatch, useReconciliation,
                                                  lookup]() -> QCoro::Task<PaymentDeviceRecoveryOutcome> {
    // The caller read its record before entering the gate, and an earlier recovery may have
    // settled or changed it since. Only this second read tells what is stored now.
    const PendingRecordReadResult now = PaymentDevicePendingStore(deps.settings(), deps.clock).read();
    if (deps.foreignSaleHoldsSale && deps.foreignSaleHoldsSale(record.saleId)) {
      *latestMismatch = true;
      co_return PaymentDeviceRecoveryOutcome::none();
    }
    // Both the identity and the lifecycle must still match. If the same payment has moved to
    // another lifecycle, this run does nothing and a later call starts from the new state. Other
    // fields may differ, which is why the service below gets `now.record` and not the captured
    // one.
    if (!now.isValid() || now.record->identity() != record.identity() || now.record->lifecycle != record.lifecycle) {
      *latestMismatch = true;
      co_return PaymentDeviceRecoveryOutcome::none();
    }
    PaymentDeviceRecoveryService recoveryService = serviceOver(deps, lookup);
    if (useReconciliation) co_return co_await recoveryService.reconcileTick(*now.record);
    co_return co_await recoveryService.recoverRecord(*now.record);
  };
  const PaymentDeviceRecoveryGateResult result =
      co_await gate->run(record, std::move(recovery), options.bypassActiveOperationLease);

  QString resultName;
  // Tested before the disposition: a recovery that stopped at a mismatch also returns the outcome
  // `none`, and would otherwise be logged like one that ran and found nothing to do.
  if (*latestMismatch) {
    resultName = QStringLiteral("latestMismatch");
  } else if (result.disposition == Disposition::executed) {
    resultName = result.outcome.type == Type::none ? QStringLiteral("none") : QStringLiteral("executed");
  } else {
    resultName = dispositionName(result.disposition);
  }
  const QString line =
      QStringLiteral("[PavoDecision] gate:result:%1 result=%2 outcome=%3 silent=%4 saleId=%5 disposition=%6 lifecycle=%7 "
                     "synthetic=%8 reason=%9")
          .arg(options.useReconciliation ? QStringLiteral("tick") : QStringLiteral("startSale"), resultName,
               toString(result.outcome.type), boolText(options.silent), record.saleId,
               dispositionName(result.disposition), lifecycleName(record.lifecycle), boolText(record.isSynthetic),
               result.outcome.reason.value_or(QStringLiteral("null")));
  // A tick writes its line only when it differs from the last tick's, so a record stuck in one
  // state does not fill the log every 10 s. Other callers are always logged, all under the label
  // startSale.
  if (!options.useReconciliation || line != lastTickGateLine_) {
    if (options.useReconciliation) lastTickGateLine_ = line;
    diagnostic(line);
  }
  // Only the caller whose own recovery was executed closes the screen and reloads the basket; one
  // that joined or was suppressed just gets the outcome. `silent` skips the screen callbacks, but
  // the basket is still reloaded.
  if (result.disposition == Disposition::executed && result.outcome.type == Type::finalizedSale) {
    if (!options.silent) co_await closePaymentUiAfterRecovery(record, result.outcome);
    if (deps_.reloadBasket) {
      auto reload = deps_.reloadBasket;
      co_await reload();
    }
  }
  co_return result.outcome;
}

QCoro::Task<void> PaymentDeviceRecoveryCoordinator::closePaymentUiAfterRecovery(PendingDevicePayment record,
                                                                               PaymentDeviceRecoveryOutcome outcome) {
  // An outcome that does not say whether the payment succeeded is reported as unpaid.
  const bool paid = outcome.isSuccessPayment.value_or(false);
  if (deps_.hidePaymentLoading) deps_.hidePaymentLoading();
  if (deps_.saleConfirmed) deps_.saleConfirmed(record.saleId, paid);
  // The success callback is for standalone payments only; in other modes `saleConfirmed` is the
  // sole notice of a paid sale from here.
  if (paid && record.mode == PendingDevicePaymentMode::standalone && deps_.runOnSaleSuccess) {
    deps_.runOnSaleSuccess(record.saleId);
  }
  co_return;
}

QCoro::Task<void> PaymentDeviceRecoveryCoordinator::reconcileTick(PendingDevicePayment record) {
  std::exception_ptr failure;
  std::optional<PaymentDeviceRecoveryOutcome> outcome;
  try {
    const std::shared_ptr<CacheService> loaded = deps_.settings();
    co_await initIfNeeded(loaded);
    GatedOptions options;
    options.useReconciliation = true;
    outcome = co_await runGatedRecovery(record, options);
  } catch (...) {
    failure = std::current_exception();
  }
  // `outcome` is empty after an exception, so this return must stay ahead of the lines that
  // dereference it.
  if (failure) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Reconciliation tick hatası: ") + exceptionText(failure));
    co_return;
  }
  const QString line =
      QStringLiteral("[PavoDecision] tick:outcome saleId=%1 type=%2 lookup=%3 backend=%4 busy=%5 synthetic=%6 reason=%7")
          .arg(record.saleId, toString(outcome->type), boolText(outcome->deviceLookupAttempted),
               boolText(outcome->backendLookupAttempted), outcome->deviceBusyErrorCode.value_or(QStringLiteral("null")),
               boolText(record.isSynthetic), outcome->reason.value_or(QStringLiteral("null")));
  if (line != lastTickOutcomeLine_) {
    lastTickOutcomeLine_ = line;
    diagnostic(line);
  }
}

// Can run two recoveries: first of whatever record is stored, for any sale, then of the synthetic
// record written for `saleId`. Only the second outcome is returned. The result is also empty when
// the service gave no synthetic record or an exception was caught.
QCoro::Task<std::optional<PaymentDeviceRecoveryOutcome>> PaymentDeviceRecoveryCoordinator::recoverBySaleId(QString saleId,
                                                                                                         bool silent) {
  std::exception_ptr failure;
  std::optional<PaymentDeviceRecoveryOutcome> outcome;
  try {
    const std::shared_ptr<CacheService> loaded = deps_.settings();
    co_await initIfNeeded(loaded);
    const PendingRecordReadResult read = store().read();
    QString existing = QStringLiteral("absent");
    if (read.isValid()) {
      existing = QStringLiteral("valid:%1:%2").arg(read.record->saleId, lifecycleName(read.record->lifecycle));
    } else if (read.kind == PendingRecordReadResult::Kind::invalid) {
      existing = QStringLiteral("invalid");
    }
    diagnostic(QStringLiteral("[PavoDecision] recoverBySaleId:enter saleId=%1 silent=%2 existing=%3")
                   .arg(saleId, boolText(silent), existing));
    GatedOptions options;
    options.silent = silent;
    if (read.isValid()) co_await runGatedRecovery(*read.record, options);
    PaymentDeviceRecoveryService recoveryService = service();
    const auto gate = deps_.gate();
    // Captures `this`, so the coordinator must live until the service call ends. The callback can
    // lead back into this method through setAsideUnreadableRecord, but only after an unreadable
    // record was successfully set aside.
    PaymentDeviceRecoveryService::RecoverStored recoverStored = [this]() { return recoverAndRefreshFinalizedSale(); };
    PaymentDeviceRecoveryService::ReleaseStaleClaim release = [gate](const PendingPaymentIdentity& identity) {
      return gate->releaseStaleDeviceOperation(identity);
    };
    const std::optional<PendingDevicePayment> synthetic =
        co_await recoveryService.recoverBySaleId(saleId, recoverStored, release);
    if (!synthetic) {
      diagnostic(QStringLiteral("[PavoDecision] recoverBySaleId:noSyntheticRecord saleId=%1 silent=%2")
                     .arg(saleId, boolText(silent)));
    } else {
      outcome = co_await runGatedRecovery(*synthetic, options);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const QString kind = recoveryErrorKindName(failure);
    if (kind == QLatin1String("TimeoutException")) {
      diagnostic(QStringLiteral("[PavoDecision] recoverBySaleId:timeout saleId=") + saleId);
    } else {
      diagnostic(QStringLiteral("[PavoDecision] recoverBySaleId:failed saleId=%1 error=%2").arg(saleId, kind));
    }
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Asılı kalan eski satış recovery hatası: ") + exceptionText(failure));
  }
  co_return outcome;
}

// Works on broken JSON because it looks for the one field and parses nothing else. Text cut off as
// {"saleId":"ab-12","amo gives ab-12, while {"saleId":"ab-1 gives nothing: the closing quote is
// required, so a shortened id is not taken for a whole one. Ids over 64 characters do not match
// either.
std::optional<QString> PaymentDeviceRecoveryCoordinator::saleIdInUnreadableText(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(R"re("saleId"\s*:\s*"([A-Za-z0-9-]{1,64})")re"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1);
}

QCoro::Task<void> PaymentDeviceRecoveryCoordinator::setAsideUnreadableRecord() {
  const auto settings = deps_.settings();
  PaymentDevicePendingStore s = store();
  if (s.read().kind != PendingRecordReadResult::Kind::invalid) co_return;
  // Read before the record is set aside, since that frees the slot this text comes from.
  const std::optional<QString> saleId =
      saleIdInUnreadableText(settings->getString(PaymentDevicePendingStore::kRecordKey).value_or(QString()));
  const PendingRecordSetAsideResult aside = co_await s.setAsideInvalid();
  // If the record could not be set aside, nothing is announced and no recovery by sale id starts.
  if (aside.kind != PendingRecordSetAsideResult::Kind::setAside) co_return;
  diagnostic(QStringLiteral("[PavoDecision] recovery:unreadableSetAside saleId=%1 copy=%2 reason=%3")
                 .arg(saleId.value_or(QStringLiteral("null")), aside.copyPath, aside.reason));
  if (deps_.unreadableRecordSetAside) deps_.unreadableRecordSetAside();
  // The payment it held may have been charged: the back-end and the
  // terminal are asked about its sale before another payment starts.
  if (saleId) co_await recoverBySaleId(*saleId, true);
}

QCoro::Task<void> PaymentDeviceRecoveryCoordinator::recoverAndRefreshFinalizedSale() {
  std::exception_ptr failure;
  try {
    const std::shared_ptr<CacheService> loaded = deps_.settings();
    co_await initIfNeeded(loaded);
    co_await setAsideUnreadableRecord();
    PaymentDevicePendingStore s = store();
    const PendingRecordReadResult read = s.read();
    if (read.isValid()) {
      const PendingDevicePayment record = *read.record;
      // Taken from the record before the recovery runs. It lets this recovery pass the
      // active-operation lease and decides whether the request is cleared afterwards.
      const bool foreground = record.foregroundRequestedAt.has_value();
      GatedOptions options;
      options.bypassActiveOperationLease = foreground;
      co_await runGatedRecovery(record, options);
      const PendingPaymentIdentity identity = record.identity();
      // Cleared only after the recovery has returned. If it throws, this line is skipped, so a
      // request still stored lets the next call bypass the lease again.
      if (foreground) co_await s.clearForegroundRequested(identity);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Durable cihaz ödeme recovery hatası: ") + exceptionText(failure));
  }
}

// The gateway is chosen by the id stored in the record, not by `ownGatewayId`, so the lock is
// cleared at the integration that the payment was started with.
QCoro::Task<void> PaymentDeviceRecoveryCoordinator::forceClearNativeDeviceLockForRecord(PendingDevicePayment record) {
  const std::shared_ptr<const PaymentDeviceGateway> gateway =
      deps_.gatewayForId ? deps_.gatewayForId(record.gatewayId) : PaymentDeviceGatewayFactory::forId(record.gatewayId);
  const QString saleId = record.saleId;
  const QString cleared = QStringLiteral("Native cihaz kilidi StartSale öncesi zorla temizlendi. SaleId: ");
  const QString failed = QStringLiteral("Native cihaz kilidi zorla temizleme hatası (silent): ");
  co_await PaymentDeviceRecoveryService::clearNativeDeviceLock(gateway, saleId, cleared, failed);
}

// Returns true for any finalised sale, paid or not; a caller that needs to know which reads the
// outcome through `onOutcome`. That callback is not run when no valid record is stored or the
// recovery throws. An exception gives false, even one thrown by the callback itself.
QCoro::Task<bool> PaymentDeviceRecoveryCoordinator::recoverStaleRecordSilentlyBeforeStartSale(
    std::function<void(const PaymentDeviceRecoveryOutcome&)> onOutcome) {
  std::exception_ptr failure;
  bool finalizedSale = false;
  try {
    const std::shared_ptr<CacheService> loaded = deps_.settings();
    co_await initIfNeeded(loaded);
    co_await setAsideUnreadableRecord();
    const PendingRecordReadResult read = store().read();
    if (read.isValid()) {
      const PendingDevicePayment record = *read.record;
      // Only a claim that outlived its payment is released (the gate's own
      // test of its age); a live payment keeps its lease.
      const auto gate = deps_.gate();
      // The native lock is cleared only when the gate gave up a stale claim. Clearing it without
      // that answer could take the lock from a payment still in progress on the terminal.
      if (gate->releaseStaleDeviceOperation(record.identity())) {
        ProjectLogger::info(lcPaymentDevice(),
                            QStringLiteral("StartSale öncesi sessiz recovery: asılı cihaz lease'i zorla bırakıldı. SaleId: ") +
                                record.saleId);
        co_await forceClearNativeDeviceLockForRecord(record);
      }
      GatedOptions options;
      options.silent = true;
      const PaymentDeviceRecoveryOutcome outcome = co_await runGatedRecovery(record, options);
      if (onOutcome) onOutcome(outcome);
      finalizedSale = outcome.type == Type::finalizedSale;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    ProjectLogger::info(lcPaymentDevice(), QStringLiteral("Durable cihaz ödeme recovery hatası (silent): ") + exceptionText(failure));
    co_return false;
  }
  co_return finalizedSale;
}

// Closes the sent sale as failed. It does not use runGatedRecovery, whose check of
// `foreignSaleHoldsSale` would turn the sale away while the foreign one is still stored.
QCoro::Task<bool> PaymentDeviceRecoveryCoordinator::failOriginalSaleAfterForeignSaleCancel(QString saleId) {
  std::exception_ptr failure;
  // Starts as true because there may be nothing to fail: no valid record, a record of another
  // sale, or a collection all count as done.
  bool result = true;
  try {
    const std::shared_ptr<CacheService> loaded = deps_.settings();
    co_await initIfNeeded(loaded);
    const PendingRecordReadResult read = store().read();
    if (read.isValid() && read.record->saleId == saleId && !read.record->isCollection()) {
      const PendingDevicePayment record = *read.record;
      PaymentDeviceRecoveryGate::Recovery recovery = [deps = deps_, record]() -> QCoro::Task<PaymentDeviceRecoveryOutcome> {
        PaymentDeviceRecoveryService recoveryService = serviceOver(deps, {});
        co_return co_await recoveryService.finalizeAsFailedAfterForeignSaleCancel(record);
      };
      const auto gate = deps_.gate();
      // The last argument bypasses the active-operation lease, which the sent sale may still hold.
      const PaymentDeviceRecoveryGateResult gated = co_await gate->run(record, std::move(recovery), true);
      // A joined or suppressed run gives false, since this finalising step was then not the one
      // executed.
      result = gated.disposition == Disposition::executed && gated.outcome.type == Type::finalizedSale;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    ProjectLogger::error(lcPaymentDevice(),
                         QStringLiteral("Yanlış satış iptali sonrası asıl satış kapatılamadı: ") + exceptionText(failure));
    result = false;
  }
  // These run on every path, after a failure too, so the cashier gets the basket back even when
  // the record could not be closed. The returned value alone tells the caller about that.
  if (deps_.hidePaymentLoading) deps_.hidePaymentLoading();
  if (deps_.basketPaymentFailed) deps_.basketPaymentFailed(saleId, kForeignSaleFailureReason);
  if (deps_.saleConfirmed) deps_.saleConfirmed(saleId, false);
  co_return result;
}

// ---- the reconciliation timer ----------------------------------------------

PaymentDeviceReconciliationTimerCoordinator::PaymentDeviceReconciliationTimerCoordinator(
    std::function<std::shared_ptr<CacheService>()> settings, std::function<bool()> signedIn, Tick tick, Clock* clock,
    TimerSource* timers)
    : settings_(std::move(settings)), signedIn_(std::move(signedIn)), tick_(std::move(tick)), clock_(clock), timers_(timers) {}

// Cancelling stops further ticks. A tick suspended at this moment notices the end through
// `alive_`, which expires with the object.
PaymentDeviceReconciliationTimerCoordinator::~PaymentDeviceReconciliationTimerCoordinator() { timer_.cancel(); }

// Drops a line equal to the one just before it. A till with no stored record therefore logs
// tick:noRecord once, not every 10 s, until some other event is logged in between.
void PaymentDeviceReconciliationTimerCoordinator::logTick(const QString& event, const QString& details) {
  const QString line = details.isEmpty() ? event : event + QLatin1Char(' ') + details;
  if (line == lastLogLine_) return;
  lastLogLine_ = line;
  diagnostic(QStringLiteral("[PavoDecision] ") + line);
}

void PaymentDeviceReconciliationTimerCoordinator::startTimer() {
  std::weak_ptr<int> alive = alive_;
  // The callback checks the token before it touches `this`, so a late call after destruction does
  // nothing.
  timer_ = timersOr(timers_).repeating(kIntervalMs, [this, alive] {
    if (alive.expired()) return;
    unawaited(tick());
  });
}

void PaymentDeviceReconciliationTimerCoordinator::start() {
  if (timer_.isActive()) return;
  startTimer();
  // The 10 is plain text; change it together with `kIntervalMs`.
  logTick(QStringLiteral("timer:start"), QStringLiteral("intervalSec=10"));
}

// Stops later ticks only. One already under way runs to its end and keeps `ticking_` set until
// then.
void PaymentDeviceReconciliationTimerCoordinator::pause() {
  timer_.cancel();
  logTick(QStringLiteral("timer:pause"), QStringLiteral("running=false"));
}

void PaymentDeviceReconciliationTimerCoordinator::resume() {
  if (timer_.isActive()) return;
  logTick(QStringLiteral("timer:resume"), QStringLiteral("running=false"));
  // Ticks at once, because the repeating timer would otherwise leave the record waiting a full
  // interval after the return to the foreground.
  unawaited(tick());
  start();
}

void PaymentDeviceReconciliationTimerCoordinator::dispose() {
  timer_.cancel();
  logTick(QStringLiteral("timer:dispose"), QStringLiteral("running=false"));
}

// Answering true also books the next turn, so call it only when the tick will really go on; that
// is why it is the last filter in tick(). After a pass at 12:00:00 the ticks up to 12:01:50 are
// refused and one at 12:02:00 passes. A record with another identity starts without a wait.
bool PaymentDeviceReconciliationTimerCoordinator::shouldTickSyntheticRecord(const PendingDevicePayment& record) {
  if (lastSyntheticIdentity_ != record.identity()) {
    lastSyntheticIdentity_ = record.identity();
    nextSyntheticTick_.reset();
  }
  const QDateTime now = clockOr(clock_).now();
  if (nextSyntheticTick_ && now < *nextSyntheticTick_) return false;
  nextSyntheticTick_ = now.addMSecs(kSyntheticBackoffMs);
  return true;
}

QCoro::Task<void> PaymentDeviceReconciliationTimerCoordinator::tick() {
  if (ticking_) {
    logTick(QStringLiteral("tick:skipped"), QStringLiteral("reason=alreadyTicking"));
    co_return;
  }
  // Held while the callback's work is awaited, so a recovery that takes longer than 10 s makes the
  // following ticks skip and they do not pile up.
  ticking_ = true;
  std::weak_ptr<int> alive = alive_;
  std::exception_ptr failure;
  try {
    // Runs once. Each `break` leads to the shared end below, where `ticking_` is reset; a
    // `co_return` from inside would leave it set and block all later ticks.
    do {
      const auto settings = settings_();
      co_await initIfNeeded(settings);
      // The object may have been destroyed while the settings loaded, and everything after this
      // line uses members.
      if (alive.expired()) break;
      const PendingRecordReadResult read = PaymentDevicePendingStore(settings, clock_).read();
      if (!read.isValid()) {
        logTick(QStringLiteral("tick:noRecord"),
                read.kind == PendingRecordReadResult::Kind::invalid ? QStringLiteral("reason=invalid")
                                                                    : QStringLiteral("reason=absent"));
        break;
      }
      const PendingDevicePayment record = *read.record;
      if (record.lifecycle == L::deviceLaunchPending && !(launchAbandoned && launchAbandoned(record))) {
        logTick(QStringLiteral("tick:launchPending"), QStringLiteral("reason=deviceLaunchPending saleId=") + record.saleId);
        break;
      }
      // An unset `signedIn_` counts as nobody signed in. This comes before the synthetic check so
      // that a signed-out tick does not use up the 120 s turn.
      if (!signedIn_ || !signedIn_()) {
        logTick(QStringLiteral("tick:notLoggedIn"), QStringLiteral("reason=noUserToken saleId=") + record.saleId);
        break;
      }
      if (record.isSynthetic && !shouldTickSyntheticRecord(record)) {
        logTick(QStringLiteral("tick:syntheticBackoff"),
                QStringLiteral("reason=backoffActive saleId=%1 until=%2")
                    .arg(record.saleId, nextSyntheticTick_->toString(Qt::ISODateWithMs)));
        break;
      }
      logTick(QStringLiteral("tick:dispatch"),
              QStringLiteral("saleId=%1 lifecycle=%2 synthetic=%3 mode=%4 busyFlagged=%5 foregroundRequested=%6")
                  .arg(record.saleId, lifecycleName(record.lifecycle), boolText(record.isSynthetic),
                       pendingModeName(record.mode), boolText(record.deviceBusyFlaggedAt.has_value()),
                       boolText(record.foregroundRequestedAt.has_value())));
      // The copy lives in this coroutine's frame, so the callable survives if the timer object is
      // destroyed while its work is awaited.
      Tick work = tick_;
      co_await work(record);
    } while (false);
  } catch (...) {
    failure = std::current_exception();
  }
  // Only the flag needs the object; the error below is logged without any member and is written
  // even after destruction.
  if (!alive.expired()) ticking_ = false;
  if (failure) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Reconciliation tick hatası: ") + exceptionText(failure));
  }
}

}  // namespace oklavo
