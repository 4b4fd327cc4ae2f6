/*
 * Signs a sales point in by number and PIN, then serves its identity and its user list to a holder
 * of the resulting till token. The sign-in handler has the token issued by the server's
 * SimSessions, and the two read handlers check it there through hasTillToken before they look at
 * the seed data. That data is fetched through the server at each request, not copied at
 * registration. Sign-in and identity answers share camelMeta, while the user list and the 401 of
 * the reads use the general SimResponse builders.
 */
#include "testing/backend/sales_point_endpoints.h"
#include "testing/backend/sim_integration.h"

#include <QDateTime>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

Json camelMeta(int statusCode, const QString& errorCode, Json messages) {
  Json meta = Json::object();
  meta["responseDateTime"] = toJson(QDateTime::currentDateTime().toOffsetFromUtc(
                                                                   QDateTime::currentDateTime().offsetFromUtc())
                                        .toString(Qt::ISODateWithMs));
  meta["elapsedTime"] = "00:00:00.0000000";
  meta["statusCode"] = statusCode;
  meta["messages"] = std::move(messages);
  // An empty code is written as a JSON null, so the key is present in each reply; the wrong-PIN
  // answer relies on this.
  meta["errorCode"] = errorCode.isEmpty() ? Json() : toJson(errorCode);
  return meta;
}

SimResponse camelReply(int status, Json result, const QString& errorCode = {}, const QString& message = {}) {
  Json messages = Json::array();
  // Without a text the messages array stays empty instead of missing, as in a successful sign-in.
  if (!message.isEmpty()) messages.push_back({{"type", kErrorMessageType}, {"message", toJson(message)}});
  Json body = Json::object();
  body["result"] = std::move(result);
  body["meta"] = camelMeta(status, errorCode, std::move(messages));
  return SimResponse::json(status, body);
}

// False both for a request without a bearer and for a bearer that the sessions do not know as a
// till token.
bool hasTillToken(SimSessions& sessions, const SimRequest& request) {
  const std::optional<QString> bearer = SimSessions::bearer(request);
  return bearer && sessions.isTillToken(*bearer);
}

SimResponse salesPointUnauthorized() {
  return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, QStringLiteral("Yetkisiz erişim"));
}

}  // namespace

void registerSalesPointEndpoints(BackendServer& server) {
  // The handlers run after this function has returned and refer to the server and its sessions
  // without owning them, so both must outlive the routes.
  SimSessions& sessions = SimSessions::of(server);
  BackendServer* srv = &server;

  server.route("POST", "/App/SalesPoint/LoginWithSalesPointPinCode", [srv, &sessions](const SimRequest& request) {
    const Json body = request.json.value_or(Json());
    const auto text = [&body](const char* key) -> std::optional<QString> {
      // The presence test comes first because operator[] on a const Json must not be given an
      // absent key. A numeric value counts as missing too: both fields have to be strings.
      if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return std::nullopt;
      return toQString(body[key]);
    };
    const std::optional<QString> number = text("salesPointId");
    const std::optional<QString> pin = text("pinCode");
    const SimSalesPoint& point = srv->data().salesPoint;
    // A missing PIN gets the same answer as an unknown number; the PIN is compared only once the
    // number matches.
    if (!number || !pin || *number != point.number) {
      return camelReply(400, nullptr, QStringLiteral("Error.SalesPointNotFound"), QStringLiteral("Satış noktası yok"));
    }
    if (*pin != point.pinCode) return camelReply(401, nullptr, {}, QStringLiteral("Şifre hatalı"));
    Json result = Json::object();
    result["token"] = toJson(sessions.issueTillToken(point.number));
    result["posIntegrationType"] = posIntegrationValue(point.posIntegrationType);
    result["salesPointType"] = "Standalone";
    return camelReply(200, std::move(result));
  });

  server.route("GET", "/App/SalesPoint/GetSalesPointIdentityInfo", [srv, &sessions](const SimRequest& request) {
    if (!hasTillToken(sessions, request)) return salesPointUnauthorized();
    const SimSalesPoint& point = srv->data().salesPoint;
    Json result = Json::object();
    result["customerNumber"] = nullptr;
    result["salesPointName"] = toJson(point.name);
    result["id"] = toJson(point.id);
    result["salesPointId"] = toJson(point.number);
    result["companyName"] = toJson(point.companyName);
    for (const char* key : {"logoUrl", "commercialTitle", "address", "phone", "email", "taxNumber", "taxOffice"}) {
      result[key] = nullptr;
    }
    Json body = Json::object();
    body["result"] = std::move(result);
    body["meta"] = camelMeta(200, {}, Json::array());
    return SimResponse::json(200, body);
  });

  server.route("GET", "/App/SalesPoint/ListSalesPointUsers", [srv, &sessions](const SimRequest& request) {
    if (!hasTillToken(sessions, request)) return salesPointUnauthorized();
    Json users = Json::array();
    for (const SimUser& user : srv->data().users) {
      users.push_back({{"id", toJson(user.id)}, {"name", toJson(user.name)}, {"title", nullptr}, {"imageUrl", nullptr}});
    }
    return SimResponse::envelope({{"users", std::move(users)}});
  });
}

}  // namespace oklavo::sim
