/*
 * Answers the product, VAT and unit requests of the simulated back-end from one shared
 * `SimCatalogue`. Registration wraps each handler in a session check, so the handlers themselves
 * are plain functions from catalogue and request to response and can assume that a live bearer was
 * found. They check their input first and return a refusal at the first problem. When a basket
 * book is passed in, it looks its products up in the same catalogue, so both sets of endpoints
 * work from the same product records.
 */
#include "testing/backend/catalogue_endpoints.h"

#include <QPointer>

#include <algorithm>

#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

// Inclusive: a page size of 100 is accepted and 101 is refused.
constexpr int kMaxPageSize = 100;
// Passed to the catalogue as the cap on hits. The search answer carries no total, so a client is
// not told that a cap applied.
constexpr std::size_t kSearchLimit = 50;

SimResponse catalogueUnauthorised() {
  return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, QStringLiteral("Oturum bulunamadı."));
}

SimResponse catalogueBadRequest(const QString& message) {
  return SimResponse::refusal(QStringLiteral("Error.ValidationFailed"), 400, message);
}

SimResponse productNotFound() {
  return SimResponse::refusal(QStringLiteral("Error.ProductNotFound"), 404, QStringLiteral("Ürün bulunamadı."));
}


// Yields nullopt for a missing parameter, for text that is not a whole number, for a value too
// large for int, and for anything below 1. Callers therefore need only one test.
std::optional<int> positiveNumber(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  bool ok = false;
  const int v = text->toInt(&ok);
  if (!ok || v < 1) return std::nullopt;
  return v;
}

// An absent key and a value of another type both give nullopt, but an empty string comes back as a
// value, so callers that need content must test for it.
std::optional<QString> bodyText(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return toQString(*it);
}

using Catalogue = std::shared_ptr<SimCatalogue>;
using Handler = std::function<SimResponse(SimCatalogue&, const SimRequest&)>;

// A live session's bearer, else 401.
BackendServer::Handler guarded(QPointer<BackendServer> server, Catalogue catalogue, Handler handler) {
  // Each route's closure shares ownership of the catalogue, which keeps it alive even if the
  // caller drops the returned pointer. The server is held through a QPointer, which turns null
  // once the server is destroyed and does not own it.
  return [server, catalogue, handler = std::move(handler)](const SimRequest& r) {
    if (!SimSessions::liveBearer(server.data(), r)) return catalogueUnauthorised();
    return handler(*catalogue, r);
  };
}

SimResponse listing(SimCatalogue& c, const SimRequest& r) {
  // Both parameters are required; there is no default page or size.
  const auto page = positiveNumber(r.queryValue(QStringLiteral("Page")));
  const auto pageSize = positiveNumber(r.queryValue(QStringLiteral("PageSize")));
  if (!page || !pageSize || *pageSize > kMaxPageSize) {
    return catalogueBadRequest(QStringLiteral("Sayfa ve sayfa boyutu 1 ile %1 arasında olmalıdır.").arg(kMaxPageSize));
  }
  std::optional<QString> categoryId = r.queryValue(QStringLiteral("CategoryId"));
  // An empty `CategoryId` counts as none, which selects the tab for all products instead of
  // failing the lookup below.
  if (categoryId && categoryId->isEmpty()) categoryId.reset();
  if (categoryId) {
    // An unknown category is a 404, not an empty product list.
    const auto& all = c.categories();
    if (std::none_of(all.begin(), all.end(), [&](const SimCategory& k) { return k.id == *categoryId; })) {
      return SimResponse::refusal(QStringLiteral("Error.CategoryNotFound"), 404, QStringLiteral("Kategori bulunamadı."));
    }
  }
  const auto products = c.listing(categoryId);
  Json categories = Json::array();
  // The first tab lists every product and has no id.
  categories.push_back({{"id", nullptr}, {"name", "Tümü"}, {"isActive", true}, {"icon", nullptr}, {"isSelected", !categoryId}});
  for (const auto& k : c.categories()) {
    // Comparing an empty optional with an id gives false, so without a category only the first tab
    // is selected.
    categories.push_back({{"id", toJson(k.id)}, {"name", toJson(k.name)}, {"isActive", true}, {"icon", toJson(k.icon)},
                          {"isSelected", categoryId == k.id}});
  }
  Json items = Json::array();
  // Page 3 with size 20 starts at index 40; with 45 products it returns indexes 40 to 44. A page
  // past the end gives an empty list with the full `totalCount`. The operands are widened before
  // multiplying so that a large page number does not overflow int.
  const std::size_t from = std::size_t(*page - 1) * std::size_t(*pageSize);
  for (std::size_t i = from; i < products.size() && i < from + std::size_t(*pageSize); ++i) {
    items.push_back(c.productJson(*products[i]));
  }
  Json result = Json::object();
  result["categories"] = std::move(categories);
  result["products"] = std::move(items);
  result["totalCount"] = products.size();
  result["currentPage"] = *page;
  result["pageSize"] = *pageSize;
  // Strictly less, so a last page that is exactly full reports no next one: 40 products, page 2,
  // size 20 compares 40 < 40.
  result["hasNextPage"] = from + std::size_t(*pageSize) < products.size();
  return SimResponse::envelope(std::move(result));
}

