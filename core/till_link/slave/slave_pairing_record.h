#pragma once
// A master this linked ("slave") till has been paired with, and the active
// pairing as the link uses it.
//
// A saved pairing is split in two: the record below lives in the settings
// file, the device token in the link secret store. The token never goes into
// the record, its JSON form or a log line.

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/utils/json_fwd.h"

namespace oklavo {

struct SlavePairingRecord {
  QString masterId;
  // The master's LAN address as last known; empty (and port 0) for a master
  // paired over the relay only.
  QString host;
  int port = 0;
  bool manuallyDisconnected = false;
  // When the link last saw this master; none when never reached after pairing.
  std::optional<QDateTime> lastSeenAt;
  std::optional<QString> masterName;
  std::optional<QString> masterNumber;

  bool operator==(const SlavePairingRecord& other) const;

  SlavePairingRecord withHost(QString nextHost, int nextPort) const;
  SlavePairingRecord withManuallyDisconnected(bool value) const;
  SlavePairingRecord withLastSeenAt(std::optional<QDateTime> value) const;

  // All seven members, always, in this order; "lastSeenAt" as local ISO-8601
  // text without a zone (milliseconds), null when none.
  Json toJson() const;
  // Throws std::invalid_argument for a record that breaks the reading rules:
  // "masterId" and "host" texts, "port" a number (a fraction is dropped),
  // "manuallyDisconnected" a boolean or absent/null, "lastSeenAt" an
  // ISO-8601 text or absent/null, the two names texts or absent/null.
  static SlavePairingRecord fromJson(const Json& json);
};

// The active pairing: this till's device id, the master's record and the
// device token shared with that master.
struct SlavePairing {
  QString deviceId;
  SlavePairingRecord record;
  QString token;

  SlavePairing copyWithRecord(SlavePairingRecord next) const { return {deviceId, std::move(next), token}; }
  bool operator==(const SlavePairing&) const = default;
};

}  // namespace oklavo
