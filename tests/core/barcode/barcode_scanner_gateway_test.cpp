/*
 * Drives the scanner gateway and its factory against a fake native side, registered in the
 * process-wide method channel registry. A test sets answers or failing method names, awaits a
 * gateway call to its end and then compares the result, the recorded calls and the captured error
 * lines. Availability and the found gateway outlive a single object, so the fixture resets both
 * before and after a test. The last test covers the helpers that run a scan when no device is
 * there.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include <QVariantMap>

#include "core/barcode/barcode_scanner_gateway.h"
#include "core/utils/method_channel.h"
#include "tests/support/async.h"
#include "tests/support/error_line_capture.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// The native side of the scanner channel: answers by method name, records
// every call; an answer that is a PlatformException code is thrown.
class FakeScannerChannel {
 public:
  FakeScannerChannel() {
    // The handler holds this, so the destructor has to take it out of the registry before the
    // object goes away.
    MethodChannelRegistry::instance().setHandler(
        QString::fromLatin1(NexgoBarcodeGateway::kChannel), [this](const MethodCall& call) -> QCoro::Task<QVariant> {
          // Recorded before the throw, so a failing call still shows up in calls and arguments. A
          // method without an entry in answers returns an invalid QVariant.
          calls.append(call.method);
          arguments.append(call.arguments);
          const QVariant answer = answers.value(call.method);
          if (failing.contains(call.method)) throw PlatformException(QStringLiteral("ERR"), call.method);
          co_return answer;
        });
  }
  ~FakeScannerChannel() { MethodChannelRegistry::instance().removeHandler(QString::fromLatin1(NexgoBarcodeGateway::kChannel)); }

  QVariantMap answers;
  QStringList failing;
  QStringList calls;
  QVariantList arguments;
};

class BarcodeScannerGatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NexgoBarcodeGateway::resetAvailabilityForTests();
    BarcodeScannerGatewayFactory::resetForTests();
  }
  void TearDown() override {
    NexgoBarcodeGateway::resetAvailabilityForTests();
    BarcodeScannerGatewayFactory::resetForTests();
  }
  testing::ErrorLineCapture errors;
};

TEST_F(BarcodeScannerGatewayTest, WithoutANativeSideNothingResolvesAndNothingIsLogged) {
  EXPECT_EQ(awaitTask(BarcodeScannerGatewayFactory::resolve()), nullptr);
  EXPECT_EQ(awaitTask(BarcodeScannerGatewayFactory::resolve()), nullptr);
  // resolve, isAvailable and startPreview turn the missing handler into an empty answer without an
  // error line.
  NexgoBarcodeGateway gateway;
  EXPECT_FALSE(awaitTask(gateway.isAvailable()));
  EXPECT_EQ(awaitTask(gateway.startPreview()), std::nullopt);
  // Starting the vendor screen or stopping passes the missing side on.
  EXPECT_THROW(awaitTask(gateway.startVendorUiScan()), MissingPluginException);
  EXPECT_THROW(awaitTask(gateway.stop()), MissingPluginException);
  EXPECT_TRUE(errors.captured().isEmpty());
}

TEST_F(BarcodeScannerGatewayTest, ADeviceFoundLaterIsKeptForTheProcess) {
  FakeScannerChannel channel;
  channel.answers[QStringLiteral("isAvailable")] = false;
  EXPECT_EQ(awaitTask(BarcodeScannerGatewayFactory::resolve()), nullptr);
  // Only a real boolean true counts.
  channel.answers[QStringLiteral("isAvailable")] = QStringLiteral("true");
  // A QVariant holding the text "true" would convert to a true bool, so the type has to be checked
  // before the value.
  EXPECT_EQ(awaitTask(BarcodeScannerGatewayFactory::resolve()), nullptr);
  channel.answers[QStringLiteral("isAvailable")] = true;
  const auto found = awaitTask(BarcodeScannerGatewayFactory::resolve());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->id(), QStringLiteral("nexgo"));
  EXPECT_EQ(channel.calls.size(), 3);
  // The device now says no, yet the found gateway comes back, and a fresh NexgoBarcodeGateway says
  // yes as well: both rely on the kept result, and the call count stays at the 3 questions asked
  // before.
  channel.answers[QStringLiteral("isAvailable")] = false;
  EXPECT_EQ(awaitTask(BarcodeScannerGatewayFactory::resolve()), found);
  NexgoBarcodeGateway other;
  EXPECT_TRUE(awaitTask(other.isAvailable()));
  EXPECT_EQ(channel.calls.size(), 3) << "no device question once it was found";
}

TEST_F(BarcodeScannerGatewayTest, APreviewNeedsThreeIntegers) {
  FakeScannerChannel channel;
  NexgoBarcodeGateway gateway;
  const QVariantMap full{{"textureId", 7}, {"width", 640}, {"height", 480}};
  struct Case {
    const char* what;
    QVariant answer;
    std::optional<BarcodeScanSession> expected;
  };
  QVariantMap noHeight = full;
  noHeight.remove("height");
  QVariantMap textHeight = full;
  textHeight["height"] = QStringLiteral("480");
  QVariantMap fractionWidth = full;
  // toInt would accept the text 480 and round 640.5, so a plain conversion is not enough: the
  // stored type decides, and int and qlonglong both pass.
  fractionWidth["width"] = 640.5;
  QVariantMap longTexture = full;
  longTexture["textureId"] = qlonglong(9);
  const Case cases[] = {
      {"complete", full, BarcodeScanSession{7, 640, 480}},
      {"64-bit texture id", longTexture, BarcodeScanSession{9, 640, 480}},
      {"no height", noHeight, std::nullopt},
      {"height as text", textHeight, std::nullopt},
      {"fractional width", fractionWidth, std::nullopt},
      {"no map", QVariant(), std::nullopt},
      {"a list", QVariantList{7, 640, 480}, std::nullopt},
  };
  for (const Case& c : cases) {
    channel.answers[QStringLiteral("startPreview")] = c.answer;
    EXPECT_EQ(awaitTask(gateway.startPreview()), c.expected) << c.what;
  }
}

TEST_F(BarcodeScannerGatewayTest, PlatformFailuresAreLoggedAndSwallowed) {
  FakeScannerChannel channel;
  NexgoBarcodeGateway gateway;
  channel.failing = {QStringLiteral("isAvailable"), QStringLiteral("startPreview"), QStringLiteral("startScan")};
  EXPECT_FALSE(awaitTask(gateway.isAvailable()));
  EXPECT_EQ(awaitTask(gateway.startPreview()), std::nullopt);
  // Unlike a missing native side, a PlatformException is swallowed by startVendorUiScan too, and
  // leaves one error line per call.
  EXPECT_NO_THROW(awaitTask(gateway.startVendorUiScan()));
  // The last recorded call is startScan, the channel's name for startVendorUiScan; it failed, but
  // its arguments were stored first.
  EXPECT_EQ(channel.arguments.last().toMap().value("timeout"), QVariant(30));
  EXPECT_EQ(errors.captured(), (QStringList{"NexgoBarcodeGateway.isAvailable hata", "NexgoBarcodeGateway.startPreview hata",
                                            "NexgoBarcodeGateway.startVendorUiScan hata"}));
}

TEST_F(BarcodeScannerGatewayTest, StopEndsPreviewThenScanAndAFailedPreviewStopSkipsTheScan) {
  FakeScannerChannel channel;
  NexgoBarcodeGateway gateway;
  awaitTask(gateway.stop());
  EXPECT_EQ(channel.calls, (QStringList{"stopPreview", "stopScan"}));
  channel.calls.clear();
  // The failure ends stop before stopScan is sent. The caller sees no exception, just one error
  // line.
  channel.failing = {QStringLiteral("stopPreview")};
  EXPECT_NO_THROW(awaitTask(gateway.stop()));
  EXPECT_EQ(channel.calls, QStringList{"stopPreview"});
  EXPECT_EQ(errors.captured(), QStringList{"NexgoBarcodeGateway.stop hata"});
}

TEST_F(BarcodeScannerGatewayTest, ScanIntoFieldHandsOnOnlyANonEmptyResultToAMountedCaller) {
  FakeScannerChannel channel;
  channel.answers[QStringLiteral("isAvailable")] = false;
  struct Case {
    const char* what;
    std::optional<QString> result;
    bool unmountDuringScan;
    bool mountedAtStart;
    QStringList expected;
    int scans;
  };
  const Case cases[] = {
      {"a code", QStringLiteral("8680000000013"), false, true, {"8680000000013"}, 1},
      {"cancelled", std::nullopt, false, true, {}, 1},
      {"empty", QString(), false, true, {}, 1},
      {"closed while scanning", QStringLiteral("8680000000013"), true, true, {}, 1},
      {"closed before the scan", QStringLiteral("8680000000013"), false, false, {}, 0},
  };
  for (const Case& c : cases) {
    bool mounted = c.mountedAtStart;
    int scans = 0;
    QStringList set;
    // A false availability is not kept, so each row asks the device question once more. The row
    // closed at the start asks it too, yet does not scan: mounted is checked between the question
    // and the scan.
    const int questionsBefore = static_cast<int>(channel.calls.count(QStringLiteral("isAvailable")));
    awaitTask(scanBarcodeIntoField(
        [&] { return mounted; },
        [&]() -> QCoro::Task<std::optional<QString>> {
          ++scans;
          // Closing during the scan still yields a code, but mounted is asked again before it is
          // handed on, so set stays empty.
          if (c.unmountDuringScan) mounted = false;
          co_return c.result;
        },
        [&](const QString& code) { set.append(code); }));
    EXPECT_EQ(set, c.expected) << c.what;
    EXPECT_EQ(scans, c.scans) << c.what;
    EXPECT_EQ(channel.calls.count(QStringLiteral("isAvailable")), questionsBefore + 1) << c.what;
  }
  int triggered = 0;
  // With no device found, triggerBarcodeScan runs the given scan itself, once.
  awaitTask(triggerBarcodeScan([&]() -> QCoro::Task<void> {
    ++triggered;
    co_return;
  }));
  EXPECT_EQ(triggered, 1);
}

}  // namespace
}  // namespace oklavo
