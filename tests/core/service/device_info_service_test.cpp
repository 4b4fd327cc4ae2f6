/*
 * Checks how DeviceInfoService settles on a device id and on the serial used for login. For the id
 * it tries the secure storage, then a legacy entry in the settings cache, then a hash of native
 * device details, and a random value when there are none. The login serial depends on the edition:
 * ordinary uses the stable id, while kpay and pavo ask for a serial of their own and fall back to
 * that id. The native side is played by handlers in the process-wide channel registry, and the
 * stores are in memory, so a new service over the same stores acts as a later run.
 */
#include "core/service/device_info_service.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QRegularExpression>

#include "core/cache/key_value_store.h"
#include "core/cache/secure_storage.h"
#include "core/service/cache_service.h"
#include "core/utils/method_channel.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

// Computes the expected id separately from the service: UTF-8 bytes in, 64 lower-case hex digits
// out.
QString sha256Hex(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Checks the shape only, so a hashed fingerprint and a random id both pass; a case that needs to
// tell them apart compares values.
bool isGeneratedId(const QString& id) {
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  return hex.match(id).hasMatch();
}

class DeviceInfoServiceTest : public ::testing::Test {
 protected:
  // The last PAVO answer is static state of the service, so without a reset before and after, one
  // case could see the answer of another.
  void SetUp() override { DeviceInfoService::resetLastPavoDeviceInfoForTesting(); }
  void TearDown() override {
    // The handler captures the fixture, and the registry outlives it, so the handler has to go
    // before the fixture does.
    MethodChannelRegistry::instance().removeHandler(DeviceInfoService::kChannel);
    DeviceInfoService::resetLastPavoDeviceInfoForTesting();
  }

  // The native side answers "getDeviceInfo" with `info` and
  // "getHardwareSerial" with `hardware`, counting the calls.
  void installNative(QVariantMap info, QVariant hardware = {}) {
    // Installing again replaces the handler before it, which lets a case change the native answers
    // halfway.
    MethodChannelRegistry::instance().setHandler(
        DeviceInfoService::kChannel, [this, info, hardware](const MethodCall& call) -> QCoro::Task<QVariant> {
          nativeCalls_ << call.method;
          // Any method other than getHardwareSerial is answered with the device details.
          if (call.method == QLatin1String("getHardwareSerial")) co_return hardware;
          co_return QVariant(info);
        });
  }

  // Each call builds a new instance over the stores the fixture holds at that moment, so a case
  // that swaps secure_ must do it before calling this.
  std::shared_ptr<DeviceInfoService> service(DeviceEdition edition = DeviceEdition::ordinary,
                                             PavoDeviceInfoReader reader = {}) {
    return std::make_shared<DeviceInfoService>(secure_, settings_, edition, std::move(reader));
  }

  void seedLegacy(const QString& value) {
    awaitTask(settings_->init());
    // A failing ASSERT in a helper leaves the helper alone; the test body that called it would
    // still go on.
    ASSERT_TRUE(awaitTask(settings_->cacheString(DeviceInfoService::kLegacySerialKey, value)));
  }

  // Must be declared before settings_, whose loader copies this pointer during member
  // initialisation. Both then work on one store, so a case can check directly what the cache wrote
  // or removed.
  std::shared_ptr<InMemoryKeyValueStore> store_ = std::make_shared<InMemoryKeyValueStore>();
  std::shared_ptr<CacheService> settings_ =
      std::make_shared<CacheService>([store = store_]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> {
        co_return store;
      });
  std::shared_ptr<InMemorySecureStorage> secure_ = std::make_shared<InMemorySecureStorage>();
  QStringList nativeCalls_;
};

TEST_F(DeviceInfoServiceTest, StoredIdIsAnsweredTrimmedWithoutAskingTheNativeSide) {
  secure_ = std::make_shared<InMemorySecureStorage>(
      std::map<QString, QString>{{DeviceInfoService::kStableSerialKey, QStringLiteral("  stored-id  ")}});
  // Installed so that a needless question to the native side would be recorded in nativeCalls_.
  installNative({{QStringLiteral("brand"), QStringLiteral("Acme")}});
  EXPECT_EQ(awaitTask(service()->getDeviceSerial()), QStringLiteral("stored-id"));
  EXPECT_TRUE(nativeCalls_.isEmpty());
}

TEST_F(DeviceInfoServiceTest, LegacyIdIsMovedToTheSecureStorageAndStaysStableAcrossInstances) {
  seedLegacy(QStringLiteral("  legacy-id-7 "));
  EXPECT_EQ(awaitTask(service()->getDeviceSerial()), QStringLiteral("legacy-id-7"));
  // The trimmed form is what gets stored, not the padded legacy text.
  EXPECT_EQ(secure_->read(DeviceInfoService::kStableSerialKey), QStringLiteral("legacy-id-7"));
  // The old entry is removed after the move, so from here on the secure storage holds the only
  // copy.
  EXPECT_FALSE(store_->contains(DeviceInfoService::kLegacySerialKey));
  // A later run (new instance over the same stores) answers the same id.
  EXPECT_EQ(awaitTask(service()->getDeviceSerial()), QStringLiteral("legacy-id-7"));
}

TEST_F(DeviceInfoServiceTest, LegacyIdStaysWhereItIsWhileTheSecureStorageCannotTakeIt) {
  seedLegacy(QStringLiteral("legacy-id-7"));
  secure_->setFailWrites(true);
  EXPECT_EQ(awaitTask(service()->getDeviceSerial()), QStringLiteral("legacy-id-7"));
  // The legacy entry may go only once the secure write has succeeded. Dropping it here would lose
  // the id, and the next instance would answer a different one.
  EXPECT_EQ(store_->getString(DeviceInfoService::kLegacySerialKey), QStringLiteral("legacy-id-7"));
  EXPECT_EQ(awaitTask(service()->getDeviceSerial()), QStringLiteral("legacy-id-7"));
}

TEST_F(DeviceInfoServiceTest, PlaceholderIdsAreInvalidAndAGeneratedIdReplacesThem) {
  // Both stored values are placeholders despite their case and blanks, so the service passes over
  // the secure entry and the legacy one and builds an id.
  secure_ = std::make_shared<InMemorySecureStorage>(
      std::map<QString, QString>{{DeviceInfoService::kStableSerialKey, QStringLiteral("UnKnown")}});
  seedLegacy(QStringLiteral(" N/A "));
  installNative({{QStringLiteral("brand"), QStringLiteral("Acme")}});
  const QString id = awaitTask(service()->getDeviceSerial());
  EXPECT_EQ(id, sha256Hex(QStringLiteral("oklavo|stable_device|Acme")));
  // The generated id overwrites the placeholder, so the next read finds a valid value.
  EXPECT_EQ(secure_->read(DeviceInfoService::kStableSerialKey), id);
  // The placeholder legacy value is not taken over and is left alone.
  EXPECT_TRUE(store_->contains(DeviceInfoService::kLegacySerialKey));
}

TEST_F(DeviceInfoServiceTest, FingerprintKeepsValidValuesInKeyOrder) {
  const QVariantMap info{{QStringLiteral("model"), 7},
                         {QStringLiteral("serialNumber"), QStringLiteral("N/A")},
                         {QStringLiteral("brand"), QStringLiteral("  Acme  ")},
                         {QStringLiteral("board"), QStringLiteral("  ")},
                         {QStringLiteral("device"), QVariant()},
                         {QStringLiteral("other"), QStringLiteral("ignored")}};
  // Traced through the map: board is blank, device is null, serialNumber is a placeholder and
  // other is not a key that counts. That leaves brand, trimmed to "Acme", and model, whose number
  // becomes text, joined by a bar.
  EXPECT_EQ(DeviceInfoService::buildRawFingerprint(info), QStringLiteral("Acme|7"));
  installNative(info);
  const QString id = awaitTask(service()->getDeviceSerial());
  EXPECT_EQ(id, sha256Hex(QStringLiteral("oklavo|stable_device|Acme|7")));
  EXPECT_TRUE(isGeneratedId(id));
}

TEST_F(DeviceInfoServiceTest, WithoutNativeInformationEachGenerationIsRandom) {
  // No native side at all, then one that only answers placeholders.
  const QString first = awaitTask(service()->getDeviceSerial());
  // The first id was stored, so without an empty storage the second call would read it back
  // instead of generating one.
  secure_ = std::make_shared<InMemorySecureStorage>();
  installNative({{QStringLiteral("serialNumber"), QStringLiteral("unknown")}});
  const QString second = awaitTask(service()->getDeviceSerial());
  EXPECT_TRUE(isGeneratedId(first));
  EXPECT_TRUE(isGeneratedId(second));
  // Hashing an empty fingerprint would give the same id on each device without details, so the two
  // ids have to differ.
  EXPECT_NE(first, second);
}

TEST_F(DeviceInfoServiceTest, FailingSecureStorageStillAnswersAnId) {
  // The id can be neither read nor kept here, but a hash of the same native details gives the same
  // id again.
  secure_->setFailLoad(true);
  installNative({{QStringLiteral("brand"), QStringLiteral("Acme")}});
  EXPECT_EQ(awaitTask(service()->getDeviceSerial()), sha256Hex(QStringLiteral("oklavo|stable_device|Acme")));
}

TEST_F(DeviceInfoServiceTest, OrdinaryEditionLogsInWithTheStableIdAndWarmsUpNothing) {
  installNative({{QStringLiteral("brand"), QStringLiteral("Acme")}}, QStringLiteral("HW-1"));
  int pavoReads = 0;
  auto device = service(DeviceEdition::ordinary, [&pavoReads]() -> QCoro::Task<std::optional<Json>> {
    ++pavoReads;
    co_return std::nullopt;
  });
  awaitTask(device->warmUpLoginSerial());
  EXPECT_TRUE(nativeCalls_.isEmpty());
  EXPECT_EQ(pavoReads, 0);
  EXPECT_EQ(awaitTask(device->getLoginSerial()), awaitTask(device->getDeviceSerial()));
  // getDeviceInfo may have been called to build the id, so the check is limited to the hardware
  // question.
  EXPECT_FALSE(nativeCalls_.contains(QStringLiteral("getHardwareSerial")));
}

TEST_F(DeviceInfoServiceTest, KpayEditionUsesAValidHardwareSerialOnly) {
  // The hardware serial is trimmed and used as it is, not hashed like the stable id.
  installNative({{QStringLiteral("brand"), QStringLiteral("Acme")}}, QStringLiteral(" HW-42 "));
  EXPECT_EQ(awaitTask(service(DeviceEdition::kpay)->getLoginSerial()), QStringLiteral("HW-42"));

  // The text "null" counts as a placeholder, so the login serial falls back to the stable id.
  installNative({{QStringLiteral("brand"), QStringLiteral("Acme")}}, QStringLiteral("null"));
  EXPECT_EQ(awaitTask(service(DeviceEdition::kpay)->getLoginSerial()),
            sha256Hex(QStringLiteral("oklavo|stable_device|Acme")));
}

TEST_F(DeviceInfoServiceTest, KpayPlatformErrorFallsBackButOtherFailuresReachTheCaller) {
  MethodChannelRegistry::instance().setHandler(DeviceInfoService::kChannel,
                                               [](const MethodCall& call) -> QCoro::Task<QVariant> {
                                                 // Only the hardware question fails, so the fallback
                                                 // can still read the brand and build its id from it.
                                                 if (call.method == QLatin1String("getHardwareSerial"))
                                                   throw PlatformException(QStringLiteral("E1"));
                                                 co_return QVariantMap{{QStringLiteral("brand"), QStringLiteral("X")}};
                                               });
  EXPECT_EQ(awaitTask(service(DeviceEdition::kpay)->getLoginSerial()),
            sha256Hex(QStringLiteral("oklavo|stable_device|X")));

  MethodChannelRegistry::instance().setHandler(
      DeviceInfoService::kChannel, [](const MethodCall&) -> QCoro::Task<QVariant> {
        // A plain runtime_error is not the platform's own error type, so it must not be taken for
        // a missing serial.
        throw std::runtime_error("native bridge broke");
        co_return QVariant();
      });
  EXPECT_THROW(awaitTask(service(DeviceEdition::kpay)->getLoginSerial()), std::runtime_error);
}

TEST_F(DeviceInfoServiceTest, PavoSerialIsReadOnceStoredAndKeptWithTheAnswer) {
  int reads = 0;
  testing::ManualClock clock;
  // The serial sits two levels down and is padded, so the service has to search the answer and
  // trim what it finds.
  const Json answer = Json::parse(R"({"HasError": false, "Data": {"Device": {"SerialNumber": " PAVO-9 "}}})");
  const PavoDeviceInfoReader reader = [&reads, &clock, answer]() -> QCoro::Task<std::optional<Json>> {
    ++reads;
    // The sleep hangs on the manual clock, which keeps the request open until the test advances
    // it.
    co_await sleepFor(clock, 5);
    co_return answer;
  };
  auto device = service(DeviceEdition::pavo, reader);
  // Two callers at once share one request to the PAVO app, which answers
  // only after both have asked.
  QCoro::Task<QString> first = device->getLoginSerial();
  QCoro::Task<QString> second = device->getLoginSerial();
  // Waiting for the timer makes sure the request has begun before the clock moves. A second
  // request would put two timers on the clock, and the count would not settle at 1.
  ASSERT_TRUE(testing::waitUntil([&] { return clock.pendingTimers() == 1; }, 5s));
  clock.advance(5);
  EXPECT_EQ(awaitTask(std::move(first)), QStringLiteral("PAVO-9"));
  EXPECT_EQ(awaitTask(std::move(second)), QStringLiteral("PAVO-9"));
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(secure_->read(DeviceInfoService::kPavoSerialKey), QStringLiteral("PAVO-9"));
  // The whole answer is kept, not just the serial.
  EXPECT_EQ(DeviceInfoService::lastPavoDeviceInfo(), answer);

  // Once stored, the app is not asked again.
  EXPECT_EQ(awaitTask(service(DeviceEdition::pavo, reader)->getLoginSerial()), QStringLiteral("PAVO-9"));
  EXPECT_EQ(reads, 1);
}

TEST_F(DeviceInfoServiceTest, PavoWithoutAnswerFallsBackToTheStableId) {
  installNative({{QStringLiteral("brand"), QStringLiteral("Acme")}});
  // A reader that gives nothing is a normal outcome: the login serial becomes the stable id and no
  // PAVO answer is remembered.
  auto device = service(DeviceEdition::pavo, []() -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; });
  EXPECT_EQ(awaitTask(device->getLoginSerial()), sha256Hex(QStringLiteral("oklavo|stable_device|Acme")));
  EXPECT_FALSE(DeviceInfoService::lastPavoDeviceInfo().has_value());
}

