/*
 * Feeds catalogue JSON to the model readers and checks what comes out, then checks the demo
 * catalogue of the simulated back-end. A category's id and active flag are converted leniently,
 * while a wrong type in a product list, a search or a detail throws JsonReadError, so one bad
 * entry fails the whole answer. Models that were read go on to toProduct, toJson, toString and the
 * image addresses. The base of those addresses is static state, which the image test sets before
 * it reads one.
 */
#include <gtest/gtest.h>

#include "core/utils/full_image_url.h"
#include "feature/sales/model/catalogue_models.h"
#include "feature/sales/model/product_detail_models.h"
#include "testing/backend/sim_catalogue.h"
#include "tests/support/qt_print.h"
#include "tests/support/json_text.h"

namespace oklavo {
namespace {

using testing::parse;

TEST(CatalogueModelsTest, CategoryReaderFallsBackToLenientConversions) {
  struct Case {
    const char* json;
    std::optional<QString> id;
    std::optional<bool> active;
  };
  // An id may be text, an object with $oid, or a number, which becomes its text: 12 gives "12" and
  // 1.5 gives "1.5". For isActive, "TRUE", "1" and the integer 1 are true and 2 is false, but the
  // float 1.0 gives no value instead of true.
  const std::vector<Case> cases = {
      {R"({"id": "k1", "isActive": true})", "k1", true},
      {R"({"id": {"$oid": "64ab"}, "isActive": "TRUE"})", "64ab", true},
      {R"({"id": 12, "isActive": "1"})", "12", true},
      {R"({"id": 1.5, "isActive": 1})", "1.5", true},
      {R"({"id": "k", "isActive": 2})", "k", false},
      {R"({"id": "k", "isActive": "0"})", "k", false},
      {R"({"id": "k", "isActive": 1.0})", "k", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto category = ProductCategory::fromJson(parse(c.json));
    EXPECT_EQ(category.id, c.id) << c.json;
    EXPECT_EQ(category.isActive, c.active) << c.json;
  }
}

TEST(CatalogueModelsTest, ImageAndIconAddresses) {
  // The base is set on the class, not on a model, so it has to be in place before the first
  // address is asked for. It ends with a slash, and "p/1.png" is joined to it without a second
  // one.
  FullImageUrl::setBaseUrl(QStringLiteral("https://img.example/"));
  ProductCategory category;
  EXPECT_EQ(category.fullIconUrl(), std::nullopt);
  // An icon that is set but empty differs from one that is missing: it gives the bare base
  // address, not nullopt.
  category.icon = QString();
  EXPECT_EQ(category.fullIconUrl(), QStringLiteral("https://img.example/"));
  category.icon = QStringLiteral("http://cdn/x.png");
  EXPECT_EQ(category.fullIconUrl(), QStringLiteral("http://cdn/x.png"));

  auto product = Product::fromJson(parse(R"({"image": "p/1.png", "images": null})"));
  EXPECT_TRUE(product.images.empty());
  EXPECT_EQ(product.fullImageUrl(), QStringLiteral("https://img.example/p/1.png"));
  // Once images has an entry, image is no longer used: an entry without a url gives an empty
  // address, not the one of p/1.png.
  product = Product::fromJson(parse(R"({"image": "p/1.png", "images": [{"name": "a"}]})"));
  EXPECT_EQ(product.fullImageUrl(), QString());
  product = Product::fromJson(parse(R"({"images": [{"url": "https://cdn/2.png"}]})"));
  EXPECT_EQ(product.fullImageUrl(), QStringLiteral("https://cdn/2.png"));
}

TEST(CatalogueModelsTest, StrictReadsFailTheWholeAnswer) {
  // The category reader turns a numeric id into text; the product reader refuses it.
  EXPECT_THROW(ProductListResult::fromJson(parse(R"({"products": [{"id": 5}]})")), JsonReadError);
  EXPECT_THROW(ProductListResult::fromJson(parse(R"({"categories": {}})")), JsonReadError);
  EXPECT_THROW(ProductSearchResult::fromJson(parse(R"({"products": [{"categoryIds": ["a", null]}]})")), JsonReadError);
  // Missing lists stay unset in a list result, so a caller can tell them from empty ones. A search
  // result gives an empty list instead.
  const auto empty = ProductListResult::fromJson(parse("{}"));
  EXPECT_FALSE(empty.products.has_value());
  EXPECT_FALSE(empty.categories.has_value());
  EXPECT_TRUE(ProductSearchResult::fromJson(parse("{}")).products.empty());
}

// A price the tiles would show and the basket would charge is never negative
// or beyond a double: such an answer is malformed, whichever reader has it.
TEST(CatalogueModelsTest, NegativeOrNonFinitePricesFailTheWholeAnswer) {
  // The prices are kept as text and spliced into the JSON, because 1e400 does not fit a double and
  // has to reach the parser as written.
  const std::vector<std::pair<const char*, const char*>> prices = {
      {"negative", "-999999.99"}, {"a kuruş below zero", "-0.01"}, {"beyond a double", "1e400"}};
  for (const auto& [name, price] : prices) {
    SCOPED_TRACE(name);
    const std::string item = std::string(R"({"id": "p", "salesPrice": )") + price + "}";
    Json list, search, detail;
    // Only the parsing sits inside the try, so an exception from the model readers below cannot be
    // taken for a number the parser refused.
    try {
      list = Json::parse(R"({"products": [)" + item + "]}");
      search = Json::parse(R"({"products": [)" + item + "]}");
      detail = Json::parse(R"({"detail": )" + item + "}");
    } catch (const Json::exception&) {
      continue;  // a reader that refuses the number itself refuses the answer too
    }
    EXPECT_THROW(ProductListResult::fromJson(list), JsonReadError);
    EXPECT_THROW(ProductSearchResult::fromJson(search), JsonReadError);
    EXPECT_THROW(ProductDetailResult::fromJson(detail), JsonReadError);
  }
  // Zero is a price (a free product).
  const auto free = ProductListResult::fromJson(parse(R"({"products": [{"id": "p", "salesPrice": 0}]})"));
  // This has to stop the test, since the next line reaches into the optional.
  ASSERT_TRUE(free.products.has_value());
  EXPECT_EQ(free.products->at(0).salesPrice, 0.0);
}

TEST(CatalogueModelsTest, SearchHitAsProduct) {
  // A hit with only a barcode still gives a product that can be shown: a placeholder name, the
  // unit "adet" and zero numbers. Whether it is sold out stays unset, which is not the same as
  // false.
  const Product bare = ProductSearchItem::fromJson(parse(R"({"barcode": "123"})")).toProduct();
  EXPECT_EQ(bare.id, QString());
  EXPECT_EQ(bare.name, QStringLiteral("İsimsiz Ürün"));
  EXPECT_EQ(bare.unitName, QStringLiteral("adet"));
  EXPECT_EQ(bare.unitShortName, QStringLiteral("adet"));
  EXPECT_EQ(bare.salesPrice, 0.0);
  EXPECT_EQ(bare.stockQuantity, 0);
  EXPECT_EQ(bare.image, QString());
  EXPECT_FALSE(bare.isSoldOut.has_value());
  const Product full =
      ProductSearchItem::fromJson(parse(R"({"id": "a", "unitName": "Kilogram", "images": [{"url": "u.png"}], "isFavorite": true})"))
          .toProduct();
  // The hit has no short unit name, so the full one stands in for it.
  EXPECT_EQ(full.unitShortName, QStringLiteral("Kilogram"));
  // The url of the hit's image entry moves into image, and the product's own images stay empty.
  // The address is then built from image, as an entry in images would take its place.
  EXPECT_EQ(full.image, QStringLiteral("u.png"));
  EXPECT_TRUE(full.images.empty());
  EXPECT_EQ(full.isFavorite, true);
}

TEST(CatalogueModelsTest, DetailResultWritesAndPrintsEveryKeyInOrder) {
  const auto result = ProductDetailResult::fromJson(parse(R"({"items": [1, "x"], "totalCount": 2.5, "filters": {"a": []}})"));
  // The keys are not in alphabetical order, so toJson has to return a JSON type that keeps
  // insertion order. Missing values are written as null, and the count 2.5 is cut to 2.
  EXPECT_EQ(result.toJson().dump(),
            R"({"detail":null,"items":[1,"x"],"totalCount":2,"totalPageCount":null,"currentPage":null,"filters":{"a":[]}})");
  // The text form prints the items without quotes, x and not "x", but the filters as JSON.
  EXPECT_EQ(result.toString(),
            QStringLiteral("ProductDetailResult(detail: null, items: [1, x], totalCount: 2, totalPageCount: null, "
                           "currentPage: null, filters: {\"a\":[]})"));
  EXPECT_THROW(ProductDetailResult::fromJson(parse(R"({"items": {}})")), JsonReadError);
  EXPECT_EQ(ToggleFavoriteResponse({true, QStringLiteral("Tamam")}).toString(),
            QStringLiteral("ToggleFavoriteResponse(success: true, message: Tamam)"));
}

TEST(CatalogueModelsTest, DetailAndToggleReplies) {
  const auto detail = ProductDetailResult::fromJson(parse(R"({"detail": {"stockQuantity": 2.75, "salesPrice": 10}, "items": [1, "x"]})"));
  // The stock is cut to a whole number, not rounded: 2.75 gives 2, where rounding would give 3.
  EXPECT_EQ(detail.detail->stockQuantity, 2);
  EXPECT_EQ(detail.detail->salesPrice, 10.0);
  EXPECT_TRUE(detail.detail->categories.empty());
  EXPECT_FALSE(detail.detail->barcodes.has_value());
  EXPECT_EQ(detail.items.size(), 2u);
  EXPECT_THROW(ProductDetailResult::fromJson(parse(R"({"detail": {"name": 3}})")), JsonReadError);

  struct Case {
    const char* json;
    ToggleFavoriteResponse expected;
  };
  // A reply may carry success itself, or a meta block in either capitalisation, where code 200
  // counts as success and 400 does not. The message then comes from the block's messages and stays
  // unset when that list is empty. A reply with neither form counts as failed.
  const std::vector<Case> cases = {
      {R"({"success": true})", {true, std::nullopt}},
      {R"({"success": false, "message": "Hayır"})", {false, "Hayır"}},
      {R"({"meta": {"statusCode": 200, "messages": []}})", {true, std::nullopt}},
      {R"({"Meta": {"StatusCode": 400, "Messages": [{"Message": "Olmaz"}]}})", {false, "Olmaz"}},
      {R"({"result": null})", {false, std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(ToggleFavoriteResponse::fromJson(parse(c.json)), c.expected) << c.json;
}

TEST(SimCatalogueTest, DemoCatalogueIsLargeSharedAndSearchable) {
  sim::SimCatalogue first;
  sim::SimCatalogue second;  // shares the generated catalogue
  EXPECT_EQ(first.size(), 10000u);
  EXPECT_EQ(first.categories().size(), 20u);
  int weighed = 0;
  for (const auto* p : first.listing(std::nullopt)) weighed += p->weighed() ? 1 : 0;
  // 10000 products in 20 categories make 500 each on average, so the 2500 weighed ones equal five
  // categories' worth.
  EXPECT_EQ(weighed, 5 * 500);
  const auto* p = first.find(QStringLiteral("urun-00123"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->product.barcode.size(), 13);
  // Pointers are compared here: both lookups have to lead to the same object, not to an equal
  // copy.
  EXPECT_EQ(first.findByBarcode(p->product.barcode), p);
  EXPECT_EQ(sim::turkishFold(QStringLiteral("IŞIK İĞNE")), QStringLiteral("ışık iğne"));
  EXPECT_EQ(first.search(QStringLiteral("ISPANAK"), 50).size(), 50u);  // I folds to ı, as in "Ispanak"
  EXPECT_EQ(first.search(QStringLiteral("İSPANAK"), 50).size(), 0u);
  // The products are shared, but favourites belong to each catalogue: toggling in the first leaves
  // the second as it was, so the two now disagree about the same id.
  first.toggleFavourite(QStringLiteral("urun-00123"));
  EXPECT_NE(first.isFavourite(*first.find(QStringLiteral("urun-00123"))),
            second.isFavourite(*second.find(QStringLiteral("urun-00123"))));
}

}  // namespace
}  // namespace oklavo
