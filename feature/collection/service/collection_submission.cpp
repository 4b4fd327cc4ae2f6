/*
 * Turns a filled-in form into one record of money and tells the cashier how it went. submit()
 * picks one of four routes; cash, EFT and supplier payments check the form, build a request and
 * share sendRecord, while cards go over the hub or to a terminal. Two kinds of failure are kept
 * apart: an exception means no reply came, whereas a reply can still say that the record was
 * refused. The SubmissionEnd tells the form whether to close and with which answer. Amounts are
 * dereferenced only after amountAccepted has passed.
 */
#include "feature/collection/service/collection_submission.h"

#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/utils/completer.h"
#include "core/utils/exception_text.h"
#include "core/utils/formatters.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"
#include "feature/collection/model/collection_amount.h"
#include "l10n/collection_texts_tr.h"

namespace oklavo::collection {

namespace texts = collection_texts;

namespace {

// Writes the wall clock of the value without an offset, while utcIso converts first. At UTC+3,
// 14:07:09 becomes 14:07:09.000 here and 11:07:09.000Z there, so the two are not interchangeable
// in a request.
QString localIso(const QDateTime& at) { return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }
QString utcIso(const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs); }

QString recordDescription(const CollectionFormSnapshot& form) {
  // Trimmed first, so a description of blanks counts as none and the opener's text is used;
  // without that either, the result is empty.
  const QString typed = form.description.trimmed();
  if (!typed.isEmpty()) return typed;
  return form.args.collectionDescription.value_or(QString());
}

AccountType accountTypeOf(FinancialAccountType type) {
  switch (type) {
    case FinancialAccountType::cashRegister:
      return AccountType::cashRegister;
    case FinancialAccountType::party:
      return AccountType::party;
    // Every kind other than a cash register or a party is booked as a bank account, including a
    // kind added to the enum later.
    default:
      return AccountType::bankAccount;
  }
}

// Points into form.accounts, so the result is valid only while that snapshot lives and its list is
// unchanged. Null when nothing is selected or when the selected id is not in the list.
const FinancialAccountItem* chosenAccount(const CollectionFormSnapshot& form) {
  if (!form.selectedAccountId) return nullptr;
  for (const FinancialAccountItem& account : form.accounts) {
    if (account.id == *form.selectedAccountId) return &account;
  }
  return nullptr;
}

const std::optional<ReadOnlyList<OpenInvoiceItem>>& invoicesOf(const CollectionFormSnapshot& form) {
  return form.args.openInvoices;
}

QStringList idsOf(const CollectionFormSnapshot& form) { return form.args.transactionIds.value_or(QStringList()); }

// The meta's messages joined by `separator`; empty without any.
QString joinedMessages(const std::optional<ResponseMeta>& meta, const QString& separator) {
  QStringList parts;
  if (meta && meta->messages) {
    for (const QString& m : *meta->messages) parts << m;
  }
  return parts.join(separator);
}

// A record the back-end answered without booking it: what it said, as an
// error line.
void logRefusedRecord(const QString& what, const std::optional<ResponseMeta>& meta) {
  QString line = what + QStringLiteral(": the back-end refused it");
  if (meta && meta->statusCode) line += QStringLiteral(" (status %1)").arg(*meta->statusCode);
  if (meta && meta->errorCode) line += QStringLiteral(", error code ") + networkLogText(*meta->errorCode, 80);
  const QString messages = joinedMessages(meta, QStringLiteral(" "));
  if (!messages.isEmpty()) line += QStringLiteral(": ") + networkLogText(messages);
  ProjectLogger::error(lcPayments(), line);
}

// Cuts the body to 500 characters, so a long list of invoice ids may be incomplete in the log.
void logRequest(const QString& path, const Json& body) {
  ProjectLogger::info(lcPayments(), QStringLiteral("Collection request: POST ") + path + QStringLiteral("\nBody: ") +
                                        QString::fromStdString(body.dump()).left(500));
}

// Sends one record of money while the form shows it is submitting, and
// ends that: the reply, or none once the failure was logged after
// `failedLog` and shown to the cashier.
template <typename Reply, typename Request>
QCoro::Task<std::optional<Reply>> sendRecord(std::shared_ptr<CustomerDetailService> details,
                                             QCoro::Task<Reply> (CustomerDetailService::*send)(Request),
                                             Request request, std::function<void(bool)> setSubmitting,
                                             std::function<void(QString)> errorToast, QString failedLog) {
  std::optional<Reply> reply;
  QString failure;
  try {
    reply = co_await ((*details).*send)(std::move(request));
  } catch (...) {
    failure = exceptionText(std::current_exception());
  }
  // Reached after a reply and after an exception alike, so the form does not stay locked when
  // sending fails.
  setSubmitting(false);
  // No reply means that the call threw. A refusal by the back-end comes back as a reply, and the
  // caller has to test it with recordSucceeded.
  if (!reply) {
    ProjectLogger::error(lcPayments(), failedLog + failure.left(200));
    errorToast(failure);
  }
  co_return reply;
}

}  // namespace

