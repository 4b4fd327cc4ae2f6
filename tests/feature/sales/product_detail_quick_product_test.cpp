/*
 * Checks how the product detail, quick product, VAT list and unit list cubits turn server answers
 * into states, and how the keyboard cubit switches. The SalesTest cases take cubits from the
 * registry, await a call, then read the cubit's state, the simulated catalogue and the requests
 * the server recorded. A scripted reply has to be queued before the call that should receive it.
 * The two plain TEST cases need no server: they build states by hand or count change signals. The
 * Turkish texts are part of the checks, so rewording a message breaks them.
 */
#include "core/utils/full_image_url.h"
#include "feature/quick_product/cubit/quick_product_cubit.h"
#include "feature/sales/cubit/keyboard_cubit.h"
#include "feature/sales/cubit/product_detail_cubit.h"
#include "feature/tax/cubit/vat_list_cubit.h"
#include "feature/unit/cubit/unit_list_cubit.h"
#include "tests/feature/sales/sales_fixture.h"

namespace oklavo::sales_test {
namespace {

// Ends in a slash because the tests append the product id to get the full path to script or count.
const QString kToggle = QStringLiteral("/App/Product/ToggleFavoriteProduct/");

TEST_F(SalesTest, DetailLoadsAndTheFavouriteToggleIsRealState) {
  auto detail = registered<ProductDetailCubit>();
  awaitTask(detail->getProductDetail(QStringLiteral("urun-00010")));
  ASSERT_TRUE(detail->state().isSuccess()) << detail->state().toString().toStdString();
  const ProductDetailItem& item = *detail->state().result()->detail;
  EXPECT_EQ(item.name, catalogue->find(QStringLiteral("urun-00010"))->product.name);
  ASSERT_TRUE(item.barcodes.has_value());
  // A missing flag counts as not favourite, so a product without one must read true after a single
  // toggle. The value is copied out here because the toggle changes the state.
  const bool before = item.isFavorite.value_or(false);

  // The toggle takes no id: it acts on the product loaded above, so getProductDetail has to finish
  // first.
  awaitTask(detail->toggleFavorite());
  // isFavorite is optional and an empty optional equals neither true nor false, so this also
  // demands that the flag is present.
  EXPECT_EQ(detail->state().result()->detail->isFavorite, !before);
  EXPECT_EQ(catalogue->isFavourite(*catalogue->find(QStringLiteral("urun-00010"))), !before);
  ASSERT_EQ(server.requestsTo(kToggle + QStringLiteral("urun-00010")).size(), 1u);

  // A fresh dialog reads the flag the back-end now holds.
  auto again = registered<ProductDetailCubit>();
  awaitTask(again->getProductDetail(QStringLiteral("urun-00010")));
  EXPECT_EQ(again->state().result()->detail->isFavorite, !before);
}

TEST_F(SalesTest, ARefusedToggleRestoresTheShownFlagAndPassesTheMessageOn) {
  auto detail = registered<ProductDetailCubit>();
  awaitTask(detail->getProductDetail(QStringLiteral("urun-00011")));
  // A copy, not a reference, so that the state from before the toggle is still there to compare
  // with after the refusal.
  const ProductDetailState shown = detail->state();
  server.script(kToggle + QStringLiteral("urun-00011"),
                ScriptedReply::respond(SimResponse::refusal("Error.Forbidden", 403, "Favori değiştirilemez")));
  try {
    awaitTask(detail->toggleFavorite());
    // FAIL leaves the test function, so the checks after the catch run only when the refusal was
    // thrown as a ProductRepositoryError.
    FAIL() << "expected the refusal";
  } catch (const ProductRepositoryError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Favori değiştirilemez"));
  }
  // The whole state is compared, so a refusal may leave neither an error state nor a changed flag
  // behind; the message travels in the exception alone.
  EXPECT_EQ(detail->state(), shown);
  // The busy mark has to drop on the failing path too, not just after a successful toggle.
  EXPECT_FALSE(detail->isTogglingFavorite());
}

TEST_F(SalesTest, DetailOfAnUnknownProductAndIdsWithPathCharacters) {
  auto detail = registered<ProductDetailCubit>();
  // An unknown id does not throw out of the await. It ends in the error state, unlike a refused
  // toggle, which throws.
  awaitTask(detail->getProductDetail(QStringLiteral("yok")));
  ASSERT_TRUE(detail->state().isError());
  EXPECT_EQ(detail->state().message(), QStringLiteral("Ürün detayı bulunamadı"));

  // An id reaches the toggle path as one segment.
  auto service = registered<ProductService>();
  // The id holds a slash, a question mark and a hash, which would otherwise split the path, start
  // a query and start a fragment. They must arrive as %2F, %3F and %23.
  const auto answer = awaitTask(service->toggleFavoriteProduct(QStringLiteral("a/b?c#d")));
  EXPECT_FALSE(answer.success);
  // back() on an empty list is undefined, so the test stops here if no request was recorded.
  ASSERT_FALSE(server.requests().empty());
  EXPECT_EQ(server.requests().back().encodedPath, QStringLiteral("/App/Product/ToggleFavoriteProduct/a%2Fb%3Fc%23d"));
}

// Follows one product from the form through creation to search and basket, so each stage relies on
// the values the stage before it produced.
TEST_F(SalesTest, QuickProductWithTheVatAndUnitListsIsSoldAfterwards) {
  auto vats = registered<VatListCubit>();
  auto units = registered<UnitListCubit>();
  awaitTask(vats->getVatList());
  awaitTask(units->getUnitList());
  ASSERT_EQ(vats->state().kind(), VatListState::Kind::success) << vats->state().toString().toStdString();
  ASSERT_EQ(units->state().kind(), UnitListState::Kind::success) << units->state().toString().toStdString();
  // The index relies on the order of the served VAT list; the rate check below stops the test if
  // that order changes. The kilogram unit is guarded the same way by its name.
  const VatItem& vat20 = vats->state().vats()[3];
  ASSERT_EQ(vat20.rate, 20);
  const UnitItem& kilogram = units->state().units()[1];
  ASSERT_EQ(kilogram.name, QStringLiteral("Kilogram"));

  // The form texts are deliberately untidy. The name is trimmed, the price of 120 with 20 percent
  // VAT becomes 120 / 1.2 = 100 net, the blank barcode is left out, the stock text gives 12 and
  // the unreadable minimum stock gives 0.
  const auto input = quickProductInputFromForm(QStringLiteral("  Ev Yapımı Erik Reçeli "), QStringLiteral("120"), vat20.id,
                                               vat20.rate, QStringLiteral("  "), QStringLiteral("12"),
                                               QStringLiteral("x"), kilogram.id);
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(input->salesPriceExcludingTax, 100.0);
  auto quick = registered<QuickProductCubit>();
  awaitTask(quick->createQuickProduct(*input));
  ASSERT_EQ(quick->state().kind(), QuickProductState::Kind::success) << quick->state().toString().toStdString();
  const QuickProductResult& created = *quick->state().response()->result;
  EXPECT_EQ(created.name, QStringLiteral("Ev Yapımı Erik Reçeli"));
  // Only the net 100 was sent, so the gross 120 in the answer was worked out again from the VAT
  // rate.
  EXPECT_EQ(created.salesPriceIncludingTax, 120.0);
  EXPECT_EQ(created.salesVatRate, 20);

  const auto sent = server.requestsTo(QStringLiteral("/App/Product/QuickCreateProduct"));
  ASSERT_EQ(sent.size(), 1u);
  const Json& body = *sent[0].json;
  // A blank barcode drops the key altogether instead of sending null or an empty array.
  EXPECT_FALSE(body.contains("Barcodes"));
  EXPECT_EQ(body["UnitIds"], Json::array({"birim-kg"}));
  // The form supplies a single VAT id, and it is used for both purchase and sale.
  EXPECT_EQ(body["PurchaseVatId"], body["SalesVatId"]);
  EXPECT_EQ(body["StockQuantity"], 12);
  EXPECT_EQ(body["MinStockLevel"], 0);
  // Compares the entire array, so an extra price field or a second pricing entry would fail here
  // as well.
  EXPECT_EQ(body["Pricings"], Json::array({{{"SalesPriceExcludingTax", 100.0}, {"PurchasePriceExcludingTax", 0.0}}}));

  // The catalogue finds it and the basket sells it.
  auto cubit = makeCubit();
  awaitTask(cubit->loadProductsByCategory());
  cubit->searchProducts(QStringLiteral("erik reçeli"));
  // The search waits 500 ms for typing to pause. Moving the test clock by that much sends it, and
  // the wait below covers the answer.
  clock.advance(500);
  ASSERT_TRUE(waitUntil([&] { return !cubit->state().value().isSearching; }));
  ASSERT_EQ(cubit->state().value().searchResults.size(), 1u);
  EXPECT_EQ(cubit->state().value().searchResults[0].unitName, QStringLiteral("Kilogram"));
  // Sells a fractional quantity, 0.75, of the product created with the kilogram unit.
  EXPECT_TRUE(awaitTask(cubit->addToBasketById(*created.id, 0.75)));
  EXPECT_TRUE(registered<BasketCubit>()->state().containsProduct(*created.id));
}

TEST_F(SalesTest, QuickProductRequestBodyAndFormRules) {
  const Json withBarcode =
      QuickProductRepository::buildRequest(QStringLiteral("8690000012345"), 2, QStringLiteral("Su"), QStringLiteral("kdv-1"), 5, 9.9, std::nullopt)
          .toJson();
  std::vector<std::string> keys;
  // Collects the keys in iteration order, so the comparison fixes their order as well as their
  // names. Barcodes comes last and is there only because this request has a barcode.
  for (auto it = withBarcode.begin(); it != withBarcode.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"Name", "SalesVatId", "Pricings", "Description", "Imei", "StockCode",
                                            "SerialNumber", "ExpiryDate", "PurchaseVatId", "TagIds", "CategoryIds",
                                            "Images", "UnitIds", "Files", "StockQuantity", "MinStockLevel", "Barcodes"}));
  EXPECT_EQ(withBarcode["Barcodes"], Json::array({"8690000012345"}));
  // Without a unit the list is sent empty, while an unset Description is sent as null; the two
  // kinds of absence differ in the body.
  EXPECT_EQ(withBarcode["UnitIds"], Json::array());
  EXPECT_TRUE(withBarcode["Description"].is_null());

