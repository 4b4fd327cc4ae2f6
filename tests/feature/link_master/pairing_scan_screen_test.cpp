// The master's pairing scan screen in a real window, driven the way a cashier
// uses it on a till without a camera: the QR's text typed into the field and
// confirmed with a click (or Enter), an unreadable one answered with "Geçersiz
// QR kod." and "QR okut", a valid one approved in the pairing service and the
// screen taken off the router's stack; a hardware reader's code pairs too.
// Pictures at phone and tablet width.

#include <gtest/gtest.h>

#include <QDir>

#include "core/barcode/barcode_input_dispatcher.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/utils/method_channel.h"
#include "feature/link_master/cubit/pairing_scan_cubit.h"
#include "feature/link_master/view/pairing_scan_view_model.h"
#include "kit/platform/camera_barcode_scanner.h"
#include "tests/core/till_link/master/master_test_world.h"
#include "tests/support/barcode_images.h"
#include "tests/support/qml_window.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::QmlSnippetWindow;
using testing::waitUntil;

const QByteArray kPairingScreenQml = R"(
import QtQuick
import Oklavo.Feature.LinkMaster
PairingScanView {}
)";

PairingQrPayload shownQr() { return PairingQrPayload{"slave-till-0042", "Kasa 3", std::string(43, 'z')}; }

class PairingScanScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    MethodChannelRegistry::instance().setHandler(QString::fromLatin1(BarcodeScannerService::kCameraChannel),
                                                 [](const MethodCall&) -> QCoro::Task<QVariant> { co_return false; });
    pairing = std::make_shared<QrMasterPairingService>(
        QrMasterPairingService::Deps{world.registry, world.settings, nullptr, {}, &world.clock, &world.clock});
    auto& l = Locator::instance();
    const auto service = pairing;
    l.registerFactory<PairingScanCubit>([service, this] { return std::make_shared<PairingScanCubit>(service, &world.clock); });
    const auto r = router;
    l.registerSingleton<AppRouter>([r] { return r; });
    router->start();
    ASSERT_TRUE(router->pushNamed(QStringLiteral("PairingScanRoute")));
  }
  void TearDown() override {
    Locator::instance().unregister<PairingScanCubit>();
    Locator::instance().unregister<AppRouter>();
    MethodChannelRegistry::instance().removeHandler(QString::fromLatin1(BarcodeScannerService::kCameraChannel));
    BarcodeScannerService::instance().resetForTests();
  }

  std::unique_ptr<QmlSnippetWindow> open(QSize size) {
    auto view = std::make_unique<QmlSnippetWindow>(kPairingScreenQml, size, QStringLiteral("qrc:/pairing_scan.qml"),
                                                   QmlSnippetWindow::withFeatureTypes);
    EXPECT_TRUE(view->error().isEmpty()) << view->error().toStdString();
    EXPECT_TRUE(view->exposed());
    EXPECT_TRUE(waitUntil([&] { return visible(*view, "pairingScanCodeField"); }, 5s)) << "no field without a camera";
    return view;
  }

  static bool visible(QmlSnippetWindow& view, const char* name) {
    QQuickItem* item = view.find(name);
    return item && item->isVisible();
  }
  // The item's whole place in the window (a sweeping line's: its whole run).
  static QRectF sceneRect(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
  static QString textOf(QmlSnippetWindow& view, const char* name) {
    QQuickItem* item = view.find(name);
    return item ? item->property("text").toString() : QString();
  }
  void typeCode(QmlSnippetWindow& view, const QString& code) {
    view.click(view.find("pairingScanCodeField"));
    testing::typeText(&view.window(), code);
  }
  void shoot(QmlSnippetWindow& view, const QString& name) {
    ASSERT_TRUE(view.frame());
    const QImage image = view.window().grabWindow();
    ASSERT_FALSE(image.isNull());
    image.save(QDir(testing::screenshotDir()).filePath(name + QStringLiteral(".png")));
  }

  testing::MasterTestWorld world;
  std::shared_ptr<QrMasterPairingService> pairing;
  std::shared_ptr<AppRouter> router = std::make_shared<AppRouter>(appRoutes(), AppRouterQueries{
      .isPosAuthenticated = [] { return true; },
      .isRestaurant = [] { return false; },
  });
};