SimResponse search(SimCatalogue& c, const SimRequest& r) {
  const QString text = r.queryValue(QStringLiteral("SearchText")).value_or(QString());
  // Trimming serves only this test; the search receives the text with its outer spaces.
  if (text.trimmed().isEmpty()) return catalogueBadRequest(QStringLiteral("Arama metni boş olamaz."));
  Json hits = Json::array();
  for (const SimCatalogueProduct* p : c.search(text, kSearchLimit)) hits.push_back(c.searchItemJson(*p));
  return SimResponse::envelope(Json{{"products", std::move(hits)}});
}

SimResponse detail(SimCatalogue& c, const SimRequest& r) {
  const SimCatalogueProduct* p = c.find(r.queryValue(QStringLiteral("ProductId")).value_or(QString()));
  if (!p) return productNotFound();
  return SimResponse::envelope(c.detailJson(*p));
}

SimResponse toggle(SimCatalogue& c, const SimRequest& r) {
  // The key must match the `{productId}` placeholder in the registered route.
  if (!c.toggleFavourite(r.pathParams.at(QStringLiteral("productId")))) return productNotFound();
  return SimResponse::envelope(nullptr);
}

// Nothing is added to the catalogue until every check has passed, and the first failed check
// decides the message.
SimResponse quickCreate(SimCatalogue& c, const SimRequest& r) {
  if (!r.json || !r.json->is_object()) return catalogueBadRequest(QStringLiteral("İstek gövdesi okunamadı."));
  const Json& body = *r.json;
  const auto name = bodyText(body, "Name");
  if (!name || name->trimmed().isEmpty()) return catalogueBadRequest(QStringLiteral("Ürün adı boş olamaz."));
  const auto vatId = bodyText(body, "SalesVatId");
  if (!vatId || !c.findVat(*vatId)) return catalogueBadRequest(QStringLiteral("Geçerli bir KDV oranı seçilmelidir."));
  auto pricings = body.find("Pricings");
  if (pricings == body.end() || !pricings->is_array() || pricings->size() != 1 || !pricings->front().is_object()) {
    return catalogueBadRequest(QStringLiteral("Tek bir fiyat bilgisi gönderilmelidir."));
  }
  auto net = pricings->front().find("SalesPriceExcludingTax");
  // The type is tested before the value is read, because `get<double>` throws on a non-number.
  if (net == pricings->front().end() || !net->is_number() || !(net->get<double>() > 0)) {
    return catalogueBadRequest(QStringLiteral("Satış fiyatı sıfırdan büyük olmalıdır."));
  }
  std::optional<QString> barcode;
  // Only the first barcode is read. A missing list, an empty one or a first entry that is not a
  // string means no barcode, not a refusal.
  if (auto codes = body.find("Barcodes"); codes != body.end() && codes->is_array() && !codes->empty() && codes->front().is_string()) {
    barcode = toQString(codes->front());
    if (c.findByBarcode(*barcode)) {
      return SimResponse::refusal(QStringLiteral("Error.BarcodeAlreadyExist"), 400, QStringLiteral("Bu barkod başka bir üründe kayıtlı."));
    }
  }
  std::optional<QString> unitId;
  if (auto units = body.find("UnitIds"); units != body.end() && units->is_array() && !units->empty() && units->front().is_string()) {
    unitId = toQString(units->front());
    if (!c.findUnit(*unitId)) return catalogueBadRequest(QStringLiteral("Birim bulunamadı."));
  }
  qint64 stock = 0;
  // Optional: a missing value, a fraction such as 2.5 or a quoted number leaves the stock at 0.
  if (auto s = body.find("StockQuantity"); s != body.end() && s->is_number_integer()) stock = s->get<qint64>();
  const SimCatalogueProduct& p = c.addQuickProduct(name->trimmed(), *vatId, net->get<double>(), barcode, unitId, stock);
  Json result = Json::object();
  result["id"] = toJson(p.product.id);
  result["name"] = toJson(p.product.name);
  // The net price echoes the request, while the price with tax is read from the stored product.
  result["salesPriceExcludingTax"] = net->get<double>();
  result["salesPriceIncludingTax"] = p.product.price;
  result["salesVatId"] = toJson(*vatId);
  result["salesVatRate"] = p.product.vatRate;
  return SimResponse::envelope(std::move(result));
}

