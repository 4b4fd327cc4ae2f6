#pragma once
// Walks the controls a screen shows as a person would: a mouse press at the
// middle of every visible, enabled control (buttons, fields, tap and mouse
// areas), a touch drag over swipe rows and drag areas, typed keys into the
// fields; and tells whether the input reached the control. A control is
// reached when the pointing device hands the press to it (the device's grab),
// not when some view model is called: a field laid over a tap area, a row's
// tap handler under a swipe, a control outside the window are all found.

#include <QList>
#include <QPointer>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

#include "tests/support/qml_items.h"

namespace oklavo::testing {

enum class ControlKind {
  button,    // an AbstractButton or a ComboBox: the press is its own
  area,      // a MouseArea or a TapHandler: other controls may lie on it
  field,     // an editable text field: the press, then typed keys
  swipeRow,  // a SwipeDelegate with a side to open: a touch drag
  dragArea,  // a DragHandler: a touch drag
};

struct WalkControl {
  QPointer<QObject> object;   // the control: an item or a pointer handler
  QPointer<QQuickItem> item;  // where input goes: the item, a handler's parent
  ControlKind kind = ControlKind::button;
  // Named ancestors and the control itself, for reports and the allow-file.
  QString path;
  // The whole chain with positions among siblings: tells two rows apart.
  QString key;
  // The path without shown texts and numbers: rows of one list share it.
  QString shape;
};

// A line of the allow-file: "<route> <screen class> <path pattern> | reason",
// the first two "*" for any, the pattern a wildcard over the control's path.
struct WalkAllowance {
  QString route;
  QString screenClass;
  QRegularExpression path;
  QString reason;
  bool routeLevel = false;  // "<route> <class> route | reason": the route is not walked
};

// The QML type of an object as a person reading a QML file names it.
inline QString qmlTypeName(const QObject* object) {
  QString name = QString::fromLatin1(object->metaObject()->className());
  const int qmlType = name.indexOf(QLatin1String("_QML"));
  if (qmlType > 0) name.truncate(qmlType);
  if (name.startsWith(QLatin1String("QQuick"))) name = name.mid(6);
  return name;
}

inline QString shownText(const QObject* object) {
  const QVariant text = object->property("text");
  if (!text.isValid()) return {};
  QString shown = text.toString().simplified();
  if (shown.size() > 24) shown = shown.left(23) + QChar(0x2026);
  return shown;
}

// The items from the window's content item down to `item`.
inline QList<QQuickItem*> itemChain(QQuickItem* item) {
  QList<QQuickItem*> chain;
  for (QQuickItem* up = item; up; up = up->parentItem()) chain.prepend(up);
  return chain;
}

inline void describe(WalkControl& control, QObject* handler = nullptr) {
  QStringList path;
  QStringList key;
  QStringList shape;
  const QList<QQuickItem*> chain = itemChain(control.item);
  for (QQuickItem* up : chain) {
    const int position = up->parentItem() ? int(up->parentItem()->childItems().indexOf(up)) : 0;
    const QString label = up->objectName().isEmpty() ? qmlTypeName(up) : up->objectName();
    key << label + QLatin1Char('#') + QString::number(position);
    const bool last = up == chain.last() && !handler;
    if (!up->objectName().isEmpty() || last) {
      const QString text = last ? shownText(up) : QString();
      path << (text.isEmpty() ? label : label + QStringLiteral("[") + text + QStringLiteral("]"));
      // Rows of a list are named by their record (salesTile_urun-00003,
      // category_2): without the numbers they share a shape.
      static const QRegularExpression digits(QStringLiteral("[0-9]+"));
      shape << QString(label).remove(digits);
    }
  }
  if (handler) {
    const QString label = handler->objectName().isEmpty() ? qmlTypeName(handler) : handler->objectName();
    const QObjectList siblings = control.item->children();
    key << label + QLatin1Char('#') + QString::number(siblings.indexOf(handler));
    const QString owner = control.item->objectName().isEmpty() ? qmlTypeName(control.item) : QString();
    if (!owner.isEmpty()) {
      path << owner;
      shape << owner;
    }
    path << label;
    shape << label;
  }
  control.path = path.join(QLatin1Char('/'));
  control.key = key.join(QLatin1Char('/'));
  control.shape = shape.join(QLatin1Char('/'));
}

// Whether a SwipeDelegate has a side a drag opens.
inline bool opensBySwipe(QQuickItem* item) {
  auto* swipe = item->property("swipe").value<QObject*>();
  if (!swipe) return false;
  for (const char* side : {"left", "right", "behind"}) {
    if (swipe->property(side).value<QObject*>()) return true;
  }
  return false;
}

inline void collectControls(QQuickItem* item, qreal opacity, std::vector<WalkControl>& out) {
  opacity *= item->opacity();
  if (!item->isVisible() || !item->isEnabled() || opacity <= 0.01) return;
  const bool sized = item->width() > 0 && item->height() > 0;
  auto add = [&](QObject* object, QQuickItem* at, ControlKind kind, QObject* handler = nullptr) {
    WalkControl control{object, at, kind, {}, {}, {}};
    describe(control, handler);
    out.push_back(std::move(control));
  };
  if (sized) {
    if (item->inherits("QQuickSwipeDelegate") && opensBySwipe(item)) {
      add(item, item, ControlKind::swipeRow);
    } else if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox")) {
      add(item, item, ControlKind::button);
    } else if ((item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) &&
               !item->property("readOnly").toBool()) {
      add(item, item, ControlKind::field);
    } else if (item->inherits("QQuickMouseArea") && item->property("acceptedButtons").toInt() != 0 &&
               item->property("enabled").toBool()) {
      // A MouseArea's own "enabled" is not the item's: a disabled one stays
      // an enabled item.
      add(item, item, ControlKind::area);
    }
    for (QObject* child : item->children()) {
      if (!child->property("enabled").toBool()) continue;
      if (child->inherits("QQuickTapHandler")) add(child, item, ControlKind::area, child);
      else if (child->inherits("QQuickDragHandler")) add(child, item, ControlKind::dragArea, child);
    }
  }
  for (QQuickItem* child : item->childItems()) collectControls(child, opacity, out);
}

