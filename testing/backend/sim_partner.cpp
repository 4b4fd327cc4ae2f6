/*
 * Plays the partner app's side of a payment from a scripted outcome. `launch` picks the script for
 * a reference code, books its result in `collections_` at once and returns the script to the
 * caller, who carries out the rest and reports through `delivered`. The status and reason getters
 * read the same entries.
 */
#include "testing/backend/sim_partner.h"

namespace oklavo::sim {

QString SimPartnerService::outcomeName(SimPartnerScript::Outcome outcome) {
  switch (outcome) {
    case SimPartnerScript::Outcome::success: return QStringLiteral("success");
    case SimPartnerScript::Outcome::failure: return QStringLiteral("failure");
    case SimPartnerScript::Outcome::cancel: return QStringLiteral("cancel");
    case SimPartnerScript::Outcome::never: return QStringLiteral("never");
  }
  return QStringLiteral("never");
}

// A code without a script of its own follows the default one. Three success launches in a row
// charge, refund and charge again, ending with two charges, one refund and status "paid".
SimPartnerScript SimPartnerService::launch(const QString& referenceCode) {
  const auto it = scripts_.find(referenceCode);
  const SimPartnerScript script = it != scripts_.end() ? it->second : default_;
  SimPartnerCollection& entry = collections_[referenceCode];
  ++entry.launches;
  // Forgets the previous launch's delivery, so an empty value means this launch has not reported
  // yet.
  entry.delivered.reset();
  if (entry.status == QLatin1String("paid")) {
    if (script.outcome == SimPartnerScript::Outcome::success) {
      ++entry.refunds;
      entry.status = QStringLiteral("cancelled");
      entry.reason = QStringLiteral("İade edildi");
    }
    // Returns before the switch, so a paid code is not charged twice or turned into a failure.
    return script;
  }
  switch (script.outcome) {
    case SimPartnerScript::Outcome::success:
      ++entry.charges;
      entry.status = QStringLiteral("paid");
      entry.reason.clear();
      break;
    case SimPartnerScript::Outcome::failure:
      entry.status = QStringLiteral("failed");
      entry.reason = script.reason.isEmpty() ? QStringLiteral("Kart reddedildi") : script.reason;
      break;
    case SimPartnerScript::Outcome::cancel:
      entry.status = QStringLiteral("cancelled");
      entry.reason = script.reason.isEmpty() ? QStringLiteral("Kullanıcı iptal etti") : script.reason;
      break;
    case SimPartnerScript::Outcome::never:
      entry.status = QStringLiteral("pending");
      entry.reason.clear();
      break;
  }
  return script;
}

void SimPartnerService::delivered(const QString& referenceCode, bool delivered) {
  collections_[referenceCode].delivered = delivered;
}

void SimPartnerService::endSession(const QString& referenceCode, QString reason) {
  SimPartnerCollection& entry = collections_[referenceCode];
  entry.status = QStringLiteral("cancelled");
  entry.reason = std::move(reason);
}

QString SimPartnerService::statusOf(const QString& referenceCode) const {
  const auto it = collections_.find(referenceCode);
  // An entry made by `delivered` alone has an empty status and also reads as "unknown".
  return it == collections_.end() || it->second.status.isEmpty() ? QStringLiteral("unknown") : it->second.status;
}

QString SimPartnerService::reasonOf(const QString& referenceCode) const {
  const auto it = collections_.find(referenceCode);
  return it == collections_.end() ? QString() : it->second.reason;
}

const SimPartnerCollection* SimPartnerService::collection(const QString& referenceCode) const {
  const auto it = collections_.find(referenceCode);
  return it == collections_.end() ? nullptr : &it->second;
}

}  // namespace oklavo::sim
