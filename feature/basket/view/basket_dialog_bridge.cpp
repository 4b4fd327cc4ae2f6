/*
 * Links awaiting coroutines with dialogs: ask parks a completer under an id, and answer finds it
 * by that id and completes it.
 */
#include "feature/basket/view/basket_dialog_bridge.h"

#include <QJSEngine>

namespace oklavo {

BasketDialogBridge::BasketDialogBridge(QObject* parent) : QObject(parent) {}

BasketDialogBridge& BasketDialogBridge::instance() {
  // Never deleted; create therefore marks it C++-owned, or the QML engine could destroy it.
  static BasketDialogBridge* bridge = new BasketDialogBridge();
  return *bridge;
}

BasketDialogBridge* BasketDialogBridge::create(QQmlEngine*, QJSEngine*) {
  BasketDialogBridge* bridge = &instance();
  QJSEngine::setObjectOwnership(bridge, QJSEngine::CppOwnership);
  return bridge;
}

QCoro::Task<QVariant> BasketDialogBridge::ask(QVariantMap request) {
  const int id = nextId_++;
  Completer<QVariant> done;
  // Stored before the signals, so a handler answering at once finds the entry.
  pending_.emplace(id, Open{request, done});
  Q_EMIT pendingChanged();
  Q_EMIT requested(id, request);
  const QVariant answer = co_await done.task();
  co_return answer;
}

void BasketDialogBridge::showMessage(const QString& text) {
  message_ = text;
  // Lets a repeated identical text still count as a new message.
  ++messageId_;
  Q_EMIT messageChanged();
}

void BasketDialogBridge::clearMessage() {
  if (message_.isEmpty()) return;
  message_.clear();
  Q_EMIT messageChanged();
}

void BasketDialogBridge::answer(int id, const QVariant& value) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;
  Completer<QVariant> done = it->second.done;
  // Erased before completing, so a second answer for this id is ignored.
  pending_.erase(it);
  Q_EMIT pendingChanged();
  Q_EMIT withdrawn(id);
  done.complete(value);
}

void BasketDialogBridge::dismiss(int id) { answer(id, QVariant()); }

void BasketDialogBridge::dismissAll() {
  while (!pending_.empty()) dismiss(pending_.begin()->first);
}

QVariantMap BasketDialogBridge::oldestRequest() const {
  if (pending_.empty()) return {};
  // Ids only grow and the map is sorted, so the first entry is the oldest.
  QVariantMap out = pending_.begin()->second.request;
  out.insert(QStringLiteral("id"), pending_.begin()->first);
  return out;
}

}  // namespace oklavo

#include "moc_basket_dialog_bridge.cpp"
