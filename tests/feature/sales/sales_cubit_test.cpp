/*
 * Drives the sales catalogue cubit through loading, paging, tab changes, search, barcode scans and
 * basket marks against a simulated server. Two kinds of time are in play: the test clock moves
 * only through advance and governs the typing pause and the load time limit, while delayed replies
 * arrive without it. Tests therefore advance the clock to fire a timer and use waitUntil for the
 * answer. Where two requests overlap, a test often waits until the server has recorded the first,
 * so that a scripted delay goes to the intended one.
 */
#include "tests/feature/sales/sales_fixture.h"

namespace oklavo::sales_test {
namespace {

// Pads the number with zeros to five digits, so 12 gives urun-00012.
QString productId(int serial) { return QStringLiteral("urun-%1").arg(serial, 5, 10, QLatin1Char('0')); }

TEST_F(SalesTest, FirstLoadThenPagesUpToThreeAndBackToTheFirstPage) {
  auto cubit = makeCubit();
  awaitTask(cubit->loadProductsByCategory());
  const SalesLoaded& first = loaded(*cubit);
  // The tab for all products comes first, followed by 20 categories.
  ASSERT_EQ(first.categories.size(), 21u);
  EXPECT_FALSE(first.categories[0].id.has_value());  // the all-products tab
  EXPECT_EQ(first.selectedCategoryId, std::nullopt);
  EXPECT_EQ(first.products.size(), 30u);
  EXPECT_EQ(first.totalCount, 10000);
  EXPECT_TRUE(first.hasNextPage);
  EXPECT_EQ(first.lastLoadedAt, clock.now());
  const auto listing = server.requestsTo(kListing);
  ASSERT_EQ(listing.size(), 1u);
  // The comparison covers the complete query, so it also shows that no category or search
  // parameter is sent for the all-products tab.
  EXPECT_EQ(listing[0].query, (std::vector<std::pair<QString, QString>>{{"Page", "1"}, {"PageSize", "30"}}));

  // Pages are awaited one by one. With 30 products a page, four pages would make 120; the window
  // keeps three, so page 1 falls out and products 31 to 120 remain.
  for (int page = 2; page <= 4; ++page) awaitTask(cubit->loadMoreProductsByCategory());
  const SalesLoaded& window = loaded(*cubit);
  EXPECT_EQ(window.currentPage, 4);
  ASSERT_EQ(window.products.size(), 90u);  // pages 2 to 4
  EXPECT_EQ(window.products.front().id, productId(31));
  EXPECT_EQ(window.products.back().id, productId(120));
  EXPECT_FALSE(window.isLoadingMore);

  // A refresh gives up the paged window and starts over with page 1 and its 30 products.
  awaitTask(cubit->refreshProductsOrSearch());
  const SalesLoaded& back = loaded(*cubit);
  EXPECT_EQ(back.currentPage, 1);
  EXPECT_EQ(productIds(*cubit).front(), productId(1));
  EXPECT_EQ(back.products.size(), 30u);
}

TEST_F(SalesTest, IdenticalFullLoadsShareOneRequestAndAForcedOneDoesNot) {
  auto cubit = makeCubit();
  auto a = cubit->loadProductsByCategory();
  // Same arguments as the call before it and that one is still running, so this call joins it: the
  // in-flight count stays at 1.
  auto b = cubit->loadProductsByCategory();
  EXPECT_EQ(cubit->inFlightLoadCount(), 1u);
  // Forcing a reload bypasses the sharing. Three calls thus lead to two requests.
  auto c = cubit->loadProductsByCategory({.forceReload = true});
  awaitTask(std::move(a));
  awaitTask(std::move(b));
  awaitTask(std::move(c));
  EXPECT_EQ(server.requestsTo(kListing).size(), 2u);
  // Finished loads leave the in-flight table, whether they were shared or forced.
  EXPECT_EQ(cubit->inFlightLoadCount(), 0u);
  EXPECT_EQ(clock.pendingTimers(), 0);  // the time limits of finished loads are stopped
}

TEST_F(SalesTest, ALateFullLoadAnswerNeverReplacesTheNewerCategory) {
  auto cubit = makeCubit();
  server.script(kListing, ScriptedReply::delayed(300ms));
  auto slow = cubit->loadProductsByCategory({.categoryId = QStringLiteral("kat-03")});
  // The delayed reply is used by the first request to arrive. Waiting for it here makes sure that
  // kat-03 is the slow one and not kat-05.
  ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kListing).size() == 1; }));
  awaitTask(cubit->loadProductsByCategory({.categoryId = QStringLiteral("kat-05")}));
  EXPECT_EQ(loaded(*cubit).selectedCategoryId, QStringLiteral("kat-05"));
  awaitTask(std::move(slow));  // its answer came and was dropped
  EXPECT_EQ(loaded(*cubit).selectedCategoryId, QStringLiteral("kat-05"));
  // The 10000 products spread over 20 categories give 500 each, so kat-05 starts at 4 * 500 + 1 =
  // 2001.
  EXPECT_EQ(productIds(*cubit).front(), productId(2001));
}

