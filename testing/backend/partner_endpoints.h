#pragma once
// The partner payment service's side of the simulated back-end.
//
// For the till (an Authorization value is required):
//   GET /App/Sale/GetPartnerPaymentStatus?referenceCode=<code>
//     -> {"result": {"referenceCode", "status", "reason"}, "meta"}
// For the simulated partner app (loopback, no token; the real partner service
// talks to the back-end on its own channel):
//   POST /Partner/Launch {"referenceCode"} -> {"result": {"outcome", "delayMs", "reason", "webHost", "deliverForMs", "returnReference"}}
//   POST /Partner/Delivered {"referenceCode", "delivered"}
// A test holds "/Partner/Launch" (`ScriptedReply::held`) to keep the app
// waiting at its launch until the test releases it.

#include <memory>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_partner.h"

namespace oklavo::sim {

inline const QString kPartnerLaunchPath = QStringLiteral("/Partner/Launch");
inline const QString kPartnerDeliveredPath = QStringLiteral("/Partner/Delivered");
inline const QString kPartnerStatusPath = QStringLiteral("/App/Sale/GetPartnerPaymentStatus");
// The product web host of the simulated deployment's return links.
inline const QString kSimProductWebHost = QStringLiteral("oklavo.app");

std::shared_ptr<SimPartnerService> registerPartnerEndpoints(BackendServer& server,
                                                            QString webHost = kSimProductWebHost);

}  // namespace oklavo::sim
