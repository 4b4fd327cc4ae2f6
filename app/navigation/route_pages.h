#pragma once
// The page each route shows. Features add the pages of their routes at
// start-up; the router view asks for the page of every route it shows, and
// routes without a page show the placeholder.

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

namespace oklavo {

class RoutePages : public QObject {
  Q_OBJECT
 public:
  // The pages of the process; they survive registry resets.
  static RoutePages& instance();

  explicit RoutePages(QObject* parent = nullptr) : QObject(parent) {}

  // Shows `page` (a compiled QML file, qrc:/Oklavo/Feature/<Name>/<File>.qml)
  // for `routeName`; a later page for the same route replaces it.
  void add(const QString& routeName, const QUrl& page);
  // The page of `routeName`, or an empty URL when the route has none.
  Q_INVOKABLE QUrl pageOf(const QString& routeName) const { return pages_.value(routeName); }

 private:
  QHash<QString, QUrl> pages_;
};

}  // namespace oklavo
