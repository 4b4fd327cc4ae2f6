// The basket screen as a cashier sees it, rendered offscreen to PNG at a
// phone and a tablet size: a basket with a discounted line, a table bill
// with complimentary and paid lines, and each sheet open, over the
// registry of a signed-in till against the simulated back-end on loopback.

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <vector>

#include "app/composition/feature_modules.h"
#include "kit/widgets/permission_gate.h"
#include "kit/widgets/qml_registration.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/basket/public/table_session_ops.h"
#include "feature/basket/view/basket_dialog_bridge.h"
#include "feature/basket/view/basket_screen_view_model.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/sim_basket.h"
#include "tests/support/qml_items.h"
#include "tests/support/real_input.h"
#include "tests/support/feature_screenshot.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::findNamed;

// Stands in for the table session: it reports whatever a test writes into its snapshot and answers
// each operation with false at once, so no request leaves and the snapshot changes only when a
// test changes it.
class StillSession : public TableSessionOps {
 public:
  TableSessionSnapshot snapshot;
  TableSessionSnapshot session() const override { return snapshot; }
  // Counts asked for, in order of arrival, so a test can tell a request that was never made from
  // one that was made and refused.
  std::vector<int> guestUpdates;
  QCoro::Task<bool> updateGuestCount(int guests) override {
    guestUpdates.push_back(guests);
    co_return false;
  }
  QCoro::Task<bool> moveTable(QString, QString, QString) override { co_return false; }
  QCoro::Task<bool> mergeWith(int, QString) override { co_return false; }
  QCoro::Task<bool> closeSession() override { co_return false; }
};

// A plan of one location with `count` free tables.
class ManyTables : public TablePlanOps {
 public:
  // Tables are named S1 up to S<count>, with the id equal to the name, so a test can pick one such
  // as S3 by id. The snapshot is marked loaded from the start, since refresh does nothing.
  explicit ManyTables(int count) {
    snapshot.loaded = true;
    TablePlanLocationInfo salon{QStringLiteral("L1"), QStringLiteral("Salon"), {}};
    for (int i = 1; i <= count; ++i) {
      salon.tables.push_back({QStringLiteral("S%1").arg(i), QStringLiteral("S%1").arg(i), TablePlanStatus::available, 0, {}});
    }
    snapshot.locations.push_back(salon);
  }
  TablePlanSnapshot snapshot;
  TablePlanSnapshot plan() const override { return snapshot; }
  QCoro::Task<void> refresh() override { co_return; }
  void selectLocation(const QString&) override {}
};

// A plan of two locations whose location choice sticks, as the table plan's.
class TwoLocations : public TablePlanOps {
 public:
  // The tables cover the cases the pickers must tell apart: each location has a free and an
  // occupied table, B2 is reserved, and T4 is the table of the seeded bill. That gives 1 of 2
  // occupied in the first location, 1 of 3 in the second and 2 of 5 overall.
  TwoLocations() {
    snapshot.loaded = true;
    snapshot.locations = {
        {QStringLiteral("L1"), QStringLiteral("Salon"),
         {{QStringLiteral("S1"), QStringLiteral("S1"), TablePlanStatus::available, 0, {}},
          {QStringLiteral("S2"), QStringLiteral("S2"), TablePlanStatus::occupied, 2, QStringLiteral("X-2")}}},
        {QStringLiteral("L2"), QStringLiteral("Bahçe"),
         {{QStringLiteral("B1"), QStringLiteral("B1"), TablePlanStatus::available, 0, {}},
          {QStringLiteral("B2"), QStringLiteral("B2"), TablePlanStatus::reserved, 0, {}},
          {QStringLiteral("T4"), QStringLiteral("Masa 4"), TablePlanStatus::occupied, 3, QStringLiteral("S-4")}}}};
  }
  TablePlanSnapshot snapshot;
  QStringList chosen;
  TablePlanSnapshot plan() const override { return snapshot; }
  QCoro::Task<void> refresh() override { co_return; }
  // The choice is stored before the signal goes out, because a listener that reads the plan again
  // on the signal would otherwise still see the old location.
  void selectLocation(const QString& id) override {
    chosen << id;
    snapshot.selectedLocationId = id;
    Q_EMIT changed();
  }
};

// Puts the signed-in application next to the simulated back-end. Tests write baskets straight into
// the book, let the cubit load them over its normal path, and then render the page, which reads
// the same cubit from the locator.
class BasketScreenRender : public testing::SimSessionTest {
 protected:
  // The base set-up comes first because the endpoints are registered on its server, and they are
  // in place before signing in. Permissions are granted across the board so that no gate hides a
  // control from the pictures.
  void SetUp() override {
    SimSessionTest::SetUp();
    book = sim::registerBasketEndpoints(server);
    signIn();
    PermissionSource::instance().setProvider([](const QString&) { return true; });
    // A still session in place of the restaurant's own.
    Locator::instance().unregister<TableSessionOps>();
    // The factory hands out the fixture's own object, so what a test writes into the snapshot is
    // what the page reads, and the recorded guest updates can be checked afterwards.
    Locator::instance().registerSingleton<TableSessionOps>([this] { return session; });
  }
  // The dialog bridge and the permission source are process-wide, so pending dialogs and the
  // granting provider must be cleared here or they would carry over into the next test.
  void TearDown() override {
    BasketDialogBridge::instance().dismissAll();
    PermissionSource::instance().setProvider({});
    SimSessionTest::TearDown();
  }

