/*
 * Takes a sale cancellation from the cashier's request to a shown outcome. requestCancel picks the
 * route: an external device either refunds directly over REST or asks the POS till through the
 * hub, while another client runs the PAVO or KPay terminal or opens the partner app. Terminal
 * routes run, commit and settle in one chain; the partner and hub routes end later, in
 * handleTesvoCancelCallback and notifyCancelled. The routes share the pending attempt, the sets of
 * committed and reported ids, and the store of refund requests. Coroutines take their arguments by
 * value and check a QPointer after a wait before they touch the cubit again, because it may be
 * destroyed meanwhile.
 */
#include "feature/sale_cancel/public/cancel_sale_cubit.h"

#include <QPointer>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/config/error_message_config.h"
#include "core/diagnostics/log_categories.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "feature/sale_cancel/model/kpay_refund_info.h"
#include "feature/sale_cancel/service/refund_request_store.h"
#include "l10n/sale_cancel_texts_tr.h"

namespace oklavo {

namespace {
// Joins the call operators of several lambdas in one type, so that std::visit picks the lambda by
// the state's type. A new state type without a matching lambda then fails to compile instead of
// being missed at run time.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Lets the lambda types be deduced from a braced list; lambdas have no names that could be written
// as template arguments.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

namespace t = texts::sale_cancel;

// Milliseconds an outcome state stays before idleLater returns the cubit to idle.
constexpr qint64 kIdleAfterMs = 300;
const QString kPavoFailedPrefix = QStringLiteral("❌ PAVO satış iptali başarısız: ");
const QString kKPayFailedPrefix = QStringLiteral("❌ KPay satış iptali başarısız: ");

// Throws the text as UTF-8, which keeps the Turkish letters. The route that catches it reads it
// back with currentExceptionText. Being noreturn, it can also end a coroutine branch that has no
// value to return.
[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// Trimmed; empty gives none.
std::optional<QString> blankToNull(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Neither trims nor tests for blanks, unlike blankToNull: an originalId that is present wins as it
// stands. The same choice is used for committedSaleIds_ and reportedFailureIds_, so entries and
// lookups have to keep to it.
QString idOrSaleId(const QString& saleId, const std::optional<QString>& originalId) {
  return originalId ? *originalId : saleId;
}

bool isSalesPointNotFound(const QString& failure) { return failure.contains(QLatin1String("SalesPointNotFound")); }

// Matches the failure text without regard to case. handleTesvoCancelCallback uses the answer to
// postpone a commit until the next connection instead of reporting it as failed.
bool isConnectionClosedError(const QString& failure) {
  const QString l = failure.toLower();
  return l.contains(QLatin1String("invocation cancelled")) || l.contains(QLatin1String("connection being closed")) ||
         l.contains(QLatin1String("connection was closed"));
}

void diagnostic(const QString& line) { ProjectLogger::diagnostic(lcSaleCancel(), line); }
void errorLine(const QString& line) { ProjectLogger::error(lcSaleCancel(), line); }

// Gathers the names by which a terminal can find the sale. An option that is set wins even when
// blank: saleNumber "  " gives no sale number and does not fall back to originalId, while an unset
// one does. With saleId "42" and no options, orderNo becomes "42". The providerSaleId goes through
// as given, without trimming.
PaymentDeviceCancelRequest buildCancelRequest(const QString& saleId, const std::optional<QString>& originalId,
                                              const CancelSaleOptions& options, std::optional<QString> rrn,
                                              const std::optional<QString>& tranNo) {
  PaymentDeviceCancelRequest request;
  request.saleId = saleId;
  request.providerSaleId = options.providerSaleId;
  request.saleNumber = options.saleNumber ? blankToNull(options.saleNumber) : blankToNull(originalId);
  request.rrn = std::move(rrn);
  request.orderNo = options.orderNo ? blankToNull(options.orderNo) : blankToNull(saleId);
  request.invoiceNo = blankToNull(options.invoiceNo);
  request.cancelReason = t::cancelReason();
  if (tranNo) request.extraData.insert(QStringLiteral("tranNo"), *tranNo);
  return request;
}

// The commit of a partner-app success whose hub send met a closing
// connection, run when the hub is connected again; the correlation id is the
// one of that moment.
QCoro::Task<void> commitOnReconnect(std::weak_ptr<SaleCancelHub> hub, std::function<std::optional<QString>()> correlation,
                                    QString saleId, std::optional<QString> originalId) {
  // The hub is held weakly, so a queued commit does not keep it alive; if it is gone, the commit
  // is dropped. Nothing here uses the cubit, so this can still run after the cubit has been
  // destroyed.
  auto h = hub.lock();
  if (!h) co_return;
  const std::optional<QString> correlationId = correlation ? correlation() : std::nullopt;
  auto sending = h->commitCancelSale(saleId, correlationId, true, originalId);
  co_await std::move(sending);
}

// Checked before the terminal is started. Neither rrn nor tranNo counts as a name for the sale, so
// a request holding just those is refused too.
bool namesNoSale(const PaymentDeviceCancelRequest& request) {
  return !request.providerSaleId && !request.saleNumber && !request.orderNo && !request.invoiceNo;
}

// What a terminal said of its cancel.
enum class TerminalAnswer { cancelled, notCompleted };

// Runs the cancel of `request` on the terminal. `cancelledOn` is the answer
// by which this terminal reports the sale cancelled; the other of success
// and cancelled means the cancel was not completed. Any other answer fails
// with its message, else with `fallbackMessage`.
QCoro::Task<TerminalAnswer> cancelOnTerminal(std::shared_ptr<const PaymentDeviceGateway> gateway,
                                             PaymentDeviceCancelRequest request, QString terminalName,
                                             PaymentDeviceStatus cancelledOn, QString fallbackMessage) {
  // The action owns copies of the gateway and the request, so it does not depend on this
  // coroutine's variables once it has been moved into execute.
  PaymentDeviceGateway::Action action = [gateway, request]() { return gateway->cancelSale(request); };
  auto running = gateway->execute(PaymentDeviceOperation::cancelSale, PaymentDeviceMode::standalone, std::move(action));
  const PaymentDeviceResult result = co_await std::move(running);
  diagnostic(terminalName + QStringLiteral(" iptal sonucu: ") + paymentDeviceStatusName(result.status));
  // The two terminals use opposite words. For PAVO cancelledOn is "cancelled", so "success" falls
  // to the next test and means not completed; for KPay it is "success", and "cancelled" means not
  // completed. Swapping the argument would commit cancels that never took place.
  if (result.status == cancelledOn) co_return TerminalAnswer::cancelled;
  if (result.status == PaymentDeviceStatus::success || result.status == PaymentDeviceStatus::cancelled) {
    co_return TerminalAnswer::notCompleted;
  }
  // A message that is present but empty also gives the fallback, so the cashier does not get an
  // empty error.
  fail(result.message && !result.message->isEmpty() ? *result.message : fallbackMessage);
}

}  // namespace

QString cancelSaleStateText(const CancelSaleState& state) {
  return std::visit(
      Overloaded{
          [](const CancelSaleIdle&) { return QStringLiteral("CancelSaleState.idle()"); },
          [](const CancelSaleCommitting& s) { return QStringLiteral("CancelSaleState.committing(saleId: %1)").arg(s.saleId); },
          [](const CancelSaleCancelled& s) { return QStringLiteral("CancelSaleState.cancelled(saleId: %1)").arg(s.saleId); },
          [](const CancelSaleNotCancelled& s) {
            return QStringLiteral("CancelSaleState.notCancelled(message: %1)").arg(s.message);
          },
          [](const CancelSaleError& s) { return QStringLiteral("CancelSaleState.error(message: %1)").arg(s.message); },
      },
      state);
}

std::optional<QString> cancelSaleErrorMessage(const CancelSaleState& state) {
  if (const auto* error = std::get_if<CancelSaleError>(&state)) return error->message;
  return std::nullopt;
}

// The initializer of requests_ reads deps_ after the move into it, so the class must declare deps_
// before requests_. Without a store in the dependencies the cubit makes its own, and its requests
// are then not shared with another cubit.
CancelSaleCubit::CancelSaleCubit(CancelSaleDependencies deps, QObject* parent)
    : BaseCubit(CancelSaleIdle{}, parent),
      deps_(std::move(deps)),
      requests_(deps_.requests ? deps_.requests : std::make_shared<RefundRequestStore>()) {}

CancelSaleCubit::~CancelSaleCubit() = default;

void CancelSaleCubit::reset() { emit(CancelSaleIdle{}); }

// ---------------------------------------------------------------- helpers

bool CancelSaleCubit::hubConnected() const { return deps_.hub && deps_.hub->isConnected(); }

// Asked anew for each send, so a message carries the id that is current at that moment.
std::optional<QString> CancelSaleCubit::correlationId() const {
  return deps_.correlationId ? deps_.correlationId() : std::nullopt;
}

// Without a provider the partner app route is taken. The provider is asked on each call, so the
// type is not fixed when the cubit is built.
PosIntegrationType CancelSaleCubit::integrationType() const {
  return deps_.integrationType ? deps_.integrationType() : PosIntegrationType::tesvo;
}

// An empty result turns off the host test in mapCancelError.
QString CancelSaleCubit::partnerLinkHost() const { return deps_.partnerApp ? deps_.partnerApp->linkHost() : QString(); }

// Either id is enough, because commitCancel records the sale under both and a repeated request may
// bring a different pairing.
bool CancelSaleCubit::alreadyCommitted(const QString& saleId, const std::optional<QString>& originalId) const {
  return committedSaleIds_.contains(saleId) || (originalId && committedSaleIds_.contains(*originalId));
}

// Replaces an earlier pending attempt. The returned generation is the new attempt's ticket, which
// it must hand to clearPending when it ends.
quint64 CancelSaleCubit::setPending(const QString& saleId, const std::optional<QString>& originalId) {
  pending_ = Pending{saleId, originalId, ++nextGeneration_};
  return pending_->generation;
}

// Clears just the attempt that the caller started. If attempt 1 is still waiting when attempt 2
// begins, pending_ holds generation 2, and the late clearPending(1) leaves it alone.
void CancelSaleCubit::clearPending(quint64 generation) {
  if (pending_ && pending_->generation == generation) pending_.reset();
}

void CancelSaleCubit::idleLater() {
  // The timer is detached and may fire after the cubit is destroyed; the QPointer is then null and
  // nothing is emitted.
  QPointer<CancelSaleCubit> self(this);
  timersOr(deps_.timers)
      .singleShot(kIdleAfterMs,
                  [self] {
                    if (self) self->emit(CancelSaleIdle{});
                  })
      .detach();
}

void CancelSaleCubit::emitCancelledThenIdle(const QString& saleId) {
  emit(CancelSaleCancelled{saleId});
  idleLater();
}

void CancelSaleCubit::emitNotCancelledThenIdle() {
  emit(CancelSaleNotCancelled{t::notCompleted()});
  idleLater();
}

// A POS till's cancel opens no alert of its own, so it closes none: the
// screen that waits closes its own wait, and what else is on screen (an
// outcome, a notice that came meanwhile) stays for the cashier.
void CancelSaleCubit::showCancelNotCompletedWarning() {
  if (deps_.clientType != ClientType::POS && deps_.showWarning) deps_.showWarning(t::notCompleted());
}

void CancelSaleCubit::reinitializeHubIfSalesPointLost(const QString& failure) {
  // Works on the raw failure text, since the code it looks for is lost once mapCancelError has
  // turned the failure into a message. The restart is not awaited, so the error reaches the
  // cashier without waiting for the hub.
  if (!isSalesPointNotFound(failure) || !deps_.hub) return;
  diagnostic(QStringLiteral("Satış noktası bulunamadı; satış hub'ı yeniden başlatılıyor."));
  unawaited(deps_.hub->initialize());
}

// Gives the id for the REST call; the hub calls get saleId and originalId unchanged. The part up
// to the first dash is dropped: "12-345" gives "345" and "a-b-c" gives "b-c". With the dash at
// either end, as in "-345" or "12-", the whole text is kept, so the result is not cut to nothing.
// A missing or blank originalId gives saleId.
QString CancelSaleCubit::saleIdForCommit(const QString& saleId, const std::optional<QString>& originalId) {
  if (!originalId) return saleId;
  const QString trimmed = originalId->trimmed();
  if (trimmed.isEmpty()) return saleId;
  const auto dash = trimmed.indexOf(QLatin1Char('-'));
  if (dash > 0 && dash < trimmed.size() - 1) return trimmed.mid(dash + 1);
  return trimmed;
}

namespace {
// The back-end's codes for a sale that can no longer be cancelled (too old,
// already cancelled, or its e-invoice already delivered). Decided by the code,
// never by the words of the message, which the back-end may reword.
bool isNotCancellableCode(const std::optional<QString>& code) {
  // An empty optional equals neither code, so a failure without an extracted code is not taken as
  // uncancellable.
  return code == QLatin1String("Error.CannotCancelCompletedOrCancelled") ||
         code == QLatin1String("Error.EInvoiceCancelNotSupported");
}
}  // namespace

// Turns a raw failure into a text for the cashier. The first match wins, so the order is part of
// the result: a text with both "unauthorized" and "pavo" reports the missing right, not a PAVO
// problem. A new case has to be placed with the earlier, broader tests in mind. Text that matches
// nothing is returned unchanged.
QString CancelSaleCubit::mapCancelError(const QString& failure, const QString& partnerLinkHost) {
  const QString& text = failure;
  const QString l = failure.toLower();
  // Searches the lowered text, so the parts passed in must be lower case themselves or they cannot
  // match.
  const auto has = [&l](const char* part) { return l.contains(QLatin1String(part)); };
  if (text.contains(QLatin1String("System.InternalError")) || has("internalerror") || has("internal error"))
    return t::serverError();
  if (text.contains(QLatin1String("401")) || has("unauthorized") || has("yetki") || has("forbidden"))
    return t::noCancelRight();
  if (isNotCancellableCode(ErrorMessageConfig::extractErrorCode(text))) return t::notCancellableOnDevice();
  if (text.contains(QLatin1String("SalesPointNotFound"))) return t::salesPointNotFound();
  // Has to come before the plain "pavo" test, which would otherwise catch this case as well. The
  // word holds a letter outside Latin-1, so it is compared as a QString and not through has.
  if (has("pavo") && l.contains(QStringLiteral("kimliği"))) return t::pavoSaleIdMissing();
  if (has("pavo")) return t::pavoNotStarted();
  // The host is lowered like the failure text. The emptiness test below is needed because a string
  // contains the empty string, so without it an unknown host would turn the remaining failures
  // into link errors.
  const QString host = partnerLinkHost.trimmed().toLower();
  if (has("activity_not_found") || has("no activity found") || l.contains(QStringLiteral("iade bağlantısı açılamadı")) ||
      (!host.isEmpty() && l.contains(host)))
    return t::partnerLinkNotOpened();
  if (text.contains(QLatin1String("NotFoundConnectedDevice"))) return t::connectedDeviceNotFound();
  if (has("not connected")) return t::connectionLost();
  return text;
}

std::optional<QString> CancelSaleCubit::getPendingCancelSaleIdSafe() const {
  if (!pending_ || pending_->saleId.isEmpty()) return std::nullopt;
  return pending_->saleId;
}

// Answers true once for an id that was committed here and forgets it, so a second call gives
// false. It removes this id alone: an entry stored under a different originalId stays, and
// alreadyCommitted can still find the sale by that.
bool CancelSaleCubit::consumeIfCommittedByApp(const QString& saleId) { return committedSaleIds_.remove(saleId); }

// ---------------------------------------------------------------- routing

QCoro::Task<void> CancelSaleCubit::requestCancel(QString saleId, std::optional<QString> originalId,
                                                 CancelSaleOptions options) {
  if (saleId.isEmpty()) {
    diagnostic(QStringLiteral("requestCancel: satış kimliği boş"));
    emit(CancelSaleError{t::saleIdMissing()});
    co_return;
  }
  QPointer<CancelSaleCubit> self(this);
  if (deps_.clientType == ClientType::ExternalDevice) {
    // Asked before the hub is considered, since such a refund is committed from this device
    // directly and needs no request to the POS till.
    const bool deviceless = co_await isKPayDevicelessRefund(saleId, originalId);
    if (!self) co_return;
    if (deviceless) {
      diagnostic(QStringLiteral("requestCancel: cihazsız KPay iadesi saleId=") + saleId);
      co_await refundDeviceless(saleId, originalId);
      co_return;
    }
    // The hub message names the sale by its back-end reference; without
    // one there is nothing the POS till could cancel.
    const auto saleRef = blankToNull(originalId);
    // A blank reference counts as missing, so "  " ends here as well and no request record is
    // written for it.
    if (!saleRef) {
      diagnostic(QStringLiteral("requestCancel: originalId yok, hub isteği gönderilmedi saleId=") + saleId);
      emit(CancelSaleError{t::saleIdMissing()});
      co_return;
    }
    // Guards against refunding twice: a request goes out only when the store knows none for this
    // sale, neither confirmed nor still open.
    switch (requestStatus(saleId, saleRef)) {
      case RequestStatus::refunded:
        diagnostic(QStringLiteral("requestCancel: satışın iadesi zaten onaylandı, hub isteği gönderilmedi saleRefId=") +
                   *saleRef);
        emitCancelledThenIdle(saleId);
        co_return;
      case RequestStatus::open: {
        // The earlier request may still be carried out: it is asked about,
        // never sent a second time.
        diagnostic(QStringLiteral("requestCancel: açık iade talebi var, yeniden gönderilmedi saleRefId=") + *saleRef);
        const RequestStatus now = co_await recheckRequest(saleId, saleRef);
        // Only the open answer needs a state here, because recheckRequest has already emitted the
        // outcome when it finds the sale refunded.
        if (self && now == RequestStatus::open) emit(CancelSaleError{t::requestStillOpen()});
        co_return;
      }
      case RequestStatus::none:
        break;
    }
    diagnostic(QStringLiteral("requestCancel: hub isteği saleRefId=") + *saleRef);
    co_await requestCancelViaHub(saleId, *saleRef, options.amount);
    co_return;
  }
  switch (integrationType()) {
    case PosIntegrationType::pavo:
      diagnostic(QStringLiteral("requestCancel: PAVO saleId=") + saleId);
      co_await runTerminalCancel(saleId, originalId, options, QStringLiteral("PAVO"), kPavoFailedPrefix,
                                 &CancelSaleCubit::cancelOnPavo);
      break;
    case PosIntegrationType::kpay:
      diagnostic(QStringLiteral("requestCancel: KPay saleId=") + saleId);
      co_await runTerminalCancel(saleId, originalId, options, QStringLiteral("KPay"), kKPayFailedPrefix,
                                 &CancelSaleCubit::cancelOnKPay);
      break;
    case PosIntegrationType::tesvo:
      diagnostic(QStringLiteral("requestCancel: partner uygulaması saleId=") + saleId);
      // Ends once the app has been opened. The result comes separately, through
      // handleTesvoCancelCallback.
      co_await startPosCancelSilently(saleId, originalId);
      break;
  }
}

// ---------------------------------------------------------------- commit

QCoro::Task<void> CancelSaleCubit::commitCancel(QString saleId, std::optional<QString> originalId, bool forceRest) {
  // Tries the relay first, then REST if it is forced or configured, and otherwise the hub.
  // Failures are thrown to the caller, and the ids are recorded only after a send has returned, so
  // a failed commit does not make the sale look cancelled to alreadyCommitted.
  QPointer<CancelSaleCubit> self(this);
  const QString restSaleId = saleIdForCommit(saleId, originalId);
  bool relayed = false;
  if (!forceRest && deps_.hub) {
    auto relaying = deps_.hub->commitCancelSaleViaRelay(saleId, correlationId(), true, originalId);
    // False means the relay did not take the message and the next way is tried. An exception is
    // different: it ends the commit without trying REST or the hub.
    relayed = co_await std::move(relaying);
    if (!self) co_return;
  }
  if (relayed) {
    diagnostic(QStringLiteral("CommitCancelSale relay ile gönderildi saleId=") + saleId);
  } else if (forceRest || (deps_.commitOverRest && deps_.commitOverRest())) {
    diagnostic(QStringLiteral("CommitCancelSale REST saleId=") + restSaleId);
    if (!deps_.backend) fail(QStringLiteral("CommitCancelSale başarısız: back-end bağlantısı yok"));
    co_await deps_.backend->commitCancelSale(restSaleId);
  } else {
    diagnostic(QStringLiteral("CommitCancelSale hub saleId=") + idOrSaleId(saleId, originalId));
    if (!deps_.hub) fail(QStringLiteral("SalesPersistentHub not connected, cannot send CommitCancelSale ") + saleId);
    auto sending = deps_.hub->commitCancelSale(saleId, correlationId(), true, originalId);
    co_await std::move(sending);
  }
  if (!self) co_return;
  // Both ids are kept because later callers may know the sale by one of them alone;
  // consumeIfCommittedByApp, for example, gets a single id.
  committedSaleIds_.insert(idOrSaleId(saleId, originalId));
  committedSaleIds_.insert(saleId);
}

// Tells the hub that the cancel did not happen, by sending the commit with false as its success
// flag. A failing send is only logged, so the caller can still show its own outcome.
QCoro::Task<void> CancelSaleCubit::notifyExternalCancelFailed(QString saleId, std::optional<QString> originalId) {
  if (!hubConnected()) co_return;
  try {
    auto sending = deps_.hub->commitCancelSale(saleId, correlationId(), false, originalId);
    co_await std::move(sending);
  } catch (...) {
    errorLine(QStringLiteral("⚠️ ExternalDevice cancel-failed bildirimi gönderilemedi: ") + currentExceptionText());
  }
}

// ---------------------------------------------------------------- outcomes of the terminal routes

QCoro::Task<void> CancelSaleCubit::notCompletedOutcome(QString saleId, std::optional<QString> originalId,
                                                       quint64 generation) {
  QPointer<CancelSaleCubit> self(this);
  diagnostic(QStringLiteral("İptal tamamlanmadı saleId=") + saleId);
  // Recorded before the send, because the hub's echo may arrive while the send is still awaited.
  // notifyCancelled uses the entry to keep the cashier from being warned twice. Without a
  // connection no notice goes out, and an entry left behind could silence a later, unrelated
  // failure.
  if (hubConnected()) reportedFailureIds_.insert(idOrSaleId(saleId, originalId));
  co_await notifyExternalCancelFailed(saleId, originalId);
  if (!self) co_return;
  clearPending(generation);
  showCancelNotCompletedWarning();
  emitNotCancelledThenIdle();
}

QCoro::Task<void> CancelSaleCubit::failureOutcome(QString saleId, std::optional<QString> originalId,
                                                  quint64 generation, QString logPrefix, QString failure) {
  QPointer<CancelSaleCubit> self(this);
  errorLine(logPrefix + failure);
  // Same order as in notCompletedOutcome: the id must be known before the notice can come back as
  // an echo.
  if (hubConnected()) reportedFailureIds_.insert(idOrSaleId(saleId, originalId));
  co_await notifyExternalCancelFailed(saleId, originalId);
  if (!self) co_return;
  clearPending(generation);
  reinitializeHubIfSalesPointLost(failure);
  emit(CancelSaleError{mapCancelError(failure, partnerLinkHost())});
}

// None means the sale was already committed and its outcome has been emitted, so the caller must
// stop and leave the terminal alone. Otherwise the result is the generation needed to end this
// attempt.
std::optional<quint64> CancelSaleCubit::beginTerminalCancel(const QString& saleId,
                                                            const std::optional<QString>& originalId,
                                                            const QString& terminalName) {
  if (alreadyCommitted(saleId, originalId)) {
    diagnostic(terminalName + QStringLiteral(": satış zaten iptal edildi saleId=") + saleId);
    emitCancelledThenIdle(saleId);
    return std::nullopt;
  }
  emit(CancelSaleCommitting{saleId});
  return setPending(saleId, originalId);
}

QCoro::Task<void> CancelSaleCubit::settleTerminalCancel(QString saleId, std::optional<QString> originalId,
                                                       quint64 generation, TerminalOutcome outcome,
                                                       QString failedLogPrefix, QString failure) {
  // A cancelled outcome must already be committed when it gets here; this step just clears the
  // attempt and shows it. The log prefix and failure text matter for the failed case alone.
  switch (outcome) {
    case TerminalOutcome::cancelled:
      clearPending(generation);
      emitCancelledThenIdle(saleId);
      break;
    case TerminalOutcome::notCompleted:
      co_await notCompletedOutcome(saleId, originalId, generation);
      break;
    case TerminalOutcome::failed:
      co_await failureOutcome(saleId, originalId, generation, failedLogPrefix, failure);
      break;
  }
}

// ---------------------------------------------------------------- PAVO and KPay

QCoro::Task<void> CancelSaleCubit::runTerminalCancel(QString saleId, std::optional<QString> originalId,
                                                     CancelSaleOptions options, QString terminalName,
                                                     QString failedLogPrefix, TerminalSteps steps) {
  // Common frame for PAVO and KPay: begin, run the terminal's own steps, commit, settle. The steps
  // report how the cancel ended or throw, and must not emit an outcome themselves, as
  // settleTerminalCancel does that.
  const std::optional<quint64> begun = beginTerminalCancel(saleId, originalId, terminalName);
  if (!begun) co_return;
  const quint64 generation = *begun;
  QPointer<CancelSaleCubit> self(this);
  // Starts as failed, so an exception from the steps or from the commit settles as a failure
  // without setting it again.
  TerminalOutcome outcome = TerminalOutcome::failed;
  QString failure;
  try {
    auto running = (this->*steps)(saleId, originalId, options);
    const std::optional<TerminalOutcome> ended = co_await std::move(running);
    // The steps return none when the cubit was destroyed during their wait; there is then nobody
    // to settle for.
    if (!ended || !self) co_return;
    // The commit comes before outcome is assigned. If the terminal cancelled the sale but the
    // commit throws, outcome is still failed, and the cashier gets the commit's error instead of a
    // success.
    if (*ended == TerminalOutcome::cancelled) co_await commitCancel(saleId, originalId);
    outcome = *ended;
  } catch (...) {
    // Only the text is taken here. A co_await is not allowed inside a catch handler, so the
    // asynchronous settling has to follow after it; the other routes use the same pattern.
    failure = currentExceptionText();
  }
  if (!self) co_return;
  co_await settleTerminalCancel(saleId, originalId, generation, outcome, failedLogPrefix, failure);
}

QCoro::Task<std::optional<CancelSaleCubit::TerminalOutcome>> CancelSaleCubit::cancelOnPavo(
    QString saleId, std::optional<QString> originalId, CancelSaleOptions options) {
  const auto gateway = deps_.gatewayFor ? deps_.gatewayFor(integrationType()) : nullptr;
  if (!gateway) fail(t::pavoIntegrationMissing());
  const auto request = buildCancelRequest(saleId, originalId, options, std::nullopt, std::nullopt);
  if (namesNoSale(request)) fail(t::pavoSaleIdMissing());
  // PAVO answers a cancelled sale with "cancelled".
  auto cancelling = cancelOnTerminal(gateway, request, QStringLiteral("PAVO"), PaymentDeviceStatus::cancelled,
                                     t::pavoCancelFailed());
  // The members are read before this wait and not after it, so no QPointer is needed here;
  // runTerminalCancel checks the cubit itself.
  const TerminalAnswer answer = co_await std::move(cancelling);
  co_return answer == TerminalAnswer::cancelled ? TerminalOutcome::cancelled : TerminalOutcome::notCompleted;
}

// Reads the sale's KPay details, preferring a non-blank originalId for the lookup. It does not
// throw on a missing back-end or a failed read but returns a default KPayRefundInfo, so that a
// lookup problem does not by itself end the cancel.
QCoro::Task<KPayRefundInfo> CancelSaleCubit::resolveKPayRefundInfo(QString saleId, std::set<PaymentType> devicelessTypes,
                                                                   std::optional<QString> originalId) {
  const QString lookupId = blankToNull(originalId).value_or(saleId);
  try {
    if (!deps_.backend) co_return KPayRefundInfo{};
    const std::optional<Json> detail = co_await deps_.backend->fetchSaleDetail(lookupId);
    co_return KPayRefundInfo::fromSaleDetail(detail ? &*detail : nullptr, devicelessTypes);
  } catch (...) {
    diagnostic(QStringLiteral("KPay iade bilgisi okunamadı: ") + currentExceptionText());
    co_return KPayRefundInfo{};
  }
}

namespace {
// A gateway that does not state its device-free types is taken to have none.
std::set<PaymentType> devicelessTypesOf(const PaymentDeviceGateway& gateway) {
  return gateway.capabilities().deviceFreePaymentTypes.value_or(std::set<PaymentType>{});
}
}  // namespace

QCoro::Task<bool> CancelSaleCubit::isKPayDevicelessRefund(QString saleId, std::optional<QString> originalId) {
  // The cheap checks come first, so other integrations cause no back-end lookup.
  if (integrationType() != PosIntegrationType::kpay) co_return false;
  const auto gateway = deps_.gatewayFor ? deps_.gatewayFor(PosIntegrationType::kpay) : nullptr;
  if (!gateway) co_return false;
  auto resolving = resolveKPayRefundInfo(saleId, devicelessTypesOf(*gateway), originalId);
  const KPayRefundInfo info = co_await std::move(resolving);
  co_return info.deviceless;
}

QCoro::Task<std::optional<CancelSaleCubit::TerminalOutcome>> CancelSaleCubit::cancelOnKPay(
    QString saleId, std::optional<QString> originalId, CancelSaleOptions options) {
  QPointer<CancelSaleCubit> self(this);
  const auto gateway = deps_.gatewayFor ? deps_.gatewayFor(integrationType()) : nullptr;
  if (!gateway) fail(t::kpayIntegrationMissing());
  auto resolving = resolveKPayRefundInfo(saleId, devicelessTypesOf(*gateway), originalId);
  const KPayRefundInfo info = co_await std::move(resolving);
  // None makes runTerminalCancel stop without committing, which differs from the three real
  // outcomes.
  if (!self) co_return std::nullopt;
  if (info.deviceless) {
    diagnostic(QStringLiteral("KPay: cihazsız iade, terminal açılmadan işleniyor saleId=") + saleId);
    // Reported as cancelled although no terminal was used: this makes runTerminalCancel do the
    // commit, which is all that such a refund needs.
    co_return TerminalOutcome::cancelled;
  }
  // The caller's reference wins over the one read from the sale. A blank one counts as absent: "
  // " falls back to info.tranNo.
  const auto tranNo = blankToNull(options.transactionReference) ? blankToNull(options.transactionReference) : info.tranNo;
  const auto request = buildCancelRequest(saleId, originalId, options, info.rrn, tranNo);
  if (namesNoSale(request)) fail(t::kpaySaleIdMissing());
  // KPay answers a cancelled sale with "success".
  auto cancelling = cancelOnTerminal(gateway, request, QStringLiteral("KPay"), PaymentDeviceStatus::success,
                                     t::kpayCancelFailed());
  const TerminalAnswer answer = co_await std::move(cancelling);
  co_return answer == TerminalAnswer::cancelled ? TerminalOutcome::cancelled : TerminalOutcome::notCompleted;
}

// ---------------------------------------------------------------- external device

QCoro::Task<void> CancelSaleCubit::requestCancelViaHub(QString saleId, QString saleRef, std::optional<double> amount) {
  QPointer<CancelSaleCubit> self(this);
  // An own reference keeps the store alive while put or remove is suspended, even if the cubit is
  // destroyed meanwhile.
  const std::shared_ptr<RefundRequestStore> requests = requests_;
  QString failure;
  bool sent = false;
  try {
    if (!deps_.hub) fail(QStringLiteral("SalesPersistentHub not connected, cannot send CancelSale saleRefId:") + saleRef);
    // Kept before it goes out: a till ended meanwhile knows the request
    // may have been carried out.
    RefundRequest request{saleRef, saleId, defaultClock().now(), RefundRequest::State::sent};
    // Awaited, so the record is in place before the message leaves. If storing it throws, the
    // request is not sent.
    co_await requests->put(std::move(request));
    if (!self) co_return;
    auto sending = deps_.hub->cancelSale(saleRef, amount, correlationId());
    co_await std::move(sending);
    sent = true;
  } catch (...) {
    failure = currentExceptionText();
  }
  if (!self) co_return;
  if (sent) {
    // Idle here means the request was delivered, not that the sale is cancelled. The record stays
    // open until notifyCancelled or recheckRequest learns the outcome.
    emit(CancelSaleIdle{});
    co_return;
  }
  // Not sent: the sale may be asked for again.
  co_await requests->remove(saleRef);
  if (!self) co_return;
  errorLine(QStringLiteral("❌ SalesPersistentHub CancelSale failed: ") + failure);
  // Must see the raw failure, before the next line maps it to a message.
  reinitializeHubIfSalesPointLost(failure);
  emit(CancelSaleError{mapCancelError(failure, partnerLinkHost())});
}

QCoro::Task<void> CancelSaleCubit::refundDeviceless(QString saleId, std::optional<QString> originalId) {
  QPointer<CancelSaleCubit> self(this);
  emit(CancelSaleCommitting{saleId});
  const quint64 generation = setPending(saleId, originalId);
  QString failure;
  bool done = false;
  try {
    // REST is forced, which skips the relay and the hub. The commit is itself the refund here, so
    // success is shown as soon as it returns.
    co_await commitCancel(saleId, originalId, /*forceRest*/ true);
    done = true;
  } catch (...) {
    failure = currentExceptionText();
  }
  if (!self) co_return;
  clearPending(generation);
  if (done) {
    emitCancelledThenIdle(saleId);
    co_return;
  }
  errorLine(QStringLiteral("❌ KPay cihazsız iade başarısız: ") + failure);
  emit(CancelSaleError{mapCancelError(failure, partnerLinkHost())});
}

// ---------------------------------------------------------------- partner payment app

QCoro::Task<void> CancelSaleCubit::startPosCancelSilently(QString saleId, std::optional<QString> originalId) {
  QPointer<CancelSaleCubit> self(this);
  emit(CancelSaleCommitting{saleId});
  const quint64 generation = setPending(saleId, originalId);
  QString failure;
  bool opened = false;
  try {
    if (!deps_.partnerApp) fail(QStringLiteral("İade bağlantısı açılamadı."));
    co_await deps_.partnerApp->launchCancellation(saleId, originalId);
    opened = true;
  } catch (...) {
    failure = currentExceptionText();
  }
  // An opened app leaves the committing state and the pending attempt in place:
  // handleTesvoCancelCallback needs the originalId kept there and ends the attempt. Only a failed
  // launch is settled below.
  if (!self || opened) co_return;
  errorLine(QStringLiteral("❌ startPosCancelSilently failed: ") + failure);
  clearPending(generation);
  reinitializeHubIfSalesPointLost(failure);
  emit(CancelSaleError{mapCancelError(failure, partnerLinkHost())});
}

QCoro::Task<void> CancelSaleCubit::handleTesvoCancelCallback(bool isSuccess, QString reason, QString saleId) {
  QPointer<CancelSaleCubit> self(this);
  // Copied before the first wait, since a new attempt may replace pending_ meanwhile. The callback
  // brings just the saleId, so the originalId comes from the pending attempt; with none pending
  // the commit runs without it, and 0 serves as the generation.
  const std::optional<QString> originalId = pending_ ? pending_->originalId : std::nullopt;
  const quint64 generation = pending_ ? pending_->generation : 0;
  diagnostic(QStringLiteral("Partner uygulaması iade sonucu isSuccess=%1 saleId=%2")
                 .arg(isSuccess ? QStringLiteral("true") : QStringLiteral("false"), saleId));
  QString failure;
  bool failed = false;
  try {
    if (isSuccess) {
      // A throwing commit skips the success state and lands in the failed branch below, which
      // decides between postponing and reporting.
      co_await commitCancel(saleId, originalId);
      if (!self) co_return;
      emitCancelledThenIdle(saleId);
    } else {
      const QString message = reason.isEmpty() ? t::partnerFailed() : t::partnerFailedWithReason(reason);
      co_await notifyExternalCancelFailed(saleId, std::nullopt);
      if (!self) co_return;
      emit(CancelSaleError{message});
    }
  } catch (...) {
    failure = currentExceptionText();
    failed = true;
  }
  if (!self) co_return;
  if (failed) {
    errorLine(QStringLiteral("❌ handleTesvoCancelCallback failed: ") + failure);
    try {
      if (isConnectionClosedError(failure) && deps_.hub) {
        // The hub dropped during the send: the commit waits for the next
        // connection; the state stays until the hub's echo arrives.
        std::weak_ptr<SaleCancelHub> hub = deps_.hub;
        const auto correlation = deps_.correlationId;
        // The hub keeps this callback, so capturing the hub by shared pointer would make a cycle
        // that holds it alive. The cubit is not captured either: the commit still goes out if the
        // cubit is gone by the time the hub reconnects.
        deps_.hub->scheduleOnReconnect([hub, correlation, saleId, originalId] {
          return commitOnReconnect(hub, correlation, saleId, originalId);
        });
      } else {
        co_await notifyExternalCancelFailed(saleId, std::nullopt);
        if (!self) co_return;
        reinitializeHubIfSalesPointLost(failure);
        emit(CancelSaleError{mapCancelError(failure, partnerLinkHost())});
      }
    } catch (...) {
      // An error raised while handling the failure still ends the attempt before it goes on to the
      // caller.
      if (self) clearPending(generation);
      throw;
    }
  }
  // Reached after success, failure and a postponed commit alike. The generation keeps a newer
  // attempt, started during the waits, from being cleared.
  if (self) clearPending(generation);
}

// ---------------------------------------------------------------- the hub's word

CancelSaleCubit::RequestStatus CancelSaleCubit::requestStatus(const QString& saleId,
                                                             const std::optional<QString>& originalId) const {
  // Looks under the back-end reference first, the id requestCancelViaHub removes by, and then
  // under saleId for callers that know another id. A blank originalId is skipped.
  std::optional<RefundRequest> found = requests_->find(blankToNull(originalId).value_or(saleId));
  if (!found) found = requests_->find(saleId);
  if (!found) return RequestStatus::none;
  // Whatever is stored and not refunded counts as open, which blocks a second request.
  return found->state == RefundRequest::State::refunded ? RequestStatus::refunded : RequestStatus::open;
}

QCoro::Task<CancelSaleCubit::RequestStatus> CancelSaleCubit::recheckRequest(QString saleId,
                                                                             std::optional<QString> originalId) {
  QPointer<CancelSaleCubit> self(this);
  const RequestStatus before = requestStatus(saleId, originalId);
  if (before != RequestStatus::open || !deps_.backend) co_return before;
  const QString ref = blankToNull(originalId).value_or(saleId);
  const std::shared_ptr<SaleCancelBackend> backend = deps_.backend;
  const std::optional<Json> detail = co_await backend->fetchSaleDetail(ref);
  // The value has no meaning once the cubit is gone; requestCancel checks its own QPointer before
  // using it.
  if (!self) co_return RequestStatus::none;
  bool cancelled = false;
  if (detail && detail->is_object()) {
    const auto status = detail->find("status");
    // Only an integer status equal to 3 counts as cancelled. A missing status, the string "3" or a
    // detail that is no object leaves the request open, so an unclear answer is not shown as a
    // refund.
    cancelled = status != detail->end() && status->is_number_integer() && status->get<int>() == 3;
  }
  if (!cancelled) {
    diagnostic(QStringLiteral("Açık iade talebi: back-end satışı iptal edilmiş göstermiyor saleRefId=") + ref);
    // Read again instead of returning before, because the hub's word may have changed the record
    // while the back-end was being asked.
    co_return requestStatus(saleId, originalId);
  }
  diagnostic(QStringLiteral("Açık iade talebi: back-end satışı iptal edilmiş gösteriyor saleRefId=") + ref);
  const std::shared_ptr<RefundRequestStore> requests = requests_;
  co_await requests->markRefunded(ref);
  if (!self) co_return RequestStatus::refunded;
  emitCancelledThenIdle(saleId);
  co_return RequestStatus::refunded;
}

void CancelSaleCubit::notifyCancelled(const QString& saleId, bool isSuccess) {
  // Must be read before markRefunded or remove below changes the record; afterwards it could no
  // longer be told whether this device's own request was open.
  const RequestStatus request = requestStatus(saleId, std::nullopt);
  if (isSuccess) {
    diagnostic(QStringLiteral("Hub: satış iptal edildi saleId=") + saleId);
    unawaited(requests_->markRefunded(saleId));
    // The outcome of this till's own request reaches the cashier whether or
    // not a screen still waits for it.
    outcomeAnnounced_ = request == RequestStatus::open && bool(deps_.showSuccess);
    if (outcomeAnnounced_) deps_.showSuccess(t::refundDone());
    emitCancelledThenIdle(saleId);
    // The flag is true just while emitCancelledThenIdle runs, so whoever reads it during that call
    // can tell that the success was already shown. The later return to idle happens with it false.
    outcomeAnnounced_ = false;
    return;
  }
  if (request == RequestStatus::refunded) {
    // A sale whose refund was confirmed is not valid again because a later
    // cancel of it was refused.
    diagnostic(QStringLiteral("Hub: iadesi onaylanmış satış için iptal hatası geldi, yoksayıldı saleId=") + saleId);
    emit(CancelSaleIdle{});
    return;
  }
  // The refusal ends the request, so the sale can be asked for again; a record left open would
  // make requestCancel refuse it.
  if (request == RequestStatus::open) unawaited(requests_->remove(saleId));
  // True when this device sent the failure itself and the message is its echo. The outcome was
  // handled on the terminal route, so the cubit goes to idle without another warning. The entry is
  // used up, and a later failure of the same sale is shown.
  if (reportedFailureIds_.remove(saleId)) {
    diagnostic(QStringLiteral("Hub: bu cihazın bildirdiği iptal hatası geri geldi saleId=") + saleId);
    emit(CancelSaleIdle{});
    return;
  }
  diagnostic(QStringLiteral("Hub: iptal tamamlanmadı saleId=") + saleId);
  showCancelNotCompletedWarning();
  emitNotCancelledThenIdle();
}

// Calls refunded on state changes that find the cubit in the cancelled state. The connection ends
// when either the cubit or context is destroyed, so context should be the object that the callback
// works on. The returned connection allows an earlier disconnect, and an empty callback is
// ignored.
QMetaObject::Connection onSaleRefunded(CancelSaleCubit& cubit, QObject* context, std::function<void()> refunded) {
  CancelSaleCubit* const source = &cubit;
  return QObject::connect(source, &CubitCore::stateChanged, context, [source, refunded] {
    if (std::holds_alternative<CancelSaleCancelled>(source->state()) && refunded) refunded();
  });
}

}  // namespace oklavo
