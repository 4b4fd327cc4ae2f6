// The payment screens as the cashier sees them, rendered offscreen to PNG at
// tablet and phone widths in their main states, over stand-in neighbours in
// the registry.

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <algorithm>

#include "app/composition/feature_modules.h"
#include "kit/widgets/qml_registration.h"
#include "core/config/locator.h"
#include "feature/sales/view/payment/payment_type_view_model.h"
#include "feature/sales/view/payment/tablet_payment_view_model.h"
#include "tests/feature/sales/payment_screens/payment_screen_fakes.h"
#include "tests/support/async.h"
#include "tests/support/feature_screenshot.h"
#include "tests/support/screenshot.h"
#include "tests/support/shown_texts.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::kAccount;
using testing::kCard;
using testing::kCash;

// Puts the screens over the same basket and a payment that is held, so a waiting state reached by
// a driver lasts until its picture is taken. The registry is one shared instance, so it is emptied
// both before and after a test.
class PaymentScreensRender : public ::testing::Test {
 protected:
  void SetUp() override {
    awaitTask(Locator::instance().clear());
    // Matches the lines below: 90 + 52,50 + 44 = 186,50. The fake basket doesn't add them up, so
    // change total and lines together.
    world.basket->total = 186.50;
    world.basket->saleId = QStringLiteral("sale-1");
    world.basket->items = {
        {.lineId = "l1", .productId = "p1", .productName = "Türk Kahvesi", .unitPrice = 45, .quantity = 2, .lineTotal = 90},
        {.lineId = "l2", .productId = "p2", .productName = "Simit", .unitPrice = 17.5, .quantity = 3, .lineTotal = 52.5},
        {.lineId = "l3", .productId = "p3", .productName = "Peynirli Börek", .unitPrice = 44, .quantity = 1, .lineTotal = 44},
    };
    world.payments->hold = true;
    Locator& l = Locator::instance();
    world.registerPorts(l);
  }
  void TearDown() override {
    world.payments->release();
    awaitTask(Locator::instance().clear());
  }

  // Renders `file` and, before the picture, runs `drive` on the page once.
  // The picture shows every one of `wanted` inside the window, and every
  // picture of the page loaded.
  void render(const QString& file, QSize size, const QString& name, std::function<void(QQuickItem*)> drive,
              const QStringList& wanted = {}) {
    // Counts the calls of ready. The first runs drive and returns false, so the page gets time to
    // follow; the second and third collect but still answer false, and the fourth, with step at 4,
    // is the first to accept. Each later call overwrites texts and missing, so the checks judge
    // the page as it was last seen.
    int step = 0;
    std::vector<testing::ShownText> texts;
    QStringList missing;
    testing::ScreenshotOptions options = testing::featureScreenshot(size);
    options.ready = [&](QQuickItem* page) {
      if (step++ == 0) {
        if (drive) drive(page);
        return false;
      }
      texts = testing::shownTexts(page);
      missing = testing::missingPictures(page);
      return step > 3;
    };
    const testing::Screenshot shot =
        testing::renderQmlFile(QUrl(QStringLiteral("qrc:/Oklavo/Feature/Sales/") + file), name, options);
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    // At step 1 only drive has run, and the empty missing list would pass without the page having
    // been looked at.
    EXPECT_GT(step, 1);
    EXPECT_TRUE(missing.isEmpty()) << name.toStdString() << ": " << missing.join(QLatin1Char(' ')).toStdString();
    for (const QString& text : wanted) {
      // One text that contains the wanted words and lies wholly in the window is enough. The
      // window is grown by half a unit per side: at 600 x 900 a text ending at 900.4 still counts,
      // one ending at 901 fails.
      const bool shown = std::any_of(texts.begin(), texts.end(), [&](const testing::ShownText& t) {
        return t.text.contains(text) && QRectF(QPointF(0, 0), QSizeF(size)).adjusted(-0.5, -0.5, 0.5, 0.5).contains(t.rect);
      });
      EXPECT_TRUE(shown) << name.toStdString() << ": " << text.toStdString();
    }
  }

  static TabletPaymentRouteModel* route(QQuickItem* page) {
    return qobject_cast<TabletPaymentRouteModel*>(page->property("routeModel").value<QObject*>());
  }
  static PaymentTypeViewModel* phone(QQuickItem* page) {
    return qobject_cast<PaymentTypeViewModel*>(page->property("viewModel").value<QObject*>());
  }

  // New for each test but shared by the renders within one, so what a render changes is still
  // there for the next.
  testing::PaymentWorld world;
};

