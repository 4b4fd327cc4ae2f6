#pragma once
// The process-wide environment configuration: back-end base URL, version,
// client type and crash-report options. The entry point installs the
// production configuration before anything else runs; a stored developer
// override replaces it by an OverriddenBaseUrlConfiguration.

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/config/client_type.h"

namespace oklavo {

struct FirebaseOptions {
  QString apiKey;
  QString appId;
  QString messagingSenderId;
  QString projectId;
  QString authDomain;
  QString storageBucket;
  bool operator==(const FirebaseOptions&) const = default;
};

class AppConfiguration {
 public:
  virtual ~AppConfiguration() = default;
  virtual QString baseUrl() const = 0;
  virtual QString version() const = 0;
  virtual QString firestorePrefix() const = 0;
  virtual ClientType clientType() const = 0;
  virtual FirebaseOptions firebaseOptions() const = 0;
  // True only for the unmodified production configuration.
  virtual bool isProduction() const { return false; }
};

// Production. The client type is parsed from the build-time constant on every read.
class ProdEnv : public AppConfiguration {
 public:
  QString baseUrl() const override;
  QString version() const override;
  QString firestorePrefix() const override { return QStringLiteral("prod"); }
  ClientType clientType() const override { return buildClientType(); }
  FirebaseOptions firebaseOptions() const override;
  bool isProduction() const override { return true; }
};

// Staging; only its base URL is used (override "test").
class StageEnv : public ProdEnv {
 public:
  QString baseUrl() const override;
  QString firestorePrefix() const override { return QStringLiteral("stage"); }
  bool isProduction() const override { return false; }
};

// A configuration with a given base URL; everything else is copied from the
// configuration it replaces, at the time it is built.
class OverriddenBaseUrlConfiguration : public AppConfiguration {
 public:
  OverriddenBaseUrlConfiguration(QString baseUrl, const AppConfiguration& replaced);
  QString baseUrl() const override { return baseUrl_; }
  QString version() const override { return version_; }
  QString firestorePrefix() const override { return firestorePrefix_; }
  ClientType clientType() const override { return clientType_; }
  FirebaseOptions firebaseOptions() const override { return firebaseOptions_; }

 private:
  QString baseUrl_;
  QString version_;
  QString firestorePrefix_;
  ClientType clientType_;
  FirebaseOptions firebaseOptions_;
};

class AppEnvironmentNotInitialized : public std::logic_error {
 public:
  AppEnvironmentNotInitialized() : std::logic_error("AppEnvironment is not initialized.") {}
};

class AppEnvironment {
 public:
  static void set(std::shared_ptr<const AppConfiguration> configuration);
  static bool isSet();
  // Throws AppEnvironmentNotInitialized before `set`.
  static const AppConfiguration& current();
  static std::shared_ptr<const AppConfiguration> currentShared();
  static void resetForTesting();
};

namespace AppEnvironmentItems {
// The current configuration's base URL; throws AppEnvironmentNotInitialized
// when no configuration is set.
QString baseUrl();
}  // namespace AppEnvironmentItems

// A base URL that may carry the till's bearer tokens: https with a host, or
// http to a loopback host (the name localhost, 127.0.0.0/8, ::1); no user
// name or password and no fragment. The text is read by the URL parser first
// (trimmed, host in its normal form: "http://0x7f.1" is "http://127.0.0.1")
// and the rule applies to what the parser read. Returns that normal form, or
// none when the address is refused.
std::optional<QString> normalizedCustomBaseUrl(const QString& url);

// The production and staging back-end base URLs (build-time configuration).
QString productionBaseUrl();
QString stagingBaseUrl();

}  // namespace oklavo
