#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include <nlohmann/json.hpp>

#include "core/scale/scale_profile.h"
#include "tests/support/json_text.h"

namespace oklavo {
namespace {

using testing::parse;

TEST(ScaleProfileTest, EmptyObjectReadsAsTheDefaultProfile) {
  const ScaleProfile p = ScaleProfile::fromJson(parse("{}"));
  EXPECT_EQ(p, ScaleProfile{});
  EXPECT_FALSE(p.deviceRef);
  EXPECT_EQ(p.serial.baudRate, 9600);
  EXPECT_EQ(p.serial.dataBits, 8);
  EXPECT_EQ(p.serial.parity, SerialParity::none);
  EXPECT_EQ(p.parser.kind, ScaleParserKind::regex);
  EXPECT_EQ(p.parser.regexPattern, ScaleParserConfig::kDefaultPattern);
  EXPECT_EQ(p.stability.minimumSamples, 3);
  EXPECT_EQ(p.terminatorHex, "0D0A");
  EXPECT_EQ(p.pollIntervalMs, 500);
  EXPECT_EQ(p.maxFrameBytes, 256);
  EXPECT_TRUE(p.autoReconnect);
  EXPECT_TRUE(p.toString().startsWith("ScaleProfile(schemaVersion: 1"));
}

TEST(ScaleProfileTest, NumbersAreTruncatedAndWidened) {
  const ScaleProfile p = ScaleProfile::fromJson(parse(R"({"pollIntervalMs": 750.9, "stability": {"tolerance": 1}})"));
  EXPECT_EQ(p.pollIntervalMs, 750);
  EXPECT_DOUBLE_EQ(p.stability.tolerance, 1.0);
  EXPECT_EQ(ScaleProfile::fromJson(parse(R"({"maxFrameBytes": -3.7})")).maxFrameBytes, -3);
}

TEST(ScaleProfileTest, ValuesItCannotTakeFailTheWholeRead) {
  for (const char* text : {
           R"({"parser": {"kind": "xml"}})",
           R"({"pollIntervalMs": "500"})",
           R"({"autoReconnect": 1})",
           R"({"deviceRef": {"portName": "COM1"}})",
           R"({"deviceRef": {"kind": "serial"}})",
           R"({"serial": {"parity": 2}})",
           R"({"serial": 5})",
           R"({"maxFrameBytes": 1e300})",
       }) {
    EXPECT_ANY_THROW(ScaleProfile::fromJson(parse(text))) << text;
  }
}

TEST(ScaleProfileTest, WritesEveryKeyAndReadsBackUnchanged) {
  ScaleProfile p;
  p.deviceRef = ScaleDeviceRef{ScaleTransportKind::tcp, 0, 0, std::nullopt, QStringLiteral("192.0.2.10:4001")};
  p.serial.parity = SerialParity::even;
  p.serial.flowControl = SerialFlowControl::rtsCts;
  p.parser.kind = ScaleParserKind::substring;
  p.parser.multiplier = 0.001;
  p.pollCommandHex = QStringLiteral("05");
  p.autoReconnect = false;
  const Json json = p.toJson();
  EXPECT_EQ(json["deviceRef"]["kind"], "tcp");
  EXPECT_EQ(json["deviceRef"]["serialNumber"], nullptr);
  EXPECT_EQ(json["serial"]["flowControl"], "rtsCts");
  EXPECT_EQ(json["parser"]["kind"], "substring");
  EXPECT_EQ(ScaleProfile::fromJson(Json::parse(json.dump())), p);
  EXPECT_EQ(ScaleProfile{}.toJson()["deviceRef"], nullptr);
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"schemaVersion", "deviceRef", "serial", "parser", "stability", "terminatorHex",
                                            "pollCommandHex", "pollIntervalMs", "maxFrameBytes", "autoReconnect"}));
}

TEST(ScaleProfileTest, SameConnectionComparesOnlyDeviceAndLine) {
  ScaleProfile a;
  a.deviceRef = ScaleDeviceRef{ScaleTransportKind::libSerial, 0x0403, 0x6001, QStringLiteral("A1"), QStringLiteral("/dev/ttyUSB0")};
  ScaleProfile b = a;
  b.parser.kind = ScaleParserKind::delimiter;
  b.stability.tolerance = 0.5;
  b.terminatorHex = QStringLiteral("03");
  b.pollCommandHex = QStringLiteral("05");
  b.maxFrameBytes = 64;
  EXPECT_TRUE(a.sameConnectionAs(b));
  EXPECT_NE(a, b);
  b.serial.baudRate = 4800;
  EXPECT_FALSE(a.sameConnectionAs(b));
  ScaleProfile c = a;
  c.deviceRef->portName = QStringLiteral("/dev/ttyUSB1");
  EXPECT_FALSE(a.sameConnectionAs(c));
  EXPECT_TRUE(ScaleProfile{}.sameConnectionAs(ScaleProfile{}));
  EXPECT_EQ(qHash(a), qHash(ScaleProfile(a)));
}

}  // namespace
}  // namespace oklavo
