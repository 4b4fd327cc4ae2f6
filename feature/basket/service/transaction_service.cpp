/*
 * Turns each basket or sale operation into one HTTP request and the JSON reply into a typed
 * record. A public method builds the path, query and body, then hands them to send, which passes
 * them to the shared client. Operations answering with a BasketResponse go through basketCall;
 * those with another answer type or a query call send themselves. Replies that are parsed pass
 * through objectBody before a fromJson reader sees them. Calls keep no state between them, so the
 * order in which a sale's steps are made is up to the caller.
 */
#include "feature/basket/service/transaction_service.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/http/path_segment.h"
#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The basket engine reads the error code of a refusal's envelope (a missing
// basket is looked up again, an unsettled sale is named in the refusal).
const std::vector<int> kReadEnvelope{400, 403, 404, 409, 422};
// The calls this source makes.
const RestCalls kBasketCalls{
    {QStringLiteral("GET"), QStringLiteral("/App/Basket/GetActiveBasket"), kReadEnvelope},
    {QStringLiteral("GET"), QStringLiteral("/App/Basket/GetBasket/{basketId}"), kReadEnvelope},
    {QStringLiteral("POST"), QStringLiteral("/App/Basket/AddBasketItem"), kReadEnvelope},
    {QStringLiteral("DELETE"), QStringLiteral("/App/Basket/DeleteBasketItem/{basketId}/{lineId}"), kReadEnvelope},
    {QStringLiteral("PUT"), QStringLiteral("/App/Basket/UpdateQuantity"), kReadEnvelope},
    {QStringLiteral("PUT"), QStringLiteral("/App/Basket/UpdatePrice"), kReadEnvelope},
    {QStringLiteral("DELETE"), QStringLiteral("/App/Basket/CancelBasket/{basketId}"), kReadEnvelope},
    {QStringLiteral("PUT"), QStringLiteral("/App/Basket/ApplyDiscount"), kReadEnvelope},
    {QStringLiteral("PUT"), QStringLiteral("/App/Basket/ApplyProductDiscount"), kReadEnvelope},
    {QStringLiteral("POST"), QStringLiteral("/App/Basket/SetLineComplimentary"), kReadEnvelope},
    {QStringLiteral("POST"), QStringLiteral("/App/Basket/UpdateLineNote"), kReadEnvelope},
    {QStringLiteral("POST"), QStringLiteral("/App/Basket/UpdateBasketNote"), kReadEnvelope},
    {QStringLiteral("PUT"), QStringLiteral("/App/Basket/ParkBasket"), kReadEnvelope},
    {QStringLiteral("GET"), QStringLiteral("/App/Basket/ListParkingBaskets"), kReadEnvelope},
    {QStringLiteral("PUT"), QStringLiteral("/App/Basket/ActivateParkingBasket"), kReadEnvelope},
    {QStringLiteral("DELETE"), QStringLiteral("/App/Basket/DeleteParkingBasket"), kReadEnvelope},
    {QStringLiteral("POST"), QStringLiteral("/App/Basket/ConvertBasketToDraft/{basketId}"), kReadEnvelope},
    {QStringLiteral("POST"), QStringLiteral("/App/Sale/StartSale"), kReadEnvelope},
    // No envelope of its is read: a refused list is no empty one.
    {QStringLiteral("GET"), QStringLiteral("/App/Sale/ListPendingPaymentSales")},
    {QStringLiteral("POST"), QStringLiteral("/App/Sale/ForeignSaleModalOpened"), kReadEnvelope},
};
}  // namespace

namespace {
// The verbs are constants shared by all calls and passed by value, so a call copies the string and
// the std::move further down only empties that copy.
const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
const QString kPut = QStringLiteral("PUT");
const QString kDelete = QStringLiteral("DELETE");
}  // namespace

// The client must not be null, as send dereferences it without a check. Shared ownership lets
// other services use the same client.
TransactionService::TransactionService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}

