#pragma once
// The unit list: the shared envelope whose result is {"units": [{id, name}]};
// both fields of a unit are required texts.

#include <QString>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"

namespace oklavo {

struct UnitItem {
  QString id;
  QString name;
  static UnitItem fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const UnitItem&) const = default;
};

struct UnitListResult {
  std::optional<ReadOnlyList<UnitItem>> units;
  static UnitListResult fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const UnitListResult&) const = default;
};

}  // namespace oklavo