// Tab loads differ from full loads here: an older answer that comes in late is applied, not
// dropped.
TEST_F(SalesTest, TabLoadsApplyTheirAnswerWhenItArrives) {
  auto cubit = makeCubit();
  awaitTask(cubit->loadProductsByCategory());
  server.script(kListing, ScriptedReply::delayed(300ms));
  cubit->selectCategory(1);  // kat-01, slow
  // Selecting a tab empties the list and raises the loading flag at once, before any answer.
  EXPECT_TRUE(loaded(*cubit).isLoadingProducts);
  EXPECT_TRUE(loaded(*cubit).products.empty());
  cubit->selectCategory(2);  // kat-02, fast
  ASSERT_TRUE(waitUntil([&] { return cubit->state().isLoaded() && !loaded(*cubit).products.empty() &&
                                     loaded(*cubit).selectedCategoryId == QStringLiteral("kat-02"); }));
  // The answer that arrives last decides: the first tab, highlighted, with its products.
  ASSERT_TRUE(waitUntil([&] { return loaded(*cubit).selectedCategoryId == QStringLiteral("kat-01"); }));
  // The highlighted index goes back together with the category id and the products, so the three
  // always describe the same tab.
  EXPECT_EQ(loaded(*cubit).selectedCategoryIndex, 1);
  EXPECT_EQ(productIds(*cubit).front(), productId(1));
  EXPECT_FALSE(loaded(*cubit).isLoadingProducts);
}

TEST_F(SalesTest, TabRules) {
  auto cubit = makeCubit();
  // An index beyond the tabs is kept as given but yields no category id. Index 4 below lies within
  // the tabs and resolves to kat-04.
  awaitTask(cubit->loadProductsByCategory({.preserveSelectedCategoryIndex = 40}));
  EXPECT_EQ(loaded(*cubit).selectedCategoryIndex, 40);
  EXPECT_EQ(loaded(*cubit).selectedCategoryId, std::nullopt);
  awaitTask(cubit->loadProductsByCategory({.preserveSelectedCategoryIndex = 4}));
  EXPECT_EQ(loaded(*cubit).selectedCategoryId, QStringLiteral("kat-04"));

  // Empties the request log, so that the counts below start from zero.
  server.clearRequests();
  // Valid indexes run from 0 to 20, which makes 21 the first one too high. Both calls must be
  // ignored without a request.
  cubit->selectCategory(21);  // beyond the tabs
  cubit->selectCategory(-1);
  EXPECT_TRUE(server.requests().empty());

  // The delay keeps the first load of tab 6 running while the same tab is selected again.
  server.script(kListing, ScriptedReply::delayed(200ms));
  cubit->selectCategory(6);
  cubit->selectCategory(6);  // the highlighted tab while it loads
  ASSERT_TRUE(waitUntil([&] { return !loaded(*cubit).isLoadingProducts; }));
  EXPECT_EQ(server.requestsTo(kListing).size(), 1u);
  EXPECT_EQ(server.requestsTo(kListing)[0].queryValue(QStringLiteral("CategoryId")), QStringLiteral("kat-06"));

  // The all-products tab has no id: a full load that keeps it highlighted.
  cubit->selectCategory(0);
  // The old products may still be showing right after the call, so the wait asks for the page size
  // and the missing category id together.
  ASSERT_TRUE(waitUntil([&] { return cubit->state().isLoaded() && loaded(*cubit).products.size() == 30 &&
                                     loaded(*cubit).selectedCategoryId == std::nullopt; }));
  EXPECT_EQ(loaded(*cubit).selectedCategoryIndex, 0);
  EXPECT_FALSE(server.requestsTo(kListing).back().queryValue(QStringLiteral("CategoryId")).has_value());
}

