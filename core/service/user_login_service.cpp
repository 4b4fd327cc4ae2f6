/*
 * Sends the PIN sign-in and the token renewal as JSON posts. Both go through one static coroutine,
 * which unwraps the reply body and reads it as an envelope around the user data.
 */
#include "core/service/user_login_service.h"

#include <nlohmann/json.hpp>

#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes; their callers read the status and
// code of a refusal's envelope.
const RestCalls kPinLoginCalls{
    {QStringLiteral("POST"), QStringLiteral("/App/User/PinLogin"), {400, 403, 404, 409, 422}},
    {QStringLiteral("POST"), QStringLiteral("/App/User/PinRefreshLogin"), {400, 403, 404, 409, 422}},
};
}  // namespace

UserLoginService::UserLoginService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}

ApiResult<UserData> UserLoginService::readReply(const Json& body) {
  return ApiResult<UserData>::fromJson(body, [](const Json& payload) { return UserData::fromJson(payload); });
}

// Static, with everything taken by value: the running call holds the client itself and does not
// depend on the service or the caller's arguments staying alive.
QCoro::Task<ApiResult<UserData>> UserLoginService::post(std::shared_ptr<http::HttpClient> client, QString path,
                                                        Json body) {
  const http::Response response = co_await client->post(path, std::move(body));
  co_return readReply(replyBody(response));
}

QCoro::Task<ApiResult<UserData>> UserLoginService::pinLogin(UserLoginRequest request) {
  return post(client_, kPinLoginPath, request.toJson());
}

// Not a coroutine itself: the request is turned into JSON before the call starts, so it may end
// with this function.
QCoro::Task<ApiResult<UserData>> UserLoginService::pinRefreshLogin(RefreshLoginRequest request) {
  return post(client_, kPinRefreshLoginPath, request.toJson());
}

}  // namespace oklavo
