#pragma once
// The device token inside PAIR_OK: AES-256-GCM under the pairing encryption
// key (MessageSigner::derivePairingEncryptionKey), 12-byte fresh nonce,
// 16-byte tag, the slave's device id and the PAIR request id bound in as
// additional data. The text is base64url without fill of nonce, ciphertext
// and tag. Stateless.

#include <QCoroTask>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/till_link/message_signer.h"

namespace oklavo {

class PairingTokenCipher {
 public:
  using Nonce = std::array<std::uint8_t, 12>;

  static QCoro::Task<std::string> encrypt(std::string slaveDeviceId, LinkKey key, std::optional<std::string> requestId,
                                          std::string deviceToken);
  // None for any defect: bad base64, too short, wrong key or request id, a
  // changed byte, a plaintext that is not UTF-8. Never throws.
  static QCoro::Task<std::optional<std::string>> decrypt(std::string slaveDeviceId, std::string tokenEnc, LinkKey key,
                                                         std::optional<std::string> requestId);

  // The same, at once and with the nonce given (the tests' known answers).
  static std::string encryptWithNonce(std::string_view slaveDeviceId, const LinkKey& key,
                                      std::optional<std::string_view> requestId, std::string_view deviceToken,
                                      const Nonce& nonce);
  static std::optional<std::string> decryptNow(std::string_view slaveDeviceId, std::string_view tokenEnc,
                                               const LinkKey& key, std::optional<std::string_view> requestId);
};

namespace link_crypto {
// Base64url with or without fill; none for any character outside the
// URL-safe alphabet or an impossible length.
std::optional<std::string> base64UrlDecode(std::string_view text);
}  // namespace link_crypto

}  // namespace oklavo
