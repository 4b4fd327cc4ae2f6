/*
 * Pins how ScaleProfile is read from JSON, written back, printed and compared. Reading starts from
 * the defaults: absent or null keys leave them in place, unknown keys are ignored, and a value of
 * the wrong type or range makes the whole read throw. Writing keeps a fixed key order, so a stored
 * profile comes out byte for byte as it went in. Equality covers the whole profile, whereas
 * sameConnectionAs looks at the device and line settings, the part that decides whether a link can
 * be kept.
 */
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
  // The individual checks below pin the default values themselves; this comparison alone would
  // still pass if a default changed.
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
  // Fractions are cut toward zero, so 750.9 gives 750 and -3.7 gives -3, and an integer is
  // accepted where a double is kept. The negative frame size shows that reading checks the type
  // and range of the number, not whether it makes sense.
  const ScaleProfile p = ScaleProfile::fromJson(parse(R"({"pollIntervalMs": 750.9, "stability": {"tolerance": 1}})"));
  EXPECT_EQ(p.pollIntervalMs, 750);
  EXPECT_DOUBLE_EQ(p.stability.tolerance, 1.0);
  EXPECT_EQ(ScaleProfile::fromJson(parse(R"({"maxFrameBytes": -3.7})")).maxFrameBytes, -3);
}

TEST(ScaleProfileTest, ValuesItCannotTakeFailTheWholeRead) {
  // No conversions are attempted: "500" is not a number, 1 is not a boolean and 2 is not a parity
  // name. 1e300 is a number but does not fit the integer field. A device reference needs a known
  // kind; its other keys may be missing.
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
  // The members are kind, vendor id, product id, serial number and port name. For tcp the port
  // name holds host and port, and the ids stay 0.
  p.deviceRef = ScaleDeviceRef{ScaleTransportKind::tcp, 0, 0, std::nullopt, QStringLiteral("192.0.2.10:4001")};
  p.serial.parity = SerialParity::even;
  p.serial.flowControl = SerialFlowControl::rtsCts;
  p.parser.kind = ScaleParserKind::substring;
  p.parser.multiplier = 0.001;
  p.pollCommandHex = QStringLiteral("05");
  p.autoReconnect = false;
  const Json json = p.toJson();
  EXPECT_EQ(json["deviceRef"]["kind"], "tcp");
  // An unset serial number is written as null, not left out.
  EXPECT_EQ(json["deviceRef"]["serialNumber"], nullptr);
  EXPECT_EQ(json["serial"]["flowControl"], "rtsCts");
  EXPECT_EQ(json["parser"]["kind"], "substring");
  // Going through dump and parse proves that the text form is enough to restore the profile, not
  // just the JSON object in memory.
  EXPECT_EQ(ScaleProfile::fromJson(Json::parse(json.dump())), p);
  EXPECT_EQ(ScaleProfile{}.toJson()["deviceRef"], nullptr);
  // The order is compared, not only the set of keys. It is not alphabetical, so a JSON type that
  // sorts its keys would fail here and in the byte-for-byte test below.
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"schemaVersion", "deviceRef", "serial", "parser", "stability", "terminatorHex",
                                            "pollCommandHex", "pollIntervalMs", "maxFrameBytes", "autoReconnect"}));
}

