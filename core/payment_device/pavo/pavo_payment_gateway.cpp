/*
 * Runs payment operations on the terminal app through the intent client and translates its
 * answers. An operation first checks that the app offers the intent, builds a payload with the
 * mapper, awaits the client, and classifies the answer into a result. Sales and cancels also check
 * that the answer names the right sale; when it does not, the result stays pending instead of
 * claiming an outcome. The recovery half asks about an earlier sale under a time limit and reduces
 * errors to an unknown outcome. The member coroutines read the client and options through the
 * object, so it must outlive them.
 */
#include "core/payment_device/pavo/pavo_payment_gateway.h"

#include <nlohmann/json.hpp>

#include "core/config/locator.h"
#include "core/diagnostics/log_categories.h"
#include "core/hub/hub_timeout.h"
#include "core/model/json_read.h"
#include "core/payment_device/pavo/pavo_payload_mapper.h"
#include "core/payment_device/pavo/pavo_values.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/pos_intent/pos_intent_logger.h"
#include "core/service/cache_service.h"
#include "core/utils/clock.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"

namespace oklavo {

using namespace pavo;

namespace {

const QString kNotFound = QStringLiteral("PAVO uygulaması bu cihazda bulunamadı.");

// Makes an empty text and an absent one compare as equal, which the identity checks below depend
// on.
std::optional<QString> nonEmpty(const std::optional<QString>& v) {
  if (v && !v->isEmpty()) return v;
  return std::nullopt;
}

// Puts just the counts in the log, not the payments or documents themselves.
QString commitDataSummary(const std::optional<PaymentDeviceCommitData>& data) {
  if (!data) return QStringLiteral("null");
  return QStringLiteral("addedPayments=%1 financialDocuments=%2")
      .arg(data->addedPayments.size())
      .arg(data->financialDocuments.size());
}

// A look-up's outcome for the log: its kind with the busy flag and the
// status (`detailed`: also the pending result's status and the commit data).
QString lookupText(const std::optional<PaymentDeviceRecoveryLookup>& l, bool detailed) {
  if (!l) return QStringLiteral("null");
  using K = PaymentDeviceRecoveryLookup::Kind;
  const QString status = l->result ? paymentDeviceStatusName(l->result->status) : QStringLiteral("null");
  switch (l->kind) {
    case K::unknown: return QStringLiteral("unknown");
    case K::uncompleted: return QStringLiteral("uncompleted");
    case K::absent: return QStringLiteral("absent");
    case K::pending:
      return detailed ? QStringLiteral("pending(isBusy=%1, resultStatus=%2)").arg(boolText(l->isBusy), status)
                      : QStringLiteral("pending(busy=%1)").arg(boolText(l->isBusy));
    case K::terminal:
      return detailed ? QStringLiteral("terminal(status=%1, commitData=%2)")
                            .arg(status, commitDataSummary(l->result ? l->result->commitData : std::nullopt))
                      : QStringLiteral("terminal(%1)").arg(status);
  }
  return QStringLiteral("unknown");
}
QString lookupKind(const std::optional<PaymentDeviceRecoveryLookup>& l) { return lookupText(l, false); }
QString lookupSummary(const std::optional<PaymentDeviceRecoveryLookup>& l) { return lookupText(l, true); }

// Sets what was asked beside what came back, for the log entry of an identity mismatch.
QString identifierSummary(const PaymentDeviceSaleLookupRequest& r, const PavoPaymentResponse& a) {
  return QStringLiteral("request(providerSaleId=%1, saleNumber=%2, orderNo=%3) response(id=%4, saleNumber=%5, orderNo=%6)")
      .arg(r.providerSaleId ? QString::number(*r.providerSaleId) : QStringLiteral("null"), orNullText(r.saleNumber),
           r.orderNo, a.data ? QString::number(a.data->id) : QStringLiteral("null"), orNullText(a.saleNumber()),
           orNullText(a.orderNo()));
}

// Logs a look-up step and hands its outcome back unchanged, so it can wrap a return value. An
// empty outcome means the step settled nothing and the caller should try another way.
std::optional<PaymentDeviceRecoveryLookup> traced(const PaymentDeviceSaleLookupRequest& request, const QString& label,
                                                  const QString& reason,
                                                  std::optional<PaymentDeviceRecoveryLookup> outcome) {
  // The log title gets the first 30 characters of the reason; the detail text holds up to 200,
  // with dots when it was cut.
  const QString full = reason.size() > 200 ? reason.left(200) + QStringLiteral("...") : reason;
  logPaymentDecision(QStringLiteral("lookup:") + label + QLatin1Char(' ') + lookupKind(outcome) + QStringLiteral(" reason=") +
                 reason.left(30),
             request.orderNo, QStringLiteral("outcome=") + lookupSummary(outcome) + QStringLiteral(" fullReason=") + full);
  return outcome;
}

// Rethrows the stored exception to learn its type. The pointer must hold an exception, since
// rethrowing a null one is undefined; both callers test it first.
QString errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const hub::HubTimeout& e) {
    return QStringLiteral("timeout ") + QString::fromUtf8(e.what());
  } catch (const std::exception& e) {
    return QStringLiteral("exception std::exception: ") + QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("exception unknown: ?");
  }
}

