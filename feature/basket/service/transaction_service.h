#pragma once
// REST client of the back-end's basket and sale-start endpoints. It holds
// nothing but the shared HTTP client; every method sends one request and
// reads the answer with the answer record's reader.
//
// The "Authorization" header is sent only when a value is given. Ids placed
// in a path are percent-encoded as one path segment each, so an id holding
// "/", "?" or "%" cannot reach another endpoint, and "." or ".." is refused. Failures reach the caller
// unchanged: transport failures and the statuses the HTTP client refuses as
// `http::HttpFailure`, an answer whose body is missing or not a JSON object
// as `http::HttpFailure(BadResponse)` carrying that answer, and an unreadable
// body as `JsonReadError`. Answers with any other status are returned; the
// caller judges them by their meta.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "core/http/http_client.h"
#include "core/model/foreign_sale_modal_opened_request.h"
#include "core/model/pending_payment_sales.h"
#include "feature/basket/model/basket_requests.h"
#include "feature/basket/model/basket_response.h"
#include "feature/basket/model/parking_baskets_response.h"
#include "feature/basket/model/set_line_complimentary_request.h"
#include "feature/basket/model/start_sale_request.h"
#include "feature/basket/model/start_sale_response.h"
#include "feature/basket/model/update_basket_note_request.h"
#include "feature/basket/model/update_line_note_request.h"

namespace oklavo {

class TransactionService {
 public:
  // The value of the "Authorization" header, or none to send none.
  using Authorization = std::optional<QString>;

  explicit TransactionService(std::shared_ptr<http::HttpClient> client);

  QCoro::Task<BasketResponse> getActiveBasket(Authorization authorization);
  QCoro::Task<BasketResponse> getBasket(Authorization authorization, QString basketId);
  QCoro::Task<BasketResponse> addBasketItem(Authorization authorization, AddBasketItemRequest request);
  QCoro::Task<BasketResponse> deleteBasketItem(Authorization authorization, QString basketId, QString lineId);
  QCoro::Task<BasketResponse> updateQuantity(Authorization authorization, UpdateQuantityRequest request);
  QCoro::Task<BasketResponse> updatePrice(Authorization authorization, UpdatePriceRequest request);
  QCoro::Task<BasketResponse> cancelBasket(Authorization authorization, QString basketId);
  QCoro::Task<BasketResponse> applyDiscount(Authorization authorization, ApplyDiscountRequest request);
  // Sends a copy of `body`.
  QCoro::Task<BasketResponse> applyProductDiscount(Authorization authorization, Json body);
  QCoro::Task<BasketResponse> setLineComplimentary(Authorization authorization, SetLineComplimentaryRequest request);
  QCoro::Task<BasketResponse> updateLineNote(Authorization authorization, UpdateLineNoteRequest request);
  QCoro::Task<BasketResponse> updateBasketNote(Authorization authorization, UpdateBasketNoteRequest request);
  QCoro::Task<BasketResponse> parkBasket(Authorization authorization, ParkBasketRequest request);
  // Query "searchTerm", "page", "pageSize", absent values left out; no header.
  QCoro::Task<ParkingBasketsResponse> listParkingBaskets(std::optional<QString> searchTerm, std::optional<int> page,
                                                         std::optional<int> pageSize);
  QCoro::Task<BasketResponse> activateParkingBasket(Authorization authorization, ActivateParkingBasketRequest request);
  // The id goes in the query parameter "BasketId".
  QCoro::Task<DeleteParkingBasketResponse> deleteParkingBasket(Authorization authorization, QString basketId);
  QCoro::Task<ConvertBasketToDraftResponse> convertBasketToDraft(Authorization authorization, QString basketId,
                                                                 ConvertBasketToDraftRequest request);
  QCoro::Task<StartSaleResponse> startSale(Authorization authorization, StartSaleRequest request);
  QCoro::Task<ListPendingPaymentSalesResponse> listPendingPaymentSales(Authorization authorization);
  // Completes once an answer arrived, whatever its body.
  QCoro::Task<void> foreignSaleModalOpened(Authorization authorization, ForeignSaleModalOpenedRequest request);

  // One path segment: everything but the unreserved characters
  // percent-encoded ("a/b" -> "a%2Fb"). Throws std::invalid_argument for
  // "." and "..", which would be resolved as dot segments; the calls taking
  // ids fail with it before sending anything.
  static QString pathSegment(const QString& id);

 private:
  QCoro::Task<http::Response> send(QString method, QString path, Authorization authorization,
                                   std::optional<Json> body, http::HttpClient::Query query);
  // The answer's JSON object; throws for a missing or non-object body.
  static Json objectBody(const http::Response& response);
  QCoro::Task<BasketResponse> basketCall(QString method, QString path, Authorization authorization,
                                         std::optional<Json> body);

  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