  // The simulated back-end files active baskets under this authorization value, so a basket seeded
  // under it is the one the signed-in cubit gets.
  QString owner() const { return QStringLiteral("Bearer ") + testing::kFakeUserToken; }
  std::shared_ptr<BasketCubit> basket() { return Locator::instance().get<BasketCubit>(); }

  // Fills the active basket with three lines of quantities 1, 2 and 3, the middle one discounted.
  // An assertion that fails here leaves only this function, not the test that called it.
  void seedCounterBasket() {
    sim::SimBasket& b = book->activeBasketOf(owner());
    // The add call gives a value that tests false when the line was accepted, hence the inverted
    // assertion.
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(book->addLine(b, book->catalogue().at(std::size_t(i)), i + 1, true));
    b.lines[1].discountPercentHundredths = 1500;  // 15 %
    // The load must follow the edits: the cubit sees the basket as the back-end holds it at this
    // moment, so later changes to the book would not show.
    awaitTask(basket()->getActiveBasket(), 5s);
    ASSERT_EQ(basket()->state().items.size(), 3u);
  }

  // Gives the bill one line of each special kind, in fixed positions that the sheet tests rely on:
  // complimentary at 0, paid at 1 and discounted at 2. Each has quantity 2.
  void seedTableBill() {
    sim::SimBasket& b = book->openTableBill(owner(), QStringLiteral("T4"));
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(book->addLine(b, book->catalogue().at(std::size_t(i)), 2, true));
    b.lines[0].complimentary = true;
    b.lines[1].paid = true;
    // The discount is in hundredths of a percent, so 1000 means 10 %.
    b.lines[2].discountPercentHundredths = 1000;
    b.note = QStringLiteral("Pencere kenarı");
    awaitTask(basket()->loadBasketById(b.id, QStringLiteral("T4")), 5s);
    session->snapshot.sessionId = QStringLiteral("S-4");
    session->snapshot.tableId = QStringLiteral("T4");
    session->snapshot.tableName = QStringLiteral("Masa 4");
    session->snapshot.locationName = QStringLiteral("Bahçe");
    session->snapshot.guests = 3;
    session->snapshot.openMinutes = 75;
    session->snapshot.waiterName = QStringLiteral("Ayşe");
  }

  // Renders the route page; `open` runs once the page is up (it opens a
  // sheet), the picture is taken a few frames later, right after `inspect`
  // looked at the page as it is drawn.
  QImage render(QSize size, const QString& name, std::function<void(QQuickItem*)> open = {},
                std::function<void(QQuickItem*)> inspect = {}) {
    // Counts the ready calls made since the view model appeared. The first one runs the opener,
    // calls one to three answer false, and the fourth inspects the page and lets the picture be
    // taken.
    int frames = 0;
    testing::ScreenshotOptions options = testing::featureScreenshot(size);
    options.ready = [&](QQuickItem* page) {
      if (!findNamed(page, QStringLiteral("basketScreenViewModel"))) return false;
      if (frames == 0 && open) open(page);
      if (++frames <= 3) return false;
      if (inspect) inspect(page);
      return true;
    };
    const auto shot = testing::renderQmlFile(QUrl(QStringLiteral("qrc:/Oklavo/Feature/Basket/BasketView.qml")), name, options);
    EXPECT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    // A dialog left pending would otherwise show up in the next picture of the same test.
    BasketDialogBridge::instance().dismissAll();
    return shot.image;
  }

  // Opens the table operations sheet and, once it is open (opening shows its
  // menu), its page `opsPage`; the sheet's bill, or null.
  static QObject* openOpsSheetOn(QQuickItem* page, const QString& opsPage) {
    QMetaObject::invokeMethod(page, "openBillOperations");
    // Looked up after the opening call, since the sheet does not exist until it is first opened.
    QObject* sheet = findNamed(page, QStringLiteral("billOpsSheet"));
    if (!sheet) return nullptr;
    if (!testing::waitUntil([&] { return sheet->property("opened").toBool(); }, 2s)) return nullptr;
    auto* bill = sheet->property("bill").value<QObject*>();
    if (bill) QMetaObject::invokeMethod(bill, "showOpsPage", Q_ARG(QString, opsPage));
    return bill;
  }

  static void call(QQuickItem* page, const char* object, const char* method, const QVariant& arg = QVariant()) {
    QObject* target = findNamed(page, QString::fromLatin1(object));
    ASSERT_NE(target, nullptr) << object;
    if (arg.isValid()) {
      QMetaObject::invokeMethod(target, method, Q_ARG(QVariant, arg));
    } else {
      QMetaObject::invokeMethod(target, method);
    }
  }

  // Needs a seeded basket: taking the front of an empty list is undefined.
  QString firstLineId() const { return Locator::instance().get<BasketCubit>()->state().items.values().front().lineId; }

