#pragma once
// What the open on-screen keyboard leaves of a window: for tests that tap a
// field and judge whether a dialog's header, the field and its buttons still
// show whole, uncovered and inside the window.

#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <initializer_list>

#include "tests/support/async.h"
#include "tests/support/qml_items.h"
#include "tests/support/qt_print.h"
#include "tests/support/screenshot.h"

namespace oklavo::testing {

inline QRectF sceneRectOf(const QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The first drawn item of that name below `root`; null when none is.
inline QQuickItem* drawnNamedItem(QObject* root, const char* name) {
  QList<QObject*> found;
  collectNamed(root, QString::fromLatin1(name), found);
  for (QObject* object : found) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item && isDrawn(item)) return item;
  }
  return nullptr;
}

// The window's on-screen keyboard once it shows and what its opening set
// off (its placement, the insets, the layouts) has run and been drawn; null
// when it does not show.
inline QQuickItem* shownOnscreenKeyboard(QQuickWindow& window) {
  QQuickItem* keyboard = nullptr;
  const bool shown = waitUntil(
      [&] {
        keyboard = drawnNamedItem(window.contentItem(), "onscreenKeyboardView");
        return keyboard && keyboard->height() > 0;
      },
      std::chrono::seconds(3));
  if (!shown) return nullptr;
  drainEvents();
  return waitForFrame(&window) ? keyboard : nullptr;
}

// Of the items of those names, what the keyboard hides: one line for each
// that is not drawn, lies under the keyboard, outside the window, or is cut
// by a clipping item around it. Empty when all show whole.
inline QStringList hiddenByKeyboard(QQuickWindow& window, const QQuickItem* keyboard,
                                    std::initializer_list<const char*> names) {
  QStringList hidden;
  const QRectF windowRect(QPointF(0, 0), QSizeF(window.size()));
  const QRectF keys = sceneRectOf(keyboard);
  for (const char* name : names) {
    const QString label = QString::fromLatin1(name);
    QQuickItem* item = drawnNamedItem(window.contentItem(), name);
    if (!item) {
      hidden << label + QStringLiteral(" is not drawn");
      continue;
    }
    const QRectF at = sceneRectOf(item);
    if (keys.intersects(at)) hidden << label + QStringLiteral(" lies under the keyboard");
    if (!windowRect.contains(at)) hidden << label + QStringLiteral(" lies outside the window");
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
      // Half a pixel of rounding is no cut.
      if (up->clip() && !sceneRectOf(up).adjusted(-0.5, -0.5, 0.5, 0.5).contains(at)) {
        hidden << label + QStringLiteral(" is cut by ") + QString::fromLatin1(up->metaObject()->className());
        break;
      }
    }
  }
  return hidden;
}

}  // namespace oklavo::testing