  const auto at10 = quickProductInputFromForm("Çay", "110", QStringLiteral("kdv-10"), 10, "", "", "", std::nullopt);
  // The expected value is written as the same division, so the exact comparison does not depend on
  // 110 / 1.1 rounding to 100.
  EXPECT_EQ(at10->salesPriceExcludingTax, 110.0 / 1.1);
  EXPECT_FALSE(at10->unitIds.has_value());
  // Without a VAT rate there is nothing to take out, so the price of 50 stays 50.
  EXPECT_EQ(quickProductInputFromForm("Çay", "50", QStringLiteral("kdv-x"), std::nullopt, "", "", "", std::nullopt)->salesPriceExcludingTax, 50.0);
  // The four refusals each spoil one field: a blank name, a zero price, a price that is no number
  // and a missing VAT id. The last is refused even though a rate is given.
  EXPECT_FALSE(quickProductInputFromForm(" ", "50", QStringLiteral("kdv-1"), 1, "", "", "", std::nullopt));
  EXPECT_FALSE(quickProductInputFromForm("Çay", "0", QStringLiteral("kdv-1"), 1, "", "", "", std::nullopt));
  EXPECT_FALSE(quickProductInputFromForm("Çay", "abc", QStringLiteral("kdv-1"), 1, "", "", "", std::nullopt));
  EXPECT_FALSE(quickProductInputFromForm("Çay", "5", std::nullopt, 1, "", "", "", std::nullopt));
}

