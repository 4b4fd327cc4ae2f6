// "Bağlantıyı kopar" in a real window over a real session server on loopback
// with linked tills that sign in as real ones do: hidden (and letting the
// page beneath take the click) until a user is signed in and a till is
// connected; clicked on the master it holds every connected till, each of
// which is then refused at sign-in until it asks to resume; clicked on a
// linked till it disconnects the master link. The button samples once a
// second on a manual clock.

#include <gtest/gtest.h>

#include <QDir>

#include "feature/link_master/widget/instant_disconnect_button.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/feature/link_master/linked_tills_world.h"
#include "tests/core/till_link/slave/fake_slave_link.h"
#include "tests/support/error_line_capture.h"
#include "tests/support/qml_window.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::QmlSnippetWindow;
using testing::TestSlave;
using testing::waitUntil;

// The page beneath counts the clicks that reach it.
const QByteArray kDisconnectButtonQml = R"(
import QtQuick
import Oklavo.Feature.LinkMaster
Item {
    property int pageClicks: 0
    MouseArea {
        objectName: "pageBeneath"
        anchors.fill: parent
        onClicked: parent.pageClicks += 1
    }
    InstantDisconnectButton {
        anchors.fill: parent
    }
}
)";

class InstantDisconnectButtonTest : public relay::testworld::RelayLogTest {
 protected:
  void SetUp() override { RelayLogTest::SetUp(); }
  void TearDown() override {
    view.reset();
    link.reset();
    RelayLogTest::TearDown();
  }

  // The button in a window of `size`, reading this test's till.
  void open(QSize size) {
    view = std::make_unique<QmlSnippetWindow>(kDisconnectButtonQml, size, QStringLiteral("qrc:/instant_disconnect.qml"),
                                              QmlSnippetWindow::withFeatureTypes);
    ASSERT_TRUE(view->error().isEmpty()) << view->error().toStdString();
    ASSERT_TRUE(view->exposed());
    model = view->root()->findChild<InstantDisconnectButtonModel*>(QStringLiteral("instantDisconnectModel"));
    ASSERT_NE(model, nullptr);
    model->stop();
    InstantDisconnectSources sources;
    sources.userSignedIn = [this] { return signedIn; };
    sources.masterServer = [this] { return masterRuns ? server : nullptr; };
    sources.slaveLink = [this]() -> std::shared_ptr<SlaveLinkControl> { return slaveLink; };
    model->setSources(std::move(sources));
    model->setTimers(&link->world.clock);
    model->start();
  }
  void tick() {
    link->world.clock.advance(InstantDisconnectButtonModel::kTickMs);
    QCoreApplication::processEvents();
    view->frame();
  }
  QQuickItem* button() const { return view->find("instantDisconnectButton"); }
  bool shown() const { return button() && button()->isVisible(); }
  // Where the button sits when it shows.
  QPointF buttonSpot() const { return QPointF(12 + 20, view->root()->height() - 12 - 22); }
  int pageClicks() const { return view->root()->property("pageClicks").toInt(); }

  void shoot(const QString& name) {
    ASSERT_TRUE(view->frame());
    const QImage image = view->window().grabWindow();
    ASSERT_FALSE(image.isNull());
    image.save(QDir(testing::screenshotDir()).filePath(name + QStringLiteral(".png")));
  }

  std::unique_ptr<testing::LinkedTillsWorld> link = std::make_unique<testing::LinkedTillsWorld>();
  std::shared_ptr<LocalMasterServer>& server = link->server;
  std::shared_ptr<testing::FakeSlaveLink> slaveLink;
  std::unique_ptr<QmlSnippetWindow> view;
  InstantDisconnectButtonModel* model = nullptr;
  bool signedIn = false;
  bool masterRuns = true;
};

