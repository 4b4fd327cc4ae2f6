/*
 * Settles a stored payment whose terminal answer or commit was interrupted. It weighs three
 * sources: the answer kept in the record, a look-up on the terminal and the sale's status on the
 * back-end. recoverRecord picks the step by lifecycle, reconcileTick does so for the periodic pass
 * and asks the back-end earlier, and recoverBySaleId makes a synthetic record for a sale known by
 * id alone. Answers still to be committed go through finalizeResult, while an ending the back-end
 * already holds is adopted into the pending store. Many steps take the record by value, so what is
 * needed later is copied before the move.
 */
#include "core/payment_device/payment_device_recovery_service.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/pos_intent/pos_intent_logger.h"
#include "core/service/cache_service.h"
#include "core/utils/exception_text.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"
#include "l10n/payment_flow_texts_tr.h"

namespace oklavo {

namespace {

using Type = PaymentDeviceRecoveryOutcomeType;
using L = PendingDevicePaymentLifecycle;
using LookupKind = PaymentDeviceRecoveryLookup::Kind;

// The name ends up in the reason of an uncompleted sale whose completion stayed uncertain, so a
// change here changes that text. A value outside the enum gives an empty string.
QString lookupKindName(LookupKind kind) {
  switch (kind) {
    case LookupKind::terminal:
      return QStringLiteral("PaymentDeviceRecoveryTerminal");
    case LookupKind::pending:
      return QStringLiteral("PaymentDeviceRecoveryPending");
    case LookupKind::absent:
      return QStringLiteral("PaymentDeviceRecoveryAbsent");
    case LookupKind::uncompleted:
      return QStringLiteral("PaymentDeviceRecoveryUncompleted");
    case LookupKind::unknown:
      return QStringLiteral("PaymentDeviceRecoveryUnknown");
  }
  return {};
}

QString createKindName(PendingRecordCreateResult::Kind kind) {
  switch (kind) {
    case PendingRecordCreateResult::Kind::created:
      return QStringLiteral("PendingRecordCreated");
    case PendingRecordCreateResult::Kind::blocked:
      return QStringLiteral("PendingRecordCreateBlocked");
    case PendingRecordCreateResult::Kind::writeFailed:
      return QStringLiteral("PendingRecordCreateWriteFailed");
  }
  return {};
}

// Gives counts alone, such as addedPayments=2 financialDocuments=1, so no payment content reaches
// the log. Missing data reads null, which keeps it apart from data that is present but empty,
// shown as two zeros.
QString commitSummary(const std::optional<PaymentDeviceCommitData>& data) {
  if (!data) return QStringLiteral("null");
  return QStringLiteral("addedPayments=%1 financialDocuments=%2")
      .arg(data->addedPayments.size())
      .arg(data->financialDocuments.size());
}

QString routeOf(const PendingDevicePayment& record) { return finalizationRouteName(record.finalizationRoute); }

PaymentDeviceOperation operationOf(const PendingDevicePayment& record) {
  return record.isCollection() ? PaymentDeviceOperation::collection : PaymentDeviceOperation::sale;
}

// The process-wide last "tick:launch" line: a new service is built for every
// recovery, the de-duplication is not.
QString& lastTickLaunchLine() {
  static QString line;
  return line;
}

QString blockerSummary(const std::optional<PendingRecordReadResult>& read) {
  // Absent and invalid reads have to be ruled out first, because the lines below dereference the
  // record, which belongs to a valid read.
  if (!read || read->kind == PendingRecordReadResult::Kind::absent) return QStringLiteral("absent");
  if (read->kind == PendingRecordReadResult::Kind::invalid) return QStringLiteral("invalid:") + read->reason;
  const PendingDevicePayment& r = *read->record;
  // The three texts go into one arg call, which fills the markers in a single pass; a percent sign
  // inside a sale id is then not taken for a marker.
  return QStringLiteral("valid:%1:%2:synthetic=%3").arg(r.saleId, lifecycleName(r.lifecycle), boolText(r.isSynthetic));
}

}  // namespace

// Sorts an error by throwing it again and seeing which handler takes it. The names are fixed log
// words, not C++ type names.
QString recoveryErrorKindName(const std::exception_ptr& error) {
  if (!error) return QStringLiteral("unknown");
  try {
    // The order of the handlers matters: RecoveryWaitTimeout derives from std::runtime_error, so
    // behind the general handler it would be reported as a plain Exception.
    std::rethrow_exception(error);
  } catch (const RecoveryWaitTimeout&) {
    return QStringLiteral("TimeoutException");
  } catch (const std::exception&) {
    return QStringLiteral("Exception");
  } catch (...) {
  }
  // Reached for a thrown value that does not derive from std::exception.
  return QStringLiteral("Object");
}

QString saleBackendStatusName(SaleBackendStatus status) {
  // Takes what follows the first dot, so a text of the form Name.payment gives payment. A text
  // without a dot would give an empty string.
  return toString(status).section(QLatin1Char('.'), 1);
}

QString toString(PaymentDeviceRecoveryOutcomeType type) {
  switch (type) {
    case Type::none:
      return QStringLiteral("none");
    case Type::finalizedSale:
      return QStringLiteral("finalizedSale");
    case Type::finalizedCollection:
      return QStringLiteral("finalizedCollection");
    case Type::unresolvedSale:
      return QStringLiteral("unresolvedSale");
    case Type::unresolvedCollection:
      return QStringLiteral("unresolvedCollection");
    case Type::releasedSale:
      return QStringLiteral("releasedSale");
    case Type::releasedCollection:
      return QStringLiteral("releasedCollection");
  }
  return {};
}

// An empty answer means the record is gone. The other texts become the reason of an outcome that
// is still finalised: the payment's ending stands, and only the removal of its record is left
// open.
std::optional<QString> clearProblemText(PendingRecordClearResult result) {
  switch (result) {
    case PendingRecordClearResult::cleared:
      return std::nullopt;
    case PendingRecordClearResult::blocked:
      return QStringLiteral("Finalized kayıt clear sırasında değişti.");
    case PendingRecordClearResult::removeFailed:
      return QStringLiteral("Finalized kayıt yazıldı fakat storage clear başarısız.");
  }
  return std::nullopt;
}

PaymentDeviceRecoveryService::PaymentDeviceRecoveryService(PaymentDeviceRecoveryDeps deps) : deps_(std::move(deps)) {}

PaymentDevicePendingStore PaymentDeviceRecoveryService::store() const {
  // Built anew for each call over the same settings and clock. Callers put it into a named local
  // before they await one of its methods, so it lives in their frame until the answer is there.
  return PaymentDevicePendingStore(deps_.settings, deps_.clock);
}

std::shared_ptr<const PaymentDeviceGateway> PaymentDeviceRecoveryService::gatewayFor(const QString& id) const {
  // An injected resolver has the full say: when it gives no gateway, the factory is not tried
  // after it. The result can therefore be empty, and callers have to check it before use.
  if (deps_.gatewayForId) return deps_.gatewayForId(id);
  return PaymentDeviceGatewayFactory::forId(id);
}

// ---- outcome builders ------------------------------------------------------

PaymentDeviceRecoveryOutcome PaymentDeviceRecoveryService::unresolved(const PendingDevicePayment& record,
                                                                      const QString& reason, Flags flags,
                                                                      std::optional<SaleBackendStatus> backendStatus,
                                                                      std::optional<QString> busyCode) const {
  // An unknown back-end status is written as JSON null instead of being left out, so the entries
  // of both events below have the same fields.
  std::vector<std::pair<QString, Json>> details{
      {QStringLiteral("gatewayId"), record.gatewayId.toStdString()},
      {QStringLiteral("lifecycle"), lifecycleName(record.lifecycle).toStdString()},
      {QStringLiteral("operation"), record.operation.toStdString()},
      {QStringLiteral("mode"), pendingModeName(record.mode).toStdString()},
      {QStringLiteral("backendStatus"),
       backendStatus ? Json(saleBackendStatusName(*backendStatus).toStdString()) : Json()},
      {QStringLiteral("deviceLookupAttempted"), flags.deviceLookupAttempted},
      {QStringLiteral("backendLookupAttempted"), flags.backendLookupAttempted},
  };
  // The presence of a status chooses the event: with one, the back-end did answer but its status
  // did not settle the payment; without one, the entry is a plain unresolved decision.
  PosIntentDecisionLogger::log(backendStatus ? QStringLiteral("decision.recoveryBackendStatusBlocked")
                                             : QStringLiteral("decision.recoveryUnresolved"),
                               details, record.orderNo, record.saleId, reason);
  PaymentDeviceRecoveryOutcome o = PaymentDeviceRecoveryOutcome::unresolved(record, reason);
  // The gate reads this flag: an unresolved outcome that has it set starts the cool-down, one
  // without it leaves the next attempt free. Callers have to pass true just where the terminal was
  // really asked.
  o.deviceLookupAttempted = flags.deviceLookupAttempted;
  o.backendLookupAttempted = flags.backendLookupAttempted;
  o.deviceBusyErrorCode = std::move(busyCode);
  return o;
}

PaymentDeviceRecoveryOutcome PaymentDeviceRecoveryService::finalized(const PendingDevicePayment& record,
                                                                     std::optional<bool> isSuccessPayment,
                                                                     std::optional<QString> reason, Flags flags) const {
  logPaymentDecision(QStringLiteral("recovery:finalized"), record.saleId,
               QStringLiteral("isSuccessPayment=%1 deviceLookup=%2 backendLookup=%3 reason=%4")
                   .arg(isSuccessPayment ? boolText(*isSuccessPayment) : QStringLiteral("null"),
                        boolText(flags.deviceLookupAttempted), boolText(flags.backendLookupAttempted),
                        reason.value_or(QStringLiteral("null"))));
  PaymentDeviceRecoveryOutcome o;
  o.type = record.isCollection() ? Type::finalizedCollection : Type::finalizedSale;
  // Set by hand and not taken from the record: the record attached below is the copy the caller
  // held and may still show the lifecycle it had before the payment was closed.
  o.lifecycle = L::finalized;
  o.reason = std::move(reason);
  o.record = record;
  // Stays empty when the record held no result, so a reader must tell unknown apart from not paid.
  o.isSuccessPayment = isSuccessPayment;
  o.deviceLookupAttempted = flags.deviceLookupAttempted;
  o.backendLookupAttempted = flags.backendLookupAttempted;
  return o;
}

// Reports that the local record was dropped without a commit. The gate counts this type neither as
// finalised nor as unresolved, so it clears both windows and the same identity can be recovered
// again at once.
PaymentDeviceRecoveryOutcome PaymentDeviceRecoveryService::released(const PendingDevicePayment& record) const {
  PaymentDeviceRecoveryOutcome o;
  o.type = record.isCollection() ? Type::releasedCollection : Type::releasedSale;
  o.lifecycle = record.lifecycle;
  o.reason = kReleasedReason;
  o.record = record;
  // Both flags are fixed, since the one caller gets here after a terminal look-up and a back-end
  // status read.
  o.deviceLookupAttempted = true;
  o.backendLookupAttempted = true;
  return o;
}

// ---- identity and results of the back-end --------------------------------

std::optional<QString> PaymentDeviceRecoveryService::normalizedSaleId(const QString& saleId) {
  // Brings ids with and without the prefix to one form: " 42 " becomes s-42, s-42 stays as it is,
  // and a blank id gives no value.
  const QString trimmed = saleId.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  // The prefix test respects case, so S-42 would become s-S-42 and not match s-42.
  return trimmed.startsWith(QLatin1String("s-")) ? trimmed : QStringLiteral("s-") + trimmed;
}

bool PaymentDeviceRecoveryService::matchesSnapshotIdentity(const PendingDevicePayment& record,
                                                           const SaleStatusSnapshot& snapshot) const {
  // The id in the record, the id asked for and the id in the answer must agree after normalising.
  // A record with 42, a request for s-42 and an answer for 42 match.
  const auto expected = normalizedSaleId(record.saleId);
  const auto requested = normalizedSaleId(snapshot.requestedSaleId);
  // A missing id in the answer is treated as blank and normalises to no value, so the comparison
  // fails. Blank ids on all sides do not count as a match either.
  const auto backend = normalizedSaleId(snapshot.backendSaleId.value_or(QString()));
  return expected && requested && backend && *requested == *expected && *backend == *expected;
}

std::optional<PaymentDeviceResult> PaymentDeviceRecoveryService::resultFromBackend(const PendingDevicePayment& record,
                                                                                   SaleBackendStatus status) {
  // The operation comes from the record, so the result built below fits a sale or a collection
  // alike.
  const PaymentDeviceOperation op = operationOf(record);
  switch (status) {
    case SaleBackendStatus::completed:
      return PaymentDeviceResult::success(op, record.orderNo, record.saleId,
                                          QStringLiteral("Backend authoritative completed status."));
    case SaleBackendStatus::failed:
      return PaymentDeviceResult::failed(QStringLiteral("Backend authoritative failed status."), op);
    case SaleBackendStatus::cancelled:
    // Both kinds of cancelled sale end as one cancelled result; the difference survives in the
    // status that is logged beside it.
    case SaleBackendStatus::suspendedCancelled:
      return PaymentDeviceResult::cancelled(QStringLiteral("Backend authoritative cancelled status."), op);
    default:
      // No value means that the back-end has not ended the sale. Callers then have to decide by
      // other evidence and must not read it as failed.
      return std::nullopt;
  }
}

bool PaymentDeviceRecoveryService::terminalOutcomesAreCompatible(const PendingDevicePayment& record,
                                                                 const PaymentDeviceResult& device,
                                                                 const PaymentDeviceResult& backend) {
  // Equal statuses agree whatever the lifecycle. A paid answer on one side and an unpaid one on
  // the other do not pass either test.
  if (device.status == backend.status) return true;
  // The one accepted difference: the terminal said cancelled, the commit broke off and the
  // back-end says failed. Neither means paid. The reverse pair, failed on the terminal and
  // cancelled on the back-end, is not accepted.
  return record.lifecycle == L::commitUnknown && device.status == PaymentDeviceStatus::cancelled &&
         backend.status == PaymentDeviceStatus::failed;
}

// ---- terminal look-up -----------------------------------------------------

QCoro::Task<std::optional<PaymentDeviceRecoveryLookup>> PaymentDeviceRecoveryService::lookupOrLogFailure(
    std::shared_ptr<const PaymentDeviceGateway> gateway, PendingDevicePayment record, QString failureLine) {
  // Two ways to have no answer must stay apart: an empty return means that the look-up itself
  // broke, while a terminal that answers without certainty gives a look-up of kind unknown,
  // pending or absent.
  std::optional<PaymentDeviceRecoveryLookup> found;
  std::exception_ptr failure;
  try {
    found = co_await lookupWithGateway(gateway, record);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    ProjectLogger::error(lcPaymentDevice(), failureLine + exceptionText(failure));
    co_return std::nullopt;
  }
  co_return found;
}

QCoro::Task<PaymentDeviceRecoveryLookup> PaymentDeviceRecoveryService::lookupWithGateway(
    std::shared_ptr<const PaymentDeviceGateway> gateway, const PendingDevicePayment& record) {
  // The record comes in by reference and is read before and during the awaited call, so the caller
  // has to keep it alive until then; lookupOrLogFailure does so by holding it by value in its own
  // frame.
  PaymentDeviceSaleLookupRequest request;
  request.orderNo = record.orderNo;
  // An injected look-up replaces the gateway's own. It gets the mode, but not the foreground and
  // synthetic hints that the gateway call below receives.
  if (deps_.lookup) {
    // Just two modes exist on this path: whatever is not connected is asked as standalone.
    const PaymentDeviceMode mode = record.mode == PendingDevicePaymentMode::connected ? PaymentDeviceMode::connected
                                                                                      : PaymentDeviceMode::standalone;
    RecoveryLookupReplacement lookup = deps_.lookup;
    co_return co_await lookup(gateway, request, mode);
  }
  // Of the foreground request, the gateway learns whether there was one, not when.
  co_return co_await gateway->lookupRecoveryResult(request, record.foregroundRequestedAt.has_value(),
                                                   record.isSynthetic);
}

QCoro::Task<void> PaymentDeviceRecoveryService::forceClearNativeDeviceLock(PendingDevicePayment record) {
  // Arguments named first: this compiler destroys a temporary of an awaited
  // call twice.
  const std::shared_ptr<const PaymentDeviceGateway> gateway = gatewayFor(record.gatewayId);
  co_await clearNativeDeviceLock(gateway, record.saleId,
                                 QStringLiteral("Native cihaz kilidi backend authoritative resolve sonrası zorla temizlendi. SaleId: "),
                                 QStringLiteral("Native cihaz kilidi zorla temizleme hatası: "));
}

QCoro::Task<void> PaymentDeviceRecoveryService::clearNativeDeviceLock(std::shared_ptr<const PaymentDeviceGateway> gateway,
                                                                      QString saleId, QString clearedLine, QString errorLine) {
  // Without a gateway there is no lock to reach, and the caller goes on as if the step were done.
  if (!gateway) co_return;
  std::exception_ptr failure;
  bool cleared = false;
  try {
    cleared = co_await gateway->forceClearPendingDevice();
  } catch (...) {
    // The exception stops here and becomes a log line, so a lock that cannot be cleared does not
    // turn an ending that is already stored into an error.
    failure = std::current_exception();
  }
  if (failure) {
    // A call that returns false without an exception leaves no line at all; the log then shows
    // neither success nor failure.
    ProjectLogger::info(lcPaymentDevice(), errorLine + exceptionText(failure));
  } else if (cleared) {
    ProjectLogger::info(lcPaymentDevice(), clearedLine + saleId);
  }
}

// ---- recovery of a stored record ------------------------------------------

QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::recoverRecord(PendingDevicePayment record) {
  ProjectLogger::error(lcPaymentDevice(),
                       QStringLiteral("Yarım kalan cihaz ödemesi bulundu. SaleId: %1, Gateway: %2, Operation: %3, State: %4")
                           .arg(record.saleId, record.gatewayId, record.operation, lifecycleName(record.lifecycle)));
  // The further a record got, the less is asked again: without a terminal answer the terminal is
  // looked up, with an answer that answer is committed, after a broken commit the back-end speaks
  // first, and a finalised record is just cleared.
  switch (record.lifecycle) {
    case L::deviceLaunchPending:
    case L::deviceResultUnknown:
      // What a terminal that cannot be asked took is known already; one
      // that can (PAVO) is asked again, since a part may have been added.
      if (record.anotherApproval && gatewayFor(record.gatewayId) &&
          !gatewayFor(record.gatewayId)->allows(PaymentDeviceOperation::getSaleResult)) {
        // Copied before the call, because record is moved into the same argument list and the
        // order in which arguments are built is not fixed; reading it there could see an emptied
        // record.
        const PaymentDeviceResult approval = *record.anotherApproval;
        co_return co_await settleAnotherApprovedAmount(std::move(record), approval, false);
      }
      // Also taken by a record with a kept approval when its terminal can be asked or its gateway
      // is not found; the latter ends as unresolved inside.
      co_return co_await lookupAndFinalize(std::move(record));
    case L::deviceTerminalAwaitingCommit:
      co_return co_await finalizeTerminalRecord(std::move(record));
    case L::commitUnknown: {
      // The stored answer travels as the device result, yet the look-up flag is false because the
      // terminal is not asked here. An unresolved ending therefore starts no cool-down.
      const std::optional<PaymentDeviceResult> stored = record.result;
      co_return co_await resolveFromBackend(std::move(record), stored, false, false);
    }
    case L::finalized:
      co_return co_await clearFinalized(std::move(record));
  }
  co_return PaymentDeviceRecoveryOutcome::none();
}

QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::lookupAndFinalize(PendingDevicePayment record) {
  const auto gateway = gatewayFor(record.gatewayId);
  // Without its gateway the record stays as it is. The tick treats the same case differently and
  // closes the record as failed.
  if (!gateway) co_return unresolved(record, QStringLiteral("Persisted gateway çözümlenemedi."));
  // Settled before the look-up: asking a terminal about an operation it does not offer could not
  // give a useful answer.
  if (collectionTheTerminalCannotTake(record, gateway)) {
    co_return co_await finalizeCollectionTheTerminalCannotTake(std::move(record));
  }
  const std::optional<PaymentDeviceRecoveryLookup> found =
      co_await lookupOrLogFailure(gateway, record, QStringLiteral("Cihaz ödeme recovery lookup hatası: "));
  // A broken look-up is not the same as no transaction on the terminal, so the last argument stays
  // false. With true, a sale that is still open on the back-end would be booked as failed although
  // the terminal said nothing.
  if (!found) {
    co_return co_await resolveFromBackend(std::move(record), std::nullopt, true, false);
  }
  switch (found->kind) {
    case LookupKind::pending:
      // A busy terminal may still be in the middle of this very payment, so the back-end is not
      // asked and nothing is closed. The error code goes along for the caller, and the set device
      // flag starts the cool-down.
      if (found->isBusy) {
        co_return unresolved(record,
                             QStringLiteral("Cihaz (%1) meşgul (ErrorCode: %2); backend sorgusuna gidilmeden unresolved bırakıldı.")
                                 .arg(record.gatewayId, found->busyErrorCode.value_or(QStringLiteral("null"))),
                             Flags{true, false}, std::nullopt, found->busyErrorCode);
      } else {
        // A pending answer can carry a result. It is passed on just when it is terminal; otherwise
        // the back-end decides with no device answer to compare.
        std::optional<PaymentDeviceResult> device;
        if (found->result && found->result->isTerminal()) device = found->result;
        co_return co_await resolveFromBackend(std::move(record), device, true, false);
      }
    case LookupKind::unknown:
      // A terminal without a look-up (KPay) was not asked at all: no
      // cool-down keeps the cashier's next question waiting.
      co_return co_await resolveFromBackend(std::move(record), std::nullopt,
                                            gateway->allows(PaymentDeviceOperation::getSaleResult), false);
    case LookupKind::uncompleted: {
      PaymentDeviceSaleLookupRequest request;
      // The sale number comes from the look-up alone; the order number falls back to the record's
      // when the terminal did not name one.
      request.saleNumber = found->saleNumber;
      request.orderNo = found->orderNo.value_or(record.orderNo);
      co_return co_await resolveUncompletedFromBackend(std::move(record), gateway, request,
                                                       found->remainingPaymentAmount);
    }
    case LookupKind::absent:
      // The one place that passes deviceAbsent as true: the terminal answered and knows no such
      // transaction. Together with a sale that is still before payment, this lets the record be
      // closed as failed.
      co_return co_await resolveFromBackend(std::move(record), std::nullopt, true, true);
    case LookupKind::terminal:
      // An answer of kind terminal without a result has nothing to commit and is handled like an
      // uncertain one.
      if (!found->result) co_return co_await resolveFromBackend(std::move(record), std::nullopt, true, false);
      co_return co_await finalizeResult(std::move(record), *found->result, true,
                                        QStringLiteral("recoverRecordDeviceLookupTerminal"));
  }
  co_return co_await resolveFromBackend(std::move(record), std::nullopt, true, false);
}

QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::finalizeTerminalRecord(PendingDevicePayment record) {
  // This lifecycle promises a stored answer. When it is missing, nothing is guessed and the record
  // stays.
  if (!record.result) co_return unresolved(record, QStringLiteral("Terminal state authoritative result içermiyor."));
  const PaymentDeviceResult stored = *record.result;
  // The answer came from the record, so the look-up flag is false and an unresolved ending can be
  // tried again without a cool-down.
  co_return co_await finalizeResult(std::move(record), stored, false, QStringLiteral("terminalRecordRefinalize"));
}

// Removes a record whose ending is already written; there is no further commit and no receipt. The
// outcome is finalised even when the removal fails, with the problem as its reason.
QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::clearFinalized(PendingDevicePayment record) {
  PaymentDevicePendingStore s = store();
  const PendingPaymentIdentity identity = record.identity();
  const PendingRecordClearResult cleared = co_await s.clearFinalized(identity);
  // Left empty when the record has no result, so that unknown is not reported as not paid.
  std::optional<bool> success;
  if (record.result) success = record.result->status == PaymentDeviceStatus::success;
  co_return finalized(record, success, clearProblemText(cleared), Flags{});
}

QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::adoptBackendResult(PendingDevicePayment record,
                                                                                           PaymentDeviceResult local,
                                                                                           Flags flags) {
  PaymentDevicePendingStore s = store();
  const PendingPaymentIdentity identity = record.identity();
  // The lifecycle the caller saw goes along as the expected one. When the stored record has moved
  // on in the meantime, the store can refuse, which comes back as blocked and leaves the record
  // unresolved.
  const PendingRecordAuthoritativeResolveResult resolved =
      co_await s.resolveAuthoritatively(identity, record.lifecycle, local);
  switch (resolved.kind) {
    case PendingRecordAuthoritativeResolveResult::Kind::resolved:
      // Done after the store has accepted the ending. In the blocked and failed cases the
      // terminal's lock is left alone, because the record still stands for an open payment.
      co_await forceClearNativeDeviceLock(record);
      co_return finalized(record, local.status == PaymentDeviceStatus::success, clearProblemText(resolved.clearResult),
                          flags);
    case PendingRecordAuthoritativeResolveResult::Kind::blocked:
      co_return unresolved(record, QStringLiteral("Authoritative local resolution identity/lifecycle CAS ile bloklandı."), flags);
    case PendingRecordAuthoritativeResolveResult::Kind::writeFailed:
      co_return unresolved(record, QStringLiteral("Authoritative local finalized yazımı başarısız."), flags);
  }
  co_return unresolved(record, QStringLiteral("Authoritative local finalized yazımı başarısız."), flags);
}

QCoro::Task<PaymentDeviceRecoveryService::BackendStatusRead> PaymentDeviceRecoveryService::backendStatus(
    PendingDevicePayment record, Flags flags) {
  // A set outcome means that the snapshot must not be used, and callers return or replace that
  // outcome first. lookupFailed tells them in addition whether the back-end was unreadable or
  // spoke of another sale.
  BackendStatusRead read;
  std::exception_ptr failure;
  try {
    // A missing service is thrown on purpose into the handler below, so it takes the same path as
    // a failed request: logged, marked as failed and unresolved.
    if (!deps_.routes.payments) throw std::runtime_error("no payment service");
    read.snapshot = co_await deps_.routes.payments->getSaleStatus(record.saleId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure || !read.snapshot) {
    const QString error = exceptionText(failure);
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Backend sale status recovery hatası: ") + error);
    read.lookupFailed = true;
    read.outcome = unresolved(record, QStringLiteral("Backend sale status lookup exception: ") + error, flags);
  } else if (!matchesSnapshotIdentity(record, *read.snapshot)) {
    // No sale in the answer: the back-end could not be read (the status
    // service answers so for an error, too).
    read.lookupFailed = !read.snapshot->backendSaleId || read.snapshot->backendSaleId->trimmed().isEmpty();
    // An answer that names a different sale leaves lookupFailed false. resolveFromBackend then
    // does not take it as a reason to commit a stored answer again.
    read.outcome = unresolved(record, QStringLiteral("Backend sale status identity mismatch."), flags);
  }
  co_return read;
}

QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::resolveFromBackend(
    PendingDevicePayment record, std::optional<PaymentDeviceResult> deviceResult, bool deviceLookupAttempted,
    bool deviceAbsent) {
  // A collection has no sale status to ask for, so it stays unresolved with the back-end flag
  // false, whatever the terminal said.
  if (record.isCollection()) {
    co_return unresolved(record, QStringLiteral("Backend sale status lookup collection işlemleri için uygulanamaz."),
                         Flags{deviceLookupAttempted, false});
  }
  // Set as asked before the request is made, so an outcome for a failed request also says that the
  // back-end was tried.
  const Flags asked{deviceLookupAttempted, true};
  const BackendStatusRead read = co_await backendStatus(record, asked);
  if (read.lookupFailed && record.lifecycle == L::commitUnknown && deviceResult && record.result) {
    // The terminal's stored answer whose commit broke off is committed again
    // when the back-end cannot say how the sale ended: it books a sale once
    // and refuses a different outcome, so a charged payment is never left
    // waiting on a status look-up.
    co_return co_await finalizeResult(std::move(record), *deviceResult, deviceLookupAttempted,
                                      QStringLiteral("commitUnknownStoredResult"));
  }
  // Has to follow the case above: for a commit that broke off, an unreadable back-end still
  // carries an outcome, and returning it first would skip the renewed commit.
  if (read.outcome) co_return *read.outcome;
  const SaleBackendStatus status = read.snapshot->status;
  // From here the back-end's word is final for a sale it has ended; the terminal's answer is used
  // merely to find a contradiction.
  if (const auto local = resultFromBackend(record, status)) {
    logPaymentDecision(QStringLiteral("recovery:recoverBySaleIdBackend"), record.saleId,
                 QStringLiteral("backendResultStatus=%1 backendStatus=%2 deviceResultStatus=%3")
                     .arg(paymentDeviceStatusName(local->status), saleBackendStatusName(status),
                          deviceResult ? paymentDeviceStatusName(deviceResult->status) : QStringLiteral("null")));
    // For example, the terminal says paid and the back-end says failed. Taking either side could
    // lose money or book a sale twice, so the record stays and the status is reported with the
    // conflict.
    if (deviceResult && !terminalOutcomesAreCompatible(record, *deviceResult, *local)) {
      co_return unresolved(record, kConflictReason, asked, status);
    }
    co_return co_await adoptBackendResult(std::move(record), *local, asked);
  }
  // The two states in which the back-end still expects a payment. Closing a sale as failed or
  // asking the cashier is allowed in these alone.
  const bool beforePayment = status == SaleBackendStatus::payment || status == SaleBackendStatus::suspended;
  // Needs both signs together: no transaction on the terminal and no payment on the back-end. With
  // another open status the record falls through to unresolved.
  if (deviceAbsent && beforePayment) co_return co_await finalizeDeviceAbsentAsFailed(std::move(record), status);
  if (deviceResult) {
    // The sale is not ended on the back-end, so the terminal's answer is what has to be committed
    // now.
    co_return co_await finalizeResult(std::move(record), *deviceResult, deviceLookupAttempted, QStringLiteral("unspecified"));
  }
  const auto gateway = gatewayFor(record.gatewayId);
  // Reached without a device answer. When the terminal offers no look-up, the cashier is the last
  // one who can know how the payment ended.
  if (beforePayment && gateway && !gateway->allows(PaymentDeviceOperation::getSaleResult)) {
    // An empty return means no answer, and the record goes on to the unresolved ending below.
    if (auto asked = co_await askCashier(record, deviceLookupAttempted)) co_return *asked;
  }
  co_return unresolved(record, QStringLiteral("Backend sale status terminal değil: %1.").arg(saleBackendStatusName(status)),
                       asked, status);
}

QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::resolveUncompletedFromBackend(
    PendingDevicePayment record, std::shared_ptr<const PaymentDeviceGateway> gateway,
    PaymentDeviceSaleLookupRequest request, std::optional<double> remaining) {
  // The device flag is true because the look-up that found the uncompleted sale has already run.
  if (record.isCollection()) {
    co_return unresolved(record, QStringLiteral("Uncompleted sale recovery collection işlemleri için uygulanamaz."),
                         Flags{true, false});
  }
  const Flags both{true, true};
  const BackendStatusRead read = co_await backendStatus(record, both);
  if (read.outcome) co_return *read.outcome;
  const SaleBackendStatus status = read.snapshot->status;
  const auto local = resultFromBackend(record, status);
  logPaymentDecision(QStringLiteral("recovery:uncompletedRecoveryBackend"), record.saleId,
               QStringLiteral("backendResultStatus=%1 backendStatus=%2")
                   .arg(local ? paymentDeviceStatusName(local->status) : QStringLiteral("null"),
                        saleBackendStatusName(status)));
  // An ending on the back-end wins over the half-finished sale on the terminal, so no completion
  // is tried for it.
  if (local) co_return co_await adoptBackendResult(std::move(record), *local, both);
  // Any other open status is left alone: the steps below may drop the local record, which is right
  // just while the sale can still be paid.
  if (status != SaleBackendStatus::payment && status != SaleBackendStatus::suspended) {
    co_return unresolved(record,
                         QStringLiteral("Backend sale status uncompleted recovery için uygun değil: %1.")
                             .arg(saleBackendStatusName(status)),
                         both, status);
  }
  // A missing amount counts as nothing left to pay. The completion is thus tried for 0.0, for a
  // negative amount and for no amount at all; with 25.50 left it is skipped and the local record
  // is cleared.
  const double left = remaining.value_or(0.0);
  // The test for a finite number keeps an infinite or undefined amount from being taken as fully
  // paid.
  if (std::isfinite(left) && !(left > 0.0)) {
    const PaymentDeviceRecoveryLookup completion = co_await gateway->completeUncompletedSaleRecovery(request);
    if (completion.kind == LookupKind::terminal && completion.result) {
      co_return co_await finalizeResult(std::move(record), *completion.result, true,
                                        QStringLiteral("uncompletedSaleCompletionTerminal"));
    }
    // An absent sale goes on to the clearing below, since there is nothing left to complete. Other
    // kinds, and a terminal answer without a result, end here: the money may have been taken, so
    // the record must stay.
    if (completion.kind != LookupKind::absent) {
      co_return unresolved(record,
                           QStringLiteral("PAVO completeUncompletedSale sonucu kesinleşmedi: %1.")
                               .arg(lookupKindName(completion.kind)),
                           both);
    }
  }
  PaymentDevicePendingStore s = store();
  const PendingPaymentIdentity identity = record.identity();
  // The expected lifecycle goes along, so a record that changed during the awaited look-ups is not
  // removed; the store reports it as blocked.
  const PendingRecordClearResult cleared = co_await s.clearUnresolved(identity, record.lifecycle);
  switch (cleared) {
    case PendingRecordClearResult::cleared:
      // Nothing is committed here. The sale remains open on the back-end and can be paid again.
      co_return released(record);
    case PendingRecordClearResult::blocked:
      co_return unresolved(record, QStringLiteral("Uncompleted local clear identity/lifecycle CAS ile bloklandı."), both);
    case PendingRecordClearResult::removeFailed:
      co_return unresolved(record, QStringLiteral("Uncompleted local clear storage remove başarısız."), both);
  }
  co_return unresolved(record, QStringLiteral("Uncompleted local clear storage remove başarısız."), both);
}

QCoro::Task<std::optional<PaymentDeviceRecoveryOutcome>> PaymentDeviceRecoveryService::askCashier(
    PendingDevicePayment record, bool deviceLookupAttempted) {
  // No value means that the question does not apply or was not answered. The caller treats both
  // the same way and leaves the record unresolved.
  if (!deps_.manualOutcome || record.isCollection()) co_return std::nullopt;
  std::optional<bool> answer;
  std::exception_ptr asking;
  try {
    // Called through a copy in this coroutine's frame, which stays alive while the cashier
    // decides.
    ManualOutcomeQuestion question = deps_.manualOutcome;
    answer = co_await question(record);
  } catch (...) {
    asking = std::current_exception();
  }
  if (asking) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Kasiyer onayı recovery hatası: ") + exceptionText(asking));
    // A question that broke off counts as not answered, not as not paid; taking it for a no would
    // close a sale that may have been charged.
    answer.reset();
  }
  logPaymentDecision(QStringLiteral("recovery:manualOutcome"), record.saleId,
                     QStringLiteral("manualOutcome=") + (answer ? boolText(*answer) : QStringLiteral("null")));
  if (!answer) co_return std::nullopt;
  // Both answers carry resolvedManually, so whoever handles the result later can tell the
  // cashier's word from an answer of the terminal.
  const PaymentDeviceResult manual =
      *answer ? PaymentDeviceResult::success(PaymentDeviceOperation::sale, record.orderNo, record.saleId,
                                             kManualPaidMessage, {.resolvedManually = true})
              : PaymentDeviceResult::failed(kManualNotPaidMessage, PaymentDeviceOperation::sale,
                                            {.resolvedManually = true});
  // The manual result takes the same way as one from the terminal, including the commit and, for a
  // paid sale, the receipt.
  co_return co_await finalizeResult(std::move(record), manual, deviceLookupAttempted,
                                    QStringLiteral("manualCashierConfirm"));
}

QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::settleAnotherApprovedAmount(
    PendingDevicePayment record, PaymentDeviceResult approval, bool deviceLookupAttempted) {
  // An approval without a readable amount counts as 0.0, which also rules out keeping it as a part
  // payment further down.
  const double approved = approvedAmount(approval).value_or(0.0);
  ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Cihaz satış tutarından farklı bir tutar onaylamış (%1 / %2); satış ödenmiş "
                                                         "sayılmadı. SaleId: %3")
                                              .arg(approved, 0, 'f', 2)
                                              .arg(record.amount, 0, 'f', 2)
                                              .arg(record.saleId));
  logPaymentDecision(QStringLiteral("recovery:approvedAnotherAmount"), record.saleId,
                     QStringLiteral("approved=%1 requested=%2").arg(approved, 0, 'f', 2).arg(record.amount, 0, 'f', 2));
  const Flags asked{deviceLookupAttempted, true};
  const QString reason = QStringLiteral("Cihaz satış tutarından farklı bir tutar onayladı.");
  // Kept with the record before anything else: what the terminal took is
  // never lost, also when the till dies while the cashier decides.
  if (record.anotherApproval != approval &&
      (record.lifecycle == L::deviceLaunchPending || record.lifecycle == L::deviceResultUnknown)) {
    PaymentDevicePendingStore s = store();
    // The approval is written together with a move to deviceResultUnknown. A record that already
    // holds this same approval is not written again, and one in a later lifecycle is left as it
    // stands.
    const PendingRecordTransitionResult kept = co_await s.transition(
        record.identity(), record.lifecycle, L::deviceResultUnknown, std::nullopt, std::nullopt, false, approval);
    // Without a written approval the recovery stops before the cashier is asked; otherwise a
    // decision could be made about money of which no trace is stored.
    if (kept.kind != PendingRecordTransitionResult::Kind::transitioned || !kept.record) {
      co_return unresolved(record, QStringLiteral("Farklı tutarlı onay kayda yazılamadı."), asked);
    }
    // Continues with the stored version: its lifecycle may have changed from deviceLaunchPending
    // to deviceResultUnknown, and later store calls compare against it.
    record = *kept.record;
  }
  const BackendStatusRead read = co_await backendStatus(record, asked);
  // The reason given is the different amount and not the look-up problem, as that is what keeps
  // this sale open.
  if (read.outcome) co_return unresolved(record, reason, asked);
  const SaleBackendStatus status = read.snapshot->status;
  const std::optional<PaymentDeviceResult> local = resultFromBackend(record, status);
  // A sale the back-end holds as paid was booked by its owner: adopted.
  if (local && local->status == PaymentDeviceStatus::success) {
    co_return co_await adoptBackendResult(std::move(record), *local, asked);
  }
  // An ended sale can get here too, as failed or cancelled on the back-end; then the money on the
  // terminal still has to be dealt with, but a part can no longer be kept.
  const bool open = status == SaleBackendStatus::payment || status == SaleBackendStatus::suspended;
  // The question needs a known status, a callback and a recovery that is not the periodic tick.
  // During a tick the record simply waits for a recovery that may ask.
  if ((!open && !local) || reconciling_ || !deps_.anotherApproval) co_return unresolved(record, reason, asked, status);
  AnotherApprovalQuestion question = deps_.anotherApproval;
  // Later is the starting value, so an interrupted question neither voids nor keeps anything.
  AnotherApprovalChoice choice = AnotherApprovalChoice::later;
  // The amounts are compared in whole hundredths, free of rounding noise: 60.00 of 100.00 gives
  // 6000 below 10000 and may be kept, while 99.999 rounds to 10000 and is no part.
  const auto gateway = gatewayFor(record.gatewayId);
  // Less than asked, on a terminal that takes a sale in parts, on a sale
  // still open on the back-end.
  const bool canKeepPart = open && gateway && gateway->capabilities().supportsPartialPaymentModes &&
                           std::llround(approved * 100.0) < std::llround(record.amount * 100.0) && approved > 0;
  std::exception_ptr asking;
  try {
    choice = co_await question(record, approved, canKeepPart);
  } catch (...) {
    asking = std::current_exception();
  }
  if (asking) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Kasiyer onayı recovery hatası: ") + exceptionText(asking));
    choice = AnotherApprovalChoice::later;
  }
  // A choice that was not on offer is turned into later; acting on it could add a payment on a
  // terminal or a sale that does not allow it.
  if (choice == AnotherApprovalChoice::keepAndTakeDifference && !canKeepPart) choice = AnotherApprovalChoice::later;
  logPaymentDecision(QStringLiteral("recovery:anotherApprovalChoice"), record.saleId,
                     QStringLiteral("choice=%1 canKeepPart=%2")
                         .arg(choice == AnotherApprovalChoice::voidOnTerminal          ? QStringLiteral("void")
                              : choice == AnotherApprovalChoice::keepAndTakeDifference ? QStringLiteral("keepPart")
                                                                                       : QStringLiteral("later"),
                              boolText(canKeepPart)));
  // The cashier's answer ends this recovery, not a look-up of the terminal:
  // the next press of pay asks again at once (no cool-down).
  const Flags answered{false, true};
  if (choice == AnotherApprovalChoice::voidOnTerminal) {
    // Here the back-end ending is empty, failed or cancelled, since a paid one was adopted above.
    // It decides how the record is closed after the void.
    co_return co_await voidAnotherApproval(std::move(record), std::move(approval), approved, local, answered);
  }
  if (choice == AnotherApprovalChoice::keepAndTakeDifference) {
    co_return co_await takeTheDifference(std::move(record), std::move(approval), approved, answered);
  }
  // Both the cashier's later and a failed question end here, with the approval still in the record
  // for the next recovery.
  co_return unresolved(record, reason, answered, status);
}

