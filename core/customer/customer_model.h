#pragma once
// A customer of the back-end's customer list, as the customer picker, the
// customer list and the sale's customer read it. Every field may be absent:
// models put together by other screens (the basket, the parked receipts)
// often carry only an id and a name.

#include <QString>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/phone.h"
#include "core/model/tax_info.h"

namespace oklavo {

// The kind of a party, carried as its code.
enum class PartyType { unknown = 0, customer = 1, supplier = 2, both = 3 };
// Throws std::invalid_argument naming the value and the supported codes for
// a code outside 0 to 3.
PartyType partyTypeFromCode(int code);
QString partyTypeName(PartyType type);
// Suppliers and parties that are both are shown as companies.
inline bool showsAsCompany(std::optional<PartyType> type) {
  return type == PartyType::supplier || type == PartyType::both;
}

// The customer's account balance: {"value", "formattedValue"}.
struct BalanceModel {
  // Any JSON number, read as floating point.
  std::optional<double> value;
  // As the back-end writes it for people to read; shown as it is.
  std::optional<QString> formattedValue;
  Json toJson() const;
  QString toString() const;
  bool operator==(const BalanceModel&) const = default;
};
using CustomerBalance = BalanceModel;

struct CustomerModel {
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<BalanceModel> balance;
  std::optional<QString> commercialTitle;
  std::optional<TaxInfo> taxInfo;
  std::optional<Phone> phone;
  std::optional<PartyType> partyType;
  std::optional<QString> address;
  std::optional<QString> email;

  // camelCase keys; missing or null gives none. A present value of the wrong
  // JSON kind throws `JsonReadError`, a party type code outside 0 to 3
  // std::invalid_argument.
  static CustomerModel fromJson(const Json& json);
  // All nine keys in field order, absent ones as null.
  Json toJson() const;
  QString toString() const;
  bool operator==(const CustomerModel&) const = default;
};

}  // namespace oklavo