TEST_F(InstantDisconnectButtonTest, OnAMasterItHoldsEveryConnectedTillUntilItAsksToResume) {
  const struct {
    QSize size;
    const char* name;
    const char* suffix;  // of the tills' ids
  } layouts[] = {{{400, 800}, "instant_disconnect_master_phone", "-p"},
                 {{1024, 768}, "instant_disconnect_master_tablet", "-t"}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const QString suffix = QString::fromLatin1(layout.suffix);
    signedIn = false;
    open(layout.size);
    tick();
    EXPECT_FALSE(shown());
    std::vector<TestSlave*> tills;
    for (const char* id : {"kasa-1", "kasa-2", "kasa-3"}) tills.push_back(&link->connectTill(QString::fromLatin1(id) + suffix));
    ASSERT_TRUE(waitUntil([&] { return server->connectedDeviceIds().size() == 3; }));
    // Nobody signed in: hidden, and a click there reaches the page beneath.
    tick();
    EXPECT_FALSE(shown());
    view->clickAt(buttonSpot());
    EXPECT_EQ(pageClicks(), 1);

    signedIn = true;
    tick();
    ASSERT_TRUE(shown());
    EXPECT_EQ(view->find("instantDisconnectText")->property("text").toString(), QStringLiteral("Bağlantıyı kopar"));
    const QRectF at = button()->mapRectToScene(QRectF(0, 0, button()->width(), button()->height()));
    EXPECT_EQ(at.left(), 12);
    // In its strip along the bottom, 12 from the edges.
    EXPECT_EQ(at.bottom(), layout.size.height() - 12);
    shoot(QString::fromLatin1(layout.name));

    view->clickAt(buttonSpot());
    EXPECT_EQ(pageClicks(), 1) << "the button took the click";
    for (TestSlave* till : tills) {
      SCOPED_TRACE(till->deviceId);
      const auto notice = till->next();
      ASSERT_TRUE(notice.has_value());
      EXPECT_EQ(notice->type, LocalMessageType::disconnect);
      EXPECT_EQ(till->closedWith(), 1000);
    }
    EXPECT_TRUE(server->connectedDeviceIds().isEmpty());
    // Hidden at once, before the next tick.
    ASSERT_TRUE(waitUntil([&] { return !shown(); }, 2s));
    EXPECT_TRUE(logText().contains(QStringLiteral("LocalMaster: kopar basildi bagli=kasa-1%1,kasa-2%1,kasa-3%1").arg(suffix)))
        << logText().toStdString();

    // Each is refused when it signs in again, until it asks to resume.
    for (TestSlave* till : tills) {
      SCOPED_TRACE(till->deviceId);
      till->connect(link->listener.address());
      till->auth();
      const auto refused = till->next();
      ASSERT_TRUE(refused.has_value());
      EXPECT_EQ(refused->type, LocalMessageType::disconnect);
      EXPECT_EQ(till->closedWith(), 1000);
    }
    tick();
    EXPECT_FALSE(shown());
    TestSlave& first = *tills.front();
    first.connect(link->listener.address());
    first.auth(Json{{"resume", true}});
    const auto admitted = first.next();
    ASSERT_TRUE(admitted.has_value());
    EXPECT_EQ(admitted->type, LocalMessageType::authOk);
    tick();
    EXPECT_TRUE(shown());
    EXPECT_TRUE(view->warnings().isEmpty()) << view->warnings().join(QLatin1Char('\n')).toStdString();
    first.transport->close(1000);
    ASSERT_TRUE(waitUntil([&] { return server->connectedDeviceIds().isEmpty(); }));
  }
}

TEST_F(InstantDisconnectButtonTest, OnALinkedTillItDisconnectsTheMasterLink) {
  masterRuns = false;
  slaveLink = std::make_shared<testing::FakeSlaveLink>(nullptr);
  signedIn = true;
  open({400, 800});
  const struct {
    SlaveLinkStatus status;
    bool shows;
  } statuses[] = {{SlaveLinkStatus::unpaired, false},       {SlaveLinkStatus::connecting, false},
                  {SlaveLinkStatus::masterNotFound, false}, {SlaveLinkStatus::disconnectedByUser, false},
                  {SlaveLinkStatus::connected, true}};
  for (const auto& s : statuses) {
    SCOPED_TRACE(slaveLinkStatusName(s.status).toStdString());
    slaveLink->setStatus(s.status);
    tick();
    EXPECT_EQ(shown(), s.shows);
  }
  // Signed out: hidden although the link is up.
  signedIn = false;
  tick();
  EXPECT_FALSE(shown());
  signedIn = true;
  tick();
  ASSERT_TRUE(shown());
  shoot(QStringLiteral("instant_disconnect_slave_phone"));
  view->click(button());
  ASSERT_TRUE(waitUntil([&] { return slaveLink->calls.size() == 1; }, 2s));
  EXPECT_EQ(slaveLink->calls.front(), QStringLiteral("disconnect"));
  EXPECT_EQ(pageClicks(), 0);
  slaveLink->setStatus(SlaveLinkStatus::disconnectedByUser);
  tick();
  EXPECT_FALSE(shown());
  // A source that fails is logged as an error; the button keeps what it showed.
  testing::ErrorLineCapture errors;
  bool failing = true;
  InstantDisconnectSources broken;
  broken.userSignedIn = [&failing]() -> bool {
    if (failing) throw std::runtime_error("registry is resetting");
    return true;
  };
  broken.masterServer = [] { return std::shared_ptr<LocalMasterServer>(); };
  broken.slaveLink = [this]() -> std::shared_ptr<SlaveLinkControl> { return slaveLink; };
  slaveLink->setStatus(SlaveLinkStatus::connected);
  tick();
  ASSERT_TRUE(shown());
  model->setSources(std::move(broken));
  tick();
  EXPECT_TRUE(shown());
  EXPECT_TRUE(errors.captured().contains(QStringLiteral("InstantDisconnectButton: hata runtime_error registry is resetting")))
      << errors.captured().join(QLatin1Char('\n')).toStdString();
  failing = false;
  slaveLink->setStatus(SlaveLinkStatus::connecting);
  tick();
  EXPECT_FALSE(shown());
  slaveLink->setStatus(SlaveLinkStatus::connected);
  tick();
  EXPECT_TRUE(shown());

  EXPECT_FALSE(logText().contains(QStringLiteral("kopar basildi")));
  EXPECT_TRUE(view->warnings().isEmpty()) << view->warnings().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace oklavo
