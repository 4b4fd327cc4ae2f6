#pragma once
// REST client of the user sign-in and token renewal. Sets no headers or
// options of its own: the shared client's interceptors add the bearer token,
// language and correlation id, and leave a 401 on these paths to the caller.

#include <QCoroTask>
#include <memory>

#include "core/http/http_client.h"
#include "core/model/api_result.h"
#include "core/model/user_data.h"
#include "core/model/user_login_request.h"

namespace oklavo {

class UserLoginService {
 public:
  static inline const QString kPinLoginPath = QStringLiteral("/App/User/PinLogin");
  static inline const QString kPinRefreshLoginPath = QStringLiteral("/App/User/PinRefreshLogin");

  explicit UserLoginService(std::shared_ptr<http::HttpClient> client);
  virtual ~UserLoginService() = default;

  // POST /App/User/PinLogin with the request as JSON body. Throws
  // `http::HttpFailure` for 401, 429, 500 and above and transport failures,
  // `JsonReadError` for a reply without a readable envelope.
  virtual QCoro::Task<ApiResult<UserData>> pinLogin(UserLoginRequest request);
  // POST /App/User/PinRefreshLogin with {"refreshToken"}; fails as `pinLogin`.
  virtual QCoro::Task<ApiResult<UserData>> pinRefreshLogin(RefreshLoginRequest request);

  // The reader of both replies.
  static ApiResult<UserData> readReply(const Json& body);

 private:
  static QCoro::Task<ApiResult<UserData>> post(std::shared_ptr<http::HttpClient> client, QString path, Json body);

  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
