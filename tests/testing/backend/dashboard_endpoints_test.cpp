// The simulated back-end's dashboard: who may read it, which requests it
// refuses, and figures taken from the sales it was paid for.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/dashboard_endpoints.h"
#include "testing/backend/history_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_basket.h"
#include "testing/backend/sim_history.h"
#include "testing/backend/sim_sales_ledger.h"
#include "testing/backend/sim_sessions.h"
#include "tests/testing/backend/handled_call.h"

namespace oklavo::sim {
namespace {

// The fixture's post() falls back to this path. The drill-down tests pass kDetail explicitly,
// which has no "/App" prefix.
constexpr const char* kPath = "/App/BusinessInsights/Dashboard";

// gtest builds a new fixture for each test, so server, sessions and basket book start afresh and a
// sale added in one test cannot show in the figures of another.
class SimDashboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The basket endpoints come first because they return the book the dashboard is registered
    // with. The tests then add sales straight to that book and read them back through HTTP-like
    // calls.
    book = registerBasketEndpoints(server);
    registerDashboardEndpoints(server, book);
    // The first user may read the dashboard and the third may not, which the refusal tests rely
    // on. at() throws if the demo data holds fewer users.
    owner = SimSessions::of(server).issueUserSession(server.data().users.at(0).id).token;
    cashier = SimSessions::of(server).issueUserSession(server.data().users.at(2).id).token;
  }
  SimResponse post(const QString& token, const QByteArray& body, const char* path = kPath) {
    return handledCall(server, QStringLiteral("POST"), QString::fromLatin1(path), token, body);
  }
  // Throws when the body is not JSON, so a test that gets such a reply fails here and not at a
  // later lookup.
  static Json bodyOf(const SimResponse& response) { return Json::parse(response.body.toStdString()); }
  // The KPI card's value of an item key.
  static QString kpi(const Json& reply, const char* key) {
    // Takes the first item with the key among the widgets that carry a KPI card. The reply is
    // const, so "result" and "widgets" must exist: nlohmann's const lookup does not create a
    // missing key.
    for (const Json& w : reply["result"]["widgets"]) {
      if (!w.contains("kpiCard")) continue;
      for (const Json& item : w["kpiCard"]["items"]) {
        // The card holds its figures as formatted text, the count included. get<std::string>()
        // throws if one turns into a number.
        if (item["itemKey"] == key) return QString::fromStdString(item["data"]["value"].get<std::string>());
      }
    }
    // An absent item yields a text that matches no expected figure, so the comparison fails with a
    // readable message.
    return QStringLiteral("missing");
  }

  BackendServer server;
  std::shared_ptr<SimBasketBook> book;
  QString owner;
  QString cashier;
};

TEST_F(SimDashboardTest, RefusesWithoutAUserOrTheRightOrABadBody) {
  // A body that is valid in itself, so the 401 and 403 below can only come from the token and the
  // user's rights.
  const QByteArray first = R"({"queries":null,"onlyCurrentSalesPoint":true,"schemaVersion":2})";
  EXPECT_EQ(post(QString(), first).status, 401);
  EXPECT_EQ(post(QStringLiteral("not-a-token"), first).status, 401);
  EXPECT_EQ(post(cashier, first).status, 403);
  // In turn: a list instead of an object, no schemaVersion, queries as an object, a numeric key, a
  // period given as text. A missing onlyCurrentSalesPoint is not the fault, as the next test
  // leaves it out of a request that is answered.
  for (const QByteArray& bad : {QByteArray("[]"), QByteArray(R"({"queries":null})"),
                               QByteArray(R"({"queries":{},"schemaVersion":2})"),
                               QByteArray(R"({"queries":[{"key":1,"period":1}],"schemaVersion":2})"),
                               QByteArray(R"({"queries":[{"key":"a","period":"1"}],"schemaVersion":2})")}) {
    EXPECT_EQ(post(owner, bad).status, 400) << bad.toStdString();
  }
  EXPECT_EQ(post(owner, first).status, 200);
}

