#pragma once
// The text of a caught error for log lines: what() of a standard exception,
// the text itself when a QString was thrown, otherwise `unknown`.

#include <QString>
#include <exception>

namespace oklavo {

QString exceptionText(const std::exception_ptr& error, const QString& unknown = QStringLiteral("unknown error"));

// The error being handled; call it inside a catch block.
inline QString currentExceptionText(const QString& unknown = QStringLiteral("unknown error")) {
  return exceptionText(std::current_exception(), unknown);
}

}  // namespace oklavo
