// The camera barcode scanner through the real start-up, registry and
// screens, fed by a stand-in camera: the search field's scanner button opens
// it and the EAN-13 it reads becomes the search (and, being a barcode, goes
// into the basket); opened by its route it adds a QR-coded product itself,
// and answers a code of no product with the product-not-found dialog, whose
// "Ürün Ekle" opens the quick-add dialog with the code filled in.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <QTest>

#include "kit/platform/camera_barcode_scanner.h"
#include "core/barcode/barcode_scanner_gateway.h"
#include "core/utils/method_channel.h"
#include "feature/barcode_scanner/barcode_scanner_routes.h"
#include "feature/barcode_scanner/view/barcode_scanner_view_model.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "testing/backend/sim_catalogue.h"
#include "tests/support/barcode_images.h"
#include "tests/support/real_input.h"
#include "tests/support/running_app.h"
#include "tests/support/sales_sign_in.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::findVisible;
using testing::topRoute;
using testing::waitUntil;

class CameraScanner : public testing::RunningAppSuite {
 protected:
  void SetUp() override {
    BarcodeScannerGatewayFactory::resetForTests();
    BarcodeScannerService::instance().resetForTests();
    camera = testing::FakeCameraFrameSource::install();
    // This machine has no camera: the stand-in is the till's camera.
    MethodChannelRegistry::instance().setHandler(QString::fromLatin1(BarcodeScannerService::kCameraChannel),
                                                 [](const MethodCall&) -> QCoro::Task<QVariant> { co_return true; });
  }
  void TearDown() override {
    MethodChannelRegistry::instance().removeHandler(QString::fromLatin1(BarcodeScannerService::kCameraChannel));
    BarcodeScannerService::instance().resetForTests();
  }

  // The scanner screen on top with its camera running.
  BarcodeScannerViewModel* scannerOnTop() {
    BarcodeScannerViewModel* scanner = nullptr;
    const bool shown = waitUntil([&] {
      // One scanner screen and one camera alive: the screen of an earlier
      // scan is gone, so the model found is the new screen's.
      QList<QObject*> models;
      if (QQuickWindow* window = testing::appWindow()) {
        testing::collectNamed(window->contentItem(), QStringLiteral("barcodeScannerViewModel"), models);
      }
      scanner = models.size() == 1 ? qobject_cast<BarcodeScannerViewModel*>(models.front()) : nullptr;
      return topRoute() == QLatin1String("BarcodeScannerRoute") && scanner && scanner->controller() &&
             testing::FakeCameraFrameSource::newest(camera) && camera->alive == 1;
    }, 10s);
    return shown ? scanner : nullptr;
  }
  void show(const QImage& frame) {
    testing::FakeCameraFrameSource* source = testing::FakeCameraFrameSource::newest(camera);
    ASSERT_TRUE(source) << "no camera running";
    source->push(frame);
  }

  std::shared_ptr<testing::FakeCameraFrameSource::Record> camera;
};

TEST_F(CameraScanner, TheSearchFieldsScannerButtonSearchesTheCodeItReads) {
  QString failure;
  SalesScreenViewModel* screen = testing::startOnSalesScreen(*backend_, failure);
  ASSERT_TRUE(screen) << failure.toStdString();
  const QString id = screen->products()->data(screen->products()->index(1), SalesProductListModel::ProductIdRole).toString();
  const sim::SimCatalogueProduct* product = backend_->catalogue->find(id);
  ASSERT_TRUE(product);
  const QString code = product->product.barcode;

  // Cancelled first: the field stays as it was.
  ASSERT_TRUE(testing::clickItem(findVisible("scanner")));
  BarcodeScannerViewModel* scanner = scannerOnTop();
  ASSERT_TRUE(scanner);
  EXPECT_TRUE(scanner->returnBarcodeOnly());
  ASSERT_TRUE(testing::clickItem(findVisible("barcodeScannerCancel")));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 5s));
  auto* field = findVisible("sales_search_field");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->property("text").toString(), QString());
  ASSERT_TRUE(waitUntil([&] { return camera->alive == 0; }, 5s)) << "the camera is let go with the screen";

  ASSERT_TRUE(testing::clickItem(findVisible("scanner")));
  ASSERT_TRUE(scannerOnTop());
  QImage empty(640, 480, QImage::Format_RGB32);
  empty.fill(Qt::lightGray);
  show(empty);
  EXPECT_EQ(topRoute(), QLatin1String("BarcodeScannerRoute"));
  show(testing::ean13Image(code));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 5s)) << topRoute().toStdString();
  ASSERT_TRUE(waitUntil([&] { return field->property("text").toString() == code; }, 5s))
      << field->property("text").toString().toStdString();
  auto basket = Locator::instance().get<BasketCubit>();
  ASSERT_TRUE(waitUntil([&] { return basket->state().getProductQuantity(id) == 1.0; }, 10s));
}