// Looks at the sale number and order number alone, because those are the two identifiers the
// look-up payload carries. A request with just a provider sale id therefore counts as blank.
bool blankIdentity(const PaymentDeviceSaleLookupRequest& r) {
  return (!r.saleNumber || r.saleNumber->isEmpty()) && r.orderNo.isEmpty();
}

}  // namespace

PavoPaymentGateway::PavoPaymentGateway(std::shared_ptr<const PavoIntentClient> client, PavoGatewayOptions options)
    : client_(std::move(client)), options_(std::move(options)) {}

PaymentDeviceCapabilities PavoPaymentGateway::capabilities() const {
  PaymentDeviceCapabilities c;
  c.supportsSale = true;
  c.supportsCancelSale = true;
  c.supportsRefund = true;
  c.supportsCollection = true;
  c.supportsGetSaleResult = true;
  c.supportsPartialPaymentModes = true;
  return c;
}

// Payload times and the detection time of a foreign sale both come from this one clock.
QDateTime PavoPaymentGateway::now() const { return clockOr(options_.clock).now(); }

// Busy is either the client's own code or the terminal's in-progress error. It tells about the
// device rather than the sale asked for, so callers test it before the identity.
bool PavoPaymentGateway::isBusy(const PavoPaymentResponse& a) {
  return a.errorCode == QLatin1String(PavoIntentClient::kBusyCode) || a.isInProgressError();
}

// Works on a finished result: classify puts the busy code in rawCode and moves the terminal's own
// code to rawError, which is why "90" is looked for there.
bool PavoPaymentGateway::isSlipPrintingBusyResult(const PaymentDeviceResult& r) {
  return r.rawCode == QLatin1String(PavoIntentClient::kBusyCode) && r.rawError == QLatin1String("90");
}

// The strict check, used where an answer is about to be trusted for a look-up. An answer without
// data is a mismatch. The sale number is compared when the request has one, but the order number
// must agree in both directions: asking for "A1" and getting none is a mismatch, and so is getting
// one that was not asked for.
bool PavoPaymentGateway::hasIdentifierMismatch(const PaymentDeviceSaleLookupRequest& request,
                                               const PavoPaymentResponse& answer) {
  if (!answer.data) return true;
  if (request.saleNumber && !request.saleNumber->isEmpty() && answer.saleNumber() != request.saleNumber) return true;
  const std::optional<QString> wanted = request.orderNo.isEmpty() ? std::nullopt : std::optional<QString>(request.orderNo);
  return nonEmpty(answer.orderNo()) != wanted;
}

// The lenient check: both sides must name an order number and the two must differ. An answer
// without an order number passes, unlike in hasIdentifierMismatch.
bool PavoPaymentGateway::rawPayloadIdentifierMismatch(const PavoPaymentResponse& answer, const QString& expected) {
  const std::optional<QString> got = nonEmpty(answer.orderNo());
  return !expected.isEmpty() && got && *got != expected;
}

// Turns an answer into a result. The first half gathers codes, identifiers and commit data; the
// second picks the status. It writes no log, so callers can use it for its parts; toResult adds
// the logging.
PaymentDeviceResult PavoPaymentGateway::classify(const PavoPaymentResponse& a, const std::optional<QString>& orderNo,
                                                 const std::optional<QString>& saleId, PaymentDeviceOperation op) {
  std::optional<QString> rawCode = a.errorCode;
  // Without an error code the sale's status number serves as the raw code.
  if (!rawCode && a.data) rawCode = QString::number(a.data->statusId);
  std::optional<PaymentDeviceCommitData> commitData;
  std::optional<CommitSaleStatus> commitStatus;
  std::optional<QString> transactionId;
  std::optional<QString> resultSaleId = saleId;
  std::optional<QString> resultOrderNo = orderNo;
  if (a.data) {
    PaymentDeviceCommitData data;
    data.addedPayments = PavoCommitMapper::toCommitAddedPayments(*a.data);
    data.financialDocuments = PavoCommitMapper::toCommitFinancialDocuments(*a.data);
    commitData = std::move(data);
    commitStatus = commitSaleStatusFromValue(a.data->statusId);
    // The sale number is the preferred transaction id, with the terminal's own id as substitute.
    transactionId = a.data->saleNumber ? a.data->saleNumber : std::optional<QString>(QString::number(a.data->id));
    // The order number in the answer replaces both the sale id and the order number the caller
    // passed in.
    if (a.data->orderNo) {
      resultSaleId = a.data->orderNo;
      resultOrderNo = a.data->orderNo;
    }
  }
  // The terminal's message wins, and the fixed text fills in when there is none.
  const auto messageOr = [&](const char* fallback) { return a.message.value_or(QString::fromUtf8(fallback)); };

  PaymentDeviceResult r;
  r.operation = op;
  r.resolvedManually = false;
  r.rawCode = rawCode;
  r.commitStatusCode = commitStatus;
  // The first matching branch decides, so their order is part of the rule. Every branch sets the
  // status, but sale, order and transaction ids are filled in just for success and the two pending
  // cases.
  if (a.isAlreadyCancelledError()) {
    r.status = PaymentDeviceStatus::cancelled;
    r.message = messageOr("Satış zaten iptal edilmiş.");
    r.commitData = commitData;
  } else if (a.isSuccessful()) {
    r.status = PaymentDeviceStatus::success;
    r.message = a.message;
    r.orderNo = resultOrderNo;
    r.saleId = resultSaleId;
    r.transactionId = transactionId;
    r.commitData = commitData;
  } else if (a.isAbandoned() || (op == PaymentDeviceOperation::cancelSale && a.isPaymentCancelled()) ||
             a.errorCode == QLatin1String("210")) {
    // A cancelled payment counts as cancelled here just when the operation was a cancel; for a
    // sale or collection it falls to the branches below. An abandoned answer and code 210 mean
    // cancelled for every operation.
    r.status = PaymentDeviceStatus::cancelled;
    r.message = messageOr("PAVO işlemi iptal edildi.");
    r.commitData = commitData;
  } else if (isBusy(a)) {
    // Busy is reported as failed with a fixed instruction to the cashier, not the terminal's
    // message. The raw code is overwritten with the client's busy code and the original kept in
    // rawError, where isSlipPrintingBusyResult reads it.
    r.status = PaymentDeviceStatus::failed;
    r.message = QStringLiteral(
        "PAVO’da devam eden bir işlem var. Önce PAVO ekranındaki işlemi tamamlayın veya iptal edip Oklavo’ye dönün.");
    r.rawCode = QString::fromLatin1(PavoIntentClient::kBusyCode);
    r.rawError = a.errorCode;
    r.commitData = commitData;
  } else if (a.isRepeatedOrderNo()) {
    r.status = PaymentDeviceStatus::failed;
    r.message = messageOr("Bu sipariş numarası PAVO’da daha önce kullanılmış. Satışı yenileyip tekrar deneyin.");
    r.rawError = a.errorCode;
    r.commitData = commitData;
  } else if (a.isPending()) {
    r.status = PaymentDeviceStatus::pending;
    r.message = messageOr("PAVO işlemi hâlâ devam ediyor.");
    r.transactionId = transactionId;
    r.saleId = resultSaleId;
    r.orderNo = resultOrderNo;
    r.commitData = commitData;
  } else if (a.isFailed()) {
    r.status = PaymentDeviceStatus::failed;
    r.message = messageOr("PAVO işlemi başarısız.");
    r.rawError = a.errorCode;
    r.commitData = commitData;
  } else {
    // An answer that fits no branch is left pending rather than failed, since nothing shows
    // whether money was taken. It keeps its identifiers but carries no commit data.
    r.status = PaymentDeviceStatus::pending;
    r.message = messageOr("PAVO işlem sonucu doğrulanamadı.");
    r.transactionId = transactionId;
    r.saleId = resultSaleId;
    r.orderNo = resultOrderNo;
    r.rawError = a.errorCode;
  }
  return r;
}

