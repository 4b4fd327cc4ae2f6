/*
 * Converts one page of the customer list between JSON and CustomersResult. The top table handles
 * the counts directly and passes the two lists to helpers that look up a key and read element by
 * element: customers through CustomerModel::fromJson, filters through a table that nests its
 * values in the same way. Nothing here catches, so one unreadable element fails the whole page.
 */
#include "core/customer/customers_result.h"

#include <nlohmann/json.hpp>

#include "core/model/wire_fields.h"

namespace oklavo {

namespace {

// Searched in both directions, so one row serves reading and writing. A new FilterType needs a row
// here; without one it has no wire text and cannot be read.
constexpr std::pair<FilterType, const char*> kFilterTypes[] = {
    {FilterType::staff, "Staff"},         {FilterType::paymentType, "PaymentType"},
    {FilterType::salesPoint, "SalesPoint"}, {FilterType::operationType, "OperationType"},
    {FilterType::saleStatus, "SaleStatus"}, {FilterType::hasInvoice, "HasInvoice"}};

}  // namespace

QString filterTypeWireText(FilterType type) {
  for (const auto& [value, text] : kFilterTypes)
    if (value == type) return QString::fromLatin1(text);
  // A null QString for a value without a row; the six enumerators all have one.
  return {};
}

FilterType filterTypeFromWire(const QString& text) {
  for (const auto& [value, wire] : kFilterTypes)
    if (text == QLatin1String(wire)) return value;
  // At most 64 characters of the unknown text are quoted, which bounds the message however long
  // the received value is.
  throw JsonReadError("FilterOption: unknown filterType \"" + text.left(64).toStdString() + "\"");
}

namespace {

using wire::field;

// The list under `key`, each element read by `read`; a present value that is
// not a list throws naming the record `owner`.
template <typename T>
std::optional<std::vector<T>> listAt(const Json& object, const char* owner, const char* key,
                                     T (*read)(const Json&)) {
  const Json* value = jsonread::firstPresent(object, {key});
  // None here and an empty list below are different results: a key without a value gives none,
  // while [] gives a list of size zero.
  if (!value) return std::nullopt;
  // Needed before the loop, because nlohmann::json also iterates over objects and single values: a
  // lone object would otherwise be read member by member as if it were a list.
  if (!value->is_array()) throw JsonReadError(std::string(owner) + ": \"" + key + "\" is not a list");
  std::vector<T> list;
  list.reserve(value->size());
  // An exception from read leaves the function at once, and the elements gathered so far are
  // discarded.
  for (const Json& item : *value) list.push_back(read(item));
  return list;
}

template <typename T, typename Write>
Json listJson(const std::vector<T>& list, Write write) {
  // Starts as an array rather than a default Json, which is null, so an empty list is written as
  // [].
  Json out = Json::array();
  for (const T& item : list) out.push_back(write(item));
  return out;
}

// Optional only in its signature: it either returns a known type or throws, since
// FilterOption::filterType has no absent state.
std::optional<FilterType> filterTypeAt(const Json& object, const char* key) {
  return filterTypeFromWire(jsonread::requiredText(object, key));
}
Json filterTypeJson(FilterType type) { return basketjson::str(filterTypeWireText(type)); }

constexpr auto kFilterValue = wire::model<FilterValueDto>("FilterValueDto", field("id", &FilterValueDto::id),
                                                          field("name", &FilterValueDto::name, wire::name));

std::optional<std::vector<FilterValueDto>> filterValuesAt(const Json& object, const char* key) {
  // The lambda captures nothing, so it converts to the plain function pointer listAt takes. The
  // owner is FilterOption, the record that holds the key, not the element type.
  return listAt<FilterValueDto>(object, "FilterOption", key, [](const Json& v) { return kFilterValue.read(v); });
}
Json filterValuesJson(const std::vector<FilterValueDto>& values) {
  return listJson(values, [](const FilterValueDto& v) { return kFilterValue.write(v); });
}

// Has to follow the four helpers above, which it names as template arguments.
constexpr auto kFilterOption = wire::model<FilterOption>(
    "FilterOption", field("filterType", &FilterOption::filterType, wire::Keyed<filterTypeAt, filterTypeJson>{}),
    field("filterValues", &FilterOption::filterValues, wire::Keyed<filterValuesAt, filterValuesJson>{}));

std::optional<std::vector<CustomerModel>> customersAt(const Json& object, const char* key) {
  return listAt<CustomerModel>(object, "CustomersResult", key, &CustomerModel::fromJson);
}
Json customersJson(const std::vector<CustomerModel>& items) { return wire::List<CustomerModel>{}.write(items); }
std::optional<std::vector<FilterOption>> filtersAt(const Json& object, const char* key) {
  return listAt<FilterOption>(object, "CustomersResult", key, [](const Json& f) { return kFilterOption.read(f); });
}
Json filtersJson(const std::vector<FilterOption>& filters) {
  return listJson(filters, [](const FilterOption& f) { return kFilterOption.write(f); });
}

// The counts need no codec of their own: a totalCount of 2.7 is read as 2. The lists go through
// the keyed helpers, so their errors name CustomersResult and the key.
constexpr auto kCustomersResult = wire::model<CustomersResult>(
    "CustomersResult",
    field("items", &CustomersResult::items, wire::Keyed<customersAt, customersJson>{}),
    field("totalCount", &CustomersResult::totalCount), field("totalPageCount", &CustomersResult::totalPageCount),
    field("currentPage", &CustomersResult::currentPage),
    field("filters", &CustomersResult::filters, wire::Keyed<filtersAt, filtersJson>{}));

}  // namespace

CustomersResult CustomersResult::fromJson(const Json& json) { return kCustomersResult.read(json); }

Json CustomersResult::toJson() const { return kCustomersResult.write(*this); }

}  // namespace oklavo
