/*
 * Registers one POST route whose handler passes a bearer check, then a body check, and then files
 * the whole body in a registry shared between the route and the caller.
 */
#include "testing/backend/device_endpoints.h"

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

std::shared_ptr<SimDeviceRegistry> registerDeviceEndpoints(BackendServer& server) {
  auto registry = std::make_shared<SimDeviceRegistry>();
  // The handler keeps this bare pointer, so the server must outlive every request the route
  // answers.
  BackendServer* srv = &server;
  server.route(QStringLiteral("POST"), QStringLiteral("/App/SalesPoint/RegisterDeviceInfo"),
               [registry, srv](const SimRequest& request) {
                 if (!SimSessions::liveBearer(srv, request)) {
                   return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401,
                                               QStringLiteral("Yetkisiz istek."));
                 }
                 // The order matters: each test makes the next one valid, as a missing or
                 // non-object body must not be indexed.
                 const bool validBody = request.json && request.json->is_object() &&
                                        request.json->contains("serialNumber") &&
                                        (*request.json)["serialNumber"].is_string() &&
                                        !toQString((*request.json)["serialNumber"]).trimmed().isEmpty();
                 if (!validBody) {
                   return SimResponse::refusal(QStringLiteral("Error.InvalidDeviceInfo"), 400,
                                               QStringLiteral("Cihaz seri numarası gerekli."));
                 }
                 // The key is the untrimmed text, so " A1" and "A1" are two entries; a repeated
                 // serial number replaces its earlier body.
                 registry->devices[toQString((*request.json)["serialNumber"])] = *request.json;
                 return SimResponse::envelope(nullptr);
               });
  return registry;
}

}  // namespace oklavo::sim
