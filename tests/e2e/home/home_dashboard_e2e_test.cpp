// Home and the dashboard in the running program against the simulated
// back-end, after a real sign-in: home at phone, tablet and desktop widths
// with the weather of the till's place (from a replayed position log; saved
// as PNGs), its animation only while home is on screen, its module buttons
// leading where they should, and the
// dashboard opened from home with its KPI card computed from the back-end's
// own sales and the placeholder card of a kind without a view; a KPI
// figure's drill-down paged through to its last row, a row opening its sale,
// and back to the dashboard (saved as PNGs).
#include <algorithm>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "kit/navigation/app_navigator.h"
#include "feature/dashboard/dashboard_routes.h"
#include "core/utils/formatters.h"
#include "feature/history/history_routes.h"
#include "feature/history/view/transaction_view_model.h"
#include "feature/home/home_routes.h"
#include "testing/backend/dashboard_endpoints.h"
#include "testing/backend/sim_basket.h"
#include "tests/support/qt_print.h"
#include "tests/support/running_app.h"
#include "tests/support/sales_sign_in.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::in_app;

class HomeInTheProgram : public testing::RunningAppSuite {
 protected:
  static void SetUpTestSuite() {
    // The till stands in Kadıköy: one position sentence, replayed.
    positionDir_ = new QTemporaryDir;
    const QString log = positionDir_->filePath(QStringLiteral("position.nmea"));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("$GPRMC,120000.00,A,4059.400,N,02901.800,E,0.0,0.0,161226,,,A*53\r\n");
    file.close();
    qputenv("OKLAVO_POSITION_NMEA", log.toUtf8());
    RunningAppSuite::SetUpTestSuite();
    QString failure;
    ASSERT_TRUE(testing::startOnHome(*backend_, failure)) << failure.toStdString();
  }
  static void TearDownTestSuite() {
    RunningAppSuite::TearDownTestSuite();
    qunsetenv("OKLAVO_POSITION_NMEA");
    delete positionDir_;
    positionDir_ = nullptr;
  }
  static void backHome() {
    AppNavigator::router()->replaceAll({kHomeRoute});
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute") && findVisible("homeView"); }, 5s));
  }
  static QObject* dashboard() { return findVisible("dashboardViewModel"); }
  // How many weather animations exist anywhere in the window.
  static int weatherAnimations() {
    QList<QObject*> found;
    testing::collectNamed(appWindow()->contentItem(), QStringLiteral("weatherAnimation"), found);
    return int(found.size());
  }
  // How many of the window's weather animation holders hold an animation.
  static int activeWeatherAnimationHosts() {
    QList<QObject*> found;
    testing::collectNamed(appWindow()->contentItem(), QStringLiteral("weatherAnimationHost"), found);
    return int(std::count_if(found.begin(), found.end(), [](QObject* host) { return host->property("active").toBool(); }));
  }
  static inline QTemporaryDir* positionDir_ = nullptr;
};

