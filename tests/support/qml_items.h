#pragma once
// Finding QML objects by objectName in a scene: QObject children and the
// items drawn inside an item (a created delegate need not be a QObject child).

#include <QList>
#include <QObject>
#include <QQuickItem>
#include <QString>

namespace oklavo::testing {

inline void collectNamed(QObject* root, const QString& name, QList<QObject*>& out) {
  if (root->objectName() == name && !out.contains(root)) out.append(root);
  for (QObject* child : root->children()) collectNamed(child, name, out);
  if (auto* item = qobject_cast<QQuickItem*>(root)) {
    for (QQuickItem* child : item->childItems()) {
      if (child->parent() != root) collectNamed(child, name, out);
    }
  }
}

}  // namespace oklavo::testing
