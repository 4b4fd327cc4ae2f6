#pragma once
// A code typed into a window as a keyboard-wedge scanner types it: a key
// press and release per digit, 5 ms apart, and Enter at the end. The gaps
// are kept on a clock the test moves, so a busy machine that stops this
// process for a while between two keys does not make the burst look typed
// by hand.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QString>

#include "core/utils/clock.h"
#include "tests/support/manual_clock.h"

namespace oklavo::testing {

inline void sendKey(QQuickWindow* window, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(window, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(window, &release);
}

inline void typeScannedCode(QQuickWindow* window, const QString& digits) {
  {
    ManualClock keyTimes;
    // Only the clock: what the keys start keeps running on the real timers.
    const DefaultTimeOverride burst(keyTimes, systemTimers());
    for (const QChar c : digits) {
      sendKey(window, Qt::Key_0 + (c.unicode() - u'0'), QString(c));
      keyTimes.advance(5);
    }
  }
  sendKey(window, Qt::Key_Return, QStringLiteral("\r"));
}

}  // namespace oklavo::testing
