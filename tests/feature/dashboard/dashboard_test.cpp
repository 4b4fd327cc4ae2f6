/*
 * Covers the dashboard from the wire inward: request and reply JSON, the pure helpers for spans,
 * rows, period hints and KPI tiles, then the state holder and the view model on top of it. The
 * later tests swap the service for one that records each request and answers from a lambda, so the
 * cubit and the view model run without a network. Such a test sets the answer, starts a load, then
 * reads the state or the rows and counts the recorded requests. The order matters: the answer has
 * to be in place before the load, and reloads send nothing until a first load has succeeded. Cubit
 * loads return tasks that can be awaited, while the view model's choosers return nothing to wait
 * for and need a wait on the resulting state.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/http/http_types.h"
#include "core/model/json_read.h"
#include "feature/dashboard/cubit/dashboard_cubit.h"
#include "feature/dashboard/model/dashboard_models.h"
#include "feature/dashboard/service/dashboard_service.h"
#include "feature/dashboard/view/dashboard_grid.h"
#include "feature/dashboard/view/dashboard_periods.h"
#include "feature/dashboard/view/kpi_card.h"
#include "feature/dashboard/view/dashboard_view_model.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// ---- wire model

TEST(DashboardWireTest, RequestsAreWrittenWithEveryKey) {
  // The comparison is on the dumped text, so the key order counts as well as the values, and
  // absent queries must appear as null instead of being left out.
  EXPECT_EQ(DashboardRequest{}.toJson().dump(), R"({"queries":null,"onlyCurrentSalesPoint":true,"schemaVersion":2})");
  DashboardRequest one{.queries = std::vector<DashboardQuery>{{QStringLiteral("w1"), 1001}}};
  EXPECT_EQ(one.toJson().dump(),
            R"({"queries":[{"key":"w1","period":1001}],"onlyCurrentSalesPoint":true,"schemaVersion":2})");
}

TEST(DashboardWireTest, ReadsWidgetsAndRefusesWrongKinds) {
  const Json reply = Json::parse(R"({"widgets":[
      {"id":"a","type":0,"order":2.9,"layout":{"md":6},"kpiCard":{"items":[]}},
      {"id":"b","type":99},
      {"type":null}
    ]})");
  const DashboardResult r = DashboardResult::fromJson(reply);
  ASSERT_TRUE(r.widgets);
  ASSERT_EQ(r.widgets->size(), 3u);
  // A fractional order is cut, not rounded: 2.9 reads as 2.
  EXPECT_EQ(r.widgets->at(0).order, 2);
  EXPECT_EQ(r.widgets->at(0).layout->md, 6);
  EXPECT_FALSE(r.widgets->at(1).layout);
  // An unknown code does not fail the parse. The raw 99 stays in the widget, and only the
  // conversion to the enum comes back empty.
  EXPECT_EQ(widgetTypeFromValue(r.widgets->at(1).type), std::nullopt);
  EXPECT_FALSE(r.globalPeriodOptions) << "a missing option list is absent, not empty";
  EXPECT_EQ(DashboardResult::fromJson(reply), r);

  // 14 still converts and 15 does not, so a new widget type has to move this boundary.
  EXPECT_EQ(widgetTypeFromValue(14), WidgetType::barLineChart);
  EXPECT_EQ(widgetTypeFromValue(15), std::nullopt);
  EXPECT_EQ(widgetTypeFromValue(std::nullopt), std::nullopt);

  // Each text has one value of the wrong kind: an object for a list, a number for a title, a
  // string for a type, a list for a payload, a string for a period code. These throw, while the
  // null type in the reply above is accepted.
  for (const char* bad : {R"({"widgets":{}})", R"({"widgets":[{"title":5}]})", R"({"widgets":[{"type":"0"}]})",
                          R"({"widgets":[{"kpiCard":[]}]})", R"({"globalPeriodOptions":[{"value":"1"}]})"}) {
    EXPECT_THROW(DashboardResult::fromJson(Json::parse(bad)), JsonReadError) << bad;
  }
}

// A widget without an order sorts ahead of order 1. The two widgets of order 1 keep their input
// sequence, so the sort has to be stable.
TEST(DashboardWireTest, SortsByOrderKeepingTiesInPlace) {
  std::vector<DashboardWidget> widgets(4);
  widgets[0] = {.id = QStringLiteral("three"), .order = 3};
  widgets[1] = {.id = QStringLiteral("one-a"), .order = 1};
  widgets[2] = {.id = QStringLiteral("none")};
  widgets[3] = {.id = QStringLiteral("one-b"), .order = 1};
  QStringList ids;
  for (const DashboardWidget& w : sortedWidgets(widgets)) ids << *w.id;
  EXPECT_EQ(ids, (QStringList{"none", "one-a", "one-b", "three"}));
}

// ---- grid

TEST(DashboardGridTest, SpansPerScreenClass) {
  struct Case {
    std::optional<WidgetLayout> layout;
    int phone, tablet, desktop;
  };
  // Phone reads xs, tablet reads md and then sm, desktop reads lg and then md, and each ends at
  // 12. So sm 4 alone gives 4 on a tablet but 12 on a desktop, which does not look at sm. Values
  // below 1 are raised to 1, as with xs 0 and md -3.
  const Case cases[] = {
      {std::nullopt, 12, 12, 12},
      {WidgetLayout{.lg = 3}, 12, 12, 3},
      {WidgetLayout{.xs = 6, .sm = 4, .md = 8}, 6, 8, 8},
      {WidgetLayout{.sm = 4}, 12, 4, 12},
      {WidgetLayout{.xs = 0, .md = -3}, 1, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(widgetSpan(c.layout, DashboardScreenClass::phone), c.phone);
    EXPECT_EQ(widgetSpan(c.layout, DashboardScreenClass::tablet), c.tablet);
    EXPECT_EQ(widgetSpan(c.layout, DashboardScreenClass::desktop), c.desktop);
  }
  // A name that is not known falls back to the phone class.
  EXPECT_EQ(dashboardScreenClassOf(QStringLiteral("4K")), DashboardScreenClass::phone);
  EXPECT_EQ(dashboardScreenClassOf(QStringLiteral("MOBILE")), DashboardScreenClass::phone);
  EXPECT_EQ(dashboardScreenClassOf(QStringLiteral("TABLET")), DashboardScreenClass::tablet);
  EXPECT_EQ(dashboardScreenClassOf(QStringLiteral("DESKTOP")), DashboardScreenClass::desktop);
}

TEST(DashboardGridTest, GroupsIntoRowsOfAtMostTwelve) {
  struct Case {
    std::vector<int> spans;
    std::vector<std::vector<int>> rows;  // spans per row
  };
  // Rows fill greedily in input order: in 6, 4, 4 the first two make 10 and the next would make
  // 14, so it opens a new row. A span above 12 is not clipped but gets a row to itself, a last row
  // may stay short, and no input gives no rows.
  const Case cases[] = {
      {{6, 6, 4, 12}, {{6, 6}, {4}, {12}}},
      {{6, 4, 4}, {{6, 4}, {4}}},
      {{13, 3}, {{13}, {3}}},
      {{3, 13}, {{3}, {13}}},
      {{4, 4}, {{4, 4}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<int>> got;
    for (const auto& row : groupIntoRows(c.spans)) {
      std::vector<int> spans;
      for (const DashboardRowItem& item : row) spans.push_back(item.span);
      got.push_back(spans);
    }
    EXPECT_EQ(got, c.rows);
  }
}

// ---- periods

TEST(DashboardPeriodTest, HintsOfTheCalendarPeriods) {
  // A Wednesday in the middle of a month, so that today, yesterday, the start of the week and the
  // previous week all give different dates.
  const QDateTime wednesday(QDate(2025, 12, 10), QTime(15, 0));
  struct Case {
    int code;
    std::optional<QString> hint;
  };
  // Weeks start on Monday: 1002 runs from Monday the 8th up to the given day, and 1005 is the full
  // week before, the 1st to the 7th. The month codes give a name instead of a range. 7, 365 and
  // the unlisted 42 have no hint.
  const Case cases[] = {
      {1, QStringLiteral("10 Ara")},         {1001, QStringLiteral("9 Ara")},
      {1002, QStringLiteral("8 Ara-10 Ara")}, {1003, QStringLiteral("Aralık")},
      {1004, QStringLiteral("Kasım")},        {1005, QStringLiteral("1 Ara-7 Ara")},
      {7, std::nullopt},                      {365, std::nullopt},
      {42, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(resolveWidgetPeriodHint(c.code, wednesday), c.hint) << c.code;
  // The month before January has to wrap to December of the previous year.
  EXPECT_EQ(resolveWidgetPeriodHint(1004, QDateTime(QDate(2026, 1, 1), QTime(9, 0))), QStringLiteral("Aralık"));
}

// Without a list from the server, or with an empty one, six built-in choices are used. Once the
// server sends a usable option its list wins, even if dropping options without a code leaves a
// single entry.
TEST(DashboardPeriodTest, GlobalChoicesFallBackAndDropOptionsWithoutCode) {
  QStringList texts;
  for (const PeriodOption& o : globalPeriodChoices(std::nullopt)) texts << *o.text;
  EXPECT_EQ(texts, (QStringList{"Bugün", "Dün", "Bu Hafta", "Geçen Hafta", "Bu Ay", "Geçen Ay"}));
  EXPECT_EQ(globalPeriodChoices(std::vector<PeriodOption>{}).size(), 6u);
  const auto server = globalPeriodChoices(std::vector<PeriodOption>{{QStringLiteral("A"), std::nullopt}, {QStringLiteral("B"), 7}});
  ASSERT_EQ(server.size(), 1u);
  EXPECT_EQ(server[0].value, 7);
}

// ---- KPI card

TEST(KpiCardTest, TilesTrendsIconsAndDrillDownKeys) {
  const QColor fallback(0xF4, 0xF4, 0xF4);
  // The raw string needs its own delimiter because the first trend ends in a closing bracket
  // followed by a quote, which would end a plain raw string early.
  const Json payload = Json::parse(R"js({"items":[
      {"itemKey":"revenue","data":{"label":"Ciro","value":"₺10,00","trend":"-5,2% (+1)","icon":"money","theme":"#FF0000"}},
      {"itemKey":"Revenue","data":{"trend":"0","icon":"HTTPS://x/y.svg","theme":"red"}},
      {"itemKey":"cash-position ","data":{"icon":"http://insecure.example/a.png"}},
      {"itemKey":"cash-position","data":{"icon":"https://img.example/a.svg","theme":""}},
      {"kpiType":3.7}
    ]})js");
  const std::vector<KpiTile> tiles = kpiTiles(payload, fallback);
  ASSERT_EQ(tiles.size(), 5u);
  EXPECT_EQ(tiles[0].trendDirection, QStringLiteral("up")) << "a plus wins over a minus";
  EXPECT_EQ(tiles[0].color, QColor(255, 0, 0));
  // Icon names are mapped, here money to attach_money. What cannot be mapped or used as an address
  // becomes dashboard.
  EXPECT_EQ(tiles[0].icon, QStringLiteral("attach_money"));
  EXPECT_TRUE(tiles[0].clickable);
  // A trend without a plus or a minus sign is flat, which differs from the absent trend of the
  // last tile.
  EXPECT_EQ(tiles[1].trendDirection, QStringLiteral("flat"));
  EXPECT_EQ(tiles[1].icon, QStringLiteral("dashboard")) << "the address test is case-sensitive";
  // QColor itself would accept the name red, so this pins that colour names are refused as themes
  // and the fallback is used.
  EXPECT_EQ(tiles[1].color, fallback);
  // Keys are matched exactly: revenue opens a drill-down, Revenue does not.
  EXPECT_FALSE(tiles[1].clickable);
  // A missing value is shown as a dash, whereas a missing label stays empty, as the last tile
  // shows.
  EXPECT_EQ(tiles[1].value, QStringLiteral("-"));
  EXPECT_FALSE(tiles[2].clickable) << "a trailing blank is another key";
  EXPECT_FALSE(tiles[2].iconIsUrl) << "pictures come over https only";
  EXPECT_EQ(tiles[2].icon, QStringLiteral("dashboard"));
  EXPECT_TRUE(tiles[3].clickable);
  EXPECT_TRUE(tiles[3].iconIsUrl);
  EXPECT_EQ(tiles[3].color, fallback) << "an empty colour is no colour";
  EXPECT_EQ(tiles[4].label, QString());
  EXPECT_FALSE(tiles[4].trend);

  // No payload and a payload without items both mean no tiles. Items of the wrong kind throw
  // instead, and the view model has to turn that into an empty card.
  EXPECT_TRUE(kpiTiles(std::nullopt, fallback).empty());
  EXPECT_TRUE(kpiTiles(Json::object(), fallback).empty());
  EXPECT_THROW(kpiTiles(Json::parse(R"({"items":{}})"), fallback), JsonReadError);
  // The type check is on the JSON kind: 3.7 passed above, the string "1" does not.
  EXPECT_THROW(kpiTiles(Json::parse(R"({"items":[{"kpiType":"1"}]})"), fallback), JsonReadError);
}

TEST(KpiCardTest, RowsOfTheGrid) {
  // The result holds item indexes, not items: seven items in five columns give 0 to 4 and then 5
  // and 6.
  EXPECT_EQ(chunkIntoRows(7, 5), (std::vector<std::vector<int>>{{0, 1, 2, 3, 4}, {5, 6}}));
  EXPECT_EQ(chunkIntoRows(7, 3), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4, 5}, {6}}));
  EXPECT_EQ(chunkIntoRows(0, 3), (std::vector<std::vector<int>>{}));
  // Zero columns count as one, so each item gets its own row instead of the split dividing by zero
  // or never advancing.
  EXPECT_EQ(chunkIntoRows(2, 0), (std::vector<std::vector<int>>{{0}, {1}}));
}

// ---- state holder, over a scripted service

class ScriptedDashboard : public DashboardService {
 public:
  // The base gets a null pointer, which holds up because the override below never calls into the
  // base.
  ScriptedDashboard() : DashboardService(nullptr) {}
  std::vector<DashboardRequest> requests;
  // Must be set before the first request, since calling an empty std::function throws. It may
  // itself throw, which is how the tests play a failed transfer or an unreadable reply.
  std::function<ApiResult<DashboardResult>(const DashboardRequest&)> answer;
  // The request is recorded before the answer runs, so a call whose answer throws is still
  // counted. An exception from the answer travels through the task to whoever awaits it.
  QCoro::Task<ApiResult<DashboardResult>> getWidgets(DashboardRequest request) override {
    requests.push_back(request);
    co_return answer(request);
  }
};

// A reply with status 200 and a result. When options are left out the reply has no global list at
// all, which the cubit treats as a reason to keep the list it has.
ApiResult<DashboardResult> success(std::vector<DashboardWidget> widgets,
                                   std::optional<std::vector<PeriodOption>> options = std::nullopt) {
  ApiResult<DashboardResult> r;
  r.meta = ApiMeta{};
  r.meta->statusCode = 200;
  r.result = DashboardResult{std::move(widgets), std::move(options)};
  return r;
}

// Type 0 is the KPI card. Without a title argument the title is an empty string, not an absent
// one.
DashboardWidget widget(const char* id, int order, const char* title = "") {
  return {.id = QString::fromUtf8(id), .type = 0, .order = order, .title = QString::fromUtf8(title)};
}

// One cubit goes through all stages, so each step builds on the state left by the one before:
// first load, one card, all cards, then a failure. The first reply lists b before a to show that
// loading sorts.
TEST(DashboardCubitTest, FirstLoadThenOneWidgetThenAllForAPeriod) {
  auto service = std::make_shared<ScriptedDashboard>();
  DashboardCubit cubit(service);
  service->answer = [](const DashboardRequest&) {
    return success({widget("b", 2), widget("a", 1)}, std::vector<PeriodOption>{{QStringLiteral("Bugün"), 1}});
  };
  awaitTask(cubit.loadWidgets());
  ASSERT_TRUE(cubit.state().isLoaded());
  EXPECT_EQ(*cubit.state().widgets[0].id, QStringLiteral("a"));
  EXPECT_EQ(cubit.state().selectedGlobalPeriod, 1);
  EXPECT_FALSE(cubit.state().widgetPeriods);
  EXPECT_FALSE(service->requests.back().queries);

  // One widget: only the first returned widget is used.
  service->answer = [](const DashboardRequest&) { return success({widget("a", 1, "new"), widget("x", 0)}); };
  awaitTask(cubit.loadWidgetsWithPeriod(QStringLiteral("a"), 1001));
  EXPECT_EQ(service->requests.back().queries->size(), 1u);
  // The extra widget x is dropped. With its order 0 it would otherwise have moved ahead of a.
  EXPECT_EQ(cubit.state().widgets.size(), 2u);
  EXPECT_EQ(*cubit.state().widgets[0].title, QStringLiteral("new"));
  EXPECT_EQ(cubit.state().periodOf(QStringLiteral("a")), 1001);
  EXPECT_FALSE(cubit.state().updatingWidgetId);

  // All widgets: every id gets the global code; options stay when the reply has none.
  service->answer = [](const DashboardRequest&) { return success({widget("b", 0, "b2")}); };
  awaitTask(cubit.loadWidgetsWithGlobalPeriod(1));
  EXPECT_EQ(service->requests.back().queries->size(), 2u);
  // The global reload overwrites the 1001 that this card had chosen for itself, even though the
  // reply does not contain the card.
  EXPECT_EQ(cubit.state().periodOf(QStringLiteral("a")), 1);
  EXPECT_EQ(cubit.state().periodOf(QStringLiteral("b")), 1);
  // The reply gives b order 0, which puts it ahead of a with order 1. Widget a is kept from
  // before.
  EXPECT_EQ(*cubit.state().widgets[0].id, QStringLiteral("b")) << "re-sorted after the merge";
  EXPECT_TRUE(cubit.state().globalPeriodOptions);
  EXPECT_FALSE(cubit.state().isRefreshingAll);

  // A failed reload keeps the data and clears the marker.
  service->answer = [](const DashboardRequest&) -> ApiResult<DashboardResult> { throw http::HttpFailure(http::FailureKind::ReceiveTimeout, http::RequestOptions{}); };
  // A copy, so that the comparison is with the widgets as they were before the reload.
  const auto before = cubit.state().widgets;
  awaitTask(cubit.loadWidgetsWithPeriod(QStringLiteral("a"), 7));
  EXPECT_TRUE(cubit.state().isLoaded());
  EXPECT_EQ(cubit.state().widgets, before);
  // The refused code 7 is not kept. The card still reports 1 from the last reload that succeeded.
  EXPECT_EQ(cubit.state().periodOf(QStringLiteral("a")), 1);
  EXPECT_FALSE(cubit.state().updatingWidgetId);
}

// Two ways to fail are covered: an exception from the service, and a reply that arrives with
// status 500 and no result. The second load also shows that loading can be tried again from the
// error state.
TEST(DashboardCubitTest, FailuresOfTheFirstLoadShowTheErrorState) {
  auto service = std::make_shared<ScriptedDashboard>();
  DashboardCubit cubit(service);
  service->answer = [](const DashboardRequest&) -> ApiResult<DashboardResult> { throw JsonReadError("bad"); };
  awaitTask(cubit.loadWidgets());
  EXPECT_EQ(cubit.state().kind, DashboardState::Kind::error) << "an unreadable reply leaves no spinner";
  EXPECT_FALSE(cubit.state().message.isEmpty());

  service->answer = [](const DashboardRequest&) {
    ApiResult<DashboardResult> r;
    r.meta = ApiMeta{};
    r.meta->statusCode = 500;
    return r;
  };
  awaitTask(cubit.loadWidgets());
  EXPECT_EQ(cubit.state().kind, DashboardState::Kind::error);

  // Reloads do nothing unless loaded.
  const size_t sent = service->requests.size();
  awaitTask(cubit.loadWidgetsWithPeriod(QStringLiteral("a"), 1));
  awaitTask(cubit.loadWidgetsWithGlobalPeriod(7));
  EXPECT_EQ(service->requests.size(), sent);
}

// The POS till's word that a sale was refunded reloads every widget for
// the period shown: the refunded sale leaves the figures at once.
TEST(DashboardViewModelTest, ARefundReloadsTheWidgetsForThePeriodShown) {
  auto service = std::make_shared<ScriptedDashboard>();
  auto cubit = std::make_shared<DashboardCubit>(service);
  // The widgets asked for (all of them on the first load).
  service->answer = [](const DashboardRequest& request) {
    std::vector<DashboardWidget> out;
    // Without queries both widgets are returned, otherwise only those whose id was asked for, so a
    // reload of one card gets exactly that card back.
    for (const auto& [id, order] : {std::pair{"kpi", 1}, std::pair{"donut", 2}}) {
      bool asked = !request.queries;
      for (const DashboardQuery& q : request.queries.value_or(std::vector<DashboardQuery>{})) asked |= q.key == QLatin1String(id);
      if (asked) out.push_back(widget(id, order));
    }
    return success(std::move(out));
  };
  // One hand-driven clock serves both the cancel cubit and the view model, so the test steps time
  // forward itself and never sleeps.
  testing::ManualClock clock;
  CancelSaleDependencies deps;
  deps.timers = &clock;
  auto cancels = std::make_shared<CancelSaleCubit>(deps);
  DashboardViewModel vm(cubit, [] { return std::shared_ptr<AppRouter>(); }, clock);
  vm.followRefunds(cancels);
  // Before the first load there is nothing to reload.
  cancels->notifyCancelled(QStringLiteral("s-1003"));
  EXPECT_TRUE(service->requests.empty());
  awaitTask(cubit->loadWidgets());
  vm.chooseGlobalPeriod(1003);
  // The request is recorded before its reply is merged, so the count alone would be met too early.
  // The flag shows that the merge is done.
  ASSERT_TRUE(testing::waitUntil([&] { return service->requests.size() == 2u && !cubit->state().isRefreshingAll; }));
  // One card shows a period of its own.
  vm.chooseWidgetPeriod(QStringLiteral("donut"), 1001);
  ASSERT_TRUE(testing::waitUntil([&] { return service->requests.size() == 3u && !cubit->state().updatingWidgetId; }));
  clock.advance(300);
  cancels->notifyCancelled(QStringLiteral("s-1003"));
  ASSERT_TRUE(testing::waitUntil([&] { return service->requests.size() == 4u; }));
  // A reference into the recorded list, good only until another request is added to it.
  const DashboardRequest& reload = service->requests.back();
  ASSERT_TRUE(reload.queries);
  // A refund reload asks for each card with the period it shows: donut keeps its own 1001 and kpi
  // takes the global 1003. Choosing a global period differs, as it gives every card the same code.
  EXPECT_EQ(*reload.queries, (std::vector<DashboardQuery>{{QStringLiteral("kpi"), 1003}, {QStringLiteral("donut"), 1001}}));
  EXPECT_EQ(cubit->state().selectedGlobalPeriod, 1003) << "the periods chosen stay";
  // A refund that did not happen changes nothing.
  clock.advance(300);
  cancels->notifyCancelled(QStringLiteral("s-1002"), false);
  // Queued events have to run before counting, or a reload that was wrongly started could go
  // unnoticed.
  testing::drainEvents();
  EXPECT_EQ(service->requests.size(), 4u);
}

// Queries name widgets by id, so a widget without one cannot be asked for. With no id at all
// nothing is sent, but the chosen code is still stored.
TEST(DashboardCubitTest, GlobalReloadWithoutIdsOnlyChangesTheCode) {
  auto service = std::make_shared<ScriptedDashboard>();
  DashboardCubit cubit(service);
  service->answer = [](const DashboardRequest&) { return success({DashboardWidget{.type = 0}}); };
  awaitTask(cubit.loadWidgets());
  awaitTask(cubit.loadWidgetsWithGlobalPeriod(1003));
  EXPECT_EQ(service->requests.size(), 1u);
  EXPECT_EQ(cubit.state().selectedGlobalPeriod, 1003);
}

}  // namespace
}  // namespace oklavo

namespace oklavo {
namespace {

// ---- the screen's view model over the state holder

QStringList rowSpans(const QVariantList& rows) {
  // Writes each row as its spans joined by a plus, so two half-width cards read as 6+6. A missing
  // key counts as an empty list or 0 and shows up as a mismatch in the comparison.
  QStringList out;
  for (const QVariant& row : rows) {
    QStringList spans;
    for (const QVariant& card : row.toMap().value(QStringLiteral("items")).toList()) {
      spans << QString::number(card.toMap().value(QStringLiteral("span")).toInt());
    }
    out << spans.join(QLatin1Char('+'));
  }
  return out;
}

// The row and the item must exist, because QList::at checks its index only in debug builds.
QVariantMap cardAt(const DashboardViewModel& vm, int row, int item) {
  return vm.rows().at(row).toMap().value(QStringLiteral("items")).toList().at(item).toMap();
}

TEST(DashboardViewModelTest, CardsFollowTheScreenClassTheirKindsAndTheirPeriods) {
  auto service = std::make_shared<ScriptedDashboard>();
  auto cubit = std::make_shared<DashboardCubit>(service);
  const Json kpi = Json::parse(R"js({"items":[{"itemKey":"revenue","data":{"value":"₺1,00","label":"Ciro"}}],
      "configuration":{"periodLists":[{"text":"Bugün","value":1},{"text":"Dün","value":1001},{"text":null}]}})js");
  // The answer ignores which ids were asked for. That works for the reload of one card because
  // only the first returned widget is used, and that is a. The title marks the copy that came from
  // a reload.
  service->answer = [&](const DashboardRequest& request) {
    DashboardWidget a{.id = QStringLiteral("a"), .type = 0, .order = 1, .layout = WidgetLayout{.xs = 6, .md = 6}};
    a.kpiCard = kpi;
    if (request.queries) a.title = QStringLiteral("reloaded");
    DashboardWidget b{.id = QStringLiteral("b"), .type = 9, .order = 2, .layout = WidgetLayout{.md = 6}};
    // Without an id and a type, this one must still get a card, drawn as the placeholder with code
    // 0.
    DashboardWidget c{.order = 3, .layout = WidgetLayout{.sm = 4}};
    DashboardWidget d{.id = QStringLiteral("d"), .type = 0, .order = 4};
    d.kpiCard = Json::parse(R"({"items":{}})");
    return success({a, b, c, d});
  };
  testing::ManualClock clock;
  DashboardViewModel vm(cubit, [] { return std::shared_ptr<AppRouter>(); }, clock);
  EXPECT_EQ(vm.kind(), QStringLiteral("loading"));
  vm.setWidthClass(QStringLiteral("TABLET"));
  awaitTask(cubit->loadWidgets());
  ASSERT_EQ(vm.kind(), QStringLiteral("loaded"));
  // On a tablet a and b take 6 each and fill a row. The sm 4 of c opens the next, and d without a
  // layout needs 12, which no longer fits beside it.
  EXPECT_EQ(rowSpans(vm.rows()), (QStringList{"6+6", "4", "12"}));
  vm.setWidthClass(QStringLiteral("MOBILE"));
  // On a phone only xs counts: a has 6, the others have none and take 12, so no two cards fit in
  // one row.
  EXPECT_EQ(rowSpans(vm.rows()), (QStringList{"6", "12", "12", "12"}));
  vm.setWidthClass(QStringLiteral("4K"));
  EXPECT_EQ(rowSpans(vm.rows()), (QStringList{"6", "12", "12", "12"}));
  EXPECT_EQ(vm.kpiColumns(), 0);

  // Kinds: the KPI card, the placeholder with its code (0 without a type),
  // and an unreadable payload as an empty card.
  EXPECT_EQ(cardAt(vm, 0, 0).value("view").toString(), QStringLiteral("kpi"));
  EXPECT_EQ(cardAt(vm, 1, 0).value("unknownText").toString(), QStringLiteral("Bilinmeyen widget tipi: 9"));
  EXPECT_EQ(cardAt(vm, 2, 0).value("unknownText").toString(), QStringLiteral("Bilinmeyen widget tipi: 0"));
  EXPECT_EQ(cardAt(vm, 3, 0).value("view").toString(), QStringLiteral("kpi"));
  EXPECT_TRUE(cardAt(vm, 3, 0).value("tiles").toList().isEmpty());

  // The card's period control: its options with a code, the first chosen;
  // choosing the shown code sends nothing, another code one query.
  const QVariantList options = cardAt(vm, 0, 0).value("periodOptions").toList();
  // Three options were sent, but the one with neither text nor code is dropped.
  EXPECT_EQ(options.size(), 2);
  EXPECT_EQ(cardAt(vm, 0, 0).value("selectedPeriod").toInt(), 1);
  const size_t sent = service->requests.size();
  vm.chooseWidgetPeriod(QStringLiteral("a"), 1);
  vm.chooseGlobalPeriod(1);
  EXPECT_EQ(service->requests.size(), sent);
  vm.chooseWidgetPeriod(QStringLiteral("a"), 1001);
  // The marker is also clear before the reload begins, so the wait asks for the card's own period
  // as well, which is set only once the reload has been merged.
  ASSERT_TRUE(testing::waitUntil([&] { return !cubit->state().updatingWidgetId && cubit->state().periodOf(QStringLiteral("a")); },
                                 std::chrono::seconds(5)));
  EXPECT_EQ(service->requests.size(), sent + 1);
  EXPECT_EQ(cardAt(vm, 0, 0).value("selectedPeriod").toInt(), 1001);
  EXPECT_EQ(cardAt(vm, 0, 0).value("title").toString(), QStringLiteral("reloaded"));

  // The global options carry their date hints.
  const QVariantList global = vm.globalPeriodOptions();
  // The reply carried no global options, so these are the six built-in ones.
  ASSERT_EQ(global.size(), 6);
  // The date comes from the manual clock handed to the view model, so the result does not depend
  // on the day the test runs.
  EXPECT_EQ(global.front().toMap().value("hint").toString(), QStringLiteral("14 Mar"));
}


TEST(DashboardViewModelTest, EveryKindGetsItsViewItsPeriodsAndAnUnreadablePayloadAnEmptyCard) {
  auto service = std::make_shared<ScriptedDashboard>();
  auto cubit = std::make_shared<DashboardCubit>(service);
  service->answer = [](const DashboardRequest&) {
    // 1001 comes first on purpose: a card that simply started at code 1 would fail the check for
    // the first option below.
    const Json periods = Json::parse(R"({"periodLists":[{"text":"Dün","value":1001},{"text":"Bugün","value":1}]})");
    std::vector<DashboardWidget> widgets;
    // The member pointer selects the payload field to fill. Id and order are both the running
    // index, and without a layout every card spans 12, so row i holds widget i.
    const auto add = [&](int type, std::optional<Json> DashboardWidget::*slot, const char* payload) {
      DashboardWidget w{.id = QString::number(widgets.size()), .type = type, .order = int(widgets.size())};
      Json json = Json::parse(payload);
      json["configuration"] = periods;
      w.*slot = json;
      widgets.push_back(w);
    };
    add(6, &DashboardWidget::barChart, R"({"data":{"series":[{"value":1}]}})");
    add(1, &DashboardWidget::lineChart, R"({"data":{"series":[{"data":[{"y":1}]}]}})");
    // The same field as the line chart above: the type alone turns it into barLine, just as 13
    // turns the donut payload into stacked.
    add(14, &DashboardWidget::lineChart, R"({"data":{"series":[{"data":[{"y":1}]}]}})");
    add(2, &DashboardWidget::donutChart, R"({"data":{"series":[{"value":1}]}})");
    add(13, &DashboardWidget::donutChart, R"({"data":{"series":[{"value":1,"percentage":100}]}})");
    add(3, &DashboardWidget::rankingList, R"({"data":{"items":[{"rank":1}]}})");
    // Type 3 again, so here the filled payload field decides between the two ranking views. Empty
    // rankings are readable and give an empty text of their own, not a broken card.
    add(3, &DashboardWidget::rankingListMulti, R"({"data":{"rankings":{}}})");
    add(5, &DashboardWidget::progressList, R"({"data":{"items":[{}]}})");
    add(12, &DashboardWidget::taskList, R"({"data":{"items":[{"count":1}]}})");
    add(4, &DashboardWidget::dataTable, R"({"data":{"columns":[{"key":"a"}],"rows":[{"cells":{"a":1}}]}})");
    // A string where a number belongs makes the payload unreadable, although the type is the same
    // as that of the first card.
    add(6, &DashboardWidget::barChart, R"({"data":{"series":[{"value":"NaN"}]}})");
    return success(widgets);
  };
  testing::ManualClock clock;
  DashboardViewModel vm(cubit, [] { return std::shared_ptr<AppRouter>(); }, clock);
  awaitTask(cubit->loadWidgets());
  // Must stay in the sequence of the add calls above, as the loop matches them by position.
  const QStringList views{"bar", "line", "barLine", "donut", "stacked", "ranking", "rankingMulti",
                          "progress", "tasks", "table", "broken"};
  ASSERT_EQ(vm.rows().size(), views.size());
  for (int i = 0; i < views.size(); ++i) {
    const QVariantMap card = cardAt(vm, i, 0);
    EXPECT_EQ(card.value("view").toString(), views[i]) << i;
    if (views[i] == QLatin1String("broken")) {
      EXPECT_TRUE(card.value("empty").toBool());
      EXPECT_EQ(card.value("emptyText").toString(), QStringLiteral("Veri bulunamadı"));
      continue;
    }
    EXPECT_EQ(card.value("periodOptions").toList().size(), 2) << i;
    EXPECT_EQ(card.value("selectedPeriod").toInt(), 1001) << "the first option: " << i;
  }
  EXPECT_EQ(cardAt(vm, 6, 0).value("emptyText").toString(), QStringLiteral("Bu aralıkta satılan ürün yok"));

  // The ranking's metric survives the card's reload.
  EXPECT_EQ(cardAt(vm, 6, 0).value("metric").toString(), QStringLiteral("amount"));
  // "6" is the id of the multi-ranking card. The unknown metric that follows is ignored, so qty
  // has to remain after the reload has replaced the widgets.
  vm.chooseMetric(QStringLiteral("6"), QStringLiteral("qty"));
  vm.chooseMetric(QStringLiteral("6"), QStringLiteral("bogus"));
  awaitTask(cubit->loadWidgets());
  EXPECT_EQ(cardAt(vm, 6, 0).value("metric").toString(), QStringLiteral("qty"));
}

}  // namespace
}  // namespace oklavo
