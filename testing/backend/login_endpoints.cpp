/*
 * Turns sign-in requests into calls on the server's session store and builds the answers. A PIN
 * login checks till token, body, user, lock and PIN in that order before it issues a session; a
 * refresh trades its token for a new session, and a logout ends one. Both logins answer through
 * the same userData, so a renewed session has the same fields as a fresh one. The handlers share
 * one SimSessions by reference and ask the server for its data on each request.
 */
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sim_integration.h"

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

bool isText(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string();
}

SimResponse loginUnauthorized() {
  return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, QStringLiteral("Yetkisiz erişim"));
}

// Permissions start as an explicit array, so a user without permissions is answered with [] and
// not null.
Json userData(const SimData& data, const SimUser& user, const SimUserSession& session) {
  Json permissions = Json::array();
  for (const QString& key : user.permissions) permissions.push_back(toJson(key));
  Json result = Json::object();
  result["token"] = toJson(session.token);
  result["refreshToken"] = toJson(session.refreshToken);
  result["salesPointType"] = "Standalone";
  result["posIntegrationType"] = posIntegrationValue(data.salesPoint.posIntegrationType);
  result["expiresIn"] = session.expiresIn;
  result["permissions"] = std::move(permissions);
  result["businessType"] = toJson(data.salesPoint.businessType);
  result["user"] = {{"id", toJson(user.id)}, {"name", toJson(user.name)}, {"imageUrl", nullptr}};
  result["salesPoint"] = {{"name", toJson(data.salesPoint.name)}, {"number", toJson(data.salesPoint.number)}};
  return result;
}

}  // namespace

void registerLoginEndpoints(BackendServer& server) {
  SimSessions& sessions = SimSessions::of(server);
  BackendServer* srv = &server;

  server.route("POST", "/App/User/PinLogin", [srv, &sessions](const SimRequest& request) {
    const std::optional<QString> bearer = SimSessions::bearer(request);
    if (!bearer || !sessions.isTillToken(*bearer)) return loginUnauthorized();
    // A request without JSON becomes a JSON null here, which fails the is_object test below and
    // ends in the 400.
    const Json body = request.json.value_or(Json());
    // The contains test must come before the const operator[], which may not be called with an
    // absent key.
    if (!body.is_object() || !isText(body, "userId") || !isText(body, "pinCode") || !isText(body, "clientType") ||
        !isText(body, "deviceSerial") || !body.contains("haveRefreshToken") || !body["haveRefreshToken"].is_boolean()) {
      return SimResponse::refusal(QStringLiteral("Error.ValidationFailed"), 400, QStringLiteral("Geçersiz istek"));
    }
    const SimData& data = srv->data();
    const SimUser* user = data.findUser(toQString(body["userId"]));
    if (!user) return SimResponse::refusal(QStringLiteral("Error.UserNotFound"), 400, QStringLiteral("Kullanıcı yok"));
    // The lock is asked before the PIN is compared, so even the right PIN gets the 429 while the
    // lock lasts.
    if (const std::optional<int> wait = sessions.lockedFor(user->id)) {
      return SimResponse::refusal(QString(), 429, QStringLiteral("Çok fazla deneme"))
          .withHeader("Retry-After", QByteArray::number(*wait));
    }
    if (toQString(body["pinCode"]) != user->pinCode) {
      sessions.noteWrongPin(user->id);
      return SimResponse::refusal(QStringLiteral("Error.IncorrectPinCode"), 400, QStringLiteral("PIN hatalı"));
    }
    sessions.noteGoodPin(user->id);
    return SimResponse::envelope(userData(data, *user, sessions.issueUserSession(user->id)));
  });

  server.route("POST", "/App/User/PinRefreshLogin", [srv, &sessions](const SimRequest& request) {
    const Json body = request.json.value_or(Json());
    // A malformed body gets the same 401 as a token that cannot be renewed, unlike PinLogin, which
    // answers a bad body with 400.
    if (!body.is_object() || !isText(body, "refreshToken")) return loginUnauthorized();
    const std::optional<SimUserSession> session = sessions.renew(toQString(body["refreshToken"]));
    if (!session) return loginUnauthorized();
    const SimUser* user = srv->data().findUser(session->userId);
    if (!user) return loginUnauthorized();
    return SimResponse::envelope(userData(srv->data(), *user, *session));
  });

  server.route("POST", "/App/User/LogoutApp", [&sessions](const SimRequest& request) {
    const std::optional<QString> bearer = SimSessions::bearer(request);
    if (!bearer || !sessions.endUserSession(*bearer)) return loginUnauthorized();
    return SimResponse::envelope(nullptr);
  });
}

}  // namespace oklavo::sim
