// The pairing QR record and the relay's auth-reject notice.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/till_link/pairing_qr_payload.h"
#include "core/till_link/signed_message_codec.h"

namespace oklavo {
namespace {

// Checks the texts of the pairing QR record and the auth-reject notice, and which inputs their
// readers refuse. Most rows of the parse table start from one well-formed record, which the helper
// changes member by member: a discarded value erases the member, another value replaces it. The
// notice tests meet in the nonce: one reader takes it out of an AUTH frame, the other gives a
// close code only for a notice with the expected nonce.
std::string qrText(const nlohmann::ordered_json& edits) {
  nlohmann::ordered_json record = {{"k", "oklavo-pair"}, {"v", 1}, {"d", "slave-1"}, {"n", "Kasa 2"},
                                   {"s", std::string(43, 'S')}};
  for (auto it = edits.begin(); it != edits.end(); ++it) {
    if (it.value().is_discarded()) {
      record.erase(it.key());
    } else {
      record[it.key()] = it.value();
    }
  }
  return record.dump();
}

// The exact text pins the member order k, v, d, n, s, and that letters such as ğ go out as plain
// UTF-8 rather than as escapes.
TEST(PairingQrPayload, EncodesAndParsesBack) {
  const PairingQrPayload qr{"slave-1", "Kasa ğüş", std::string(43, 'x')};
  EXPECT_EQ(qr.encode(), R"({"k":"oklavo-pair","v":1,"d":"slave-1","n":"Kasa ğüş","s":")" + std::string(43, 'x') + "\"}");
  EXPECT_EQ(PairingQrPayload::tryParse(qr.encode()), qr);
}

TEST(PairingQrPayload, ParseRules) {
  // The mark for removal is a discarded value because null is itself a value that a record could
  // hold.
  const nlohmann::ordered_json gone = nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> name_;  // the parsed name, none when refused
  };
  // 2 + 60 + 2 = 64 characters, of which trimming leaves 60. One more blank makes 65 and is
  // refused, so the limit applies before trimming. It counts letters, not bytes: 64 times ğ is 128
  // bytes and passes.
  const std::string sixtyFour = "  " + std::string(60, 'a') + "  ";
  const std::vector<Case> cases = {
      {"well formed", qrText({}), "Kasa 2"},
      {"64 with blanks, trimmed", qrText({{"n", sixtyFour}}), std::string(60, 'a')},
      {"64 Turkish letters", qrText({{"n", [] { std::string t; for (int i = 0; i < 64; ++i) t += "ğ"; return t; }()}}),
       [] { std::string t; for (int i = 0; i < 64; ++i) t += "ğ"; return t; }()},
      {"65 though trimming shortens", qrText({{"n", sixtyFour + " "}}), std::nullopt},
      {"name only blanks", qrText({{"n", "   "}}), std::nullopt},
      // Bidirectional controls (U+202E, U+2066) are no part of a shown name.
      {"bidi controls taken out", qrText({{"n", " \u202EKasa 2\u2066 "}}), "Kasa 2"},
      {"name only bidi controls", qrText({{"n", "\u202E\u2069"}}), std::nullopt},
      {"name missing", qrText({{"n", gone}}), std::nullopt},
      {"secret of 31", qrText({{"s", std::string(31, 's')}}), std::nullopt},
      {"secret of 32", qrText({{"s", std::string(32, 's')}}), "Kasa 2"},
      {"another kind", qrText({{"k", "oklavo-other"}}), std::nullopt},
      {"v 2", qrText({{"v", 2}}), std::nullopt},
      {"v as text", qrText({{"v", "1"}}), std::nullopt},
      {"device id empty", qrText({{"d", ""}}), std::nullopt},
      {"device id a number", qrText({{"d", 5}}), std::nullopt},
      {"not JSON", "https://example.invalid/pair", std::nullopt},
      {"an array", "[1]", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = PairingQrPayload::tryParse(c.text);
    EXPECT_EQ(parsed ? std::optional<std::string>(parsed->name) : std::nullopt, c.name_) << c.name;
  }
}

// A code is read back only if it is the number 4401 or 4403 and the nonce matches. A notice with
// 4400 can be encoded but gives none when read.
TEST(AuthRejectNotice, EncodesAndReadsOnlyItsOwnNotice) {
  EXPECT_EQ(AuthRejectNotice::encode(4403, "n-1"), R"({"v":1,"type":"auth_reject","code":4403,"nonce":"n-1"})");
  EXPECT_EQ(AuthRejectNotice::closeCodeOf(AuthRejectNotice::encode(4401, "n-1"), "n-1"), 4401);
  EXPECT_EQ(AuthRejectNotice::closeCodeOf(AuthRejectNotice::encode(4403, "n-1"), "n-1"), 4403);
  for (const std::string& refused :
       {AuthRejectNotice::encode(4400, "n-1"), AuthRejectNotice::encode(4401, "n-2"),
        std::string(R"({"type":"AUTH","code":4401,"nonce":"n-1"})"), std::string(R"({"type":"auth_reject","code":"4401","nonce":"n-1"})"),
        std::string("not json"), std::string("[]")}) {
    EXPECT_FALSE(AuthRejectNotice::closeCodeOf(refused, "n-1")) << refused;
  }
}

// The nonce must be a string of 1 to 64 characters inside payload; one at the top level does not
// count. The 64-letter frame has no type and is still read.
TEST(AuthRejectNotice, AuthNonceOfAFrame) {
  EXPECT_EQ(AuthRejectNotice::authNonceOf(R"({"type":"AUTH","payload":{"nonce":"abc"}})"), "abc");
  EXPECT_TRUE(AuthRejectNotice::authNonceOf("{\"payload\":{\"nonce\":\"" + std::string(64, 'n') + "\"}}"));
  for (const std::string& refused :
       {std::string(R"({"payload":{"nonce":""}})"), "{\"payload\":{\"nonce\":\"" + std::string(65, 'n') + "\"}}",
        std::string(R"({"payload":{"nonce":5}})"), std::string(R"({"payload":[]})"), std::string(R"({"nonce":"abc"})"),
        std::string("{"), std::string("")}) {
    EXPECT_FALSE(AuthRejectNotice::authNonceOf(refused)) << refused;
  }
}

}  // namespace
}  // namespace oklavo
