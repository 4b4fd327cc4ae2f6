#include <QDir>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <gtest/gtest.h>

#include "kit/keyboard/onscreen_keyboard_field_binding.h"
#include "kit/keyboard/onscreen_keyboard_host.h"
#include "tests/kit/keyboard/qml_test_window.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::QmlTestWindow;
using testing::waitUntil;

const QByteArray kScreen = R"(
import QtQuick
import QtQuick.Window
import Oklavo.Kit

Window {
    width: 1000; height: 800; visible: true
    KeyboardHost {
        objectName: "host"
        anchors.fill: parent
        Column {
            x: 20; y: 20; spacing: 8
            AdaptiveTextField { objectName: "name"; width: 300 }
            AdaptiveTextField {
                objectName: "amount"; width: 300; maximumLength: 7; textInputAction: "next"
                keyboardType: OnscreenKeyboardFieldBinding.Number; decimalAllowed: true
            }
            AdaptiveTextField { objectName: "phone"; width: 300; keyboardType: OnscreenKeyboardFieldBinding.Phone }
            AdaptiveTextField { objectName: "email"; width: 300; keyboardType: OnscreenKeyboardFieldBinding.EmailAddress }
            AdaptiveTextField { objectName: "readOnly"; width: 300; readOnly: true }
            AdaptiveTextField { objectName: "noKeyboardUse"; width: 300; useOnscreenKeyboard: false }
            AdaptiveTextField { objectName: "noneType"; width: 300; keyboardType: OnscreenKeyboardFieldBinding.NoKeyboard }
            AdaptiveTextArea { objectName: "notes"; width: 300; height: 60 }
            TextInput { id: plainA; objectName: "plainA"; width: 100; height: 20 }
            TextInput { objectName: "plainB"; width: 100; height: 20 }
            Rectangle { objectName: "button"; width: 50; height: 20; activeFocusOnTab: true }
        }
        AdaptiveTextField { objectName: "low"; x: 20; y: 740; width: 300 }
        OnscreenKeyboardFieldBinding { objectName: "spareBinding"; field: plainA }
    }
    AdaptiveTextField { objectName: "outside"; x: 600; y: 20; width: 200 }
}
)";

class KeyboardHostBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen.ok()) << screen.warnings().join('\n').toStdString();
    host = screen.find<OnscreenKeyboardHost>(QStringLiteral("host"));
    ASSERT_NE(host, nullptr);
  }

  QQuickItem* item(const char* name) {
    QQuickItem* found = screen.find(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QString text(const char* name) { return item(name)->property("text").toString(); }

  void focus(const char* name) {
    item(name)->forceActiveFocus();
    QmlTestWindow::settle();
  }
  void clearFocus() {
    item("button")->forceActiveFocus();
    QmlTestWindow::settle();
  }

  void tap(const QString& key) {
    const QVariantMap at = host->findKey(key);
    ASSERT_FALSE(at.isEmpty()) << key.toStdString();
    host->tapKey(at.value("row").toInt(), at.value("column").toInt());
  }
  void hold(const QString& key, bool down) {
    const QVariantMap at = host->findKey(key);
    ASSERT_FALSE(at.isEmpty()) << key.toStdString();
    if (down) host->pressKey(at.value("row").toInt(), at.value("column").toInt());
    else host->releaseKey(at.value("row").toInt(), at.value("column").toInt());
  }
  void type(const QString& letters) {
    for (const QChar c : letters) tap(QString(c));
  }

  QmlTestWindow screen{kScreen};
  OnscreenKeyboardHost* host = nullptr;
};

TEST_F(KeyboardHostBindingTest, TypesIntoTheFocusedFieldWithShiftCapsLockAndBackspace) {
  focus("name");
  ASSERT_TRUE(host->isKeyboardOpen());
  EXPECT_EQ(host->attachedField(), item("name"));
  EXPECT_EQ(host->mode(), QStringLiteral("default"));

  hold("shift", true);
  tap("i");
  hold("shift", false);
  type("stanbul");
  EXPECT_EQ(text("name"), QStringLiteral("İstanbul"));

  // A tap on shift shifts the next character only.
  tap("shift");
  EXPECT_TRUE(host->shiftActive());
  tap("a");
  EXPECT_FALSE(host->shiftActive());
  tap("a");
  EXPECT_EQ(text("name"), QStringLiteral("İstanbulAa"));
  tap("backspace");
  tap("backspace");

  // Caps lock stays on until pressed again; with shift held as well the
  // keys type their primary texts.
  tap(" ");
  tap("capslock");
  EXPECT_TRUE(host->capsLockActive());
  type("ıq");
  tap("1");
  hold("shift", true);
  type("ıq1");
  hold("shift", false);
  tap("capslock");
  EXPECT_FALSE(host->capsLockActive());
  tap("ş");
  EXPECT_EQ(text("name"), QStringLiteral("İstanbul IQ!ıq1ş"));

  // Backspace removes the selection, else the character before the cursor.
  QQuickItem* name = item("name");
  QMetaObject::invokeMethod(name, "select", Q_ARG(int, 0), Q_ARG(int, 9));
  tap("backspace");
  EXPECT_EQ(text("name"), QStringLiteral("IQ!ıq1ş"));
  name->setProperty("cursorPosition", 0);
  tap("backspace");
  EXPECT_EQ(text("name"), QStringLiteral("IQ!ıq1ş"));
  name->setProperty("cursorPosition", 3);
  tap("backspace");
  tap("x");
  EXPECT_EQ(text("name"), QStringLiteral("IQxıq1ş"));
}

TEST_F(KeyboardHostBindingTest, BoundFieldsNeverAskForThePlatformInputMethod) {
  const auto imEnabled = [](QObject* object) {
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(object, &query);
    return query.value(Qt::ImEnabled).toBool();
  };
  focus("name");
  EXPECT_EQ(screen.window()->activeFocusItem(), item("name"));
  EXPECT_FALSE(imEnabled(item("name")));
  EXPECT_FALSE(item("name")->flags().testFlag(QQuickItem::ItemAcceptsInputMethod));
  EXPECT_FALSE(QGuiApplication::inputMethod()->isVisible());
  // Toggling read-only (which makes Qt switch the input method back on)
  // keeps it off.
  item("name")->setProperty("readOnly", true);
  item("name")->setProperty("readOnly", false);
  EXPECT_FALSE(imEnabled(item("name")));
  // A field outside any host, and one that does not use the keyboard, keep
  // the platform's input method.
  EXPECT_TRUE(imEnabled(item("outside")));
  EXPECT_TRUE(imEnabled(item("noKeyboardUse")));
}

TEST_F(KeyboardHostBindingTest, ModeFollowsTheFocusedFieldAndFocusKeepsOrClosesTheKeyboard) {
  const std::vector<std::pair<const char*, QString>> modes{
      {"name", "default"}, {"amount", "decimal"}, {"phone", "numeric"}, {"email", "email"}, {"notes", "default"}};
  for (const auto& [field, mode] : modes) {
    focus(field);
    EXPECT_TRUE(host->isKeyboardOpen()) << field;
    EXPECT_EQ(host->mode(), mode) << field;
    EXPECT_EQ(host->attachedField(), item(field)) << field;
  }
  // Focus moving into a plain editable text keeps it open (typing nowhere);
  // moving into anything else closes it.
  focus("plainB");
  EXPECT_TRUE(host->isKeyboardOpen());
  EXPECT_EQ(host->attachedField(), nullptr);
  focus("name");
  clearFocus();
  EXPECT_FALSE(host->isKeyboardOpen());
  EXPECT_EQ(host->attachedField(), nullptr);
}

TEST_F(KeyboardHostBindingTest, FieldsThatDoNotUseTheKeyboardNeverOpenIt) {
  for (const char* field : {"readOnly", "noKeyboardUse", "noneType", "outside"}) {
    focus(field);
    EXPECT_EQ(screen.window()->activeFocusItem(), item(field)) << field;
    EXPECT_FALSE(host->isKeyboardOpen()) << field;
    EXPECT_EQ(host->attachedField(), nullptr) << field;
    clearFocus();
  }
  auto* outside = item("outside")->findChild<OnscreenKeyboardFieldBinding*>();
  ASSERT_NE(outside, nullptr);
  EXPECT_FALSE(outside->keyboardAvailable());

  // Switching keyboard use off while focused closes the keyboard.
  focus("name");
  ASSERT_TRUE(host->isKeyboardOpen());
  item("name")->setProperty("useOnscreenKeyboard", false);
  QmlTestWindow::settle();
  EXPECT_FALSE(host->isKeyboardOpen());
  tap("a");
  EXPECT_EQ(text("name"), QString());
}

TEST_F(KeyboardHostBindingTest, EnterPerformsTheInputActionOnSingleLineFieldsOnly) {
  QStringList submitted;
  auto* amountBinding = item("amount")->findChild<OnscreenKeyboardFieldBinding*>();
  QObject::connect(amountBinding, &OnscreenKeyboardFieldBinding::submitted,
                   [&](const QString& text) { submitted << text; });

  // "next" moves the focus on; the keyboard stays open in the next field's mode.
  focus("amount");
  type("12");
  tap("enter");
  QmlTestWindow::settle();
  EXPECT_EQ(submitted, QStringList{"12"});
  EXPECT_EQ(screen.window()->activeFocusItem(), item("phone"));
  EXPECT_TRUE(host->isKeyboardOpen());
  EXPECT_EQ(host->mode(), QStringLiteral("numeric"));

  // No action set: "done" removes the focus and the keyboard closes.
  focus("name");
  tap("enter");
  QmlTestWindow::settle();
  EXPECT_FALSE(item("name")->hasActiveFocus());
  EXPECT_FALSE(host->isKeyboardOpen());

  // Multi-line: Enter types a new line and nothing else.
  focus("notes");
  type("ab");
  tap("enter");
  type("c");
  QmlTestWindow::settle();
  EXPECT_EQ(text("notes"), QStringLiteral("ab\nc"));
  EXPECT_TRUE(item("notes")->hasActiveFocus());
}

TEST_F(KeyboardHostBindingTest, MaximumLengthHoldsForOnscreenTyping) {
  focus("amount");
  type("123456789");
  EXPECT_EQ(text("amount"), QStringLiteral("1234567"));
}

TEST_F(KeyboardHostBindingTest, KeyboardGoesOnTheHalfTheFieldDoesNotOccupy) {
  focus("low");
  EXPECT_EQ(host->alignment(), OnscreenKeyboardHost::TopCenter);
  focus("name");
  EXPECT_EQ(host->alignment(), OnscreenKeyboardHost::BottomCenter);
  // Half of the 1000 px window; the keys' 2.5 : 1 would leave them 32 px
  // high, so the five rows get 44 px each (with the gaps: 244), and the
  // strip of the close key is added.
  EXPECT_DOUBLE_EQ(host->keyboardWidth(), 500);
  EXPECT_DOUBLE_EQ(host->keyboardHeight(), 244 + 36);
}

TEST_F(KeyboardHostBindingTest, ReplacingTheFieldMovesTheFocusListening) {
  auto* spare = screen.find<OnscreenKeyboardFieldBinding>(QStringLiteral("spareBinding"));
  ASSERT_NE(spare, nullptr);
  ASSERT_TRUE(spare->keyboardAvailable());
  focus("plainA");
  EXPECT_TRUE(host->isKeyboardOpen());
  EXPECT_EQ(host->attachedField(), item("plainA"));
  clearFocus();

  spare->setField(item("plainB"));
  focus("plainA");
  EXPECT_FALSE(host->isKeyboardOpen());
  clearFocus();
  focus("plainB");
  EXPECT_TRUE(host->isKeyboardOpen());
  EXPECT_EQ(host->attachedField(), item("plainB"));
}

TEST_F(KeyboardHostBindingTest, RendersTheKeyboard) {
  focus("name");
  hold("shift", true);
  QmlTestWindow::settle();
  const QImage image = screen.window()->grabWindow();
  hold("shift", false);
  ASSERT_FALSE(image.isNull());
  const QString path = QDir::current().filePath(QStringLiteral("onscreen_keyboard.png"));
  EXPECT_TRUE(image.save(path)) << path.toStdString();
  // The keyboard is drawn in the bottom half, centred, 500 x 280.
  const QColor keyboardColor = image.pixelColor(image.width() / 2, image.height() - 3);
  EXPECT_EQ(keyboardColor, QColor(0xE4, 0xE5, 0xEA));
}

// The keyboard's keys are made when it first opens and kept once closed:
// the same view comes back, hidden in between, and it is the item the host
// hit-tests.
TEST_F(KeyboardHostBindingTest, MakesTheKeyboardWhenItFirstOpensAndKeepsIt) {
  EXPECT_EQ(screen.find(QStringLiteral("onscreenKeyboardView")), nullptr);
  EXPECT_EQ(host->keyboardItem(), nullptr);

  focus("name");
  ASSERT_TRUE(host->isKeyboardOpen());
  QQuickItem* keyboard = screen.find(QStringLiteral("onscreenKeyboardView"));
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(host->keyboardItem(), keyboard);
  EXPECT_TRUE(keyboard->isVisible());

  clearFocus();
  ASSERT_FALSE(host->isKeyboardOpen());
  EXPECT_EQ(screen.find(QStringLiteral("onscreenKeyboardView")), keyboard);
  EXPECT_FALSE(keyboard->isVisible());

  focus("amount");
  ASSERT_TRUE(host->isKeyboardOpen());
  EXPECT_EQ(screen.find(QStringLiteral("onscreenKeyboardView")), keyboard);
  EXPECT_TRUE(keyboard->isVisible());
}

// The open keyboard closes, with real mouse and key events, on a press
// outside it and its field (not within 350 ms of opening), on Escape and on
// its own close key; a press on its keys or into the field keeps it, and a
// press into the still focused field brings it back.
TEST_F(KeyboardHostBindingTest, ClosesOnATapOutsideOnEscapeAndOnItsOwnKey) {
  testing::ManualClock clock;
  DefaultTimeOverride time{clock, clock};
  QQuickWindow* window = screen.window();
  const auto click = [&](QQuickItem* on, QPointF at = QPointF(-1, -1)) {
    const QPointF local = at.x() < 0 ? QPointF(on->width() / 2, on->height() / 2) : at;
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, on->mapToScene(local).toPoint());
    QmlTestWindow::settle();
  };
  QQuickItem* name = item("name");

  click(name);
  ASSERT_TRUE(host->isKeyboardOpen());
  auto* keyboard = screen.find(QStringLiteral("onscreenKeyboardView"));
  ASSERT_NE(keyboard, nullptr);
  // The tap that opened it is still ending: a press outside at once is ignored.
  click(item("button"));
  EXPECT_TRUE(host->isKeyboardOpen());
  clock.advance(400);
  click(keyboard, QPointF(2, 2));  // the keyboard's own background
  click(name);
  EXPECT_TRUE(host->isKeyboardOpen());
  click(item("button"));
  EXPECT_FALSE(host->isKeyboardOpen());
  EXPECT_TRUE(name->hasActiveFocus()) << "a scanner still types into the field";

  click(name);  // the focused field: the keyboard again
  ASSERT_TRUE(host->isKeyboardOpen());
  clock.advance(400);
  QTest::keyClick(window, Qt::Key_Escape);
  QmlTestWindow::settle();
  EXPECT_FALSE(host->isKeyboardOpen());

  click(name);
  ASSERT_TRUE(host->isKeyboardOpen());
  auto* closeKey = screen.find(QStringLiteral("onscreenKeyboardClose"));
  ASSERT_NE(closeKey, nullptr);
  click(closeKey);
  EXPECT_FALSE(host->isKeyboardOpen());
  EXPECT_EQ(text("name"), QString()) << "the close key typed something";
}