TEST_F(SimDashboardTest, TodaysFiguresAreThePaidSales) {
  // Amounts are in kuruş. Only the paid sales count: 123450 + 550 = 124000, which is ₺1.240,00
  // over two sales, so 62000 or ₺620,00 on average. Counting the started and the failed sale as
  // well would give 301699.
  book->addSale(SimSale{.id = QStringLiteral("s1"), .amountKurus = 123450, .state = SimSale::State::paid});
  book->addSale(SimSale{.id = QStringLiteral("s2"), .amountKurus = 550, .state = SimSale::State::paid});
  book->addSale(SimSale{.id = QStringLiteral("s3"), .amountKurus = 99999, .state = SimSale::State::started});
  book->addSale(SimSale{.id = QStringLiteral("s4"), .amountKurus = 77700, .state = SimSale::State::failed});

  const Json whole = bodyOf(post(owner, R"({"queries":null,"onlyCurrentSalesPoint":true,"schemaVersion":2})"));
  // Null queries ask for the whole dashboard. This is an ASSERT because the figures below mean
  // nothing if the set of widgets is wrong.
  ASSERT_EQ(whole["result"]["widgets"].size(), 12u);
  EXPECT_EQ(kpi(whole, "revenue"), QStringLiteral("₺1.240,00"));
  EXPECT_EQ(kpi(whole, "total-transaction-count"), QStringLiteral("2"));
  EXPECT_EQ(kpi(whole, "average-basket"), QStringLiteral("₺620,00"));

  // A period without a day of this run holds nothing; an unknown key is left out.
  const Json yesterday = bodyOf(post(
      owner, R"({"queries":[{"key":"current-status-kpi-card","period":1001},{"key":"nope","period":1}],"schemaVersion":2})"));
  // Two keys were asked for and one widget comes back: the unknown one does not fail the request.
  ASSERT_EQ(yesterday["result"]["widgets"].size(), 1u);
  // An empty period still has its card with zeros written out. Had the item been dropped, kpi()
  // would return "missing".
  EXPECT_EQ(kpi(yesterday, "revenue"), QStringLiteral("₺0,00"));
  EXPECT_EQ(kpi(yesterday, "total-transaction-count"), QStringLiteral("0"));
}

