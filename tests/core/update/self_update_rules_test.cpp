// The self-update's rules without a network: which versions count as newer,
// which manifests can be read, and which tills update themselves.

#include <gtest/gtest.h>

#include "core/config/app_environment.h"
#include "core/update/self_update_policy.h"
#include "core/update/semantic_version.h"
#include "core/update/windows_update_manifest.h"
#include "core/update/windows_update_service.h"

namespace oklavo {
namespace {

using Json = nlohmann::ordered_json;

TEST(SelfUpdateVersions, NewerOnlyWhenStrictlyAboveAndBothAreSemantic) {
  struct Case {
    const char* offered;
    const char* running;
    bool newer;
    // True when a text is no semantic version; `newer` is then false too, so the failure text is
    // what tells this from a plain no.
    bool parseFailure;
  };
  // Fields compare as numbers: in 1.10.0 against 1.9.3 the second field decides, 10 over 9, where
  // text order would put "1" below "9". Among the unreadable ones are two fields, a leading v, a
  // leading zero, an empty pre-release, a field too large for 64 bits and a space at the end.
  const Case cases[] = {
      {"1.10.0", "1.9.3", true, false},        // numbers, not text
      {"2.0.0-beta", "1.9.3", true, false},    // a pre-release of a higher version
      {"1.9.3-beta", "1.9.3", false, false},   // a pre-release is below its release
      {"1.9.3", "1.9.3-beta", true, false},
      {"1.9.3", "1.9.3", false, false},
      {"1.9.2", "1.9.3", false, false},
      {"1.9.3+77", "1.9.3", false, false},     // build metadata does not count
      {"1.0.0-alpha.10", "1.0.0-alpha.9", true, false},
      {"1.0.0-alpha.beta", "1.0.0-alpha.1", true, false},  // alphanumeric above numeric
      {"1.0.0-alpha.1", "1.0.0-alpha", true, false},       // longer list above
      {"1.4", "1.3.0", false, true},
      {"v1.4.0", "1.3.0", false, true},
      {"01.4.0", "1.3.0", false, true},
      {"1.4.0-", "1.3.0", false, true},
      {"1.4.0", "", false, true},
      {"99999999999999999999.0.0", "1.0.0", false, true},
      {"1.4.0 ", "1.3.0", false, true},
  };
  for (const Case& c : cases) {
    // New for each case, so a message from one cannot be taken for the next one's.
    QString failure;
    EXPECT_EQ(isNewerVersion(QString::fromLatin1(c.offered), QString::fromLatin1(c.running), &failure), c.newer)
        << c.offered << " vs " << c.running;
    EXPECT_EQ(!failure.isEmpty(), c.parseFailure) << c.offered << " vs " << c.running << ": " << failure.toStdString();
  }
}

TEST(SelfUpdateManifest, ReadsTheServersShapeAndRefusesAnyOther) {
  // The texts below are valid JSON, as Json::parse throws on others; what is refused is refused by
  // fromJson for its shape.
  const auto read = [](const char* text) { return WindowsUpdateManifest::fromJson(Json::parse(text)); };
  const auto full = read(
      R"({"version":"1.2.0","url":"https://u/a.exe","releaseNotes":"Yenilikler","mandatory":true,"publishedAt":"2026-12-01","size":1234})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->version, QStringLiteral("1.2.0"));
  EXPECT_EQ(full->releaseNotes, QStringLiteral("Yenilikler"));
  EXPECT_TRUE(full->mandatory);
  EXPECT_EQ(full->size, 1234);
  // ordered_json keeps the order in which keys were added, so comparing the dumped text pins the
  // key order as well as the values.
  EXPECT_EQ(full->toJson().dump(),
            R"({"version":"1.2.0","url":"https://u/a.exe","releaseNotes":"Yenilikler","mandatory":true,"publishedAt":"2026-12-01","size":1234})");

  const auto bare = read(R"({"version":"1.2.0","url":"https://u/a.exe","releaseNotes":null})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->releaseNotes, QString());
  EXPECT_FALSE(bare->mandatory);
  EXPECT_FALSE(bare->size);
  // Writing does not repeat the input: null notes come back as empty text, the absent mandatory as
  // false and publishedAt as null, while an absent size gets no key.
  EXPECT_EQ(bare->toJson().dump(),
            R"({"version":"1.2.0","url":"https://u/a.exe","releaseNotes":"","mandatory":false,"publishedAt":null})");

  // In turn: a required key missing, values of the wrong type, a negative size, and JSON that is
  // no object. Optional keys may be absent, yet a wrong type in one refuses the whole manifest.
  const char* unreadable[] = {
      R"({"version":"1.2.0"})",
      R"({"url":"https://u/a.exe"})",
      R"({"version":120,"url":"https://u/a.exe"})",
      R"({"version":"1.2.0","url":["https://u/a.exe"]})",
      R"({"version":"1.2.0","url":"https://u/a.exe","mandatory":"yes"})",
      R"({"version":"1.2.0","url":"https://u/a.exe","releaseNotes":5})",
      R"({"version":"1.2.0","url":"https://u/a.exe","publishedAt":{}})",
      R"({"version":"1.2.0","url":"https://u/a.exe","size":-1})",
      R"({"version":"1.2.0","url":"https://u/a.exe","size":"10"})",
      R"(["1.2.0","https://u/a.exe"])",
      R"(null)",
  };
  for (const char* text : unreadable) EXPECT_FALSE(read(text)) << text;
}

// ProdEnv with two answers replaced, so the policy can be asked about each pairing of till type
// and production flag.
class FixedConfiguration : public ProdEnv {
 public:
  FixedConfiguration(bool production, ClientType type) : production_(production), type_(type) {}
  ClientType clientType() const override { return type_; }
  bool isProduction() const override { return production_; }

 private:
  bool production_;
  ClientType type_;
};

TEST(SelfUpdatePolicyRule, OffOnlyForProductionTillsOfThePosType) {
  EXPECT_FALSE(SelfUpdatePolicy::isEnabledFor(FixedConfiguration(true, ClientType::POS)));
  EXPECT_TRUE(SelfUpdatePolicy::isEnabledFor(FixedConfiguration(true, ClientType::ExternalDevice)));
  // The till type alone does not switch it off: outside production a POS till updates itself.
  EXPECT_TRUE(SelfUpdatePolicy::isEnabledFor(FixedConfiguration(false, ClientType::POS)));
  EXPECT_TRUE(SelfUpdatePolicy::isEnabledFor(FixedConfiguration(false, ClientType::ExternalDevice)));
}

// Plain http reaches only an update server on this machine (a try-out's
// simulated back-end); every other server is downloaded from by the
// program's rules (https).
TEST(SelfUpdateServer, PlainHttpOnlyToThisMachine) {
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:5080", true},
      {"http://localhost:5080", true},
      {"http://[::1]:5080", true},
      {"https://updates.oklavo.app", false},
      {"http://updates.oklavo.app", false},
      {"http://192.168.1.20:5080", false},
      {"http://127.0.0.1.example.com", false},
      {"", false},
  };
  for (const auto& [host, plain] : cases) {
    EXPECT_EQ(WindowsUpdateService::downloadPolicyFor(QString::fromLatin1(host)).allowLoopbackHttp, plain) << host;
  }
}

}  // namespace
}  // namespace oklavo