// A fixed amount wins over the text field, which is then not parsed at all. None when there is no
// fixed amount and the text gives no number.
std::optional<double> formAmount(const CollectionFormSnapshot& form) {
  if (form.args.collectionAmount) return form.args.collectionAmount;
  return parseAmountText(form.amountText);
}

bool CollectionSubmission::amountAccepted(const CollectionFormSnapshot& form, const std::optional<double>& amount,
                                          const QString& invalid) {
  // An invoice collection takes at most what the party owes.
  std::optional<double> limit;
  // Other modes and collection types are checked without an upper limit, because limit stays
  // empty.
  if (form.args.mode == ReceiptTransactionType::collection && form.collectionType == CollectionType::collection) {
    limit = collectableLimit(idsOf(form), invoicesOf(form), partyBalance(form.args));
  }
  switch (checkAmount(amount, limit)) {
    case AmountProblem::none:
      return true;
    case AmountProblem::tooManyDecimals:
      deps_.errorToast(texts::amountDecimals());
      return false;
    // With a limit of 100 and an amount of 150, this is the case that names 100 to the cashier and
    // sends nothing.
    case AmountProblem::overLimit:
      ProjectLogger::info(lcPayments(), QStringLiteral("Collection refused before sending: %1 is above the open debt %2")
                                            .arg(formatLiraAmount(amount.value_or(0)), formatLiraAmount(limit.value_or(0))));
      deps_.errorToast(texts::amountOverDebt(QStringLiteral("₺") + formatLiraAmount(limit.value_or(0))));
      return false;
    // The remaining problems get the caller's wording, which is how a payment and a collection
    // show different texts for the same check.
    default:
      deps_.errorToast(invalid);
      return false;
  }
}

// An error code takes precedence over the messages: a code with a known text shows that text, and
// an unknown one shows the generic retry text even if messages came along. Without a code the
// messages are joined by spaces, and without those the plain "not saved" text is used.
QString CollectionSubmission::failedRecordMessage(const std::optional<ResponseMeta>& meta) const {
  if (meta && meta->errorCode) {
    const auto text = deps_.errorCodeText ? deps_.errorCodeText(*meta->errorCode) : std::nullopt;
    return text.value_or(texts::genericRetry());
  }
  const QString messages = joinedMessages(meta, QStringLiteral(" "));
  return messages.isEmpty() ? texts::collectionNotSaved() : messages;
}