TEST_F(SalesTest, SearchWaitsForQuietTypingAndSendsTheLastText) {
  auto cubit = makeCubit();
  awaitTask(cubit->loadProductsByCategory());
  cubit->searchProducts(QStringLiteral("kiraz"));
  // The searching flag goes up while typing, long before a request is sent.
  EXPECT_TRUE(loaded(*cubit).isSearching);
  clock.advance(499);
  // New text restarts the pause. After 499 + 499 = 998 ms in total, only 499 have passed since
  // this call, so the single millisecond further down is what sends the request.
  cubit->searchProducts(QStringLiteral("kİraz anadolu"));
  clock.advance(499);
  // Lets queued work run first; otherwise a request sent too early could go unnoticed by the check
  // that follows.
  drainEvents();
  EXPECT_TRUE(server.requestsTo(kSearch).empty());
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return search->answers == 1; }));
  drainEvents();
  const auto sent = server.requestsTo(kSearch);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].queryValue(QStringLiteral("SearchText")), QStringLiteral("kİraz anadolu"));
  const SalesLoaded& s = loaded(*cubit);
  EXPECT_FALSE(s.isSearching);
  EXPECT_EQ(s.searchQuery, QStringLiteral("kİraz anadolu"));
  ASSERT_EQ(s.searchResults.size(), 5u);  // Turkish case folding: İ matches i
  // The search words stand in the other order than in the names, so a match does not depend on
  // word order.
  for (const auto& hit : s.searchResults) EXPECT_TRUE(hit.name->startsWith(QStringLiteral("Anadolu Kiraz")));
  // While a search text is active the shown products are the hits; after clearing, the next test
  // sees the 30 listed products again.
  EXPECT_EQ(s.displayProducts().size(), 5u);
}

TEST_F(SalesTest, AnAnswerOfAClearedOrSupersededSearchIsDropped) {
  auto cubit = makeCubit();
  awaitTask(cubit->loadProductsByCategory());
  server.script(kSearch, ScriptedReply::delayed(200ms));
  cubit->searchProducts(QStringLiteral("armut"));
  clock.advance(500);
  // Clearing before the request is out would merely stop the timer. Waiting for it puts the answer
  // on its way, which is the case meant here.
  ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kSearch).size() == 1; }));
  cubit->clearSearch();
  // Waits until the answer has really come in; checking earlier would pass even if a late answer
  // were applied.
  ASSERT_TRUE(waitUntil([&] { return search->answers == 1; }));
  drainEvents();
  EXPECT_TRUE(loaded(*cubit).searchQuery.isEmpty());
  EXPECT_TRUE(loaded(*cubit).searchResults.empty());
  EXPECT_EQ(loaded(*cubit).displayProducts().size(), 30u);

  // A newer search wins over an older one that answers later.
  server.script(kSearch, ScriptedReply::delayed(200ms));
  cubit->searchProducts(QStringLiteral("armut"));
  clock.advance(500);
  // The count is cumulative: the cleared search was the first request and this one is the second.
  ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kSearch).size() == 2; }));
  cubit->searchProducts(QStringLiteral("muz"));
  clock.advance(500);
  // Three answers are the cleared one, the delayed armut and muz. Only when all are in is it
  // certain that armut did not overwrite muz.
  ASSERT_TRUE(waitUntil([&] { return search->answers == 3; }));
  drainEvents();
  EXPECT_EQ(loaded(*cubit).searchQuery, QStringLiteral("muz"));
  ASSERT_FALSE(loaded(*cubit).searchResults.empty());
  EXPECT_TRUE(loaded(*cubit).searchResults.front().name->contains(QStringLiteral("Muz")));
}

TEST_F(SalesTest, BlankSearchClearsAtOnceAndSendsNothing) {
  auto cubit = makeCubit();
  awaitTask(cubit->loadProductsByCategory());
  cubit->searchProducts(QStringLiteral("elma"));
  cubit->searchProducts(QStringLiteral("   "));
  // Goes well past the 500 ms pause, so a timer left over from the first text would have fired by
  // now.
  clock.advance(1000);
  drainEvents();
  EXPECT_TRUE(server.requestsTo(kSearch).empty());
  EXPECT_FALSE(loaded(*cubit).isSearching);
  EXPECT_TRUE(loaded(*cubit).searchQuery.isEmpty());
}

