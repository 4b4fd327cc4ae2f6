#pragma once
// The process's alerts and toasts drawn in a real window of their own (the
// overlay host every page of the till has above it), for a test that runs
// the registry without the whole application: what the cashier reads is
// taken from the drawn items, and their buttons are pressed with the mouse.

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QStringList>
#include <QTest>
#include <chrono>

#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "kit/widgets/qml_registration.h"
#include "tests/support/async.h"
#include "tests/support/qml_items.h"
#include "tests/support/screenshot.h"
#include "tests/support/shown_texts.h"

namespace oklavo::testing {

class OverlayWindow {
 public:
  explicit OverlayWindow(QSize size = QSize(1280, 800)) {
    QObject::connect(&engine_, &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
      for (const QQmlError& error : list) warnings_ << error.toString();
    });
    registerKitQmlTypes(engine_);
    engine_.rootContext()->setContextProperty(QStringLiteral("appAlerts"), &AppNavigator::alerts());
    engine_.rootContext()->setContextProperty(QStringLiteral("appToasts"), &AppNavigator::toasts());
    const QByteArray source = QByteArrayLiteral(
        "import QtQuick\nimport Oklavo.Kit\n"
        "Window { visible: true; color: \"#F5F5F5\"\n"
        "  OverlayHost { anchors.fill: parent; alerts: appAlerts; toasts: appToasts } }\n");
    engine_.loadData(source, QUrl(QStringLiteral("qrc:/oklavo/tests/OverlayWindow.qml")));
    if (!engine_.rootObjects().isEmpty()) window_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().first());
    if (window_) {
      window_->resize(size);
      exposed_ = waitUntil([&] { return window_->isExposed(); }, std::chrono::seconds(5));
    }
  }

  QQuickWindow* window() const { return window_; }
  bool exposed() const { return exposed_; }
  QStringList warnings() const { return warnings_; }

  // The drawn texts of the items of that objectName.
  QStringList shown(const char* objectName) const {
    return window_ ? drawnTexts(window_->contentItem(), QString::fromLatin1(objectName)) : QStringList();
  }
  QString toastText() const {
    const QStringList texts = shown("toastMessage");
    return texts.isEmpty() ? QString() : texts.first();
  }
  // Whether `text` is drawn whole (not cut) inside the window.
  bool shownWhole(const QString& text) const {
    return window_ && shownWholeInside(shownTexts(window_->contentItem()), text, QSizeF(window_->size()));
  }
  // The window as drawn, to "<screenshotDir>/<name>.png".
  // A toast coming in is taken once it stands.
  bool save(const QString& name) const {
    if (!window_) return false;
    waitUntil([&] {
      QQuickItem* box = firstNamedItem(window_->contentItem(), "toastBox");
      return !box || !isDrawn(box) || box->opacity() >= 0.999;
    }, std::chrono::seconds(2));
    if (!waitForFrame(window_)) return false;
    return window_->grabWindow().save(screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
  }
  // The drawn button of an alert with this text, or null.
  QQuickItem* button(const QString& text) const {
    return window_ ? visibleButton(window_->contentItem(), text) : nullptr;
  }
  // A left click in the middle of the item, as the mouse gives it.
  bool click(QQuickItem* item) const {
    if (!item || !window_) return false;
    QTest::mouseClick(window_, Qt::LeftButton, {}, centreOf(item));
    return true;
  }

 private:
  QQmlApplicationEngine engine_;
  QQuickWindow* window_ = nullptr;
  bool exposed_ = false;
  QStringList warnings_;
};

}  // namespace oklavo::testing