  std::shared_ptr<sim::SimBasketBook> book;
  // Made together with the fixture, so it exists before the set-up registers it, and it is fresh
  // for each test.
  std::shared_ptr<StillSession> session = std::make_shared<StillSession>();
};

// Where the pay button is drawn and what it shows, read from the item tree
// while the page is on screen.
struct PayButtonSeen {
  // Holds plain copies of what was seen, because the checks run after rendering, when the page's
  // items can no longer be relied on.
  bool found = false;
  bool visible = false;
  bool enabled = false;
  QString label;
  QRectF rect;  // in the window
  QColor color;
  std::vector<QRectF> texts;  // the button's drawn texts, in the window
  int visibleRows = 0;
  // Starts as true so that the check for a hidden button fails if the inspection never got that
  // far.
  bool otherButtonVisible = true;
};

std::function<void(QQuickItem*)> seePayButton(PayButtonSeen& seen, const char* button, const char* other) {
  // The target is captured by reference and filled while the page renders, so it must outlive the
  // render call. If the button is missing, the early return leaves found at false for the test to
  // report.
  return [&seen, button, other](QQuickItem* page) {
    auto* item = qobject_cast<QQuickItem*>(findNamed(page, QString::fromLatin1(button)));
    if (!item) return;
    seen.found = true;
    seen.visible = item->isVisible();
    seen.enabled = item->property("enabledAction").toBool();
    seen.label = item->property("label").toString();
    seen.rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    seen.color = item->property("color").value<QColor>();
    // Collects the areas of the visible texts inside the button, which later prove that the
    // sampled pixel shows background and not a letter.
    for (QQuickItem* child : item->findChildren<QQuickItem*>()) {
      if (child->isVisible() && child->inherits("QQuickText"))
        seen.texts.push_back(child->mapRectToScene(QRectF(0, 0, child->width(), child->height())));
    }
    auto* second = qobject_cast<QQuickItem*>(findNamed(page, QString::fromLatin1(other)));
    // A button that does not exist counts as not shown, so either way of leaving out the other
    // size's button passes.
    seen.otherButtonVisible = second && second->isVisible();
    // Each line's row in the list that is on screen (the other size's list
    // exists too, hidden).
    for (int i = 0; i < 3; ++i) {
      QList<QObject*> rows;
      testing::collectNamed(page, QStringLiteral("basketRow_%1").arg(i), rows);
      for (QObject* object : rows) {
        auto* row = qobject_cast<QQuickItem*>(object);
        if (row && row->isVisible() && row->height() > 0) {
          ++seen.visibleRows;
          // Stops at the first visible row of this index, so a line adds at most one to the count
          // even though both lists use the same names. Three lines therefore give exactly 3.
          break;
        }
      }
    }
  };
}

// The button's own colour where no text reaches: a few pixels inside its
// left edge, at half its height (the label is centred, 16 px in at least).
void expectDrawnUncovered(const QImage& picture, const PayButtonSeen& seen) {
  const QPoint probe(int(seen.rect.left()) + 5, int(seen.rect.center().y()));
  // Scene coordinates are used directly as picture pixels, which holds while the picture has one
  // pixel per scene unit. The bounds are checked first because the colour is read at this point.
  ASSERT_TRUE(picture.rect().contains(probe));
  // Read from the item tree: wherever the font puts the label, it is not at
  // the sampled point.
  ASSERT_FALSE(seen.texts.empty()) << "the button's label was not found";
  for (const QRectF& text : seen.texts) ASSERT_FALSE(text.contains(probe)) << "the label reaches the probe";
  const QColor drawn = picture.pixelColor(probe);
  // Each channel may differ by up to 12, which leaves room for rendering differences: 200 against
  // 190 passes, 200 against 187 does not. Something drawn over the button, such as a dimming
  // layer, would shift the colour further.
  EXPECT_LE(std::abs(drawn.red() - seen.color.red()), 12) << drawn.name().toStdString();
  EXPECT_LE(std::abs(drawn.green() - seen.color.green()), 12) << drawn.name().toStdString();
  EXPECT_LE(std::abs(drawn.blue() - seen.color.blue()), 12) << drawn.name().toStdString();
}

