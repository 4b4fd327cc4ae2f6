// A waiter at a restaurant through the real start-up, registry and screens
// against the simulated restaurant: after the sign-in the sales entry opens
// the table plan, a tap on a free table asks for the guest count and opens
// its bill on the sales screen, the product tapped there goes on the
// table's bill, and leaving the sales screen shows the table busy on the
// plan.

#include <QQuickWindow>

#include "feature/basket/cubit/basket_cubit.h"
#include "feature/basket/public/basket_screen_links.h"
#include "feature/sales/view/sales_screen_view_model.h"
#include "feature/tables/view/table_plan_view_model.h"
#include "testing/backend/table_endpoints.h"
#include "tests/support/running_app.h"
#include "tests/support/shown_texts.h"
#include "tests/support/sales_sign_in.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::clickItem;
using testing::findVisible;
using testing::topRoute;
using testing::waitUntil;

class RestaurantSale : public testing::RunningAppSuite {
 protected:
  static void SetUpTestSuite() {
    RunningAppSuite::SetUpTestSuite();
    backend_->server.data().salesPoint.businessType = QStringLiteral("Restaurant");
    tables_ = sim::registerTableEndpoints(backend_->server, backend_->baskets);
  }
  static void TearDownTestSuite() {
    tables_.reset();
    RunningAppSuite::TearDownTestSuite();
  }
  static inline std::shared_ptr<sim::SimTables> tables_;

  // Signs in and opens the table plan from the home screen's sales entry.
  void openThePlan() {
    QString failure;
    ASSERT_TRUE(testing::startOnHome(*backend_, failure)) << failure.toStdString();
    QObject* entry = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (entry = findVisible("homeSalesButton")) != nullptr; }, 10s));
    ASSERT_TRUE(clickItem(entry));
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("TablePlanRoute"); }, 10s)) << topRoute().toStdString();
  }
  // On the plan: a tap on the free table, `guests` chosen and confirmed;
  // ends on the sales screen with the table's bill in the basket.
  void openTheBillOf(const char* tableId, int guests) {
    QObject* card = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (card = findVisible((QByteArray("tableCard_") + tableId).constData())) != nullptr; }, 10s));
    ASSERT_TRUE(clickItem(card));
    QObject* choice = nullptr;
    const QByteArray choiceName = "guestCountChoice" + QByteArray::number(guests);
    ASSERT_TRUE(waitUntil([&] { return (choice = findVisible(choiceName.constData())) != nullptr; }, 10s));
    testing::saveShot(testing::appWindow(), QStringLiteral("restaurant_guest_count"));
    ASSERT_TRUE(clickItem(choice));
    ASSERT_TRUE(clickItem(findVisible("guestCountConfirm")));
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 10s)) << topRoute().toStdString();
    auto basket = Locator::instance().get<BasketCubit>();
    ASSERT_TRUE(waitUntil([&] { return basket->tableModeTableId() == QString::fromLatin1(tableId); }, 10s));
  }
};

TEST_F(RestaurantSale, AWaiterOpensATableAndSellsOnItsBill) {
  ASSERT_NO_FATAL_FAILURE(openThePlan());
  QQuickWindow* window = testing::appWindow();
  ASSERT_TRUE(window);
  ASSERT_TRUE(waitUntil([&] { return findVisible("tableCard_salon-02") != nullptr; }, 10s));
  testing::saveShot(window, QStringLiteral("restaurant_table_plan"));

  // The plan's rules ask for the guests: four, then "Onayla".
  ASSERT_NO_FATAL_FAILURE(openTheBillOf("salon-02", 4));
  ASSERT_EQ(tables_->sessions().size(), 1u);
  const sim::SimTableSession session = tables_->sessions().begin()->second;
  EXPECT_EQ(session.tableId, QStringLiteral("salon-02"));
  EXPECT_EQ(session.guests, 4);
  EXPECT_EQ(session.waiterName, QStringLiteral("Ayşe Yılmaz"));
  auto basket = Locator::instance().get<BasketCubit>();
  ASSERT_TRUE(waitUntil([&] { return basket->tableModeBasketId() == session.basketId; }, 10s));

  // The sales screen shows the bill; a product sold there goes on the table's bill.
  SalesScreenViewModel* screen = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    screen = qobject_cast<SalesScreenViewModel*>(findVisible("salesScreenViewModel"));
    return screen && screen->catalogueKind() == QStringLiteral("loaded") && screen->products()->count() > 0;
  }, 10s));
  const sim::SimProduct& bread = backend_->baskets->catalogue().at(0);  // sold by the piece
  Product product;
  product.id = bread.id;
  product.name = bread.name;
  product.salesPrice = bread.price;
  testing::awaitTask(basket->addProduct(product, 2));
  ASSERT_TRUE(waitUntil([&] { return !backend_->baskets->find(session.basketId)->lines.empty(); }, 10s));
  ASSERT_TRUE(waitUntil([&] { return basket->state().items.size() == 1; }, 10s));
  testing::saveShot(window, QStringLiteral("restaurant_bill"));

  // The sales screen's way back leads to the plan, where the table is busy.
  testing::awaitTask(Locator::instance().get<BasketScreenLinks>()->leaveSalesScreen());
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("TablePlanRoute"); }, 10s));
  auto* plan = qobject_cast<TablePlanViewModel*>(findVisible("tablePlanViewModel"));
  ASSERT_TRUE(plan);
  ASSERT_TRUE(waitUntil([&] {
    for (const QVariant& table : plan->tables()) {
      const QVariantMap t = table.toMap();
      if (t[QStringLiteral("id")] == QStringLiteral("salon-02")) return t[QStringLiteral("status")] == QStringLiteral("occupied");
    }
    return false;
  }, 10s));
  EXPECT_FALSE(basket->tableModeTableId().has_value());
  testing::saveShot(window, QStringLiteral("restaurant_plan_after"));
}