// Wraps the shared encoder so that a refused id is reported under this class's name. Every id
// placed in a path has to go through here before it is joined to the path, because after joining,
// a "/" from the id looks like a separator.
QString TransactionService::pathSegment(const QString& id) {
  try {
    return http::pathSegment(id);
  } catch (const std::invalid_argument&) {
    // Keeps the exception type, so callers catching std::invalid_argument still match, and quotes
    // the id: for ".." the text reads TransactionService: ".." is not an id.
    throw std::invalid_argument("TransactionService: \"" + id.toStdString() + "\" is not an id");
  }
}

// The one place where a request reaches the client. Parameters are taken by value because a
// coroutine may outlive the caller's temporaries; references could dangle once it suspends. The
// status is not looked at here, that is left to objectBody or judgeReply.
QCoro::Task<http::Response> TransactionService::send(QString method, QString path, Authorization authorization,
                                                     std::optional<Json> body, http::HttpClient::Query query) {
  http::RequestOptions request;
  request.method = std::move(method);
  request.path = std::move(path);
  request.query = std::move(query);
  // Tests presence, not content: an authorization holding an empty string still sets the header,
  // while std::nullopt leaves it out.
  if (authorization) request.headers.set(QStringLiteral("Authorization"), *authorization);
  request.body = std::move(body);
  co_return co_await client_->fetch(std::move(request));
}

// Gate between the raw answer and the fromJson readers, which can therefore count on getting an
// object. An array such as [] or a bare number is refused just like a missing body.
Json TransactionService::objectBody(const http::Response& response) {
  // Judged before the body is parsed, so a failure raised here reaches the caller instead of the
  // less telling BadResponse below.
  judgeReply(response);
  auto body = response.json();
  // The presence test must come first, since is_object would otherwise dereference an empty
  // result. The failure carries both request and response, so a handler can still see what was
  // asked and answered.
  if (!body || !body->is_object()) {
    throw http::HttpFailure(http::FailureKind::BadResponse, response.request, response,
                            QStringLiteral("answer body is not a JSON object"));
  }
  // Moves the parsed tree out of the local wrapper, which spares a deep copy of a large basket.
  return std::move(*body);
}

// Common path of the operations whose answer is a basket. It takes no query, so a call needing
// query parameters has to use send directly.
QCoro::Task<BasketResponse> TransactionService::basketCall(QString method, QString path, Authorization authorization,
                                                           std::optional<Json> body) {
  http::HttpClient::Query noQuery;
  // The response is kept in a named local because objectBody takes it by reference and copies it
  // into any failure it throws.
  const http::Response response =
      co_await send(std::move(method), std::move(path), std::move(authorization), std::move(body), std::move(noQuery));
  co_return BasketResponse::fromJson(objectBody(response));
}

// Not a coroutine itself: it returns basketCall's task as is, which works because nothing here
// needs to live past the call.
QCoro::Task<BasketResponse> TransactionService::getActiveBasket(Authorization authorization) {
  return basketCall(kGet, QStringLiteral("/App/Basket/GetActiveBasket"), std::move(authorization), std::nullopt);
}

// A coroutine, unlike getActiveBasket, so an id refused by pathSegment surfaces when the task is
// awaited rather than at the call itself. The path is complete before basketCall runs, hence no
// request leaves for such an id.
QCoro::Task<BasketResponse> TransactionService::getBasket(Authorization authorization, QString basketId) {
  const QString path = QStringLiteral("/App/Basket/GetBasket/") + pathSegment(basketId);
  std::optional<Json> noBody;
  co_return co_await basketCall(kGet, path, std::move(authorization), std::move(noBody));
}

// The record is turned into JSON before basketCall starts, so the request object need not survive
// until the answer arrives.
QCoro::Task<BasketResponse> TransactionService::addBasketItem(Authorization authorization, AddBasketItemRequest request) {
  return basketCall(kPost, QStringLiteral("/App/Basket/AddBasketItem"), std::move(authorization), request.toJson());
}

