// The zero-price dialog: pricing products one by one, leaving it, the one
// dialog of the process, and its view.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "app/composition/feature_modules.h"
#include "kit/widgets/qml_registration.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "feature/basket/view/zero_price_alert_model.h"
#include "tests/feature/basket/cubit/basket_fixture.h"
#include "tests/support/qml_items.h"
#include "tests/support/qml_window.h"
#include "tests/support/feature_screenshot.h"
#include "tests/support/screenshot.h"

namespace oklavo::basket_test {
namespace {

// Runs zero-price products from typed text to a closed dialog: first the entry parser, then the
// dialog model, the watcher that opens it and the QML host that shows it. The model tests read
// their outcome from toasts, two callbacks and the requests the simulated server recorded per
// path. Fixture, models and watchers share one basket cubit, and an alert list emitted into its
// state is what makes a watcher open a dialog. Lines are seeded and loaded before a list names
// them, and where no view is present the test itself calls dialogClosed() after leaving a
// watcher's dialog.
const QString kPricePath = QStringLiteral("/App/Basket/UpdatePrice");
const QString kAddPath = QStringLiteral("/App/Basket/AddBasketItem");

// Zero and negative amounts give nullopt just as unreadable text does, so a caller has a single
// refusal to handle. Blanks around the number are ignored, and either side of the separator may be
// empty: ",5" is 0.5 and "3," is 3. Exponents, "inf" and "nan" are refused although general number
// parsers read them. The length limit lies between the last two rows: 15 characters pass, 16 do
// not.
TEST(ZeroPriceEntry, AcceptsPositiveAmountsWithAtMostTwoDecimals) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"12,50", 12.5},          {"12.5", 12.5},          {" 7 ", 7.0},          {",5", 0.5},
      {"3,", 3.0},              {"", std::nullopt},      {"   ", std::nullopt}, {"0", std::nullopt},
      {"0,00", std::nullopt},   {"abc", std::nullopt},   {"12a", std::nullopt}, {"-5", std::nullopt},
      {"1e3", std::nullopt},    {"inf", std::nullopt},   {"nan", std::nullopt},
      // The first comma becomes a point: two points are no number.
      {"1.234,56", std::nullopt},
      // A lira amount has two decimals at most.
      {"12,345", std::nullopt}, {"12.999", std::nullopt},
      // Longer than a price field takes.
      {"1234567890123456", std::nullopt}, {"123456789012345", 123456789012345.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseZeroPriceEntry(QString::fromUtf8(c.text)), c.value);
  }
}

class ZeroPrice : public BasketFixture {
 public:
  void SetUp() override {
    BasketFixture::SetUp();
    toasts.setHostAttached(true);
    // The deleter does nothing because the base fixture's cubit member keeps the ownership. This
    // handle and its copies therefore never keep the cubit alive, and must not be used once the
    // fixture has let it go.
    basket = std::shared_ptr<BasketCubit>(cubit.get(), [](BasketCubit*) {});
  }
  void TearDown() override {
    // Dropped before the base tear-down, since a handle without ownership would dangle if the
    // cubit went first.
    basket.reset();
    BasketFixture::TearDown();
  }
  // Basket lines of the first `count` catalogue products, as the alert list names them.
  std::vector<ZeroPriceAlertItem> linesInBasket(int count) {
    // The lines are seeded before load(), so that the loaded basket state already contains them
    // when a test names them.
    for (int i = 0; i < count; ++i) seed(i, 1);
    load();
    std::vector<ZeroPriceAlertItem> items;
    // No product is attached, as the line is already in the basket: pricing it sends a request to
    // kPricePath. An item that carries its product goes to kAddPath instead, as the test of the
    // product not yet in the basket shows.
    for (int i = 0; i < count; ++i) items.push_back({product(i).id, product(i).name, std::nullopt, 1.0});
    return items;
  }
  // Both callbacks only record, so leaving a dialog built here neither clears the alert nor
  // removes a line. They capture the fixture and the model gets a plain pointer to the toasts, so
  // the model must not outlive the test body. The list is taken by value, which leaves the
  // caller's items usable for later checks.
  std::unique_ptr<ZeroPriceAlertDialogModel> dialog(std::vector<ZeroPriceAlertItem> items) {
    return std::make_unique<ZeroPriceAlertDialogModel>(
        std::move(items), basket, [this] { ++closes; }, [this](const QStringList& ids) { discarded.push_back(ids); },
        &toasts);
  }
  // Types the text and waits for the whole update, so the lines after it can check the result at
  // once. The task also finishes when the entry is refused and nothing is sent.
  void price(ZeroPriceAlertDialogModel& model, const QString& id, const QString& text) {
    model.setText(id, text);
    awaitTask(model.updatePriceTask(id));
  }
  QString toast() const { return toasts.message(); }
  QString toastKind() const { return toasts.kindName(); }

