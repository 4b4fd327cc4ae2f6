#pragma once
// A customer of the back-end's customer list, as the customer picker and the
// sale's customer read it: id, name and tax identity.

#include <QString>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/tax_info.h"

namespace oklavo {

struct CustomerModel {
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<TaxInfo> taxInfo;

  // camelCase keys "id", "name", "taxInfo"; missing or null gives none.
  static CustomerModel fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const CustomerModel&) const = default;
};

}  // namespace oklavo
