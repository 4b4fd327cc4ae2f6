/*
 * Turns a session failure into its name for log lines, through a switch without a default so that
 * a compiler can warn about an unnamed enumerator.
 */
#include "core/till_link/slave/slave_api_session_issue.h"

namespace oklavo {

QString slaveApiSessionFailureName(SlaveApiSessionFailure failure) {
  switch (failure) {
    case SlaveApiSessionFailure::rejected: return QStringLiteral("rejected");
    case SlaveApiSessionFailure::keyInvalid: return QStringLiteral("keyInvalid");
    case SlaveApiSessionFailure::pairingRevoked: return QStringLiteral("pairingRevoked");
    case SlaveApiSessionFailure::masterSessionEnded: return QStringLiteral("masterSessionEnded");
    case SlaveApiSessionFailure::rateLimited: return QStringLiteral("rateLimited");
    case SlaveApiSessionFailure::unavailable: return QStringLiteral("unavailable");
    case SlaveApiSessionFailure::serverUnavailable: return QStringLiteral("serverUnavailable");
  }
  // Reached by a value outside the enumerators, such as one cast from an integer.
  return QStringLiteral("rejected");
}

}  // namespace oklavo