// A success that has commit data is returned without logging. Every other outcome is logged,
// including a success that lacks the data.
PaymentDeviceResult PavoPaymentGateway::toResult(const PavoPaymentResponse& answer,
                                                 const std::optional<QString>& orderNo,
                                                 const std::optional<QString>& saleId, PaymentDeviceOperation op) {
  PaymentDeviceResult r = classify(answer, orderNo, saleId, op);
  if (r.status == PaymentDeviceStatus::success && r.commitData) return r;
  const QString opName = paymentDeviceOperationName(op);
  answer.logDecision(QStringLiteral("toResult:") + opName, paymentDeviceStatusName(r.status));
  logPaymentDecision(QStringLiteral("map:") + opName, answer.orderNo().value_or(saleId.value_or(QStringLiteral("null"))),
             QStringLiteral("status=%1 rawCode=%2 commitData=%3")
                 .arg(paymentDeviceStatusName(r.status), orNullText(r.rawCode), commitDataSummary(r.commitData)));
  return r;
}

// An empty return means the intent can be sent; a value is the finished failure, which the caller
// returns as it is. Availability is asked for the particular intent, not for the app in general.
QCoro::Task<std::optional<PaymentDeviceResult>> PavoPaymentGateway::ensureAvailable(PaymentDeviceOperation op,
                                                                                    PavoIntentAction intent) const {
  if (co_await client_->isAvailable(intent)) co_return std::nullopt;
  PaymentDeviceResult::FailureExtras extras;
  extras.rawCode = QStringLiteral("PAVO_NOT_FOUND");
  co_return PaymentDeviceResult::failed(kNotFound, op, extras);
}

// Builds the result for an answer about some other sale. The status is pending because the answer
// says nothing certain about the sale requested. When the other sale succeeded and has an order
// number, its details are attached beside the original's.
PaymentDeviceResult PavoPaymentGateway::foreignSaleResult(const PaymentDeviceSaleRequest& request,
                                                          const PavoPaymentResponse& answer) const {
  PaymentDeviceResult r;
  r.status = PaymentDeviceStatus::pending;
  r.operation = PaymentDeviceOperation::sale;
  r.saleId = request.saleId;
  r.orderNo = request.orderNo;
  r.message = QStringLiteral("PAVO yanıtı bu satışa ait değil; sonuç doğrulanamadı.");
  r.rawCode = QStringLiteral("PAVO_SALE_IDENTITY_MISMATCH");
  r.resolvedManually = false;
  const std::optional<QString> foreignOrder = nonEmpty(answer.orderNo());
  if (answer.isSuccessful() && foreignOrder) {
    PaymentDeviceForeignSale f;
    f.originalSaleId = request.saleId;
    f.originalOrderNo = request.orderNo;
    f.originalAmount = request.amount;
    f.gatewayId = kId;
    f.orderNo = *foreignOrder;
    f.saleNumber = nonEmpty(answer.saleNumber());
    // An id below 1 is treated as not given.
    if (answer.data && answer.data->id >= 1) f.providerSaleId = answer.data->id;
    if (answer.data) {
      f.invoiceNo = answer.data->firstInvoiceNo();
      f.amount = answer.data->totalPrice;
    }
    // The sale date is read from the raw JSON and kept as text without parsing; a missing, empty
    // or non-text value leaves it unset.
    if (const std::optional<Json> data = readMap(entry(answer.raw(), "Data"))) {
      if (const Json* date = entry(*data, "SaleDate"); date && date->is_string() && !date->get<std::string>().empty()) {
        f.saleDate = QString::fromStdString(date->get<std::string>());
      }
    }
    f.detectedAt = now();
    r.foreignSale = f;
  }
  return r;
}