TEST_F(BasketScreenRender, CounterBasketOnPhoneAndTablet) {
  seedCounterBasket();
  const struct {
    QSize size;
    const char* name;
    const char* button;
    const char* other;
  } cases[] = {{QSize(390, 844), "basket_phone", "basketPayPhone", "basketPayTablet"},
               {QSize(1280, 800), "basket_tablet", "basketPayTablet", "basketPayPhone"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each size, since texts and row counts accumulate and would otherwise mix the
    // phone with the tablet.
    PayButtonSeen seen;
    const QImage picture = render(c.size, QString::fromLatin1(c.name), {}, seePayButton(seen, c.button, c.other));
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(seen.found);
    // The cashier's "Ödeme Al", live, inside the window along its bottom,
    // and the other size's button is not shown.
    EXPECT_TRUE(seen.visible);
    EXPECT_TRUE(seen.enabled);
    EXPECT_EQ(seen.label, QStringLiteral("Ödeme Al"));
    EXPECT_FALSE(seen.otherButtonVisible);
    EXPECT_TRUE(QRectF(0, 0, c.size.width(), c.size.height()).contains(seen.rect)) << seen.rect.y();
    // The top edge must lie in the lowest 30 % of the window: below 590.8 on the phone and below
    // 560 on the tablet.
    EXPECT_GT(seen.rect.top(), c.size.height() * 0.7);
    EXPECT_GE(seen.rect.height(), 48);
    EXPECT_EQ(seen.visibleRows, 3) << "every line of the basket is listed";
    expectDrawnUncovered(picture, seen);
  }
}

TEST_F(BasketScreenRender, EmptyBasketOnPhoneAndTablet) {
  // The empty body is the basket illustration behind the title: no ring or
  // turning glyph that reads as loading.
  auto inspect = [](QQuickItem* page) {
    // Gathers all bodies of that name, hidden ones included, so the loading-glyph check does not
    // depend on which layout is showing.
    QList<QObject*> bodies;
    testing::collectNamed(page, QStringLiteral("basketEmptyBody"), bodies);
    ASSERT_FALSE(bodies.isEmpty());
    for (QObject* body : bodies) {
      for (QObject* child : body->findChildren<QObject*>()) {
        EXPECT_FALSE(child->inherits("QQuickBusyIndicator")) << "a busy indicator in the empty body";
        // An object without a text property gives an empty string, so the character loop simply
        // does nothing for it.
        const QString text = child->property("text").toString();
        for (const QChar c : text) EXPECT_FALSE(c == QChar(0x25CC) || c == QChar(0x25CB)) << text.toStdString();
      }
    }
    QObject* illustration = findNamed(page, QStringLiteral("basketEmptyIllustration"));
    ASSERT_NE(illustration, nullptr);
    EXPECT_EQ(illustration->property("asset").toString(), QStringLiteral("assets/icons/ic_empty_basket.svg"));
  };
  // The lambda is passed in the opener's place, so it runs at the first ready call, before the few
  // frames of waiting.
  const QImage phone = render(QSize(390, 844), QStringLiteral("basket_phone_empty"), inspect);
  ASSERT_FALSE(phone.isNull());
  const QImage tablet = render(QSize(1280, 800), QStringLiteral("basket_tablet_empty"), inspect);
  ASSERT_FALSE(tablet.isNull());
}

// The pager follows the basket's page both ways: after the price button took
// it to the payment page, a page change of the basket alone (the return to
// the basket page once a sale is confirmed) brings it back.
TEST_F(BasketScreenRender, ThePagerFollowsTheBasketsPageAfterThePriceButton) {
  seedCounterBasket();
  // Each ready call handles one step, so the page gets time to react between the tap, the page
  // change and the final reading.
  int step = 0;
  std::vector<int> seen;
  testing::ScreenshotOptions options = testing::featureScreenshot(QSize(390, 844));
  options.ready = [&](QQuickItem* page) {
    QObject* model = findNamed(page, QStringLiteral("basketScreenViewModel"));
    QObject* pager = findNamed(page, QStringLiteral("basketPager"));
    if (!model || !pager) return false;
    const int index = pager->property("currentIndex").toInt();
    switch (step) {
      case 0:
        QMetaObject::invokeMethod(model, "priceButtonTap");
        step = 1;
        return false;
      case 1:
        // Waits here until the pager has really reached the payment page; changing the basket's
        // page earlier would not show that the pager comes back.
        if (index != 1) return false;
        seen.push_back(index);
        // Touches just the cubit, not the pager or the view model, because the pager has to follow
        // this state even after a tap has moved it.
        basket()->setMobileScreenPageIndex(0);
        step = 2;
        return false;
      default:
        // Takes the index as it stands at the next call, without waiting for 0. A pager that
        // stayed behind is recorded as 1 and fails the comparison with {1, 0}.
        seen.push_back(index);
        return true;
    }
  };
  const auto shot = testing::renderQmlFile(QUrl(QStringLiteral("qrc:/Oklavo/Feature/Basket/BasketView.qml")),
                                           QStringLiteral("basket_phone_back_to_basket"), options);
  EXPECT_FALSE(shot.image.isNull()) << shot.error.toStdString();
  BasketDialogBridge::instance().dismissAll();
  EXPECT_EQ(seen, (std::vector<int>{1, 0}));
  EXPECT_EQ(basket()->state().mobileScreenPageIndex, 0);
}

TEST_F(BasketScreenRender, SheetsOfTheCounterBasket) {
  seedCounterBasket();
  // Read before rendering and captured by the opener, which passes it on as a QVariant, the type
  // an untyped parameter of a QML function takes.
  const QString line = firstLineId();
  render(QSize(390, 844), QStringLiteral("basket_sheet_line_detail"), [&](QQuickItem* page) {
    QObject* sheet = findNamed(page, QStringLiteral("basketLineDetailSheet"));
    ASSERT_NE(sheet, nullptr);
    QMetaObject::invokeMethod(sheet, "openFor", Q_ARG(QVariant, line));
  });
  render(QSize(390, 844), QStringLiteral("basket_sheet_discount"), [&](QQuickItem* page) {
    QObject* sheet = findNamed(page, QStringLiteral("basketDiscountSheet"));
    ASSERT_NE(sheet, nullptr);
    QMetaObject::invokeMethod(sheet, "open");
  });
  render(QSize(390, 844), QStringLiteral("basket_dialog_clear"), [&](QQuickItem* page) {
    auto* model = findNamed(page, QStringLiteral("basketScreenViewModel"));
    // The clear entry is chosen through the menu, so the menu is opened first and the confirmation
    // appears the way it does for a cashier.
    QMetaObject::invokeMethod(model, "openMenu", Q_ARG(bool, true));
    QMetaObject::invokeMethod(model, "chooseMenu", Q_ARG(QString, QStringLiteral("clear")));
  });
}

// A tap inside an open sheet over the basket's lines (a key of its pad, say)
// stays in the sheet: the line beneath does not open its own sheet.
TEST_F(BasketScreenRender, APressInsideAnOpenSheetNeverReachesTheLinesBeneath) {
  seedCounterBasket();
  bool discountOpen = false;
  int pressesOverLines = 0;
  // Starts at the failing value, so an inspection that never ran cannot pass as a sheet that
  // stayed closed.
  bool lineSheetOpened = true;
  render(
      QSize(390, 844), QStringLiteral("basket_sheet_press_stop"),
      [&](QQuickItem* page) { QMetaObject::invokeMethod(findNamed(page, QStringLiteral("basketDiscountSheet")), "open"); },
      [&](QQuickItem* page) {
        QObject* discount = findNamed(page, QStringLiteral("basketDiscountSheet"));
        discountOpen = discount->property("opened").toBool();
        const double sheetTop = discount->property("y").toDouble();
        for (int i = 0; i < 3; ++i) {
          QQuickItem* row = testing::firstNamedItem(page, QStringLiteral("basketRow_%1").arg(i).toLatin1().constData());
          if (!row) continue;
          // Over the line's name, where its own tap opens the line.
          const QPointF at = row->mapToScene(QPointF(row->width() * 0.3, row->height() / 2));
          // A row whose point lies above the sheet is skipped, since a press there would not land
          // inside the sheet. The count of presses proves afterwards that at least one row was
          // really covered.
          if (at.y() <= sheetTop) continue;
          QTest::mouseClick(row->window(), Qt::LeftButton, {}, at.toPoint());
          ++pressesOverLines;
        }
        // Lets the clicks take effect before the line sheet is read; a sheet opened by a queued
        // event would otherwise be missed.
        testing::drainEvents();
        lineSheetOpened = findNamed(page, QStringLiteral("basketLineDetailSheet"))->property("opened").toBool();
      });
  EXPECT_TRUE(discountOpen);
  EXPECT_GT(pressesOverLines, 0);
  EXPECT_FALSE(lineSheetOpened);
}

TEST_F(BasketScreenRender, ADiscountedRowStrikesItsListPrice) {
  seedCounterBasket();
  BasketScreenViewModel vm;
  // Row 1 has quantity 2 and 15 % off a list price of 15,50. The unit price is 15,50 × 0,85 =
  // 13,175, shown as 13,18, while the line total is 31,00 × 0,85 = 26,35. Doubling the rounded
  // unit price would give 26,36, so the total must come from unrounded amounts.
  const QVariantMap ayran = vm.rows().at(1).toMap();
  EXPECT_TRUE(ayran.value(QStringLiteral("strike")).toBool());
  EXPECT_EQ(ayran.value(QStringLiteral("referenceText")).toString(), QStringLiteral("₺15,50"));
  EXPECT_EQ(ayran.value(QStringLiteral("priceText")).toString(), QStringLiteral("₺13,18"));
  EXPECT_EQ(ayran.value(QStringLiteral("lineTotalText")).toString(), QStringLiteral("₺26,35"));
  const QVariantMap bread = vm.rows().at(0).toMap();
  EXPECT_FALSE(bread.value(QStringLiteral("strike")).toBool());
}

// The page's own dialogs: products without a price ask for one, and "Ürün
// Ekle" of the product-not-found dialog opens the quick-add dialog with the
// scanned barcode.
TEST_F(BasketScreenRender, ThePageOpensTheZeroPriceAndQuickAddDialogs) {
  sim::SimBasket& b = book->activeBasketOf(owner());
  ASSERT_FALSE(book->addLine(b, book->catalogue().at(0), 1, true));
  ASSERT_FALSE(book->addLine(b, book->catalogue().at(6), 1, true));  // no price
  bool zeroPriceShown = false;
  testing::ScreenshotOptions options = testing::featureScreenshot(QSize(390, 844));
  int frames = 0;
  options.ready = [&](QQuickItem* page) {
    if (!findNamed(page, QStringLiteral("basketScreenViewModel"))) return false;
    // Loads the basket once, at the first call that finds the view model, so that the alert for
    // the unpriced product is raised while the page is already there to react.
    if (frames++ == 0) awaitTask(basket()->getActiveBasket(), 5s);
    auto* card = qobject_cast<QQuickItem*>(findNamed(page, QStringLiteral("zeroPriceCard")));
    zeroPriceShown = card && card->isVisible();
    // Both conditions are needed: the card has to be visible, and a few frames must have passed so
    // that the picture does not catch the page half drawn.
    return zeroPriceShown && frames > 3;
  };
  const auto zeroPrice = testing::renderQmlFile(QUrl(QStringLiteral("qrc:/Oklavo/Feature/Basket/BasketView.qml")),
                                                QStringLiteral("basket_phone_zero_price"), options);
  ASSERT_FALSE(zeroPrice.image.isNull()) << zeroPrice.error.toStdString();
  EXPECT_TRUE(zeroPriceShown);
  // The alert lives in the cubit, which outlasts the page; left in place, it could open the
  // zero-price dialog over the next picture.
  basket()->clearZeroPriceAlert();

  QString shownBarcode;
  bool quickAddOpen = false;
  // The new ready function shares this counter by reference, so it must start from zero again for
  // the request below to be sent.
  frames = 0;
  options.ready = [&](QQuickItem* page) {
    QObject* model = findNamed(page, QStringLiteral("basketScreenViewModel"));
    if (!model) return false;
    if (frames++ == 0) QMetaObject::invokeMethod(model, "quickAddRequested", Q_ARG(QString, QStringLiteral("8699999000017")));
    // The search starts at the window's content item because the dialog is not expected among the
    // page's own items.
    QObject* dialog = page->window() ? findNamed(page->window()->contentItem(), QStringLiteral("quickAddDialog")) : nullptr;
    quickAddOpen = dialog && dialog->property("opened").toBool();
    if (dialog) shownBarcode = dialog->property("initialBarcode").toString();
    return quickAddOpen && frames > 3;
  };
  const auto quickAdd = testing::renderQmlFile(QUrl(QStringLiteral("qrc:/Oklavo/Feature/Basket/BasketView.qml")),
                                               QStringLiteral("basket_phone_quick_add"), options);
  ASSERT_FALSE(quickAdd.image.isNull()) << quickAdd.error.toStdString();
  EXPECT_TRUE(quickAddOpen);
  EXPECT_EQ(shownBarcode, QStringLiteral("8699999000017"));
}

TEST_F(BasketScreenRender, TableBillOnPhoneAndTabletWithItsSheets) {
  seedTableBill();
  render(QSize(390, 844), QStringLiteral("bill_phone"));
  render(QSize(1280, 800), QStringLiteral("bill_tablet"));
  const auto& items = basket()->state().items.values();
  // Position 0 is the complimentary line of the seeded bill; positions 1 and 2, used by the other
  // sheets, are the paid and the discounted one.
  const QString complimentary = items.at(0).lineId;
  render(QSize(1280, 800), QStringLiteral("bill_sheet_line"), [&](QQuickItem* page) {
    // The sheets are made when they first open.
    EXPECT_EQ(findNamed(page, QStringLiteral("billLineSheet")), nullptr);
    EXPECT_EQ(findNamed(page, QStringLiteral("billOpsSheet")), nullptr);
    QMetaObject::invokeMethod(page, "openBillLine", Q_ARG(QVariant, items.at(2).lineId));
    ASSERT_NE(findNamed(page, QStringLiteral("billLineSheet")), nullptr);
  });
  render(QSize(390, 844), QStringLiteral("bill_sheet_line_complimentary"), [&](QQuickItem* page) {
    QMetaObject::invokeMethod(page, "openBillLine", Q_ARG(QVariant, complimentary));
  });
  render(QSize(390, 844), QStringLiteral("bill_sheet_line_paid"), [&](QQuickItem* page) {
    QMetaObject::invokeMethod(page, "openBillLine", Q_ARG(QVariant, items.at(1).lineId));
  });
  render(QSize(390, 844), QStringLiteral("bill_sheet_operations"), [&](QQuickItem* page) {
    QMetaObject::invokeMethod(page, "openBillOperations");
  });
}

TEST_F(BasketScreenRender, ATableListLongerThanTheOpsSheetScrollsInsideIt) {
  Locator::instance().unregister<TablePlanOps>();
  // Registered before the bill is seeded and the page is made, so whatever asks for the plan from
  // then on gets the 30 tables.
  Locator::instance().registerSingleton<TablePlanOps>([] { return std::make_shared<ManyTables>(30); });
  seedTableBill();
  int count = 0;
  bool insideTheSheet = false;
  bool scrolls = false;
  bool lastReachable = false;
  render(
      QSize(390, 844), QStringLiteral("bill_sheet_move_many_tables"),
      [&](QQuickItem* page) {
        QObject* bill = openOpsSheetOn(page, QStringLiteral("move"));
        ASSERT_NE(bill, nullptr);
      },
      [&](QQuickItem* page) {
        auto* sheet = qobject_cast<QQuickItem*>(findNamed(page, QStringLiteral("billOpsSheet"))->property("contentItem").value<QObject*>());
        QQuickItem* list = testing::firstNamedItem(page->window()->contentItem(), "billOpsTables");
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(list, nullptr);
        count = list->property("count").toInt();
        // Positions and sizes are settled during a frame, so one must pass before the areas below
        // mean anything.
        ASSERT_TRUE(testing::waitForFrame(page->window()));
        const QRectF sheetArea = sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height()));
        // Fitting inside the sheet is not enough: without clipping, rows could still be drawn
        // beyond the list's own rectangle.
        insideTheSheet = list->clip() && sheetArea.contains(list->mapRectToScene(QRectF(0, 0, list->width(), list->height())));
        scrolls = list->property("contentHeight").toDouble() > list->height();
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        // The page's head and the list are laid out again at the next polish.
        ASSERT_TRUE(testing::waitForFrame(page->window()));
        const QRectF listArea = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        QQuickItem* last = nullptr;
        // A list view creates items only around its visible part, so the last one can be fetched
        // only after scrolling to the end. A null here leaves the result false.
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, last), Q_ARG(int, count - 1));
        lastReachable = last && listArea.contains(last->mapRectToScene(QRectF(0, 0, last->width(), last->height())));
      });
  EXPECT_EQ(count, 30);
  EXPECT_TRUE(insideTheSheet);
  EXPECT_TRUE(scrolls);
  EXPECT_TRUE(lastReachable);
}