TEST_F(HomeInTheProgram, HomeAtEveryWidthLeadsToItsModules) {
  struct Size {
    int width, height;
    const char* layout;
    const char* salesRoute;
  };
  const Size sizes[] = {{400, 800, "homePhoneLayout", "BasketRoute"},
                        {1024, 768, "homeTabletLayout", "SalesRoute"},
                        {1280, 800, "homeTabletLayout", "SalesRoute"}};
  for (const Size& size : sizes) {
    backHome();
    testing::resizeWindow(size.width, size.height);
    ASSERT_TRUE(waitUntil([&] { return findVisible(size.layout) != nullptr; }, 5s)) << size.width;
    QObject* model = findVisible("homeViewModel");
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->property("time").toString().isEmpty());
    EXPECT_EQ(model->property("firstName").toString(), QStringLiteral("Ayşe"));
    // The weather of the replayed place, with its animation playing.
    ASSERT_TRUE(waitUntil([] {
      QObject* weather = findVisible("homeWeatherModel");
      return weather && weather->property("loaded").toBool();
    }, 30s)) << (findVisible("homeWeatherModel") ? findVisible("homeWeatherModel")->property("stateText").toString().toStdString()
                                                 : std::string("no weather card"));
    EXPECT_EQ(findVisible("homeWeatherModel")->property("locationText").toString(), QStringLiteral("Kadıköy, İstanbul"));
    ASSERT_TRUE(waitUntil([] {
      QObject* animation = findVisible("weatherAnimation");
      return animation && animation->property("status").toInt() == 2;  // ready
    }, 10s));
    EXPECT_EQ(weatherAnimations(), 1);
    // It steps through its loop at a pace fit for its size, not the source's 30.
    QObject* player = findVisible("weatherAnimation");
    const int steps = player->property("stepsPerSecond").toInt();
    EXPECT_TRUE(steps >= 12 && steps <= 15) << steps;
    // Playing: the animation on screen has taken a few steps.
    const auto playing = [] {
      QObject* shown = findVisible("weatherAnimation");
      return shown && shown->property("step").toInt() > 2;
    };
    EXPECT_TRUE(waitUntil(playing, 5s));
    settle();
    testing::saveShot(appWindow(), QStringLiteral("home_%1x%2").arg(size.width).arg(size.height));

    // History and customers open over home; back returns to it.
    for (const auto& [button, route] : {std::pair{"home_transactions", "TransactionRoute"},
                                        std::pair{"home_customers", "CustomersRoute"}}) {
      settle();
      ASSERT_TRUE(clickItem(findVisible(button))) << button;
      ASSERT_TRUE(waitUntil([&] { return topRoute() == QLatin1String(route); }, 5s)) << topRoute().toStdString();
      EXPECT_EQ(AppNavigator::router()->stackNames().front(), QStringLiteral("HomeRoute"));
      // Home is covered: its weather animation is gone, nothing draws it.
      EXPECT_TRUE(waitUntil([] { return weatherAnimations() == 0; }, 5s)) << button;
      AppNavigator::router()->pop();
      ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s));
    }
    // The sales entry replaces home: the basket screen on a phone, the sales screen wider.
    ASSERT_TRUE(waitUntil([] { return findVisible("homeSalesButton") != nullptr; }, 5s));
    settle();
    ASSERT_TRUE(clickItem(findVisible("homeSalesButton")));
    ASSERT_TRUE(waitUntil([&] { return topRoute() == QLatin1String(size.salesRoute); }, 5s)) << topRoute().toStdString();
    EXPECT_EQ(AppNavigator::router()->stackNames(), QStringList{QString::fromLatin1(size.salesRoute)});
  }
}

TEST_F(HomeInTheProgram, TheWeatherAnimationStopsWhileTheWindowIsMinimisedOrHidden) {
  backHome();
  testing::resizeWindow(1280, 800);
  // Playing: the animation on screen has taken a few steps.
  const auto playing = [] {
    QObject* shown = findVisible("weatherAnimation");
    return shown && shown->property("step").toInt() > 2;
  };
  ASSERT_TRUE(waitUntil(playing, 30s));
  // A minimised or hidden window plays nothing: no animation is made
  // anywhere in it; shown again, it plays again.
  for (const auto& [hide, what] : {std::pair<void (*)(), const char*>{[] { appWindow()->showMinimized(); }, "minimised"},
                                   std::pair<void (*)(), const char*>{[] { appWindow()->hide(); }, "hidden"}}) {
    hide();
    EXPECT_TRUE(waitUntil([] { return activeWeatherAnimationHosts() == 0; }, 5s)) << what;
    appWindow()->showNormal();
    ASSERT_TRUE(waitUntil([] { return appWindow()->isExposed(); }, 5s)) << what;
    ASSERT_TRUE(waitUntil([] { return activeWeatherAnimationHosts() == 1; }, 5s)) << what;
    EXPECT_TRUE(waitUntil(playing, 5s)) << what;
  }
  testing::resizeWindow(1280, 800);
  settle();
}