  AppScaffoldMessenger toasts;
  std::shared_ptr<BasketCubit> basket;
  // Counts the close callback only. The header close reports through discarded and leaves this at
  // 0.
  int closes = 0;
  std::vector<QStringList> discarded;
};

TEST_F(ZeroPrice, PricingEveryProductOpensTheWayOut) {
  auto items = linesInBasket(3);
  auto model = dialog(items);
  EXPECT_EQ(model->footerLabel(), QStringLiteral("Tüm fiyatları güncelleyin (0/3)"));
  EXPECT_FALSE(model->canClose());
  // With 0 of 3 priced the press is ignored; the model itself holds the dialog, not just the look
  // of the footer.
  model->closePressed();
  EXPECT_EQ(closes, 0);

  price(*model, items[0].productId, QStringLiteral("12,50"));
  EXPECT_TRUE(model->isPriced(items[0].productId));
  EXPECT_EQ(toast(), items[0].productName + QStringLiteral(" fiyatı güncellendi."));
  ASSERT_EQ(server.requestsTo(kPricePath).size(), 1u);
  // The text "12,50" goes out as the JSON number 12.5, not as the typed string.
  EXPECT_DOUBLE_EQ(server.requestsTo(kPricePath)[0].json->at("price").get<double>(), 12.5);
  price(*model, items[1].productId, QStringLiteral("4"));
  EXPECT_EQ(model->footerLabel(), QStringLiteral("Tüm fiyatları güncelleyin (2/3)"));
  EXPECT_FALSE(model->canClose());
  // A priced row keeps its price and takes no new one.
  model->setText(items[0].productId, QStringLiteral("99"));
  EXPECT_EQ(model->text(items[0].productId), QStringLiteral("12,50"));
  awaitTask(model->updatePriceTask(items[0].productId));
  // Still the two requests of the first and second product: the repeated update of a priced row
  // finished without sending.
  EXPECT_EQ(server.requestsTo(kPricePath).size(), 2u);

  price(*model, items[2].productId, QStringLiteral("7.25"));
  EXPECT_EQ(model->footerLabel(), QStringLiteral("Kapat"));
  ASSERT_TRUE(model->canClose());
  // The spy sees only signals emitted after it is attached, so it is created before the first
  // press.
  QSignalSpy finished(model.get(), &ZeroPriceAlertDialogModel::finished);
  model->closePressed();
  // A second press, as from a double click, must not run the callback or emit finished again; both
  // counts below stay at 1.
  model->closePressed();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_TRUE(discarded.empty());
}

TEST_F(ZeroPrice, HeaderCloseHandsTheUnpricedProductsToTheDiscardAction) {
  auto items = linesInBasket(3);
  auto model = dialog(items);
  price(*model, items[1].productId, QStringLiteral("5"));
  model->discardPressed();
  ASSERT_EQ(discarded.size(), 1u);
  // With the middle product priced, the first and third remain, in the order of the list. Unlike
  // the footer, this way out works while products are unpriced.
  EXPECT_EQ(discarded[0], (QStringList{items[0].productId, items[2].productId}));
  EXPECT_EQ(closes, 0);

  // Every product priced: an empty list.
  auto all = dialog({items[0]});
  price(*all, items[0].productId, QStringLiteral("5"));
  all->discardPressed();
  // The callback runs even with nothing to discard, so whoever handles it must accept an empty
  // list.
  ASSERT_EQ(discarded.size(), 2u);
  EXPECT_TRUE(discarded[1].isEmpty());
}

