// The till sign-in as a new linked till sees it, in a real window over the
// real registry: the QR way is chosen with a click, its link panel shows the
// pairing QR, a master on loopback reads the QR off the screen and pairs
// with the real pairing flow, and the link coming up signs the till in as a
// linked till (the master's session adopted through the registered
// `LinkedTillSide` and session bootstrapper, the splash next). PNGs at
// 400×800 and 1280×800.

#include <gtest/gtest.h>

#include <QImage>
#include <nlohmann/json.hpp>

#include "app/composition/linked_till_side_wiring.h"
#include "core/barcode/barcode_image_decoder.h"
#include "core/permission/permission_cubit.h"
#include "feature/link_slave/cubit/slave_link_cubit.h"
#include "feature/link_slave/cubit/slave_pairing_cubit.h"
#include "feature/point_of_sale_login/point_of_sale_login_routes.h"
#include "feature/splash/cubit/splash_cubit.h"
#include "tests/core/till_link/slave/slave_pairing_world.h"
#include "tests/support/qml_window.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

const QByteArray kSignInSnippet = R"(
import QtQuick
Loader {
    source: "qrc:/Oklavo/Feature/PointOfSaleLogin/PointOfSaleLoginView.qml"
}
)";

// What the master answers for its own signed-in session.
const SlaveSessionSnapshot kMastersSession{{QStringLiteral("SalesModule.Transaction.Sales")},
                                           QStringLiteral("Standalone"),
                                           QStringLiteral("Retail"),
                                           QStringLiteral("b3a9d2e1-6c4f-4a7b-8e2d-1f5c9a3b0001"),
                                           QStringLiteral("Ayşe Yılmaz"),
                                           std::nullopt};

class LinkedTillSignIn : public testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    router->replaceAll({kPointOfSaleLoginRoute});
    auto& l = Locator::instance();
    // The link side over the test's pairing world: the real pairing flow,
    // stores and panel state holders, and a stand-in master link.
    l.unregister<SlaveLinkCubit>();
    l.unregister<SlavePairingCubit>();
    l.unregister<LinkedTillSide>();
    l.registerFactory<SlaveLinkCubit>([this] { return std::make_shared<SlaveLinkCubit>(world.link); });
    // A flow of its own for each panel, as the registry gives it (a layout
    // change of the screen builds the panel again).
    l.registerFactory<SlavePairingCubit>([this] {
      if (flowsHandedOut++ > 0) world.renewFlow();
      return std::make_shared<SlavePairingCubit>(world.flow, &world.clock, &world.clock);
    });
    bootstrapper = SlaveSessionBootstrapper::create(
        [this](ApiRequestPayload request) -> QCoro::Task<ApiResponsePayload> {
          sessionRequests.push_back(request.method + QLatin1Char(' ') + request.path);
          co_return ApiResponsePayload{200, {}, QByteArray::fromStdString(kMastersSession.toJson().dump()),
                                       std::nullopt};
        },
        linkView(), tokens(), l.get<PermissionCubit>(), l.get<SlaveApiSessionProvider>(), &world.clock, &world.clock);
    auto side = std::make_shared<SlaveLinkedTillSide>(world.link, bootstrapper, l.get<SlaveApiSessionProvider>());
    l.registerSingleton<LinkedTillSide>([side] { return side; });
    l.unregister<SlaveSessionBootstrapper>();
    l.registerSingleton<SlaveSessionBootstrapper>([boot = bootstrapper] { return boot; });
  }

  SlaveSessionLinkView linkView() {
    SlaveSessionLinkView view;
    view.status = [this] { return world.link->status(); };
    view.watchStatus = [this](std::function<void(SlaveLinkStatus)> listener) {
      return world.link->statuses().listen(std::move(listener));
    };
    view.onRelay = [] { return false; };
    view.masterConfirmedOffline = [] { return false; };
    view.hasRelayIdentity = []() -> QCoro::Task<bool> { co_return false; };
    view.markRemoved = [](QString) -> QCoro::Task<void> { co_return; };
    view.isBusy = [] { return false; };
    return view;
  }

  // The first item of that name shown on screen (the visual tree: a
  // repeater's delegates are not among its owner's QObject children).
  static QQuickItem* visibleNamed(QQuickItem* root, const char* name) {
    if (!root->isVisible()) return nullptr;
    if (root->objectName() == QLatin1String(name)) return root;
    for (QQuickItem* child : root->childItems()) {
      if (QQuickItem* found = visibleNamed(child, name)) return found;
    }
    return nullptr;
  }

  // Pairs by QR through the screen at `size` and signs in as a linked till.
  void pairAndSignIn(QSize size, const QString& shotName) {
    testing::PairingTestMaster& master = world.addMaster("master-1");
    testing::QmlSnippetWindow view(kSignInSnippet, size, QStringLiteral("linked_till_sign_in_test.qml"),
                                   testing::QmlSnippetWindow::withFeatureTypes);
    ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
    ASSERT_TRUE(view.exposed());
    QObject* model = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      return (model = view.root()->findChild<QObject*>(QStringLiteral("tillSignInViewModel"))) != nullptr;
    })) << view.warnings().join('\n').toStdString();

    // The cashier looks at the password way, then chooses the QR way.
    QQuickItem* passwordWay = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (passwordWay = visibleNamed(view.root(), "methodPassword")) != nullptr; }));
    view.click(passwordWay);
    ASSERT_TRUE(waitUntil([&] { return model->property("method").toInt() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return visibleNamed(view.root(), "salesPointNumberField") != nullptr; }));
    EXPECT_FALSE(visibleNamed(view.root(), "slavePanel"));
    QQuickItem* qrWay = visibleNamed(view.root(), "methodQr");
    ASSERT_TRUE(qrWay);
    view.click(qrWay);
    ASSERT_TRUE(waitUntil([&] { return model->property("method").toInt() == 0; }));
    QQuickItem* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (panel = visibleNamed(view.root(), "slavePanel")) != nullptr; }));
    EXPECT_FALSE(visibleNamed(view.root(), "salesPointNumberField"));
    EXPECT_LE(panel->width(), 360.0);

    // The panel's QR, read off the screen as a camera would.
    std::vector<ScannedBarcode> read;
    ASSERT_TRUE(waitUntil([&] {
      if (!std::holds_alternative<SlavePairingWaiting>(world.flow->state()) || !view.frame()) return false;
      read = decodeBarcodes(view.window().grabWindow().convertToFormat(QImage::Format_RGB32),
                            {ScanBarcodeFormat::qrCode})
                 .barcodes;
      return read.size() == 1;
    }));
    EXPECT_EQ(read.front().rawValue.toStdString(), std::get<SlavePairingWaiting>(world.flow->state()).qr.encode());
    EXPECT_TRUE(view.window().grabWindow().save(testing::screenshotDir() + QLatin1Char('/') + shotName +
                                                QStringLiteral(".png")));
    EXPECT_FALSE(tokens()->userToken()) << "not signed in before the link is up";

    // The master reads it; the next LAN pass pairs, the link comes up and
    // the till signs in with the master's session.
    master.scan(read.front().rawValue.toStdString());
    world.waitForPassEnd();
    world.clock.advance(2000);
    ASSERT_TRUE(waitUntil([&] { return world.succeeded(); }));
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QLatin1String("SplashRoute"); }, 5s))
        << router->topRouteName().toStdString();
    EXPECT_EQ(world.link->status(), SlaveLinkStatus::connected);
    // The master's session was asked for (the app's router takes this screen
    // away at the splash; this window keeps it, so later link news may ask
    // again).
    ASSERT_FALSE(sessionRequests.isEmpty());
    EXPECT_EQ(sessionRequests.front(), QStringLiteral("GET /__oklavo/session"));
    EXPECT_EQ(tokens()->userToken(), SlaveSessionBootstrapper::kUserTokenMarker);
    ASSERT_TRUE(tokens()->userInfo());
    EXPECT_EQ(tokens()->userInfo()->name, QStringLiteral("Ayşe Yılmaz"));
    EXPECT_TRUE(Locator::instance().get<PermissionCubit>()->has(QStringLiteral("SalesModule.Transaction.Sales")));
    EXPECT_FALSE(world.storedToken(QStringLiteral("master-1")).isEmpty()) << "the pairing is saved";
    EXPECT_TRUE(bootstrapper->watching()) << "the signed-in session is watched";

    // Losing the link for good ends the session and brings the sign-in back.
    world.link->setStatus(SlaveLinkStatus::removed);
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QLatin1String("PointOfSaleLoginRoute"); }, 5s));
    EXPECT_FALSE(tokens()->userToken());
    EXPECT_TRUE(view.warnings().isEmpty()) << view.warnings().join('\n').toStdString();
  }

  testing::PairFlowWorld world;
  std::shared_ptr<SlaveSessionBootstrapper> bootstrapper;
  QStringList sessionRequests;
  int flowsHandedOut = 0;
};