TEST_F(SalesTest, QuickProductRefusalsEndInTheirError) {
  auto quick = registered<QuickProductCubit>();
  // Nothing is scripted here, so the simulated server itself turns down the VAT id. The wording is
  // left open; it just may not be empty.
  awaitTask(quick->createQuickProduct(std::nullopt, 0, QStringLiteral("Su"), QStringLiteral("kdv-yok"), 0, 5.0, std::nullopt));
  ASSERT_EQ(quick->state().kind(), QuickProductState::Kind::error);
  EXPECT_FALSE(quick->state().message().isEmpty());
  // The status is fine but the id is a number where the result holds text. Such an answer must end
  // in the error state with the general prefix, not as a success.
  server.script(QStringLiteral("/App/Product/QuickCreateProduct"),
                ScriptedReply::respond(SimResponse::json(200, Json{{"Meta", SimResponse::meta(200, {})}, {"result", {{"id", 7}}}})));
  awaitTask(quick->createQuickProduct(std::nullopt, 0, QStringLiteral("Su"), QStringLiteral("kdv-1"), 0, 5.0, std::nullopt));
  ASSERT_EQ(quick->state().kind(), QuickProductState::Kind::error);
  EXPECT_TRUE(quick->state().message().startsWith(QStringLiteral("Beklenmeyen bir hata oluştu: ")));
}