// The order of the tests matters. A payment goes to supplierPayment whatever its method, so it
// must be sorted out before the card test; otherwise paying a party with creditCard selected would
// start a card collection. A collection that is neither EFT nor card is handled as cash.
QCoro::Task<SubmissionEnd> CollectionSubmission::submit(CollectionFormSnapshot form,
                                                        std::function<void(bool)> setSubmitting) {
  if (form.method == PaymentMethod::eft && form.args.mode == ReceiptTransactionType::collection) {
    co_return co_await eft(std::move(form), std::move(setSubmitting));
  }
  if (form.args.mode == ReceiptTransactionType::payment) {
    co_return co_await supplierPayment(std::move(form), std::move(setSubmitting));
  }
  if (form.method == PaymentMethod::creditCard) co_return co_await card(std::move(form), std::move(setSubmitting));
  co_return co_await cash(std::move(form), std::move(setSubmitting));
}

QCoro::Task<SubmissionEnd> CollectionSubmission::cash(CollectionFormSnapshot form,
                                                      std::function<void(bool)> setSubmitting) {
  const std::optional<double> amount = formAmount(form);
  const QString shown = QStringLiteral("₺") + formatLiraAmount(amount.value_or(0));
  // A missing confirm callback counts as "no", so cash is not recorded without an answer. The
  // question comes before the amount check, so an amount that could not be read is shown as zero
  // here and judged afterwards.
  const bool confirmed = deps_.confirm ? co_await deps_.confirm(texts::cashConfirmTitle(), texts::cashConfirm(shown)) : false;
  if (!confirmed) co_return SubmissionEnd{};
  if (!amountAccepted(form, amount, texts::invalidAmount())) co_return SubmissionEnd{};
  if (form.args.customerId.isEmpty()) {
    deps_.errorToast(texts::customerMissing());
    co_return SubmissionEnd{};
  }
  // Set after the last early return, so a refused form is not left locked; sendRecord takes it
  // back.
  setSubmitting(true);
  CashRecordCustomerPaymentRequest request;
  request.partyId = form.args.customerId;
  request.date = localIso(form.selectedDate);
  request.amount = *amount;
  request.description = recordDescription(form);
  request.collectionType = form.collectionType;
  request.targetInvoiceIds = targetInvoiceIds(idsOf(form), invoicesOf(form));
  // Logged before the request is moved into sendRecord, after which its contents can no longer be
  // relied on.
  logRequest(QStringLiteral("/App/Party/CashRecordCustomerPayment"), request.toJson());
  auto sending = sendRecord(deps_.details, &CustomerDetailService::cashRecordCustomerPayment, std::move(request), setSubmitting,
                            deps_.errorToast, QStringLiteral("Nakit tahsilat kaydedilemedi: "));
  const std::optional<RecordCustomerPaymentResponse> reply = co_await std::move(sending);
  if (!reply) co_return SubmissionEnd{};
  if (recordSucceeded(*reply)) {
    deps_.successDialog(texts::cashSaved());
    co_return SubmissionEnd{true, true};
  }
  // The call went through but the booking was refused: the details go to the log, the cashier gets
  // a warning, and the form does not get the answer for recorded money.
  logRefusedRecord(QStringLiteral("Nakit tahsilat kaydedilemedi"), reply->meta);
  deps_.warningDialog(failedRecordMessage(reply->meta));
  co_return SubmissionEnd{};
}