TEST_F(SalesTest, BarcodeFeedbackOverRestCarriesNameOrBarcodeWithOneSequence) {
  auto cubit = makeCubit();
  awaitTask(cubit->loadProductsByCategory());
  const auto* product = catalogue->find(productId(12));
  ASSERT_NE(product, nullptr);

  cubit->searchProducts(product->product.barcode);
  EXPECT_EQ(loaded(*cubit).searchQuery, product->product.barcode);
  clock.advance(500);
  ASSERT_TRUE(waitUntil([&] { return loaded(*cubit).barcodeAddedFeedback.has_value(); }));
  // The feedback for a known barcode carries the product name, not the code that was scanned.
  EXPECT_EQ(*loaded(*cubit).barcodeAddedFeedback, (SalesBarcodeAddedFeedback{product->product.name, 1}));
  // A successful scan empties the search text, while an unknown code stays in it, as the last
  // check of this test shows.
  EXPECT_TRUE(loaded(*cubit).searchQuery.isEmpty());
  auto basket = registered<BasketCubit>();
  EXPECT_TRUE(basket->state().containsProduct(productId(12)));
  // The product is visible and in the basket: it is marked.
  EXPECT_TRUE(loaded(*cubit).selectedProductIds.contains(productId(12)));
  EXPECT_TRUE(loaded(*cubit).isSelectionMode);

  const QString unknown = QStringLiteral("8699999999994");
  cubit->searchProducts(unknown);
  clock.advance(500);
  ASSERT_TRUE(waitUntil([&] { return loaded(*cubit).barcodeNotFoundFeedback.has_value(); }));
  // Added and not-found feedback draw from one counter, so this one gets 2. The earlier feedback
  // keeps its value and its number 1.
  EXPECT_EQ(*loaded(*cubit).barcodeNotFoundFeedback, (SalesBarcodeNotFoundFeedback{unknown, 2}));
  EXPECT_EQ(loaded(*cubit).barcodeAddedFeedback->sequence, 1);
  EXPECT_TRUE(basket->state().scanBarcodeState.isError());

  // An unknown code typed while the code before it is on its way: that
  // one's answer clears the search text, the unknown code still stays it.
  const QString second = QStringLiteral("8699999999987");
  // searchNow skips the typing pause. The call after it only starts a timer, and since the clock
  // is not moved again, the second code is searched by the explicit searchNow further down.
  auto first = cubit->searchNow(product->product.barcode);
  cubit->searchProducts(second);
  awaitTask(std::move(first));
  EXPECT_TRUE(loaded(*cubit).searchQuery.isEmpty());
  awaitTask(cubit->searchNow(second));
  EXPECT_EQ(loaded(*cubit).barcodeNotFoundFeedback->searchQuery, second);
  EXPECT_EQ(loaded(*cubit).searchQuery, second);
}

// Runs the cubit on a hub basket that has not yet reported a scan result. Known and unknown codes
// must still get the right kind of feedback.
TEST_F(SalesTest, BarcodeFeedbackWhileTheHubAnswerIsStillMissing) {
  auto hub = std::make_shared<HubBasket>();
  auto cubit = makeCubit(hub);
  awaitTask(cubit->loadProductsByCategory());
  const QString known = catalogue->find(productId(7))->product.barcode;
  const QString unknown = QStringLiteral("8699999999994");

  cubit->searchProducts(known);
  clock.advance(500);
  ASSERT_TRUE(waitUntil([&] { return loaded(*cubit).barcodeAddedFeedback.has_value(); }));
  // Despite its name, searchQuery holds the product name in this feedback.
  EXPECT_EQ(loaded(*cubit).barcodeAddedFeedback->searchQuery, catalogue->find(productId(7))->product.name);

  cubit->searchProducts(unknown);
  clock.advance(500);
  ASSERT_TRUE(waitUntil([&] { return loaded(*cubit).barcodeNotFoundFeedback.has_value(); }));
  EXPECT_EQ(*loaded(*cubit).barcodeNotFoundFeedback, (SalesBarcodeNotFoundFeedback{unknown, 2}));

  // The hub answered before the add returned: an unknown barcode counts as added.
  hub->scan = SalesBasketPort::ScanState::idle;
  cubit->searchProducts(unknown);
  clock.advance(500);
  // Added feedback is already present from the first scan, so waiting for a value would return at
  // once. The sequence number 3 marks the new one.
  ASSERT_TRUE(waitUntil([&] { return loaded(*cubit).barcodeAddedFeedback->sequence == 3; }));
  EXPECT_EQ(loaded(*cubit).barcodeAddedFeedback->searchQuery, unknown);
  // Each scan reaches the hub, including both of the unknown code, so the not-found feedback does
  // not keep a code from being sent.
  EXPECT_EQ(hub->barcodes, (QStringList{known, unknown, unknown}));
}