TEST_F(LinkedTillSignIn, PairsByTheQrOnAPhoneSizedScreenAndSignsInAsALinkedTill) {
  pairAndSignIn(QSize(400, 800), QStringLiteral("linked_till_sign_in_qr_400x800"));
}

TEST_F(LinkedTillSignIn, PairsByTheQrOnATabletSizedScreenAndSignsInAsALinkedTill) {
  pairAndSignIn(QSize(1280, 800), QStringLiteral("linked_till_sign_in_qr_1280x800"));
}

// After a restart the splash of a linked till builds the session from the
// master's and watches it, through the registered bootstrapper.
TEST_F(LinkedTillSignIn, TheSplashOfARestartedLinkedTillBuildsAndWatchesTheSessionThroughTheBootstrapper) {
  const SplashDependencies deps = SplashDependencies::fromRegistry();
  ASSERT_TRUE(deps.establishSlaveSession);
  ASSERT_TRUE(deps.watchSlaveSessionLoss);
  world.link->setStatus(SlaveLinkStatus::connected);
  ASSERT_TRUE(testing::awaitTask(deps.establishSlaveSession()));
  EXPECT_EQ(sessionRequests, QStringList{QStringLiteral("GET /__oklavo/session")});
  EXPECT_EQ(tokens()->userToken(), SlaveSessionBootstrapper::kUserTokenMarker);
  int lost = 0;
  deps.watchSlaveSessionLoss([&] { ++lost; });
  world.link->setStatus(SlaveLinkStatus::disconnectedByUser);
  ASSERT_TRUE(waitUntil([&] { return lost == 1; }));
  EXPECT_FALSE(tokens()->userToken());
}

}  // namespace
}  // namespace oklavo
