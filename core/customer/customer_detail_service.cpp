#include "core/customer/customer_detail_service.h"

#include <QUrl>
#include <nlohmann/json.hpp>

#include "core/http/http_client.h"
#include "core/http/path_segment.h"
#include "core/interceptor/auth_interceptor.h"
#include "core/model/reply_body.h"

namespace oklavo {

namespace {

// The transaction id as one path segment: an id holding "/", "?" or "#"
// cannot reach another endpoint.
QString segment(const QString& id) { return http::pathSegment(id); }

template <typename Reply>
Reply readReplyOf(const http::Response& response) {
  const Json body = replyBody(response);
  if (body.is_null()) throw JsonReadError("reply body is null");
  return Reply::fromJson(body);
}

}  // namespace

QCoro::Task<CustomerDetailResponse> CustomerDetailService::getCustomerDetail(QString partyId,
                                                                            std::optional<QString> searchTerm,
                                                                            std::optional<int> page,
                                                                            std::optional<int> pageSize) {
  std::shared_ptr<http::HttpClient> client = client_;
  http::HttpClient::Query query{{QStringLiteral("Id"), partyId}};
  if (searchTerm) query.emplace_back(QStringLiteral("SearchTerm"), *searchTerm);
  if (page) query.emplace_back(QStringLiteral("Page"), QString::number(*page));
  if (pageSize) query.emplace_back(QStringLiteral("PageSize"), QString::number(*pageSize));
  const http::Response response = co_await client->get(QStringLiteral("/App/Party/GetDetail"), std::move(query));
  co_return readReplyOf<CustomerDetailResponse>(response);
}

QCoro::Task<std::optional<CustomerDetail>> CustomerDetailService::detailOf(QString partyId) {
  const CustomerDetailResponse reply = co_await getCustomerDetail(std::move(partyId));
  if (!reply.result || !reply.result->detail) co_return std::nullopt;
  co_return reply.result->detail;
}

QCoro::Task<RecordCustomerPaymentResponse> CustomerDetailService::recordCustomerPayment(
    RecordCustomerPaymentRequest request) {
  std::shared_ptr<http::HttpClient> client = client_;
  const http::Response response =
      co_await client->post(QStringLiteral("/App/Party/RecordCustomerPayment"), request.toJson());
  co_return readReplyOf<RecordCustomerPaymentResponse>(response);
}

QCoro::Task<RecordCustomerPaymentResponse> CustomerDetailService::cashRecordCustomerPayment(
    CashRecordCustomerPaymentRequest request) {
  std::shared_ptr<http::HttpClient> client = client_;
  const http::Response response =
      co_await client->post(QStringLiteral("/App/Party/CashRecordCustomerPayment"), request.toJson());
  co_return readReplyOf<RecordCustomerPaymentResponse>(response);
}

QCoro::Task<AddPaymentResponse> CustomerDetailService::recordSupplierPayment(AddPaymentRequest request) {
  std::shared_ptr<http::HttpClient> client = client_;
  const http::Response response =
      co_await client->post(QStringLiteral("/App/Party/RecordSupplierPayment"), request.toJson());
  co_return readReplyOf<AddPaymentResponse>(response);
}

QCoro::Task<InitiateInvoiceCollectionResponse> CustomerDetailService::initiateInvoiceCollectionForCard(
    InitiateInvoiceCollectionRequest request) {
  std::shared_ptr<http::HttpClient> client = client_;
  const http::Response response =
      co_await client->post(QStringLiteral("/App/Party/InitiateInvoiceCollection"), request.toJson());
  co_return readReplyOf<InitiateInvoiceCollectionResponse>(response);
}

QCoro::Task<RecordCustomerPaymentResponse> CustomerDetailService::commitInvoiceCollection(
    CommitInvoiceCollectionRequest request) {
  std::shared_ptr<http::HttpClient> client = client_;
  http::HttpClient::Extra extra{{AuthInterceptor::kDisableAuthRetryKey, true}};
  const http::Response response =
      co_await client->post(QStringLiteral("/App/Party/CommitInvoiceCollection"), request.toJson(), std::move(extra));
  co_return readReplyOf<RecordCustomerPaymentResponse>(response);
}

QCoro::Task<PrintReceiptResponse> CustomerDetailService::printReceipt(QString languageCode, QString transactionId) {
  std::shared_ptr<http::HttpClient> client = client_;
  http::RequestOptions options;
  options.method = QStringLiteral("POST");
  options.path = QStringLiteral("/App/Party/PrintReceipt/") + segment(transactionId);
  options.headers.set(QStringLiteral("LanguageCode"), languageCode);
  const http::Response response = co_await client->fetch(std::move(options));
  co_return readReplyOf<PrintReceiptResponse>(response);
}

QCoro::Task<DeleteTransactionResponse> CustomerDetailService::deleteTransaction(QString transactionId,
                                                                               QString languageCode) {
  std::shared_ptr<http::HttpClient> client = client_;
  http::RequestOptions options;
  options.method = QStringLiteral("DELETE");
  options.path = QStringLiteral("/App/Transaction/Delete/") + segment(transactionId);
  options.headers.set(QStringLiteral("LanguageCode"), languageCode);
  const http::Response response = co_await client->fetch(std::move(options));
  co_return readReplyOf<DeleteTransactionResponse>(response);
}

}  // namespace oklavo
