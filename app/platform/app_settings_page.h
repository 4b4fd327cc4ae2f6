#pragma once
// The operating system's settings page of this app (its permissions,
// storage and notifications), where the platform has one.

#include <QCoroTask>

namespace oklavo {

class AppSettingsPage {
 public:
  // Opens the page. Throws std::runtime_error when the platform has no such
  // page or refuses to open it; the desktop builds have none.
  static QCoro::Task<void> open();
};

}  // namespace oklavo
