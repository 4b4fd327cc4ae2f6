#pragma once
// What the master's session server needs of the pairing service: the keys of
// a live pending pairing of a linked till (the one the cashier approved by
// scanning its code), and completing it once the till's PAIR is verified.

#include <QCoroTask>
#include <QString>
#include <optional>
#include <variant>

#include "core/till_link/message_signer.h"

namespace oklavo {

struct PairingGranted {
  QString token;     // the till's new link token
  QString masterId;  // the master id the till's key is derived with
};
struct PairingFailed {};
using PairingResult = std::variant<PairingGranted, PairingFailed>;

class MasterPairingService {
 public:
  virtual ~MasterPairingService() = default;
  // The keys of the live pending pairing of the device, or none.
  virtual std::optional<LinkKey> pairingKeyFor(const QString& deviceId) const = 0;
  virtual std::optional<LinkKey> pairingEncryptionKeyFor(const QString& deviceId) const = 0;
  // Grants the pending pairing (registers the till with a fresh token).
  virtual QCoro::Task<PairingResult> complete(QString deviceId) = 0;
};

}  // namespace oklavo