// Both ids travel in the path and no body is sent. If either id is refused, the whole call fails
// before sending.
QCoro::Task<BasketResponse> TransactionService::deleteBasketItem(Authorization authorization, QString basketId,
                                                                 QString lineId) {
  // Each id is encoded on its own and the slash added afterwards, so it stays the only separator
  // between them: basket "7" and line "a/b" give /App/Basket/DeleteBasketItem/7/a%2Fb.
  const QString path =
      QStringLiteral("/App/Basket/DeleteBasketItem/") + pathSegment(basketId) + QLatin1Char('/') + pathSegment(lineId);
  std::optional<Json> noBody;
  co_return co_await basketCall(kDelete, path, std::move(authorization), std::move(noBody));
}

QCoro::Task<BasketResponse> TransactionService::updateQuantity(Authorization authorization,
                                                               UpdateQuantityRequest request) {
  return basketCall(kPut, QStringLiteral("/App/Basket/UpdateQuantity"), std::move(authorization), request.toJson());
}

QCoro::Task<BasketResponse> TransactionService::updatePrice(Authorization authorization, UpdatePriceRequest request) {
  return basketCall(kPut, QStringLiteral("/App/Basket/UpdatePrice"), std::move(authorization), request.toJson());
}

// Same pattern as getBasket, but with DELETE: the basket is named by the path alone.
QCoro::Task<BasketResponse> TransactionService::cancelBasket(Authorization authorization, QString basketId) {
  const QString path = QStringLiteral("/App/Basket/CancelBasket/") + pathSegment(basketId);
  std::optional<Json> noBody;
  co_return co_await basketCall(kDelete, path, std::move(authorization), std::move(noBody));
}

QCoro::Task<BasketResponse> TransactionService::applyDiscount(Authorization authorization, ApplyDiscountRequest request) {
  return basketCall(kPut, QStringLiteral("/App/Basket/ApplyDiscount"), std::move(authorization), request.toJson());
}

// Takes ready-made JSON instead of a request record, so no toJson step shapes or checks the
// fields; the caller answers for their names and types.
QCoro::Task<BasketResponse> TransactionService::applyProductDiscount(Authorization authorization, Json body) {
  return basketCall(kPut, QStringLiteral("/App/Basket/ApplyProductDiscount"), std::move(authorization),
                    std::move(body));
}

QCoro::Task<BasketResponse> TransactionService::setLineComplimentary(Authorization authorization,
                                                                     SetLineComplimentaryRequest request) {
  return basketCall(kPost, QStringLiteral("/App/Basket/SetLineComplimentary"), std::move(authorization),
                    request.toJson());
}

QCoro::Task<BasketResponse> TransactionService::updateLineNote(Authorization authorization,
                                                               UpdateLineNoteRequest request) {
  return basketCall(kPost, QStringLiteral("/App/Basket/UpdateLineNote"), std::move(authorization), request.toJson());
}

QCoro::Task<BasketResponse> TransactionService::updateBasketNote(Authorization authorization,
                                                                 UpdateBasketNoteRequest request) {
  return basketCall(kPost, QStringLiteral("/App/Basket/UpdateBasketNote"), std::move(authorization),
                    request.toJson());
}

QCoro::Task<BasketResponse> TransactionService::parkBasket(Authorization authorization, ParkBasketRequest request) {
  return basketCall(kPut, QStringLiteral("/App/Basket/ParkBasket"), std::move(authorization), request.toJson());
}

// Calls send directly because it needs a query and reads a different answer type than basketCall.
QCoro::Task<ParkingBasketsResponse> TransactionService::listParkingBaskets(std::optional<QString> searchTerm,
                                                                           std::optional<int> page,
                                                                           std::optional<int> pageSize) {
  http::HttpClient::Query query;
  // Presence decides, not value: a page of 0 is sent as "0" and an empty search term is sent as
  // well. With term "tea", page 2 and no page size, the query holds searchTerm=tea and page=2.
  if (searchTerm) query.emplace_back(QStringLiteral("searchTerm"), *searchTerm);
  if (page) query.emplace_back(QStringLiteral("page"), QString::number(*page));
  if (pageSize) query.emplace_back(QStringLiteral("pageSize"), QString::number(*pageSize));
  const QString path = QStringLiteral("/App/Basket/ListParkingBaskets");
  std::optional<QString> noHeader;
  std::optional<Json> noBody;
  const http::Response response = co_await send(kGet, path, std::move(noHeader), std::move(noBody), std::move(query));
  co_return ParkingBasketsResponse::fromJson(objectBody(response));
}

