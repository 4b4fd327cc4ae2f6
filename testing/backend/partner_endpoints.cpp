/*
 * Connects the till and the simulated partner app through one SimPartnerService, shared by three
 * routes. The app reports its launch with a reference code and is told the outcome to play and the
 * delay; later it reports whether its result was delivered. The till asks for the status under the
 * same code. Only the till's route needs a live session.
 */
#include "testing/backend/partner_endpoints.h"

#include "testing/backend/endpoint_replies.h"
#include "testing/backend/sim_basket.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

// A missing body, a non-object, a non-string code and an empty code all give nullopt. A code
// returned here therefore also proves that request.json holds an object.
std::optional<QString> referenceOf(const SimRequest& request) {
  if (!request.json || !request.json->is_object()) return std::nullopt;
  const auto it = request.json->find("referenceCode");
  if (it == request.json->end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return toQString(*it);
}

SimResponse missingReference() {
  return SimBasketBook::refuse(QStringLiteral("Error.ValidationError"), 400, QStringLiteral("referenceCode zorunludur."));
}

}  // namespace

std::shared_ptr<SimPartnerService> registerPartnerEndpoints(BackendServer& server, QString webHost) {
  auto partner = std::make_shared<SimPartnerService>(std::move(webHost));

  BackendServer* srv = &server;
  server.route(QStringLiteral("GET"), kPartnerStatusPath, [partner, srv](const SimRequest& r) {
    if (!SimSessions::liveBearer(srv, r)) return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401);
    const std::optional<QString> code = r.queryValue(QStringLiteral("referenceCode"));
    if (!code || code->isEmpty()) return missingReference();
    Json result = Json::object();
    result["referenceCode"] = toJson(*code);
    result["status"] = toJson(partner->statusOf(*code));
    result["reason"] = toJson(partner->reasonOf(*code));
    return okResult(std::move(result));
  });

  server.route(QStringLiteral("POST"), kPartnerLaunchPath, [partner](const SimRequest& r) {
    const std::optional<QString> code = referenceOf(r);
    if (!code) return missingReference();
    // The launch comes first and the reason is read after it, so the reason belongs to the state
    // the launch leaves behind.
    const SimPartnerScript script = partner->launch(*code);
    Json result = Json::object();
    result["outcome"] = toJson(SimPartnerService::outcomeName(script.outcome));
    result["delayMs"] = script.delayMs;
    result["reason"] = toJson(partner->reasonOf(*code));
    result["webHost"] = toJson(partner->webHost());
    result["deliverForMs"] = script.deliverForMs;
    // An empty returnReference in the script means the app returns with the code it was launched
    // with.
    result["returnReference"] = toJson(script.returnReference.isEmpty() ? *code : script.returnReference);
    return okResult(std::move(result));
  });

  server.route(QStringLiteral("POST"), kPartnerDeliveredPath, [partner](const SimRequest& r) {
    const std::optional<QString> code = referenceOf(r);
    if (!code) return missingReference();
    const auto it = r.json->find("delivered");
    // Only a literal true counts as delivered; an absent or non-boolean field is passed on as
    // false.
    partner->delivered(*code, it != r.json->end() && it->is_boolean() && it->get<bool>());
    return okResult(Json::object());
  });

  return partner;
}

}  // namespace oklavo::sim