TEST_F(ZeroPrice, RefusedEntriesWarnAndSendNothing) {
  auto items = linesInBasket(1);
  auto model = dialog(items);
  for (const char* text : {"", "   ", "0", "0,00", "abc", "1.234,56", "12,345", "-3", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    // Clears the warning of the previous pass; otherwise an entry that raised no toast would still
    // find the old text and pass.
    toasts.hideCurrentSnackBar();
    price(*model, items[0].productId, QString::fromUtf8(text));
    EXPECT_EQ(toast(), QStringLiteral("Lütfen geçerli bir fiyat girin."));
    EXPECT_EQ(toastKind(), QStringLiteral("warning"));
    EXPECT_FALSE(model->isPriced(items[0].productId));
  }
  EXPECT_TRUE(server.requestsTo(kPricePath).empty());
}

TEST_F(ZeroPrice, FailedPriceChangeShowsTheErrorAndTheRowStaysEditable) {
  auto items = linesInBasket(1);
  auto model = dialog(items);
  // The scripted refusal answers one request only. The second attempt below meets the normal reply
  // without further set-up.
  server.script(kPricePath,
                ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.X"), 400, QStringLiteral("Fiyat kilitli"))));
  price(*model, items[0].productId, QStringLiteral("10"));
  EXPECT_EQ(toast(), QStringLiteral("Fiyat kilitli"));
  EXPECT_EQ(toastKind(), QStringLiteral("error"));
  EXPECT_FALSE(model->isPriced(items[0].productId));
  // The updating mark has to fall on failure as well as on success, so that the row is free for
  // the retry.
  EXPECT_FALSE(model->isUpdating(items[0].productId));
  // Sent again, it goes through.
  price(*model, items[0].productId, QStringLiteral("10"));
  EXPECT_TRUE(model->isPriced(items[0].productId));
}

TEST_F(ZeroPrice, AProductNotYetInTheBasketIsAddedWithItsPrice) {
  // Loaded without seeding, so the product is not in the basket when its price is entered.
  load();
  const Product pending = catalogueProduct(2);
  BasketState next = state();
  const QString id = pending.id.value_or(QString());
  next.zeroPriceAlertProductNames =
      ReadOnlyList<ZeroPriceAlertItem>(std::vector<ZeroPriceAlertItem>{{id, pending.name.value_or(QString()), pending, 2.0}});
  // The alert list is put into the state directly, and the dialog then takes it from there as a
  // list the cubit published.
  cubit->emit(next);
  auto model = dialog(state().zeroPriceAlertProductNames->toVector());
  price(*model, id, QStringLiteral("30"));
  EXPECT_EQ(server.requestsTo(kAddPath).size(), 1u);
  EXPECT_TRUE(state().containsProduct(id));
  EXPECT_TRUE(model->isPriced(id));
}

TEST_F(ZeroPrice, ItemsOfOneProductShareTheirEntry) {
  auto items = linesInBasket(1);
  items.push_back(items[0]);
  auto model = dialog(items);
  EXPECT_EQ(model->itemCount(), 2);
  EXPECT_EQ(model->productCount(), 1);
  // The footer counts products, not rows: two rows of one product read 0/1, and one entry
  // completes them.
  EXPECT_EQ(model->footerLabel(), QStringLiteral("Tüm fiyatları güncelleyin (0/1)"));
  price(*model, items[0].productId, QStringLiteral("3"));
  // Both rows priced; the dialog can be left.
  EXPECT_TRUE(model->rowAt(1).value(QStringLiteral("priced")).toBool());
  EXPECT_TRUE(model->canClose());
}

// Two watchers on one cubit receive the same list, as two screens would. The open dialog is
// counted for the whole process, so only one of them may open it.
TEST_F(ZeroPrice, WatcherOpensOneDialogAtATimeWithTheScreensActions) {
  auto items = linesInBasket(2);
  ZeroPriceAlertWatcher first(basket, &toasts);
  ZeroPriceAlertWatcher second(basket, &toasts);
  testing::drainEvents();
  EXPECT_EQ(first.dialog(), nullptr);

  BasketState next = state();
  next.zeroPriceAlertProductNames = ReadOnlyList<ZeroPriceAlertItem>(items);
  cubit->emit(next);
  ASSERT_NE(first.dialog(), nullptr);
  EXPECT_EQ(second.dialog(), nullptr);
  EXPECT_TRUE(ZeroPriceAlertDialogModel::isOpen());
  // A new list while it is open changes nothing.
  next.zeroPriceAlertProductNames = ReadOnlyList<ZeroPriceAlertItem>(std::vector<ZeroPriceAlertItem>{items[0]});
  cubit->emit(next);
  // The dialog keeps the two rows it was opened with, although the state now names one.
  EXPECT_EQ(first.dialog()->itemCount(), 2);
  EXPECT_EQ(second.dialog(), nullptr);

  // The header close: the unpriced products leave the basket, the alert is cleared.
  price(*first.dialog(), items[0].productId, QStringLiteral("6"));
  first.dialog()->discardPressed();
  EXPECT_FALSE(ZeroPriceAlertDialogModel::isOpen());
  // Stands in for the view, which is absent here: the watcher lets go of its dialog on this call,
  // while isOpen() has already turned false with the discard.
  first.dialogClosed();
  EXPECT_EQ(first.dialog(), nullptr);
  EXPECT_FALSE(state().zeroPriceAlertProductNames.has_value());
  // The removal arrives later than the close, hence the wait. Of two lines the unpriced one goes
  // and the one priced at 6 stays.
  ASSERT_TRUE(waitUntil([&] { return state().items.size() == 1; }, 3s));
  EXPECT_TRUE(state().containsProduct(items[0].productId));

  // The next list opens a new dialog.
  next = state();
  next.zeroPriceAlertProductNames = ReadOnlyList<ZeroPriceAlertItem>(std::vector<ZeroPriceAlertItem>{items[0]});
  cubit->emit(next);
  // Either watcher may take the free place, so the test goes on with whichever holds the dialog.
  ZeroPriceAlertWatcher* opener = first.dialog() ? &first : &second;
  ASSERT_NE(opener->dialog(), nullptr);
  price(*opener->dialog(), items[0].productId, QStringLiteral("8"));
  opener->dialog()->closePressed();
  opener->dialogClosed();
  EXPECT_FALSE(state().zeroPriceAlertProductNames.has_value());
  EXPECT_EQ(state().items.size(), 1u);
}

// An inactive watcher opens nothing, but the list stays in the state. Becoming active is enough to
// open the dialog, with no second emit.
TEST_F(ZeroPrice, CoveredScreenOpensTheDialogWhenItComesBack) {
  auto items = linesInBasket(1);
  ZeroPriceAlertWatcher watcher(basket, &toasts);
  watcher.setActive(false);
  BasketState next = state();
  next.zeroPriceAlertProductNames = ReadOnlyList<ZeroPriceAlertItem>(items);
  cubit->emit(next);
  EXPECT_EQ(watcher.dialog(), nullptr);
  watcher.setActive(true);
  EXPECT_NE(watcher.dialog(), nullptr);
}

// The dialog over a page, driven with the mouse.
class ZeroPriceView : public ZeroPrice {
 public:
  void SetUp() override {
    ZeroPrice::SetUp();
    // The QML snippet passes no basket to the host, so the cubit is offered through the locator.
    // The base set-up runs first because it fills basket.
    Locator::instance().registerSingleton<BasketCubit>([this] { return basket; });
  }
};

// Returns the match at the given index, which picks a row among delegates sharing one name. The
// result is null when there are fewer matches or the object is not an item, so it can be polled
// while rows are still being created.
QQuickItem* findItem(QQuickItem* root, const char* name, int index = 0) {
  QList<QObject*> found;
  testing::collectNamed(root, QString::fromLatin1(name), found);
  return found.size() > index ? qobject_cast<QQuickItem*>(found[index]) : nullptr;
}

using testing::clickOn;

TEST_F(ZeroPriceView, TypedPricesGoOutFromTheRowsAndOnlyTheHeaderOrFooterClose) {
  auto items = linesInBasket(2);
  testing::QmlSnippetWindow view("import QtQuick\nimport Oklavo.Feature.Basket\nItem { ZeroPriceAlertHost { objectName: \"host\" } }",
                                 {390, 700}, QStringLiteral("qrc:/oklavo/zero_price_view.qml"),
                                 testing::QmlSnippetWindow::withFeatureTypes);
  ASSERT_NE(view.root(), nullptr) << view.error().toStdString();
  ASSERT_TRUE(view.exposed());
  QQuickItem* root = view.root();
  QQuickWindow& window = view.window();

  BasketState next = state();
  next.zeroPriceAlertProductNames = ReadOnlyList<ZeroPriceAlertItem>(items);
  cubit->emit(next);
  QQuickItem* host = findItem(root, "host");
  // Index 1 is the second row's field, so both rows exist once it is found. The frame awaited next
  // lets them be laid out before the mouse aims at them.
  ASSERT_TRUE(waitUntil([&] { return findItem(root, "zeroPriceRowField", 1) != nullptr; }, 2s));
  ASSERT_TRUE(testing::waitForFrame(&window));
  // A tap outside the card does not close it.
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(host->property("showing").toBool());

  for (int row = 0; row < 2; ++row) {
    QQuickItem* field = findItem(root, "zeroPriceRowField", row);
    // The click gives the field the focus; the keys below are sent to the window and reach
    // whichever item holds it.
    clickOn(field);
    for (const char key : std::string(row == 0 ? "12,5" : "3")) QTest::keyClick(&window, key);
    clickOn(findItem(root, "zeroPriceRowButton", row));
    // Each row's request is awaited before the next row is touched: one request after row 0, two
    // after row 1.
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kPricePath).size() == std::size_t(row + 1); }, 3s));
  }
  QQuickItem* label = findItem(root, "zeroPriceFooterLabel");
  // A recorded request does not mean its reply was handled. The footer closes only when all
  // products are priced, so the click waits for the label to say so.
  ASSERT_TRUE(waitUntil([&] { return label->property("text").toString() == QStringLiteral("Kapat"); }, 3s));
  EXPECT_DOUBLE_EQ(server.requestsTo(kPricePath)[0].json->at("price").get<double>(), 12.5);
  clickOn(findItem(root, "zeroPriceFooter"));
  ASSERT_TRUE(waitUntil([&] { return !host->property("showing").toBool(); }, 2s));
  EXPECT_FALSE(state().zeroPriceAlertProductNames.has_value());
  EXPECT_FALSE(ZeroPriceAlertDialogModel::isOpen());
}