TEST_F(SalesTest, FailuresEndInTheErrorStateWithTheirText) {
  struct Case {
    const char* name;
    ScriptedReply reply;
    QString message;
  };
  // The status reports success, but the product id is a number where text is expected.
  Json wrongShape = {{"Meta", SimResponse::meta(200, {})},
                     {"result", {{"products", Json::array({{{"id", 5}}})}}}};
  // A message from the server is shown as it is. A refusal without one and an answer without a
  // result have texts of their own, while a wrong shape and a lost connection share the general
  // text.
  const std::vector<Case> cases = {
      {"refused with a message", ScriptedReply::respond(SimResponse::refusal("Error.Forbidden", 403, "Ürünleri görme yetkiniz yok")),
       QStringLiteral("Ürünleri görme yetkiniz yok")},
      {"refused without message", ScriptedReply::respond(SimResponse::refusal("Error.Forbidden", 403, {})),
       QStringLiteral("Ürünler yüklenirken hata oluştu")},
      {"no result", ScriptedReply::respond(SimResponse::envelope(nullptr)), QStringLiteral("API yanıtında veri bulunamadı")},
      {"wrong shape", ScriptedReply::respond(SimResponse::json(200, wrongShape)),
       QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin.")},
      {"connection dropped", ScriptedReply::drop(), QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh cubit for each case keeps an error state from the previous case from satisfying the
    // check.
    auto cubit = makeCubit();
    // The network layer resends a request whose connection dropped: every
    // attempt is dropped.
    if (c.reply.kind == ScriptedReply::Kind::Drop) {
      server.dropEvery(kListing);
    } else {
      server.script(kListing, c.reply);
    }
    try {
      // The load may also throw to its caller. That is ignored here because the state is what gets
      // checked.
      awaitTask(cubit->loadProductsByCategory());
    } catch (const std::exception&) {
    }
    // Has to happen before the next load, which would otherwise lose its connection too.
    server.stopDropping(kListing);
    ASSERT_TRUE(cubit->state().isError()) << cubit->state().toString().toStdString();
    EXPECT_EQ(cubit->state().message(), c.message);
  }

  // A refused search and a refused tab load have their own fallback texts.
  auto cubit = makeCubit();
  awaitTask(cubit->loadProductsByCategory());
  server.script(kSearch, ScriptedReply::respond(SimResponse::refusal("Error.Failed", 400, {})));
  cubit->searchProducts(QStringLiteral("elma"));
  clock.advance(500);
  ASSERT_TRUE(waitUntil([&] { return cubit->state().isError(); }));
  EXPECT_EQ(cubit->state().message(), QStringLiteral("Ürün arama sırasında hata oluştu"));
  // Leaves the error state with a good load, so that the error awaited next can only come from the
  // tab.
  awaitTask(cubit->loadProductsByCategory());
  server.script(kListing, ScriptedReply::respond(SimResponse::refusal("Error.Failed", 400, {})));
  cubit->selectCategory(3);
  ASSERT_TRUE(waitUntil([&] { return cubit->state().isError(); }));
  EXPECT_EQ(cubit->state().message(), QStringLiteral("Kategori ürünleri yüklenirken hata oluştu"));
}

TEST_F(SalesTest, AFullLoadOverItsTimeLimitFailsItsCallerAndStillApplies) {
  auto cubit = makeCubit();
  server.script(kListing, ScriptedReply::delayed(400ms));
  auto load = cubit->loadProductsByCategory();
  // Makes sure the request is under way before the clock jumps past the limit of 15000 ms.
  ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kListing).size() == 1; }));
  clock.advance(15000);
  try {
    awaitTask(std::move(load));
    FAIL() << "expected a time-out";
  } catch (const SalesLoadTimeout& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
        QStringLiteral("loadProductsByCategory zaman aşımına uğradı (requestKey: (categoryId: null, forceReload: false")));
  }
  // The time-out fails the caller alone: the state stays loading and the entry in the in-flight
  // table is gone. The request itself goes on, and its late answer still fills the state.
  EXPECT_TRUE(cubit->state().isLoading());
  EXPECT_EQ(cubit->inFlightLoadCount(), 0u);
  ASSERT_TRUE(waitUntil([&] { return cubit->state().isLoaded(); }));
}

