#pragma once
// A QML snippet created in a window of its own, sized and shown: for driving
// a view with the mouse and finding its items by objectName.

#include <QByteArray>
#include <QPointF>
#include <QQmlComponent>
#include <QQmlContext>
#include <QStringList>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QTest>
#include <QUrl>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "app/composition/feature_modules.h"
#include "kit/widgets/qml_registration.h"
#include "tests/support/async.h"
#include "tests/support/qml_items.h"
#include "tests/support/real_input.h"
#include "tests/support/screenshot.h"

namespace oklavo::testing {

class QmlSnippetWindow {
 public:
  enum Types { kitTypes, withFeatureTypes };

  // `source` is the whole QML text, its imports included; `url` names it in
  // errors. The kit's QML types are registered, and the features' with
  // `withFeatureTypes`; `context` names objects for the snippet.
  QmlSnippetWindow(const QByteArray& source, QSize size, const QString& url, Types types = kitTypes,
                   const std::vector<std::pair<QString, QObject*>>& context = {}) {
    registerKitQmlTypes(engine_);
    if (types == withFeatureTypes) registerFeatureQmlTypes(engine_);
    QObject::connect(&engine_, &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
      for (const QQmlError& error : list) warnings_ << error.toString();
    });
    for (const auto& [name, object] : context) engine_.rootContext()->setContextProperty(name, object);
    QQmlComponent component(&engine_);
    component.setData(source, QUrl(url));
    object_.reset(component.create());
    error_ = component.errorString();
    item_ = qobject_cast<QQuickItem*>(object_.get());
    if (item_) {
      item_->setParentItem(window_.contentItem());
      item_->setSize(QSizeF(size));
    }
    window_.resize(size);
    window_.show();
    exposed_ = waitUntil([&] { return window_.isExposed(); }, std::chrono::seconds(2));
  }

  QQuickItem* root() const { return item_; }
  // The QML runtime warnings so far (each one is a fault).
  const QStringList& warnings() const { return warnings_; }
  QString error() const { return error_; }
  bool exposed() const { return exposed_; }
  QQuickWindow& window() { return window_; }

  // The first item of that objectName, or null.
  QQuickItem* find(const char* name) const { return item_ ? firstNamedItem(item_, name) : nullptr; }
  void clickAt(QPointF at) { QTest::mouseClick(&window_, Qt::LeftButton, {}, at.toPoint()); }
  void click(QQuickItem* target) { clickAt(centreOf(target)); }
  bool frame() { return waitForFrame(&window_); }

 private:
  QQmlEngine engine_;
  QQuickWindow window_;
  std::unique_ptr<QObject> object_;
  QQuickItem* item_ = nullptr;
  QString error_;
  QStringList warnings_;
  bool exposed_ = false;
};

}  // namespace oklavo::testing
