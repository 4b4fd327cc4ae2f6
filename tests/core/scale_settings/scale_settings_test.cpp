/*
 * Checks how a sales point's scale settings are read, written, and exchanged with the back-end.
 * The first tests turn JSON into a document and back, pinning defaults, key order, error messages
 * and the text form. The next one drives the provider that finds the sales point id, using a
 * hand-released load. The last group runs the registered repository against a simulated server,
 * then inspects the requests it sent, and also hands requests straight to that server to pin what
 * it refuses.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include <nlohmann/json.hpp>

#include "core/scale/scale_json.h"
#include "core/scale/scale_settings_document.h"
#include "core/scale/scale_settings_service.h"
#include "core/utils/completer.h"
#include "testing/backend/sales_point_endpoints.h"
#include "testing/backend/scale_settings_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/scale_back_end.h"
#include "tests/support/async.h"
#include "tests/support/sim_session.h"
#include "tests/support/json_text.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

using testing::parse;

// Lists the keys in the object's own iteration order. The order checks below work because Json
// keeps keys as they were inserted; with sorted keys, "parser" would come before "port".
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(ScaleSettingsDocument, ReadsWhatTheBackEndSends) {
  // Presence matters: an empty serial object yields a section full of defaults, while the absent
  // plu stays without a value.
  const ScaleSettingsDocument emptySerial = ScaleSettingsDocument::fromJson(parse(R"({"serial": {}})"));
  ASSERT_TRUE(emptySerial.serial);
  EXPECT_EQ(*emptySerial.serial, ScaleSerialSection{}) << "every default";
  EXPECT_EQ(emptySerial.serial->parser.stableValue, QStringLiteral("ST"));
  EXPECT_EQ(emptySerial.serial->port.baudRate, 9600);
  EXPECT_EQ(emptySerial.serial->terminatorHex, QStringLiteral("0D0A"));
  EXPECT_FALSE(emptySerial.plu);

  // Numbers may arrive with a fraction and are cut, not rounded: 750.9 becomes 750 and -12.7
  // becomes -12. The negative size is also kept, as reading applies no range check to it.
  const ScaleSettingsDocument full = ScaleSettingsDocument::fromJson(parse(R"({
    "salesPointId": "sp-1", "brand": "CAS", "model": null,
    "serial": {"device": {"kind": "tcp", "portName": "127.0.0.1:4001"}, "pollIntervalMs": 750.9,
               "maxFrameBytes": -12.7, "autoReconnect": false, "terminatorHex": "0D",
               "rawSample": {"hexData": "5354", "text": "ST", "byteLength": 2.0}},
    "plu": {"format": "cas", "priceDecimals": 2, "layout": {"nameLength": 28, "suffix": "\r\n"}},
    "updatedAt": "2026-12-16T06:00:00.123Z", "updatedBy": "u-1"})"));
  EXPECT_EQ(full.salesPointId, QStringLiteral("sp-1"));
  EXPECT_EQ(full.model, std::nullopt) << "null is missing";
  EXPECT_EQ(full.serial->pollIntervalMs, 750);
  EXPECT_EQ(full.serial->maxFrameBytes, -12) << "toward zero";
  EXPECT_FALSE(full.serial->autoReconnect);
  EXPECT_EQ(full.serial->device->portName, QStringLiteral("127.0.0.1:4001"));
  EXPECT_EQ(full.serial->rawSample->byteLength, 2);
  EXPECT_EQ(full.serial->rawSample->capturedAt, std::nullopt);
  EXPECT_EQ(full.plu->layout->nameLength, 28);
  EXPECT_EQ(full.plu->layout->pluLength, std::nullopt);
  EXPECT_EQ(full.updatedAt, QStringLiteral("2026-12-16T06:00:00.123Z")) << "as received";
  EXPECT_EQ(ScaleSettingsDocument::fromJson(full.toJson()), full);
  // Equal documents must have equal hashes, also when one was rebuilt from JSON and shares no
  // history with the other.
  EXPECT_EQ(qHash(ScaleSettingsDocument::fromJson(full.toJson())), qHash(full));
  EXPECT_TRUE(full.toString().contains(QStringLiteral("updatedBy: u-1")));
}

TEST(ScaleSettingsDocument, AValueOfTheWrongKindIsAnError) {
  // A missing key falls back to a default or to no value, but a present key of the wrong kind
  // rejects the whole document. There is no coercion: 1 is not a boolean, true is not a number,
  // and "500" is not a number either.
  const char* const bad[] = {
      R"({"serial": "9600"})",
      R"({"serial": {"pollIntervalMs": "500"}})",
      R"({"serial": {"autoReconnect": 1}})",
      R"({"serial": {"port": []}})",
      R"({"brand": 5})",
      R"({"plu": {"layout": "wide"}})",
      R"({"plu": {"priceDecimals": true}})",
      R"({"serial": {"rawSample": {"text": 7}}})",
      R"([])",
  };
  for (const char* text : bad) EXPECT_THROW(ScaleSettingsDocument::fromJson(parse(text)), ScaleProfileFormatError) << text;
}

TEST(ScaleSettingsDocument, WritesItsKeysInOrderAndLeavesOutAbsentDeviceAndSample) {
  // Device and sample are the only keys of this section that vanish when unset; the other eight
  // are written even at their defaults.
  ScaleSerialSection bare;
  EXPECT_EQ(keysOf(bare.toJson()), (std::vector<std::string>{"port", "parser", "stability", "terminatorHex",
                                                             "pollCommandHex", "pollIntervalMs", "maxFrameBytes",
                                                             "autoReconnect"}));
  ScaleProfile profile;
  profile.deviceRef = ScaleDeviceRef{ScaleTransportKind::tcp, 0, 0, std::nullopt, QStringLiteral("10.0.0.5:4001")};
  profile.pollIntervalMs = 250;
  // The schema version belongs to the profile alone. It is set to a recognisable value here to
  // show that the section does not carry it into the JSON.
  profile.schemaVersion = 7;
  const ScaleSerialSection fromProfile =
      ScaleSerialSection::fromProfile(profile, ScaleRawSample{"5354", "ST", 2, "2026-12-16T06:00:00Z"});
  EXPECT_EQ(fromProfile.device, profile.deviceRef);
  EXPECT_EQ(fromProfile.pollIntervalMs, 250);
  const Json written = fromProfile.toJson();
  // When present, the optional keys take fixed places: device before all others and rawSample
  // after them.
  EXPECT_EQ(keysOf(written).front(), "device");
  EXPECT_EQ(keysOf(written).back(), "rawSample");
  EXPECT_FALSE(written.contains("schemaVersion"));

  ScalePluSection plu;
  plu.format = QStringLiteral("cas");
  // Unlike the serial section's device and sample, unset fields here are written as null, so all
  // eight keys appear even though only the format was set.
  const Json pluJson = plu.toJson();
  EXPECT_EQ(keysOf(pluJson), (std::vector<std::string>{"format", "fileName", "priceDecimals", "constantBlock",
                                                       "encoding", "weightFlag", "pieceFlag", "layout"}));
  EXPECT_TRUE(pluJson["layout"].is_null());
  EXPECT_EQ(keysOf(ScaleSettingsDocument{}.toJson()),
            (std::vector<std::string>{"salesPointId", "brand", "model", "serial", "plu", "updatedAt", "updatedBy"}));
  EXPECT_EQ(keysOf(ScalePluLayout{}.toJson()),
            (std::vector<std::string>{"nameLength", "pluLength", "priceLength", "paddingLength", "suffix"}));
}

// A document as it is stored: it reads back and is written out again byte for
// byte, and its text form is pinned.
TEST(ScaleSettingsDocument, AStoredDocumentReadsBackAndIsWrittenTheSame) {
  // Inside the raw strings \r\n is the JSON escape, four characters, whereas the expected text
  // form further down contains a real carriage return and line feed.
  const std::string stored = R"json({"salesPointId":"sp-1","brand":"CAS","model":null,"serial":{"device":{"kind":"tcp",)json"
      R"json("vendorId":0,"productId":0,"serialNumber":null,"portName":"127.0.0.1:4001"},"port":{"baudRate":9600,)json"
      R"json("dataBits":8,"stopBits":1,"parity":"none","flowControl":"none","dtr":false,"rts":false},"parser":{)json"
      R"json("kind":"substring","regexPattern":"","weightGroup":"w","statusGroup":"s","unitGroup":"u",)json"
      R"json("stableValue":"ST","defaultUnit":"kg","multiplier":1.0,"decimalSeparator":"dot","delimiter":",",)json"
      R"json("weightIndex":2,"statusIndex":0,"unitIndex":-1,"weightStart":6,"weightLength":8,"statusStart":0,)json"
      R"json("statusLength":2,"unitStart":-1,"unitLength":2},"stability":{"tolerance":0.0,"minimumSamples":3,)json"
      R"json("stableForMs":500},"terminatorHex":"0D","pollCommandHex":"","pollIntervalMs":750,"maxFrameBytes":256,)json"
      R"json("autoReconnect":false,"rawSample":{"hexData":"5354","text":"ST","byteLength":2,"capturedAt":null}},)json"
      R"json("plu":{"format":"cas","fileName":null,"priceDecimals":2,"constantBlock":null,"encoding":"cp1254",)json"
      R"json("weightFlag":"W","pieceFlag":null,"layout":{"nameLength":28,"pluLength":null,"priceLength":null,)json"
      R"json("paddingLength":null,"suffix":"\r\n"}},"updatedAt":"2026-12-16T06:00:00.123Z","updatedBy":"u-1"})json";
  const ScaleSettingsDocument d = ScaleSettingsDocument::fromJson(Json::parse(stored));
  // Comparing the dumped text, not the parsed values, also catches a moved key, a dropped null, or
  // a multiplier written as 1 instead of 1.0.
  EXPECT_EQ(d.toJson().dump(), stored);
  // The text form differs from the JSON: absent values read null, empty texts leave nothing after
  // the colon, and 1.0 prints as 1. It also lists capacityKg, a key the stored JSON does not have
  // when it is unset.
  EXPECT_EQ(d.toString(),
            QStringLiteral(
                "ScaleSettingsDocument(salesPointId: sp-1, brand: CAS, model: null, serial: ScaleSerialSection(device: "
                "ScaleDeviceRef(kind: tcp, vendorId: 0, productId: 0, serialNumber: null, portName: 127.0.0.1:4001), "
                "port: SerialPortSettings(baudRate: 9600, dataBits: 8, stopBits: 1, parity: none, flowControl: none, "
                "dtr: false, rts: false), parser: ScaleParserConfig(kind: substring, regexPattern: , weightGroup: w, "
                "statusGroup: s, unitGroup: u, stableValue: ST, defaultUnit: kg, multiplier: 1, decimalSeparator: "
                "dot, delimiter: ,, weightIndex: 2, statusIndex: 0, unitIndex: -1, weightStart: 6, weightLength: 8, "
                "statusStart: 0, statusLength: 2, unitStart: -1, unitLength: 2, capacityKg: null), stability: "
                "ScaleStabilityConfig(tolerance: 0, minimumSamples: 3, stableForMs: 500), terminatorHex: 0D, "
                "pollCommandHex: , pollIntervalMs: 750, maxFrameBytes: 256, autoReconnect: false, rawSample: "
                "ScaleRawSample(hexData: 5354, text: ST, byteLength: 2, capturedAt: null)), plu: "
                "ScalePluSection(format: cas, fileName: null, priceDecimals: 2, constantBlock: null, encoding: cp1254, "
                "weightFlag: W, pieceFlag: null, layout: ScalePluLayout(nameLength: 28, pluLength: null, priceLength: "
                "null, paddingLength: null, suffix: \r\n)), updatedAt: 2026-12-16T06:00:00.123Z, updatedBy: u-1)"));
  EXPECT_EQ(ScaleSettingsDocument{}.toString(),
            QStringLiteral("ScaleSettingsDocument(salesPointId: null, brand: null, model: null, serial: null, plu: "
                           "null, updatedAt: null, updatedBy: null)"));
}

// Messages name only the innermost key, without the path to it. Where a list stands in place of
// the port or of the whole document, the first field read from it raises the error, so baudRate or
// salesPointId is named and not the container. An empty device fails on its kind, which has no
// default.
TEST(ScaleSettingsDocument, AReadErrorNamesTheKey) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"serial": "9600"})", "serial: not an object"},
      {R"({"plu": {"layout": "wide"}})", "layout: not an object"},
      {R"({"serial": {"rawSample": []}})", "rawSample: not an object"},
      {R"({"serial": {"port": []}})", "baudRate: not an object"},
      {R"({"serial": {"device": {}}})", "kind: missing"},
      {R"({"serial": {"pollIntervalMs": "500"}})", "pollIntervalMs: not a number"},
      {R"({"plu": {"priceDecimals": true}})", "priceDecimals: not a number"},
      {R"({"plu": {"layout": {"suffix": 1}}})", "suffix: not a text"},
      {R"({"serial": {"rawSample": {"byteLength": "2"}}})", "byteLength: not a number"},
      {R"({"brand": 5})", "brand: not a text"},
      {R"([])", "salesPointId: not an object"},
  };
  for (const Case& c : cases) {
    // The reader is passed as a function, and the helper returns the text of the expected
    // exception type for comparison.
    EXPECT_EQ(testing::readErrorOf<ScaleProfileFormatError>(&ScaleSettingsDocument::fromJson, c.json), c.message) << c.json;
  }
}

TEST(SalesPointIdProvider, SharesOneLoadAndRefusesAnEmptyId) {
  // These locals are captured by reference and declared before the provider, so they outlive it.
  // The load counts its calls, waits for the release, and only then makes the id visible through
  // currentId, as a slow identity request would.
  int loads = 0;
  std::optional<QString> loadedId;
  std::optional<QString> afterLoad = QStringLiteral("sp-9");
  Completer<bool> release;
  SalesPointIdProvider provider(SalesPointIdentitySource{
      .currentId = [&] { return loadedId; },
      .load = [&]() -> QCoro::Task<void> {
        ++loads;
        co_await release.task();
        loadedId = afterLoad;
      },
  });
  // Both calls start while the load is held back, so the second has to join the first one's load.
  // Releasing earlier would let the second find a finished id and prove nothing about sharing.
  QCoro::Task<QString> first = provider.resolve();
  QCoro::Task<QString> second = provider.resolve();
  release.complete(true);
  EXPECT_EQ(awaitTask(std::move(first), 2s), QStringLiteral("sp-9"));
  EXPECT_EQ(awaitTask(std::move(second), 2s), QStringLiteral("sp-9"));
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(awaitTask(provider.resolve(), 2s), QStringLiteral("sp-9"));
  EXPECT_EQ(loads, 1) << "a loaded id needs no load";

  // An identity without an id (or with an empty one) is no id; each call
  // after a finished load tries again.
  for (const std::optional<QString>& none : {std::optional<QString>(), std::optional<QString>(QString())}) {
    // Clearing the current id forces a load, and setting afterLoad the same way makes that load
    // end without a usable id. The release is already complete, so these loads no longer wait. The
    // count must rise by exactly one each time: a failed result is not remembered.
    loadedId = none;
    afterLoad = none;
    const int before = loads;
    EXPECT_THROW(awaitTask(provider.resolve(), 2s), SalesPointIdUnavailable);
    EXPECT_EQ(loads, before + 1);
  }
  // The loop's last pass left the empty id in place, so this call fails as well; here the message
  // is checked, not just the type.
  try {
    awaitTask(provider.resolve(), 2s);
  } catch (const SalesPointIdUnavailable& e) {
    EXPECT_STREQ(e.what(), "Sales point id is unavailable");
  }
}

// The registry's repository against the simulated back-end.
class ScaleSettingsAgainstTheBackEnd : public testing::ScaleBackEndTest {
 protected:
  // Builds a request to hand directly to the server, bypassing the client and its own checks. The
  // id goes unescaped into both paths, so it must need no encoding. A null body leaves both the
  // body and its parsed form unset; a given one must be valid JSON, since it is parsed here. Each
  // request with a token has a new one issued.
  sim::SimRequest request(const QString& method, const QString& id, const char* body, bool withToken = true) {
    sim::SimRequest r;
    r.method = method;
    r.path = r.encodedPath = QStringLiteral("/App/Product/ScaleSettings/") + id;
    if (withToken) {
      r.headers.emplace_back(QStringLiteral("Authorization"),
                             QStringLiteral("Bearer ") + sim::SimSessions::of(server).issueTillToken(QStringLiteral("4827153")));
    }
    if (body) {
      r.body = body;
      r.json = Json::parse(body);
    }
    return r;
  }
};

// Walks through both writers in turn: read the empty settings, save the serial section, save the
// plu section, read again. Each save must return the merged document and leave the other section
// alone.
TEST_F(ScaleSettingsAgainstTheBackEnd, TheSetUpAndThePluScreenEachWriteTheirSection) {
  auto repository = Locator::instance().get<ScaleSettingsRepository>();
  const QString id = awaitTask(repository->salesPointId(), 10s);
  EXPECT_EQ(id, server.data().salesPoint.id) << "the identity's id, not its number";

  const ScaleSettingsDocument nothing = awaitTask(repository->get(id), 10s);
  // With nothing stored yet, the reply is a document carrying the id and no sections, not an
  // error.
  EXPECT_EQ(nothing, ScaleSettingsDocument{.salesPointId = id});

  ScaleProfile profile;
  profile.deviceRef = ScaleDeviceRef{ScaleTransportKind::tcp, 0, 0, std::nullopt, QStringLiteral("127.0.0.1:4001")};
  const ScaleSerialSection serial = ScaleSerialSection::fromProfile(profile);
  const ScaleSettingsDocument afterSerial = awaitTask(repository->updateSerial(serial), 10s);
  EXPECT_EQ(afterSerial.serial, serial);
  EXPECT_TRUE(afterSerial.updatedAt && afterSerial.updatedAt->endsWith(u'Z'));

  Json plu = Json::object();
  plu["format"] = "cas";
  plu["layout"] = nullptr;
  const ScaleSettingsDocument afterPlu =
      awaitTask(repository->updatePlu(QStringLiteral("CAS"), std::nullopt, plu), 10s);
  EXPECT_EQ(afterPlu.serial, serial) << "the other section stays";
  EXPECT_EQ(afterPlu.brand, QStringLiteral("CAS"));
  ASSERT_TRUE(afterPlu.plu);
  EXPECT_EQ(afterPlu.plu->format, QStringLiteral("cas"));
  EXPECT_EQ(awaitTask(repository->get(id), 10s), afterPlu);

  const auto puts = server.requestsTo(QStringLiteral("/App/Product/ScaleSettings/") + id);
  // Despite the variable's name the list holds every request to this path: get, put, put, get. The
  // two saves are therefore at indexes 1 and 2.
  ASSERT_EQ(puts.size(), 4u);
  // Each save sends only its own keys, which is what keeps it from overwriting the other section.
  // The model is sent even though it was given as nullopt.
  EXPECT_EQ(keysOf(*puts[1].json), std::vector<std::string>{"serial"});
  EXPECT_EQ(keysOf(*puts[2].json), (std::vector<std::string>{"brand", "model", "plu"}));
  // The explicit id lookup and both saves need the sales point id, yet the identity is requested
  // once.
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/SalesPoint/GetSalesPointIdentityInfo")).size(), 1u);
}

// A refusal carries no document: it must not read as an empty one that was
// stored.
TEST_F(ScaleSettingsAgainstTheBackEnd, ARefusedSaveFailsWithTheReply) {
  auto repository = Locator::instance().get<ScaleSettingsRepository>();
  const QString path = QStringLiteral("/App/Product/ScaleSettings/") + server.data().salesPoint.id;
  for (int status : {400, 403, 404}) {
    // A scripted reply stands in for the server's own handling of one request. The final get uses
    // the same path and must reach the real handler again, which shows that none of the three
    // refused saves was stored.
    server.script(path, sim::ScriptedReply::respond(sim::SimResponse::refusal(QStringLiteral("Error.X"), status,
                                                                              QStringLiteral("Kaydedilemedi."))));
    try {
      awaitTask(repository->updateSerial(ScaleSerialSection{}), 10s);
      ADD_FAILURE() << "status " << status << " read as saved";
    } catch (const http::HttpFailure& failure) {
      // All three statuses surface as the same failure kind, so a caller tells them apart by the
      // status code. The response body stays attached, so the server's message is not lost.
      EXPECT_EQ(failure.kind(), http::FailureKind::BadResponse);
      EXPECT_EQ(failure.statusCode(), status);
      ASSERT_TRUE(failure.response());
      EXPECT_TRUE(failure.response()->body.contains("Kaydedilemedi."));
    }
  }
  EXPECT_EQ(awaitTask(repository->get(server.data().salesPoint.id), 10s).serial, std::nullopt) << "nothing stored";
}

TEST_F(ScaleSettingsAgainstTheBackEnd, TheBackEndRefusesWhatARealOneWould) {
  const QString id = server.data().salesPoint.id;
  struct Case {
    const char* what;
    sim::SimRequest request;
    int status;
  };
  // All requests, tokens included, are built before the first is handled, so a token issued for a
  // later row must leave the earlier ones valid. The rows before the last are refusals. Note that
  // an empty object is refused as well as a missing body, and that hex needs an even number of
  // digits. The last row shows what is allowed: lower-case hex, and null for the brand.
  const Case cases[] = {
      {"no token", request("GET", id, nullptr, false), 401},
      {"another sales point", request("GET", QStringLiteral("sp-other"), nullptr), 404},
      {"the number instead of the id", request("PUT", server.data().salesPoint.number, R"({"brand": "CAS"})"), 404},
      {"no body", request("PUT", id, nullptr), 400},
      {"an empty body", request("PUT", id, "{}"), 400},
      {"a list", request("PUT", id, "[]"), 400},
      {"read-only key", request("PUT", id, R"({"updatedAt": "now"})"), 400},
      {"unknown key", request("PUT", id, R"({"colour": "red"})"), 400},
      {"serial as text", request("PUT", id, R"({"serial": "9600"})"), 400},
      {"bad hex", request("PUT", id, R"({"serial": {"terminatorHex": "0G"}})"), 400},
      {"odd hex", request("PUT", id, R"({"serial": {"pollCommandHex": "0D0"}})"), 400},
      {"negative interval", request("PUT", id, R"({"serial": {"pollIntervalMs": -1}})"), 400},
      {"unknown serial key", request("PUT", id, R"({"serial": {"baud": 9600}})"), 400},
      {"brand as number", request("PUT", id, R"({"brand": 5})"), 400},
      {"layout as text", request("PUT", id, R"({"plu": {"layout": "wide"}})"), 400},
      {"a good one", request("PUT", id, R"({"serial": {"terminatorHex": "0d0a"}, "brand": null})"), 200},
  };
  // Calling the handler directly gives the bare status, with no client in between to turn a
  // refusal into an exception.
  for (const Case& c : cases) EXPECT_EQ(server.handle(c.request).status, c.status) << c.what;
}

}  // namespace
}  // namespace oklavo