// Charges what is missing to the sale that is already on the terminal. It relies on canKeepPart
// having been true, which guarantees a gateway and an approved amount between zero and the sale's
// amount.
QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::takeTheDifference(PendingDevicePayment record,
                                                                                          PaymentDeviceResult approval,
                                                                                          double approved, Flags flags) {
  const auto gateway = gatewayFor(record.gatewayId);
  // Subtracts in whole hundredths to avoid binary remainders: 100.00 less 60.10 is 10000 - 6010 =
  // 3990, which gives 39.90.
  const double difference = double(std::llround(record.amount * 100.0) - std::llround(approved * 100.0)) / 100.0;
  PaymentDeviceSaleLookupRequest sale;
  // The terminal's own order number comes first, since the sale to extend is the one it approved;
  // the record's number stands in when the answer has none.
  sale.orderNo = approval.orderNo.value_or(record.orderNo);
  sale.saleNumber = approval.transactionId;
  std::optional<PaymentDeviceResult> answer;
  std::exception_ptr failure;
  try {
    // Gateway, sale and amount are captured by value, so the action does not depend on this
    // frame's variables.
    PaymentDeviceGateway::Action add = [gateway, sale, difference]() { return gateway->addPaymentToSale(sale, difference); };
    answer = co_await gateway->execute(PaymentDeviceOperation::sale, PaymentDeviceMode::standalone, add);
  } catch (...) {
    failure = std::current_exception();
  }
  // This is the amount the new answer reports, which is expected to cover the whole sale and not
  // just the added part.
  const std::optional<double> now = answer ? approvedAmount(*answer) : std::nullopt;
  logPaymentDecision(QStringLiteral("recovery:anotherApprovalDifference"), record.saleId,
                     QStringLiteral("difference=%1 status=%2 approvedNow=%3")
                         .arg(difference, 0, 'f', 2)
                         .arg(answer ? paymentDeviceStatusName(answer->status) : QStringLiteral("null"),
                              now ? QString::number(*now, 'f', 2) : QStringLiteral("null")));
  if (answer && answer->status == PaymentDeviceStatus::success && now) {
    // The terminal's whole sale now: committed when it covers the sale,
    // else kept and asked about again.
    co_return co_await finalizeResult(std::move(record), *answer, flags.deviceLookupAttempted,
                                      QStringLiteral("anotherApprovalDifference"));
  }
  // An exception's text comes before the answer's message; with neither there is an empty text,
  // and the cashier is told without a cause.
  const QString why = failure ? exceptionText(failure) : answer ? answer->message.value_or(QString()) : QString();
  ProjectLogger::error(lcPaymentDevice(),
                       QStringLiteral("Farklı tutarlı onayın farkı cihazda alınamadı. SaleId: %1, Neden: %2").arg(record.saleId, why));
  if (deps_.tell) deps_.tell(paymentflowtexts::anotherApprovalDifferenceNotTaken(why), true);
  // The record keeps the first approval, so the money already taken stays known and the question
  // can be put again.
  co_return unresolved(record, QStringLiteral("Farklı tutarlı onayın farkı cihazda alınamadı."), flags);
}

QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::voidAnotherApproval(
    PendingDevicePayment record, PaymentDeviceResult approval, double approved, std::optional<PaymentDeviceResult> backend,
    Flags flags) {
  const auto gateway = gatewayFor(record.gatewayId);
  // The callback is optional; going through this helper means the steps below need no test of
  // their own.
  const auto tell = [this](const QString& text, bool problem) {
    if (deps_.tell) deps_.tell(text, problem);
  };
  // Without a gateway nothing can be voided, so the cashier is told that the approval still stands
  // and the record remains.
  if (!gateway) {
    tell(paymentflowtexts::anotherApprovalNotVoided(QString()), true);
    co_return unresolved(record, QStringLiteral("Persisted gateway çözümlenemedi."), flags);
  }
  const PaymentDeviceCancelRequest request = cancelRequestForAnswer(record, approval);
  std::optional<PaymentDeviceResult> answer;
  std::exception_ptr failure;
  try {
    PaymentDeviceGateway::Action cancel = [gateway, request]() { return gateway->cancelSale(request); };
    answer = co_await gateway->execute(PaymentDeviceOperation::cancelSale, PaymentDeviceMode::standalone, cancel);
  } catch (...) {
    failure = std::current_exception();
  }
  // A cancel is confirmed by PAVO as the sale cancelled, by KPay as an
  // approved cancel transaction.
  const bool voided = answer && (answer->status == PaymentDeviceStatus::cancelled ||
                                 (answer->status == PaymentDeviceStatus::success &&
                                  answer->operation == PaymentDeviceOperation::cancelSale));
  logPaymentDecision(QStringLiteral("recovery:anotherApprovalVoid"), record.saleId,
                     QStringLiteral("voided=%1 status=%2 rawCode=%3")
                         .arg(boolText(voided), answer ? paymentDeviceStatusName(answer->status) : QStringLiteral("null"),
                              answer ? answer->rawCode.value_or(QStringLiteral("null")) : QStringLiteral("null")));
  // An answer that is neither a cancelled sale nor an approved cancel, an exception and no answer
  // at all are treated alike: the money may still be with the terminal, so the record is not
  // closed.
  if (!voided) {
    const QString why = failure ? exceptionText(failure) : answer ? answer->message.value_or(QString()) : QString();
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Farklı tutarlı onay cihazda iptal edilemedi. SaleId: %1, Neden: %2")
                                                .arg(record.saleId, why));
    tell(paymentflowtexts::anotherApprovalNotVoided(why), true);
    co_return unresolved(record, QStringLiteral("Farklı tutarlı onay cihazda iptal edilemedi."), flags);
  }
  // Closed as not paid, with what was voided on the terminal; the basket is
  // paid again.
  PaymentDeviceCommitData voidedPayments;
  // Used when the back-end has not ended the sale: the payments are sent along marked as
  // cancelled, so the commit shows what was taken and given back. Without commit data the list is
  // empty.
  if (approval.commitData) voidedPayments.addedPayments = approval.commitData->addedPayments;
  for (CommitSaleAddedPayment& p : voidedPayments.addedPayments) {
    p.statusId = static_cast<long long>(CommitSalePaymentStatus::cancelled);
  }
  PaymentDeviceRecoveryOutcome outcome;
  // The back-end had already ended the sale as unpaid, so its ending is adopted and no second
  // commit is made.
  if (backend) {
    co_await forceClearNativeDeviceLock(record);
    outcome = co_await adoptBackendResult(std::move(record), *backend, flags);
  } else {
    PaymentDeviceResult::FailureExtras extras;
    extras.commitData = voidedPayments;
    const PaymentDeviceResult closed =
        PaymentDeviceResult::cancelled(kAnotherApprovalVoidedMessage, PaymentDeviceOperation::sale, extras);
    // With the sale still open, the void is committed as a cancelled result and passes through the
    // usual finalisation.
    outcome = co_await finalizeResult(std::move(record), closed, flags.deviceLookupAttempted,
                                      QStringLiteral("anotherApprovalVoided"));
  }
  // The good news is told after the record is closed. When the void worked but the closing did
  // not, the outcome is unresolved and this message is not shown.
  if (outcome.type == Type::finalizedSale) tell(paymentflowtexts::anotherApprovalVoided(approved), false);
  co_return outcome;
}

