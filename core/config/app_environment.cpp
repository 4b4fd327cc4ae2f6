/*
 * Holds the one configuration the process runs with and decides which custom base URLs are
 * acceptable. `set` replaces a single shared pointer, and `current`, `currentShared` and the base
 * URL shortcut read it, throwing while it is empty. An override copies the replaced
 * configuration's values in its constructor, so it doesn't depend on that object afterwards.
 */
#include "core/config/app_environment.h"

#include <QHostAddress>
#include <QUrl>

#include "core/config/build_info.h"

namespace oklavo {

namespace {
std::shared_ptr<const AppConfiguration>& holder() {
  static std::shared_ptr<const AppConfiguration> current;
  return current;
}
}  // namespace

std::optional<QString> normalizedCustomBaseUrl(const QString& text) {
  // StrictMode refuses malformed text instead of repairing it, so the checks below judge the
  // address as it was really written.
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  if (!url.userInfo().isEmpty() || url.hasFragment()) return std::nullopt;
  const QString scheme = url.scheme();  // the parser lower-cases it
  const QString host = url.host();      // and the host
  const QString normal = url.toString(QUrl::FullyEncoded);
  if (scheme == QLatin1String("https")) return normal;
  if (scheme != QLatin1String("http")) return std::nullopt;
  // The one loopback name; the shared HTTP client checks what it resolves to
  // on every request.
  if (host == QLatin1String("localhost")) return normal;
  const QHostAddress address(host);
  if (address.isNull() || !address.isLoopback()) return std::nullopt;
  return normal;
}

QString productionBaseUrl() { return build_info::productionBaseUrl(); }
QString stagingBaseUrl() { return build_info::stagingBaseUrl(); }

QString ProdEnv::baseUrl() const {
  static const QString url = productionBaseUrl();
  return url;
}

QString ProdEnv::version() const { return build_info::version(); }

FirebaseOptions ProdEnv::firebaseOptions() const {
  // The crash-report service records nothing on the desktop; the options are
  // passed along unchanged and stay empty in this build.
  return FirebaseOptions{};
}

QString StageEnv::baseUrl() const { return stagingBaseUrl(); }

OverriddenBaseUrlConfiguration::OverriddenBaseUrlConfiguration(QString baseUrl,
                                                               const AppConfiguration& replaced)
    : baseUrl_(std::move(baseUrl)),
      version_(replaced.version()),
      firestorePrefix_(replaced.firestorePrefix()),
      clientType_(replaced.clientType()),
      firebaseOptions_(replaced.firebaseOptions()) {}

void AppEnvironment::set(std::shared_ptr<const AppConfiguration> configuration) {
  holder() = std::move(configuration);
}

bool AppEnvironment::isSet() { return holder() != nullptr; }

// The reference lasts only while something owns the configuration. A caller that may still use it
// after a `set` or reset should hold `currentShared` instead.
const AppConfiguration& AppEnvironment::current() {
  if (!holder()) throw AppEnvironmentNotInitialized();
  return *holder();
}

std::shared_ptr<const AppConfiguration> AppEnvironment::currentShared() {
  if (!holder()) throw AppEnvironmentNotInitialized();
  return holder();
}

void AppEnvironment::resetForTesting() { holder().reset(); }

QString AppEnvironmentItems::baseUrl() { return AppEnvironment::current().baseUrl(); }

}  // namespace oklavo
