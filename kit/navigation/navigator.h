#pragma once
// A navigator on screen: the item that shows a router's stack of pages (the
// router view is one). The navigator of a router is the one on screen that
// shows it; code without a screen of its own reaches the application
// router's through AppNavigator.

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "core/router/app_router.h"

namespace oklavo {

class Navigator : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // The router whose stack it shows.
  Q_PROPERTY(oklavo::AppRouter* router READ router WRITE setRouter NOTIFY routerChanged)

 public:
  explicit Navigator(QQuickItem* parent = nullptr);
  ~Navigator() override;

  AppRouter* router() const { return router_; }
  void setRouter(AppRouter* router);

  // In a window.
  bool mounted() const { return window() != nullptr; }
  // Where the dialogs over its pages are made: the on-screen keyboard host
  // around it (so their fields type through the keyboard), else its window's
  // content; null when it is in no window.
  QQuickItem* overlay() const;

  // The nearest navigator around `item` (the item itself included), or null.
  static Navigator* of(const QQuickItem* item);
  // The navigator on screen that shows `router` (the latest made when
  // several do), or null.
  static Navigator* showing(const AppRouter* router);

  Q_SIGNAL void routerChanged();

 private:
  QPointer<AppRouter> router_;
};

}  // namespace oklavo
