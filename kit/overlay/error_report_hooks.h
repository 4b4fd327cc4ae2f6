#pragma once
// What the alerts and toasts need from the error-report facility. Unset
// functions mean the facility is absent: no report can be sent.

#include <QString>
#include <QVariant>
#include <functional>

namespace oklavo {

struct ErrorReportHooks {
  // A report can be sent now.
  std::function<bool()> canReport;
  // The report context for a message shown to the user, or an invalid value
  // when there is none; `force` records a new one.
  std::function<QVariant(const QString& message, bool force)> contextFor;
  // Opens the error report for a context; `closed` (may be empty) is called
  // once the report has gone from the screen (at once when none opened).
  std::function<void(const QVariant& context, std::function<void()> closed)> open;
  // The support contact line ("Destek: ..."), empty when there is none.
  std::function<QString()> contactLine;

  // The context for a message when a report can be sent, else an invalid value.
  QVariant reportContext(const QString& message, bool force) const {
    if (!canReport || !canReport() || !contextFor) return {};
    return contextFor(message, force);
  }
  QString contactText() const { return contactLine ? contactLine() : QString(); }
};

}  // namespace oklavo