// Sends the sale and, when the answer leaves doubt, asks the terminal what became of it. For
// instance, an error from completeSale followed by a look-up that finds "A1" paid yields a success
// for "A1", while a look-up that finds a paid "B2" yields the pending foreign-sale result.
QCoro::Task<PaymentDeviceResult> PavoPaymentGateway::startSale(PaymentDeviceSaleRequest request) const {
  // The same fallback as OrderNo in the payload. Every identity check below compares with this
  // value.
  const QString expected = request.orderNo.value_or(request.saleId);
  if (std::optional<PaymentDeviceResult> missing =
          co_await ensureAvailable(PaymentDeviceOperation::sale, PavoIntentAction::completeSale)) {
    // Nothing has been sent at this point, and the log entry says so.
    PosIntentDecisionLogger::log(QStringLiteral("decision.pavoUnavailable"),
                                 {{QStringLiteral("intentAction"), "completeSale"}, {QStringLiteral("completeSaleSent"), false}},
                                 expected, request.saleId, missing->message, missing->rawCode);
    co_return *missing;
  }
  PavoPaymentResponse a = co_await client_->completeSale(PavoSalePayloadMapper::completeSale(request, now()));
  // Busy, successful and abandoned answers need no second question. A repeated order number is
  // excluded as well: the look-up goes by that number and could return the earlier sale as if it
  // were this one.
  if (!isBusy(a) && !a.isSuccessful() && !a.isAbandoned() && !a.isRepeatedOrderNo()) {
    PaymentDeviceSaleLookupRequest lookup;
    // No sale number is set, so the mismatch check on the look-up rests on the order number alone.
    lookup.orderNo = expected;
    PosIntentDecisionLogger::log(QStringLiteral("decision.pavoGetSaleResultFallback"),
                                 {{QStringLiteral("completeSaleHasError"), a.hasError},
                                  {QStringLiteral("completeSaleStatusId"),
                                   a.data ? Json(a.data->statusId) : Json(nullptr)}},
                                 expected, request.saleId, a.message, a.errorCode);
    const PavoPaymentResponse bAnswer = co_await client_->getSaleResult(PavoSalePayloadMapper::getSaleResult(lookup, now()));
    if (isBusy(bAnswer)) {
      // A busy look-up replaces the first answer, so the cashier is told to finish the work on the
      // terminal.
      a = bAnswer;
    } else if (hasIdentifierMismatch(lookup, bAnswer)) {
      PosIntentDecisionLogger::log(
          QStringLiteral("decision.pavoLookupIdentityMismatch"),
          {{QStringLiteral("lookupOrderNo"), jsonwrite::orNull(bAnswer.orderNo())},
           {QStringLiteral("lookupSaleNumber"), jsonwrite::orNull(bAnswer.saleNumber())},
           {QStringLiteral("lookupStatusId"), bAnswer.data ? Json(bAnswer.data->statusId) : Json(nullptr)},
           {QStringLiteral("lookupSuccessful"), bAnswer.isSuccessful()},
           {QStringLiteral("completeSaleErrorCode"), jsonwrite::orNull(a.errorCode)}},
          expected, request.saleId, bAnswer.message, bAnswer.errorCode);
      // A mismatched look-up is used just when it shows a successful sale under another order
      // number. In the other mismatches, such as an answer without data, the first answer stays
      // and is classified below.
      if (bAnswer.isSuccessful() && rawPayloadIdentifierMismatch(bAnswer, expected)) {
        co_return foreignSaleResult(request, bAnswer);
      }
    } else {
      // The look-up matched this sale, so its state replaces the unclear first answer.
      a = bAnswer;
    }
  }
  // Covers a success that came straight from completeSale and so skipped the look-up. An answer
  // without an order number passes this check.
  if (a.isSuccessful() && rawPayloadIdentifierMismatch(a, expected)) {
    PosIntentDecisionLogger::log(QStringLiteral("decision.pavoLookupIdentityMismatch"),
                                 {{QStringLiteral("responseOrderNo"), jsonwrite::orNull(a.orderNo())},
                                  {QStringLiteral("responseStatusId"), a.data ? Json(a.data->statusId) : Json(nullptr)},
                                  {QStringLiteral("source"), "completeSale"}},
                                 expected, request.saleId, a.message, a.errorCode);
    co_return foreignSaleResult(request, a);
  }
  co_return toResult(a, request.orderNo, request.saleId, PaymentDeviceOperation::sale);
}