TEST_F(PairingScanScreen, ATypedCodeIsCheckedAndAValidOneIsApprovedAndClosesTheScreen) {
  const struct {
    QSize size;
    const char* name;
    double side;
  } layouts[] = {{{400, 800}, "pairing_scan_phone", 288},
                 {{1024, 768}, "pairing_scan_tablet_1024", 0.42 * 768},
                 {{1280, 800}, "pairing_scan_tablet", 336}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    ASSERT_EQ(router->topRouteName(), QStringLiteral("PairingScanRoute"));
    auto view = open(layout.size);
    ASSERT_NE(view->find("pairingScanWindow"), nullptr);
    EXPECT_NEAR(view->find("pairingScanWindow")->width(), layout.side, 0.01);
    EXPECT_EQ(textOf(*view, "pairingScanMessage"), QStringLiteral("Bağlanacak cihazın ekranındaki QR kodu okutun."));
    EXPECT_EQ(textOf(*view, "pairingScanNoCameraText"),
              QStringLiteral("Bu cihazda kamera yok. Barkod okuyucu ile bağlanacak cihazdaki QR kodu okutun."));
    EXPECT_FALSE(visible(*view, "pairingScanRescan"));
    shoot(*view, QString::fromLatin1(layout.name));

    // Not a pairing code: said so, and "QR okut" starts over.
    typeCode(*view, QStringLiteral("hello"));
    view->click(view->find("pairingScanPairButton"));
    ASSERT_TRUE(waitUntil([&] { return textOf(*view, "pairingScanMessage") == QStringLiteral("Geçersiz QR kod."); }, 5s));
    ASSERT_TRUE(waitUntil([&] { return visible(*view, "pairingScanRescan"); }, 5s));
    shoot(*view, QString::fromLatin1(layout.name) + QStringLiteral("_invalid"));
    view->click(view->find("pairingScanRescan"));
    ASSERT_TRUE(waitUntil([&] { return textOf(*view, "pairingScanMessage").startsWith(QStringLiteral("Bağlanacak")); }, 5s));
    EXPECT_FALSE(visible(*view, "pairingScanRescan"));

    // The linked till's code, confirmed with Enter: approved for 120 s, and
    // the screen leaves the stack.
    const PairingQrPayload qr = shownQr();
    typeCode(*view, QString::fromStdString(qr.encode()));
    testing::pressKey(&view->window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return pairing->pairingKeyFor(QString::fromStdString(qr.deviceId)).has_value(); }, 5s));
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() != QStringLiteral("PairingScanRoute"); }, 5s));
    EXPECT_FALSE(router->stackNames().contains(QStringLiteral("PairingScanRoute")));
    EXPECT_TRUE(view->warnings().isEmpty()) << view->warnings().join(QLatin1Char('\n')).toStdString();
    pairing->discard(QString::fromStdString(qr.deviceId));
    ASSERT_TRUE(router->pushNamed(QStringLiteral("PairingScanRoute")));
  }
}

TEST_F(PairingScanScreen, AHardwareReadersCodeIsTakenWhileTheScreenShowsAndOnlyTheFirstOfTwo) {
  auto view = open({400, 800});
  const PairingQrPayload first = shownQr();
  const PairingQrPayload second{"slave-till-0043", "Kasa 4", std::string(43, 'y')};
  // A hardware reader's codes reach the newest claim, the screen's; the
  // second arrives while the first is handled and is dropped.
  BarcodeInputDispatcher::instance().dispatch(QString::fromStdString(first.encode()));
  BarcodeInputDispatcher::instance().dispatch(QString::fromStdString(second.encode()));
  ASSERT_TRUE(waitUntil([&] { return pairing->hasPending(QString::fromStdString(first.deviceId)); }, 5s));
  EXPECT_FALSE(pairing->hasPending(QString::fromStdString(second.deviceId)));
  ASSERT_TRUE(waitUntil([&] { return !router->stackNames().contains(QStringLiteral("PairingScanRoute")); }, 5s));
  EXPECT_TRUE(view->warnings().isEmpty()) << view->warnings().join(QLatin1Char('\n')).toStdString();
}

