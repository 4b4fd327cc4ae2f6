#pragma once
// Start-up of the application library, in its fixed order: client type and
// environment, diagnostic switches, platform preparation, then (guarded) the
// persisted-state folder, the service registry, the settings store, the
// stored environment override and the error hooks; then the root screen.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

class QQmlApplicationEngine;

namespace oklavo {

class CacheService;
class HostWindow;

enum class SystemUiMode { ImmersiveSticky, ManualTopOverlay };

// What start-up did; read by tests and the host.
struct StartupReport {
  bool aborted = false;
  QString errorMessage;  // shown by StartupErrorApp when aborted
  bool initialized = false;
  std::optional<SystemUiMode> systemUi;
  QString persistedStateFolder;
};

class AppBootstrap {
 public:
  using ConfigureStep = std::function<QCoro::Task<void>()>;

  struct Options {
    // Show the root screen (and the error screen). Tests of the start-up logic turn it off.
    bool showUi = true;
    // The window the program shows its splash in: the root screen takes it
    // over. Without one the root screen makes its own; the error screen
    // closes it.
    std::shared_ptr<HostWindow> hostWindow;
  };

  // The production configure step: parses the build-time client type and
  // installs the production configuration.
  static QCoro::Task<void> productionConfigure();

  static QCoro::Task<StartupReport> start(ConfigureStep configure, Options options);

  static const StartupReport& lastReport();

  // Closes the root screen (or the error screen) and its UI engine. Runs on
  // its own when the application quits; a caller that ends without the event
  // loop's quit (tests) calls it while the application object still lives.
  static void closeUi();
};

class ApplicationInitialize {
 public:
  static QCoro::Task<void> make(StartupReport& report);
};

// Applies the developer environment override stored in the settings:
// "oklavo_env_option" = "test" | "prod" | "custom" (with "oklavo_custom_base_url").
// Returns the URL applied, or an empty text when nothing was overridden.
QString applyStoredEnvironmentOverride(CacheService& cache);

// A stand-alone one-screen application that shows `message`.
void showStartupErrorApp(const QString& message);

}  // namespace oklavo