// The move and merge pickers show the plan's locations as chips with their
// occupied and all tables; a chip clicked chooses the location (for the table
// plan too) and the list keeps that location's candidates, each with its
// status and location.
TEST_F(BasketScreenRender, ThePickersLocationChipsChooseWhereTheTablesComeFrom) {
  // Kept in a variable so that the test and the page share one plan: the test resets the selection
  // and reads back which location the page chose.
  auto plan = std::make_shared<TwoLocations>();
  Locator::instance().unregister<TablePlanOps>();
  Locator::instance().registerSingleton<TablePlanOps>([plan] { return plan; });
  seedTableBill();  // the bill of T4
  struct Case {
    const char* page;
    QStringList all;    // candidates with "Tümü"
    QStringList garden; // with "Bahçe"
  };
  // Moving offers free tables and merging offers occupied ones, so the reserved B2 appears in
  // neither. Merging within "Bahçe" leaves nothing, because its one occupied table is T4, the
  // bill's own.
  const Case cases[] = {{"move", {QStringLiteral("S1"), QStringLiteral("B1")}, {QStringLiteral("B1")}},
                        {"merge", {QStringLiteral("S2")}, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // The previous round ended with L2 selected, so the selection and the record of choices go
    // back to the start for the next picker.
    plan->snapshot.selectedLocationId = QStringLiteral("all");
    plan->chosen.clear();
    QStringList chipTexts, before, after, statuses;
    render(
        QSize(1024, 768), QStringLiteral("bill_sheet_%1_locations").arg(QLatin1String(c.page)),
        [&](QQuickItem* page) { ASSERT_NE(openOpsSheetOn(page, QString::fromLatin1(c.page)), nullptr); },
        [&](QQuickItem* page) {
          QQuickItem* root = page->window()->contentItem();
          QQuickItem* chips = testing::firstNamedItem(root, "billOpsLocations");
          ASSERT_NE(chips, nullptr);
          ASSERT_TRUE(chips->isVisible());
          ASSERT_TRUE(testing::waitForFrame(page->window()));
          for (const QVariant& chip : chips->property("chips").toList()) {
            const QVariantMap m = chip.toMap();
            chipTexts << m.value(QStringLiteral("name")).toString() + QLatin1Char(' ') + m.value(QStringLiteral("counts")).toString();
          }
          // Reads the candidates afresh at each call, so the same helper gives the list before and
          // after the chip is clicked.
          const auto listed = [&] {
            QStringList ids;
            for (const QVariant& row : findNamed(page, QStringLiteral("billOpsSheet"))->property("bill").value<QObject*>()
                                           ->property("candidates").toList()) {
              ids << row.toMap().value(QStringLiteral("id")).toString();
            }
            return ids;
          };
          before = listed();
          for (const QString& id : before) {
            QQuickItem* row = testing::firstNamedItem(root, ("billOpsTable_" + id).toLatin1().constData());
            QQuickItem* status = row ? testing::firstNamedItem(row, "billOpsTableStatus") : nullptr;
            // A missing row or status label adds a question mark, which keeps the sizes equal and
            // fails in the comparison of texts below.
            statuses << (status ? status->property("text").toString() : QStringLiteral("?"));
          }
          QQuickItem* garden = testing::firstNamedItem(root, "locationChip_L2");
          ASSERT_NE(garden, nullptr);
          QTest::mouseClick(page->window(), Qt::LeftButton, {}, testing::centreOf(garden));
          // First waits for the choice to arrive at the plan, then drains the events so that the
          // candidates have followed before they are read again.
          testing::waitUntil([&] { return !plan->chosen.isEmpty(); }, 2s);
          testing::drainEvents();
          after = listed();
        });
    EXPECT_EQ(chipTexts, (QStringList{QStringLiteral("Tümü 2/5"), QStringLiteral("Salon 1/2"), QStringLiteral("Bahçe 1/3")}));
    EXPECT_EQ(before, c.all) << "the current table is never offered";
    EXPECT_EQ(statuses.size(), before.size());
    for (const QString& status : statuses) {
      EXPECT_EQ(status, QString::fromLatin1(c.page) == QLatin1String("move") ? QStringLiteral("Boş") : QStringLiteral("Dolu"));
    }
    // One entry also means that a single click chooses the location once, not twice.
    EXPECT_EQ(plan->chosen, QStringList{QStringLiteral("L2")});
    EXPECT_EQ(after, c.garden);
  }
}

TEST_F(BasketScreenRender, APressOnTheConfirmDialogNeverReachesTheTablesBeneath) {
  Locator::instance().unregister<TablePlanOps>();
  Locator::instance().registerSingleton<TablePlanOps>([] { return std::make_shared<ManyTables>(30); });
  seedTableBill();
  BasketDialogBridge& bridge = BasketDialogBridge::instance();
  bool asked = false;
  bool overATable = false;
  QString question;
  // Starts at -1, so the expected 0 can come only from an inspection that ran to its end.
  int askedAgain = -1;
  render(
      QSize(390, 844), QStringLiteral("bill_sheet_move_confirm"),
      [&](QQuickItem* page) {
        QObject* bill = openOpsSheetOn(page, QStringLiteral("move"));
        ASSERT_NE(bill, nullptr);
        QMetaObject::invokeMethod(bill, "pickTable", Q_ARG(QString, QStringLiteral("S3")));
      },
      [&](QQuickItem* page) {
        asked = testing::waitUntil([&] { return bridge.pendingCount() == 1; }, 2s);
        question = bridge.oldestRequest().value(QStringLiteral("message")).toString();
        QQuickItem* cancel = testing::firstNamedItem(page->window()->contentItem(), "basketDialogCancel");
        QQuickItem* tables = testing::firstNamedItem(page->window()->contentItem(), "billOpsTables");
        ASSERT_NE(cancel, nullptr);
        ASSERT_NE(tables, nullptr);
        ASSERT_TRUE(testing::waitForFrame(page->window()));
        const QPointF at = cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2));
        // Confirms that the cancel button really lies over the table list. Without that, a press
        // that stays in the dialog would prove nothing.
        overATable = tables->mapRectToScene(QRectF(0, 0, tables->width(), tables->height())).contains(at);
        QTest::mouseClick(page->window(), Qt::LeftButton, {}, at.toPoint());
        testing::drainEvents();
        // A press that went on to the row beneath would pick that table and ask again.
        testing::waitUntil([&] { return bridge.pendingCount() > 0; }, 1s);
        askedAgain = bridge.pendingCount();
      });
  EXPECT_TRUE(asked);
  EXPECT_EQ(question, QStringLiteral("Adisyon \"S3\" masasına taşınacak. Onaylıyor musunuz?"));
  EXPECT_TRUE(overATable);
  EXPECT_EQ(askedAgain, 0);
}

