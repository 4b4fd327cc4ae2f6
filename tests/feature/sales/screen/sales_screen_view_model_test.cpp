// The sales screen's view model through the registry against the simulated
// back-end: the first load, taps on tiles and search rows filling the basket,
// the search field's rules, barcode feedback, the weight picker for weighed
// products, load-more in the 3-page window, the favourite from the detail,
// the basket emptied and the tablet's right panel.

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <memory>

#include "feature/sales/util/weight_dialog_policy.h"
#include "feature/sales/view/product_detail_view_model.h"
#include "core/barcode/barcode_input_dispatcher.h"
#include "tests/feature/sales/screen/sales_screen_fixture.h"

namespace oklavo::sales_screen_test {
namespace {

using Role = SalesProductListModel::Role;

TEST_F(SalesScreenTest, FirstLoadShowsTheCatalogueAndTheEmptyBasket) {
  auto& vm = open(390);
  EXPECT_EQ(vm.catalogueKind(), QStringLiteral("loaded"));
  EXPECT_EQ(vm.contentKind(), QStringLiteral("products_loaded"));
  EXPECT_GE(vm.categories().size(), qsizetype(sim::SimCatalogue::kCategoryCount));
  EXPECT_EQ(vm.products()->count(), SalesCubit::kPageSize);
  EXPECT_TRUE(vm.rightPanelReady());
  EXPECT_EQ(vm.basketCount(), 0);
  EXPECT_EQ(vm.bottomBarLabel(), QStringLiteral("Sepete Git"));
  EXPECT_FALSE(vm.searchActive());
  // Prices in the Turkish form.
  EXPECT_TRUE(role(0, Role::PriceTextRole).toString().startsWith(QStringLiteral("₺")));
  EXPECT_TRUE(role(0, Role::PriceTextRole).toString().contains(QLatin1Char(',')));
  EXPECT_EQ(vm.gridColumns(), 2);
  vm.setScreenWidth(601);
  EXPECT_EQ(vm.gridColumns(), 5);
}

TEST_F(SalesScreenTest, TappingTilesFillsTheBasketAndRedrawsOnlyThatTile) {
  auto& vm = open(390);
  openPieceCategory();
  QSignalSpy changed(vm.products(), &QAbstractItemModel::dataChanged);
  vm.tapProduct(0, false);
  ASSERT_TRUE(settle([] { return basket()->state().items.size() == 1; }));
  ASSERT_TRUE(settle([&] { return role(0, Role::QuantityRole).toDouble() == 1.0; }, 5s));
  for (const auto& call : changed) EXPECT_EQ(call.at(0).value<QModelIndex>().row(), 0);
  EXPECT_EQ(vm.basketCount(), 1);
  EXPECT_EQ(role(1, Role::QuantityRole).toDouble(), 0.0);

  vm.tapProduct(0, false);
  ASSERT_TRUE(settle([&] { return role(0, Role::QuantityRole).toDouble() == 2.0; }, 10s));
  EXPECT_EQ(role(0, Role::StepperTextRole).toString(), QStringLiteral("2"));
  vm.tapProduct(3, false);
  ASSERT_TRUE(settle([] { return basket()->state().items.size() == 2; }, 10s));
  ASSERT_TRUE(settle([&] { return vm.basketCount() == 3; }, 5s));

  // The stepper's minus takes one off.
  vm.decrementProduct(0, false);
  ASSERT_TRUE(settle([&] { return role(0, Role::QuantityRole).toDouble() == 1.0; }, 5s));
}

TEST_F(SalesScreenTest, SearchFieldRules) {
  auto& vm = open(390);
  QSignalSpy reset(&vm, &SalesScreenViewModel::searchTextReset);
  vm.searchTextChanged(QStringLiteral("a"));
  EXPECT_EQ(vm.searchQuery(), QString());
  EXPECT_TRUE(vm.categories().size() > 0);

  vm.searchTextChanged(QStringLiteral("  Anadolu "));
  EXPECT_EQ(vm.searchQuery(), QStringLiteral("Anadolu"));
  EXPECT_TRUE(vm.searchActive());
  EXPECT_EQ(vm.contentKind(), QStringLiteral("product_loading"));
  ASSERT_TRUE(runSearch());
  EXPECT_EQ(vm.contentKind(), QStringLiteral("products_loaded"));
  ASSERT_GT(vm.products()->count(), 0);
  EXPECT_TRUE(role(0, Role::NameRole).toString().contains(QStringLiteral("Anadolu")));

  // Back to one character keeps the search and its hits.
  vm.searchTextChanged(QStringLiteral("A"));
  EXPECT_EQ(vm.searchQuery(), QStringLiteral("Anadolu"));

  // A search row's tap adds through the basket (a product sold by the piece).
  const sim::SimCatalogueProduct* pieceProduct = nullptr;
  for (const auto* p : catalogue->listing(std::nullopt)) {
    if (!WeightDialogPolicy::shouldOpen(p->product.unit)) {
      pieceProduct = p;
      break;
    }
  }
  ASSERT_NE(pieceProduct, nullptr);
  vm.searchTextChanged(pieceProduct->product.name);
  ASSERT_TRUE(runSearch());
  int piece = 0;
  while (piece < vm.products()->count() && WeightDialogPolicy::shouldOpen(role(piece, Role::SearchUnitLabelRole).toString())) ++piece;
  ASSERT_LT(piece, vm.products()->count());
  vm.tapProduct(piece, true);
  ASSERT_TRUE(settle([] { return basket()->state().items.size() == 1; }, 10s));
  ASSERT_TRUE(settle([&] { return role(piece, Role::InBasketRole).toBool(); }, 5s));
  // In the basket, a tap on the row steps it up.
  vm.tapProduct(piece, true);
  ASSERT_TRUE(settle([&] { return role(piece, Role::SearchQuantityTextRole).toString() == QStringLiteral("2"); }, 5s));

  // No hits.
  vm.searchTextChanged(QStringLiteral("zzqx"));
  ASSERT_TRUE(runSearch());
  EXPECT_EQ(vm.products()->count(), 0);
  EXPECT_EQ(vm.emptyTitle(), QStringLiteral("\"zzqx\" için sonuç bulunamadı"));
  EXPECT_EQ(vm.emptySubtitle(), QStringLiteral("Başka bir arama terimi deneyin"));

  // Blanks only clear the search; the clear button empties the field.
  vm.searchTextChanged(QStringLiteral("   "));
  EXPECT_FALSE(vm.searchActive());
  vm.searchTextChanged(QStringLiteral("Anadolu"));
  vm.clearSearch();
  EXPECT_FALSE(vm.searchActive());
  ASSERT_FALSE(reset.isEmpty());
  EXPECT_EQ(reset.last().at(0).toString(), QString());
  EXPECT_EQ(vm.emptyTitle(), QStringLiteral("Bu kategoride ürün bulunamadı"));
}

TEST_F(SalesScreenTest, InitialSearchRunsAfterTheFirstLoadOnPhones) {
  auto& vm = open(390, QStringLiteral("  Anadolu  "));
  EXPECT_EQ(vm.searchQuery(), QStringLiteral("Anadolu"));
  ASSERT_TRUE(runSearch());
  EXPECT_GT(vm.products()->count(), 0);
}

TEST_F(SalesScreenTest, ScannedBarcodesGiveAToastOrTheNotFoundDialog) {
  auto& vm = open(390);
  QSignalSpy toasts(&vm, &SalesScreenViewModel::toastShown);
  QSignalSpy dialogs(&vm, &SalesScreenViewModel::productNotFoundRequested);
  QSignalSpy quickAdd(&vm, &SalesScreenViewModel::quickAddRequested);
  const auto* product = catalogue->listing(std::nullopt).at(5);

  vm.applyScannedBarcode(product->product.barcode);
  ASSERT_TRUE(runSearch());
  ASSERT_TRUE(waitUntil([&] { return toasts.count() == 1; }, 10s));
  EXPECT_EQ(toasts.at(0).at(0).toString(), product->product.name + QStringLiteral(" sepete eklendi"));
  EXPECT_EQ(basket()->state().items.size(), 1u);

  const QString unknown = QStringLiteral("8699999999994");
  vm.applyScannedBarcode(unknown);
  ASSERT_TRUE(runSearch());
  ASSERT_TRUE(waitUntil([&] { return dialogs.count() == 1; }, 10s));
  EXPECT_EQ(dialogs.at(0).at(0).toString(), QStringLiteral("Ürün Bulunamadı"));
  EXPECT_TRUE(basket()->isBarcodeNotFoundDialogOpen());

  // A second failure while the dialog is open opens no second one.
  vm.applyScannedBarcode(QStringLiteral("8699999999987"));
  ASSERT_TRUE(runSearch());
  drainEvents();
  EXPECT_EQ(dialogs.count(), 1);

  const QString barcode = basket()->lastScannedBarcode().value_or(QString());
  EXPECT_TRUE(dialogs.at(0).at(1).toString().startsWith(unknown) || dialogs.at(0).at(1).toString().startsWith(barcode));
  EXPECT_TRUE(dialogs.at(0).at(1).toString().endsWith(
      QStringLiteral(" barkod numaralı ürün ekli değil, eklemek istiyor musunuz?")));
  // "Ürün Ekle" opens the quick-add with the scanned barcode.
  vm.productNotFoundClosed(true);
  EXPECT_FALSE(basket()->isBarcodeNotFoundDialogOpen());
  ASSERT_EQ(quickAdd.count(), 1);
  EXPECT_EQ(quickAdd.at(0).at(0).toString(), barcode);
}

// A scanner typing into the focused search field: the field holds the whole
// code and its Enter adds it once; what the key listener cut from the same
// keys (only the tail after a pause under load) is not searched as well.
TEST_F(SalesScreenTest, AScanIntoTheFocusedFieldGoesInOnceByTheFieldsEnter) {
  auto& vm = open(390);
  QSignalSpy dialogs(&vm, &SalesScreenViewModel::productNotFoundRequested);
  const auto* product = catalogue->listing(std::nullopt).at(5);
  const QString code = product->product.barcode;
  vm.searchFocusChanged(true);
  vm.searchTextChanged(code);
  BarcodeInputDispatcher::instance().dispatch(code.right(8));
  vm.searchSubmitted(code);
  ASSERT_TRUE(waitUntil([&] { return basket()->state().getProductQuantity(product->product.id) == 1.0; }, 10s));
  clock.advance(1000);
  drainEvents();
  EXPECT_EQ(basket()->state().items.size(), 1u);
  EXPECT_EQ(dialogs.count(), 0);
  EXPECT_FALSE(sales()->isSearchPending());
  vm.searchFocusChanged(false);
}

TEST_F(SalesScreenTest, WeighedProductsOpenTheWeightPicker) {
  auto& vm = open(1024);
  QSignalSpy picker(&vm, &SalesScreenViewModel::weightPickerRequested);
  // The first category of weighed products.
  int weighed = -1;
  const auto& categories = catalogue->categories();
  for (int i = 0; i < int(categories.size()) && weighed < 0; ++i) {
    const auto listing = catalogue->listing(categories[std::size_t(i)].id);
    if (!listing.empty() && listing.front()->product.unit == QStringLiteral("KG")) weighed = i;
  }
  ASSERT_GE(weighed, 0);
  const QString weighedId = categories[std::size_t(weighed)].id;
  int tab = -1;
  const QVariantList tabs = vm.categories();
  for (int i = 0; i < tabs.size(); ++i) {
    if (tabs.at(i).toMap().value(QStringLiteral("id")).toString() == weighedId) tab = i;
  }
  ASSERT_GE(tab, 0);
  vm.selectCategory(tab);
  ASSERT_TRUE(settle([&] {
    return sales()->state().isLoaded() && !sales()->state().value().isLoadingProducts &&
           vm.products()->count() > 0 && WeightDialogPolicy::shouldOpen(role(0, Role::SearchUnitLabelRole).toString());
  }));
  vm.tapProduct(0, false);
  ASSERT_EQ(picker.count(), 1);
  EXPECT_EQ(picker.at(0).at(0).toMap().value(QStringLiteral("id")).toString(), role(0, Role::ProductIdRole).toString());
  drainEvents();
  EXPECT_TRUE(basket()->state().items.empty());
  // Search rows: plus of a weighed product asks for the weight too; the stepper
  // value of any product opens the same dialog.
  vm.incrementProduct(0, true);
  EXPECT_EQ(picker.count(), 2);
  vm.quantityTapped(1);
  EXPECT_EQ(picker.count(), 3);
  vm.decrementProduct(0, true);
  EXPECT_EQ(picker.count(), 3);
}

TEST_F(SalesScreenTest, LoadMoreAsksOncePerPassAndKeepsThreePages) {
  auto& vm = open(1024);
  const auto loaded = [&](int n) {
    return waitUntil([&] { return vm.products()->count() == n && !vm.isLoadingMore(); }, 10s);
  };
  vm.gridScrolled(100, 1000);
  vm.gridScrolled(0, 0);
  drainEvents();
  EXPECT_EQ(vm.products()->count(), 30);
  vm.gridScrolled(800, 1000);
  vm.gridScrolled(950, 1000);  // while the page loads: no second request
  ASSERT_TRUE(loaded(60));
  drainEvents();
  EXPECT_EQ(vm.products()->count(), 60);
  vm.gridScrolled(500, 2000);
  vm.gridScrolled(1700, 2000);
  ASSERT_TRUE(loaded(90));
  const QString firstOfSecondPage = role(30, Role::ProductIdRole).toString();
  const QString firstOfThirdPage = role(60, Role::ProductIdRole).toString();
  vm.gridScrolled(100, 3000);
  vm.gridScrolled(2900, 3000);
  // The window holds three pages: the oldest leaves as the newest comes.
  ASSERT_TRUE(settle([&] { return role(0, Role::ProductIdRole).toString() == firstOfSecondPage && !vm.isLoadingMore(); }, 10s));
  EXPECT_EQ(vm.products()->count(), 90);
  // The grid keeps its extent and stays past the mark: scrolling on there
  // asks for the next page again, without going back up first.
  vm.gridScrolled(2950, 3000);
  ASSERT_TRUE(settle([&] { return role(0, Role::ProductIdRole).toString() == firstOfThirdPage && !vm.isLoadingMore(); }, 10s));
  EXPECT_EQ(vm.products()->count(), 90);

  // A search never asks for more.
  vm.searchTextChanged(QStringLiteral("Anadolu"));
  ASSERT_TRUE(runSearch());
  const int hits = vm.products()->count();
  vm.gridScrolled(100, 1000);
  vm.gridScrolled(990, 1000);
  drainEvents();
  EXPECT_FALSE(vm.isLoadingMore());
  EXPECT_EQ(vm.products()->count(), hits);
}

// The grid hands its scroll position over by being followed, not per frame:
// only the grid followed last asks for pages, and a grid that goes away is
// let go.
TEST_F(SalesScreenTest, AFollowedGridAsksForTheNextPageWhileScrolled) {
  auto& vm = open(1024);
  const auto loaded = [&](int n) {
    return waitUntil([&] { return vm.products()->count() == n && !vm.isLoadingMore(); }, 10s);
  };
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nFlickable { width: 100; height: 100; contentHeight: 1000 }", QUrl());
  std::unique_ptr<QObject> first(component.create());
  std::unique_ptr<QObject> second(component.create());
  ASSERT_TRUE(first && second) << qPrintable(component.errorString());
  auto* firstGrid = qobject_cast<QQuickItem*>(first.get());
  vm.followGrid(firstGrid);

  firstGrid->setProperty("contentY", 500.0);  // below 80 % of the 900 pixels
  drainEvents();
  EXPECT_EQ(vm.products()->count(), 30);
  firstGrid->setProperty("contentY", 750.0);
  ASSERT_TRUE(loaded(60));

  // Another grid takes over: the first one's scrolling asks for nothing.
  vm.followGrid(qobject_cast<QQuickItem*>(second.get()));
  firstGrid->setProperty("contentY", 0.0);
  firstGrid->setProperty("contentY", 800.0);
  drainEvents();
  EXPECT_FALSE(vm.isLoadingMore());
  EXPECT_EQ(vm.products()->count(), 60);
  second->setProperty("contentY", 100.0);  // back below the mark, then past it
  second->setProperty("contentY", 800.0);
  ASSERT_TRUE(loaded(90));

  second.reset();
  vm.followGrid(nullptr);
  first->setProperty("contentY", 0.0);
  first->setProperty("contentY", 900.0);
  drainEvents();
  EXPECT_EQ(vm.products()->count(), 90);
  EXPECT_FALSE(vm.isLoadingMore());
}

TEST_F(SalesScreenTest, FavouriteFromTheDetailUpdatesTheTile) {
  auto& vm = open(1024);
  const QString id = role(2, Role::ProductIdRole).toString();
  const bool before = role(2, Role::FavoriteRole).toBool();
  QSignalSpy detailAsked(&vm, &SalesScreenViewModel::detailRequested);
  vm.longPressProduct(2);
  ASSERT_EQ(detailAsked.count(), 1);
  EXPECT_EQ(detailAsked.at(0).at(0).toMap().value(QStringLiteral("id")).toString(), id);

  ProductDetailViewModel detail;
  QObject::connect(&detail, &ProductDetailViewModel::favoriteChanged, &vm, &SalesScreenViewModel::favoriteChanged);
  QSignalSpy reported(&detail, &ProductDetailViewModel::favoriteChanged);
  detail.load(id);
  ASSERT_TRUE(waitUntil([&] { return detail.stateKind() == QStringLiteral("success"); }, 10s));
  const QVariantList rows = detail.rows();
  ASSERT_EQ(rows.size(), 6);
  EXPECT_EQ(rows.at(0).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Ürün Adı"));
  EXPECT_TRUE(rows.at(4).toMap().value(QStringLiteral("value")).toString().startsWith(QStringLiteral("₺")));
  EXPECT_TRUE(rows.at(4).toMap().value(QStringLiteral("value")).toString().contains(QLatin1Char('.')));
  EXPECT_EQ(detail.favoriteText(), before ? QStringLiteral("Favorilerden Çıkar") : QStringLiteral("Favorilere Ekle"));

  detail.toggleFavorite();
  ASSERT_TRUE(waitUntil([&] { return reported.count() == 1; }, 10s));
  EXPECT_EQ(reported.at(0).at(0).toString(), id);
  EXPECT_EQ(reported.at(0).at(1).toBool(), !before);
  EXPECT_EQ(role(2, Role::FavoriteRole).toBool(), !before);
}

TEST_F(SalesScreenTest, DocumentsOpenOnlyOverTheWeb) {
  ProductDetailViewModel detail;
  QSignalSpy messages(&detail, &ProductDetailViewModel::messageShown);
  QList<QUrl> opened;
  ProductDetailViewModel::setOpener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  // Without a loaded detail there is nothing to open.
  detail.openDocument(0);
  EXPECT_TRUE(opened.isEmpty());
  ProductDetailViewModel::setOpener({});
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SalesScreenTest, EmptiedBasketClearsTheSearch) {
  auto& vm = open(390);
  openPieceCategory();
  vm.tapProduct(0, false);
  ASSERT_TRUE(settle([] { return basket()->state().items.size() == 1; }, 10s));
  vm.searchTextChanged(QStringLiteral("Anadolu"));
  ASSERT_TRUE(runSearch());
  QSignalSpy reset(&vm, &SalesScreenViewModel::searchTextReset);
  awaitTask(basket()->clear(true));
  ASSERT_TRUE(settle([] { return basket()->state().items.empty(); }, 10s));
  EXPECT_FALSE(vm.searchActive());
  ASSERT_EQ(reset.count(), 1);
  EXPECT_EQ(reset.at(0).at(0).toString(), QString());
}

TEST_F(SalesScreenTest, TabletRightPanelFollowsItsTriggers) {
  screen = std::make_unique<SalesScreenViewModel>();
  auto& vm = *screen;
  vm.setPhoneLayout(false);
  vm.setScreenWidth(1024);
  // Before the first load ends the button is drawn selected but the panel stays.
  vm.parkedReceiptsPressed();
  EXPECT_TRUE(vm.parkedReceiptsOpen());
  EXPECT_EQ(vm.rightPanelPage(), 0);
  QSignalSpy ended(&vm, &SalesScreenViewModel::firstLoadEnded);
  vm.start();
  ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }, 10s));
  // With an empty basket the next basket state (the active basket loaded)
  // unselects the button again.
  ASSERT_TRUE(settle([&] { return !vm.parkedReceiptsOpen(); }));
  EXPECT_EQ(vm.rightPanelPage(), 0);
  vm.parkedReceiptsPressed();
  EXPECT_EQ(vm.rightPanelPage(), 1);
  vm.receiptActivated();
  EXPECT_FALSE(vm.parkedReceiptsOpen());
  EXPECT_EQ(vm.rightPanelPage(), 0);