QCoro::Task<SubmissionEnd> CollectionSubmission::eft(CollectionFormSnapshot form,
                                                     std::function<void(bool)> setSubmitting) {
  const std::optional<double> amount = formAmount(form);
  const FinancialAccountItem* account = chosenAccount(form);
  // Covers both no selection and a selected id that is not in the loaded list, so account can be
  // dereferenced below.
  if (!form.selectedAccountId || !account) {
    deps_.errorToast(texts::pickCashOrBank());
    co_return SubmissionEnd{};
  }
  if (!amountAccepted(form, amount, texts::invalidAmount())) co_return SubmissionEnd{};
  if (form.args.customerId.isEmpty()) {
    deps_.errorToast(texts::customerMissing());
    co_return SubmissionEnd{};
  }
  setSubmitting(true);
  RecordCustomerPaymentRequest request;
  request.accountId = account->id;
  request.date = localIso(form.selectedDate);
  request.amount = *amount;
  request.description = recordDescription(form);
  request.partyId = form.args.customerId;
  // The kind of the account the money went to, as the back-end books it.
  request.accountType = accountTypeOf(account->accountType);
  request.collectionType = form.collectionType;
  request.targetInvoiceIds = targetInvoiceIds(idsOf(form), invoicesOf(form));
  logRequest(QStringLiteral("/App/Party/RecordCustomerPayment"), request.toJson());
  auto sending = sendRecord(deps_.details, &CustomerDetailService::recordCustomerPayment, std::move(request), setSubmitting,
                            deps_.errorToast, QStringLiteral("EFT tahsilatı kaydedilemedi: "));
  const std::optional<RecordCustomerPaymentResponse> reply = co_await std::move(sending);
  if (!reply) co_return SubmissionEnd{};
  if (recordSucceeded(*reply)) {
    deps_.successToast(texts::eftSaved());
    co_return SubmissionEnd{true, true};
  }
  // Same split as for cash, but shown as a toast: the log keeps status and error code, the cashier
  // sees the readable text.
  logRefusedRecord(QStringLiteral("EFT tahsilatı kaydedilemedi"), reply->meta);
  deps_.errorToast(failedRecordMessage(reply->meta));
  co_return SubmissionEnd{};
}

QCoro::Task<SubmissionEnd> CollectionSubmission::supplierPayment(CollectionFormSnapshot form,
                                                                 std::function<void(bool)> setSubmitting) {
  const std::optional<double> amount = formAmount(form);
  if (!form.selectedAccountId) {
    deps_.errorToast(texts::pickAccountForPayment());
    co_return SubmissionEnd{};
  }
  if (form.args.customerId.isEmpty()) {
    deps_.errorToast(texts::customerMissingForPayment());
    co_return SubmissionEnd{};
  }
  // An amount that could not be read is checked as 0. The read of *amount below relies on the
  // check refusing zero, so a change that lets zero pass must handle the empty amount first.
  if (!amountAccepted(form, amount ? amount : std::optional<double>(0.0), texts::invalidPaymentAmount())) {
    co_return SubmissionEnd{};
  }
  const FinancialAccountItem* account = chosenAccount(form);
  if (!account) {
    deps_.errorToast(texts::accountNotFound());
    co_return SubmissionEnd{};
  }
  setSubmitting(true);
  AddPaymentRequest request;
  request.accountId = account->id;
  // Sent in UTC, unlike the two customer collections, which send local time.
  request.date = utcIso(form.selectedDate);
  request.amount = *amount;
  request.description = form.args.collectionDescription.value_or(QStringLiteral("Ödeme"));
  request.partyId = form.args.customerId;
  request.accountType = accountTypeOf(account->accountType);
  auto sending = sendRecord(deps_.details, &CustomerDetailService::recordSupplierPayment, std::move(request), setSubmitting,
                            deps_.errorToast, QStringLiteral("RecordSupplierPayment failed: "));
  const std::optional<AddPaymentResponse> reply = co_await std::move(sending);
  if (!reply) co_return SubmissionEnd{};
  if (recordSucceeded(*reply)) {
    deps_.successToast(texts::paymentSaved());
    co_return SubmissionEnd{true, true};
  }
  logRefusedRecord(QStringLiteral("RecordSupplierPayment failed"), reply->meta);
  // Supplier refusals show the back-end's messages joined by commas. The error code reaches the
  // log but is not turned into a text as failedRecordMessage does.
  const QString messages = joinedMessages(reply->meta, QStringLiteral(", "));
  deps_.errorToast(messages.isEmpty() ? texts::paymentNotSaved() : messages);
  co_return SubmissionEnd{};
}

