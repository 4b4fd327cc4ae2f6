#pragma once
// What a saved master's tile on the link panel shows as its subtitle: the
// parts of its visible lines, read from the styled text they draw.

#include <QQuickItem>
#include <QRegularExpression>
#include <QStringList>

namespace oklavo::testing {

inline QStringList subtitlePartsOf(QQuickItem* tile) {
  QStringList parts;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
      if (!child->isVisible()) continue;
      if (child->objectName() == QStringLiteral("slaveTileLine")) {
        QString plain = child->property("text").toString();
        plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        plain.replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        for (const QString& part : plain.split(QChar(0x2022))) {
          if (!part.trimmed().isEmpty()) parts << part.trimmed();
        }
      }
      walk(child);
    }
  };
  walk(tile);
  return parts;
}

}  // namespace oklavo::testing
