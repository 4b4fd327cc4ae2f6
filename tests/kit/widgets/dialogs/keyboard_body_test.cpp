// The dialog body over the on-screen keyboard: the dialog stays where it is,
// the body's bottom margin grows by the keyboard's height, the focused field
// is scrolled into view once when the keyboard opens, and dragging the body
// closes the keyboard.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "kit/keyboard/onscreen_keyboard_host.h"
#include "kit/widgets/keyboard_aware_body.h"
#include "kit/widgets/qml_registration.h"
#include "tests/kit/keyboard/qml_test_window.h"
#include "tests/kit/widgets/dialogs/dialog_test_support.h"
#include "tests/support/async.h"
#include "tests/support/screenshot.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::QmlTestWindow;

const QByteArray kForm = QByteArrayLiteral(
    "import QtQuick\nimport QtQuick.Window\nimport Oklavo.Kit\n"
    "Window { width: %W; height: %H; visible: true\n"
    "  KeyboardHost { objectName: 'host'; anchors.fill: parent\n"
    "    Item { anchors.fill: parent\n"
    "      AppModalDialog { objectName: 'dialog'\n"
    "        Rectangle { objectName: 'card'; width: 320; height: 520; anchors.centerIn: parent; radius: 14\n"
    "          KeyboardScrollBody { objectName: 'body'; anchors.fill: parent; anchors.margins: 16; spacing: 12\n"
    "            Repeater { model: 10\n"
    "              AdaptiveTextField { required property int index; objectName: 'field' + index\n"
    "                width: 288; height: 52; placeholderText: 'Alan ' + (index + 1) } } } }\n"
    "        Component.onCompleted: open() }\n"
    "      KeyboardScrollBody { objectName: 'plainBody'; width: 10; height: 10; visible: false\n"
    "        Item { objectName: 'plainItem' } } } } }\n");

QByteArray form(int width = 390, int height = 760) {
  return QByteArray(kForm).replace("%W", QByteArray::number(width)).replace("%H", QByteArray::number(height));
}

class KeyboardBodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen = std::make_unique<QmlTestWindow>(form());
    ASSERT_TRUE(screen->ok()) << screen->warnings().join('\n').toStdString();
    host = screen->find<OnscreenKeyboardHost>("host");
    body = screen->find("body");
    card = screen->find("card");
    keep = body->findChild<KeepFocusedFieldVisible*>();
    ASSERT_TRUE(host && body && card && keep);
    QmlTestWindow::settle();
  }
  QQuickItem* field(int i) { return screen->find(QStringLiteral("field%1").arg(i)); }
  qreal contentY() const { return body->property("contentY").toReal(); }
  qreal bottomMargin() const { return body->property("bottomMargin").toReal(); }
  void focus(int i) {
    field(i)->forceActiveFocus();
    QmlTestWindow::settle();
  }
  // Lets the scroll animation (200 ms) run to its end (it ends exactly on
  // its target).
  bool scrolledTo(qreal target) {
    return testing::waitUntil([&] { return std::abs(contentY() - target) < 1e-6; }, 3s);
  }

  std::unique_ptr<QmlTestWindow> screen;
  OnscreenKeyboardHost* host = nullptr;
  QQuickItem* body = nullptr;
  QQuickItem* card = nullptr;
  KeepFocusedFieldVisible* keep = nullptr;
};

TEST(KeepFocusedFieldVisibleRule, AlignmentWithinTheScrollRange) {
  // 0.15 of the free height above the field, kept within the range.
  EXPECT_DOUBLE_EQ(KeepFocusedFieldVisible::scrollTargetFor(600, 52, 468, 0, 1000), 600 - 0.15 * 416);
  EXPECT_DOUBLE_EQ(KeepFocusedFieldVisible::scrollTargetFor(20, 52, 468, 0, 1000), 0);
  EXPECT_DOUBLE_EQ(KeepFocusedFieldVisible::scrollTargetFor(900, 52, 468, 0, 500), 500);
  EXPECT_DOUBLE_EQ(KeepFocusedFieldVisible::scrollTargetFor(900, 52, 468, 0, -20), 0) << "nothing to scroll";
}

TEST_F(KeyboardBodyTest, OpeningTheKeyboardKeepsTheDialogAndScrollsTheFocusedFieldIntoView) {
  const QPointF cardAt = card->mapToScene({0, 0});
  EXPECT_EQ(bottomMargin(), 0);
  // A field in the upper half, scrolled partly out at the top: the keyboard
  // opens at the bottom, over the lower part of the dialog (one in the lower
  // half gets it at the top), and the field comes into view.
  {
    auto* content = body->property("contentItem").value<QQuickItem*>();
    body->setProperty("contentY", field(3)->mapToItem(content, {0, 0}).y() + 20);
    QmlTestWindow::settle();
  }
  focus(3);
  if (!host->isKeyboardOpen()) host->openKeyboard();
  QmlTestWindow::settle();
  ASSERT_TRUE(host->isKeyboardOpen());
  ASSERT_EQ(host->alignment(), OnscreenKeyboardHost::BottomCenter);
  ASSERT_GT(host->keyboardHeight(), 0);
  auto* scope = KeyboardOverlayScope::findFrom(field(3));
  ASSERT_TRUE(scope);
  ASSERT_EQ(scope->host(), host);
  EXPECT_DOUBLE_EQ(bottomMargin(), host->keyboardHeight());
  EXPECT_DOUBLE_EQ(KeyboardInset::of(field(3)), host->keyboardHeight());
  EXPECT_EQ(card->mapToScene({0, 0}), cardAt) << "the dialog stays where it is";

  auto* content = body->property("contentItem").value<QQuickItem*>();
  const qreal top = field(3)->mapToItem(content, {0, 0}).y();
  const qreal maxY = body->property("contentHeight").toReal() + bottomMargin() - body->height();
  const qreal expected = std::clamp(top - 0.15 * (body->height() - 52), 0.0, maxY);
  ASSERT_TRUE(testing::waitUntil([&] { return keep->lastScrollTarget() >= 0; }, 2s));
  EXPECT_DOUBLE_EQ(keep->lastScrollTarget(), expected);
  EXPECT_TRUE(scrolledTo(expected)) << contentY() << " vs " << expected;

  // Another field while the keyboard stays open: the inset does not grow.
  const qreal before = contentY();
  focus(2);
  testing::drainEvents();
  QmlTestWindow::settle();
  EXPECT_EQ(contentY(), before);
  EXPECT_DOUBLE_EQ(keep->lastScrollTarget(), expected);

  // Closing removes the margin and scrolls nothing.
  host->closeKeyboard();
  QmlTestWindow::settle();
  EXPECT_EQ(bottomMargin(), 0);
  EXPECT_DOUBLE_EQ(keep->lastScrollTarget(), expected);
  EXPECT_EQ(card->mapToScene({0, 0}), cardAt);
}

