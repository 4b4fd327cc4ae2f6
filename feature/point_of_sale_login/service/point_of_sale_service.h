#pragma once
// REST client of the sales point endpoints used at sign-in. Calls go through
// the shared client, so its base URL at the moment of the call, its
// interceptors and its time-outs apply.

#include <QCoroTask>
#include <memory>
#include <optional>

#include "core/http/http_client.h"
#include "feature/point_of_sale_login/model/point_of_sale_login_models.h"
#include "feature/point_of_sale_login/model/sales_point_identity_info.h"

namespace oklavo {

class PointOfSaleService {
 public:
  static inline const QString kLoginPath = QStringLiteral("/App/SalesPoint/LoginWithSalesPointPinCode");
  static inline const QString kIdentityInfoPath = QStringLiteral("/App/SalesPoint/GetSalesPointIdentityInfo");

  explicit PointOfSaleService(std::shared_ptr<http::HttpClient> client);
  virtual ~PointOfSaleService() = default;

  // POST with the request as JSON body, no headers of its own.
  virtual QCoro::Task<PointOfSaleLoginResponse> loginWithPinCode(PointOfSaleLoginRequest request);
  // GET with "Authorization" set to `authorization` (left out when none).
  virtual QCoro::Task<SalesPointIdentityInfoResponse> getSalesPointIdentityInfo(std::optional<QString> authorization);

 private:
  static QCoro::Task<PointOfSaleLoginResponse> login(std::shared_ptr<http::HttpClient> client, Json body);
  static QCoro::Task<SalesPointIdentityInfoResponse> identity(std::shared_ptr<http::HttpClient> client,
                                                              std::optional<QString> authorization);

  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
