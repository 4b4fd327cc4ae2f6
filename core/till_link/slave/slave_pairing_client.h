#pragma once
// One PAIR / PAIR_OK exchange from the linked till's side. The till proves
// that it knows the QR secret by signing PAIR with the pairing key derived
// from it, and the master answers with the device token encrypted for this
// very request. Works over any link transport: a LAN web socket it opens
// itself (`pair`), or a transport the caller opened (`pairOver`, the relay).
//
// Results: granted (a valid PAIR_OK for this request, with a non-empty
// token), rejected (a PAIR_OK for this request that could not be used, or
// the transport ended without an answer) or unreachable (no connection, the
// send failed, the transport failed, or no answer within the time-out).
// Frames signed with another key, from the wrong direction, of other types or
// for other requests are ignored. Only the first result counts; the
// transport is always closed before the result is returned.
//
// The device token is a secret: it appears in no log line.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "core/till_link/lan_web_socket_transport.h"
#include "core/till_link/link_transport.h"

namespace oklavo {

class TimerSource;

struct SlavePairGranted {
  QString token;
  QString masterId;
  std::optional<QString> masterName;
  std::optional<QString> masterNumber;
  bool operator==(const SlavePairGranted&) const = default;
};
struct SlavePairRejected {
  bool operator==(const SlavePairRejected&) const = default;
};
struct SlavePairUnreachable {
  bool operator==(const SlavePairUnreachable&) const = default;
};
using SlavePairAttempt = std::variant<SlavePairGranted, SlavePairRejected, SlavePairUnreachable>;

// "granted", "rejected" or "unreachable", for log lines.
QString slavePairAttemptKind(const SlavePairAttempt& attempt);

class SlavePairingClient {
 public:
  using Connector = std::function<QCoro::Task<std::shared_ptr<LinkTransport>>(MasterAddress address)>;

  struct Options {
    // How long to wait for PAIR_OK.
    std::chrono::milliseconds pairTimeout{10000};
    TimerSource* timers = nullptr;
    // Opens the LAN transport; `LanWebSocketTransport::connect` when unset.
    Connector connector;
  };

  SlavePairingClient() : SlavePairingClient(Options{}) {}
  explicit SlavePairingClient(Options options);

  QCoro::Task<SlavePairAttempt> pair(MasterAddress address, QString deviceId, QString qrSecret);
  QCoro::Task<SlavePairAttempt> pairOver(QString deviceId, QString qrSecret, std::shared_ptr<LinkTransport> transport);

 private:
  Options options_;
};

}  // namespace oklavo
