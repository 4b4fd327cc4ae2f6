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

#include "bench/support/basket_reply.h"
#include "feature/basket/cubit/basket_cubit.h"

namespace {

using oklavo::Json;
using oklavo::bench::basketReply;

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