TEST_F(SimDashboardTest, EveryKindIsServedFromTheLedger) {
  const QString authorization = QStringLiteral("Bearer ") + owner;
  // The sales are made under the owner's authorization, which is why the cashier ranking further
  // down has a single entry with the first user's name.
  sellDemoDay(*book, authorization, 9);
  qint64 sold = 0;
  // Adds up all sales in the book without looking at their state, so the comparisons below hold
  // only while sellDemoDay leaves nothing but paid ones. Whole kuruş keep the sum free of
  // rounding.
  for (const SimSale& sale : book->sales()) sold += sale.amountKurus;
  // With a total of zero, empty charts would pass the sums below.
  ASSERT_GT(sold, 0);
  // The charts give their amounts as numbers in lira, unlike the formatted KPI texts, and are
  // compared with a tolerance of 0.001.
  const double lira = double(sold) / 100.0;

  const Json whole = bodyOf(post(owner, R"({"queries":null,"onlyCurrentSalesPoint":true,"schemaVersion":2})"));
  std::map<int, Json> byType;
  std::map<std::string, Json> byId;
  for (const Json& w : whole["result"]["widgets"]) {
    // Two widgets of one type overwrite each other here, so byType only tells which types occur.
    // Single widgets are looked up by id.
    byType[w["type"].get<int>()] = w;
    byId[w["id"].get<std::string>()] = w;
  }
  for (int type : {0, 1, 2, 3, 4, 5, 6, 12, 13, 14}) EXPECT_TRUE(byType.count(type)) << type;
  EXPECT_FALSE(byType.count(11)) << "no kind the till has no view for";
  EXPECT_EQ(kpi(whole, "total-transaction-count"), QStringLiteral("9"));

  // Skips items that lack the key or hold something other than a number. byId[...] creates a null
  // for an unknown id, whose sum is 0, so a missing widget fails the comparison with lira and does
  // not crash.
  const auto sum = [](const Json& list, const char* key) {
    double total = 0;
    for (const Json& item : list) {
      if (item.contains(key) && item[key].is_number()) total += item[key].get<double>();
    }
    return total;
  };
  EXPECT_NEAR(sum(byId["payment-type-donut"]["donutChart"]["data"]["series"], "value"), lira, 0.001);
  // The reference stays valid while later lookups add entries to byId, since a std::map does not
  // move its elements.
  const Json& channels = byId["sales-channel-stacked"]["donutChart"]["data"]["series"];
  EXPECT_NEAR(sum(channels, "value"), lira, 0.001);
  // Exact comparison is fine because whole numbers of this size add up without error in a double.
  // Shares rounded one by one could miss the total: three equal ones would give 33 + 33 + 33 = 99.
  EXPECT_EQ(sum(channels, "percentage"), 100.0) << "whole percentages that add up";
  EXPECT_NEAR(sum(byId["payment-type-bar"]["barChart"]["data"]["series"], "value"), lira, 0.001);
  const Json& running = byId["running-revenue-line"]["lineChart"]["data"]["series"][0]["data"];
  // One point for each of the nine sales, each adding to the one before, so the last must equal
  // the day's total.
  ASSERT_EQ(running.size(), 9u);
  EXPECT_NEAR(running.back()["y"].get<double>(), lira, 0.001);
  double hourly = 0;
  for (const Json& p : byId["hourly-sales-bar-line"]["lineChart"]["data"]["series"][0]["data"]) {
    // Points whose y is not a number are passed over, as get<double>() would throw on a null.
    if (p["y"].is_number()) hourly += p["y"].get<double>();
  }
  EXPECT_NEAR(hourly, lira, 0.001) << "every sale in the hour it was paid";
  const Json& week = byId["week-trend-bar"]["barChart"]["data"]["series"];
  // Seven days with today last. All sales were made in this run, so the last bar alone holds the
  // full total, and its Turkish note says that the day is still going on.
  ASSERT_EQ(week.size(), 7u);
  EXPECT_NEAR(week.back()["value"].get<double>(), lira, 0.001);
  EXPECT_EQ(week.back()["subValue"], "Gün devam ediyor");
  double tableAmount = 0;
  for (const Json& row : byId["product-sales-table"]["dataTable"]["data"]["rows"]) {
    tableAmount += row["cells"]["amount"].get<double>();
    // Whole pieces are written as whole numbers ("2", not "2.0").
    EXPECT_TRUE(row["cells"]["qty"].is_number_integer()) << row.dump();
  }
  // The table is only held between zero and the day's total, not to the exact sum, so its rows
  // need not account for the whole revenue.
  EXPECT_LE(tableAmount, lira + 0.001);
  EXPECT_GT(tableAmount, 0.0);
  const Json& ranking = byId["cashier-ranking"]["rankingList"]["data"]["items"];
  ASSERT_EQ(ranking.size(), 1u);
  EXPECT_EQ(ranking[0]["name"].get<std::string>(), server.data().users.at(0).name.toStdString());
  // One cashier made every sale, so the ranking must show the same amount as the revenue card,
  // down to the formatting.
  EXPECT_EQ(QString::fromStdString(ranking[0]["value"].get<std::string>()), kpi(whole, "revenue"));
  EXPECT_FALSE(byId["top-products-multi"]["rankingListMulti"]["data"]["rankings"]["amount"].empty());

  // Yesterday held no sale of this run.
  const Json yesterday = bodyOf(post(
      owner, R"({"queries":[{"key":"payment-type-donut","period":1001},{"key":"summary-task-list","period":1001}],"schemaVersion":2})"));
  ASSERT_EQ(yesterday["result"]["widgets"].size(), 2u);
  // The widgets come in the order they were asked for, so index 0 is the donut. Without sales it
  // is still sent, with an empty series.
  EXPECT_TRUE(yesterday["result"]["widgets"][0]["donutChart"]["data"]["series"].empty());
}

// ---- the drill-down behind a KPI figure or a task

constexpr const char* kDetail = "/BusinessInsights/WidgetDetail";

