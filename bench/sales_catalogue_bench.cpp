// Cost of a 30-product page answer reaching the catalogue state, next to
// reading the same JSON text alone.
//
// BM_ParseAndRead    page JSON text -> ApiResult<ProductListResult>
// BM_AnswerToLoaded  the same text as the HTTP answer of a full load (an
//                    in-memory transport, no network) -> the new SalesLoaded:
//                    HTTP client chain, reading, state building, publishing
//                    and the completion of the caller's task

#include <benchmark/benchmark.h>

#include <QCoroTask>
#include <string>

#include "core/http/http_client.h"
#include "feature/sales/cubit/sales_cubit.h"

namespace {

using oklavo::Json;

// Builds one page as compact JSON text, with 21 categories and 30 products. The product count is
// tied to the check in BM_AnswerToLoaded, so change both together.
std::string pageReply() {
  Json categories = Json::array();
  // The one category with a null id, and the only one marked selected.
  categories.push_back({{"id", nullptr}, {"name", "Tümü"}, {"isActive", true}, {"icon", nullptr}, {"isSelected", true}});
  for (int c = 1; c <= 20; ++c) {
    categories.push_back({{"id", "kat-" + std::to_string(c)}, {"name", "Kategori " + std::to_string(c)},
                          {"isActive", true}, {"icon", "icons/kat-" + std::to_string(c) + ".png"}, {"isSelected", false}});
  }
  Json products = Json::array();
  // For i = 7 the id is urun-10007, the price 19.5, the stock 107 and the favourite flag true; 14,
  // 21 and 28 are the other favourites.
  for (int i = 1; i <= 30; ++i) {
    products.push_back({{"id", "urun-" + std::to_string(10000 + i)},
                        {"name", "Anadolu Şekerli Lokum " + std::to_string(i)},
                        {"salesPrice", 12.5 + i},
                        {"stockQuantity", 100 + i},
                        {"unitName", "Adet"},
                        {"unitShortName", "adet"},
                        {"image", nullptr},
                        {"images", Json::array()},
                        {"description", nullptr},
                        {"isSoldOut", false},
                        {"isFavorite", i % 7 == 0},
                        {"requiresStockControl", true}});
  }
  // The totals describe a longer catalogue than the text carries: 10000 products in all, 30 of
  // them here, with a next page announced.
  Json body = {{"Meta", {{"ResponseDateTime", "2026-12-15T10:00:00"}, {"ElapsedTime", "00:00:00.012"},
                         {"StatusCode", 200}, {"Messages", Json::array()}, {"ErrorCode", nullptr}}},
               {"result", {{"categories", std::move(categories)}, {"products", std::move(products)},
                           {"totalCount", 10000}, {"currentPage", 1}, {"pageSize", 30}, {"hasNextPage", true}}}};
  return body.dump();
}

// The text is built on the first call and kept, so later iterations read the same string without
// building it again.
const std::string& reply() {
  static const std::string text = pageReply();
  return text;
}

// Answers every request at once with the page.
class PageTransport : public oklavo::http::Transport {
 public:
  // Nothing here awaits, so the answer is complete as soon as the coroutine runs. The body is
  // copied from the kept text on every send, and that copy counts in the measured time.
  QCoro::Task<oklavo::http::Response> send(const oklavo::http::RequestOptions& request) override {
    oklavo::http::Response response;
    response.statusCode = 200;
    response.body = QByteArray::fromStdString(reply());
    response.request = request;
    co_return response;
  }
};

void BM_ParseAndRead(benchmark::State& state) {
  for (auto _ : state) {
    // Parsing stays inside the loop because it is part of the measured cost.
    const Json json = Json::parse(reply());
    auto result = oklavo::ApiResult<oklavo::ProductListResult>::fromJson(json, &oklavo::ProductListResult::fromJson);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ParseAndRead);

void BM_AnswerToLoaded(benchmark::State& state) {
  // The client needs a base address, but PageTransport answers without opening a connection to it.
  auto client = std::make_shared<oklavo::http::HttpClient>(QStringLiteral("http://127.0.0.1:9"),
                                                           std::make_unique<PageTransport>());
  auto service = std::make_shared<oklavo::ProductService>(client);
  // One cubit serves all iterations, so every load after the first starts from the state the
  // previous one left.
  oklavo::SalesCubit cubit(std::make_shared<oklavo::ProductRepository>(service),
                           std::make_shared<oklavo::ProductSearchRepository>(service), {});
  for (auto _ : state) {
    // Blocks until the load's task has completed, so the state can be read right after it.
    QCoro::waitFor(cubit.loadProductsByCategory({.isRefresh = true}));
    if (!cubit.state().isLoaded() || cubit.state().value().products.size() != 30) {
      // SkipWithError only marks the run as failed; the break is what leaves the loop.
      state.SkipWithError("no SalesLoaded");
      break;
    }
  }
}
BENCHMARK(BM_AnswerToLoaded);

}  // namespace
