/*
 * Sends the party account calls over the shared HTTP client and turns each reply body into a typed
 * response. Calls with a JSON body go through post, bodiless ones with a language header through
 * withLanguage, and getCustomerDetail builds its own query; each of these ends in readReplyOf. The
 * client pointer is the only state, so calls do not depend on one another here. Each path used
 * below also has its entry in the RestCalls table, with the refusal statuses callers read.
 */
#include "core/customer/customer_detail_service.h"

#include <QUrl>
#include <nlohmann/json.hpp>

#include "core/http/http_client.h"
#include "core/http/path_segment.h"
#include "core/interceptor/auth_interceptor.h"
#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes; their callers read the status and code of a
// refusal's envelope.
const RestCalls kCustomerDetailCalls{
    {QStringLiteral("GET"), QStringLiteral("/App/Party/GetDetail"), {400, 403, 404, 409, 422}},
    {QStringLiteral("POST"), QStringLiteral("/App/Party/RecordCustomerPayment"), {400, 403, 404, 409, 422}},
    {QStringLiteral("POST"), QStringLiteral("/App/Party/CashRecordCustomerPayment"), {400, 403, 404, 409, 422}},
    {QStringLiteral("POST"), QStringLiteral("/App/Party/RecordSupplierPayment"), {400, 403, 404, 409, 422}},
    {QStringLiteral("POST"), QStringLiteral("/App/Party/InitiateInvoiceCollection"), {400, 403, 404, 409, 422}},
    {QStringLiteral("POST"), QStringLiteral("/App/Party/CommitInvoiceCollection"), {400, 403, 404, 409, 422}},
    {QStringLiteral("POST"), QStringLiteral("/App/Party/PrintReceipt/{transactionId}"), {400, 403, 404, 409, 422}},
    {QStringLiteral("DELETE"), QStringLiteral("/App/Transaction/Delete/{transactionId}"), {400, 403, 404, 409, 422}},
};
}  // namespace

namespace {

// The transaction id as one path segment: an id holding "/", "?" or "#"
// cannot reach another endpoint.
QString segment(const QString& id) { return http::pathSegment(id); }

// Does not look at the status: a 404 that the client passes on as an answer is parsed just like a
// 200, and the caller tells them apart by the envelope.
template <typename Reply>
Reply readReplyOf(const http::Response& response) {
  const Json body = replyBody(response);
  // Stops a missing body here, so that it is not taken for a reply whose fields are all absent.
  if (body.is_null()) throw JsonReadError("reply body is null");
  return Reply::fromJson(body);
}

// The parameters are taken by value because they then live in the coroutine frame and stay valid
// while the request is pending; references to a caller's temporaries might not.
template <typename Reply>
QCoro::Task<Reply> post(std::shared_ptr<http::HttpClient> client, QString path, Json body,
                        http::HttpClient::Extra extra = {}) {
  const http::Response response = co_await client->post(path, std::move(body), std::move(extra));
  co_return readReplyOf<Reply>(response);
}

// A bodiless call with its own "LanguageCode" header (the shared client's
// language step sets the current language over it).
template <typename Reply>
QCoro::Task<Reply> withLanguage(std::shared_ptr<http::HttpClient> client, QString method, QString path,
                                QString languageCode) {
  // Goes through fetch because the method varies, POST for a receipt and DELETE for a transaction.
  http::RequestOptions options;
  options.method = std::move(method);
  options.path = std::move(path);
  options.headers.set(QStringLiteral("LanguageCode"), languageCode);
  const http::Response response = co_await client->fetch(std::move(options));
  co_return readReplyOf<Reply>(response);
}

}  // namespace

QCoro::Task<CustomerDetailResponse> CustomerDetailService::getCustomerDetail(QString partyId,
                                                                            std::optional<QString> searchTerm,
                                                                            std::optional<int> page,
                                                                            std::optional<int> pageSize) {
  // A local copy keeps the client alive until the reply is in, even if the service is destroyed
  // meanwhile; nothing after the co_await touches the object.
  std::shared_ptr<http::HttpClient> client = client_;
  http::HttpClient::Query query{{QStringLiteral("Id"), partyId}};
  // Only an absent term is left out; a present but empty one is still sent. With page 2 and
  // neither term nor size, the query holds just Id and Page=2.
  if (searchTerm) query.emplace_back(QStringLiteral("SearchTerm"), *searchTerm);
  if (page) query.emplace_back(QStringLiteral("Page"), QString::number(*page));
  if (pageSize) query.emplace_back(QStringLiteral("PageSize"), QString::number(*pageSize));
  const http::Response response = co_await client->get(QStringLiteral("/App/Party/GetDetail"), std::move(query));
  co_return readReplyOf<CustomerDetailResponse>(response);
}

