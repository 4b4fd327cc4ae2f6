/*
 * Turns the party account requests and replies into JSON and a text form, and reads the replies
 * back. Each struct has one constexpr table pairing wire keys with members, and its conversion
 * methods hand over to that table's write, read or textForm, so one edit to a table reaches them
 * together. Replies made of a result and a meta share the PartyReply template, whose bodies stand
 * here and are instantiated for the four result and name pairs in use.
 * InitiateInvoiceCollectionRequest alone builds its text form by hand.
 */
#include "core/customer/party_account_requests.h"

#include "core/model/reply_meta_json.h"
#include "core/model/wire_fields.h"

namespace oklavo {

using namespace basketjson;

using wire::field;

namespace {

// Keeps the order and any duplicates; an empty list gives an empty vector. It serves the
// handwritten text form of InitiateInvoiceCollectionRequest.
std::vector<QString> idVector(const QStringList& ids) { return std::vector<QString>(ids.begin(), ids.end()); }

// The field order here decides the key order in the body and matches the member order of the
// struct. Enum members pass wire::wireCode as a third argument in these tables, the other members
// do not.
constexpr auto kAddPaymentRequest = wire::model<AddPaymentRequest>(
    "AddPaymentRequest", field("accountId", &AddPaymentRequest::accountId), field("date", &AddPaymentRequest::date),
    field("amount", &AddPaymentRequest::amount), field("description", &AddPaymentRequest::description),
    field("partyId", &AddPaymentRequest::partyId), field("accountType", &AddPaymentRequest::accountType, wire::wireCode));

constexpr auto kRecordCustomerPaymentRequest = wire::model<RecordCustomerPaymentRequest>(
    "RecordCustomerPaymentRequest", field("accountId", &RecordCustomerPaymentRequest::accountId),
    field("date", &RecordCustomerPaymentRequest::date), field("amount", &RecordCustomerPaymentRequest::amount),
    field("description", &RecordCustomerPaymentRequest::description),
    field("partyId", &RecordCustomerPaymentRequest::partyId),
    field("accountType", &RecordCustomerPaymentRequest::accountType, wire::wireCode),
    field("collectionType", &RecordCustomerPaymentRequest::collectionType, wire::wireCode),
    field("targetInvoiceIds", &RecordCustomerPaymentRequest::targetInvoiceIds));

// Has no accountId or accountType, unlike the two bodies above, because the struct carries
// neither: a cash collection names only its party.
constexpr auto kCashRecordCustomerPaymentRequest = wire::model<CashRecordCustomerPaymentRequest>(
    "CashRecordCustomerPaymentRequest", field("partyId", &CashRecordCustomerPaymentRequest::partyId),
    field("date", &CashRecordCustomerPaymentRequest::date), field("amount", &CashRecordCustomerPaymentRequest::amount),
    field("description", &CashRecordCustomerPaymentRequest::description),
    field("collectionType", &CashRecordCustomerPaymentRequest::collectionType, wire::wireCode),
    field("targetInvoiceIds", &CashRecordCustomerPaymentRequest::targetInvoiceIds));

// The key "invoiceIds" differs from its member openInvoices. toString does not go through this
// table, so a field added here has to be added there too.
constexpr auto kInitiateInvoiceCollectionRequest = wire::model<InitiateInvoiceCollectionRequest>(
    "InitiateInvoiceCollectionRequest", field("partyId", &InitiateInvoiceCollectionRequest::partyId),
    field("collectionType", &InitiateInvoiceCollectionRequest::collectionType, wire::wireCode),
    field("invoiceIds", &InitiateInvoiceCollectionRequest::openInvoices),
    field("amount", &InitiateInvoiceCollectionRequest::amount),
    field("description", &InitiateInvoiceCollectionRequest::description));

// Serves two replies, since AddPaymentResponse and RecordCustomerPaymentResponse both hold an
// AddPaymentResult; a changed key affects both. The type field is optional text rather than an
// enum, hence no wire::wireCode.
constexpr auto kAddPaymentResult = wire::model<AddPaymentResult>(
    "AddPaymentResult", field("transactionId", &AddPaymentResult::transactionId),
    field("transactionDate", &AddPaymentResult::transactionDate), field("amount", &AddPaymentResult::amount),
    field("balance", &AddPaymentResult::balance), field("description", &AddPaymentResult::description),
    field("relatedAccountInfo", &AddPaymentResult::relatedAccountInfo), field("type", &AddPaymentResult::type));

constexpr auto kInitiateInvoiceCollectionResult = wire::model<InitiateInvoiceCollectionResult>(
    "InitiateInvoiceCollectionResult", field("id", &InitiateInvoiceCollectionResult::id));

constexpr auto kPrintReceiptResult =
    wire::model<PrintReceiptResult>("PrintReceiptResult", field("documentUrl", &PrintReceiptResult::documentUrl));

// This reply has only a meta and no result, so it gets its own table instead of being a
// PartyReply.
constexpr auto kDeleteTransactionResponse =
    wire::model<DeleteTransactionResponse>("DeleteTransactionResponse", field("meta", &DeleteTransactionResponse::meta));

}  // namespace

// The enumerator's number is itself the code, so cashRegister gives 1. Renumbering or reordering
// the enumerators would change what is sent.
int wireValue(AccountType type) { return static_cast<int>(type); }

// There is no default case, which lets a compiler warn when a new enumerator is not handled.
QString toString(AccountType type) {
  switch (type) {
    case AccountType::bankAccount: return QStringLiteral("AccountType.bankAccount");
    case AccountType::cashRegister: return QStringLiteral("AccountType.cashRegister");
    case AccountType::party: return QStringLiteral("AccountType.party");
  }
  // Reached only by a value outside the enumerators, such as AccountType(3), which yields a null
  // string.
  return QString();
}

// ------------------------------------------------------------------ requests

Json AddPaymentRequest::toJson() const { return kAddPaymentRequest.write(*this); }
QString AddPaymentRequest::toString() const { return kAddPaymentRequest.textForm(*this); }

Json RecordCustomerPaymentRequest::toJson() const { return kRecordCustomerPaymentRequest.write(*this); }
QString RecordCustomerPaymentRequest::toString() const { return kRecordCustomerPaymentRequest.textForm(*this); }

Json CashRecordCustomerPaymentRequest::toJson() const { return kCashRecordCustomerPaymentRequest.write(*this); }
QString CashRecordCustomerPaymentRequest::toString() const {
  return kCashRecordCustomerPaymentRequest.textForm(*this);
}

Json InitiateInvoiceCollectionRequest::toJson() const { return kInitiateInvoiceCollectionRequest.write(*this); }

// Written out because the text form says "openInvoices" where the wire table says "invoiceIds".
// The order follows the struct, and the id list is converted by idVector first.
QString InitiateInvoiceCollectionRequest::toString() const {
  return TextForm("InitiateInvoiceCollectionRequest")
      .field("partyId", partyId)
      .field("collectionType", collectionType)
      .field("openInvoices", idVector(openInvoices))
      .field("amount", amount)
      .field("description", description)
      .str();
}

// ------------------------------------------------------------------ replies

AddPaymentResult AddPaymentResult::fromJson(const Json& json) { return kAddPaymentResult.read(json); }
Json AddPaymentResult::toJson() const { return kAddPaymentResult.write(*this); }
QString AddPaymentResult::toString() const { return kAddPaymentResult.textForm(*this); }

InitiateInvoiceCollectionResult InitiateInvoiceCollectionResult::fromJson(const Json& json) {
  return kInitiateInvoiceCollectionResult.read(json);
}
Json InitiateInvoiceCollectionResult::toJson() const { return kInitiateInvoiceCollectionResult.write(*this); }
QString InitiateInvoiceCollectionResult::toString() const { return kInitiateInvoiceCollectionResult.textForm(*this); }

PrintReceiptResult PrintReceiptResult::fromJson(const Json& json) { return kPrintReceiptResult.read(json); }
Json PrintReceiptResult::toJson() const { return kPrintReceiptResult.write(*this); }
QString PrintReceiptResult::toString() const { return kPrintReceiptResult.textForm(*this); }

// The template bodies live in this source file, so other files can use only the pairs instantiated
// below. A new reply type needs its own instantiation line, otherwise it compiles but does not
// link.
template <typename Result, const char* kName>
PartyReply<Result, kName> PartyReply<Result, kName>::fromJson(const Json& json) {
  // Inside the template, PartyReply means this very instantiation, including its kName, so the
  // reader returns the right one of two replies that share a Result.
  return readReply<PartyReply>(json, kName);
}
template <typename Result, const char* kName>
Json PartyReply<Result, kName>::toJson() const {
  return replyJson(*this);
}
template <typename Result, const char* kName>
QString PartyReply<Result, kName>::toString() const {
  return replyTextForm(kName, *this);
}

// These must follow the member definitions above, because an explicit instantiation emits only
// members already defined at that point. The name arrays are inline constexpr and so have one
// address across all files, which makes the types named in the header the same as these.
template struct PartyReply<AddPaymentResult, kAddPaymentResponse>;
template struct PartyReply<AddPaymentResult, kRecordCustomerPaymentResponse>;
template struct PartyReply<InitiateInvoiceCollectionResult, kInitiateInvoiceCollectionResponse>;
template struct PartyReply<PrintReceiptResult, kPrintReceiptResponse>;

DeleteTransactionResponse DeleteTransactionResponse::fromJson(const Json& json) {
  return kDeleteTransactionResponse.read(json);
}
Json DeleteTransactionResponse::toJson() const { return kDeleteTransactionResponse.write(*this); }
QString DeleteTransactionResponse::toString() const { return kDeleteTransactionResponse.textForm(*this); }

}  // namespace oklavo