// The collection id takes the place of the sale id in the result, unless the answer brings its own
// order number.
QCoro::Task<PaymentDeviceResult> PavoPaymentGateway::collect(PaymentDeviceCollectionRequest request) const {
  if (auto missing = co_await ensureAvailable(PaymentDeviceOperation::collection, PavoIntentAction::currentSale)) {
    co_return *missing;
  }
  const PavoPaymentResponse a = co_await client_->currentSale(PavoSalePayloadMapper::currentSale(request, now()));
  co_return toResult(a, request.orderNo, request.collectionId, PaymentDeviceOperation::collection);
}

// Compares sale number, terminal id and order number, each when both sides have it, and one
// conflict is enough. With no data or nothing in common to compare, the answer is not held to be
// about another sale.
bool PavoPaymentGateway::cancelAnswerNamesAnotherSale(const PaymentDeviceCancelRequest& request,
                                                      const PavoPaymentResponse& answer) {
  if (!answer.data) return false;
  const std::optional<QString> gotOrder = nonEmpty(answer.orderNo());
  const std::optional<QString> gotNumber = nonEmpty(answer.saleNumber());
  if (gotNumber && nonEmpty(request.saleNumber) && *gotNumber != *request.saleNumber) return true;
  // An id of zero or less is treated as not given and is not compared.
  if (answer.data->id > 0 && request.providerSaleId && answer.data->id != *request.providerSaleId) return true;
  if (!gotOrder) return false;
  // The order number the payload named: the order number, else the card
  // reference, else (with no other identity) the sale id.
  std::optional<QString> sent = nonEmpty(request.orderNo ? request.orderNo : request.rrn);
  // Mirrors the fallback in the mapper's identifiedSale: the sale id was sent as the order number
  // just when no other identifier was. Comparing it in other cases would report a conflict with a
  // value the terminal was not given.
  if (!sent && !nonEmpty(request.saleNumber) && !request.providerSaleId && !nonEmpty(request.invoiceNo)) {
    sent = nonEmpty(request.saleId);
  }
  if (!sent) return false;
  return *gotOrder != *sent;
}

// Sends the cancel and checks whose sale the answer names before classifying it. Otherwise the
// cancellation of another sale could be recorded as the cancellation of this one.
QCoro::Task<PaymentDeviceResult> PavoPaymentGateway::cancelSale(PaymentDeviceCancelRequest request) const {
  if (auto missing = co_await ensureAvailable(PaymentDeviceOperation::cancelSale, PavoIntentAction::cancelSale)) {
    co_return *missing;
  }
  const PavoPaymentResponse a = co_await client_->cancelSale(PavoSalePayloadMapper::cancelSale(request, now()));
  // The same substitution as in the payload, so the result names the order number that was sent.
  const std::optional<QString> orderNo = request.orderNo ? request.orderNo : request.rrn;
  if (cancelAnswerNamesAnotherSale(request, a)) {
    // The terminal answered about another sale: this sale's cancel is not confirmed.
    PaymentDeviceResult r;
    r.status = PaymentDeviceStatus::pending;
    r.operation = PaymentDeviceOperation::cancelSale;
    r.saleId = request.saleId;
    r.orderNo = orderNo;
    r.message = QStringLiteral("PAVO yanıtı bu satışa ait değil; sonuç doğrulanamadı.");
    r.rawCode = QStringLiteral("PAVO_SALE_IDENTITY_MISMATCH");
    logPaymentDecision(QStringLiteral("map:cancelSale"), request.saleId,
               QStringLiteral("identityMismatch responseOrderNo=%1 responseSaleNumber=%2")
                   .arg(orNullText(a.orderNo()), orNullText(a.saleNumber())));
    co_return r;
  }
  co_return toResult(a, orderNo, request.saleId, PaymentDeviceOperation::cancelSale);
}

// The plain look-up: no time limit is set here and client errors reach the caller, in contrast to
// tryGetSaleResult. The request has no sale id, so the order number fills both places.
QCoro::Task<PaymentDeviceResult> PavoPaymentGateway::getSaleResult(PaymentDeviceSaleLookupRequest request) const {
  if (auto missing = co_await ensureAvailable(PaymentDeviceOperation::getSaleResult, PavoIntentAction::getSale)) {
    co_return *missing;
  }
  const PavoPaymentResponse a = co_await client_->getSaleResult(PavoSalePayloadMapper::getSaleResult(request, now()));
  co_return toResult(a, request.orderNo, request.orderNo, PaymentDeviceOperation::getSaleResult);
}

QCoro::Task<bool> PavoPaymentGateway::forceClearPendingDevice() const { co_return co_await client_->forceClearPendingDevice(); }

// Reported as a sale operation, so classify treats a cancelled payment by the rules for sales, not
// those for cancels.
QCoro::Task<PaymentDeviceResult> PavoPaymentGateway::addPaymentToSale(PaymentDeviceSaleLookupRequest sale,
                                                                     double amount) const {
  if (auto missing = co_await ensureAvailable(PaymentDeviceOperation::sale, PavoIntentAction::addPaymentAndFinalizeSale)) {
    co_return *missing;
  }
  const std::optional<QString> orderNo = sale.orderNo;
  const Json payload = PavoSalePayloadMapper::addPaymentAndFinalizeSale(orderNo, sale.saleNumber, amount, now());
  const PavoPaymentResponse a = co_await client_->addPaymentAndFinalizeSale(payload);
  co_return toResult(a, orderNo, orderNo, PaymentDeviceOperation::sale);
}

