#pragma once
// Finding QML objects by objectName in a scene: QObject children and the
// items drawn inside an item (a created delegate need not be a QObject child);
// clicking one.

#include <QList>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>
#include <utility>
#include <vector>

#include "tests/support/real_input.h"

namespace oklavo::testing {

// Visits `root` and every object below it, depth first: an object, then its
// QObject children, then the items drawn inside it that are not among them
// (a created delegate need not be a QObject child). An item is reached both
// as its QObject parent's child and as the child of the item it is drawn in,
// so each object is visited once, or a scene of nested views would be walked
// again for every path into it. The lists of children are read as const: a
// range-for over a returned QList would copy it. `visit` returns true to
// stop; so does the walk then.
template <typename Visit>
bool visitScene(QObject* root, Visit& visit, QSet<const QObject*>& seen) {
  if (seen.contains(root)) return false;
  seen.insert(root);
  if (visit(root)) return true;
  for (QObject* child : std::as_const(root->children())) {
    if (visitScene(child, visit, seen)) return true;
  }
  if (auto* item = qobject_cast<QQuickItem*>(root)) {
    const QList<QQuickItem*> drawn = item->childItems();
    for (QQuickItem* child : drawn) {
      if (child->parent() != root && visitScene(child, visit, seen)) return true;
    }
  }
  return false;
}

template <typename Visit>
bool visitScene(QObject* root, Visit visit) {
  QSet<const QObject*> seen;
  return visitScene(root, visit, seen);
}

inline void collectNamed(QObject* root, const QString& name, QList<QObject*>& out) {
  visitScene(root, [&](QObject* object) {
    if (object->objectName() == name && !out.contains(object)) out.append(object);
    return false;
  });
}

// The first object of that name below `root` (itself included), in the
// order collectNamed lists them; null when there is none.
inline QObject* findNamed(QObject* root, const QString& name) {
  QObject* found = nullptr;
  visitScene(root, [&](QObject* object) {
    if (object->objectName() != name) return false;
    found = object;
    return true;
  });
  return found;
}

// The first object of that name below `root` as an item; null when there is
// none or it is no item.
inline QQuickItem* firstNamedItem(QObject* root, const char* name) {
  QList<QObject*> found;
  collectNamed(root, QString::fromLatin1(name), found);
  return found.isEmpty() ? nullptr : qobject_cast<QQuickItem*>(found.first());
}

// The visible items from `top` down (itself included), depth first; an
// invisible item hides what it holds.
inline void collectVisible(QQuickItem* top, std::vector<QQuickItem*>& out) {
  if (!top || !top->isVisible()) return;
  out.push_back(top);
  const QList<QQuickItem*> drawn = top->childItems();
  for (QQuickItem* child : drawn) collectVisible(child, out);
}
inline std::vector<QQuickItem*> visibleItems(QQuickItem* top) {
  std::vector<QQuickItem*> items;
  collectVisible(top, items);
  return items;
}

// The texts of the visible items of that objectName.
inline QStringList visibleTexts(QQuickItem* top, const QString& objectName) {
  QStringList texts;
  for (QQuickItem* item : visibleItems(top)) {
    if (item->objectName() == objectName) texts << item->property("text").toString();
  }
  return texts;
}

// Whether the item is drawn: it and every item it sits in visible, with
// some opacity.
inline bool isDrawn(const QQuickItem* item) {
  for (const QQuickItem* up = item; up; up = up->parentItem()) {
    if (!up->isVisible() || up->opacity() <= 0.0) return false;
  }
  return true;
}

// The texts of the drawn items of that objectName below `root`.
inline QStringList drawnTexts(QQuickItem* root, const QString& name) {
  QStringList texts;
  if (!root) return texts;
  QList<QObject*> found;
  collectNamed(root, name, found);
  for (QObject* object : found) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item && isDrawn(item)) texts << item->property("text").toString();
  }
  return texts;
}

// The first visible button that reads `text`; null when none does.
inline QQuickItem* visibleButton(QQuickItem* top, const QString& text) {
  for (QQuickItem* item : visibleItems(top)) {
    if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == text) return item;
  }
  return nullptr;
}

// A left click in the middle of the item, in its window.
inline void clickOn(QQuickItem* item) {
  QTest::mouseClick(item->window(), Qt::LeftButton, {}, centreOf(item));
}

}  // namespace oklavo::testing