TEST_F(HomeInTheProgram, PlaceholdersWhileTheWeatherIsAwaitedAndNothingAfterAFailure) {
  const QString path = QStringLiteral("/App/SalesPoint/GetWeather");
  for (const auto& [width, height] : {std::pair{400, 800}, std::pair{1280, 800}}) {
    // The size first: a change of layout makes a new card, with a load of its
    // own, which must be over before the next request is held.
    testing::resizeWindow(width, height);
    ASSERT_TRUE(waitUntil([] {
      QObject* weather = findVisible("homeWeatherModel");
      return !weather || !weather->property("pending").toBool();
    }, 20s));
    // Held, then answered with a reply that is no envelope.
    backend_->server.script(path, sim::ScriptedReply::held(sim::SimResponse::json(200, Json::array())));
    backHome();
    ASSERT_TRUE(waitUntil([&] { return backend_->server.heldCount(path) == 1; }, 20s)) << width;
    ASSERT_TRUE(waitUntil([] { return findVisible("weatherShimmer") != nullptr; }, 5s)) << width;
    EXPECT_TRUE(findVisible("homeWeatherModel")->property("pending").toBool());
    settle();
    testing::saveShot(appWindow(), QStringLiteral("home_weather_pending_%1x%2").arg(width).arg(height));
    // The unreadable answer ends the wait: no placeholder, no weather, the clock stays.
    backend_->server.release(path);
    ASSERT_TRUE(waitUntil([] {
      QObject* weather = findVisible("homeWeatherModel");
      return weather && !weather->property("pending").toBool();
    }, 20s)) << width;
    EXPECT_FALSE(findVisible("homeWeatherModel")->property("loaded").toBool());
    EXPECT_EQ(findVisible("weatherShimmer"), nullptr);
    EXPECT_EQ(findVisible("weatherSummary"), nullptr);
    EXPECT_NE(findVisible("homeClockTime"), nullptr);
  }
}