// The app is brought forward first and the request recorded after, so an error from the client
// leaves no record behind.
QCoro::Task<void> PavoPaymentGateway::bringToForeground(std::optional<QString> action, QString saleId) const {
  co_await client_->bringToForeground(std::move(action));
  std::shared_ptr<CacheService> settings;
  // A settings source in the options takes full precedence: if it returns null, the locator is not
  // asked and the call throws. By then the app has already been brought forward.
  if (options_.settings) {
    settings = options_.settings();
  } else if (Locator::instance().isRegistered<CacheService>()) {
    settings = Locator::instance().get<CacheService>();
  }
  if (!settings) throw std::runtime_error("no settings store for the pending payment record");
  co_await PaymentDevicePendingStore(settings, options_.clock).markForegroundRequested(std::move(saleId));
}

// ------------------------------------------------------------ recovery

bool PavoPaymentGateway::hasRemainingAmount(const PavoPaymentResponse& a) {
  // Missing data or a missing amount counts as nothing left to pay. An amount left over is also
  // ignored once the completed payments cover the sale total.
  const double remaining = a.data ? a.data->remainingPaymentAmount.value_or(0) : 0;
  return a.isSuccessful() && remaining > 0 && !a.completedPaymentsCoverSaleTotal();
}

// Maps an answer to a recovery outcome by the first rule that fits. The result passed in travels
// inside the pending and terminal outcomes; the others do not carry it. Callers have already dealt
// with an answer about another sale, since no identity is compared here.
PaymentDeviceRecoveryLookup PavoPaymentGateway::recoveryLookupFromResponse(const PavoPaymentResponse& a,
                                                                           const PaymentDeviceResult& result) {
  PaymentDeviceRecoveryLookup outcome;
  if (isBusy(a)) {
    // The flag marks the device as busy, and no result is attached because the answer does not
    // describe the sale.
    outcome = PaymentDeviceRecoveryLookup::pending(true, a.errorCode);
  } else if (a.isSaleNotFound()) {
    outcome = PaymentDeviceRecoveryLookup::absent();
  } else if (a.data && a.data->statusId == 23) {
    // Status 23 is tested ahead of the pending rule so that it keeps its own outcome, with the
    // sale number, order number and open amount.
    outcome = PaymentDeviceRecoveryLookup::uncompleted(a.data->saleNumber.value_or(QString()), a.data->orderNo,
                                                       a.data->remainingPaymentAmount);
  } else if (a.isPending() || hasRemainingAmount(a)) {
    // An open amount is tested before the terminal rule, so a sale that was paid in part is not
    // reported as finished.
    outcome = PaymentDeviceRecoveryLookup::pending(false, std::nullopt, result);
  } else if (a.isAuthoritativeTerminal()) {
    outcome = PaymentDeviceRecoveryLookup::terminal(result);
  } else {
    outcome = PaymentDeviceRecoveryLookup::unknown();
  }
  QString id = QStringLiteral("null");
  if (a.data) id = a.data->orderNo.value_or(QString::number(a.data->id));
  logPaymentDecision(QStringLiteral("lookupFromResponse"), id,
             QStringLiteral("outcome=%1 resultStatus=%2 hasRemaining=%3 %4")
                 .arg(lookupSummary(outcome), paymentDeviceStatusName(result.status), boolText(hasRemainingAmount(a)),
                      a.decisionSummary()));
  return outcome;
}

// The pending-sale check itself; static (with its own copies) because the
// look-up's limit may give up on it while it still runs.
QCoro::Task<PavoPaymentGateway::PendingCheck> PavoPaymentGateway::checkPendingSale(
    std::shared_ptr<const PavoIntentClient> client, PaymentDeviceSaleLookupRequest r, QDateTime now) {
  // Without a sale or order number there is nothing to ask. The missing response in the returned
  // pair tells tryCheckPendingSale that the terminal was not consulted.
  if (blankIdentity(r)) {
    PaymentDeviceResult::FailureExtras extras;
    extras.rawCode = QStringLiteral("PAVO_MISSING_SALE_IDENTITY");
    co_return PendingCheck{PaymentDeviceResult::failed(QStringLiteral("Satış sorgusu için kimlik bilgisi bulunamadı."),
                                                       PaymentDeviceOperation::getSaleResult, extras),
                           std::nullopt};
  }
  if (!co_await client->isAvailable(PavoIntentAction::checkPendingSale)) {
    PaymentDeviceResult::FailureExtras extras;
    extras.rawCode = QStringLiteral("PAVO_NOT_FOUND");
    co_return PendingCheck{PaymentDeviceResult::failed(kNotFound, PaymentDeviceOperation::getSaleResult, extras), std::nullopt};
  }
  const PavoPaymentResponse a = co_await client->checkPendingSale(PavoSalePayloadMapper::getSaleResult(r, now));
  // Such an answer counts as successful, so toResult could report a part-paid sale as a success;
  // the pending result is therefore built by hand. Data is certain to be present, because
  // hasRemainingAmount needs an amount above zero.
  if (hasRemainingAmount(a)) {
    PaymentDeviceResult p;
    p.status = PaymentDeviceStatus::pending;
    p.operation = PaymentDeviceOperation::getSaleResult;
    p.transactionId = a.data->saleNumber ? a.data->saleNumber : std::optional<QString>(QString::number(a.data->id));
    p.saleId = a.data->orderNo ? a.data->orderNo : std::optional<QString>(r.orderNo);
    p.orderNo = p.saleId;
    p.message = QStringLiteral("PAVO satışında kalan ödeme tutarı mevcut.");
    p.rawCode = a.errorCode ? a.errorCode : std::optional<QString>(QString::number(a.data->statusId));
    // Uses classify for its commit data alone and discards its status; toResult would also log
    // that status.
    p.commitData = classify(a, r.orderNo, r.orderNo, PaymentDeviceOperation::getSaleResult).commitData;
    p.commitStatusCode = commitSaleStatusFromValue(a.data->statusId);
    co_return PendingCheck{p, a};
  }
  co_return PendingCheck{toResult(a, r.orderNo, r.orderNo, PaymentDeviceOperation::getSaleResult), a};
}

