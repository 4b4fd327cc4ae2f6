/*
 * Checks how keyboard events become barcodes and who then receives them. Keyboard feeds hand-made
 * key events into a HidBarcodeKeyListener whose time comes from a ManualClock, so the gaps between
 * characters are exact and no test sleeps. A finished code goes to the callback, which collects it
 * in a vector. The dispatcher tests hand codes straight to dispatch, except the last one, which
 * sends Qt key events to a window.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include <QKeyEvent>
#include <QWindow>

#include "core/barcode/barcode_input_dispatcher.h"
#include "core/barcode/hid_barcode_key_listener.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

// Types text into the listener: one key-down per character, `gapMs` apart
// (a gap given per character where the list is as long as the text).
class Keyboard {
 public:
  Keyboard(HidBarcodeKeyListener& listener, testing::ManualClock& clock) : listener_(listener), clock_(clock) {}
  void type(const QString& text, qint64 gapMs = 5) {
    for (const QChar c : text) {
      clock_.advance(gapMs);
      key(Qt::Key_unknown, QString(c));
    }
  }
  void key(int key, const QString& text = {}, bool repeat = false, QEvent::Type type = QEvent::KeyPress) {
    QKeyEvent event(type, key, Qt::NoModifier, text, repeat);
    listener_.onKeyEvent(event);
  }
  void enter(int key = Qt::Key_Return) {
    clock_.advance(5);
    this->key(key, QStringLiteral("\r"));
  }

 private:
  HidBarcodeKeyListener& listener_;
  testing::ManualClock& clock_;
};

class HidBarcodeKeyListenerTest : public ::testing::Test {
 protected:
  testing::ManualClock clock;
  std::vector<QString> codes;
  // Takes the address of clock and writes to codes, so both are declared above it: members are
  // built in this order and destroyed in reverse.
  HidBarcodeKeyListener listener{[this](const QString& c) { codes.push_back(c); }, &clock};
  Keyboard keyboard{listener, clock};
};

TEST_F(HidBarcodeKeyListenerTest, AFastBurstEndedByEnterIsOneCode) {
  keyboard.type(QStringLiteral("8690504012345"));
  keyboard.enter();
  EXPECT_EQ(codes, std::vector<QString>{"8690504012345"});
  keyboard.type(QStringLiteral("ABC-12"));
  keyboard.enter(Qt::Key_Enter);
  EXPECT_EQ(codes.back(), "ABC-12");
  // The limits are strict: exactly 40 ms is still a scanner.
  keyboard.type(QStringLiteral("4006381333931"), 40);
  keyboard.enter();
  EXPECT_EQ(codes.back(), "4006381333931");
}

TEST_F(HidBarcodeKeyListenerTest, TypingIsNotAScan) {
  keyboard.type(QStringLiteral("869050"));
  // One gap of 60 ms is enough to reject the whole burst. The mean over its 12 gaps is about 10 ms
  // and would still pass for a scanner.
  keyboard.type(QStringLiteral("4"), 60);
  keyboard.type(QStringLiteral("012345"));
  keyboard.enter();
  EXPECT_TRUE(codes.empty());
  // The buffer was emptied: the next burst stands alone.
  keyboard.type(QStringLiteral("123"));
  keyboard.enter();
  EXPECT_EQ(codes, std::vector<QString>{"123"});
}

TEST_F(HidBarcodeKeyListenerTest, APauseRestartsAndShortCodesAreDropped) {
  keyboard.type(QStringLiteral("ab"), 100);  // typed by hand
  // The next character comes 605 ms after the b, past the 500 ms limit, so ab is thrown away and
  // the burst counts from its own first character.
  clock.advance(600);
  keyboard.type(QStringLiteral("5901234123457"));
  keyboard.enter();
  EXPECT_EQ(codes, std::vector<QString>{"5901234123457"});
  codes.clear();
  // Exactly 500 ms is no restart (and is typing).
  keyboard.type(QStringLiteral("x"));
  keyboard.type(QStringLiteral("5901234123457"), 0);
  clock.advance(500);
  keyboard.type(QStringLiteral("9"), 0);
  keyboard.enter();
  EXPECT_TRUE(codes.empty());
  // Two characters are too few and three are enough, and a second Enter finds an empty buffer and
  // reports nothing. Spaces around the code are cut off.
  keyboard.type(QStringLiteral("12"));
  keyboard.enter();
  keyboard.enter();
  keyboard.type(QStringLiteral(" 123 "));
  keyboard.enter();
  EXPECT_EQ(codes, std::vector<QString>{"123"});
}

TEST_F(HidBarcodeKeyListenerTest, KeysWithoutCharactersRepeatsAndReleasesAreIgnored) {
  keyboard.type(QStringLiteral("869"));
  // None of the five keys below may count as the last character. If one did, the next digit would
  // follow after 5 ms instead of 305, and 8690504 would pass as a scan.
  clock.advance(300);
  keyboard.key(Qt::Key_Shift);
  keyboard.key(Qt::Key_Left);
  keyboard.key(Qt::Key_Backspace, QStringLiteral("\b"));
  keyboard.key(Qt::Key_7, QStringLiteral("7"), /*repeat=*/true);
  keyboard.key(Qt::Key_7, QStringLiteral("7"), false, QEvent::KeyRelease);
  EXPECT_TRUE(codes.empty());
  // The gap since the last character is 300 ms: typed by hand.
  keyboard.type(QStringLiteral("0504"));
  keyboard.enter();
  EXPECT_TRUE(codes.empty());
  keyboard.type(QStringLiteral("869"));
  keyboard.key(Qt::Key_Shift);
  keyboard.type(QStringLiteral("0504"));
  keyboard.enter();
  EXPECT_EQ(codes, std::vector<QString>{"8690504"});
}

