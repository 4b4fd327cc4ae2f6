#pragma once
// The pairing QR a linked till shows: its device id, its name and a fresh
// secret, as {"k":"oklavo-pair","v":1,"d":..,"n":..,"s":..}.

#include <optional>
#include <string>
#include <string_view>

namespace oklavo {

struct PairingQrPayload {
  std::string deviceId;  // d
  std::string name;      // n, trimmed
  std::string secret;    // s

  std::string encode() const;
  // None unless: a JSON object, k "oklavo-pair", v 1, d a non-empty string,
  // n a string of at most 64 UTF-16 code units that is not blank, s a string
  // of at least 32.
  static std::optional<PairingQrPayload> tryParse(std::string_view scanned);

  bool operator==(const PairingQrPayload&) const = default;
};

}  // namespace oklavo