TEST_F(RestaurantSale, TheTabletBarSaysOnlineAndTheSystemBackLeavesABillForThePlan) {
  ASSERT_NO_FATAL_FAILURE(openThePlan());
  // The three hubs of the signed-in till connect to the simulated back-end.
  QObject* pill = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    pill = findVisible("tabletConnectivityPillText");
    return pill && pill->property("text").toString() == QStringLiteral("Çevrimiçi");
  }, 20s)) << (pill ? pill->property("text").toString().toStdString() : "no pill");
  // Under the title, the company and the sales point.
  const sim::SimSalesPoint& point = backend_->server.data().salesPoint;
  const QString identity = point.companyName + QStringLiteral(" · ") + point.name;
  QObject* line = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    line = findVisible("tablePlanIdentityLine");
    return line && line->property("text").toString() == identity;
  }, 10s)) << (line ? line->property("text").toString().toStdString() : "no identity line");
  for (const QSize size : {QSize(1024, 768), QSize(1280, 800)}) {
    testing::resizeWindow(size.width(), size.height());
    testing::settle();
    line = findVisible("tablePlanIdentityLine");
    ASSERT_TRUE(line);
    // Where the bar has no room for both (a long company name at 1024) the
    // company is cut, never the sales point; at 1280 neither.
    auto* salesPoint = qobject_cast<QQuickItem*>(findVisible("tablePlanIdentitySalesPoint"));
    ASSERT_TRUE(salesPoint);
    EXPECT_FALSE(salesPoint->property("truncated").toBool()) << size.width();
    EXPECT_TRUE(salesPoint->property("text").toString().endsWith(point.name));
    EXPECT_GE(salesPoint->width(), salesPoint->implicitWidth());
    auto* onlinePill = qobject_cast<QQuickItem*>(findVisible("tabletConnectivityPill"));
    ASSERT_TRUE(onlinePill);
    EXPECT_LE(salesPoint->mapToScene(QPointF(salesPoint->width(), 0)).x(), onlinePill->mapToScene(QPointF(0, 0)).x())
        << "the line runs under the pill";
    if (size.width() >= 1280) EXPECT_FALSE(line->property("truncated").toBool());
    testing::saveShot(testing::appWindow(), QStringLiteral("table_plan_tablet_bar_%1x%2").arg(size.width()).arg(size.height()));
  }

  // On a tablet the system back does not pop the bill's sales screen: it
  // leaves the table, back to the plan.
  ASSERT_NO_FATAL_FAILURE(openTheBillOf("salon-04", 2));
  QQuickWindow* window = testing::appWindow();
  ASSERT_TRUE(window);
  ASSERT_GT(window->width(), 600);
  QTest::keyClick(window, Qt::Key_Back);
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("TablePlanRoute"); }, 10s)) << topRoute().toStdString();
  auto basket = Locator::instance().get<BasketCubit>();
  ASSERT_TRUE(waitUntil([&] { return !basket->tableModeTableId().has_value(); }, 10s));
  EXPECT_EQ(AppNavigator::router()->stackNames(), (QStringList{"HomeRoute", "TablePlanRoute"}));
}

// The bill's "İşlemler" opened with a click: each operation's line under its
// title says all it says, at a tablet's and a desktop's width.
TEST_F(RestaurantSale, TheBillOperationsSayTheirWholeLines) {
  ASSERT_NO_FATAL_FAILURE(openThePlan());
  ASSERT_NO_FATAL_FAILURE(openTheBillOf("salon-05", 2));
  const QStringList lines = {QStringLiteral("Açık adisyonu boş bir masaya taşıyın"),
                             QStringLiteral("Başka bir masanın adisyonunu bu masayla birleştirin"),
                             QStringLiteral("Adisyona genel indirim uygulayın"),
                             QStringLiteral("Adisyonu iptal et, masayı boşalt")};
  for (const QSize size : {QSize(1024, 768), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    testing::resizeWindow(size.width(), size.height());
    testing::settle();
    QObject* button = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (button = findVisible("billOperationsWide")) != nullptr; }, 10s));
    ASSERT_TRUE(clickItem(button));
    QObject* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      sheet = findVisible("billOpsSheet");
      return sheet && sheet->property("opened").toBool();
    }, 5s));
    testing::settle();
    auto* content = qobject_cast<QQuickItem*>(sheet->property("contentItem").value<QObject*>());
    ASSERT_TRUE(content);
    const std::vector<testing::ShownText> shown = testing::shownTexts(content);
    for (const QString& line : lines) {
      const testing::ShownText* text = testing::findShown(shown, line);
      ASSERT_TRUE(text) << line.toStdString();
      EXPECT_FALSE(text->truncated) << line.toStdString() << " is cut";
    }
    testing::saveShot(testing::appWindow(), QStringLiteral("restaurant_bill_operations_%1x%2").arg(size.width()).arg(size.height()));
    QMetaObject::invokeMethod(sheet, "close");
    ASSERT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }, 5s));
  }
}

}  // namespace
}  // namespace oklavo
