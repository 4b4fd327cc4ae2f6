/*
 * Sends the two sign-in requests through the shared HTTP client and parses the reply bodies into
 * models. The public methods are thin: each hands its own copy of the client pointer to a static
 * coroutine that does the work. That way a request in flight does not depend on the service object
 * still existing.
 */
#include "feature/point_of_sale_login/service/point_of_sale_service.h"

#include <nlohmann/json.hpp>

#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes; their callers read the status and
// code of a refusal's envelope.
const RestCalls kTillSignInCalls{
    {QStringLiteral("POST"), QStringLiteral("/App/SalesPoint/LoginWithSalesPointPinCode"), {400, 403, 404, 409, 422}},
    {QStringLiteral("GET"), QStringLiteral("/App/SalesPoint/GetSalesPointIdentityInfo"), {400, 403, 404, 409, 422}},
};
}  // namespace

PointOfSaleService::PointOfSaleService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}

// Static and with by-value parameters: the coroutine frame owns the client and the body across the
// suspension, and there is no `this` to outlive.
QCoro::Task<PointOfSaleLoginResponse> PointOfSaleService::login(std::shared_ptr<http::HttpClient> client, Json body) {
  const http::Response response = co_await client->post(kLoginPath, std::move(body));
  co_return PointOfSaleLoginResponse::fromJson(replyBody(response));
}

QCoro::Task<PointOfSaleLoginResponse> PointOfSaleService::loginWithPinCode(PointOfSaleLoginRequest request) {
  return login(client_, request.toJson());
}

QCoro::Task<SalesPointIdentityInfoResponse> PointOfSaleService::identity(std::shared_ptr<http::HttpClient> client,
                                                                         std::optional<QString> authorization) {
  http::RequestOptions request;
  request.method = QStringLiteral("GET");
  request.path = kIdentityInfoPath;
  // The header is set only when a value was given; the caller supplies the whole value, "Bearer "
  // included.
  if (authorization) request.headers.set(QStringLiteral("Authorization"), *authorization);
  const http::Response response = co_await client->fetch(std::move(request));
  co_return SalesPointIdentityInfoResponse::fromJson(replyBody(response));
}

QCoro::Task<SalesPointIdentityInfoResponse> PointOfSaleService::getSalesPointIdentityInfo(
    std::optional<QString> authorization) {
  return identity(client_, std::move(authorization));
}

}  // namespace oklavo
