// Cost of applying a 200-line basket answer to the basket state holder,
// next to parsing the same JSON text alone and parsing plus reading it into
// the wire records.
//
// BM_ParseJson         JSON text -> JSON value
// BM_ParseAndRead      ... -> BasketResponse
// BM_ApplyChanged      ... -> BasketCubit::updateStateFromResponse, every
//                      answer differs from the last (one quantity changes), so
//                      each one builds and publishes a new state
// BM_ApplyUnchanged    the same answer again: the change test skips it
// BM_UpdateOnly...     the two updates alone, from answers read beforehand

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

#include "feature/basket/cubit/basket_cubit.h"

namespace {

using oklavo::Json;

std::string basketReply(int lines, double firstQuantity) {
  Json items = Json::array();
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
                     {"taxes", Json::array({{{"taxType", 1}, {"rate", 10.0}}})},
                     {"isPaid", false},
                     {"taxTotal", price * quantity / 11.0},
                     {"barcodes", Json::array({"869" + std::to_string(1000000000 + i)})},
                     {"isComplimentary", false},
                     {"note", nullptr}});
  }
  Json body = {{"result",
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
               {"meta", {{"statusCode", 200}, {"messages", Json::array()}, {"errorCode", nullptr}}}};
  return body.dump();
}

const std::string& replyA() {
  static const std::string text = basketReply(200, 1.0);
  return text;
}
const std::string& replyB() {
  static const std::string text = basketReply(200, 2.0);
  return text;
}


void BM_ParseJson(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(replyA()));
}
BENCHMARK(BM_ParseJson);

void BM_ParseAndRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(oklavo::BasketResponse::fromJson(Json::parse(replyA())));
}
BENCHMARK(BM_ParseAndRead);

void BM_ApplyChanged(benchmark::State& state) {
  oklavo::BasketCubit cubit(nullptr, nullptr, nullptr, nullptr);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    cubit.updateStateFromResponse(oklavo::BasketResponse::fromJson(Json::parse(flip ? replyA() : replyB())));
  }
  state.counters["lines"] = double(cubit.state().items.size());
}
BENCHMARK(BM_ApplyChanged);

void BM_ApplyUnchanged(benchmark::State& state) {
  oklavo::BasketCubit cubit(nullptr, nullptr, nullptr, nullptr);
  cubit.updateStateFromResponse(oklavo::BasketResponse::fromJson(Json::parse(replyA())));
  for (auto _ : state) cubit.updateStateFromResponse(oklavo::BasketResponse::fromJson(Json::parse(replyA())));
}
BENCHMARK(BM_ApplyUnchanged);

// The update alone, from answers read beforehand.
void BM_UpdateOnlyChanged(benchmark::State& state) {
  oklavo::BasketCubit cubit(nullptr, nullptr, nullptr, nullptr);
  const auto a = oklavo::BasketResponse::fromJson(Json::parse(replyA()));
  const auto b = oklavo::BasketResponse::fromJson(Json::parse(replyB()));
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    cubit.updateStateFromResponse(flip ? a : b);
  }
}
BENCHMARK(BM_UpdateOnlyChanged);

void BM_UpdateOnlyUnchanged(benchmark::State& state) {
  oklavo::BasketCubit cubit(nullptr, nullptr, nullptr, nullptr);
  const auto a = oklavo::BasketResponse::fromJson(Json::parse(replyA()));
  cubit.updateStateFromResponse(a);
  for (auto _ : state) cubit.updateStateFromResponse(a);
}
BENCHMARK(BM_UpdateOnlyUnchanged);

}  // namespace