// A profile as a till stores it: it reads back and is written out again
// byte for byte, and its text form is pinned.
TEST(ScaleProfileTest, AStoredProfileReadsBackAndIsWrittenTheSame) {
  // The raw strings need the json delimiter because the stored pattern contains a parenthesis
  // followed by a quote, which would end a plain raw string. Vendor 1027 is 0x0403 and product
  // 24577 is 0x6001.
  const std::string stored = R"json({"schemaVersion":1,"deviceRef":{"kind":"libSerial","vendorId":1027,)json"
      R"json("productId":24577,"serialNumber":"A1","portName":"/dev/ttyUSB0"},"serial":{"baudRate":4800,"dataBits":7,)json"
      R"json("stopBits":2,"parity":"even","flowControl":"xonXoff","dtr":true,"rts":false},"parser":{"kind":"delimiter",)json"
      R"json("regexPattern":"^(?<weight>[0-9]+)","weightGroup":"weight","statusGroup":"status","unitGroup":"unit",)json"
      R"json("stableValue":"ST","defaultUnit":"kg","multiplier":0.001,"decimalSeparator":"comma","delimiter":";",)json"
      R"json("weightIndex":1,"statusIndex":0,"unitIndex":-1,"weightStart":6,"weightLength":8,"statusStart":0,)json"
      R"json("statusLength":2,"unitStart":-1,"unitLength":2},"stability":{"tolerance":0.1,"minimumSamples":3,)json"
      R"json("stableForMs":500},"terminatorHex":"0D0A","pollCommandHex":"05","pollIntervalMs":250,"maxFrameBytes":64,)json"
      R"json("autoReconnect":false})json";
  const ScaleProfile p = ScaleProfile::fromJson(Json::parse(stored));
  ASSERT_TRUE(p.deviceRef);
  EXPECT_EQ(p.deviceRef->kind, ScaleTransportKind::libSerial);
  EXPECT_EQ(p.serial.flowControl, SerialFlowControl::xonXoff);
  EXPECT_EQ(p.parser.decimalSeparator, ScaleDecimalSeparator::comma);
  // This text has no capacityKg, so the comparison also relies on an unset capacity not being
  // written.
  EXPECT_EQ(p.toJson().dump(), stored);
  // Doubles are printed with up to 17 significant digits: 0.1 shows as 0.10000000000000001, while
  // 0.001 stays short. Unlike the JSON, the text form names the unset capacity, as null.
  EXPECT_EQ(p.toString(),
            QStringLiteral(
                "ScaleProfile(schemaVersion: 1, deviceRef: ScaleDeviceRef(kind: libSerial, vendorId: 1027, "
                "productId: 24577, serialNumber: A1, portName: /dev/ttyUSB0), serial: SerialPortSettings(baudRate: "
                "4800, dataBits: 7, stopBits: 2, parity: even, flowControl: xonXoff, dtr: true, rts: false), parser: "
                "ScaleParserConfig(kind: delimiter, regexPattern: ^(?<weight>[0-9]+), weightGroup: weight, "
                "statusGroup: status, unitGroup: unit, stableValue: ST, defaultUnit: kg, multiplier: 0.001, "
                "decimalSeparator: comma, delimiter: ;, weightIndex: 1, statusIndex: 0, unitIndex: -1, weightStart: "
                "6, weightLength: 8, statusStart: 0, statusLength: 2, unitStart: -1, unitLength: 2, capacityKg: null), stability: "
                "ScaleStabilityConfig(tolerance: 0.10000000000000001, minimumSamples: 3, stableForMs: 500), "
                "terminatorHex: 0D0A, pollCommandHex: 05, pollIntervalMs: 250, maxFrameBytes: 64, autoReconnect: "
                "false)"));
  EXPECT_EQ(ScaleStabilityConfig{}.toString(),
            QStringLiteral("ScaleStabilityConfig(tolerance: 0, minimumSamples: 3, stableForMs: 500)"));
}

