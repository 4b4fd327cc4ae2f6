#pragma once
// A customer's tax identity: {"number", "type", "taxOffice"}.

#include <QString>
#include <optional>

#include "core/model/json_read.h"

namespace oklavo {

struct TaxInfo {
  std::optional<QString> number;
  // The back-end's code of the kind of tax identity; read from any number,
  // the fraction dropped.
  std::optional<int> type;
  std::optional<QString> taxOffice;

  static TaxInfo fromJson(const Json& json);
  // "type" is left out when absent; the other two are written as null.
  Json toJson() const;
  QString toString() const;
  bool operator==(const TaxInfo&) const = default;
};

}  // namespace oklavo