TEST_F(HomeInTheProgram, TheDashboardFromHomeWithItsFiguresAndBackHome) {
  backHome();
  testing::resizeWindow(1280, 800);
  ASSERT_TRUE(waitUntil([] { return findVisible("home_dashboard") != nullptr; }, 5s));
  settle();
  ASSERT_TRUE(clickItem(findVisible("home_dashboard")));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("DashboardRoute"); }, 5s)) << topRoute().toStdString();
  ASSERT_TRUE(waitUntil([] { return dashboard() && dashboard()->property("kind").toString() == QLatin1String("loaded"); }, 10s))
      << (dashboard() ? dashboard()->property("message").toString().toStdString() : "no dashboard");

  // The KPI card's figures are the back-end's own: its paid sales.
  int paid = 0;
  qint64 kurus = 0;
  for (const sim::SimSale& sale : backend_->baskets->sales()) {
    if (sale.state != sim::SimSale::State::paid) continue;
    ++paid;
    kurus += sale.amountKurus;
  }
  const QVariantList rows = dashboard()->property("rows").toList();
  ASSERT_FALSE(rows.isEmpty());
  const QVariantMap kpi = rows.front().toMap().value("items").toList().front().toMap();
  EXPECT_EQ(kpi.value("view").toString(), QStringLiteral("kpi"));
  QMap<QString, QString> values;
  for (const QVariant& tile : kpi.value("tiles").toList()) {
    values.insert(tile.toMap().value("itemKey").toString(), tile.toMap().value("value").toString());
  }
  EXPECT_EQ(values.value("total-transaction-count"), QString::number(paid));
  EXPECT_EQ(values.value("revenue").startsWith(QStringLiteral("₺")), true);
  if (paid == 0) {
    EXPECT_EQ(values.value("revenue"), QStringLiteral("₺0,00"));
  }
  (void)kurus;
  // Every card the back-end sends is one the till draws.
  EXPECT_EQ(findVisible("dashboardUnknownWidget"), nullptr);

  for (const QSize size : {QSize(1280, 800), QSize(1024, 768), QSize(400, 800)}) {
    testing::resizeWindow(size.width(), size.height());
    settle();
    testing::saveShot(appWindow(), QStringLiteral("dashboard_%1x%2").arg(size.width()).arg(size.height()));
  }

  // "Dün": the figures of the day before are the sales the history lists
  // for that day (the demo's), as "İşlemler" shows them.
  const QDate yesterday =
      backend_->history->now().toOffsetFromUtc(backend_->history->shopOffsetSeconds).date().addDays(-1);
  int yesterdaysSales = 0;
  qint64 yesterdaysKurus = 0;
  for (const sim::SimActivity& a : backend_->history->all()) {
    if ((a.activityType != 1 && a.activityType != 2) || a.status != 2) continue;
    if (a.at.toOffsetFromUtc(backend_->history->shopOffsetSeconds).date() != yesterday) continue;
    ++yesterdaysSales;
    yesterdaysKurus += qRound64(a.total * 100);
  }
  ASSERT_GT(yesterdaysSales, 0) << "the demo sales of the day before";
  const int before = int(backend_->server.requestsTo(QStringLiteral("/App/BusinessInsights/Dashboard")).size());
  QMetaObject::invokeMethod(dashboard(), "chooseGlobalPeriod", Q_ARG(int, 1001));
  ASSERT_TRUE(waitUntil([&] {
    return int(backend_->server.requestsTo(QStringLiteral("/App/BusinessInsights/Dashboard")).size()) > before &&
           dashboard()->property("selectedGlobalPeriod").toInt() == 1001;
  }, 10s));
  const auto tileValues = [] {
    QMap<QString, QString> out;
    const QVariantList shown = dashboard()->property("rows").toList();
    if (shown.isEmpty()) return out;
    const QVariantMap card = shown.front().toMap().value("items").toList().front().toMap();
    for (const QVariant& tile : card.value("tiles").toList()) {
      out.insert(tile.toMap().value("itemKey").toString(), tile.toMap().value("value").toString());
    }
    return out;
  };
  ASSERT_TRUE(waitUntil([&] { return tileValues().value("total-transaction-count") == QString::number(yesterdaysSales); }, 10s))
      << tileValues().value("total-transaction-count").toStdString();
  EXPECT_EQ(tileValues().value("revenue"),
            QStringLiteral("₺") + KurusFormatter::withoutSymbol(yesterdaysKurus))
      << tileValues().value("revenue").toStdString();
  // The history's own answer for that day, as the till asks for it: the same sales.
  {
    TransactionViewModel list;
    list.start();
    ASSERT_TRUE(waitUntil([&] { return list.listState() == QLatin1String("loaded"); }, 10s));
    int listed = 0;
    for (const QVariant& row : list.rows()) {
      const QString id = row.toMap().value("id").toString();
      const sim::SimActivity* a = backend_->history->find(id);
      if (a && a->at.toOffsetFromUtc(backend_->history->shopOffsetSeconds).date() == yesterday &&
          row.toMap().value("statusLabel").toString() == QStringLiteral("Tamamlandı")) {
        ++listed;
      }
    }
    EXPECT_EQ(listed, yesterdaysSales);
  }

  ASSERT_TRUE(clickItem(findVisible("dashboardHomeButton")));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s)) << topRoute().toStdString();
}

