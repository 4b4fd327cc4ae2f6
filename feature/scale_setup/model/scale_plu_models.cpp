/*
 * Maps the PLU model structs to and from JSON, and to text, through one constant field table per
 * struct. Each table pairs a wire key with a struct member, and the struct's fromJson, toJson and
 * toString all go through that same table, so reading and writing cannot drift apart. The product
 * status takes a second step: the table carries it as plain text, and parseScalePluProductStatus
 * turns that text into the enum when statusKind() asks.
 */
#include "feature/scale_setup/model/scale_plu_models.h"

#include "core/model/wire_fields.h"

namespace oklavo {

namespace {

using wire::field;

// The quoted strings are the wire keys: renaming a C++ member changes nothing in the JSON, while
// changing a string breaks the exchange with the back-end.
constexpr auto kField = wire::model<ScalePluSettingField>(
    "ScalePluSettingField", field("key", &ScalePluSettingField::key, wire::requiredText),
    field("type", &ScalePluSettingField::type), field("required", &ScalePluSettingField::required),
    field("defaultValue", &ScalePluSettingField::defaultValue), field("minimum", &ScalePluSettingField::minimum),
    field("maximum", &ScalePluSettingField::maximum), field("length", &ScalePluSettingField::length),
    field("options", &ScalePluSettingField::options));

constexpr auto kFormat = wire::model<ScalePluFormat>("ScalePluFormat",
                                                     field("format", &ScalePluFormat::format, wire::requiredText),
                                                     field("fields", &ScalePluFormat::fields));

// The status is mapped as text, not as the enum, so a code this till does not know still stays
// readable in the product.
constexpr auto kProduct = wire::model<ScalePluProduct>(
    "ScalePluProduct", field("productId", &ScalePluProduct::productId), field("name", &ScalePluProduct::name),
    field("salesPrice", &ScalePluProduct::salesPrice), field("unitId", &ScalePluProduct::unitId),
    field("unitName", &ScalePluProduct::unitName), field("barcode", &ScalePluProduct::barcode),
    field("flag", &ScalePluProduct::flag), field("plu", &ScalePluProduct::plu),
    field("status", &ScalePluProduct::status));

constexpr auto kProductList = wire::model<ScalePluProductList>(
    "ScalePluProductList", field("products", &ScalePluProductList::products),
    field("totalCount", &ScalePluProductList::totalCount), field("readyCount", &ScalePluProductList::readyCount),
    field("conflictCount", &ScalePluProductList::conflictCount));

}  // namespace

ScalePluProductStatus parseScalePluProductStatus(const std::optional<QString>& text) {
  if (!text) return ScalePluProductStatus::ready;
  // Lower-casing first is why the literals below must be all lower case: " PriceMissing " becomes
  // "pricemissing" and matches, while a literal written "priceMissing" would never match.
  const QString code = text->trimmed().toLower();
  if (code == u"conflict") return ScalePluProductStatus::conflict;
  if (code == u"pricemissing") return ScalePluProductStatus::priceMissing;
  if (code == u"priceoutofrange") return ScalePluProductStatus::priceOutOfRange;
  return ScalePluProductStatus::ready;
}

ScalePluSettingField ScalePluSettingField::fromJson(const Json& json) { return kField.read(json); }
Json ScalePluSettingField::toJson() const { return kField.write(*this); }
QString ScalePluSettingField::toString() const { return kField.textForm(*this); }

ScalePluFormat ScalePluFormat::fromJson(const Json& json) { return kFormat.read(json); }
Json ScalePluFormat::toJson() const { return kFormat.write(*this); }
QString ScalePluFormat::toString() const { return kFormat.textForm(*this); }

ScalePluProduct ScalePluProduct::fromJson(const Json& json) { return kProduct.read(json); }
Json ScalePluProduct::toJson() const { return kProduct.write(*this); }
QString ScalePluProduct::toString() const { return kProduct.textForm(*this); }

ScalePluProductList ScalePluProductList::fromJson(const Json& json) { return kProductList.read(json); }
Json ScalePluProductList::toJson() const { return kProductList.write(*this); }
QString ScalePluProductList::toString() const { return kProductList.textForm(*this); }

}  // namespace oklavo
