#pragma once
// Why a linked till on the relay could not get (or keep) its own API session
// with the back-end, as the session provider reports it and the till sign-in
// screen reads it.

#include <QString>
#include <chrono>
#include <optional>

namespace oklavo {

enum class SlaveApiSessionFailure {
  rejected,
  keyInvalid,
  pairingRevoked,
  masterSessionEnded,
  rateLimited,
  unavailable,
  serverUnavailable,
};

// `unavailable`, `serverUnavailable` and `rateLimited` pass; the others are
// final until something changes (a new pairing, a new grant).
constexpr bool isTransientSlaveApiSessionFailure(SlaveApiSessionFailure failure) {
  return failure == SlaveApiSessionFailure::unavailable || failure == SlaveApiSessionFailure::serverUnavailable ||
         failure == SlaveApiSessionFailure::rateLimited;
}

// "rejected", "keyInvalid", ... (for log lines).
QString slaveApiSessionFailureName(SlaveApiSessionFailure failure);

struct SlaveApiSessionIssue {
  SlaveApiSessionFailure failure = SlaveApiSessionFailure::unavailable;
  // The Retry-After wait of a rate-limited attempt, when the server gave one.
  std::optional<std::chrono::seconds> retryAfter;
  // The master of the pairing concerned.
  QString masterId;
  bool operator==(const SlaveApiSessionIssue&) const = default;
};

}  // namespace oklavo