TEST_F(CameraScanner, OpenedByItsRouteItAddsTheProductOrOffersToCreateIt) {
  QString failure;
  SalesScreenViewModel* screen = testing::startOnSalesScreen(*backend_, failure);
  ASSERT_TRUE(screen) << failure.toStdString();
  const QString id = screen->products()->data(screen->products()->index(2), SalesProductListModel::ProductIdRole).toString();
  const sim::SimCatalogueProduct* product = backend_->catalogue->find(id);
  ASSERT_TRUE(product);
  auto basket = Locator::instance().get<BasketCubit>();

  AppNavigator::router()->push(AppRoute(BarcodeScannerRouteArgs{}));
  BarcodeScannerViewModel* scanner = scannerOnTop();
  ASSERT_TRUE(scanner);
  EXPECT_FALSE(scanner->returnBarcodeOnly());
  show(testing::qrImage(product->product.barcode));
  ASSERT_TRUE(waitUntil([&] { return basket->state().getProductQuantity(id) == 1.0; }, 10s));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 5s)) << topRoute().toStdString();
  // The back-end's pushes that follow the add end every operation of the
  // basket, a scan running then included: the next code is read once the
  // basket has been quiet for a while, as a cashier reopening the scanner.
  QElapsedTimer sinceChange;
  sinceChange.start();
  const QMetaObject::Connection quiet =
      QObject::connect(basket.get(), &CubitCore::stateChanged, [&] { sinceChange.restart(); });
  ASSERT_TRUE(waitUntil([&] { return sinceChange.elapsed() > 750; }, 10s));
  QObject::disconnect(quiet);

  // A code of no product: the dialog, once, however often the camera sees it.
  AppNavigator::router()->push(AppRoute(BarcodeScannerRouteArgs{}));
  scanner = scannerOnTop();
  ASSERT_TRUE(scanner);
  const QString unknown = QStringLiteral("OKLAVO-YOK-77");
  show(testing::qrImage(unknown));
  ASSERT_TRUE(waitUntil([&] { return scanner->notFoundOpen(); }, 10s));
  show(testing::qrImage(unknown));
  show(testing::qrImage(unknown));
  // The dialog is drawn a moment after the screen decided to open it.
  QObject* add = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (add = findVisible("barcodeScannerNotFoundAdd")) != nullptr; }, 10s));
  EXPECT_TRUE(findVisible("barcodeScannerNotFound"));
  // One dialog for the code: the sales screen below opens none of its own.
  EXPECT_FALSE(findVisible("salesProductNotFoundAdd"));
  ASSERT_TRUE(testing::clickItem(add));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 5s));
  QObject* quickAdd = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (quickAdd = findVisible("quickAddDialog")) != nullptr; }, 5s));
  EXPECT_EQ(quickAdd->property("initialBarcode").toString(), unknown);
  EXPECT_EQ(basket->state().getProductQuantity(id), 1.0);
  EXPECT_FALSE(findVisible("salesProductNotFoundAdd"));
  EXPECT_FALSE(basket->isBarcodeNotFoundDialogOpen()) << "the scanner screen gives the dialog guard back";
}