// Joins the text as it is, without escaping, so the ids must be plain. `rest` holds further JSON
// members without braces or a leading comma: "a", "b" and `"page":1` give
// {"widgetId":"a","itemKey":"b","page":1}.
QByteArray detailBody(const char* widgetId, const char* itemKey, const char* rest) {
  return QByteArray(R"({"widgetId":")") + widgetId + R"(","itemKey":")" + itemKey + R"(",)" + rest + "}";
}

TEST_F(SimDashboardTest, DetailRefusesWithoutAUserOrTheRightOrABadBody) {
  const char* today = R"("period":1,"startDate":null,"endDate":null,"page":1,"pageSize":25)";
  const QByteArray good = detailBody("current-status-kpi-card", "revenue", today);
  EXPECT_EQ(post(QString(), good, kDetail).status, 401);
  EXPECT_EQ(post(QStringLiteral("not-a-token"), good, kDetail).status, 401);
  EXPECT_EQ(post(cashier, good, kDetail).status, 403);
  // The first two are a list and a body without the date members. The next six break the choice of
  // time: a text period, neither period nor dates, both at once, a start without an end, a start
  // after the end, and a date that cannot be read. Then come page 0 and a page size of 1000. The
  // last three name an item without a drill-down, an item of another widget and an unknown widget.
  const QByteArray bad[] = {
      "[]",
      R"({"widgetId":"current-status-kpi-card","itemKey":"revenue","period":1,"page":1,"pageSize":25})",
      detailBody("current-status-kpi-card", "revenue", R"("period":"1","startDate":null,"endDate":null,"page":1,"pageSize":25)"),
      detailBody("current-status-kpi-card", "revenue", R"("period":null,"startDate":null,"endDate":null,"page":1,"pageSize":25)"),
      detailBody("current-status-kpi-card", "revenue",
                 R"("period":1,"startDate":"2025-03-01T00:00:00.000Z","endDate":"2025-03-02T00:00:00.000Z","page":1,"pageSize":25)"),
      detailBody("summary-task-list", "critical-stock",
                 R"("period":null,"startDate":"2025-03-01T00:00:00.000Z","endDate":null,"page":1,"pageSize":25)"),
      detailBody("summary-task-list", "critical-stock",
                 R"("period":null,"startDate":"2025-03-02T00:00:00.000Z","endDate":"2025-03-01T00:00:00.000Z","page":1,"pageSize":25)"),
      detailBody("summary-task-list", "critical-stock",
                 R"("period":null,"startDate":"yesterday","endDate":"2025-03-01T00:00:00.000Z","page":1,"pageSize":25)"),
      detailBody("current-status-kpi-card", "revenue", R"("period":1,"startDate":null,"endDate":null,"page":0,"pageSize":25)"),
      detailBody("current-status-kpi-card", "revenue", R"("period":1,"startDate":null,"endDate":null,"page":1,"pageSize":1000)"),
      detailBody("current-status-kpi-card", "average-basket", today),
      detailBody("summary-task-list", "revenue", today),
      detailBody("nope", "revenue", today),
  };
  for (const QByteArray& body : bad) EXPECT_EQ(post(owner, body, kDetail).status, 400) << body.toStdString();
  // The accepted body has the same form as the refused ones, so a server that refused everything
  // would not pass.
  EXPECT_EQ(post(owner, good, kDetail).status, 200);
}

TEST_F(SimDashboardTest, DetailPagesThroughThePaidSalesNewestFirst) {
  sellDemoDay(*book, QStringLiteral("Bearer ") + owner, 60);
  // Must stay out of the revenue pages, whose total remains 60, and is the one sale the
  // failed-transaction drill-down below has to find.
  book->addSale(SimSale{.amountKurus = 500, .state = SimSale::State::failed});
  const auto pageOf = [&](int page) {
    // Kept in a named variable because detailBody reads it through constData(), which is valid
    // only while the array lives.
    const QByteArray rest = QStringLiteral(R"("period":1,"startDate":null,"endDate":null,"page":%1,"pageSize":25)").arg(page).toUtf8();
    const SimResponse r = post(owner, detailBody("current-status-kpi-card", "revenue", rest.constData()), kDetail);
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot be used
    // in a lambda that returns one.
    EXPECT_EQ(r.status, 200);
    return bodyOf(r)["result"];
  };
  std::vector<std::string> ids;
  for (int page : {1, 2, 3, 4}) {
    const Json result = pageOf(page);
    EXPECT_EQ(result["totalCount"], 60);
    EXPECT_EQ(result["page"], page);
    EXPECT_EQ(result["title"], "Ciro");
    // 60 sales at 25 a page make 25, 25 and 10 rows. Page 4 lies past the end and is still
    // answered with status 200, the full totalCount and no rows.
    EXPECT_EQ(result["data"]["rows"].size(), page < 3 ? 25u : page == 3 ? 10u : 0u) << page;
    for (const Json& row : result["data"]["rows"]) ids.push_back(row["id"].get<std::string>());
  }
  ASSERT_EQ(ids.size(), 60u);
  std::vector<std::string> newestFirst;
  for (const SimSale& sale : book->sales()) {
    // Inserting at the front reverses the book's order, so this expects sales() to run from oldest
    // to newest. The failed sale is filtered out.
    if (sale.state == SimSale::State::paid) newestFirst.insert(newestFirst.begin(), sale.id.toStdString());
  }
  // Comparing the complete lists catches a sale repeated or lost at a page boundary as well as a
  // wrong order.
  EXPECT_EQ(ids, newestFirst) << "every paid sale once, newest first";
  const Json first = pageOf(1);
  EXPECT_EQ(first["data"]["rows"][0]["cells"]["cashier"].get<std::string>(), server.data().users.at(0).name.toStdString());

  // The failed sale behind the task; a day without sales holds none.
  const Json failed = bodyOf(post(owner,
      detailBody("summary-task-list", "failed-transaction", R"("period":1,"startDate":null,"endDate":null,"page":1,"pageSize":25)"),
      kDetail))["result"];
  EXPECT_EQ(failed["totalCount"], 1);
  EXPECT_EQ(failed["data"]["rows"][0]["cells"]["status"], "failed");
  const Json yesterday = bodyOf(post(owner,
      detailBody("current-status-kpi-card", "revenue", R"("period":1001,"startDate":null,"endDate":null,"page":1,"pageSize":25)"),
      kDetail))["result"];
  EXPECT_EQ(yesterday["totalCount"], 0);
  // Uses the other way to choose the time: period is null and both dates are set. The range is
  // fixed in January 2020, so a sale made during the run cannot fall into it.
  const Json lastYear = bodyOf(post(owner,
      detailBody("summary-task-list", "failed-transaction",
                 R"("period":null,"startDate":"2020-01-01T00:00:00.000Z","endDate":"2020-01-31T00:00:00.000Z","page":1,"pageSize":25)"),
      kDetail))["result"];
  EXPECT_EQ(lastYear["totalCount"], 0) << "a range without the sale's time";
}

// The day before's demo sales as the drill-down lists them: each by the
// means it was paid with, named and numbered as the history names and
// numbers it, its amount a number.
// A back-end with its history and demo data, as the till meets it.
class SimDashboardHistory : public ::testing::Test {
 protected:
  // The order follows what each call needs: the history takes the ledger and the book that the two
  // calls before it return. In SimDashboardTest, which registers no history, period 1001 is empty,
  // while here it lists the demo sales.
  void SetUp() override {
    book = registerBasketEndpoints(server);
    ledger = registerSaleEndpoints(server);
    history = registerHistoryEndpoints(server, ledger, book);
    registerDashboardEndpoints(server, book);
    owner = SimSessions::of(server).issueUserSession(server.data().users.at(0).id).token;
  }
  // The revenue drill-down's rows of a period.
  Json revenueRows(int period) {
    // Asks for the first page only, so a test using this must stay within 25 sales in the period.
    const QByteArray rest =
        QStringLiteral(R"("period":%1,"startDate":null,"endDate":null,"page":1,"pageSize":25)").arg(period).toUtf8();
    const SimResponse r = handledCall(server, QStringLiteral("POST"), QString::fromLatin1(kDetail), owner,
                                      detailBody("current-status-kpi-card", "revenue", rest.constData()));
    EXPECT_EQ(r.status, 200);
    // The rows are copied into the return value before the parsed reply, a temporary, is
    // destroyed.
    return Json::parse(r.body.toStdString())["result"]["data"]["rows"];
  }

  BackendServer server;
  std::shared_ptr<SimBasketBook> book;
  std::shared_ptr<SimSalesLedger> ledger;
  std::shared_ptr<SimHistory> history;
  QString owner;
};

TEST_F(SimDashboardHistory, YesterdaysSalesAreListedByTheirMeansOfPayment) {
  const Json rows = revenueRows(1001);
  ASSERT_FALSE(rows.empty());
  // Keyed by sale id, as pairs of invoice number and means of payment, so the comparison below
  // does not depend on the order of the rows.
  std::map<std::string, std::pair<std::string, std::string>> listed;
  for (const Json& row : rows) {
    const std::string id = row["id"].get<std::string>();
    listed[id] = {row["cells"]["invoiceNo"].get<std::string>(), row["cells"]["paymentType"].get<std::string>()};
    EXPECT_TRUE(row["cells"]["amount"].is_number()) << row.dump();
    const SimActivity* inHistory = history->find(QString::fromStdString(id));
    // Stops the test here, because the next line dereferences the pointer.
    ASSERT_NE(inHistory, nullptr) << id;
    EXPECT_EQ(listed[id].first, inHistory->invoiceNumber.toStdString());
  }
  const std::map<std::string, std::pair<std::string, std::string>> expected{
      {"1001", {"OKL2026000001001", "Nakit"}},
      {"1002", {"OKL2026000001002", "Parçalı Ödeme"}},
      {"1003", {"OKL2026000001003", "Kredi Kartı"}}};
  // Comparing whole maps also fails on an extra or a missing sale. The expected texts stand for
  // cash, a split payment and a credit card.
  EXPECT_EQ(listed, expected) << rows.dump();
}

// A sale paid in this run: its invoice continues after the demo data's,
// and the drill-down and the history describe it alike.
TEST_F(SimDashboardHistory, ASaleOfThisRunIsNumberedAfterTheDemoSalesAndDescribedAlike) {
  SimSale started;
  started.amountKurus = 5000;
  // Two means of payment that add up to the sale: 30.0 + 20.0 lira are the 5000 kuruş above.
  // Having two is what makes both the history and the drill-down call it split.
  started.plannedPayments = Json::array({Json{{"paymentType", 0}, {"amount", 30.0}}, Json{{"paymentType", 1}, {"amount", 20.0}}});
  started.owner = QStringLiteral("Bearer ") + owner;
  started.state = SimSale::State::paid;
  // The sale is moved into the book, so its id is read from what addSale returns and not from
  // `started`.
  const QString saleId = book->addSale(std::move(started)).id;
  ASSERT_EQ(ledger->commit(nlohmann::ordered_json{{"saleId", saleId.toStdString()}, {"isSuccessPayment", true}}),
            SimSalesLedger::CommitOutcome::booked);
  const SimSaleCommit* booked = ledger->committed(saleId);
  ASSERT_NE(booked, nullptr);
  // The last demo invoice ends in 1003, so the first sale booked in this run gets 1004.
  EXPECT_EQ(booked->invoiceNumber, QStringLiteral("OKL2026000001004"));
  const SimActivity* inHistory = history->find(saleId);
  ASSERT_NE(inHistory, nullptr);
  EXPECT_EQ(inHistory->invoiceNumber, booked->invoiceNumber);
  EXPECT_EQ(inHistory->paymentType, std::optional<int>(kSplitPaymentType));

  const Json rows = revenueRows(1);
  // Exactly one row: yesterday's demo sales must not slip into today.
  ASSERT_EQ(rows.size(), 1u) << rows.dump();
  EXPECT_EQ(rows[0]["id"], saleId.toStdString());
  EXPECT_EQ(rows[0]["cells"]["invoiceNo"], "OKL2026000001004");
  EXPECT_EQ(rows[0]["cells"]["paymentType"], "Parçalı Ödeme");
}

}  // namespace
}  // namespace oklavo::sim

