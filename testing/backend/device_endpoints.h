#pragma once
// Device registration of the simulated back-end:
//   POST /App/SalesPoint/RegisterDeviceInfo
// Needs a bearer token (401 without one) and a body whose "serialNumber" is
// a non-empty text (400 otherwise); answers an envelope without result and
// keeps the last body per serial number in `SimDeviceRegistry`.

#include <QString>
#include <map>
#include <memory>

#include "testing/backend/sim_http.h"

namespace oklavo::sim {

class BackendServer;

struct SimDeviceRegistry {
  // Serial number -> the last registration body sent for it.
  std::map<QString, Json> devices;
};

// Adds the routes; the registry they fill is returned (shared with them).
std::shared_ptr<SimDeviceRegistry> registerDeviceEndpoints(BackendServer& server);

}  // namespace oklavo::sim