TEST_F(SalesTest, UnitAndVatListFailures) {
  const QString unitPath = QStringLiteral("/App/Unit/ListUnit");
  const QString vatPath = QStringLiteral("/Tax/ListVat");
  // One cubit serves all the cases, so each answer must fully replace the state left by the case
  // before it.
  auto units = registered<UnitListCubit>();
  struct UnitCase {
    const char* name;
    Json body;
    UnitListState expected;
  };
  // Every body travels with HTTP status 200, so the outcome rests on the meta and the list. Status
  // 500 with an empty list shows the server's message or, without one, a fixed text, while 200
  // with an empty list is a success. Status 400 with a null message is an error even though a unit
  // came along.
  const std::vector<UnitCase> unitCases = {
      // A meta that reports an error with an empty list is a failure.
      {"error meta, empty list, message",
       {{"Meta", SimResponse::meta(500, {}, Json::array({{{"Message", "Birimler alınamadı"}}}))}, {"result", {{"units", Json::array()}}}},
       UnitListState::error(QStringLiteral("Birimler alınamadı"))},
      {"error meta, empty list", {{"Meta", SimResponse::meta(500, {})}, {"result", {{"units", Json::array()}}}},
       UnitListState::error(QStringLiteral("Birim listesi yüklenirken bir hata oluştu"))},
      {"ok, empty list", {{"Meta", SimResponse::meta(200, {})}, {"result", {{"units", Json::array()}}}},
       UnitListState::success({})},
      {"error meta, list", {{"Meta", SimResponse::meta(400, {}, Json::array({{{"Message", nullptr}}}))}, {"result", {{"units", Json::array({{{"id", "u"}, {"name", "Adet"}}})}}}},
       UnitListState::error(QStringLiteral("Bilinmeyen hata"))},
  };
  for (const auto& c : unitCases) {
    SCOPED_TRACE(c.name);
    server.script(unitPath, ScriptedReply::respond(SimResponse::json(200, c.body)));
    awaitTask(units->getUnitList());
    EXPECT_EQ(units->state(), c.expected) << units->state().toString().toStdString();
  }
  // This body has no meta and its unit has no name; it ends in the general error text instead of a
  // list.
  server.script(unitPath, ScriptedReply::respond(SimResponse::json(200, Json{{"result", {{"units", Json::array({{{"id", "u"}}})}}}})));
  awaitTask(units->getUnitList());
  EXPECT_TRUE(units->state().message().startsWith(QStringLiteral("Beklenmeyen bir hata oluştu: ")));

  auto vats = registered<VatListCubit>();
  // Holds a complete reply, not just a body, because these cases also vary the HTTP status and the
  // content type.
  struct VatCase {
    const char* name;
    ScriptedReply reply;
    QString message;
  };
  // Messages under a lower-case meta are shown even with a 503, whereas PascalCase keys end in the
  // list's fallback text despite their status of 200. A 503 without JSON gets the server error
  // text, and a status code sent as text counts as an unexpected error.
  const std::vector<VatCase> vatCases = {
      {"PascalCase keys", ScriptedReply::respond(SimResponse::json(200, Json{{"Meta", {{"StatusCode", 200}}}, {"Result", {{"vats", Json::array()}}}})),
       QStringLiteral("KDV listesi yüklenirken bir hata oluştu")},
      {"503 with meta messages", ScriptedReply::respond(SimResponse::json(503, Json{{"meta", {{"messages", Json::array({{{"message", "Bakımdayız"}}})}}}})),
       QStringLiteral("Bakımdayız")},
      {"503 without body", ScriptedReply::respond(SimResponse::raw(503, {}, "text/plain")),
       QStringLiteral("Sunucu hatası. Lütfen daha sonra tekrar deneyin.")},
      {"status as text", ScriptedReply::respond(SimResponse::json(200, Json{{"meta", {{"statusCode", "200"}}}})),
       QStringLiteral("Beklenmeyen bir hata oluştu: ")},
  };
  for (const auto& c : vatCases) {
    SCOPED_TRACE(c.name);
    server.script(vatPath, c.reply);
    awaitTask(vats->getVatList());
    ASSERT_EQ(vats->state().kind(), VatListState::Kind::error) << vats->state().toString().toStdString();
    // Compares the start only, because the unexpected-error text goes on with details after its
    // colon.
    EXPECT_TRUE(vats->state().message().startsWith(c.message)) << vats->state().message().toStdString();
  }
}

