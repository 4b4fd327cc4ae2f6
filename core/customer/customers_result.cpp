#include "core/customer/customers_result.h"

#include <nlohmann/json.hpp>

namespace oklavo {

namespace {

constexpr std::pair<FilterType, const char*> kFilterTypes[] = {
    {FilterType::staff, "Staff"},         {FilterType::paymentType, "PaymentType"},
    {FilterType::salesPoint, "SalesPoint"}, {FilterType::operationType, "OperationType"},
    {FilterType::saleStatus, "SaleStatus"}, {FilterType::hasInvoice, "HasInvoice"}};

const Json* optArray(const Json& object, const char* key) {
  const Json* value = jsonread::firstPresent(object, {key});
  if (!value) return nullptr;
  if (!value->is_array()) throw JsonReadError(std::string("CustomersResult: \"") + key + "\" is not a list");
  return value;
}

}  // namespace

QString filterTypeWireText(FilterType type) {
  for (const auto& [value, text] : kFilterTypes)
    if (value == type) return QString::fromLatin1(text);
  return {};
}

FilterType filterTypeFromWire(const QString& text) {
  for (const auto& [value, wire] : kFilterTypes)
    if (text == QLatin1String(wire)) return value;
  throw JsonReadError("FilterOption: unknown filterType \"" + text.left(64).toStdString() + "\"");
}

CustomersResult CustomersResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "CustomersResult");
  CustomersResult out;
  if (const Json* items = optArray(json, "items")) {
    std::vector<CustomerModel> list;
    list.reserve(items->size());
    for (const Json& item : *items) list.push_back(CustomerModel::fromJson(item));
    out.items = std::move(list);
  }
  out.totalCount = jsonread::optTruncatedInt(json, {"totalCount"});
  out.totalPageCount = jsonread::optTruncatedInt(json, {"totalPageCount"});
  out.currentPage = jsonread::optTruncatedInt(json, {"currentPage"});
  if (const Json* filters = optArray(json, "filters")) {
    std::vector<FilterOption> list;
    for (const Json& filter : *filters) {
      jsonread::requireObject(filter, "FilterOption");
      FilterOption option;
      option.filterType = filterTypeFromWire(jsonread::requiredText(filter, "filterType"));
      if (const Json* values = jsonread::firstPresent(filter, {"filterValues"})) {
        if (!values->is_array()) throw JsonReadError("FilterOption: \"filterValues\" is not a list");
        for (const Json& v : *values) {
          jsonread::requireObject(v, "FilterValueDto");
          option.filterValues.push_back(FilterValueDto{jsonread::optText(v, {"id"}), jsonread::optText(v, {"name"})});
        }
      }
      list.push_back(std::move(option));
    }
    out.filters = std::move(list);
  }
  return out;
}

Json CustomersResult::toJson() const {
  Json out = Json::object();
  if (items) {
    Json list = Json::array();
    for (const CustomerModel& c : *items) list.push_back(c.toJson());
    out["items"] = std::move(list);
  } else {
    out["items"] = nullptr;
  }
  out["totalCount"] = jsonwrite::orNull(totalCount);
  out["totalPageCount"] = jsonwrite::orNull(totalPageCount);
  out["currentPage"] = jsonwrite::orNull(currentPage);
  if (filters) {
    Json list = Json::array();
    for (const FilterOption& f : *filters) {
      Json values = Json::array();
      for (const FilterValueDto& v : f.filterValues)
        values.push_back(Json{{"id", jsonwrite::orNull(v.id)}, {"name", jsonwrite::orNull(v.name)}});
      list.push_back(Json{{"filterType", filterTypeWireText(f.filterType).toStdString()}, {"filterValues", values}});
    }
    out["filters"] = std::move(list);
  } else {
    out["filters"] = nullptr;
  }
  return out;
}

}  // namespace oklavo