TEST(ScaleProfileTest, NullAndUnknownKeysLeaveTheDefaults) {
  // The first text has null at the top level, the second inside the nested objects; both must
  // equal a profile built from nothing.
  for (const char* text : {
           R"({"schemaVersion": null, "deviceRef": null, "serial": null, "parser": null, "stability": null,
               "terminatorHex": null, "pollCommandHex": null, "pollIntervalMs": null, "maxFrameBytes": null,
               "autoReconnect": null, "colour": "red"})",
           R"({"serial": {"baudRate": null, "parity": null, "dtr": null},
               "parser": {"kind": null, "regexPattern": null, "multiplier": null, "unitIndex": null},
               "stability": {"tolerance": null, "minimumSamples": null}})",
       }) {
    EXPECT_EQ(ScaleProfile::fromJson(parse(text)), ScaleProfile{}) << text;
  }
  // The kind is the one key a device reference cannot do without. Missing ids become 0, and a null
  // serial number stays unset.
  const ScaleDeviceRef ref = ScaleDeviceRef::fromJson(parse(R"({"kind": "usbSerial", "serialNumber": null})"));
  EXPECT_EQ(ref, (ScaleDeviceRef{ScaleTransportKind::usbSerial, 0, 0, std::nullopt, std::nullopt}));
}

TEST(ScaleProfileTest, AReadErrorNamesTheKey) {
  struct Case {
    const char* json;
    const char* message;
  };
  // The message names the innermost key without its path. When a nested value is no object at all,
  // the key named is the first one looked up in it: baudRate for serial, tolerance for stability.
  // Reading stops at the first error, and baudRate is read before rts whatever their order in the
  // text, so the case with both wrong reports baudRate.
  const Case cases[] = {
      {R"({"parser": {"kind": "xml"}})", "kind: unknown value"},
      {R"({"serial": {"parity": 2}})", "parity: not a text"},
      {R"({"deviceRef": {"portName": "COM1"}})", "kind: missing"},
      {R"({"deviceRef": {"kind": "tcp", "portName": 4001}})", "portName: not a text"},
      {R"({"deviceRef": []})", "kind: not an object"},
      {R"({"serial": 5})", "baudRate: not an object"},
      {R"({"stability": "tight"})", "tolerance: not an object"},
      {R"({"maxFrameBytes": 1e300})", "maxFrameBytes: out of range"},
      {R"({"pollIntervalMs": "500"})", "pollIntervalMs: not a number"},
      {R"({"stability": {"tolerance": "0.1"}})", "tolerance: not a number"},
      {R"({"autoReconnect": 1})", "autoReconnect: not a boolean"},
      {R"({"parser": {"delimiter": 1}})", "delimiter: not a text"},
      {R"({"serial": {"rts": 1, "baudRate": "fast"}})", "baudRate: not a number"},
      {R"([])", "schemaVersion: not an object"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::readErrorOf<ScaleProfileFormatError>(&ScaleProfile::fromJson, c.json), c.message) << c.json;
  }
}

TEST(ScaleProfileTest, SameConnectionComparesOnlyDeviceAndLine) {
  ScaleProfile a;
  a.deviceRef = ScaleDeviceRef{ScaleTransportKind::libSerial, 0x0403, 0x6001, QStringLiteral("A1"), QStringLiteral("/dev/ttyUSB0")};
  ScaleProfile b = a;
  // Parser, stability, terminator, poll command and frame size can all change without needing a
  // new link.
  b.parser.kind = ScaleParserKind::delimiter;
  b.stability.tolerance = 0.5;
  b.terminatorHex = QStringLiteral("03");
  b.pollCommandHex = QStringLiteral("05");
  b.maxFrameBytes = 64;
  EXPECT_TRUE(a.sameConnectionAs(b));
  EXPECT_NE(a, b);
  // The line settings belong to the connection, so one changed baud rate is enough to make it
  // another.
  b.serial.baudRate = 4800;
  EXPECT_FALSE(a.sameConnectionAs(b));
  ScaleProfile c = a;
  // The port name counts even when ids and serial number agree.
  c.deviceRef->portName = QStringLiteral("/dev/ttyUSB1");
  EXPECT_FALSE(a.sameConnectionAs(c));
  // Two profiles without a device also count as the same connection.
  EXPECT_TRUE(ScaleProfile{}.sameConnectionAs(ScaleProfile{}));
  EXPECT_EQ(qHash(a), qHash(ScaleProfile(a)));
}

}  // namespace
}  // namespace oklavo