// The popups of the scene that are shown, found among the QObject children
// of its items (a popup is no item; its own item lies in the overlay).
inline void collectShownPopups(QObject* object, QList<QObject*>& out) {
  visitScene(object, [&](QObject* found) {
    if (found->inherits("QQuickPopup") && found->property("visible").toBool() && !out.contains(found)) out.append(found);
    return false;
  });
}

inline QQuickItem* popupItemOf(QObject* popup) {
  auto* content = popup->property("contentItem").value<QQuickItem*>();
  QQuickItem* up = content;
  while (up && !up->inherits("QQuickPopupItem")) up = up->parentItem();
  return up ? up : (content ? content->parentItem() : nullptr);
}

// The project's own modal dialogs (AppModalDialog) are drawn inside the
// page, not as popups: an open one is known by its barrier.
inline void collectOpenDialogs(QQuickItem* item, QList<QQuickItem*>& out) {
  if (!item->isVisible()) return;
  for (QQuickItem* child : item->childItems()) {
    if (child->objectName() == QLatin1String("appModalDialogBarrier") && item->property("opened").toBool()) {
      out.append(item);
      break;
    }
  }
  for (QQuickItem* child : item->childItems()) collectOpenDialogs(child, out);
}

// The alerts shown above every page (the overlay's layers), bottom first.
inline void collectShownAlerts(QQuickItem* item, QList<QQuickItem*>& out) {
  if (!item->isVisible()) return;
  if (item->objectName() == QLatin1String("alertLayer")) {
    out.append(item);
    return;
  }
  for (QQuickItem* child : item->childItems()) collectShownAlerts(child, out);
}

