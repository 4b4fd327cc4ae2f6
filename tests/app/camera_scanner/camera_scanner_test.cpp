/*
 * Checks the camera barcode scanner in two layers. The decoder tests pass generated pictures
 * straight to decodeBarcodes and compare the codes it returns, including their order. The
 * controller tests install a fake frame source, push frames into it and watch the controller's
 * signals, while a shared record counts starts, stops and live cameras. The last test puts
 * handlers on a method channel to see how the service answers whether the device has a camera. The
 * scanner service is a singleton, so state set in one test has to be reset before the next.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>

#include "kit/platform/camera_barcode_scanner.h"
#include "core/barcode/barcode_image_decoder.h"
#include "core/utils/method_channel.h"
#include "tests/support/async.h"
#include "tests/support/barcode_images.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::ean13Image;
using testing::qrImage;

// The fixed seed gives the same black and white pixels on every run, so the "noise" case can't
// pass or fail by chance.
QImage noise(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator random(42);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, random.generate() % 2 ? 0xFFFFFFFF : 0xFF000000);
  return image;
}

TEST(BarcodeImageDecoder, ReadsEveryCodeOfTheFrameAndNothingElse) {
  const QString good = QStringLiteral("8680000000013");
  // Guards the test data: with weights 1 and 3 alternating, 8 + 18 + 8 + 3 = 37, and 3 more
  // reaches 40. The same digits ending in 4 therefore serve below as the wrong check digit.
  ASSERT_EQ(testing::ean13CheckDigit(good.left(12)), 3);
  QImage gray(640, 480, QImage::Format_RGB32);
  gray.fill(Qt::gray);
  QImage damaged = ean13Image(good);
  {
    // A smear across the left half of the bars.
    QPainter p(&damaged);
    // The black block covers the full height, from about 20% to 45% of the width, so no row of the
    // bars stays readable.
    p.fillRect(damaged.width() / 5, 0, damaged.width() / 4, damaged.height(), Qt::black);
  }
  struct Case {
    const char* what;
    QImage frame;
    std::vector<ScannedBarcode> expected;
  };
  // Each expected entry holds the raw value, the display value and the format. The vectors are
  // compared in order, so the stacked picture also pins that the upper code comes first.
  const Case cases[] = {
      {"EAN-13", ean13Image(good), {{good, good, ScanBarcodeFormat::ean13}}},
      {"EAN-13 of a Turkish product", ean13Image(QStringLiteral("8690504012344")),
       {{"8690504012344", "8690504012344", ScanBarcodeFormat::ean13}}},
      {"QR", qrImage(QStringLiteral("OKLAVO-URUN-42")),
       {{QStringLiteral("OKLAVO-URUN-42"), QStringLiteral("OKLAVO-URUN-42"), ScanBarcodeFormat::qrCode}}},
      {"two codes, top first",
       testing::stacked({qrImage(QStringLiteral("ilk")), ean13Image(good)}),
       {{"ilk", "ilk", ScanBarcodeFormat::qrCode}, {good, good, ScanBarcodeFormat::ean13}}},
      {"no code", gray, {}},
      {"noise", noise(320, 240), {}},
      {"wrong check digit", ean13Image(QStringLiteral("8680000000014")), {}},
      {"smeared bars", damaged, {}},
      {"null picture", QImage(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeBarcodes(c.frame).barcodes, c.expected) << c.what;
}

TEST(BarcodeImageDecoder, OnlyTheWantedFormatsAreRead) {
  // The QR code carries a valid EAN-13 number, which shows that the filter goes by the kind of
  // symbol and not by its content.
  const QImage qr = qrImage(QStringLiteral("8680000000013"));
  EXPECT_TRUE(decodeBarcodes(qr, {ScanBarcodeFormat::ean13}).barcodes.empty());
  EXPECT_EQ(decodeBarcodes(qr, {ScanBarcodeFormat::qrCode}).barcodes.size(), 1u);
  // An empty set of formats means that nothing is read; it doesn't fall back to the default
  // formats.
  EXPECT_TRUE(decodeBarcodes(qr, {}).barcodes.empty());
  EXPECT_EQ(defaultScanBarcodeFormats().size(), 13u);
}

TEST(BarcodeImageDecoder, TheFirstValueSkipsBlankCodes) {
  struct Case {
    const char* what;
    BarcodeCapture capture;
    QString expected;
  };
  // Within one code the raw value is tried before the display value, both trimmed, and only then
  // comes the next code. In the last row "" and " " are both blank, so "789" of the second code
  // wins.
  const Case cases[] = {
      {"none", {}, ""},
      {"raw trimmed", {{{" 123 ", "x", ScanBarcodeFormat::code128}}}, "123"},
      {"blank raw, display", {{{"  ", " 456", ScanBarcodeFormat::code128}}}, "456"},
      {"first blank, second", {{{"", " ", ScanBarcodeFormat::qrCode}, {"789", "", ScanBarcodeFormat::ean8}}}, "789"},
  };
  for (const Case& c : cases) EXPECT_EQ(BarcodeScannerService::getFirstBarcodeValue(c.capture), c.expected) << c.what;
}

class CameraScannerControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { record = testing::FakeCameraFrameSource::install(); }
  void TearDown() override { BarcodeScannerService::instance().resetForTests(); }
  // Shared with the fake cameras, so the counts can still be read after a camera has been
  // destroyed.
  std::shared_ptr<testing::FakeCameraFrameSource::Record> record;
};

TEST_F(CameraScannerControllerTest, FramesOfTheCameraAreReadUntilDisposed) {
  auto controller = BarcodeScannerService::instance().createController();
  EXPECT_TRUE(controller->running());
  EXPECT_EQ(record->starts, 1);
  std::vector<QString> seen;
  QStringList errors;
  QObject::connect(controller.get(), &CameraScannerController::detected,
                   [&](const BarcodeCapture& c) { seen.push_back(firstBarcodeValue(c)); });
  QObject::connect(controller.get(), &CameraScannerController::analysisError, [&](const QString& e) { errors << e; });
  // A plain pointer to a camera the test doesn't own; it must not be used after dispose(), when
  // the record shows no camera alive.
  auto* camera = testing::FakeCameraFrameSource::newest(record);
  ASSERT_NE(camera, nullptr);
  QImage blank(200, 100, QImage::Format_RGB32);
  blank.fill(Qt::white);
  camera->push(blank);
  EXPECT_EQ(controller->lastFrame().size(), QSize(200, 100)) << "the preview shows frames without codes too";
  camera->push(ean13Image(QStringLiteral("8680000000013")));
  camera->push(qrImage(QStringLiteral("https://oklavo.app/p/42")));
  // Three frames were pushed but only two values arrive, as the blank one emits no detection.
  // Nothing is awaited in between, so the fake has to deliver within push().
  EXPECT_EQ(seen, (std::vector<QString>{"8680000000013", "https://oklavo.app/p/42"}));
  camera->fail(QStringLiteral("analyzer stuck"));
  EXPECT_EQ(errors, QStringList{"analyzer stuck"});

  awaitTask(controller->dispose());
  EXPECT_FALSE(controller->running());
  EXPECT_EQ(record->stops, 1);
  EXPECT_EQ(record->alive, 0) << "the camera is let go";
  // Disposing twice is allowed: the second call finishes and doesn't stop the camera again.
  awaitTask(controller->dispose());
  EXPECT_EQ(record->stops, 1);
}

// The screen connects to the controller after it is made (and started): the
// failure of a camera without the media module reaches it all the same.
TEST_F(CameraScannerControllerTest, WithoutTheMediaModuleTheCameraReportsThatItCannotStart) {
  int asked = 0;
  // Has to be set before createController(), which starts the camera by default. The inner
  // function stands for loading the media module, and its null result means there is none.
  BarcodeScannerService::instance().setFrameSourceFactory([&asked] {
    return makeSystemCameraFrameSource([&asked] {
      ++asked;
      return static_cast<media::MediaFunctions*>(nullptr);
    });
  });
  auto controller = BarcodeScannerService::instance().createController();
  QSignalSpy errors(controller.get(), &CameraScannerController::analysisError);
  // The spy is attached after the start, so this passes only if the failure is reported later
  // through the event loop and not from within createController().
  ASSERT_TRUE(errors.wait(5000));
  EXPECT_EQ(errors.count(), 1);
  EXPECT_TRUE(errors[0][0].toString().startsWith(QStringLiteral("the camera cannot start"))) << errors[0][0].toString().toStdString();
  EXPECT_EQ(asked, 1);
  // A restart (the screen's way after an error) asks again and fails again.
  controller->stop();
  controller->start();
  ASSERT_TRUE(errors.wait(5000));
  EXPECT_EQ(asked, 2);
  awaitTask(controller->dispose());
}

TEST_F(CameraScannerControllerTest, AStoppedCameraDeliversNothing) {
  // With false the controller is made without starting the camera, yet a frame source already
  // exists to push into.
  auto controller = BarcodeScannerService::instance().createController(false);
  EXPECT_FALSE(controller->running());
  EXPECT_EQ(record->starts, 0);
  int seen = 0;
  QObject::connect(controller.get(), &CameraScannerController::detected, [&] { ++seen; });
  testing::FakeCameraFrameSource::newest(record)->push(ean13Image(QStringLiteral("8680000000013")));
  EXPECT_EQ(seen, 0);
  controller->start();
  // The newest camera is looked up again, so the test doesn't depend on whether start() keeps the
  // earlier source.
  testing::FakeCameraFrameSource::newest(record)->push(ean13Image(QStringLiteral("8680000000013")));
  EXPECT_EQ(seen, 1);
}

TEST_F(CameraScannerControllerTest, CameraHardwareIsAskedOnceAndAssumedWhenTheChannelIsMissing) {
  const QString name = QString::fromLatin1(BarcodeScannerService::kCameraChannel);
  auto& service = BarcodeScannerService::instance();
  EXPECT_TRUE(awaitTask(service.hasCameraHardware())) << "no native side";
  // Clears what the service remembers, so that the next question reaches the handler set below.
  service.resetForTests();
  int asked = 0;
  MethodChannelRegistry::instance().setHandler(name, [&](const MethodCall&) -> QCoro::Task<QVariant> {
    ++asked;
    co_return QVariant(false);
  });
  EXPECT_FALSE(awaitTask(service.hasCameraHardware()));
  EXPECT_FALSE(awaitTask(service.hasCameraHardware()));
  // Two questions but one call: the answer is kept, even though it is false.
  EXPECT_EQ(asked, 1);
  service.resetForTests();
  MethodChannelRegistry::instance().setHandler(name, [](const MethodCall&) -> QCoro::Task<QVariant> {
    throw PlatformException(QStringLiteral("CAMERA"));
    // Never reached, but the co_return makes the lambda a coroutine, so the exception is raised
    // through the awaited task and not at the call itself.
    co_return QVariant();
  });
  EXPECT_TRUE(awaitTask(service.hasCameraHardware())) << "a failing side";
  // The channel registry is a singleton too and TearDown addresses only the scanner service, so
  // the handler is taken out here.
  MethodChannelRegistry::instance().removeHandler(name);
}

}  // namespace
}  // namespace oklavo
