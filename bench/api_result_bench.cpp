// Cost of reading a reply envelope on top of parsing its JSON text: a basket
// reply with 200 lines, parsed alone and parsed then read into an ApiResult
// with a payload reader of typed lines.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/model/api_result.h"

namespace {

using oklavo::Json;
namespace jr = oklavo::jsonread;

// The optional members keep an absent number apart from a zero; the three product and line texts
// are required by readBasket.
struct BasketLine {
  QString lineId;
  QString productId;
  QString productName;
  std::optional<double> unitPrice;
  std::optional<double> quantity;
  std::optional<double> lineTotal;
  std::optional<int> taxType;
  std::vector<QString> barcodes;
};

struct Basket {
  QString id;
  std::vector<BasketLine> items;
};

std::string basketReply(int lines) {
  Json items = Json::array();
  for (int i = 0; i < lines; ++i) {
    items.push_back({{"lineId", "line-" + std::to_string(i)},
                     {"productId", "p-" + std::to_string(1000 + i)},
                     {"productName", "Ürün " + std::to_string(i) + " (adet)"},
                     {"unit", "Adet"},
                     {"unitPrice", 12.5 + i},
                     {"quantity", 1.0 + (i % 3)},
                     {"discount", 0},
                     {"lineTotal", (12.5 + i) * (1 + (i % 3))},
                     {"taxes", Json::array({{{"taxType", 1}, {"rate", 20}}})},
                     {"isPaid", false},
                     {"barcodes", Json::array({"869000000" + std::to_string(1000 + i)})},
                     {"note", nullptr}});
  }
  Json reply = {{"Meta",
                 {{"ResponseDateTime", "2024-05-01T10:00:00.123Z"},
                  {"ElapsedTime", "00:00:00.045"},
                  {"StatusCode", 200},
                  {"Messages", Json::array()},
                  {"ErrorCode", nullptr}}},
                {"result", {{"id", "basket-1"}, {"currencyCode", "TRY"}, {"items", items}}}};
  // dump() throws on text that is not valid UTF-8, so the product name literal above relies on the
  // source being compiled as UTF-8.
  return reply.dump();
}

// Turns the raw payload into typed lines; `unit`, `discount`, `isPaid` and `note` are parsed with
// the rest but not read here. A payload without `items` makes at() throw.
Basket readBasket(const Json& raw) {
  jr::requireObject(raw, "Basket");
  Basket basket;
  basket.id = jr::optText(raw, {"id"}).value_or(QString());
  for (const Json& item : raw.at("items")) {
    BasketLine line;
    line.lineId = jr::requiredText(item, "lineId");
    line.productId = jr::requiredText(item, "productId");
    line.productName = jr::requiredText(item, "productName");
    line.unitPrice = jr::optNumber(item, {"unitPrice"});
    line.quantity = jr::optNumber(item, {"quantity"});
    line.lineTotal = jr::optNumber(item, {"lineTotal"});
    // front() on an empty array is undefined, hence the empty() test; only the first tax sets the
    // line's type.
    if (const Json* taxes = jr::firstPresent(item, {"taxes"}); taxes && !taxes->empty()) {
      line.taxType = jr::optInt(taxes->front(), {"taxType"});
    }
    if (const Json* codes = jr::firstPresent(item, {"barcodes"})) {
      // get<std::string>() throws when a code is not a JSON string.
      for (const Json& code : *codes) line.barcodes.push_back(QString::fromStdString(code.get<std::string>()));
    }
    basket.items.push_back(std::move(line));
  }
  return basket;
}

// The text is built before the loop, so its cost is not timed. This is the baseline to subtract
// from BM_ParseAndReadEnvelope, which parses the same text.
void BM_ParseOnly(benchmark::State& state) {
  const std::string text = basketReply(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
// The argument arrives as state.range(0), the number of basket lines.
BENCHMARK(BM_ParseOnly)->Arg(200);

void BM_ParseAndReadEnvelope(benchmark::State& state) {
  const std::string text = basketReply(int(state.range(0)));
  for (auto _ : state) {
    auto result = oklavo::ApiResult<Basket>::fromJson(Json::parse(text), readBasket);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseAndReadEnvelope)->Arg(200);

// The envelope alone: the meta object read, the payload kept as raw JSON.
void BM_ReadEnvelopeRawPayload(benchmark::State& state) {
  // Parsed once, outside the timing. The reader below returns its argument by value, so each
  // iteration includes a deep copy of the payload.
  const Json parsed = Json::parse(basketReply(int(state.range(0))));
  for (auto _ : state) {
    auto result = oklavo::ApiResult<Json>::fromJson(parsed, [](const Json& raw) { return raw; });
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ReadEnvelopeRawPayload)->Arg(200);

}  // namespace

// Defines main(), so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