// A field of a sheet built on a popup (drawn by the window's overlay, out of
// the host's tree) gets the keyboard once the sheet shows it; the keyboard is
// drawn above the sheet and its dimming, so real clicks on its keys type into
// the field, and neither they nor Escape close the sheet beneath.
TEST(OnscreenKeyboardInAPopupSheet, RealClicksTypeIntoTheSheetsField) {
  testing::ManualClock clock;
  DefaultTimeOverride time{clock, clock};
  QmlTestWindow screen(R"(
import QtQuick
import QtQuick.Window
import QtQuick.Controls
import Oklavo.Kit
Window {
    width: 400; height: 800; visible: true
    KeyboardHost {
        objectName: "host"
        anchors.fill: parent
        Item {
            anchors.fill: parent
            Popup {
                objectName: "sheet"
                parent: Overlay.overlay
                modal: true
                width: 400; height: 600; y: 200
                Column {
                    AdaptiveTextField { objectName: "sheetField"; width: 300 }
                    AdaptiveTextField {
                        objectName: "sheetAmount"; width: 300
                        keyboardType: OnscreenKeyboardFieldBinding.Number
                    }
                }
            }
        }
    }
}
)");
  ASSERT_TRUE(screen.ok()) << screen.warnings().join('\n').toStdString();
  auto* host = screen.find<OnscreenKeyboardHost>(QStringLiteral("host"));
  QObject* sheet = screen.window()->findChild<QObject*>(QStringLiteral("sheet"));
  ASSERT_NE(host, nullptr);
  ASSERT_NE(sheet, nullptr);
  QMetaObject::invokeMethod(sheet, "open");
  QmlTestWindow::settle();
  QQuickWindow* window = screen.window();
  const auto click = [&](QQuickItem* on) {
    ASSERT_NE(on, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      on->mapToScene(QPointF(on->width() / 2, on->height() / 2)).toPoint());
    QmlTestWindow::settle();
  };
  QQuickItem* field = screen.find(QStringLiteral("sheetField"));
  ASSERT_NE(field, nullptr);
  click(field);
  ASSERT_TRUE(host->isKeyboardOpen());
  EXPECT_EQ(host->attachedField(), field);
  clock.advance(400);
  click(screen.find(QStringLiteral("key_1_1")));  // "q"
  click(screen.find(QStringLiteral("key_1_2")));  // "w"
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("qw"));
  EXPECT_TRUE(field->hasActiveFocus());
  EXPECT_TRUE(sheet->property("opened").toBool()) << "a key press closed the sheet";

  click(screen.find(QStringLiteral("sheetAmount")));
  EXPECT_TRUE(host->isKeyboardOpen());
  EXPECT_EQ(host->mode(), QStringLiteral("numeric"));
  clock.advance(400);
  QTest::keyClick(window, Qt::Key_Escape);
  QmlTestWindow::settle();
  EXPECT_FALSE(host->isKeyboardOpen());
  EXPECT_TRUE(sheet->property("opened").toBool()) << "Escape closed the sheet with the keyboard";
}

