/*
 * Loads the kit's QML controls into a real window, operates them with simulated mouse and key
 * input, and checks the properties and C++ state that result. The fixture opens one screen holding
 * the controls under test and answers their permission questions from a set that a test can
 * change. The overlay, the permission provider and the notice presenter are reached through static
 * functions or a single instance, so they outlive a test and have to be reset after it. Input
 * takes effect through the event loop, so events are run between an action and its check. The last
 * test uses a small window of its own.
 */
#include <QDir>
#include <QQuickItem>
#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "kit/widgets/loading_overlay.h"
#include "kit/widgets/permission_gate.h"
#include "tests/kit/keyboard/qml_test_window.h"

namespace oklavo {
namespace {

using testing::QmlTestWindow;

// The tests find items by objectName, so renaming one here breaks its lookup. priceTaps rises only
// when a tap gets through the gate to the button, and the window's 900 by 700 size is what the
// expected tablet layout rests on.
const QByteArray kKitScreen = R"(
import QtQuick
import QtQuick.Window
import QtQuick.Controls.Basic
import Oklavo.Kit

Window {
    width: 900; height: 700; visible: true; color: "#3A2A7A"
    property int priceTaps: 0
    WindowsWindowChrome {
    objectName: "chrome"
    anchors.fill: parent
    AppResponsiveBuilder {
    objectName: "responsive"
    anchors.fill: parent
    Column {
        x: 20; y: 20; spacing: 16
        Can {
            objectName: "priceGate"
            permission: "SalesModule.Transaction.PriceChange"
            showDisabled: true; notifyOnTap: true
            Rectangle {
                objectName: "priceButton"; width: 160; height: 40; color: "#4C13D8"
                TapHandler { onTapped: priceTaps += 1 }
            }
        }
        Can {
            objectName: "hiddenGate"
            permission: "SalesModule.Transaction.DeleteBasketItem"
            Rectangle { width: 160; height: 40; color: "#D4145A" }
        }
        PasswordTextField {
            objectName: "password"; width: 320
            foregroundColor: "#FFFFFF"
            maximumLength: 4
        }
        UserDropdownField {
            objectName: "picker"; width: 320
            users: [{ "name": "Ayşe Nur Yılmaz", "title": "Kasiyer" }, { "name": "Ali", "title": "" }]
        }
    }
    ResponsiveLayoutBuilder {
        objectName: "layout"
        x: 500; y: 20; width: 300; height: 60
        mobile: Component { Text { text: "mobile" } }
        tablet: Component { Text { objectName: "tabletLayout"; text: "tablet" } }
        desktop: Component { Text { text: "desktop" } }
    }
    ListView {
        x: 500; y: 100; width: 200; height: 120; clip: true
        model: 40
        delegate: Text { text: "Satır " + index; color: "#FFFFFF" }
        ScrollBar.vertical: AdaptiveScrollbar { thumbAlwaysVisible: true; thickness: 4; thumbRadius: 2 }
    }
    LoadingWidget { x: 500; y: 240; width: 200; height: 80 }
    Item { objectName: "overlayContext"; anchors.fill: parent }
    }
    }
}
)";

class KitQmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window is a member, so it is already loaded when this runs. Both functions capture the
    // fixture and must be taken out again before it is destroyed.
    PermissionSource::instance().setProvider([this](const QString& key) { return granted.contains(key); });
    Can::setNoticePresenter([this](const QString& text) { notices << text; });
    ASSERT_TRUE(screen.ok()) << screen.warnings().join('\n').toStdString();
  }
  void TearDown() override {
    // Members are destroyed after TearDown, so the overlay is removed while its window still
    // exists. The empty functions that follow replace the ones that point into this fixture.
    LoadingOverlay::hide();
    PermissionSource::instance().setProvider({});
    Can::setNoticePresenter({});
  }

  void click(const QString& name) {
    QQuickItem* item = screen.find(name);
    // A failed assert leaves this helper only, not the test that called it, and it can be used
    // here because the function returns void.
    ASSERT_NE(item, nullptr) << name.toStdString();
    // The click goes to the window, so the item's centre is converted from its own coordinates to
    // the scene's. For the 160 by 40 price button that is its point (80, 20), wherever the column
    // has placed it.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(screen.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QmlTestWindow::settle();
  }

  // A closed overlay is deleted later; the test's event spinning does not
  // run deferred deletions by itself.
  static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Declared before the window, so that the set and the list still exist while the window is being
  // destroyed.
  QSet<QString> granted;
  QStringList notices;
  QmlTestWindow screen{kKitScreen};
};