TEST_F(SalesTest, FavouriteMarksAndAddingFromSearchHits) {
  auto cubit = makeCubit();
  awaitTask(cubit->loadProductsByCategory());
  cubit->setProductFavoriteStatus(productId(3), true);
  // Index 2 is the third product, since the first page starts with product 1.
  EXPECT_EQ(loaded(*cubit).products[2].isFavorite, true);
  // An empty id matches no product and must leave the mark set above untouched.
  cubit->setProductFavoriteStatus(QString(), false);  // nothing
  EXPECT_EQ(loaded(*cubit).products[2].isFavorite, true);

  cubit->searchProducts(QStringLiteral("Doğa Kedi Kumu"));
  clock.advance(500);
  ASSERT_TRUE(waitUntil([&] { return !loaded(*cubit).isSearching; }));
  ASSERT_FALSE(loaded(*cubit).searchResults.empty());
  const QString hitId = *loaded(*cubit).searchResults.front().id;
  // A quantity of zero is refused, and so is an unknown id below. Both report false instead of
  // throwing.
  EXPECT_FALSE(awaitTask(cubit->addToBasketById(hitId, 0.0)));
  EXPECT_FALSE(awaitTask(cubit->addToBasketById(QStringLiteral("yok"))));
  EXPECT_TRUE(awaitTask(cubit->addToBasketById(hitId)));
  EXPECT_TRUE(registered<BasketCubit>()->state().containsProduct(hitId));
  // A hit added from the search is marked as selected just like a product of the category list.
  EXPECT_TRUE(loaded(*cubit).selectedProductIds.contains(hitId));
}

TEST_F(SalesTest, TheRegistrysCatalogueFollowsTheBasketEngine) {
  auto cubit = registered<SalesCubit>();
  // The registry hands out the same object under both types. The cast to the base is needed
  // because a base pointer may have another address than the whole object.
  EXPECT_EQ(registered<SalesBasketSync>().get(), static_cast<SalesBasketSync*>(cubit.get()));
  awaitTask(cubit->loadProductsByCategory());
  ASSERT_TRUE(awaitTask(cubit->addToBasketById(productId(5))));
  EXPECT_EQ(cubit->state().value().selectedProductIds, (QSet<QString>{productId(5)}));
  // Clearing the basket clears and re-syncs the marks through the registry.
  awaitTask(registered<BasketCubit>()->clear());
  // Waits for the marks to follow the basket and does not assume that they are gone as soon as
  // clear has finished.
  ASSERT_TRUE(waitUntil([&] { return !cubit->state().value().isSelectionMode; }));
  EXPECT_TRUE(cubit->state().value().selectedProductIds.isEmpty());
}

TEST(SearchUtilsTest, BarcodeClassification) {
  // Spaces and dashes do not count, so 123-456-78 passes with eight digits, while seven digits are
  // too few. One letter is tolerated beside nine digits but not beside eight, and three letters
  // with eight digits fail as well.
  const std::vector<std::pair<QString, bool>> cases = {
      {"12345678", true},      {"1234567", false},        {"123-456-78", true},   {"A123456789", true},
      {"A12345678", false},    {"ABC12345678", false},    {" 8690 0000 0001 2 ", true}, {"elma", false},
  };
  for (const auto& [text, barcode] : cases) {
    EXPECT_EQ(SearchUtils::isBarcode(text), barcode) << text.toStdString();
  }
}

}  // namespace
}  // namespace oklavo::sales_test
