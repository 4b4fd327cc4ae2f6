#pragma once
// A customer of the back-end's customer list, as the customer picker and the
// sale's customer read it: id, name, tax identity, and where the list gives
// them the commercial title and the account balance.

#include <QString>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/tax_info.h"

namespace oklavo {

// The customer's account balance: {"value", "formattedValue"}.
struct CustomerBalance {
  std::optional<double> value;
  // As the back-end writes it for people to read.
  std::optional<QString> formattedValue;
  bool operator==(const CustomerBalance&) const = default;
};

struct CustomerModel {
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<TaxInfo> taxInfo;
  std::optional<QString> commercialTitle;
  std::optional<CustomerBalance> balance;

  // camelCase keys "id", "name", "taxInfo", "commercialTitle", "balance";
  // missing or null gives none. The last two are written only when present.
  static CustomerModel fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const CustomerModel&) const = default;
};

}  // namespace oklavo
