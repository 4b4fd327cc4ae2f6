#pragma once
// Builds the sales point requests and adds the till token where one is needed.
// Failures pass to the caller unchanged.

#include <QCoroTask>
#include <memory>
#include <stdexcept>

#include "feature/point_of_sale_login/service/point_of_sale_service.h"

namespace oklavo {

class TokenCache;

// No till token is stored ("POS token bulunamadı"); no request was made.
class PosTokenMissingError : public std::runtime_error {
 public:
  PosTokenMissingError() : std::runtime_error("POS token bulunamadı") {}
};

class PointOfSaleRepository {
 public:
  PointOfSaleRepository(std::shared_ptr<PointOfSaleService> service, std::shared_ptr<TokenCache> tokenCache);

  QCoro::Task<PointOfSaleLoginResponse> loginWithPinCode(QString pinCode, QString salesPointId);
  // With "Authorization: Bearer <till token>"; throws `PosTokenMissingError`
  // at once when no till token is stored.
  QCoro::Task<SalesPointIdentityInfoResponse> getSalesPointIdentityInfo();

 private:
  std::shared_ptr<PointOfSaleService> service_;
  std::shared_ptr<TokenCache> tokenCache_;
};

}  // namespace oklavo