TEST_F(BasketScreenRender, TheGuestCountDialogStartsAtTheCurrentCountAfterACancel) {
  seedTableBill();  // 3 guests
  BasketDialogBridge& bridge = BasketDialogBridge::instance();
  // Set by the inspection once the first dialog is gone, which separates a cancel that did not
  // work from a wrong count later on.
  bool cancelled = false;
  render(QSize(390, 844), QStringLiteral("bill_guest_count_again"), {}, [&](QQuickItem* page) {
    QObject* bill = findNamed(page, QStringLiteral("billViewModel"));
    ASSERT_NE(bill, nullptr);
    QQuickItem* root = page->window()->contentItem();
    // Finds the key again on each call, because the second dialog is not bound to reuse the items
    // of the first. A failed assertion leaves only this helper, and the test goes on to its later
    // checks.
    const auto tap = [&](const char* name) {
      QQuickItem* item = testing::firstNamedItem(root, name);
      ASSERT_NE(item, nullptr) << name;
      // The dialog's rows are laid out at the next polish: until then both of
      // its keys sit at the row's start and a tap meant for one reaches the
      // other.
      ASSERT_TRUE(testing::waitForFrame(page->window())) << name;
      QTest::mouseClick(page->window(), Qt::LeftButton, {},
                        item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
      testing::drainEvents();
    };
    QMetaObject::invokeMethod(bill, "editGuestCount");
    ASSERT_TRUE(testing::waitUntil([&] { return bridge.pendingCount() == 1; }, 2s));
    testing::drainEvents();
    tap("basketGuestPlus");
    tap("basketGuestPlus");
    tap("basketDialogCancel");
    // The first dialog must be gone before the count is edited again, or the wait for one pending
    // request would be met by the old one.
    cancelled = testing::waitUntil([&] { return bridge.pendingCount() == 0; }, 2s);
    QMetaObject::invokeMethod(bill, "editGuestCount");
    ASSERT_TRUE(testing::waitUntil([&] { return bridge.pendingCount() == 1; }, 2s));
    testing::drainEvents();
    tap("basketDialogConfirm");
    // Gives the confirmed count time to reach the session. From 3 guests, two presses on plus made
    // 5 in the cancelled dialog; the second one is confirmed untouched and must send 3.
    testing::waitUntil([&] { return !session->guestUpdates.empty(); }, 2s);
  });
  EXPECT_TRUE(cancelled);
  // Comparing the whole list also shows that the cancelled dialog sent nothing of its own.
  EXPECT_EQ(session->guestUpdates, std::vector<int>{3}) << "the cancelled 5 is not kept";
}

}  // namespace
}  // namespace oklavo
