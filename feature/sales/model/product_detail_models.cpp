/*
 * Maps the product detail reply and its nested records to and from JSON. Constant field tables do
 * the work for the detail records, and their fromJson, toJson and toString methods only pass the
 * call on. The items of the result are the exception among the fields: they stay raw JSON. The
 * reply to a favourite toggle is read by hand, because it can come in two shapes; its table serves
 * the text form alone.
 */
#include "feature/sales/model/product_detail_models.h"

#include "core/model/wire_fields.h"

namespace oklavo {

using namespace basketjson;

using wire::field;

namespace {

// The tables are compile-time constants, so they are ready before any code runs and hold no state
// between calls.
constexpr auto kTaxRate = wire::model<ProductDetailTaxRate>("ProductDetailTaxRate", field("id", &ProductDetailTaxRate::id),
                                                            field("value", &ProductDetailTaxRate::value));
constexpr auto kUnit = wire::model<ProductDetailUnit>("ProductDetailUnit", field("id", &ProductDetailUnit::id),
                                                      field("value", &ProductDetailUnit::value));
constexpr auto kDetailCategory = wire::model<ProductDetailCategory>(
    "ProductDetailCategory", field("id", &ProductDetailCategory::id), field("name", &ProductDetailCategory::name, wire::name),
    field("iconUrl", &ProductDetailCategory::iconUrl));
constexpr auto kTag =
    wire::model<ProductDetailTag>("ProductDetailTag", field("id", &ProductDetailTag::id),
                                  field("name", &ProductDetailTag::name, wire::name), field("color", &ProductDetailTag::color));
// Images and files share this table of url and name; their toString methods pass in the type name
// to be shown.
constexpr auto kLink = wire::model<ProductDetailLink>("ProductDetailLink", field("url", &ProductDetailLink::url),
                                                      field("name", &ProductDetailLink::name, wire::name));
// A member without an entry here is neither read, written nor shown in the text form, so a new
// field of the struct must be added in this table too.
constexpr auto kItem = wire::model<ProductDetailItem>(
    "ProductDetailItem",
    field("id", &ProductDetailItem::id),
    field("name", &ProductDetailItem::name, wire::name),
    field("description", &ProductDetailItem::description, wire::name),
    field("stockCode", &ProductDetailItem::stockCode),
    field("imei", &ProductDetailItem::imei),
    field("serialNumber", &ProductDetailItem::serialNumber),
    field("purchaseVatRate", &ProductDetailItem::purchaseVatRate),
    field("salesVatRate", &ProductDetailItem::salesVatRate),
    field("categories", &ProductDetailItem::categories),
    field("tags", &ProductDetailItem::tags),
    field("unit", &ProductDetailItem::unit),
    field("images", &ProductDetailItem::images),
    field("files", &ProductDetailItem::files),
    field("status", &ProductDetailItem::status),
    field("stockQuantity", &ProductDetailItem::stockQuantity),
    field("minStockLevel", &ProductDetailItem::minStockLevel),
    field("barcodes", &ProductDetailItem::barcodes),
    field("isSoldOut", &ProductDetailItem::isSoldOut),
    field("isFavorite", &ProductDetailItem::isFavorite),
    field("purchasePrice", &ProductDetailItem::purchasePrice),
    field("purchasePriceExcludingTax", &ProductDetailItem::purchasePriceExcludingTax),
    field("salesPrice", &ProductDetailItem::salesPrice, wire::amount),
    field("salesPriceExcludingTax", &ProductDetailItem::salesPriceExcludingTax));

// A list whose elements are kept as the back-end sent them.
struct JsonList {
  // Missing or null gives none, while an empty array gives an empty list, so the two cases stay
  // distinct for the caller.
  std::optional<std::vector<Json>> read(const Json& json, const char* key) const {
    const Json* list = present(json, key);
    if (!list) return std::nullopt;
    // Another kind fails the read with the key and the kind found, for example "items: expected
    // list, got object".
    if (!list->is_array()) throw JsonReadError(std::string(key) + ": expected list, got " + list->type_name());
    // The elements are copied, so the result does not depend on the parsed document. Their own
    // kinds are not checked: numbers, objects and nulls are all kept.
    return std::vector<Json>(list->begin(), list->end());
  }
  Json write(const std::vector<Json>& list) const { return Json(list); }
};

// JsonList is named explicitly for items, so that its elements are not converted to a record type;
// the other fields use the converter that belongs to their member type.
constexpr auto kResult = wire::model<ProductDetailResult>(
    "ProductDetailResult", field("detail", &ProductDetailResult::detail),
    field("items", &ProductDetailResult::items, JsonList{}), field("totalCount", &ProductDetailResult::totalCount),
    field("totalPageCount", &ProductDetailResult::totalPageCount),
    field("currentPage", &ProductDetailResult::currentPage), field("filters", &ProductDetailResult::filters));
// Only its text form: the reply is read by hand below.
constexpr auto kToggleFavorite = wire::model<ToggleFavoriteResponse>(
    "ToggleFavoriteResponse", field("success", &ToggleFavoriteResponse::success),
    field("message", &ToggleFavoriteResponse::message));

}  // namespace

ProductDetailTaxRate ProductDetailTaxRate::fromJson(const Json& json) { return kTaxRate.read(json); }
Json ProductDetailTaxRate::toJson() const { return kTaxRate.write(*this); }
QString ProductDetailTaxRate::toString() const { return kTaxRate.textForm(*this); }

ProductDetailUnit ProductDetailUnit::fromJson(const Json& json) { return kUnit.read(json); }
Json ProductDetailUnit::toJson() const { return kUnit.write(*this); }
QString ProductDetailUnit::toString() const { return kUnit.textForm(*this); }

ProductDetailCategory ProductDetailCategory::fromJson(const Json& json) { return kDetailCategory.read(json); }
Json ProductDetailCategory::toJson() const { return kDetailCategory.write(*this); }
QString ProductDetailCategory::toString() const { return kDetailCategory.textForm(*this); }

ProductDetailTag ProductDetailTag::fromJson(const Json& json) { return kTag.read(json); }
Json ProductDetailTag::toJson() const { return kTag.write(*this); }
QString ProductDetailTag::toString() const { return kTag.textForm(*this); }

ProductDetailLink ProductDetailLink::fromJson(const Json& json) { return kLink.read(json); }
Json ProductDetailLink::toJson() const { return kLink.write(*this); }
// Without the explicit name the text would carry the table's own name, ProductDetailLink, and
// images could not be told from files.
QString ProductDetailImage::toString() const { return kLink.textForm(*this, "ProductDetailImage"); }
QString ProductDetailFile::toString() const { return kLink.textForm(*this, "ProductDetailFile"); }

ProductDetailItem ProductDetailItem::fromJson(const Json& json) { return kItem.read(json); }
Json ProductDetailItem::toJson() const { return kItem.write(*this); }
QString ProductDetailItem::toString() const { return kItem.textForm(*this); }

ProductDetailResult ProductDetailResult::fromJson(const Json& json) { return kResult.read(json); }
Json ProductDetailResult::toJson() const { return kResult.write(*this); }
QString ProductDetailResult::toString() const { return kResult.textForm(*this); }

// Tries a top-level "success" flag first, then the status code in a meta object. For example,
// {"success": true} succeeds at once, while {"Meta": {"StatusCode": 200}} succeeds through the
// second path.
ToggleFavoriteResponse ToggleFavoriteResponse::fromJson(const Json& json) {
  jsonread::requireObject(json, "ToggleFavoriteResponse");
  auto success = json.find("success");
  // Only a boolean settles the result here, and the meta object is then not looked at. A "success"
  // of another kind, such as the text "true", is ignored rather than refused, and reading goes on
  // with the meta object.
  if (success != json.end() && success->is_boolean()) return {success->get<bool>(), text(json, "message")};
  const Json* meta = jsonread::optObject(json, {"Meta", "meta"}, "ToggleFavoriteResponse.meta");
  // With neither a usable flag nor a meta object, the toggle counts as failed without a message;
  // nothing is thrown.
  if (!meta) return {false, std::nullopt};
  ToggleFavoriteResponse out;
  const Json* status = jsonread::firstPresent(*meta, {"StatusCode", "statusCode"});
  // An absent status code is allowed and means failure, but one of another kind, such as the text
  // "200", fails the whole read.
  if (status && !status->is_number()) throw JsonReadError("StatusCode: expected number");
  // Exactly the integer 200 means success: 201 gives false, and so does 200.0, which is stored as
  // a floating-point number.
  out.success = status && status->is_number_integer() && status->get<qint64>() == 200;
  if (const Json* messages = jsonread::firstPresent(*meta, {"Messages", "messages"})) {
    if (!messages->is_array()) throw JsonReadError("Messages: expected list");
    // Only the first message is used. An empty list, or a first element that is not an object,
    // leaves the message unset and does not affect success.
    if (!messages->empty() && messages->front().is_object()) {
      out.message = jsonread::optText(messages->front(), {"Message", "message"});
    }
  }
  return out;
}

// Shows only success and message, whichever shape the reply had; the status code is not kept.
QString ToggleFavoriteResponse::toString() const { return kToggleFavorite.textForm(*this); }

}  // namespace oklavo