QCoro::Task<SubmissionEnd> CollectionSubmission::card(CollectionFormSnapshot form,
                                                      std::function<void(bool)> setSubmitting) {
  const std::optional<double> amount = formAmount(form);
  if (form.args.customerId.isEmpty()) {
    deps_.errorToast(texts::customerMissing());
    co_return SubmissionEnd{};
  }
  if (!amountAccepted(form, amount, texts::invalidAmount())) co_return SubmissionEnd{};
  setSubmitting(true);
  // Stays empty only if the chosen route threw, which is how the code after the block tells a
  // failure from a normal end.
  std::optional<SubmissionEnd> end;
  QString failure;
  try {
    // Without the callback the terminal route is taken.
    if (deps_.useHubPath && deps_.useHubPath()) {
      end = co_await cardOverHub(form, *amount, setSubmitting);
    } else {
      end = co_await cardOnTerminal(form, *amount, setSubmitting);
    }
  } catch (...) {
    failure = exceptionText(std::current_exception());
  }
  // Both routes may already have cleared this themselves, so the callback has to accept a repeated
  // false.
  setSubmitting(false);
  if (end) co_return *end;
  ProjectLogger::error(lcPayments(), QStringLiteral("Tahsilat başlatılamadı: ") + failure.left(200));
  deps_.errorToast(cardStartFailureText(failure));
  // Any exception that leaves either route ends here, and the form is closed with the answer
  // false.
  co_return SubmissionEnd{true, false};
}

QCoro::Task<SubmissionEnd> CollectionSubmission::cardOverHub(CollectionFormSnapshot form, double amount,
                                                             std::function<void(bool)> setSubmitting) {
  // The returned message id is what the wait compares with each confirmation. If the start throws,
  // no wait and no waiting dialog exist yet, and card() reports the failure.
  const QString start = co_await deps_.initiateOnHub(idsOf(form), form.collectionType,
                                                     form.args.collectionDescription, form.args.customerId, amount);
  setSubmitting(false);
  // The hub took the start: wait behind the waiting dialog for the
  // confirmation of this collection.
  Completer<CollectionConfirmationWait::End> ended;
  auto wait = std::make_unique<CollectionConfirmationWait>(
      start, [ended](CollectionConfirmationWait::End end) mutable { ended.complete(end); }, deps_.timers,
      deps_.hubTimeout);
  if (deps_.showPaymentWaiting) deps_.showPaymentWaiting();
  const CollectionConfirmationWait::End end = co_await ended.task();
  wait.reset();
  if (deps_.dismissPaymentWaiting) deps_.dismissPaymentWaiting();
  if (end.confirmed) co_return SubmissionEnd{true, true};
  // No confirmation in time: the card may still be taken on the other
  // device; the cashier must not take it again.
  deps_.errorToast(texts::cardIndeterminate());
  co_return SubmissionEnd{};
}