TEST_F(KitQmlTest, GateDimsOrHidesAndTurnsIntoContentWhenPermissionsArrive) {
  QQuickItem* gate = screen.find("priceGate");
  QQuickItem* hidden = screen.find("hiddenGate");
  ASSERT_TRUE(gate && hidden);
  // Both permissions are refused at first. The gate with showDisabled keeps its content in view
  // but dimmed; the one without it hides its content and gives up its height.
  EXPECT_EQ(gate->property("presentation").toString(), QStringLiteral("dimmed"));
  EXPECT_EQ(hidden->property("presentation").toString(), QStringLiteral("hidden"));
  EXPECT_DOUBLE_EQ(hidden->height(), 0);

  click("priceButton");
  click("priceButton");
  // Neither tap may reach the button, and each must produce its own notice, hence the list of two
  // equal texts.
  EXPECT_EQ(screen.window()->property("priceTaps").toInt(), 0);
  EXPECT_EQ(notices, QStringList(2, QStringLiteral("Bu işlem için yetkiniz bulunmuyor.")));

  granted = {QStringLiteral("SalesModule.Transaction.PriceChange")};
  // Assigning the set raises no signal by itself; this call makes the gates ask the provider
  // again.
  PermissionSource::instance().notifyChanged();
  EXPECT_EQ(gate->property("presentation").toString(), QStringLiteral("content"));
  click("priceButton");
  EXPECT_EQ(screen.window()->property("priceTaps").toInt(), 1);
  // Still the two earlier notices: a tap on permitted content adds none.
  EXPECT_EQ(notices.size(), 2);
}

TEST_F(KitQmlTest, LoadingOverlayShowsOnceAndOnlyHideRemovesIt) {
  QQuickItem* context = screen.find("overlayContext");
  LoadingOverlay::show(context, QStringLiteral("Lütfen bekleyin"));
  QObject* first = LoadingOverlay::currentRoute();
  ASSERT_NE(first, nullptr) << screen.warnings().join('\n').toStdString();
  LoadingOverlay::show(context, QStringLiteral("İkinci"));
  // A second show while one is up changes nothing: the object stays the same and keeps the first
  // message.
  EXPECT_EQ(LoadingOverlay::currentRoute(), first);
  EXPECT_EQ(first->property("message").toString(), QStringLiteral("Lütfen bekleyin"));
  QmlTestWindow::settle();
  EXPECT_TRUE(first->property("opened").toBool());

  // Escape and a tap on the barrier do not close it.
  QTest::keyClick(screen.window(), Qt::Key_Escape);
  QTest::mouseClick(screen.window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 690));
  QmlTestWindow::settle();
  EXPECT_TRUE(LoadingOverlay::isShowing());
  EXPECT_TRUE(first->property("visible").toBool());

  const QImage image = screen.window()->grabWindow();
  EXPECT_TRUE(image.save(QDir::current().filePath(QStringLiteral("loading_overlay.png"))));

  // A route closed late after a newer show leaves the newer record alone.
  QPointer<QObject> firstRoute = first;
  // hide clears the record at once, but the closed object is deleted later. The next show must
  // therefore create a new object while the old one may still exist, and the QPointer turns null
  // when the old one is finally gone.
  LoadingOverlay::hide();
  EXPECT_FALSE(LoadingOverlay::isShowing());
  LoadingOverlay::show(context, QStringLiteral("Yeni"));
  QObject* second = LoadingOverlay::currentRoute();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // Each poll first delivers the deferred deletions and then looks at the pointer. Only after the
  // old object has really been destroyed does the check that follows prove that its end did not
  // clear the newer record.
  ASSERT_TRUE(testing::waitUntil([&] { return flushDeletes(), firstRoute.isNull(); }));
  EXPECT_TRUE(LoadingOverlay::isShowing());
  EXPECT_EQ(LoadingOverlay::currentRoute(), second);

  // Closed from outside: the record is cleared.
  QMetaObject::invokeMethod(second, "close");
  // Closing may take some time, so the record is polled and not read once straight after the call.
  ASSERT_TRUE(testing::waitUntil([&] { return flushDeletes(), !LoadingOverlay::isShowing(); }));
  LoadingOverlay::hide();  // nothing shown: harmless
  EXPECT_EQ(LoadingOverlay::currentRoute(), nullptr);
}

