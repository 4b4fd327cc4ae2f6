/*
 * Creates a dialog from a QML component and hangs it above the page that asked for it. create gets
 * the parent item from hostFor, passes it in with the caller's properties, and ties the dialog's
 * life to that parent and to its own closed signal. A missing host, a component that is not ready
 * or a failed creation is logged and gives null, so callers must check the result.
 */
#include "app/kit/dialog_layer.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include "app/keyboard/onscreen_keyboard_host.h"
#include "core/diagnostics/log_categories.h"

namespace oklavo {

QQuickItem* DialogLayer::hostFor(QQuickItem* context) {
  // The walk starts at the context itself, and the nearest keyboard host wins over outer ones.
  // Without one the window's content item serves; a null context or an item in no window gives
  // null.
  for (QQuickItem* item = context; item; item = item->parentItem()) {
    if (qobject_cast<OnscreenKeyboardHost*>(item)) return item;
  }
  return context && context->window() ? context->window()->contentItem() : nullptr;
}

QObject* DialogLayer::create(QQuickItem* context, QQmlComponent* component, const QVariantMap& properties) {
  QQuickItem* host = hostFor(context);
  if (!host || !component || !component->isReady()) {
    qCWarning(lcUi) << "dialog layer: cannot make the dialog" << (component ? component->errorString() : QString());
    return nullptr;
  }
  QQmlContext* creationContext = component->creationContext();
  // A component without a context of its own resolves names where the asking item was made.
  if (!creationContext) creationContext = qmlContext(context);
  QVariantMap initial = properties;
  // Replaces a parent given by the caller, and is set before the dialog completes, so its first
  // bindings already see the host.
  initial.insert(QStringLiteral("parent"), QVariant::fromValue<QObject*>(host));
  QObject* dialog = component->createWithInitialProperties(initial, creationContext);
  if (!dialog) {
    qCWarning(lcUi) << "dialog layer:" << component->errorString();
    return nullptr;
  }
  // Kept by its parent item; the caller may still destroy() it.
  dialog->setParent(host);
  // The signal is looked up by name, as a dialog may declare it in QML. deleteLater waits for the
  // event loop, so other handlers of closed still find the dialog; one without this signal lives
  // until its host goes or someone destroys it.
  if (dialog->metaObject()->indexOfSignal("closed(QVariant)") >= 0) {
    QObject::connect(dialog, SIGNAL(closed(QVariant)), dialog, SLOT(deleteLater()));
  }
  return dialog;
}

}  // namespace oklavo

#include "moc_dialog_layer.cpp"