TEST_F(DeviceInfoServiceTest, PavoAnswerOverTheIntentChannel) {
  const QString channel = QStringLiteral("oklavo/payment_device_intent");
  // No native side: nothing, and no failure.
  EXPECT_FALSE(awaitTask(readPavoDeviceInfoPayload()).has_value());

  QVariantMap launched;
  QString reply = QStringLiteral(R"({"HasError": false, "SerialNumber": "P-1"})");
  // `reply` is captured by reference, so the later steps change the answer without installing a
  // new handler. canResolveIntent returns before `launched` is assigned, which keeps that
  // question's arguments out of it.
  MethodChannelRegistry::instance().setHandler(
      channel, [&launched, &reply](const MethodCall& call) -> QCoro::Task<QVariant> {
        if (call.method == QLatin1String("canResolveIntent")) co_return true;
        launched = call.arguments.toMap();
        co_return reply;
      });
  const std::optional<Json> answer = awaitTask(readPavoDeviceInfoPayload());
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ((*answer)["SerialNumber"], "P-1");
  EXPECT_EQ(launched.value(QStringLiteral("action")), QStringLiteral("pavopay.intent.action.get.device.info"));
  EXPECT_EQ(launched.value(QStringLiteral("inputKey")), QStringLiteral("DeviceInfo"));
  // jsonData holds JSON as text inside the argument map, so it is parsed again to look at the
  // request.
  EXPECT_EQ(Json::parse(launched.value(QStringLiteral("jsonData")).toString().toStdString())["DeviceInfo"]
                ["AdditionalInfo"]["listTerminals"],
            true);

  // An error answer, or one without "HasError", gives nothing.
  reply = QStringLiteral(R"({"HasError": true, "ErrorCode": "E"})");
  EXPECT_FALSE(awaitTask(readPavoDeviceInfoPayload()).has_value());
  reply = QStringLiteral(R"({"SerialNumber": "P-1"})");
  EXPECT_FALSE(awaitTask(readPavoDeviceInfoPayload()).has_value());
  // The handler refers to locals of this test, so it must leave the registry before they go out of
  // scope.
  MethodChannelRegistry::instance().removeHandler(channel);
}

