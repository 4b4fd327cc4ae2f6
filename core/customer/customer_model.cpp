/*
 * Reads and writes customer records as JSON and prints them as text. Two constant tables pair each
 * JSON key with a struct member and, where needed, a codec, and the conversion methods at the end
 * mostly just run those tables. One table entry thus serves both reading and writing.
 * CustomerModel::toString stands apart: it lists its fields by hand and has to be kept in step
 * with the table.
 */
#include "core/customer/customer_model.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/model/wire_fields.h"

namespace oklavo {

PartyType partyTypeFromCode(int code) {
  // The check has to come before the cast, which would turn other ints into a PartyType with no
  // enumerator. Code 3 gives PartyType::both; 4 and -1 throw.
  if (code < 0 || code > 3) {
    throw std::invalid_argument(
        ("PartyType: unsupported value " + std::to_string(code) + "; supported codes are 0, 1, 2 and 3").c_str());
  }
  return PartyType(code);
}

QString partyTypeName(PartyType type) {
  switch (type) {
    case PartyType::unknown: return QStringLiteral("PartyType.unknown");
    case PartyType::customer: return QStringLiteral("PartyType.customer");
    case PartyType::supplier: return QStringLiteral("PartyType.supplier");
    case PartyType::both: return QStringLiteral("PartyType.both");
  }
  // Reached only for a value that matches no enumerator, which a cast elsewhere could produce; it
  // then prints like unknown.
  return QStringLiteral("PartyType.unknown");
}

namespace {

// The inverse of partyTypeFromCode. It relies on the numbers fixed in the enum, so renumbering an
// enumerator changes what is written: supplier goes out as 2.
int partyTypeCode(PartyType type) { return int(type); }

constexpr auto kBalanceModel = wire::model<BalanceModel>(
    "BalanceModel", wire::field("value", &BalanceModel::value, wire::anyNumber),
    wire::field("formattedValue", &BalanceModel::formattedValue));

// The balance object is judged under the record's name, as a nested record's
// own reader would.
struct Balance {
  std::optional<BalanceModel> read(const Json& object, const char* key) const {
    const Json* value = jsonread::optObject(object, {key}, "BalanceModel");
    // A null pointer leaves the balance absent. Otherwise the object goes through the same table
    // that BalanceModel::toJson writes with, so both directions agree on the keys.
    return value ? std::optional<BalanceModel>(kBalanceModel.read(*value)) : std::nullopt;
  }
  Json write(const BalanceModel& balance) const { return kBalanceModel.write(balance); }
};

// Entries stand in the order in which toJson promises its keys. The party type is carried by a
// pair of functions: 2 is read as supplier and written back as 2, while a 7 makes fromJson throw
// std::invalid_argument.
constexpr auto kCustomerModel = wire::model<CustomerModel>(
    "CustomerModel", wire::field("id", &CustomerModel::id), wire::field("name", &CustomerModel::name, wire::name),
    wire::field("balance", &CustomerModel::balance, Balance{}),
    wire::field("commercialTitle", &CustomerModel::commercialTitle, wire::name),
    wire::field("taxInfo", &CustomerModel::taxInfo, wire::Nested<TaxInfo>{}),
    wire::field("phone", &CustomerModel::phone, wire::Nested<Phone>{}),
    wire::field("partyType", &CustomerModel::partyType, wire::Mapped<wire::StrictInt, partyTypeFromCode, partyTypeCode>{}),
    wire::field("address", &CustomerModel::address), wire::field("email", &CustomerModel::email));

}  // namespace

Json BalanceModel::toJson() const { return kBalanceModel.write(*this); }
QString BalanceModel::toString() const { return kBalanceModel.textForm(*this); }

CustomerModel CustomerModel::fromJson(const Json& json) { return kCustomerModel.read(json); }
Json CustomerModel::toJson() const { return kCustomerModel.write(*this); }

// Built by hand because two fields are cut down: the phone shows only its number and the party
// type its name, such as PartyType.supplier. A field added to kCustomerModel does not appear here
// by itself.
QString CustomerModel::toString() const {
  return RecordTextForm("CustomerModel")
      .field("id", id)
      .field("name", name)
      .field("balance", balance)
      .field("commercialTitle", commercialTitle)
      .field("taxInfo", taxInfo)
      .field("phone", phone ? std::optional<QString>(phone->phoneNumber) : std::nullopt)
      .field("partyType", partyType ? std::optional<QString>(partyTypeName(*partyType)) : std::nullopt)
      .field("address", address)
      .field("email", email)
      .str();
}

}  // namespace oklavo