// Asks whether the sale is still open on the terminal. An empty return means the check settled
// nothing, whether through an error, a timeout, an unavailable app, another sale's answer or an
// unknown outcome, and lookupRecoveryResult then relies on getSaleResult.
QCoro::Task<std::optional<PaymentDeviceRecoveryLookup>> PavoPaymentGateway::tryCheckPendingSale(
    PaymentDeviceSaleLookupRequest request) const {
  const QString label = QStringLiteral("checkPendingSale");
  std::optional<PendingCheck> checked;
  std::exception_ptr failure;
  try {
    checked = co_await hub::withTimeout<PendingCheck>(checkPendingSale(client_, request, now()), options_.recoveryTimeout,
                                                      timersOr(options_.timers), QStringLiteral("checkPendingSale"));
  } catch (...) {
    // The error is held and handled after the try block, so that no co_return stands inside it.
    failure = std::current_exception();
  }
  if (failure) co_return traced(request, label, errorText(failure) + QStringLiteral(" stack="), std::nullopt);
  if (!checked->response) {
    co_return traced(request, label,
                     QStringLiteral("responseNull(resultStatus=%1, rawCode=%2)")
                         .arg(paymentDeviceStatusName(checked->result.status), orNullText(checked->result.rawCode)),
                     std::nullopt);
  }
  const PavoPaymentResponse& a = *checked->response;
  // Busy comes before the identity check, because a busy answer without sale data would otherwise
  // be dismissed as a mismatch.
  if (isBusy(a)) {
    co_return traced(request, label, QStringLiteral("busy(errorCode=%1)").arg(orNullText(a.errorCode)),
                     PaymentDeviceRecoveryLookup::pending(true, a.errorCode));
  }
  if (hasIdentifierMismatch(request, a)) {
    co_return traced(request, label, QStringLiteral("identifierMismatch ") + identifierSummary(request, a), std::nullopt);
  }
  const PaymentDeviceRecoveryLookup outcome = recoveryLookupFromResponse(a, checked->result);
  // Unknown is turned into an empty return so that the caller goes on to ask getSaleResult instead
  // of stopping here.
  if (outcome.kind == PaymentDeviceRecoveryLookup::Kind::unknown) {
    co_return traced(request, label, QStringLiteral("unknownMappedToNull"), std::nullopt);
  }
  co_return traced(request, label, QStringLiteral("fromResponse"), outcome);
}

