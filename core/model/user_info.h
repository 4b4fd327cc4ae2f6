#pragma once
// The signed-in user as the session keeps it: {"id", "name", "email",
// "imageUrl"}, each a text or null.

#include <QString>
#include <optional>

#include "core/model/json_read.h"

namespace oklavo {

struct UserInfo {
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<QString> email;
  std::optional<QString> imageUrl;

  // Throws `JsonReadError` for a value that is neither a text nor null.
  static UserInfo fromJson(const Json& json);
  // All four keys, null for an absent value.
  Json toJson() const;
  QString toString() const;
  bool operator==(const UserInfo&) const = default;
};

}  // namespace oklavo
