#pragma once
// What the update server says about the newest full installer.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace oklavo {

struct WindowsUpdateManifest {
  QString version;
  QString url;
  QString releaseNotes;
  bool mandatory = false;
  // As it came (a text or null); the flow does not use it.
  std::optional<QString> publishedAt;
  // The installer's length in bytes, when the server gives it: a download
  // that announces or sends more is refused.
  std::optional<qint64> size;

  // Required: `version` and `url` as texts. `releaseNotes` and `publishedAt`
  // text or null, `mandatory` boolean or null, `size` a positive integer or
  // null; missing ones as null. Anything else: none.
  static std::optional<WindowsUpdateManifest> fromJson(const nlohmann::ordered_json& json);
  // The five keys in order, then `size` when there is one.
  nlohmann::ordered_json toJson() const;

  bool operator==(const WindowsUpdateManifest&) const = default;
};

}  // namespace oklavo
