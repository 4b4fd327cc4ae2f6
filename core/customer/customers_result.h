#pragma once
// The result of GET /App/Party/ListCustomers: one page of customers, the
// counts and the filters the back-end offers (carried, not used).

#include <QString>
#include <optional>
#include <vector>

#include "core/customer/customer_model.h"
#include "core/model/json_read.h"

namespace oklavo {

enum class FilterType { staff, paymentType, salesPoint, operationType, saleStatus, hasInvoice };
// "Staff", "PaymentType", "SalesPoint", "OperationType", "SaleStatus", "HasInvoice".
QString filterTypeWireText(FilterType type);
// Throws `JsonReadError` for any other text.
FilterType filterTypeFromWire(const QString& text);

struct FilterValueDto {
  std::optional<QString> id;
  std::optional<QString> name;
  bool operator==(const FilterValueDto&) const = default;
};

struct FilterOption {
  FilterType filterType = FilterType::staff;
  std::vector<FilterValueDto> filterValues;
  bool operator==(const FilterOption&) const = default;
};

struct CustomersResult {
  std::optional<std::vector<CustomerModel>> items;
  std::optional<int> totalCount;
  std::optional<int> totalPageCount;
  std::optional<int> currentPage;
  std::optional<std::vector<FilterOption>> filters;

  // Strict: a present value of the wrong kind, a filter without a known
  // "filterType" or a customer that cannot be read fails the whole reading.
  // The counts take any number, the fraction dropped.
  static CustomersResult fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const CustomersResult&) const = default;
};

}  // namespace oklavo
