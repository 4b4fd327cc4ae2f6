#include "app/platform/app_settings_page.h"

#include <stdexcept>

namespace oklavo {

QCoro::Task<void> AppSettingsPage::open() {
  // Desktop systems keep no settings page per application.
  throw std::runtime_error("this platform has no settings page for the app");
  co_return;
}

}  // namespace oklavo
