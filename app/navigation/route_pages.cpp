#include "app/navigation/route_pages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

namespace oklavo {

RoutePages& RoutePages::instance() {
  static QPointer<RoutePages> pages;
  if (!pages) pages = new RoutePages(QCoreApplication::instance());
  return *pages;
}

namespace {

// The pages are known to every engine as the singleton RoutePages of the
// module Oklavo.Navigation.
void registerRoutePagesType() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  qmlRegisterSingletonType<RoutePages>("Oklavo.Navigation", 1, 0, "RoutePages", [](QQmlEngine*, QJSEngine*) -> QObject* {
    RoutePages* pages = &RoutePages::instance();
    QJSEngine::setObjectOwnership(pages, QJSEngine::CppOwnership);
    return pages;
  });
}
Q_COREAPP_STARTUP_FUNCTION(registerRoutePagesType)

}  // namespace

void RoutePages::add(const QString& routeName, const QUrl& page) { pages_.insert(routeName, page); }

}  // namespace oklavo

#include "moc_route_pages.cpp"