SimResponse vatList(SimCatalogue& c, const SimRequest&) {
  Json vats = Json::array();
  for (const auto& v : c.vats()) vats.push_back({{"id", toJson(v.id)}, {"name", toJson(v.name)}, {"rate", v.rate}});
  Json body = Json::object();
  body["result"] = {{"vats", std::move(vats)}};
  // The meta is written out here instead of coming from `SimResponse::envelope`, with both time
  // fields null.
  body["meta"] = {{"responseDateTime", nullptr}, {"elapsedTime", nullptr}, {"statusCode", 200}, {"messages", Json::array()}, {"errorCode", nullptr}};
  return SimResponse::json(200, body);
}

SimResponse unitList(SimCatalogue& c, const SimRequest&) {
  Json units = Json::array();
  for (const auto& u : c.units()) units.push_back({{"id", toJson(u.id)}, {"name", toJson(u.name)}});
  return SimResponse::envelope(Json{{"units", std::move(units)}});
}

}  // namespace

// The returned catalogue is the one the routes use, so changes a test makes through it show in
// later answers. `basket` may be null, which skips the link.
std::shared_ptr<SimCatalogue> registerCatalogueEndpoints(BackendServer& server, std::shared_ptr<SimBasketBook> basket) {
  auto catalogue = std::make_shared<SimCatalogue>();
  server.route("GET", "/App/Product/ListProductByCategory", guarded(&server, catalogue, listing));
  server.route("GET", "/App/Product/SearchProduct", guarded(&server, catalogue, search));
  server.route("GET", "/App/Product/GetProductDetail", guarded(&server, catalogue, detail));
  server.route("PUT", "/App/Product/ToggleFavoriteProduct/{productId}", guarded(&server, catalogue, toggle));
  server.route("POST", "/App/Product/QuickCreateProduct", guarded(&server, catalogue, quickCreate));
  server.route("GET", "/Tax/ListVat", guarded(&server, catalogue, vatList));
  server.route("GET", "/App/Unit/ListUnit", guarded(&server, catalogue, unitList));
  if (basket) {
    // The basket's callback holds only a weak pointer, so it does not prolong the catalogue's
    // life; once the catalogue is gone, lookups return null.
    std::weak_ptr<SimCatalogue> weak = catalogue;
    basket->setProductSource([weak](const QString& id, const QString& barcode) -> const SimProduct* {
      auto c = weak.lock();
      if (!c) return nullptr;
      // The id takes precedence: the barcode is used only when the id is empty, and an unknown id
      // does not fall back to it.
      const SimCatalogueProduct* p = id.isEmpty() ? c->findByBarcode(barcode) : c->find(id);
      return p ? &p->product : nullptr;
    });
  }
  return catalogue;
}

}  // namespace oklavo::sim