// A field that shows whole above the keyboard is not moved from under the
// pointer that clicked it: the next click lands on the field it aims at.
TEST_F(KeyboardBodyTest, AClickedFieldThatShowsWholeStaysUnderThePointer) {
  QQuickWindow* window = screen->window();
  for (const int index : {0, 1, 3}) {
    SCOPED_TRACE(index);
    const QPointF at = field(index)->mapToScene({field(index)->width() / 2, field(index)->height() / 2});
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QmlTestWindow::settle();
    if (!host->isKeyboardOpen()) host->openKeyboard();
    QmlTestWindow::settle();
    ASSERT_TRUE(field(index)->hasActiveFocus());
    ASSERT_EQ(host->alignment(), OnscreenKeyboardHost::BottomCenter);
    // Longer than the scroll would take.
    QTest::qWait(400);
    QmlTestWindow::settle();
    EXPECT_EQ(contentY(), 0);
    EXPECT_EQ(keep->lastScrollTarget(), -1);
    EXPECT_EQ(field(index)->mapToScene({field(index)->width() / 2, field(index)->height() / 2}), at);
    host->closeKeyboard();
    QmlTestWindow::settle();
  }
  EXPECT_FALSE(KeepFocusedFieldVisible::fieldShowsWhole(-1, 52, 400)) << "cut at the top";
  EXPECT_FALSE(KeepFocusedFieldVisible::fieldShowsWhole(350, 52, 400)) << "cut by the keyboard";
  EXPECT_TRUE(KeepFocusedFieldVisible::fieldShowsWhole(348, 52, 400));
}

TEST_F(KeyboardBodyTest, DraggingTheBodyClosesTheKeyboard) {
  focus(0);
  if (!host->isKeyboardOpen()) host->openKeyboard();
  QmlTestWindow::settle();
  ASSERT_TRUE(host->isKeyboardOpen());
  QQuickWindow* window = screen->window();
  const QPoint start = body->mapToScene({body->width() / 2, 60}).toPoint();
  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
  for (int step = 1; step <= 8; ++step) {
    QTest::mouseMove(window, start + QPoint(0, -step * 12), 16);
  }
  QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, -96));
  testing::drainEvents();
  EXPECT_FALSE(host->isKeyboardOpen());
}

TEST_F(KeyboardBodyTest, OutsideAScopeThereIsNoInset) {
  host->openKeyboard();
  QmlTestWindow::settle();
  ASSERT_TRUE(host->isKeyboardOpen());
  EXPECT_EQ(KeyboardInset::of(screen->find("plainItem")), 0);
  EXPECT_EQ(screen->find("plainBody")->property("bottomMargin").toReal(), 0);
  // Top-aligned, the keyboard covers no bottom part.
  host->alignTopCenter();
  QmlTestWindow::settle();
  EXPECT_EQ(bottomMargin(), 0);
}

TEST(KeyboardBodyDrawn, TheFormStaysAndMakesRoomAtPhoneAndTabletWidths) {
  for (const auto& [size, suffix] : testing::dialogSizes()) {
    QmlTestWindow screen(form(size.width(), size.height()));
    ASSERT_TRUE(screen.ok()) << screen.warnings().join('\n').toStdString();
    QmlTestWindow::settle();
    auto* host = screen.find<OnscreenKeyboardHost>("host");
    auto* body = screen.find("body");
    screen.find("field2")->forceActiveFocus();
    if (!host->isKeyboardOpen()) host->openKeyboard();
    QmlTestWindow::settle();
    ASSERT_EQ(host->alignment(), OnscreenKeyboardHost::BottomCenter);
    EXPECT_DOUBLE_EQ(body->property("bottomMargin").toReal(), host->keyboardHeight());
    // The focused field shows whole above the keyboard, scrolled or not.
    auto* field = screen.find("field2");
    const auto fieldShows = [&] {
      const QRectF at = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
      const QRectF inBody = body->mapRectToScene(QRectF(0, 0, body->width(), body->height()));
      return at.top() >= inBody.top() && at.bottom() <= screen.window()->height() - host->keyboardHeight();
    };
    QTest::qWait(400);
    QmlTestWindow::settle();
    EXPECT_TRUE(fieldShows());
    const QImage image = screen.window()->grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(testing::screenshotDir() + QStringLiteral("/keyboard_body_%1.png").arg(suffix)));
  }
}

}  // namespace
}  // namespace oklavo