PaymentDeviceCancelRequest cancelRequestForAnswer(const PendingDevicePayment& record, const PaymentDeviceResult& answer) {
  PaymentDeviceCancelRequest r;
  r.saleId = record.saleId;
  // The number the terminal answered with is preferred, because the transaction to cancel is the
  // one it knows under that number.
  r.orderNo = answer.orderNo ? answer.orderNo : std::optional<QString>(record.orderNo);
  r.cancelReason = QStringLiteral("Yanlış satış sonucu iptali");
  // Points into answer, so it is valid just as long as answer is. The first payment alone is used,
  // and an empty list gives a null pointer.
  const CommitSaleAddedPayment* payment =
      answer.commitData && !answer.commitData->addedPayments.empty() ? &answer.commitData->addedPayments.front() : nullptr;
  // The same transactionId has two roles: this gateway takes it as rrn and returns early, the
  // others take it as the sale number below. Mixing them up would name the wrong transaction.
  if (record.gatewayId == QLatin1String("kpay")) {
    r.rrn = answer.transactionId;
    if (payment && payment->onlinePayment && payment->onlinePayment->transactionNo) {
      r.extraData.insert(QStringLiteral("tranNo"), *payment->onlinePayment->transactionNo);
    }
    return r;
  }
  r.saleNumber = answer.transactionId;
  if (payment) r.providerSaleId = payment->saleId;
  if (answer.commitData && !answer.commitData->financialDocuments.empty()) {
    r.invoiceNo = answer.commitData->financialDocuments.front().invoiceNo;
  }
  return r;
}

QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::finalizeResult(PendingDevicePayment record,
                                                                                       PaymentDeviceResult result,
                                                                                       bool deviceLookupAttempted,
                                                                                       QString origin) {
  // A record written from the back-end's word carries no amount of its own.
  if (!record.isCollection() && !record.isSynthetic && record.amount > 0) {
    // The last check before a commit. An answer for another amount is handed to
    // settleAnotherApprovedAmount, so it does not pass as payment of this sale; collections,
    // synthetic records and records without an amount skip the test.
    if (approvedAnotherAmount(result, record.amount)) {
      co_return co_await settleAnotherApprovedAmount(std::move(record), std::move(result), deviceLookupAttempted);
    }
  }
  logPaymentDecision(QStringLiteral("recovery:finalizeResult:%1 resultStatus=%2").arg(origin, paymentDeviceStatusName(result.status)),
               record.saleId,
               QStringLiteral("isSuccess=%1 resolvedManually=%2 recordCommitData=%3 resultCommitData=%4 route=%5 lifecycle=%6")
                   .arg(boolText(result.status == PaymentDeviceStatus::success), boolText(result.resolvedManually),
                        commitSummary(record.commitData), commitSummary(result.commitData), routeOf(record),
                        lifecycleName(record.lifecycle)));
  // One slot is shared by the route calls and this method. It is handed over empty before the
  // finalisation and read after it, when the receipt is printed.
  RecoveryReceiptSlot receipt = std::make_shared<std::optional<CommitSaleResult>>();
  const PaymentDeviceRouteCalls calls = recoveryRouteCalls(record, result, deps_.routes, receipt);
  PaymentDevicePendingStore s = store();
  PaymentDeviceFinalizationService finalization(s);
  // Commit data kept in the record wins; the data of the result is used just when the record has
  // none.
  const std::optional<PaymentDeviceCommitData> commitData = record.commitData ? record.commitData : result.commitData;
  const std::optional<QString> collectionId = record.collectionId;
  const QString operation = record.operation;
  const QString saleId = record.saleId;
  // The lifecycle passed is the one this recovery started from. The record itself is not moved,
  // since it is needed for the receipt and the outcome below.
  const PaymentDeviceFinalizationResult done = co_await finalization.finalize(collectionId, record.lifecycle, operation,
                                                                              result, saleId, commitData, calls);
  const Flags flags{deviceLookupAttempted, false};
  if (done.isFinalized()) {
    const bool success = result.status == PaymentDeviceStatus::success;
    // A receipt is for a paid sale. Failed and cancelled results and collections are closed
    // without one, as is a service without the print callback.
    if (success && !record.isCollection() && deps_.printReceipt) {
      const bool hubsBypassed = deps_.routes.hubsBypassed && deps_.routes.hubsBypassed();
      deps_.printReceipt(record.saleId,
                         record.finalizationRoute == PaymentDeviceFinalizationRoute::salesHub && !hubsBypassed, *receipt);
    }
    // A problem while clearing the record is given as the reason, but the payment stays finalised.
    co_return finalized(record, success, clearProblemText(done.clearResult), flags);
  }
  // Read again because the finalisation may have moved the stored record before it stopped, for
  // instance to commitUnknown. The outcome should show the stored state and not the one from the
  // start.
  const PendingRecordReadResult now = s.read();
  // Refers into now or record, which both live until the return. When no valid record can be read,
  // the copy held from the start is reported.
  const PendingDevicePayment& about = now.isValid() ? *now.record : record;
  QString reason;
  switch (done.kind) {
    case PaymentDeviceFinalizationResult::Kind::configurationError:
      reason = QStringLiteral("Finalization closure eksik: ") + done.missingFunction;
      break;
    case PaymentDeviceFinalizationResult::Kind::writeFailed:
      reason = QStringLiteral("Durable lifecycle yazımı başarısız.");
      break;
    case PaymentDeviceFinalizationResult::Kind::commitUnknownAfterException:
      reason = QStringLiteral("Finalization exception: ") + done.errorMessage;
      break;
    case PaymentDeviceFinalizationResult::Kind::resultNotFinal:
      // A result that is not a terminal answer is never committed.
      reason = QStringLiteral("Finalization: sonuç kesin değil, commit edilmedi.");
      break;
    // The remaining kinds are reported as a refusal by the store, and the record stays for another
    // attempt.
    default:
      reason = QStringLiteral("Store lifecycle/identity transition tarafından bloklandı.");
      break;
  }
  co_return unresolved(about, reason, flags);
}

QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::finalizeDeviceAbsentAsFailed(
    PendingDevicePayment record, SaleBackendStatus status) {
  // Both look-up flags are written as true, as this is reached after the terminal reported no
  // transaction and the back-end gave its status.
  PosIntentDecisionLogger::log(
      QStringLiteral("decision.recoveryDeviceAbsentFailed"),
      {{QStringLiteral("gatewayId"), record.gatewayId.toStdString()},
       {QStringLiteral("lifecycle"), lifecycleName(record.lifecycle).toStdString()},
       {QStringLiteral("operation"), record.operation.toStdString()},
       {QStringLiteral("mode"), pendingModeName(record.mode).toStdString()},
       {QStringLiteral("backendStatus"), saleBackendStatusName(status).toStdString()},
       {QStringLiteral("deviceLookupAttempted"), true},
       {QStringLiteral("backendLookupAttempted"), true}},
      record.orderNo, record.saleId, QStringLiteral("Cihazda işlem bulunamadı; satış failed olarak sonuçlandırıldı."));
  ProjectLogger::error(lcPaymentDevice(),
                       QStringLiteral("Cihazda işlem bulunamadı ve backend ödeme-öncesi durumda; satış failed olarak "
                                      "sonuçlandırılıyor. SaleId: %1, Gateway: %2, State: %3")
                           .arg(record.saleId, record.gatewayId, lifecycleName(record.lifecycle)));
  // The operation is fixed to sale, because resolveFromBackend turns collections away before this
  // point.
  const PaymentDeviceResult failed = PaymentDeviceResult::failed(kDeviceAbsentMessage, PaymentDeviceOperation::sale);
  co_return co_await finalizeResult(std::move(record), failed, true, QStringLiteral("deviceAbsentAsFailed"));
}

