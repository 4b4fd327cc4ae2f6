#pragma once
// Starts a payment screen's asynchronous action from a button: it runs to its
// end even though nobody awaits it, stops quietly when the screen is gone,
// and a failure is only logged under the action's label.

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "core/utils/guarded_action.h"

namespace oklavo {

template <typename T, typename... Args>
QCoro::Task<void> callWhileAlive(QPointer<T> screen, QCoro::Task<void> (T::*member)(Args...), Args... args) {
  if (screen) co_await (screen.data()->*member)(std::move(args)...);
}

template <typename T, typename... Args>
void startUserAction(const char* label, T* screen, QCoro::Task<void> (T::*member)(Args...), Args... args) {
  QPointer<T> guard(screen);
  guardedAsync(QString::fromLatin1(label),
               [guard, member, args...]() { return callWhileAlive<T, Args...>(guard, member, args...); })();
}

}  // namespace oklavo