QCoro::Task<BasketResponse> TransactionService::activateParkingBasket(Authorization authorization,
                                                                      ActivateParkingBasketRequest request) {
  return basketCall(kPut, QStringLiteral("/App/Basket/ActivateParkingBasket"), std::move(authorization),
                    request.toJson());
}

// The id is a query value here, so pathSegment is not involved and its refusal of "." and ".."
// does not apply to this call.
QCoro::Task<DeleteParkingBasketResponse> TransactionService::deleteParkingBasket(Authorization authorization,
                                                                                 QString basketId) {
  http::HttpClient::Query query;
  query.emplace_back(QStringLiteral("BasketId"), basketId);
  const QString path = QStringLiteral("/App/Basket/DeleteParkingBasket");
  std::optional<Json> noBody;
  const http::Response response = co_await send(kDelete, path, std::move(authorization), std::move(noBody), std::move(query));
  co_return DeleteParkingBasketResponse::fromJson(objectBody(response));
}

// Combines both ways of passing data: the basket id in the path, the remaining details as JSON
// body. The id is encoded first, so a refused one ends the call before the record is serialized.
QCoro::Task<ConvertBasketToDraftResponse> TransactionService::convertBasketToDraft(
    Authorization authorization, QString basketId, ConvertBasketToDraftRequest request) {
  const QString path = QStringLiteral("/App/Basket/ConvertBasketToDraft/") + pathSegment(basketId);
  std::optional<Json> body = request.toJson();
  http::HttpClient::Query noQuery;
  const http::Response response = co_await send(kPost, path, std::move(authorization), std::move(body), std::move(noQuery));
  co_return ConvertBasketToDraftResponse::fromJson(objectBody(response));
}

// The sale's details are all in the body; the path is fixed, so no id check can fail here.
QCoro::Task<StartSaleResponse> TransactionService::startSale(Authorization authorization, StartSaleRequest request) {
  const QString path = QStringLiteral("/App/Sale/StartSale");
  std::optional<Json> body = request.toJson();
  http::HttpClient::Query noQuery;
  const http::Response response = co_await send(kPost, path, std::move(authorization), std::move(body), std::move(noQuery));
  co_return StartSaleResponse::fromJson(objectBody(response));
}

// A failure is thrown rather than turned into an empty result, so a caller can tell "no pending
// sales" from "could not be read".
QCoro::Task<ListPendingPaymentSalesResponse> TransactionService::listPendingPaymentSales(Authorization authorization) {
  const QString path = QStringLiteral("/App/Sale/ListPendingPaymentSales");
  std::optional<Json> noBody;
  http::HttpClient::Query noQuery;
  const http::Response response = co_await send(kGet, path, std::move(authorization), std::move(noBody), std::move(noQuery));
  co_return ListPendingPaymentSalesResponse::fromJson(objectBody(response));
}

// The only call without a result record. It skips objectBody, so an answer without a JSON object
// does not raise this class's BadResponse.
QCoro::Task<void> TransactionService::foreignSaleModalOpened(Authorization authorization,
                                                             ForeignSaleModalOpenedRequest request) {
  const QString path = QStringLiteral("/App/Sale/ForeignSaleModalOpened");
  std::optional<Json> body = request.toJson();
  http::HttpClient::Query noQuery;
  // Awaiting and judging the reply still matters though nothing is returned: this is how a failure
  // gets to the caller.
  judgeReply(co_await send(kPost, path, std::move(authorization), std::move(body), std::move(noQuery)));
}

}  // namespace oklavo
