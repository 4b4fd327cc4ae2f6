#pragma once
// The related account of an open invoice in a customer's account details:
// {"accountType", "accountId", "name"}.

#include <QString>
#include <optional>

#include "core/model/json_read.h"

namespace oklavo {

struct RelatedAccountInfo {
  // Read from any number, the fraction dropped.
  std::optional<int> accountType;
  std::optional<QString> accountId;
  std::optional<QString> name;

  static RelatedAccountInfo fromJson(const Json& json);
  // Every key written, absent values as null.
  Json toJson() const;
  QString toString() const;
  bool operator==(const RelatedAccountInfo&) const = default;
};

}  // namespace oklavo
