#pragma once
// The hidden developer tool that points the app at another back-end: the
// logo-tap entrance with its password, and the selector that stores the
// chosen environment ("oklavo_env_option", "oklavo_custom_base_url") and
// applies it at once.
//
// The password is a build setting (CMake cache value OKLAVO_DEV_ENV_PASSWORD).
// A custom base URL carries every bearer token of the till, so it must be
// https, or http to this device itself (localhost, 127.0.0.0/8, ::1).

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

#include "core/config/app_environment.h"
#include "core/utils/base_cubit.h"

namespace oklavo {

class CacheService;

enum class EnvOption { test, prod, custom };

// "test", "prod", "custom": what "oklavo_env_option" holds.
QString envOptionName(EnvOption option);
// "Test", "Production", "Custom".
QString envOptionLabel(EnvOption option);
// The build's staging or production base URL; empty for custom.
QString envOptionBaseUrl(EnvOption option);
// The option of a stored name; any other name is test.
EnvOption envOptionFromName(const QString& name);

// The developer password of this build.
QString developerEnvironmentPassword();

// The logo of the till password form: every fifth tap asks for the password.
class DeveloperEntrance {
 public:
  static constexpr int kTapsToOpen = 5;

  // True when this tap opens the password dialog (the count starts again).
  bool tap();
  int tapCount() const { return taps_; }
  // The typed text exactly as entered (case and blanks count). A build
  // without a developer password has no entrance: nothing is accepted.
  static bool accepts(const QString& typed, const QString& password = developerEnvironmentPassword());

 private:
  int taps_ = 0;
};

struct EnvironmentSelectorState {
  EnvOption option = EnvOption::test;
  // The text of the base URL field.
  QString baseUrl;
  bool saving = false;
  // The last save's outcome for the screen to show once; empty otherwise.
  QString notice;
  bool noticeIsError = false;

  bool canEditBaseUrl() const { return option == EnvOption::custom; }
  bool operator==(const EnvironmentSelectorState&) const = default;
};

class EnvironmentSelectorCubit : public BaseCubit<EnvironmentSelectorState> {
 public:
  static inline const QString kOptionKey = QStringLiteral("oklavo_env_option");
  static inline const QString kCustomUrlKey = QStringLiteral("oklavo_custom_base_url");

  // Stops the three persistent hubs (sales, basket, collection, in that
  // order, each awaited); unset when none is running in this build.
  using DisconnectHubs = std::function<QCoro::Task<void>()>;

  explicit EnvironmentSelectorCubit(std::shared_ptr<CacheService> cache, DisconnectHubs disconnectHubs = {},
                                    QObject* parent = nullptr);

  QString cubitName() const override { return QStringLiteral("EnvironmentSelectorCubit"); }

  // Shows the stored choice: its option (test without one) and URL.
  QCoro::Task<void> loadSaved();
  // Test and prod fill the field with their URL; custom keeps the text.
  void chooseOption(EnvOption option);
  // Ignored unless the option is custom.
  void setBaseUrlText(const QString& text);
  // Stores and applies the choice: settings, the shared client's base URL,
  // the environment configuration; then every token is removed and the hubs
  // are disconnected. An empty field does nothing; a custom URL that is not
  // allowed changes nothing and leaves a notice. Never throws.
  QCoro::Task<void> save();

 private:
  QCoro::Task<void> apply(EnvOption option, QString url);

  std::shared_ptr<CacheService> cache_;
  DisconnectHubs disconnectHubs_;
};

}  // namespace oklavo
