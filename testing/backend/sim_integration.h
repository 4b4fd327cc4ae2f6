#pragma once
// The card terminal integration the simulated sales point answers at
// sign-in: OKLAVO_SIM_POS_INTEGRATION "pavo" or "kpay" (the program's
// --pos-integration sets it); anything else is null, the partner app.

#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>

namespace oklavo::sim {

inline nlohmann::ordered_json posIntegrationValue() {
  const QString type = qEnvironmentVariable("OKLAVO_SIM_POS_INTEGRATION");
  if (type == QLatin1String("pavo") || type == QLatin1String("kpay")) return type.toStdString();
  return nullptr;
}

}  // namespace oklavo::sim
