// The device token's encryption inside PAIR_OK: the independent script's
// known answers both ways, and every defect of a token_enc text giving none.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/till_link/pairing_token_cipher.h"
#include "tests/core/till_link/link_kat_file.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

// Checks that a device token sealed for pairing opens again only with the same device id, key and
// request id. The key comes from MessageSigner, out of the device id and a secret. With a fixed
// nonce the output is repeatable and can be compared with the script's vectors; the awaited
// encrypt draws a fresh nonce, so its output is tested by decrypting it and by spoiling one input
// at a time.
nlohmann::json cipherKnownAnswers() { return oklavo::testing::linkKnownAnswerFile()["token_cipher"]; }

// The view points into the caller's string, so the optional passed in must outlive each use of the
// result.
std::optional<std::string_view> viewOf(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

TEST(PairingTokenCipher, MatchesTheIndependentScriptBothWays) {
  const auto vectors = cipherKnownAnswers();
  ASSERT_EQ(vectors.size(), 2u);
  for (const auto& v : vectors) {
    const std::string device = v["device_id"];
    SCOPED_TRACE(device);
    std::optional<std::string> requestId;
    // A request_id that is not a string stands for a pairing without one.
    if (v["request_id"].is_string()) requestId = v["request_id"].get<std::string>();
    const LinkKey key = oklavo::testing::fixedBytesFromHex<LinkKey>(v["key"]);
    EXPECT_EQ(MessageSigner::derivePairingEncryptionKey(device, "qrSecretqrSecretqrSecretqrSecretqrSecretqrS"), key);
    const auto nonce = oklavo::testing::fixedBytesFromHex<PairingTokenCipher::Nonce>(v["nonce"]);
    const std::string token = v["token"];
    const std::string tokenEnc = PairingTokenCipher::encryptWithNonce(device, key, viewOf(requestId), token, nonce);
    EXPECT_EQ(tokenEnc, v["token_enc"]);
    EXPECT_EQ(tokenEnc.size(), 95u);
    // Decrypts the script's text, not the one made above, so each direction is checked on its own.
    EXPECT_EQ(PairingTokenCipher::decryptNow(device, v["token_enc"].get<std::string>(), key, viewOf(requestId)), token);
  }
}

TEST(PairingTokenCipher, EveryDefectGivesNone) {
  const LinkKey key = MessageSigner::derivePairingEncryptionKey("slave-1", "secret-secret-secret-secret-secret-secret-s");
  const std::string token = MessageSigner::generateToken();
  const std::string tokenEnc = oklavo::testing::awaitTask(PairingTokenCipher::encrypt("slave-1", key, std::string("pair-1"), token));
  // 95 base64url characters without fill carry 71 bytes: the 43 of the token and 28 more. A text
  // of just 28 bytes therefore has no room for a token, which one of the rows below tries.
  ASSERT_EQ(tokenEnc.size(), 95u);
  EXPECT_EQ(oklavo::testing::awaitTask(PairingTokenCipher::decrypt("slave-1", tokenEnc, key, std::string("pair-1"))), token);
  // Two encryptions of one token differ (fresh nonce).
  EXPECT_NE(oklavo::testing::awaitTask(PairingTokenCipher::encrypt("slave-1", key, std::string("pair-1"), token)), tokenEnc);

  std::string changed = tokenEnc;
  // The token and nonce are random, so this character may already be A; the choice makes sure it
  // changes. Both letters are valid base64url, so the text still decodes and must be refused for
  // its content.
  changed[40] = changed[40] == 'A' ? 'B' : 'A';
  const LinkKey otherKey = MessageSigner::derivePairingEncryptionKey("slave-1", "other-other-other-other-other-other-other-o");
  struct Case {
    const char* name;
    std::string slave;
    std::string text;
    LinkKey key;
    std::optional<std::string> requestId;
  };
  // The truncated row keeps 60 characters, which is 45 bytes: it still decodes and is longer than
  // 28, so neither of those checks alone would refuse it.
  const std::vector<Case> cases = {
      {"other request id", "slave-1", tokenEnc, key, std::string("pair-2")},
      {"no request id", "slave-1", tokenEnc, key, std::nullopt},
      {"other device", "slave-2", tokenEnc, key, std::string("pair-1")},
      {"other key", "slave-1", tokenEnc, otherKey, std::string("pair-1")},
      {"a byte changed", "slave-1", changed, key, std::string("pair-1")},
      {"standard base64 characters", "slave-1", "+/" + tokenEnc.substr(2), key, std::string("pair-1")},
      {"not base64", "slave-1", "***", key, std::string("pair-1")},
      {"empty", "slave-1", "", key, std::string("pair-1")},
      {"28 bytes", "slave-1", link_crypto::base64UrlNoFill(std::string(28, 'x')), key, std::string("pair-1")},
      {"truncated", "slave-1", tokenEnc.substr(0, 60), key, std::string("pair-1")},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(PairingTokenCipher::decryptNow(c.slave, c.text, c.key, viewOf(c.requestId))) << c.name;
  }
}

TEST(PairingTokenCipher, NoRequestIdAndAnEmptyOneAreAlike) {
  const LinkKey key = MessageSigner::derivePairingEncryptionKey("slave-1", "secret-secret-secret-secret-secret-secret-s");
  const std::string tokenEnc = PairingTokenCipher::encryptWithNonce("slave-1", key, std::nullopt, "tok", {});
  EXPECT_EQ(PairingTokenCipher::decryptNow("slave-1", tokenEnc, key, std::string_view("")), "tok");
}

// Device, key and request id all match here, which leaves the plaintext as the reason to refuse:
// the byte 0xFF occurs in no valid UTF-8.
TEST(PairingTokenCipher, PlaintextThatIsNotUtf8GivesNone) {
  const LinkKey key = MessageSigner::derivePairingEncryptionKey("slave-1", "secret-secret-secret-secret-secret-secret-s");
  const std::string tokenEnc = PairingTokenCipher::encryptWithNonce("slave-1", key, std::nullopt, "\xff\xfe-bad", {});
  EXPECT_FALSE(PairingTokenCipher::decryptNow("slave-1", tokenEnc, key, std::nullopt));
}

}  // namespace
}  // namespace oklavo
