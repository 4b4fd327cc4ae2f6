#pragma once
// The one door to the crash-report service. The service is supported only on
// the mobile platforms; on the desktop every operation does nothing.

#include <QCoroTask>
#include <QString>
#include <optional>

namespace oklavo {

class CrashReporter {
 public:
  static bool isSupported();
  static void recordError(const QString& error, const std::optional<QString>& stackTrace,
                          bool fatal = false);
  static void recordFrameworkFatalError(const QString& details);
  static QCoro::Task<void> log(const QString& message);
  static QCoro::Task<void> setUserIdentifier(const QString& identifier);
  static QCoro::Task<void> enableCollection(const QString& projectName);
};

}  // namespace oklavo