TEST_F(SalesTest, ListsWithoutAUserTokenSendNothing) {
  // The tokens must be gone before the lists are requested. Both cubits then report the missing
  // session, and the empty request lists below show that this is found before anything is sent.
  awaitTask(tokens()->clearAllTokens());
  auto vats = registered<VatListCubit>();
  auto units = registered<UnitListCubit>();
  awaitTask(vats->getVatList());
  awaitTask(units->getUnitList());
  EXPECT_EQ(vats->state(), VatListState::error(QStringLiteral("Oturum bilgisi bulunamadı. Lütfen tekrar giriş yapın.")));
  EXPECT_EQ(units->state(), UnitListState::error(QStringLiteral("Oturum bilgisi bulunamadı. Lütfen tekrar giriş yapın.")));
  EXPECT_TRUE(server.requestsTo(QStringLiteral("/Tax/ListVat")).empty());
  EXPECT_TRUE(server.requestsTo(QStringLiteral("/App/Unit/ListUnit")).empty());
}

TEST(LoadStatesTest, TextFormsAndEquality) {
  const VatItem vat{QStringLiteral("vat-1"), QStringLiteral("KDV %20"), 20};
  const UnitItem unit{QStringLiteral("unit-1"), QStringLiteral("Adet")};
  ProductDetailResult detail;
  detail.totalCount = 1;
  QuickProductResponse quick;
  quick.meta.statusCode = 200;
  // Each pair is the actual text and the expected one. Nested values are spelled through their own
  // toString, so the table fixes the wrapping and not the format of the items.
  const std::vector<std::pair<QString, QString>> cases{
      {VatListState::initial().toString(), "VatListState.initial()"},
      {VatListState::loading().toString(), "VatListState.loading()"},
      {VatListState::success({vat}).toString(), "VatListState.success(vats: [" + vat.toString() + "])"},
      {VatListState::error(QStringLiteral("olmadı")).toString(), "VatListState.error(message: olmadı)"},
      {UnitListState::initial().toString(), "UnitListState.initial()"},
      {UnitListState::loading().toString(), "UnitListState.loading()"},
      {UnitListState::success({unit, unit}).toString(),
       "UnitListState.success(units: [" + unit.toString() + ", " + unit.toString() + "])"},
      {UnitListState::success({}).toString(), "UnitListState.success(units: [])"},
      {UnitListState::error(QStringLiteral("olmadı")).toString(), "UnitListState.error(message: olmadı)"},
      {ProductDetailState::initial().toString(), "ProductDetailState.initial()"},
      {ProductDetailState::loading().toString(), "ProductDetailState.loading()"},
      {ProductDetailState::success(detail).toString(), "ProductDetailState.success(result: " + detail.toString() + ")"},
      {ProductDetailState::error(QStringLiteral("olmadı")).toString(), "ProductDetailState.error(message: olmadı)"},
      {QuickProductState::initial().toString(), "QuickProductState.initial()"},
      {QuickProductState::loading().toString(), "QuickProductState.loading()"},
      {QuickProductState::success(quick).toString(), "QuickProductState.success(response: " + quick.toString() + ")"},
      {QuickProductState::error(QStringLiteral("olmadı")).toString(), "QuickProductState.error(message: olmadı)"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);

  // A state is its kind with its value or message; nothing else tells two apart.
  EXPECT_EQ(VatListState::loading(), VatListState::loading());
  EXPECT_NE(VatListState::initial(), VatListState::loading());
  EXPECT_NE(UnitListState::success({}), UnitListState::success({unit}));
  // An empty successful list is a finished load and must stay distinct from a list that was never
  // requested.
  EXPECT_NE(UnitListState::success({}), UnitListState::initial());
  EXPECT_EQ(ProductDetailState::success(detail), ProductDetailState::success(detail));
  EXPECT_NE(ProductDetailState::error(QStringLiteral("a")), ProductDetailState::error(QStringLiteral("b")));
  EXPECT_EQ(QuickProductState::success(quick).response(), quick);
  // Reading a value that does not belong to the kind is allowed: it yields an empty result, an
  // empty list or an empty message, as these last checks show.
  EXPECT_FALSE(QuickProductState::error(QStringLiteral("a")).response());
  EXPECT_FALSE(ProductDetailState::loading().result());
  EXPECT_TRUE(VatListState::error(QStringLiteral("a")).vats().empty());
  EXPECT_EQ(UnitListState::error(QStringLiteral("a")).message(), QStringLiteral("a"));
  EXPECT_TRUE(UnitListState::success({unit}).message().isEmpty());
}

TEST(KeyboardCubitTest, SwitchesOnceAndKeepsTheTextInputType) {
  KeyboardCubit keyboard;
  int changes = 0;
  // Counts emitted changes, which the state alone would not reveal: a repeated call could emit
  // again and still leave the same state.
  QObject::connect(&keyboard, &CubitCore::stateChanged, [&] { ++changes; });
  keyboard.disableKeyboard();
  EXPECT_EQ(changes, 0);
  // No input type is set until the keyboard has been enabled for the first time.
  EXPECT_FALSE(keyboard.state().keyboardType.has_value());
  keyboard.enableKeyboard();
  keyboard.enableKeyboard();
  EXPECT_EQ(changes, 1);
  keyboard.disableKeyboard();
  keyboard.disableKeyboard();
  // One change came from the first enable and one from the first disable; the repeated calls added
  // none.
  EXPECT_EQ(changes, 2);
  // Disabling keeps the type that enabling set, so this state differs from the initial one.
  EXPECT_EQ(keyboard.state().keyboardType, KeyboardState::InputType::text);
}

}  // namespace
}  // namespace oklavo::sales_test