// On a phone the keyboard takes the whole width and its keys are at least
// 40 px high.
TEST(OnscreenKeyboardOnAPhone, KeysAreFingerHigh) {
  QmlTestWindow phone(R"(
import QtQuick
import QtQuick.Window
import Oklavo.Kit
Window {
    width: 400; height: 800; visible: true
    KeyboardHost {
        objectName: "host"
        anchors.fill: parent
        AdaptiveTextField { objectName: "name"; x: 20; y: 20; width: 300 }
    }
}
)");
  ASSERT_TRUE(phone.ok()) << phone.warnings().join('\n').toStdString();
  auto* host = phone.find<OnscreenKeyboardHost>(QStringLiteral("host"));
  ASSERT_NE(host, nullptr);
  phone.find(QStringLiteral("name"))->forceActiveFocus();
  QmlTestWindow::settle();
  ASSERT_TRUE(host->isKeyboardOpen());
  EXPECT_DOUBLE_EQ(host->keyboardWidth(), 400);
  QQuickItem* key = phone.find(QStringLiteral("key_1_1"));  // "q"
  ASSERT_NE(key, nullptr);
  EXPECT_GE(key->height(), 40.0);
  const QImage image = phone.window()->grabWindow();
  EXPECT_TRUE(image.save(QDir::current().filePath(QStringLiteral("onscreen_keyboard_phone_400x800.png"))));
}

}  // namespace
}  // namespace oklavo
