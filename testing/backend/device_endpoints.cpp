#include "testing/backend/device_endpoints.h"

#include "testing/backend/backend_server.h"

namespace oklavo::sim {

std::shared_ptr<SimDeviceRegistry> registerDeviceEndpoints(BackendServer& server) {
  auto registry = std::make_shared<SimDeviceRegistry>();
  server.route(QStringLiteral("POST"), QStringLiteral("/App/SalesPoint/RegisterDeviceInfo"),
               [registry](const SimRequest& request) {
                 const QString authorization = request.header(QStringLiteral("Authorization")).value_or(QString());
                 if (!authorization.startsWith(QLatin1String("Bearer ")) ||
                     authorization.mid(7).trimmed().isEmpty()) {
                   return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401,
                                               QStringLiteral("Yetkisiz istek."));
                 }
                 const bool validBody = request.json && request.json->is_object() &&
                                        request.json->contains("serialNumber") &&
                                        (*request.json)["serialNumber"].is_string() &&
                                        !toQString((*request.json)["serialNumber"]).trimmed().isEmpty();
                 if (!validBody) {
                   return SimResponse::refusal(QStringLiteral("Error.InvalidDeviceInfo"), 400,
                                               QStringLiteral("Cihaz seri numarası gerekli."));
                 }
                 registry->devices[toQString((*request.json)["serialNumber"])] = *request.json;
                 return SimResponse::envelope(nullptr);
               });
  return registry;
}

}  // namespace oklavo::sim
