#pragma once
// User-action callbacks that never let a failure escape to the UI: a thrown
// error becomes the log line "UserAction[<label>] hata: <error>".

#include <QCoroTask>
#include <QString>
#include <functional>

namespace oklavo {

// A callback running `action`; an error it throws is logged and swallowed.
std::function<void()> guarded(const QString& label, std::function<void()> action);

// The same for an asynchronous action, which the callback awaits. The
// returned task may be dropped by the caller: it still runs to its end.
std::function<QCoro::Task<void>()> guardedAsync(const QString& label,
                                                std::function<QCoro::Task<void>()> action);

}  // namespace oklavo