TEST(DeviceInfoServiceRules, FindsTheSerialDepthFirstPassingOverBlankValues) {
  // The blank serial under "first" is passed over, then the search enters the array under "second"
  // and finds "S-77" after trimming. "third" is not reached. Key names match without regard to
  // case, and SeriNumber is accepted as well.
  const Json value = Json::parse(R"({
    "first": {"serialNumber": "   "},
    "second": [{"other": 1}, {"SeriNumber": "  S-77  "}],
    "third": {"serialnumber": "later"}
  })");
  EXPECT_EQ(DeviceInfoService::findPavoSerialNumber(value), QStringLiteral("S-77"));
  // The nested 12 is a number, not text, so the search goes on to the outer key.
  EXPECT_EQ(DeviceInfoService::findPavoSerialNumber(Json::parse(R"({"a": {"serialNumber": 12}, "SERIALNUMBER": "own"})")),
            QStringLiteral("own"));
  EXPECT_FALSE(DeviceInfoService::findPavoSerialNumber(Json::parse(R"([1, "x", {"serial": "no"}])")).has_value());
}

TEST(DeviceInfoServiceRules, IdentifierValidity) {
  for (const char* invalid : {"", "   ", "unknown", " NULL ", "Undefined", "n/a", "NA"}) {
    EXPECT_FALSE(DeviceInfoService::isValidIdentifier(QString::fromLatin1(invalid))) << invalid;
  }
  EXPECT_FALSE(DeviceInfoService::isValidIdentifier(std::nullopt));
  // Contains "na" but is not equal to it: placeholders are compared as whole words after trimming.
  EXPECT_TRUE(DeviceInfoService::isValidIdentifier(QStringLiteral(" nas ")));
}

}  // namespace
}  // namespace oklavo
