/*
 * Passes sign-in calls on to the service: the PIN login goes out without a token, while the
 * identity query first needs the stored till token.
 */
#include "feature/point_of_sale_login/repository/point_of_sale_repository.h"

#include "core/cache/token_cache.h"

namespace oklavo {

PointOfSaleRepository::PointOfSaleRepository(std::shared_ptr<PointOfSaleService> service,
                                             std::shared_ptr<TokenCache> tokenCache)
    : service_(std::move(service)), tokenCache_(std::move(tokenCache)) {}

QCoro::Task<PointOfSaleLoginResponse> PointOfSaleRepository::loginWithPinCode(QString pinCode, QString salesPointId) {
  // The request takes the sales point number first, the reverse of this method's parameters; both
  // are strings, so a swap would still compile.
  return service_->loginWithPinCode(PointOfSaleLoginRequest{std::move(salesPointId), std::move(pinCode)});
}

QCoro::Task<SalesPointIdentityInfoResponse> PointOfSaleRepository::getSalesPointIdentityInfo() {
  // Everything of `this` is read before the first suspension.
  const std::shared_ptr<PointOfSaleService> service = service_;
  const std::optional<QString> token = tokenCache_->posToken();
  // Thrown inside a coroutine, so the caller meets it when awaiting the task.
  if (!token || token->isEmpty()) throw PosTokenMissingError();
  co_return co_await service->getSalesPointIdentityInfo(QStringLiteral("Bearer ") + *token);
}

}  // namespace oklavo
