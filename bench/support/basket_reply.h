/*
 * Builds, in memory, the JSON text of a successful basket answer for benchmarks to parse. The
 * lines come first, each with prices and amounts worked out from its index, and are then wrapped
 * with a summary and a meta block. The same arguments give the same text.
 */
#pragma once
// A basket answer of the back-end with `lines` lines, as JSON text; the first
// line's quantity is `firstQuantity`, so two answers can differ in one value.

#include <nlohmann/json.hpp>

#include <string>

#include "core/utils/json_fwd.h"

namespace oklavo::bench {

inline std::string basketReply(int lines, double firstQuantity) {
  // Made an array explicitly, so that zero lines give `[]` and not null.
  oklavo::Json items = oklavo::Json::array();
  for (int i = 0; i < lines; ++i) {
    const double price = 12.5 + i;
    const double quantity = i == 0 ? firstQuantity : 1.0 + (i % 3);
    items.push_back({{"lineId", "line-" + std::to_string(i)},
                     {"productId", "p-" + std::to_string(1000 + i)},
                     {"productName", "Ürün " + std::to_string(i) + " (adet)"},
                     {"unit", "ADET"},
                     {"unitId", "unit-adet"},
                     {"unitPrice", price},
                     {"originalUnitPrice", price},
                     {"isOverriddenPrice", false},
                     {"overriddenUnitPrice", nullptr},
                     {"quantity", quantity},
                     {"discount", 0.0},
                     {"discountPercentage", 0.0},
                     {"basketLineDiscount", 0.0},
                     {"imageUrl", nullptr},
                     {"lineTotal", price * quantity},
                     {"taxes", oklavo::Json::array({{{"taxType", 1}, {"rate", 10.0}}})},
                     {"isPaid", false},
                     {"taxTotal", price * quantity / 11.0},
                     {"barcodes", oklavo::Json::array({"869" + std::to_string(1000000000 + i)})},
                     {"isComplimentary", false},
                     {"note", nullptr}});
  }
  // `items` is moved in and must not be read afterwards. In the summary only `total` follows an
  // argument; `count` stays 400 whatever `lines` is.
  oklavo::Json body = {{"result",
                {{"id", "basket-000001"},
                 {"currencyCode", "TRY"},
                 {"items", std::move(items)},
                 {"summary", {{"taxTotal", 100.0}, {"discountTotal", 0.0}, {"total", 1000.0 + firstQuantity},
                              {"subTotal", 900.0}, {"count", 400}, {"basketDiscountTotal", 0.0},
                              {"complimentaryTotal", 0.0}}},
                 {"basketDiscount", nullptr},
                 {"hasBasketDiscount", false},
                 {"correlationId", "5f0c2f6e-1d5b-4c1e-9a51-2a8f7d3c0b11"},
                 {"customer", nullptr},
                 {"note", nullptr},
                 {"status", 0}}},
               {"meta", {{"statusCode", 200}, {"messages", oklavo::Json::array()}, {"errorCode", nullptr}}}};
  return body.dump();
}

}  // namespace oklavo::bench
