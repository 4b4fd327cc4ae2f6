#pragma once
// Product and category image addresses: relative paths live under the
// product-image store's base address, which is deployment configuration.

#include <QString>
#include <optional>

namespace oklavo {

class FullImageUrl {
 public:
  // None for an empty path; a path starting with "http" unchanged; any other
  // path appended to the configured base address.
  static std::optional<QString> get(const QString& path);

  // The base address of the product-image store, ending in "/". Set once at
  // start-up from the deployment's configuration.
  static void setBaseUrl(const QString& baseUrl);
  static QString baseUrl();
};

}  // namespace oklavo