QCoro::Task<SubmissionEnd> CollectionSubmission::cardOnTerminal(CollectionFormSnapshot form, double amount,
                                                                std::function<void(bool)> setSubmitting) {
  // Holds the reason not to begin. Everything that can refuse is tested before the back-end is
  // asked to start, so a refusal leaves no started collection behind.
  std::optional<CardCollectionOutcome> refused;
  // A linked till charges the card on its master's terminal, over the link.
  const bool linked = deps_.linkedTill && deps_.linkedTill();
  if (linked) {
    if (!deps_.slaveGateway || !deps_.slaveGateway->isConnected()) {
      refused = CardCollectionOutcome{CardCollectionStatus::unavailable, std::nullopt, texts::masterNotConnected(), false};
    }
  } else if (!deps_.runner) {
    refused = CardCollectionOutcome{CardCollectionStatus::unavailable, std::nullopt, std::nullopt, false};
  } else {
    // run() makes the same check again, but by then the collection already exists on the back-end;
    // asking here stops an unusable till earlier.
    refused = deps_.runner->precheck();
  }
  if (refused) {
    setSubmitting(false);
    const OutcomeNotice notice = noticeFor(*refused);
    deps_.errorToast(notice.text);
    co_return SubmissionEnd{notice.close, notice.closeResult};
  }
  // Also comes before the start, so a missing identity costs nothing but the toast.
  if (!identityRuleHolds(amount, form.args.customerDetail)) {
    setSubmitting(false);
    deps_.errorToast(texts::identityRequired());
    co_return SubmissionEnd{};
  }
  // One reading of the clock serves the invoices and the order number, so both carry the same
  // moment.
  const QDateTime now = clockOr(deps_.clock).now();
  const QString typed = form.description.trimmed();
  // Differs from recordDescription in its last step: blanks typed and no text from the opener give
  // the fixed card text, not an empty string.
  const QString description =
      !typed.isEmpty() ? typed : form.args.collectionDescription.value_or(texts::cardDescription());
  std::vector<PaymentDeviceInvoiceData> invoices =
      terminalInvoices(idsOf(form), invoicesOf(form), form.args.customerId, now);
  const QString orderNo = cardOrderNo(form.args.customerId, now);

  InitiateInvoiceCollectionRequest start;
  start.partyId = form.args.customerId;
  start.collectionType = form.collectionType;
  start.openInvoices = idsOf(form);
  start.amount = amount;
  start.description = description;
  logRequest(QStringLiteral("/App/Party/InitiateInvoiceCollection"), start.toJson());
  // Doubles as the failure mark. It stays empty when the call throws, when the reply has no result
  // or no id, and when the id itself is empty, so one test below covers them all.
  QString collectionId;
  QString failure;
  try {
    const InitiateInvoiceCollectionResponse reply = co_await deps_.details->initiateInvoiceCollectionForCard(std::move(start));
    if (reply.result && reply.result->id) collectionId = *reply.result->id;
    if (collectionId.isEmpty()) failure = texts::cardIdMissing();
  } catch (...) {
    failure = exceptionText(std::current_exception());
  }
  // Without an id there is nothing to name the pending record or the later commit, so the terminal
  // must not be opened.
  if (collectionId.isEmpty()) {
    ProjectLogger::error(lcPayments(), QStringLiteral("Kredi kartı tahsilatı backend initiate başarısız: ") + failure.left(200));
    setSubmitting(false);
    deps_.errorToast(texts::cardStartFailed());
    co_return SubmissionEnd{};
  }
  CardCollectionDeviceRequest request;
  request.collectionId = collectionId;
  request.partyId = form.args.customerId;
  request.amount = amount;
  request.orderNo = orderNo;
  request.description = description;
  request.invoices = std::move(invoices);
  request.metadata = terminalCustomerMetadata(form.args.customerDetail);
  CardCollectionOutcome outcome;
  if (linked) {
    // The master books the collection once its terminal decided; the
    // waiting dialog covers the form meanwhile and is closed only if no
    // other dialog was opened since.
    if (deps_.showPaymentWaiting) deps_.showPaymentWaiting();
    // Kept and thrown again further down, so that the waiting dialog is dismissed on this path too
    // before card() reports the failure.
    std::exception_ptr failed;
    try {
      outcome = co_await deps_.slaveGateway->collect(std::move(request));
    } catch (...) {
      failed = std::current_exception();
    }
    if (deps_.dismissPaymentWaiting) deps_.dismissPaymentWaiting();
    if (failed) std::rethrow_exception(failed);
  } else {
    // The local run shows nothing itself; its outcome goes through the same noticeFor as the
    // linked one.
    outcome = co_await deps_.runner->run(std::move(request));
  }
  setSubmitting(false);
  // The notice decides the text, whether the form closes and with which answer, so the mapping
  // from outcome to form lives in noticeFor and not here.
  const OutcomeNotice notice = noticeFor(outcome);
  if (notice.success) {
    deps_.successToast(notice.text);
  } else {
    deps_.errorToast(notice.text);
  }
  co_return SubmissionEnd{notice.close, notice.closeResult};
}

}  // namespace oklavo::collection