namespace oklavo::sim {
namespace {

// The shop's day is the day of the machine the till runs on: "Bugün" on the
// dashboard and the history's list for the till's own date hold the same
// sales, in the small hours, at noon and late in the evening (when the date
// at +03:00 has moved on already on a machine that keeps UTC).
TEST_F(SimDashboardHistory, TodayOnTheDashboardIsTheTillsDayInTheHistory) {
  // A day of its own, away from the demo's.
  const QDate day = QDate::currentDate().addDays(40);
  // At 23:30 on a machine keeping UTC it is already 02:30 of the next day at +03:00. At 00:30 on a
  // machine at +03:00 it is still 21:30 of the day before in UTC. A day taken from the wrong clock
  // fails at one of these ends, while noon passes either way.
  for (const QTime time : {QTime(0, 30), QTime(12, 0), QTime(23, 30)}) {
    SCOPED_TRACE(time.toString().toStdString());
    const QDateTime now(day, time);  // the machine's local time
    // Sets the history's clock to the chosen moment. `now` is captured by value, so the function
    // stays valid after this pass of the loop.
    history->now = [now] { return now.toUTC(); };
    SimActivity sale;
    sale.id = sale.originalId = QStringLiteral("late-") + time.toString(QStringLiteral("HHmm"));
    // Twenty minutes earlier is 00:10, 11:40 or 23:10, still the same local date. The conversion
    // keeps the instant but may change the written date: 23:10 UTC becomes 02:10 of the next day
    // at +03:00.
    sale.at = now.addSecs(-20 * 60).toOffsetFromUtc(history->shopOffsetSeconds);
    sale.total = 12.5;
    // A history payment names its means as text and wraps the amount with its currency, unlike the
    // numeric plannedPayments of a basket sale.
    sale.payments = Json::array({Json{{"paymentType", "Cash"}, {"amount", {{"value", 12.5}, {"currency", "TRY"}}}}});
    // The sale goes into the history only and never into the book, yet the dashboard is expected
    // to count it too.
    history->add(sale);

    // The till asks for its today by its own date.
    SimRequest list;
    // Built by hand because the list needs query parameters, which the handledCall uses here do
    // not pass.
    list.method = QStringLiteral("GET");
    list.path = list.encodedPath = QStringLiteral("/App/Activity/List");
    const QString date = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    // Start and end are the same date, so the list must treat the end day as included.
    list.query = {{QStringLiteral("Page"), QStringLiteral("1")}, {QStringLiteral("PageSize"), QStringLiteral("50")},
                  {QStringLiteral("StartDate"), date}, {QStringLiteral("EndDate"), date}};
    list.headers.emplace_back(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + owner);
    const SimResponse listed = server.handle(list);
    ASSERT_EQ(listed.status, 200) << listed.body.toStdString();
    const Json items = Json::parse(listed.body.toStdString())["result"]["items"];
    ASSERT_EQ(items.size(), 1u) << items.dump();

    const SimResponse board =
        handledCall(server, QStringLiteral("POST"), QString::fromLatin1(kPath), owner,
                    R"({"queries": null, "onlyCurrentSalesPoint": true, "schemaVersion": 2})");
    ASSERT_EQ(board.status, 200) << board.body.toStdString();
    const Json reply = Json::parse(board.body.toStdString());
    // Stays empty if the item is not found, which then fails the comparison with "1".
    QString count;
    for (const Json& w : reply["result"]["widgets"]) {
      if (!w.contains("kpiCard")) continue;
      for (const Json& item : w["kpiCard"]["items"]) {
        if (item["itemKey"] == "total-transaction-count") count = QString::fromStdString(item["data"]["value"].get<std::string>());
      }
    }
    EXPECT_EQ(count, QStringLiteral("1")) << "\"Bugün\" holds " << count.toStdString() << " sales, the history 1";
    // All three times fall on the same day, so a sale left behind would make the next pass count
    // two.
    history->remove(sale.id);
  }
}

}  // namespace
}  // namespace oklavo::sim
