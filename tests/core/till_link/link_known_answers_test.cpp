// The till link's derivations, signatures and canonical text against the
// values that testing/till_link/link_kat.py computes on its own (HMAC and
// SHA-256 of Python's standard library, HKDF of python3-cryptography, a
// canonical encoder of its own). The CTest test till_link_known_answers
// checks that the script still gives the committed file.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/till_link/link_protocol_words.h"
#include "core/till_link/message_signer.h"
#include "core/till_link/signed_message_codec.h"
#include "tests/core/till_link/link_kat_file.h"

namespace oklavo {
namespace {

// Recomputes known answers with MessageSigner and SignedMessageCodec and compares them with the
// values stored in a JSON file, which each test loads afresh. One test compares the label
// constants, one walks the key derivations, one signs envelopes and passes them through encode and
// verify, and one checks canonical text. Keys are compared as hex text, so two helpers convert
// between LinkKey and the form the file uses.
nlohmann::json linkKnownAnswers() { return oklavo::testing::linkKnownAnswerFile(); }

std::string linkKeyHex(const LinkKey& key) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (const auto b : key) {
    // The high half goes first and the digits are lowercase, so 0xa5 gives "a5"; the result is
    // compared as text.
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 0xF]);
  }
  return out;
}

// A text of the wrong length fails the test but still yields a key, cut short or filled up with
// zero bytes.
LinkKey linkKeyFromHex(const std::string& text) { return oklavo::testing::fixedBytesFromHex<LinkKey>(text); }

TEST(LinkKnownAnswers, LabelsAreTheOnesThePeerUses) {
  const auto kat = linkKnownAnswers();
  EXPECT_EQ(kat["labels"]["signing_key"], link_words::signingKeyLabel);
  EXPECT_EQ(kat["labels"]["pairing_key"], link_words::pairingKeyLabel);
  EXPECT_EQ(kat["labels"]["standby_wake"], link_words::standbyWakeLabel);
  EXPECT_EQ(kat["labels"]["relay_room"], link_words::relayRoomLabel);
  EXPECT_EQ(kat["labels"]["relay_claim"], link_words::relayClaimLabel);
  EXPECT_EQ(kat["labels"]["kdf_salt"], link_words::kdfSaltLabel);
  EXPECT_EQ(kat["labels"]["token_enc_info"], link_words::tokenEncryptionInfoLabel);
  EXPECT_EQ(kat["labels"]["token_aad"], link_words::tokenAdditionalDataLabel);
}

TEST(LinkKnownAnswers, EveryDerivationMatches) {
  const auto kat = linkKnownAnswers();
  // The comparison after the loop indexes entries 0 and 1, and a const json array does not check
  // its bounds.
  ASSERT_EQ(kat["derivations"].size(), 2u);
  for (const auto& d : kat["derivations"]) {
    const std::string device = d["device_id"], master = d["master_id"], token = d["token"], secret = d["secret"];
    SCOPED_TRACE(device);
    EXPECT_EQ(linkKeyHex(MessageSigner::deriveKey(device, master, token)), d["device_key"]);
    // This value and the four after it take the device id and the pairing secret; only the device
    // key above depends on the master id and the token.
    EXPECT_EQ(linkKeyHex(MessageSigner::derivePairingKey(device, secret)), d["pairing_key"]);
    EXPECT_EQ(linkKeyHex(MessageSigner::derivePairingEncryptionKey(device, secret)), d["pairing_encryption_key"]);
    EXPECT_EQ(linkKeyHex(MessageSigner::deriveStandbyWakeKey(device, secret)), d["standby_wake_key"]);
    EXPECT_EQ(MessageSigner::deriveRelayRoomId(device, secret), d["relay_room_id"]);
    EXPECT_EQ(MessageSigner::deriveRelayVerifier(device, secret), d["relay_verifier"]);
    EXPECT_EQ(MessageSigner::tokenFingerprint(token), d["token_fingerprint"]);
  }
  // Another device id changes all five pairing values.
  const auto& a = kat["derivations"][0];
  const auto& b = kat["derivations"][1];
  // Comparing the file's values with each other is enough, since the loop has already matched each
  // one with the computed value.
  for (const char* name : {"pairing_key", "pairing_encryption_key", "standby_wake_key", "relay_room_id", "relay_verifier"}) {
    EXPECT_NE(a[name], b[name]) << name;
  }
}

TEST(LinkKnownAnswers, EnvelopeSignaturesMatchAndVerify) {
  const auto kat = linkKnownAnswers();
  // An empty list would let the loop pass without checking anything.
  ASSERT_FALSE(kat["envelopes"].empty());
  for (const auto& e : kat["envelopes"]) {
    SCOPED_TRACE(e["type"].get<std::string>());
    const LinkKey key = linkKeyFromHex(e["key"]);
    const Json payload = Json::parse(e["payload"].get<std::string>());
    const MessageDirection direction =
        e["direction"] == "s2m" ? MessageDirection::slaveToMaster : MessageDirection::masterToSlave;
    std::optional<std::string> requestId;
    // A null in the file leaves the id absent, which is not the same as an empty text.
    if (e["request_id"].is_string()) requestId = e["request_id"].get<std::string>();
    const std::string device = e["device_id"];
    const std::string type = e["type"];
    // The input holds the address of payload and a view into requestId, so both must stay alive
    // and unchanged until encode has used it.
    const SigningInput input{e["counter"].get<std::int64_t>(), device, direction, &payload,
                             requestId ? std::optional<std::string_view>(*requestId) : std::nullopt, type};
    // Checked before the signature, so that a failure shows whether the signed text or only the
    // signing step differs.
    EXPECT_EQ(MessageSigner::signingString(input), e["signing_string"]);
    EXPECT_EQ(MessageSigner::sign(input, key), e["sig"]);

    // The frame the codec writes carries that signature and verifies.
    const auto messageType = messageTypeFromWire(type);
    ASSERT_TRUE(messageType);
    const std::string frame = SignedMessageCodec::encode(
        {input.counter, device, direction, *messageType, payload, input.requestId}, key);
    EXPECT_EQ(Json::parse(frame)["sig"], e["sig"]);
    const auto verdict = SignedMessageCodec::verify(direction, key, 0, frame);
    ASSERT_TRUE(std::holds_alternative<MessageAccepted>(verdict));
  }
}

TEST(LinkKnownAnswers, CanonicalTextMatchesTheReferenceEncoder) {
  const auto kat = linkKnownAnswers();
  ASSERT_FALSE(kat["canonical"].empty());
  for (const auto& c : kat["canonical"]) {
    const std::string input = c["input"];
    SCOPED_TRACE(input);
    // Compared as plain text, so key order, spacing and number form all count.
    EXPECT_EQ(MessageSigner::canonicalJson(Json::parse(input)), c["canonical"].get<std::string>());
  }
}

}  // namespace
}  // namespace oklavo
