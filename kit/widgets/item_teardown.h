#pragma once
// For the destructor of an item that the items below it look up (by type,
// walking up their parents) when their place in the tree changes.
//
// QQuickItem's destructor takes the item's children out of the tree and the
// item out of its parent; by then the derived part of the item is destroyed,
// and a child that looks up its ancestors at that moment meets an object of
// the wrong type (a cast of a destroyed object, then reads of its members).
// Called first in the derived destructor, this does the same while the item
// is still whole: the children are told of the change, and find nothing of
// this item afterwards.

#include <QList>
#include <QQuickItem>

namespace oklavo {

inline void releaseItemTree(QQuickItem& item) {
  const QList<QQuickItem*> children = item.childItems();
  for (QQuickItem* child : children) child->setParentItem(nullptr);
  item.setParentItem(nullptr);
}

}  // namespace oklavo