// The quick-add dialog's camera button, clicked, shows the scanner above the
// dialog (its "Vazgeç" reachable); the dialog comes back with what was typed
// and, after a read, with the code in its barcode field.
TEST_F(CameraScanner, TheQuickAddDialogsCameraButtonScansAboveTheDialog) {
  QString failure;
  ASSERT_TRUE(testing::startOnSalesScreen(*backend_, failure)) << failure.toStdString();
  for (const QSize size : {QSize(400, 800), QSize(1024, 768), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    testing::resizeWindow(size.width(), size.height());
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 5s));
    const bool phone = size.width() < 600;
    ASSERT_TRUE(waitUntil([&] { return findVisible(phone ? "addQuickItem" : "salesQuickAdd") != nullptr; }, 5s));
    testing::settle();
    ASSERT_TRUE(testing::clickItem(findVisible(phone ? "addQuickItem" : "salesQuickAdd")));
    auto* name = qobject_cast<QQuickItem*>(findVisible("quickAddName"));
    ASSERT_TRUE(waitUntil([&] { return (name = qobject_cast<QQuickItem*>(findVisible("quickAddName"))) != nullptr; }, 5s));
    testing::settle();
    ASSERT_TRUE(testing::clickItem(name));
    testing::typeText(testing::appWindow(), QStringLiteral("Lavaş"));
    ASSERT_EQ(name->property("text").toString(), QStringLiteral("Lavaş"));

    // Cancelled: the scanner's own button, clicked where it is drawn.
    ASSERT_TRUE(testing::clickItem(findVisible("quickAddBarcodeScan")));
    ASSERT_TRUE(scannerOnTop());
    EXPECT_EQ(findVisible("quickAddDialog"), nullptr) << "the dialog does not cover the scanner";
    testing::settle();
    testing::saveShot(testing::appWindow(), QStringLiteral("quick_add_scanner_%1x%2").arg(size.width()).arg(size.height()));
    ASSERT_TRUE(testing::clickItem(findVisible("barcodeScannerCancel")));
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute") && findVisible("quickAddDialog"); }, 5s));
    name = qobject_cast<QQuickItem*>(findVisible("quickAddName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Lavaş")) << "the form is kept";

    // Read: the code fills the barcode field.
    const QString code = QStringLiteral("8690000%1").arg(size.width(), 6, 10, QLatin1Char('0'));
    ASSERT_TRUE(waitUntil([&] { return camera->alive == 0; }, 5s));
    ASSERT_TRUE(testing::clickItem(findVisible("quickAddBarcodeScan")));
    ASSERT_TRUE(scannerOnTop());
    show(testing::qrImage(code));
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute") && findVisible("quickAddDialog"); }, 10s));
    QObject* barcode = findVisible("quickAddBarcode");
    ASSERT_TRUE(barcode);
    ASSERT_TRUE(waitUntil([&] { return barcode->property("text").toString() == code; }, 5s))
        << barcode->property("text").toString().toStdString();
    ASSERT_TRUE(testing::clickItem(findVisible("quickAddClose")));
    ASSERT_TRUE(waitUntil([] { return findVisible("quickAddDialog") == nullptr; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return camera->alive == 0; }, 5s));
  }
}

// The scanner screen at the three window classes: the camera's picture under
// the viewport card, the return-only instruction, and the adding screen's
// product-not-found dialog. Under xvfb-run these are a real window's pictures.
TEST_F(CameraScanner, Screenshots) {
  QString failure;
  SalesScreenViewModel* screen = testing::startOnSalesScreen(*backend_, failure);
  ASSERT_TRUE(screen) << failure.toStdString();
  QQuickWindow* window = testing::appWindow();
  QObject::disconnect(window, &QWindow::windowStateChanged, nullptr, nullptr);
  window->showNormal();
  const auto settle = [] {
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
  };
  for (const QSize size : {QSize(400, 800), QSize(1024, 768), QSize(1280, 800)}) {
    window->resize(size);
    ASSERT_TRUE(waitUntil([&] { return window->size() == size; }, 3s));
    const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());

    ASSERT_TRUE(waitUntil([] { return findVisible("scanner") != nullptr; }, 5s));
    ASSERT_TRUE(testing::clickItem(findVisible("scanner")));
    ASSERT_TRUE(scannerOnTop());
    // A frame with no code in it: the screen stays open over the picture.
    QImage shelf(640, 480, QImage::Format_RGB32);
    shelf.fill(QColor(0x8a, 0x7f, 0x6e));
    show(shelf);
    settle();
    testing::saveShot(window, QStringLiteral("barcode_scanner_return_only") + suffix);
    ASSERT_TRUE(testing::clickItem(findVisible("barcodeScannerClose")));
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 5s));

    AppNavigator::router()->push(AppRoute(BarcodeScannerRouteArgs{}));
    BarcodeScannerViewModel* scanner = scannerOnTop();
    ASSERT_TRUE(scanner);
    show(testing::qrImage(QStringLiteral("OKLAVO-YOK-") + QString::number(size.width())));
    ASSERT_TRUE(waitUntil([&] { return scanner->notFoundOpen(); }, 10s));
    // The dialog is drawn a moment after the screen decided to open it.
    QObject* cancel = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (cancel = findVisible("barcodeScannerNotFoundCancel")) != nullptr; }, 10s));
    settle();
    testing::saveShot(window, QStringLiteral("barcode_scanner_not_found") + suffix);
    ASSERT_TRUE(testing::clickItem(cancel));
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 5s));
  }
}

}  // namespace
}  // namespace oklavo