// Calls the virtual getCustomerDetail, so an override feeds this method too. Its exceptions pass
// through, which means that nullopt stands for a reply that arrived without a detail.
QCoro::Task<std::optional<CustomerDetail>> CustomerDetailService::detailOf(QString partyId) {
  const CustomerDetailResponse reply = co_await getCustomerDetail(std::move(partyId));
  // The reply's meta is dropped here, so a caller that must tell a refusal from a missing detail
  // should use getCustomerDetail.
  if (!reply.result || !reply.result->detail) co_return std::nullopt;
  co_return reply.result->detail;
}

QCoro::Task<RecordCustomerPaymentResponse> CustomerDetailService::recordCustomerPayment(
    RecordCustomerPaymentRequest request) {
  co_return co_await post<RecordCustomerPaymentResponse>(client_, QStringLiteral("/App/Party/RecordCustomerPayment"),
                                                         request.toJson());
}

// Answers with the same reply type as the bank-transfer call, so callers can treat both results
// alike.
QCoro::Task<RecordCustomerPaymentResponse> CustomerDetailService::cashRecordCustomerPayment(
    CashRecordCustomerPaymentRequest request) {
  co_return co_await post<RecordCustomerPaymentResponse>(
      client_, QStringLiteral("/App/Party/CashRecordCustomerPayment"), request.toJson());
}

QCoro::Task<AddPaymentResponse> CustomerDetailService::recordSupplierPayment(AddPaymentRequest request) {
  co_return co_await post<AddPaymentResponse>(client_, QStringLiteral("/App/Party/RecordSupplierPayment"),
                                              request.toJson());
}

// Sends no extras, so the usual handling of a 401 applies, unlike in commitInvoiceCollection,
// which later reports the outcome.
QCoro::Task<InitiateInvoiceCollectionResponse> CustomerDetailService::initiateInvoiceCollectionForCard(
    InitiateInvoiceCollectionRequest request) {
  co_return co_await post<InitiateInvoiceCollectionResponse>(
      client_, QStringLiteral("/App/Party/InitiateInvoiceCollection"), request.toJson());
}

QCoro::Task<RecordCustomerPaymentResponse> CustomerDetailService::commitInvoiceCollection(
    CommitInvoiceCollectionRequest request) {
  // An outcome is never sent again on a renewed token, nor does a refusal
  // sign the user out: the caller decides.
  http::HttpClient::Extra extra;
  // The flag belongs to this one request; a 401 then reaches the caller as a failure.
  extra.emplace(AuthInterceptor::kDisableAuthRetryKey, true);
  co_return co_await post<RecordCustomerPaymentResponse>(client_, QStringLiteral("/App/Party/CommitInvoiceCollection"),
                                                         request.toJson(), std::move(extra));
}

QCoro::Task<PrintReceiptResponse> CustomerDetailService::printReceipt(QString languageCode, QString transactionId) {
  // The id is encoded before it is joined to the path, so an id such as a/b stays one segment.
  co_return co_await withLanguage<PrintReceiptResponse>(
      client_, QStringLiteral("POST"), QStringLiteral("/App/Party/PrintReceipt/") + segment(transactionId), languageCode);
}

// Takes the transaction id first and the language second, the reverse of printReceipt. Both are
// QString, so swapped arguments would still compile.
QCoro::Task<DeleteTransactionResponse> CustomerDetailService::deleteTransaction(QString transactionId,
                                                                               QString languageCode) {
  co_return co_await withLanguage<DeleteTransactionResponse>(
      client_, QStringLiteral("DELETE"), QStringLiteral("/App/Transaction/Delete/") + segment(transactionId),
      languageCode);
}

}  // namespace oklavo