// Where input can go: the top modal popup, when one shows; else the top
// alert; else the last open modal dialog; else the whole window.
inline QQuickItem* walkRoot(QQuickWindow* window) {
  QList<QObject*> popups;
  collectShownPopups(window->contentItem(), popups);
  QQuickItem* top = nullptr;
  qreal topZ = -1e9;
  for (QObject* popup : popups) {
    if (!popup->property("modal").toBool()) continue;
    QQuickItem* item = popupItemOf(popup);
    if (item && item->z() >= topZ) {
      top = item;
      topZ = item->z();
    }
  }
  if (top) return top;
  QList<QQuickItem*> alerts;
  collectShownAlerts(window->contentItem(), alerts);
  if (!alerts.isEmpty()) return alerts.last();
  QList<QQuickItem*> dialogs;
  collectOpenDialogs(window->contentItem(), dialogs);
  return dialogs.isEmpty() ? window->contentItem() : dialogs.last();
}

inline std::vector<WalkControl> controlsOf(QQuickWindow* window) {
  std::vector<WalkControl> out;
  QQuickItem* root = walkRoot(window);
  qreal opacity = 1;
  for (QQuickItem* up = root->parentItem(); up; up = up->parentItem()) opacity *= up->opacity();
  collectControls(root, opacity, out);
  return out;
}

// The part of an item a person can see: inside every clipping ancestor and
// the window. `scrolls` tells whether a Flickable holds it (a part out of
// sight can be scrolled to); `outside` is the part beyond the window's edge
// that no clipping ancestor hides.
struct Visibility {
  QRectF shown;
  QRectF whole;
  bool scrolls = false;
};

inline Visibility visibilityOf(QQuickItem* item) {
  Visibility v;
  v.whole = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  v.shown = v.whole;
  for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
    if (up->inherits("QQuickFlickable")) v.scrolls = true;
    if (up->clip()) v.shown &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
  }
  return v;
}

// The press and grab of one input: who the pointing device gave it to.
class GrabWatch : public QObject {
 public:
  explicit GrabWatch(QList<const QPointingDevice*> devices) {
    for (const QPointingDevice* device : devices) {
      connect(device, &QPointingDevice::grabChanged, this,
              [this](QObject* grabber, QPointingDevice::GrabTransition transition, const QPointerEvent*,
                     const QEventPoint&) {
                if (!watching_ || !grabber) return;
                if (transition == QPointingDevice::GrabExclusive || transition == QPointingDevice::GrabPassive)
                  grabbers_.append(grabber);
              });
    }
  }
  void start() {
    grabbers_.clear();
    watching_ = true;
  }
  QList<QPointer<QObject>> stop() {
    watching_ = false;
    return grabbers_;
  }

 private:
  bool watching_ = false;
  QList<QPointer<QObject>> grabbers_;
};

inline QQuickItem* handlerParent(QObject* handler) { return handler->property("parent").value<QQuickItem*>(); }

// Whether the grabber is the control or lies inside it.
inline bool grabbedBy(const WalkControl& control, QObject* grabber) {
  if (!grabber || !control.item) return false;
  if (grabber == control.object) return true;
  const bool handlerControl = control.object != control.item;
  if (handlerControl) return false;  // a handler is reached only by its own grab
  QQuickItem* at = qobject_cast<QQuickItem*>(grabber);
  if (!at) at = handlerParent(grabber);
  return at && (at == control.item || control.item->isAncestorOf(at));
}

inline QString pathOfObject(QObject* object) {
  if (!object) return QStringLiteral("nothing");
  WalkControl described;
  if (auto* item = qobject_cast<QQuickItem*>(object)) {
    described.item = item;
    describe(described);
  } else if (QQuickItem* parent = handlerParent(object)) {
    described.item = parent;
    describe(described, object);
  } else {
    return qmlTypeName(object);
  }
  return described.path;
}

}  // namespace oklavo::testing