// The counterpart of tryCheckPendingSale that always gives an outcome: where that one returns
// empty, this one returns unknown. Each traced call here receives an outcome, so dereferencing
// what it returns is valid.
QCoro::Task<PaymentDeviceRecoveryLookup> PavoPaymentGateway::tryGetSaleResult(PaymentDeviceSaleLookupRequest request) const {
  const QString label = QStringLiteral("getSaleResult");
  if (blankIdentity(request)) {
    co_return *traced(request, label, QStringLiteral("blankIdentifier"), PaymentDeviceRecoveryLookup::unknown());
  }
  if (auto missing = co_await ensureAvailable(PaymentDeviceOperation::getSaleResult, PavoIntentAction::getSale)) {
    co_return *traced(request, label,
                      QStringLiteral("pavoUnavailable(isAvailable=false, rawCode=%1)").arg(orNullText(missing->rawCode)),
                      PaymentDeviceRecoveryLookup::unknown());
  }
  std::optional<PavoPaymentResponse> answer;
  std::exception_ptr failure;
  try {
    // The limit applies to the client call alone; the availability check above runs outside it.
    answer = co_await hub::withTimeout<PavoPaymentResponse>(
        client_->getSaleResult(PavoSalePayloadMapper::getSaleResult(request, now())), options_.recoveryTimeout,
        timersOr(options_.timers), QStringLiteral("getSaleResult"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    co_return *traced(request, label, errorText(failure) + QStringLiteral(" stack="), PaymentDeviceRecoveryLookup::unknown());
  }
  const PavoPaymentResponse& a = *answer;
  if (isBusy(a)) {
    co_return *traced(request, label, QStringLiteral("busy(errorCode=%1)").arg(orNullText(a.errorCode)),
                      PaymentDeviceRecoveryLookup::pending(true, a.errorCode));
  }
  // Not found is tested before the identity, since an answer without data would count as a
  // mismatch and come out as unknown. The difference matters: absent is what makes
  // lookupRecoveryResult go on to the pending check.
  if (a.isSaleNotFound()) {
    co_return *traced(request, label, QStringLiteral("saleNotFound(errorCode=%1)").arg(orNullText(a.errorCode)),
                      PaymentDeviceRecoveryLookup::absent());
  }
  if (hasIdentifierMismatch(request, a)) {
    co_return *traced(request, label, QStringLiteral("identifierMismatch ") + identifierSummary(request, a),
                      PaymentDeviceRecoveryLookup::unknown());
  }
  const PaymentDeviceResult result = toResult(a, request.orderNo, request.orderNo, PaymentDeviceOperation::getSaleResult);
  co_return *traced(request, label, QStringLiteral("fromResponse ") + a.decisionSummary(),
                    recoveryLookupFromResponse(a, result));
}

// Combines the two look-ups in one of three orders. With skipPendingCheck, which wins over the
// other flag, just getSaleResult is asked. With preferGetSaleFirst it goes first and the pending
// check follows if the sale is absent. Otherwise the pending check goes first and getSaleResult
// follows if that settled nothing.
QCoro::Task<PaymentDeviceRecoveryLookup> PavoPaymentGateway::lookupRecoveryResult(PaymentDeviceSaleLookupRequest request,
                                                                                  bool preferGetSaleFirst,
                                                                                  bool skipPendingCheck) const {
  const QString label = QStringLiteral("lookupRecoveryResult");
  logPaymentDecision(QStringLiteral("lookup:start"), request.orderNo,
             QStringLiteral("preferGetSaleFirst=%1 skipPendingCheck=%2 providerSaleId=%3 saleNumber=%4")
                 .arg(boolText(preferGetSaleFirst), boolText(skipPendingCheck),
                      request.providerSaleId ? QString::number(*request.providerSaleId) : QStringLiteral("null"),
                      orNullText(request.saleNumber)));
  // The outcome leaves the try block before it is returned (no co_return
  // inside it: the compiler destroys the frame's locals twice there).
  std::optional<PaymentDeviceRecoveryLookup> outcome;
  try {
    if (skipPendingCheck) {
      outcome = traced(request, label, QStringLiteral("skipPendingCheck"), co_await tryGetSaleResult(request));
    } else if (preferGetSaleFirst) {
      const PaymentDeviceRecoveryLookup first = co_await tryGetSaleResult(request);
      // Anything but absent ends the search here, an unknown outcome included.
      if (first.kind != PaymentDeviceRecoveryLookup::Kind::absent) {
        outcome = traced(request, label, QStringLiteral("getSaleFirstNotAbsent"), first);
      } else if (auto pending = co_await tryCheckPendingSale(request)) {
        outcome = traced(request, label, QStringLiteral("getSaleFirstAbsentPendingCheckUsed"), *pending);
      } else {
        // The pending check had nothing to add, so the absent outcome from the first look-up
        // stands.
        outcome = traced(request, label, QStringLiteral("getSaleFirstAbsentPendingCheckNull"), first);
      }
    } else if (auto pending = co_await tryCheckPendingSale(request)) {
      outcome = traced(request, label, QStringLiteral("pendingCheckUsed"), *pending);
    } else {
      outcome = traced(request, label, QStringLiteral("pendingCheckNullFallbackToGetSale"), co_await tryGetSaleResult(request));
    }
  } catch (...) {
    // An error that escapes the look-ups becomes an unknown outcome below; the caller does not see
    // the exception.
    outcome.reset();
  }
  if (outcome) co_return *outcome;
  co_return PaymentDeviceRecoveryLookup::unknown();
}

// Asks the terminal to finish a sale left uncompleted and reports where it stands. The outcome
// starts as unknown and stays so when the app is unavailable, the answer names another sale, or
// the call fails or runs out of time.
QCoro::Task<PaymentDeviceRecoveryLookup> PavoPaymentGateway::completeUncompletedSaleRecovery(
    PaymentDeviceSaleLookupRequest request) const {
  if (blankIdentity(request)) co_return PaymentDeviceRecoveryLookup::unknown();
  PaymentDeviceRecoveryLookup outcome = PaymentDeviceRecoveryLookup::unknown();
  try {
    // An empty return from ensureAvailable means available, hence the negation. The failure it
    // gives otherwise is dropped in favour of the unknown outcome.
    if (!co_await ensureAvailable(PaymentDeviceOperation::getSaleResult, PavoIntentAction::completeUncompletedSale)) {
      const PavoPaymentResponse a = co_await hub::withTimeout<PavoPaymentResponse>(
          client_->completeUncompletedSale(PavoSalePayloadMapper::completeUncompletedSale(request, now())),
          options_.recoveryTimeout, timersOr(options_.timers), QStringLiteral("completeUncompletedSale"));
      // Busy and not found are tested before the identity for the same reason as in
      // tryGetSaleResult: such answers may lack the data that hasIdentifierMismatch needs.
      if (isBusy(a)) {
        outcome = PaymentDeviceRecoveryLookup::pending(true, a.errorCode);
      } else if (a.isSaleNotFound()) {
        outcome = PaymentDeviceRecoveryLookup::absent();
      } else if (!hasIdentifierMismatch(request, a)) {
        outcome = recoveryLookupFromResponse(
            a, toResult(a, request.orderNo, request.orderNo, PaymentDeviceOperation::getSaleResult));
      }
    }
  } catch (...) {
    outcome = PaymentDeviceRecoveryLookup::unknown();
  }
  co_return outcome;
}

}  // namespace oklavo