TEST_F(KitQmlTest, PasswordToggleUserPickerAndLayoutRender) {
  QQuickItem* password = screen.find("password");
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->property("echoMode").toInt(), 2);  // TextInput.Password
  EXPECT_EQ(password->property("placeholderText").toString(), QStringLiteral("Parola"));
  click("password_visibility_toggle");
  // Mode 0 is TextInput.Normal, in which the typed text can be read; the second click must bring
  // back mode 2.
  EXPECT_EQ(password->property("echoMode").toInt(), 0);
  click("password_visibility_toggle");
  EXPECT_EQ(password->property("echoMode").toInt(), 2);
  EXPECT_EQ(password->property("maximumLength").toInt(), 4);

  QQuickItem* picker = screen.find("picker");
  ASSERT_NE(picker, nullptr);
  click("picker");
  EXPECT_TRUE(picker->property("open").toBool());
  // The layout item is itself only 300 wide, yet it answers tablet, as does the responsive builder
  // that fills the 900 wide window.
  EXPECT_EQ(screen.find("layout")->property("layout").toString(), QStringLiteral("tablet"));

  EXPECT_EQ(screen.find("responsive")->property("widthClass").toString(), QStringLiteral("TABLET"));

  // A downward drag from the top edge pulls the window controls open.
  QObject* chrome = screen.find("chrome")->property("controller").value<QObject*>();
  ASSERT_NE(chrome, nullptr);
  QTest::mousePress(screen.window(), Qt::LeftButton, Qt::NoModifier, QPoint(450, 3));
  // Nine moves of 4 pixels, from y = 8 to y = 40, give the pointer handling a continuous drag to
  // follow where a single jump might not count as one.
  for (int y = 8; y <= 40; y += 4) QTest::mouseMove(screen.window(), QPoint(450, y));
  QTest::mouseRelease(screen.window(), Qt::LeftButton, Qt::NoModifier, QPoint(450, 40));
  // The controls are fully open at 1, and the value needs time to get there, so the test waits
  // before taking the picture.
  ASSERT_TRUE(testing::waitUntil([&] { return chrome->property("openValue").toDouble() == 1; }));
  QmlTestWindow::settle();

  const QImage image = screen.window()->grabWindow();
  EXPECT_TRUE(image.save(QDir::current().filePath(QStringLiteral("input_kit.png"))));
  // Read at the very end, so that warnings raised by the clicks and the drag count as well as
  // those from loading.
  EXPECT_TRUE(screen.warnings().isEmpty()) << screen.warnings().join('\n').toStdString();
}

// A tap on "Yenile" in an empty list must reach the screen: the button takes
// no focus, so the field keeps it and the list stays open until the tap lands.
TEST(UserDropdownQml, RefreshInAnEmptyListAsksForTheUsersAgain) {
  QmlTestWindow screen{R"(
import QtQuick
import QtQuick.Window
import Oklavo.Kit

Window {
    width: 400; height: 400; visible: true
    UserDropdownField { objectName: "picker"; x: 40; y: 40; width: 320; users: [] }
}
)"};
  ASSERT_TRUE(screen.ok()) << screen.warnings().join('\n').toStdString();
  QQuickItem* picker = screen.find("picker");
  ASSERT_NE(picker, nullptr);
  // The signal is named as text because one declared in QML has no C++ member function to point
  // to.
  QSignalSpy refreshes(picker, SIGNAL(refreshRequested()));
  const auto clickItem = [&](QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(screen.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QmlTestWindow::settle();
  };
  clickItem(picker);
  ASSERT_TRUE(picker->property("open").toBool());
  // Looked up after the picker has been opened, since the button belongs to the open list.
  QQuickItem* refresh = screen.find("userDropdownRefresh");
  ASSERT_NE(refresh, nullptr);
  ASSERT_TRUE(refresh->isVisible());
  clickItem(refresh);
  // One tap must do both things: ask for the users exactly once and close the list.
  EXPECT_EQ(refreshes.count(), 1);
  EXPECT_FALSE(picker->property("open").toBool());
}

}  // namespace
}  // namespace oklavo