// Without a camera the scan window holds the field and "Eşleştir": no
// sweeping line runs across them, at any size, and the button takes its
// click.
TEST_F(PairingScanScreen, WithoutACameraNoScanLineRunsAcrossThePairButton) {
  for (const QSize size : {QSize(400, 800), QSize(1024, 768), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    auto view = open(size);
    QQuickItem* pair = view->find("pairingScanPairButton");
    QQuickItem* line = view->find("scanLine");
    ASSERT_TRUE(pair && pair->isVisible());
    ASSERT_TRUE(line && line->parentItem());
    QQuickItem* sweep = line->parentItem();
    ASSERT_TRUE(view->frame());
    // The band the line sweeps (its whole run, whatever its place now).
    EXPECT_FALSE(sweep->isVisible() && sceneRect(sweep).intersects(sceneRect(pair))) << "the scan line runs across the button";
    typeCode(*view, QStringLiteral("hello"));
    view->click(pair);
    ASSERT_TRUE(waitUntil([&] { return textOf(*view, "pairingScanMessage") == QStringLiteral("Geçersiz QR kod."); }, 5s));
    view->click(view->find("pairingScanRescan"));
    ASSERT_TRUE(waitUntil([&] { return textOf(*view, "pairingScanMessage").startsWith(QStringLiteral("Bağlanacak")); }, 5s));
    EXPECT_TRUE(view->warnings().isEmpty()) << view->warnings().join(QLatin1Char('\n')).toStdString();
  }
}

// With a camera the line sweeps its picture and stays inside the scan
// window's frame; when the camera fails the window holds the error and
// "Tekrar dene", and no line runs across them.
TEST_F(PairingScanScreen, WithACameraTheLineSweepsInsideTheFrameAndLeavesTheRetryFree) {
  BarcodeScannerService::instance().resetForTests();
  const auto camera = testing::FakeCameraFrameSource::install();
  MethodChannelRegistry::instance().setHandler(QString::fromLatin1(BarcodeScannerService::kCameraChannel),
                                               [](const MethodCall&) -> QCoro::Task<QVariant> { co_return true; });
  for (const QSize size : {QSize(400, 800), QSize(1024, 768), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    QmlSnippetWindow view(kPairingScreenQml, size, QStringLiteral("qrc:/pairing_scan.qml"), QmlSnippetWindow::withFeatureTypes);
    ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
    QObject* reader = view.root()->findChild<QObject*>(QStringLiteral("pairingScanViewModel"));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitUntil([&] { return reader->property("reader").toString() == QLatin1String("camera"); }, 5s));
    QQuickItem* line = view.find("scanLine");
    ASSERT_TRUE(line && line->parentItem());
    QQuickItem* sweep = line->parentItem();
    ASSERT_TRUE(view.frame());
    ASSERT_TRUE(sweep->isVisible()) << "no line over the camera's picture";
    const QRectF frame = sceneRect(view.find("pairingScanWindow"));
    EXPECT_TRUE(frame.contains(sceneRect(sweep))) << "the line's run leaves the frame";
    EXPECT_FALSE(visible(view, "pairingScanPairButton"));

    const int starts = camera->starts;
    testing::FakeCameraFrameSource::newest(camera)->fail(QStringLiteral("device lost"));
    ASSERT_TRUE(waitUntil([&] { return visible(view, "pairingScanRetryCamera"); }, 5s));
    QQuickItem* retry = view.find("pairingScanRetryCamera");
    EXPECT_FALSE(sweep->isVisible() && sceneRect(sweep).intersects(sceneRect(retry))) << "the scan line runs across the button";
    view.click(retry);
    ASSERT_TRUE(waitUntil([&] { return camera->starts > starts && !visible(view, "pairingScanRetryCamera"); }, 5s));
    EXPECT_TRUE(view.warnings().isEmpty()) << view.warnings().join(QLatin1Char('\n')).toStdString();
  }
}

}  // namespace
}  // namespace oklavo
