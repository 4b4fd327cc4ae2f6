#pragma once
// The card terminal integration the simulated sales point answers at
// sign-in: its own posIntegrationType when set (2 PAVO, 3 KPay; the
// program's --pos-integration sets it), else OKLAVO_SIM_POS_INTEGRATION
// "pavo" or "kpay"; anything else is null, the partner app.

#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>

namespace oklavo::sim {

inline nlohmann::ordered_json posIntegrationValue(int configured = 0) {
  if (configured > 0) return configured;
  const QString type = qEnvironmentVariable("OKLAVO_SIM_POS_INTEGRATION");
  if (type == QLatin1String("pavo") || type == QLatin1String("kpay")) return type.toStdString();
  return nullptr;
}

}  // namespace oklavo::sim