  vm.openLineDetail(QStringLiteral("urun-00001"));
  EXPECT_EQ(vm.rightPanelPage(), 2);
  EXPECT_EQ(vm.detailLineProductId(), QStringLiteral("urun-00001"));
  vm.closeLineDetail();
  EXPECT_EQ(vm.rightPanelPage(), 0);
  EXPECT_EQ(vm.detailLineProductId(), QString());
  vm.discountRequested();
  EXPECT_EQ(vm.rightPanelPage(), 3);
  vm.discountClosed();
  EXPECT_EQ(vm.rightPanelPage(), 0);

  // A basket emptied while a line's detail shows brings the basket back.
  openPieceCategory();
  vm.tapProduct(0, false);
  ASSERT_TRUE(settle([] { return basket()->state().items.size() == 1; }, 10s));
  vm.openLineDetail(QStringLiteral("urun-00001"));
  awaitTask(basket()->clear(true));
  ASSERT_TRUE(settle([&] { return vm.rightPanelPage() == 0; }));
  EXPECT_EQ(vm.detailLineProductId(), QString());
}

TEST_F(SalesScreenTest, LeavingThePhoneLayoutEmptiesTheField) {
  auto& vm = open(390);
  QSignalSpy reset(&vm, &SalesScreenViewModel::searchTextReset);
  vm.stop();
  ASSERT_EQ(reset.count(), 1);
  EXPECT_EQ(reset.at(0).at(0).toString(), QString());
  // After leaving, a scanned code is dropped.
  vm.applyScannedBarcode(QStringLiteral("8680000000012"));
  EXPECT_EQ(reset.count(), 1);
}

}  // namespace
}  // namespace oklavo::sales_screen_test
