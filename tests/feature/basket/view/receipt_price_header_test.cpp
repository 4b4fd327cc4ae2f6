// The basket header: its total, layout, park button and search field, over a
// basket engine on the simulated back-end.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "app/composition/feature_modules.h"
#include "kit/widgets/qml_registration.h"
#include "kit/navigation/app_navigator.h"
#include "core/router/app_router.h"
#include "core/router/route_args.h"
#include "core/utils/completer.h"
#include "feature/basket/basket_routes.h"
#include "feature/basket/public/park_receipt_dialog.h"
#include "feature/basket/view/basket_screen_view_model.h"
#include "feature/basket/view/receipt_price_header_model.h"
#include "feature/sales/sales_routes.h"
#include "tests/feature/basket/cubit/basket_fixture.h"
#include "tests/support/shown_texts.h"
#include "tests/support/qml_items.h"
#include "tests/support/qml_window.h"
#include "tests/support/feature_screenshot.h"
#include "tests/support/screenshot.h"

namespace oklavo::basket_test {
namespace {

// The park dialog as the parked receipts would show it: it stays open until
// the test closes it.
class FakeParkDialog : public ParkReceiptDialogOpener {
 public:
  int opened = 0;
  // A QPointer turns null when its item is destroyed, so a test can look at it after the window
  // has changed without touching a dead item.
  QPointer<QQuickItem> lastContext;
  // Null until openFullDialog runs, so close() may be called only after an opening.
  std::unique_ptr<Completer<bool>> closing;
  QCoro::Task<void> openFullDialog(QQuickItem* context) override {
    ++opened;
    lastContext = context;
    // Each opening gets a fresh completer, made before the coroutine suspends on it. Replacing one
    // that is still awaited would pull it from under the earlier call, so a dialog is closed
    // before the next is opened.
    closing = std::make_unique<Completer<bool>>();
    const bool parked = co_await closing->task();
    (void)parked;
  }
  void close() { closing->complete(true); }
  int savePendingOpened = 0;
  // The answer the next openSaveToPending gives: no value means the question was closed
  // unanswered. Set it before the call, because that coroutine returns without suspending.
  std::optional<bool> savePendingAnswer;
  QCoro::Task<std::optional<bool>> openSaveToPending(QQuickItem* context) override {
    ++savePendingOpened;
    lastContext = context;
    co_return savePendingAnswer;
  }
};

// Checks the layout rules as a plain function, without QML or a basket. The rows cover inputs that
// count only in combination: a page index matters only with a pager, and a search controller makes
// the field editable only together with a focus node.
TEST(ReceiptHeaderRules, LayoutByTheSettingsAndTableMode) {
  struct Case {
    const char* name;
    ReceiptHeaderInputs in;
    // The rows below fill these fields by position, so a changed order here would silently give
    // the flags another meaning.
    bool onPayment, search, editable, scanner, park;
    int padH, padV;
  };
  // Two rows to read closely: a tablet without its own search hides the field, while a phone shows
  // a read-only one. In table mode the field counts as editable and is still hidden, so editable
  // alone does not mean visible.
  const Case cases[] = {
      {"phone basket page", {.hasPageController = true, .currentPageIndex = 0}, false, true, false, true, true, 17, 0},
      {"phone payment page", {.hasPageController = true, .currentPageIndex = 1}, true, false, false, false, true, 17, 0},
      {"page 2 counts as payment", {.hasPageController = true, .currentPageIndex = 2}, true, false, false, false, true,
       17, 0},
      {"page index without pager", {.currentPageIndex = 1}, false, true, false, true, true, 17, 0},
      {"flagged as payment page", {.isOnPaymentScreen = true}, true, false, false, false, true, 17, 0},
      {"phone with own search",
       {.hasPageController = true, .hasSearchController = true, .hasSearchFocusNode = true},
       false, true, true, true, true, 17, 0},
      {"controller without focus", {.hasSearchController = true}, false, true, false, true, true, 17, 0},
      {"tablet payment panel", {.isTablet = true}, false, false, false, false, true, 8, 8},
      {"tablet with search", {.isTablet = true, .hasSearchController = true, .hasSearchFocusNode = true},
       false, true, true, false, true, 8, 8},
      {"table mode", {.hasSearchController = true, .hasSearchFocusNode = true, .tableMode = true},
       false, false, true, false, false, 17, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReceiptHeaderLayout out = receiptHeaderLayout(c.in);
    EXPECT_EQ(out.onPaymentScreen, c.onPayment);
    EXPECT_EQ(out.searchVisible, c.search);
    EXPECT_EQ(out.searchEditable, c.editable);
    EXPECT_EQ(out.scannerVisible, c.scanner);
    EXPECT_EQ(out.parkVisible, c.park);
    EXPECT_EQ(out.horizontalPadding, c.padH);
    EXPECT_EQ(out.verticalPadding, c.padV);
  }
}

TEST(ReceiptHeaderRules, TotalWithAndWithoutBasketDiscount) {
  BasketItem line;
  line.lineId = QStringLiteral("l1");
  line.productId = QStringLiteral("p1");
  // Differs from the server total on purpose of the check: the expected amount is 1234,50, so the
  // header must show the server's figure and not the sum of its lines.
  line.lineTotal = 90;
  struct Case {
    const char* name;
    std::optional<BasketDiscount> discount;
    std::optional<QString> currency;
    const char* symbol;
    std::optional<QString> label;
  };
  // The codes also cover the currency: none falls back to ₺, and lower-case "usd" still gives $. A
  // percentage without a value keeps the plain label, with no empty brackets.
  const Case cases[] = {
      {"none", std::nullopt, std::nullopt, "₺", std::nullopt},
      {"percent 10", BasketDiscount{10.0, true}, QStringLiteral("TRY"), "₺", QStringLiteral("İndirim (%10)")},
      {"percent 12.5", BasketDiscount{12.5, true}, QStringLiteral("usd"), "$", QStringLiteral("İndirim (%12,5)")},
      {"amount", BasketDiscount{10.0, false}, QStringLiteral("EUR"), "€", QStringLiteral("İndirim")},
      {"percent without value", BasketDiscount{std::nullopt, true}, std::nullopt, "₺", QStringLiteral("İndirim")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BasketState state;
    state.items.insert(line);
    state.serverTotal = 1234.5;
    state.currencyCode = c.currency;
    state.basketDiscount = c.discount;
    // Set in the row without a discount too, so that row shows that the amount alone brings up
    // neither label nor old price. With a discount the old price is 1234.50 + 137.17 = 1371.67.
    state.serverBasketDiscountTotal = 137.17;
    const ReceiptHeaderTotal total = receiptHeaderTotal(state);
    EXPECT_EQ(total.amount, QStringLiteral("1234,50"));
    EXPECT_EQ(total.currencySymbol, QString::fromUtf8(c.symbol));
    EXPECT_TRUE(total.isActive);
    EXPECT_EQ(total.discountLabel, c.label);
    if (c.discount) {
      EXPECT_EQ(total.undiscountedAmount, QStringLiteral("1371,67"));
    } else {
      EXPECT_EQ(total.undiscountedAmount, std::nullopt);
    }
  }
  // An untouched basket shows a formatted zero and is inactive, which is the state the park button
  // and the arrow depend on in the window tests.
  const ReceiptHeaderTotal empty = receiptHeaderTotal(BasketState::initial());
  EXPECT_EQ(empty.amount, QStringLiteral("0,00"));
  EXPECT_FALSE(empty.isActive);
}

// Puts a basket engine and a router into the registry, because the header model is built without
// arguments and has to find them there. Each test starts with the basket route as the whole stack.
class ReceiptHeader : public BasketFixture {
 public:
  void SetUp() override {
    BasketFixture::SetUp();
    // The fixture's `cubit` stays the owner; the empty deleter keeps this shared pointer from
    // deleting it a second time. The alias therefore must not be used once the cubit is gone.
    basket = std::shared_ptr<BasketCubit>(cubit.get(), [](BasketCubit*) {});
    Locator::instance().registerSingleton<BasketCubit>([this] { return basket; });
    Locator::instance().registerLazySingleton<AppRouter>([] {
      // Fixed answers for the router's queries, signed in and not a restaurant, so navigation in
      // these tests does not depend on a real session.
      return std::make_shared<AppRouter>(
          appRoutes(), AppRouterQueries{.isPosAuthenticated = [] { return true; }, .isRestaurant = [] { return false; }});
    });
    router = AppNavigator::router();
    router->start();
    router->replaceAll({kBasketRoute});
  }
  void TearDown() override {
    // Both are released before the base fixture tears down, since `basket` does not keep the cubit
    // alive and would be left dangling.
    router.reset();
    basket.reset();
    BasketFixture::TearDown();
  }
  // Kept out of SetUp so that a test can also run without a park dialog in the registry.
  void registerPark() {
    Locator::instance().registerSingleton<ParkReceiptDialogOpener>([this] { return park; });
  }
  const SalesRouteArgs* salesArgs() const {
    // Null until the sales screen is on top, which lets tests use the result as their waiting
    // condition before they read the arguments.
    if (router->topRouteName() != QStringLiteral("SalesRoute")) return nullptr;
    return router->stack().back().argsAs<SalesRouteArgs>();
  }

  std::shared_ptr<BasketCubit> basket;
  std::shared_ptr<AppRouter> router;
  std::shared_ptr<FakeParkDialog> park = std::make_shared<FakeParkDialog>();
};

TEST_F(ReceiptHeader, FollowsTheBasketAndItsTableMode) {
  ReceiptPriceHeaderModel model;
  EXPECT_TRUE(model.basketEmpty());
  EXPECT_EQ(model.amount(), QStringLiteral("0,00"));
  EXPECT_TRUE(model.parkVisible());

  seed(0, 2);
  load();
  EXPECT_FALSE(model.basketEmpty());
  EXPECT_EQ(model.amount(), formatBasketAmount(state().totalAmount()));
  // Needed beside the comparison above: if loading had failed, model and state could agree on zero
  // and the test would still pass.
  EXPECT_NE(model.amount(), QStringLiteral("0,00"));

  // A table bill: no park button and no search field; the total spans the row.
  sim::SimBasket& bill = book->openTableBill(kBearer, QStringLiteral("T4"));
  ASSERT_FALSE(book->addLine(bill, product(1), 1, true));
  // Loading by bill and table id switches the cubit into table mode, and the model built at the
  // start must follow without being recreated.
  awaitTask(cubit->loadBasketById(bill.id, QStringLiteral("T4")));
  EXPECT_TRUE(model.tableMode());
  EXPECT_FALSE(model.parkVisible());
  EXPECT_FALSE(model.searchVisible());

  awaitTask(cubit->exitTableMode());
  EXPECT_FALSE(model.tableMode());
  EXPECT_TRUE(model.parkVisible());
  EXPECT_TRUE(model.searchVisible());
}

TEST_F(ReceiptHeader, ParkButtonWaitsForTheDialogThenTellsTheOwner) {
  registerPark();
  ReceiptPriceHeaderModel model;
  QSignalSpy parked(&model, &ReceiptPriceHeaderModel::receiptParked);
  // An empty basket: the button does not react.
  model.parkPressed(nullptr);
  EXPECT_EQ(park->opened, 0);

  seed(0, 1);
  load();
  model.parkPressed(nullptr);
  ASSERT_EQ(park->opened, 1);
  // This flag spans the whole life of the dialog and is what turns the second press away; it falls
  // again only after close() lets the awaiting coroutine go on.
  EXPECT_TRUE(model.parking());
  // A second press while the dialog is open opens nothing more.
  model.parkPressed(nullptr);
  EXPECT_EQ(park->opened, 1);
  // The owner hears of parking after the dialog has closed, not when it opens.
  EXPECT_EQ(parked.count(), 0);
  park->close();
  ASSERT_TRUE(waitUntil([&] { return parked.count() == 1; }, 2s));
  EXPECT_FALSE(model.parking());
}

TEST_F(ReceiptHeader, WithoutAParkDialogNothingHappens) {
  ReceiptPriceHeaderModel model;
  QSignalSpy parked(&model, &ReceiptPriceHeaderModel::receiptParked);
  // With a line in the basket, the missing dialog is the one reason left for the press to do
  // nothing.
  seed(0, 1);
  load();
  model.parkPressed(nullptr);
  testing::drainEvents();
  EXPECT_EQ(parked.count(), 0);
  // The flag must not stay set when there is no dialog to end it, or the button would be dead from
  // then on.
  EXPECT_FALSE(model.parking());
}

TEST_F(ReceiptHeader, SearchOpensTheSalesScreenInPlaceOfTheBasket) {
  ReceiptPriceHeaderModel model;
  struct Case {
    const char* typed;
    std::optional<QString> query;
  };
  // Outer blanks are cut and inner ones kept, so "  süt 1 lt " searches for "süt 1 lt". Blanks
  // alone and an empty text both give no query, not an empty one.
  const Case cases[] = {{"  süt 1 lt ", QStringLiteral("süt 1 lt")}, {"   ", std::nullopt}, {"", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Goes back to the basket for each case; otherwise the sales screen of the previous case would
    // satisfy the wait at once with its old arguments.
    router->replaceAll({kBasketRoute});
    ASSERT_TRUE(model.openSalesWithSearch(QString::fromUtf8(c.typed)));
    ASSERT_TRUE(waitUntil([&] { return salesArgs() != nullptr; }, 2s));
    EXPECT_EQ(salesArgs()->initialSearchQuery, c.query);
    // One route on the stack shows that the sales screen replaced the basket and was not pushed
    // over it.
    EXPECT_EQ(router->count(), 1);
  }
}

// The header's QML in a window over the registry's basket.
class HeaderWindow : public testing::QmlSnippetWindow {
 public:
  // Puts the imports in front of the snippet, so each test passes only its root item. The line
  // break after the last import is needed, as the snippet follows directly.
  HeaderWindow(const QByteArray& qml, QSize size)
      : QmlSnippetWindow("import QtQuick\nimport Oklavo.Kit\nimport Oklavo.Feature.Basket\n" + qml, size,
                         QStringLiteral("qrc:/oklavo/header_test.qml"), withFeatureTypes) {}
};

TEST_F(ReceiptHeader, ViewParksAndClearsTheSearchText) {
  registerPark();
  seed(0, 1);
  load();
  // The alias and the counter on the root make the controller's text and the receiptParked signal
  // readable from C++ through property().
  HeaderWindow view(R"qml(
Rectangle {
    color: "#F1F1F5"
    property int parkedCount: 0
    property alias text: controller.text
    TextFieldController { id: controller; text: "süt" }
    FocusHandle { id: focusHandle }
    ReceiptPriceHeader {
        objectName: "header"
        width: parent.width
        searchController: controller
        searchFocusNode: focusHandle
        searchHint: "Sepette ara"
        onReceiptParked: parent.parkedCount++
    }
}
)qml",
                    {390, 140});
  ASSERT_NE(view.root(), nullptr) << view.error().toStdString();
  ASSERT_TRUE(view.frame());
  QQuickItem* clear = view.find("receiptHeaderSearchClear");
  QQuickItem* parkButton = view.find("receiptHeaderPark");
  ASSERT_TRUE(clear && parkButton);
  EXPECT_TRUE(clear->isVisible());
  view.click(clear);
  EXPECT_EQ(view.root()->property("text").toString(), QString());
  // A new frame lets the bindings and the scene settle after the text was cleared, before the
  // button's visibility is read.
  ASSERT_TRUE(view.frame());
  EXPECT_FALSE(clear->isVisible());

  view.click(parkButton);
  ASSERT_EQ(park->opened, 1);
  // The view hands over an item as the dialog's context, unlike the model tests, which press with
  // nullptr.
  EXPECT_NE(park->lastContext, nullptr);
  park->close();
  ASSERT_TRUE(waitUntil([&] { return view.root()->property("parkedCount").toInt() == 1; }, 2s));
}

TEST_F(ReceiptHeader, ScannerButtonRunsTheCallersActionOrOpensTheSalesScreen) {
  HeaderWindow view(R"qml(
Column {
    property int scans: 0
    ReceiptPriceHeader { objectName: "withAction"; width: parent.width; scannerAction: () => parent.scans++ }
    ReceiptPriceHeader { objectName: "plain"; width: parent.width }
}
)qml",
                    {390, 300});
  ASSERT_NE(view.root(), nullptr) << view.error().toStdString();
  ASSERT_TRUE(view.frame());
  QList<QObject*> scanners;
  testing::collectNamed(view.root(), QStringLiteral("receiptHeaderScanner"), scanners);
  // Both headers use the same object name for their scanner button. The test relies on the order
  // of collection: index 0 is the header with its own action, index 1 the plain one.
  ASSERT_EQ(scanners.size(), 2);
  view.click(qobject_cast<QQuickItem*>(scanners[0]));
  EXPECT_EQ(view.root()->property("scans").toInt(), 1);
  // The caller's action replaces the navigation, so the route has to be unchanged after the first
  // click.
  EXPECT_EQ(router->topRouteName(), QStringLiteral("BasketRoute"));
  view.click(qobject_cast<QQuickItem*>(scanners[1]));
  ASSERT_TRUE(waitUntil([&] { return salesArgs() != nullptr; }, 2s));
  // Still 1: the plain header's click opened the sales screen without touching the other header's
  // action.
  EXPECT_EQ(view.root()->property("scans").toInt(), 1);
}

TEST_F(ReceiptHeader, EmptyBasketParkButtonIgnoresTaps) {
  registerPark();
  HeaderWindow view("Item { ReceiptPriceHeader { width: parent.width } }", {390, 140});
  ASSERT_NE(view.root(), nullptr) << view.error().toStdString();
  ASSERT_TRUE(view.frame());
  QQuickItem* parkButton = view.find("receiptHeaderPark");
  QQuickItem* total = view.find("receiptHeaderTotal");
  ASSERT_TRUE(parkButton && total);
  view.click(parkButton);
  // Lets a wrongly started opening run before the count is read, so that zero means the tap was
  // ignored.
  testing::drainEvents();
  EXPECT_EQ(park->opened, 0);
  EXPECT_EQ(total->property("isActive").toBool(), false);
  EXPECT_FALSE(view.find("priceDisplayArrow")->isVisible());
  // The read-only search field (no controller of the caller) opens the sales screen on a tap.
  view.click(view.find("receiptHeaderSearchTap"));
  ASSERT_TRUE(waitUntil([&] { return salesArgs() != nullptr; }, 2s));
  // A tap on the read-only field carries no text, so the sales screen opens without a query.
  EXPECT_EQ(salesArgs()->initialSearchQuery, std::nullopt);
}

// The phone header (empty and with a discounted basket), the tablet
// basket-only header and the tablet payment panel's header.
TEST_F(ReceiptHeader, Screenshots) {
  seed(0, 2);
  seed(1, 1);
  load();
  const QByteArray qml = R"qml(
import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Basket
Rectangle {
    color: "#F1F1F5"
    TextFieldController { id: phoneSearch; text: "ekmek" }
    FocusHandle { id: phoneFocus }
    TextFieldController { id: tabletSearch }
    FocusHandle { id: tabletFocus }
    Column {
        width: parent.width
        spacing: 12
        ReceiptPriceHeader { width: parent.width; pageController: parent; searchHint: "Sepette ara"
                             searchController: phoneSearch; searchFocusNode: phoneFocus }
        ReceiptPriceHeader { width: parent.width; pageController: parent; currentPageIndex: 1 }
        ReceiptPriceHeader { width: parent.width }
        ReceiptPriceHeader { width: parent.width; isTablet: true; searchHint: "Sepette ara"
                             searchController: tabletSearch; searchFocusNode: tabletFocus }
        ReceiptPriceHeader { width: parent.width; isTablet: true }
    }
}
)qml";
  // One scene is rendered at both widths, so each image shows the phone and the tablet headers
  // together and the text checks apply to both sizes.
  for (const auto& [size, name] : {std::pair{QSize(390, 500), QStringLiteral("receipt_price_header_phone")},
                                   std::pair{QSize(1024, 500), QStringLiteral("receipt_price_header_tablet")}}) {
    testing::ScreenshotOptions options = testing::featureScreenshot(size);
    // Declared inside the loop: texts collected at phone size cannot satisfy the checks made for
    // the tablet size.
    std::vector<testing::ShownText> shown;
    options.ready = testing::takeShownTexts(shown);
    const testing::Screenshot shot = testing::renderQml(qml, name, options);
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    // The phone header's search holds its text, the tablet's empty one its
    // hint; both whole and inside the window.
    EXPECT_TRUE(testing::shownWholeInside(shown, QStringLiteral("ekmek"), size)) << name.toStdString();
    EXPECT_TRUE(testing::shownWholeInside(shown, QStringLiteral("Sepette ara"), size)) << name.toStdString();
  }
}

// The phone basket's "‹" with lines asks the save-to-pending question:
// closed without an answer the basket screen stays; parked or emptied, the
// cashier goes home. An empty basket goes home at once.
TEST_F(ReceiptHeader, BackFromTheBasketAsksToSaveToPending) {
  registerPark();
  seed(0, 1);
  load();
  BasketScreenViewModel vm;
  struct Case {
    std::optional<bool> answer;
    const char* route;
  };
  // No value must leave the basket screen in place, while true and false both lead home; testing
  // the optional as a plain bool would mix up the first and the last.
  for (const Case& c : {Case{std::nullopt, "BasketRoute"}, Case{true, "HomeRoute"}, Case{false, "HomeRoute"}}) {
    router->replaceAll({kBasketRoute});
    // The counter runs on over the cases, so each one waits for one more opening than before and
    // not for a fixed number.
    const int before = park->savePendingOpened;
    park->savePendingAnswer = c.answer;
    vm.backFromBasket();
    ASSERT_TRUE(waitUntil([&] { return park->savePendingOpened == before + 1; }, 3s));
    // The question counts as opened before its answer has been acted on; draining lets the
    // navigation, or its absence, take effect before the route is read.
    testing::drainEvents();
    EXPECT_EQ(router->topRouteName(), QString::fromLatin1(c.route)) << (c.answer ? int(*c.answer) : -1);
    EXPECT_EQ(park->opened, 0) << "the full form opened";
  }
}

}  // namespace
}  // namespace oklavo
