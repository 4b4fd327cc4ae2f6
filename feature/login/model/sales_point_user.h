#pragma once
// The users of the signed-in sales point, as the user picker lists them
// (reply of ListSalesPointUsers). Values of the wrong JSON kind make the
// readers throw `JsonReadError`.

#include <QString>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"

namespace oklavo {

struct FileAsset {
  QString url;                  // required text
  std::optional<QString> name;  // text or null

  static FileAsset fromJson(const Json& json);
  Json toJson() const;  // {"url", "name"}
  QString toString() const;
  bool operator==(const FileAsset&) const = default;
};

struct SalesPointUser {
  QString id;                      // required text
  QString name;                    // required text
  std::optional<QString> title;    // text or null
  std::optional<FileAsset> imageUrl;  // null or absent gives none, else an object

  static SalesPointUser fromJson(const Json& json);
  Json toJson() const;  // {"id", "name", "title", "imageUrl"}
  QString toString() const;
  bool operator==(const SalesPointUser&) const = default;
};

struct SalesPointUsersResult {
  // "users" must be a list of objects, read in order.
  ReadOnlyList<SalesPointUser> users;

  static SalesPointUsersResult fromJson(const Json& json);
  Json toJson() const;  // {"users": [...]}
  QString toString() const;
  bool operator==(const SalesPointUsersResult&) const = default;
};

}  // namespace oklavo