TEST_F(PaymentScreensRender, TabletRouteStates) {
  const QString file = QStringLiteral("TabletPaymentRouteView.qml");
  for (const auto& [width, suffix] : {std::pair{1280, "tablet"}, std::pair{600, "phone"}}) {
    const QSize size(width, width > 600 ? 800 : 900);
    render(file, size, QStringLiteral("payment_tablet_methods_%1").arg(suffix), {});
    // 200,50 is typed against 186,50 due, so the cash given is 14,00 more than needed.
    render(file, size, QStringLiteral("payment_tablet_cash_%1").arg(suffix), [](QQuickItem* page) {
      TabletPaymentViewModel& view = route(page)->view();
      view.selectMethod(kCash);
      for (const char* key : {"2", "0", "0", ".", "5"}) view.pressCashKey(key);
    });
    // Completes with no cash typed, which the cash rules take as not short of the total; the held
    // payment then keeps the page waiting.
    render(file, size, QStringLiteral("payment_tablet_cash_waiting_%1").arg(suffix), [](QQuickItem* page) {
      TabletPaymentViewModel& view = route(page)->view();
      view.selectMethod(kCash);
      view.complete();
    });
    // Set on the field before the page is built, so no signal is needed; the picker has no
    // scripted answers.
    world.customers->current = PaymentCustomer{
        .id = "c1", .name = "Ayşe Yılmaz", .commercialTitle = "Yılmaz Gıda Ltd.", .taxNumber = "1234567890", .balanceText = "1.250,00"};
    render(file, size, QStringLiteral("payment_tablet_account_%1").arg(suffix),
           [](QQuickItem* page) { route(page)->view().selectMethod(kAccount); }, {QStringLiteral("Ayşe Yılmaz")});
    // Otherwise the card picture and the next width would start with this customer.
    world.customers->current.reset();
    render(file, size, QStringLiteral("payment_tablet_card_waiting_%1").arg(suffix),
           [](QQuickItem* page) { route(page)->view().selectMethod(kCard); });
  }
}

TEST_F(PaymentScreensRender, TabletSplitAndPerLine) {
  const QString file = QStringLiteral("TabletPaymentRouteView.qml");
  for (const auto& [width, suffix] : {std::pair{1280, "tablet"}, std::pair{600, "phone"}}) {
    const QSize size(width, width > 600 ? 800 : 900);
    // Half of 186,50 puts 93,25 into a first part. The 50 typed for cash is left unadded, so a
    // finished part and an open entry show together.
    render(file, size, QStringLiteral("payment_tablet_split_%1").arg(suffix), [](QQuickItem* page) {
      TabletPaymentViewModel& view = route(page)->view();
      view.onPaymentModeChanged(SalePaymentMode::partial);
      SplitPaymentPanelModel* split = view.splitPanelModel();
      split->applyShare(int(PartialAmountShare::half));
      split->add();
      split->selectMethod(int(PaymentType::cash));
      split->pressKey("5");
      split->pressKey("0");
    });
    // With nothing planned yet, the remainder is the whole 186,50, so one part covers the total
    // and the plan can be submitted.
    render(file, size, QStringLiteral("payment_tablet_split_no_response_%1").arg(suffix), [this](QQuickItem* page) {
      TabletPaymentViewModel& view = route(page)->view();
      view.onPaymentModeChanged(SalePaymentMode::partial);
      SplitPaymentPanelModel* split = view.splitPanelModel();
      split->applyShare(int(PartialAmountShare::remainder));
      split->add();
      split->submit();
      // Another sale's outcome while this one waits: the way back is offered.
      world.saleSignals->confirm(QStringLiteral("sale-9"), true);
    });
    // Two of three lines are toggled, 90 + 44 = 134 of the 186,50, so both kinds of line are on
    // view, and all three names must fit the window at either width.
    render(file, size, QStringLiteral("payment_tablet_lines_%1").arg(suffix), [](QQuickItem* page) {
      TabletPaymentRouteModel* r = route(page);
      r->view().onPaymentModeChanged(SalePaymentMode::product);
      r->toggleLine("l1");
      r->toggleLine("l3");
    }, {QStringLiteral("Türk Kahvesi"), QStringLiteral("Simit"), QStringLiteral("Peynirli Börek")});
  }
}

TEST_F(PaymentScreensRender, PhonePaymentPage) {
  const QString file = QStringLiteral("PaymentTypeView.qml");
  for (const auto& [width, suffix] : {std::pair{400, "phone"}, std::pair{900, "tablet"}}) {
    const QSize size(width, 800);
    render(file, size, QStringLiteral("payment_phone_tiles_%1").arg(suffix), {});
    render(file, size, QStringLiteral("payment_phone_cash_%1").arg(suffix), [](QQuickItem* page) {
      PaymentTypeViewModel* view = phone(page);
      view->tapTile(kCash);
      for (const char* key : {"2", "0", "0"}) view->cashSheetModel()->press(key);
    });
    // A negative balance here, a positive one in the tablet picture, so both signs get drawn.
    world.customers->current = PaymentCustomer{.id = "c1", .name = "Ayşe Yılmaz", .taxNumber = "12345678901", .balanceText = "-320,00"};
    render(file, size, QStringLiteral("payment_phone_account_%1").arg(suffix),
           [](QQuickItem* page) { phone(page)->tapTile(kAccount); }, {QStringLiteral("Ayşe Yılmaz")});
    world.customers->current.reset();
    // A third of 186,50 is 62,16 with the fraction of a kuruş dropped, leaving 124,34 open.
    render(file, size, QStringLiteral("payment_phone_split_%1").arg(suffix), [](QQuickItem* page) {
      PaymentTypeViewModel* view = phone(page);
      view->changeMode(int(SalePaymentMode::partial));
      view->splitPanelModel()->applyShare(int(PartialAmountShare::third));
      view->splitPanelModel()->add();
      view->splitPanelModel()->toggleExpanded();
    });
    // Only the toggled line has to be in view here.
    render(file, size, QStringLiteral("payment_phone_lines_%1").arg(suffix), [](QQuickItem* page) {
      PaymentTypeViewModel* view = phone(page);
      view->changeMode(int(SalePaymentMode::product));
      view->linePanelModel()->toggle("l2");
    }, {QStringLiteral("Simit")});
  }
}

}  // namespace
}  // namespace oklavo