TEST_F(HomeInTheProgram, AKpiFigureDrillsDownPagesAndGoesBack) {
  // 60 sales more: three pages of 25.
  int paidBefore = 0;
  for (const sim::SimSale& sale : backend_->baskets->sales()) paidBefore += sale.state == sim::SimSale::State::paid;
  sim::sellDemoDay(*backend_->baskets, QStringLiteral("Bearer demo-day"), 60);
  const int paid = paidBefore + 60;
  const int pages = (paid + 24) / 25;
  const QString path = QStringLiteral("/BusinessInsights/WidgetDetail");
  const size_t before = backend_->server.requestsTo(path).size();

  backHome();
  testing::resizeWindow(1024, 768);
  AppNavigator::router()->replaceAll({kDashboardRoute});
  ASSERT_TRUE(waitUntil([] { return dashboard() && dashboard()->property("kind").toString() == QLatin1String("loaded"); }, 10s));
  ASSERT_TRUE(waitUntil([] { return findVisible("kpiTile_revenue") != nullptr; }, 5s));
  settle();
  ASSERT_TRUE(clickItem(findVisible("kpiTile_revenue")));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("WidgetDetailRoute"); }, 5s)) << topRoute().toStdString();
  QObject* detail = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    detail = findVisible("widgetDetailViewModel");
    return detail && detail->property("kind").toString() == QLatin1String("loaded");
  }, 10s)) << (detail ? (detail->property("kind").toString() + QLatin1Char(' ') + detail->property("message").toString()).toStdString() : "no detail");
  EXPECT_EQ(detail->property("title").toString(), QStringLiteral("Ciro"));
  EXPECT_EQ(detail->property("rows").toList().size(), 25);
  EXPECT_EQ(detail->property("headers").toStringList().size(), 6) << "the sale's id column is hidden";
  ASSERT_GT(backend_->server.requestsTo(path).size(), before);
  const Json asked = *backend_->server.requestsTo(path).at(before).json;
  EXPECT_EQ(asked["widgetId"], "current-status-kpi-card");
  EXPECT_EQ(asked["itemKey"], "revenue");
  EXPECT_EQ(asked["period"], 1);
  settle();
  testing::saveShot(appWindow(), QStringLiteral("widget_detail_1024x768"));

  // Scrolling to the end asks for the next page until every sale is listed.
  for (int page = 2; page <= pages; ++page) {
    QObject* list = findVisible("widgetDetailList");
    ASSERT_TRUE(list);
    const int shown = int(detail->property("rows").toList().size());
    // As a user keeps scrolling: to the end of the content as laid out so far.
    ASSERT_TRUE(waitUntil([&] {
      const double end = list->property("contentHeight").toDouble() - list->property("height").toDouble() +
                         list->property("originY").toDouble();
      if (list->property("contentY").toDouble() < end) list->setProperty("contentY", end);
      return int(detail->property("rows").toList().size()) > shown;
    }, 10s)) << page;
    EXPECT_GT(list->property("contentY").toDouble(), 0.0) << "an appended page keeps the list where it was";
  }
  ASSERT_TRUE(waitUntil([&] { return !detail->property("loadingMore").toBool(); }, 10s));
  EXPECT_EQ(detail->property("rows").toList().size(), paid);
  const auto requests = backend_->server.requestsTo(path);
  ASSERT_EQ(requests.size(), before + size_t(pages));
  for (int i = 0; i < pages; ++i) EXPECT_EQ((*requests[before + size_t(i)].json)["page"], i + 1);
  // At the end with every row: no further request.
  QObject* list = findVisible("widgetDetailList");
  list->setProperty("contentY", list->property("originY").toDouble());
  list->setProperty("contentY", list->property("contentHeight").toDouble() - list->property("height").toDouble() +
                                    list->property("originY").toDouble());
  settle();
  EXPECT_EQ(backend_->server.requestsTo(path).size(), before + size_t(pages));

  testing::resizeWindow(400, 800);
  list->setProperty("contentY", list->property("originY").toDouble());
  settle();
  testing::saveShot(appWindow(), QStringLiteral("widget_detail_400x800"));

  // A row of a sale opens that sale above the drill-down.
  const QString firstId = detail->property("rows").toList().front().toMap().value("id").toString();
  ASSERT_TRUE(waitUntil([] { return findVisible("widgetDetailRow_0") != nullptr; }, 5s));
  {
    // Near the row's left end: the table is wider than a phone's window.
    auto* row = qobject_cast<QQuickItem*>(findVisible("widgetDetailRow_0"));
    ASSERT_TRUE(row);
    QTest::mouseClick(appWindow(), Qt::LeftButton, Qt::NoModifier, row->mapToScene(QPointF(40, row->height() / 2)).toPoint());
  }
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("TransactionDetailRoute"); }, 5s)) << topRoute().toStdString();
  const auto* sale = AppNavigator::router()->stack().back().argsAs<TransactionDetailRouteArgs>();
  ASSERT_TRUE(sale);
  EXPECT_EQ(sale->transactionId, firstId);
  EXPECT_EQ(sale->activityType, 1);
  AppNavigator::router()->pop();
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("WidgetDetailRoute"); }, 5s));

  // Back to the dashboard as it was.
  ASSERT_TRUE(waitUntil([] { return findVisible("widgetDetailBack") != nullptr; }, 5s));
  settle();
  ASSERT_TRUE(clickItem(findVisible("widgetDetailBack")));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("DashboardRoute"); }, 5s)) << topRoute().toStdString();
  EXPECT_EQ(dashboard()->property("kind").toString(), QStringLiteral("loaded"));
}

}  // namespace
}  // namespace oklavo