TEST_F(ZeroPriceView, Screenshots) {
  seed(0, 1);
  seed(1, 1);
  load();
  std::vector<ZeroPriceAlertItem> items{
      {product(0).id, product(0).name, std::nullopt, 1.0},
      {product(1).id, product(1).name, std::nullopt, 1.0},
      {QStringLiteral("p-long"), QStringLiteral("Ev Yapımı Kayısı Reçeli Şekersiz Büyük Boy Cam Kavanoz 850 gr"),
       std::nullopt, 1.0},
  };
  ZeroPriceAlertWatcher* opened = nullptr;
  for (const auto& [size, name] : {std::pair{QSize(390, 760), QStringLiteral("zero_price_dialog_phone")},
                                   std::pair{QSize(1024, 700), QStringLiteral("zero_price_dialog_tablet")}}) {
    testing::ScreenshotOptions options = testing::featureScreenshot(size);
    // Counts the stages of ready, which is polled: 0 emits the list, 1 prices the first row once
    // the dialog exists, and after that the picture waits until that row is priced. It starts
    // again for each size.
    int step = 0;
    options.ready = [&](QQuickItem* root) {
      if (step == 0) {
        BasketState next = state();
        next.zeroPriceAlertProductNames = ReadOnlyList<ZeroPriceAlertItem>(items);
        cubit->emit(next);
        ++step;
        return false;
      }
      QQuickItem* host = findItem(root, "host");
      auto* watcher = host ? host->property("watcher").value<ZeroPriceAlertWatcher*>() : nullptr;
      if (!watcher || !watcher->dialog()) return false;
      if (step == 1) {
        // The first row priced, the second typed.
        watcher->dialog()->setText(items[0].productId, QStringLiteral("12,50"));
        // Started without waiting, since this runs inside the polling callback; the return at the
        // end picks up the result on a later poll.
        watcher->dialog()->updatePrice(items[0].productId);
        ++step;
        opened = watcher;
        return false;
      }
      return watcher->dialog()->isPriced(items[0].productId);
    };
    const testing::Screenshot shot = testing::renderQml(
        "import QtQuick\nimport Oklavo.Feature.Basket\nRectangle { color: \"#F3F4F6\"; "
        "ZeroPriceAlertHost { objectName: \"host\" } }",
        name, options);
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    // The cubit outlives each rendering, so the list is cleared before the next size emits it
    // afresh.
    cubit->clearZeroPriceAlert();
  }
  // Compared with null only, because the host that supplied the watcher may be gone with its
  // rendering.
  EXPECT_NE(opened, nullptr);
}

}  // namespace
}  // namespace oklavo::basket_test
