/*
 * Joins relative image paths to one process-wide base by plain concatenation: base "b/" and path
 * "a.png" give "b/a.png", and no slash is ever added.
 */
#include "core/utils/full_image_url.h"

namespace oklavo {

namespace {
QString& configuredBase() {
  static QString base;
  return base;
}
}  // namespace

std::optional<QString> FullImageUrl::get(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  if (path.startsWith(QStringLiteral("http"))) return path;
  return configuredBase() + path;
}

void FullImageUrl::setBaseUrl(const QString& baseUrl) { configuredBase() = baseUrl; }

QString FullImageUrl::baseUrl() { return configuredBase(); }

}  // namespace oklavo
