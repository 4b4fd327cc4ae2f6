#pragma once
// Input as a person gives it, sent to a window: typed text a key at a time,
// a mouse drag and a touch drag in small steps, a wheel's notch.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointF>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QWheelEvent>
#include <vector>

namespace oklavo::testing {

// The key a character's press names: letters and digits their own, a few
// signs theirs, anything else (Turkish letters, "₺") none, its text alone.
inline int keyOfCharacter(QChar c) {
  const char16_t u = c.toUpper().unicode();
  if (u >= u'0' && u <= u'9') return Qt::Key_0 + (u - u'0');
  if (u >= u'A' && u <= u'Z') return Qt::Key_A + (u - u'A');
  switch (u) {
    case u' ': return Qt::Key_Space;
    case u',': return Qt::Key_Comma;
    case u'.': return Qt::Key_Period;
    case u'-': return Qt::Key_Minus;
    case u'+': return Qt::Key_Plus;
    case u'@': return Qt::Key_At;
    default: return Qt::Key_unknown;
  }
}

// One key pressed and released in the window (its focused item gets it).
inline void pressKey(QQuickWindow* window, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(window, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(window, &release);
}

// `text` typed into the focused item of the window, a key per character.
inline void typeText(QQuickWindow* window, const QString& text) {
  for (const QChar c : text) {
    pressKey(window, keyOfCharacter(c), QString(c));
    QCoreApplication::processEvents();
  }
}

// The layout the next frame gives the item and everything it sits in, done
// now: rows a positioner or a layout has just gained stand where they will be
// drawn, not where they were made (a Column places its children only when it
// is polished, before a frame). A person taps what is drawn; a click sent
// before that frame would land on whatever lies there meanwhile.
inline void layOutForFrame(QQuickItem* item) {
  std::vector<QQuickItem*> chain;
  for (QQuickItem* up = item; up; up = up->parentItem()) chain.push_back(up);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->ensurePolished();
}

// The middle of an item in its window's coordinates, as the next frame draws it.
inline QPoint centreOf(QQuickItem* item) {
  layOutForFrame(item);
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// A left-button drag from `from` to `to` in `steps` moves, 16 ms apart.
inline void mouseDrag(QQuickWindow* window, QPoint from, QPoint to, int steps = 12) {
  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
  for (int i = 1; i <= steps; ++i) {
    const QPoint at = from + (to - from) * i / steps;
    QTest::mouseMove(window, at, 16);
  }
  QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to, 16);
}

// One notch of a mouse wheel turned down (towards the user) at `at`; the
// notches' time stamps are 300 ms apart, as a hand turns it.
inline void wheelNotch(QQuickWindow* window, QPointF at) {
  static ulong stamp = 1000;
  QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  wheel.setTimestamp(stamp += 300);
  QCoreApplication::sendEvent(window, &wheel);
}

// One finger on a touch screen from `from` to `to` in `steps` moves.
inline void touchDrag(QQuickWindow* window, QPoint from, QPoint to, int steps = 12) {
  static QPointingDevice* const screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
  QTest::touchEvent(window, screen).press(0, from, window);
  for (int i = 1; i <= steps; ++i) {
    QTest::qWait(16);
    QTest::touchEvent(window, screen).move(0, from + (to - from) * i / steps, window);
  }
  QTest::qWait(16);
  QTest::touchEvent(window, screen).release(0, to, window);
}

}  // namespace oklavo::testing