TEST(BarcodeInputDispatcherTest, TheNewestClaimThenTheFallbackThenNobody) {
  BarcodeInputDispatcher dispatcher;
  std::vector<QString> seen;
  dispatcher.dispatch(QStringLiteral("000"));  // nobody: dropped
  bool onSalesScreen = false;
  // The condition is asked when a code arrives: 3 is dropped while it is false, and 4 reaches the
  // basket once it is true.
  dispatcher.registerFallback([&] { return onSalesScreen; }, [&](const QString& c) { seen.push_back("basket:" + c); });
  auto a = dispatcher.claim([&](const QString& c) { seen.push_back("A:" + c); });
  auto b = dispatcher.claim([&](const QString& c) { seen.push_back("B:" + c); });
  dispatcher.dispatch(QStringLiteral("1"));
  dispatcher.release(b);
  // Releasing the same claim twice must not take A's claim with it: code 2 still goes to A.
  dispatcher.release(b);
  dispatcher.dispatch(QStringLiteral("2"));
  dispatcher.release(a);
  dispatcher.dispatch(QStringLiteral("3"));
  onSalesScreen = true;
  dispatcher.dispatch(QStringLiteral("4"));
  EXPECT_EQ(seen, (std::vector<QString>{"B:1", "A:2", "basket:4"}));
}

TEST(BarcodeInputDispatcherTest, BusyCoversTheHandlerAndSurvivesItsException) {
  BarcodeInputDispatcher dispatcher;
  std::vector<bool> busyInside;
  int changes = 0;
  QObject::connect(&dispatcher.busy(), &BarcodeBusyFlag::busyChanged, [&] { ++changes; });
  auto claim = dispatcher.claim([&](const QString& c) {
    busyInside.push_back(dispatcher.busy().busy());
    // The throw stays inside dispatch, and busy goes back to false on that path too. Two
    // dispatches with one change up and one down give the 4 changes.
    if (c == QLatin1String("bad")) throw std::runtime_error("no such product");
  });
  dispatcher.dispatch(QStringLiteral("bad"));
  EXPECT_FALSE(dispatcher.busy().busy());
  dispatcher.dispatch(QStringLiteral("good"));
  EXPECT_EQ(busyInside, (std::vector<bool>{true, true}));
  EXPECT_EQ(changes, 4);
}

TEST(BarcodeInputDispatcherTest, ListensOnceToTheApplicationsKeys) {
  BarcodeInputDispatcher dispatcher;
  std::vector<QString> seen;
  dispatcher.setFallback([&](const QString& c) { seen.push_back(c); });
  dispatcher.ensureListening();
  // Listening twice must not feed the keys in twice; each digit would then be doubled and seen
  // would differ.
  dispatcher.ensureListening();
  EXPECT_TRUE(dispatcher.isListening());
  QWindow window;
  for (const char c : QByteArray("4006381333931")) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QLatin1Char(c)));
    QCoreApplication::sendEvent(&window, &press);
  }
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(&window, &enter);
  EXPECT_EQ(seen, std::vector<QString>{"4006381333931"});
}

}  // namespace
}  // namespace oklavo