bool PaymentDeviceRecoveryService::collectionTheTerminalCannotTake(
    const PendingDevicePayment& record, const std::shared_ptr<const PaymentDeviceGateway>& gateway) {
  // Only a record the terminal never answered: a stored answer is committed
  // as it is.
  const bool unanswered = record.lifecycle == L::deviceLaunchPending || record.lifecycle == L::deviceResultUnknown;
  // An empty gateway gives false, so callers deal with a missing gateway on their own.
  return unanswered && record.isCollection() && gateway && !gateway->allows(PaymentDeviceOperation::collection);
}

QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::finalizeCollectionTheTerminalCannotTake(
    PendingDevicePayment record) {
  logPaymentDecision(QStringLiteral("recovery:collectionNotOnTerminal"), record.saleId,
               QStringLiteral("gateway=%1 lifecycle=%2").arg(record.gatewayId, lifecycleName(record.lifecycle)));
  // Closed as failed without asking the terminal: it does not offer collections, so it cannot have
  // taken this one.
  const PaymentDeviceResult failed =
      PaymentDeviceResult::failed(kNoCollectionsOnTerminalMessage, PaymentDeviceOperation::collection);
  // The look-up flag is false since there was no look-up. If the commit fails, no cool-down delays
  // the next attempt.
  co_return co_await finalizeResult(std::move(record), failed, false, QStringLiteral("collectionNotOnTerminal"));
}

QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::finalizeAsFailedAfterForeignSaleCancel(
    PendingDevicePayment record) {
  // Closes the record without a look-up of the terminal; the amount test in finalizeResult and the
  // commit still apply.
  const PaymentDeviceResult failed =
      PaymentDeviceResult::failed(kForeignSaleCancelledMessage, PaymentDeviceOperation::sale);
  co_return co_await finalizeResult(std::move(record), failed, false, QStringLiteral("foreignSaleCancelled"));
}

// ---- the reconciliation tick ----------------------------------------------

QCoro::Task<std::optional<PaymentDeviceRecoveryOutcome>> PaymentDeviceRecoveryService::tryResolveTerminalFromBackend(
    PendingDevicePayment record, BackendProbe* probe) {
  // No value means that the tick must go on with its other sources. This covers collections, a
  // missing service, errors, a foreign answer, an open sale, a conflict and a refused write.
  if (record.isCollection() || !deps_.routes.payments) co_return std::nullopt;
  std::optional<SaleStatusSnapshot> snapshot;
  std::exception_ptr failure;
  try {
    snapshot = co_await deps_.routes.payments->getSaleStatus(record.saleId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure || !snapshot) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Reconciliation tick backend sale status hatası: ") + exceptionText(failure));
    co_return std::nullopt;
  }
  // Returns before the probe is filled, so the status of a different sale does not reach the
  // caller's decisions.
  if (!matchesSnapshotIdentity(record, *snapshot)) co_return std::nullopt;
  // Filled before it is known whether the status ends the sale: reconcileTick needs an open or
  // conflicting status too, for its conflict test and its log.
  probe->status = snapshot->status;
  const auto local = resultFromBackend(record, snapshot->status);
  if (!local) co_return std::nullopt;
  logPaymentDecision(QStringLiteral("recovery:reconcileTickBackendProbe"), record.saleId,
               QStringLiteral("backendResultStatus=%1 backendStatus=%2 deviceResultStatus=%3")
                   .arg(paymentDeviceStatusName(local->status), saleBackendStatusName(snapshot->status),
                        record.result ? paymentDeviceStatusName(record.result->status) : QStringLiteral("null")));
  // A contradiction is not reported here. The tick compares the stored answer with the probed
  // status once more and then leaves the record unresolved.
  if (record.result && !terminalOutcomesAreCompatible(record, *record.result, *local)) co_return std::nullopt;
  PaymentDevicePendingStore s = store();
  const PendingPaymentIdentity identity = record.identity();
  const PaymentDeviceResult adopted = *local;
  const PendingRecordAuthoritativeResolveResult resolved = co_await s.resolveAuthoritatively(identity, record.lifecycle, adopted);
  // When the store did not accept the ending, the terminal's lock stays and the tick continues as
  // if there had been no answer.
  if (resolved.kind != PendingRecordAuthoritativeResolveResult::Kind::resolved) co_return std::nullopt;
  co_await forceClearNativeDeviceLock(record);
  co_return finalized(record, local->status == PaymentDeviceStatus::success, clearProblemText(resolved.clearResult),
                      Flags{false, true});
}

QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::finalizeReconciliationUnresolvedAsFailed(
    PendingDevicePayment record, std::optional<SaleBackendStatus> status, bool deviceLookupAttempted) {
  // Whether the back-end was read is derived from the status: a failed request or a foreign answer
  // leaves it empty and is logged as not looked up.
  PosIntentDecisionLogger::log(
      QStringLiteral("decision.recoveryReconciliationFailed"),
      {{QStringLiteral("gatewayId"), record.gatewayId.toStdString()},
       {QStringLiteral("lifecycle"), lifecycleName(record.lifecycle).toStdString()},
       {QStringLiteral("operation"), record.operation.toStdString()},
       {QStringLiteral("mode"), pendingModeName(record.mode).toStdString()},
       {QStringLiteral("backendStatus"), status ? Json(saleBackendStatusName(*status).toStdString()) : Json()},
       {QStringLiteral("deviceLookupAttempted"), deviceLookupAttempted},
       {QStringLiteral("backendLookupAttempted"), status.has_value()}},
      record.orderNo, record.saleId, QStringLiteral("Reconciliation: backend ve cihaz sonucu kesinleşmedi; failed sayıldı."));
  ProjectLogger::error(lcPaymentDevice(),
                       QStringLiteral("Reconciliation tick: backend ve cihaz sonucu kesinleşmedi; satış failed olarak "
                                      "sonuçlandırılıyor. SaleId: %1, Gateway: %2, State: %3")
                           .arg(record.saleId, record.gatewayId, lifecycleName(record.lifecycle)));
  // Unlike the closing after an absent transaction, this one also serves collections, so the
  // operation follows the record.
  const PaymentDeviceResult failed = PaymentDeviceResult::failed(kReconciliationFailedMessage, operationOf(record));
  co_return co_await finalizeResult(std::move(record), failed, deviceLookupAttempted,
                                    QStringLiteral("reconciliationUnresolvedAsFailed"));
}

QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryService::reconcileTick(PendingDevicePayment record) {
  // Set before anything is awaited. From then on settleAnotherApprovedAmount on this service does
  // not ask the cashier, because a periodic pass must not open a question.
  reconciling_ = true;
  // A launch the live flow still owns is left to it; one nobody owns any
  // more is asked about like a result that never came.
  if (record.lifecycle == L::deviceLaunchPending && !(deps_.launchAbandoned && deps_.launchAbandoned(record))) {
    // Without a launchAbandoned callback, each record that waits for its launch counts as owned by
    // a live payment and is left alone.
    co_return unresolved(record, QStringLiteral("Reconciliation tick deviceLaunchPending kayıtları için çalışmaz."));
  }
  if (record.lifecycle == L::deviceResultUnknown && record.deviceBusyFlaggedAt) {
    // A terminal that was found busy is not asked by the periodic pass again. The flag matters in
    // this lifecycle alone; a record with a stored answer goes on.
    co_return unresolved(record, QStringLiteral("Reconciliation tick: cihaz busy flag set; yalnız foreground tetiklemesiyle tekrar sorgulanacak."));
  }
  // A finalised record is only cleared: its commit is done.
  if (record.lifecycle == L::finalized) co_return co_await clearFinalized(std::move(record));

  // Carries the back-end status out of the probe even when it returns no outcome; an empty status
  // means that it could not be used.
  BackendProbe probe;
  const std::optional<PaymentDeviceRecoveryOutcome> adopted = co_await tryResolveTerminalFromBackend(record, &probe);
  if (adopted) co_return *adopted;

  // The terminal already answered this payment: its answer is committed (a
  // commit that broke off is retried), never replaced by a new look-up.
  if (record.lifecycle == L::deviceTerminalAwaitingCommit || record.lifecycle == L::commitUnknown) {
    if (!record.result) co_return unresolved(record, QStringLiteral("Terminal state authoritative result içermiyor."));
    const PaymentDeviceResult stored = *record.result;
    if (probe.status) {
      // The probe gives no value for a conflict, so it is tested here again. Without this, a
      // stored paid answer would be committed against a sale the back-end holds as failed.
      if (const auto local = resultFromBackend(record, *probe.status);
          local && !terminalOutcomesAreCompatible(record, stored, *local)) {
        co_return unresolved(record, kConflictReason, Flags{false, true}, *probe.status);
      }
    }
    co_return co_await finalizeResult(std::move(record), stored, false, QStringLiteral("reconcileTickStoredResult"));
  }

  const auto gateway = gatewayFor(record.gatewayId);
  // The tick closes a record without a gateway as failed, whereas recoverRecord keeps it
  // unresolved. The look-up flag is false because there was no terminal to ask.
  if (!gateway) co_return co_await finalizeReconciliationUnresolvedAsFailed(std::move(record), probe.status, false);
  if (collectionTheTerminalCannotTake(record, gateway)) {
    co_return co_await finalizeCollectionTheTerminalCannotTake(std::move(record));
  }

  const QString details = QStringLiteral("synthetic=%1 lifecycle=%2 mode=%3 preferGetSaleFirst=%4 injectedLookup=%5")
                              .arg(boolText(record.isSynthetic), lifecycleName(record.lifecycle),
                                   pendingModeName(record.mode), boolText(record.foregroundRequestedAt.has_value()),
                                   boolText(bool(deps_.lookup)));
  const QString line = record.saleId + QLatin1Char(' ') + details;
  // Compares with the last line written in this process, so a waiting record is logged once and
  // not at each tick. Two records that alternate are still logged each time, as the line differs.
  if (line != lastTickLaunchLine()) {
    lastTickLaunchLine() = line;
    logPaymentDecision(QStringLiteral("tick:launch"), record.saleId, details);
  }

  const std::optional<PaymentDeviceRecoveryLookup> found =
      co_await lookupOrLogFailure(gateway, record, QStringLiteral("Reconciliation tick cihaz lookup hatası: "));
  // A broken look-up is judged by the kind of record: a synthetic one stays for another try, one
  // written by a real payment is closed as failed.
  if (!found) {
    if (record.isSynthetic) {
      co_return unresolved(record,
                           QStringLiteral("Reconciliation tick (sentetik kayıt): cihaz lookup hatası/timeout; failed "
                                          "SAYILMIYOR, backoff ile tekrar denenecek."),
                           Flags{true, false});
    }
    co_return co_await finalizeReconciliationUnresolvedAsFailed(std::move(record), probe.status, true);
  }
  if (found->kind == LookupKind::terminal && found->result) {
    // Passes through the same amount test as other answers. An approval for a different amount is
    // stored with the record, but during a tick the cashier is not asked about it.
    co_return co_await finalizeResult(std::move(record), *found->result, true,
                                      QStringLiteral("reconcileTickDeviceLookupTerminal"));
  }
  // Stands before the general closing below, which would otherwise book a sale as failed while the
  // terminal may still be working on it.
  if (found->kind == LookupKind::pending && found->isBusy) {
    co_return unresolved(record,
                         QStringLiteral("Reconciliation tick: cihaz (%1) meşgul; bir sonraki periyodik/resume tick beklenecek.")
                             .arg(record.gatewayId),
                         Flags{true, false});
  }
  if (found->kind == LookupKind::unknown && !gateway->allows(PaymentDeviceOperation::getSaleResult)) {
    // A terminal that cannot be asked (KPay) never says the card was not
    // charged: the record waits for the cashier's word (asked by the
    // recovery before the next sale), it is not booked as failed.
    co_return unresolved(record, kUnaskableTerminalReason, Flags{false, probe.status.has_value()});
  }
  // What is left here is an answer without certainty or with no transaction. A real record is
  // closed as failed in both cases; a synthetic one needs the clear word that the terminal has no
  // such transaction.
  if (!record.isSynthetic || found->kind == LookupKind::absent) {
    co_return co_await finalizeReconciliationUnresolvedAsFailed(std::move(record), probe.status, true);
  }
  // The device flag is set, so when this runs behind the gate an unresolved ending also starts the
  // cool-down.
  co_return unresolved(record,
                       QStringLiteral("Reconciliation tick (sentetik kayıt): cihaz sonucu kesin değil; failed "
                                      "SAYILMIYOR, backoff ile tekrar denenecek."),
                       Flags{true, false});
}

// ---- recovery by sale id --------------------------------------------------

QCoro::Task<PendingRecordCreateResult> PaymentDeviceRecoveryService::createPendingRecordWithRecovery(
    PendingDevicePayment record, RecoverStored recoverStored, ReleaseStaleClaim releaseStale) {
  PaymentDevicePendingStore s = store();
  // The store holds one record at a time for this purpose: a create succeeds while the place is
  // empty and is otherwise blocked by the record already there.
  const PendingRecordCreateResult first = co_await s.createIfEmpty(record);
  if (first.kind != PendingRecordCreateResult::Kind::blocked) co_return first;
  // An unreadable blocker cannot be recovered, since its sale is not known; the caller gets the
  // refusal with what was read.
  if (!first.existing || !first.existing->isValid()) co_return first;
  const PendingDevicePayment old = *first.existing->record;
  // The payment is already stored, so there is no older one to move out of the way.
  if (old.identity() == record.identity()) co_return first;
  ProjectLogger::info(lcPaymentDevice(),
                      QStringLiteral("Bloklayan eski cihaz ödeme kaydı bulundu, saleId recovery için zorla temizleme "
                                     "deneniyor. Eski SaleId: %1, Yeni SaleId: %2")
                          .arg(old.saleId, record.saleId));
  std::exception_ptr failure;
  try {
    // The claim is removed just when the callback judges it stale. The terminal's lock is cleared
    // in that case alone, so a payment still running keeps both.
    if (releaseStale && releaseStale(old.identity())) {
      ProjectLogger::info(lcPaymentDevice(), QStringLiteral("Eski kayda ait asılı cihaz lease'i zorla bırakıldı. SaleId: ") + old.saleId);
      co_await forceClearNativeDeviceLock(old);
    }
    if (recoverStored) {
      RecoverStored recover = recoverStored;
      // The result of this recovery is not looked at; whether it emptied the place shows in the
      // second create.
      co_await recover();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Bloklayan eski kayıt recovery denemesi hata verdi: ") + exceptionText(failure));
    // The first refusal is returned and names the record that still blocks.
    co_return first;
  }
  // Tried once more and not in a loop. If s-7 blocked s-9 and its recovery cleared the record, s-9
  // is stored now; if not, the caller gets a new refusal.
  co_return co_await s.createIfEmpty(record);
}

QCoro::Task<std::optional<PendingDevicePayment>> PaymentDeviceRecoveryService::recoverBySaleId(
    QString saleId, RecoverStored recoverStored, ReleaseStaleClaim releaseStale) {
  const PaymentDevicePendingStore s = store();
  // The ledger is asked first because the back-end may go on naming a sale that this till has
  // already settled. Without the test, a new synthetic record would start the same recovery over
  // again.
  const bool resolvedBefore = s.wasRecentlyResolved(saleId);
  logPaymentDecision(QStringLiteral("recovery:ledgerCheck"), saleId,
               QStringLiteral("wasRecentlyResolved=%1 ledgerCount=%2 hasOrderNo=false")
                   .arg(boolText(resolvedBefore))
                   .arg(s.resolvedLedgerCount()));
  if (resolvedBefore) {
    ProjectLogger::info(lcPaymentDevice(),
                        QStringLiteral("Asılı kalan eski satış zaten sonuçlandırılmıştı; backend hâlâ aynı "
                                       "pendingPaymentSaleId'yi bildiriyor olabilir ama recovery TEKRAR denenmeden "
                                       "atlandı. SaleId: ") +
                            saleId);
    co_return std::nullopt;
  }
  std::optional<PendingRecordCreateResult> created;
  std::optional<PendingDevicePayment> synthetic;
  std::exception_ptr failure;
  try {
    // The gateway of this till's own terminal, so a KPay till can resolve it too.
    const QString gatewayId = deps_.ownGatewayId ? deps_.ownGatewayId() : QString();
    // The record is built from the sale id and the present time, with no amount from a real
    // payment. A till that names no gateway of its own gets pavo.
    synthetic = PendingDevicePayment::synthetic(saleId, clockOr(deps_.clock).now(),
                                                gatewayId.isEmpty() ? QStringLiteral("pavo") : gatewayId);
    created = co_await createPendingRecordWithRecovery(*synthetic, recoverStored, releaseStale);
  } catch (...) {
    failure = std::current_exception();
  }
  // An error while building or storing the record ends as a log line and no value, so the caller
  // does not have to catch it.
  if (failure || !created) {
    const QString kind = failure ? recoveryErrorKindName(failure) : QStringLiteral("unknown");
    logPaymentDecision(QStringLiteral("recovery:syntheticNotCreated"), saleId, QStringLiteral("result=exception:") + kind);
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("Asılı kalan eski satış recovery hatası: ") + exceptionText(failure));
    co_return std::nullopt;
  }
  if (created->kind == PendingRecordCreateResult::Kind::created) {
    logPaymentDecision(QStringLiteral("recovery:syntheticCreated"), saleId, QStringLiteral("lifecycle=deviceResultUnknown"));
    // The stored version is preferred to the local one. This method stops at creating the record;
    // the recovery itself is left to the caller.
    co_return created->record ? created->record : synthetic;
  }
  QString details = QStringLiteral("result=") + createKindName(created->kind);
  if (created->kind == PendingRecordCreateResult::Kind::blocked) {
    // Names what stands in the way, so the log tells an unreadable record from a valid one of
    // another sale.
    details += QStringLiteral(" blocker=") + blockerSummary(created->existing);
  }
  logPaymentDecision(QStringLiteral("recovery:syntheticNotCreated"), saleId, details);
  ProjectLogger::error(lcPaymentDevice(),
                       QStringLiteral("Asılı kalan eski satış recovery için pending kayıt oluşturulamadı: %1, sonuç: %2")
                           .arg(saleId, createKindName(created->kind)));
  co_return std::nullopt;
}

}  // namespace oklavo
