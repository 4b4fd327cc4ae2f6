// The drill-down behind a dashboard item: the request as written, the state
// holder's paging, failure and empty rules over a scripted service, the
// table's cell rules, the row taps, and the taps that open it from KPI
// tiles and task rows.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <QTimer>
#include <QCoroTimer>

#include "app/composition/feature_modules.h"
#include "core/http/http_types.h"
#include "core/model/json_read.h"
#include "core/router/app_router.h"
#include "feature/dashboard/cubit/dashboard_cubit.h"
#include "feature/dashboard/cubit/widget_detail_cubit.h"
#include "feature/dashboard/dashboard_routes.h"
#include "feature/dashboard/service/dashboard_service.h"
#include "feature/dashboard/view/dashboard_view_model.h"
#include "feature/dashboard/view/widget_detail_table.h"
#include "feature/dashboard/view/widget_detail_view_model.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace widget_detail_test {

using testing::awaitTask;
using namespace std::chrono_literals;

// ---- wire

TEST(WidgetDetailWireTest, RequestCarriesEveryKeyInOrderWithUtcDates) {
  // Left-out dates are written as explicit nulls, not dropped, and the page size falls back to 25
  // because the request doesn't set one.
  WidgetDetailRequest kpi{.widgetId = QStringLiteral("current-status-kpi-card"),
                          .itemKey = QStringLiteral("revenue"),
                          .period = 1,
                          .page = 2};
  // Comparing the dumped text instead of parsed JSON also pins the key order, which an object
  // comparison might let slip.
  EXPECT_EQ(kpi.toJson().dump(),
            R"({"widgetId":"current-status-kpi-card","itemKey":"revenue","period":1,"startDate":null,)"
            R"("endDate":null,"page":2,"pageSize":25})");
  // Midnight on 2 March at three hours ahead of UTC is 21:00 on 1 March in UTC, so the day in the
  // expected text goes back by one. Sending local figures with a Z would shift the range by three
  // hours.
  const QDateTime start(QDate(2025, 3, 2), QTime(0, 0), QTimeZone(3 * 3600));
  // Already in UTC, so the clock reading stays; the 5 milliseconds must come out padded as .005.
  const QDateTime end(QDate(2025, 3, 31), QTime(23, 59, 59, 5), Qt::UTC);
  WidgetDetailRequest task{.widgetId = QStringLiteral("summary-task-list"), .startDate = start, .endDate = end};
  EXPECT_EQ(task.toJson().dump(),
            R"({"widgetId":"summary-task-list","itemKey":null,"period":null,"startDate":"2025-03-01T21:00:00.000Z",)"
            R"("endDate":"2025-03-31T23:59:59.005Z","page":1,"pageSize":25})");
}

TEST(WidgetDetailWireTest, ReadsTheReplyAndRefusesWrongKinds) {
  // The sample mixes odd but acceptable input: fractional counts, a row without an id, and a row
  // whose cells are null. All of it has to be read without an exception.
  const Json reply = Json::parse(R"({"title":"Ciro","data":{"rows":[{"id":"a","cells":{"x":1}},{"cells":null}]},
      "configuration":{"variant":0,"columns":[{"key":"x","header":"X","type":"number","align":"right"}],
                       "pageSize":25.9,"initialSortKey":"date"},
      "totalCount":60.7,"page":1,"pageSize":25})");
  const WidgetDetailResponse r = WidgetDetailResponse::fromJson(reply);
  // Fractions are cut off, not rounded: 60.7 gives 60 where rounding would give 61, and the page
  // size 25.9 gives 25 in the same way.
  EXPECT_EQ(r.totalCount, 60);
  EXPECT_EQ(r.configuration->pageSize, 25);
  ASSERT_EQ(r.data->rows->size(), 2u);
  EXPECT_FALSE(r.data->rows->at(1).id);
  // The column's label comes from the key "header" on the wire, so the two names differ between
  // JSON and struct.
  EXPECT_EQ(r.configuration->columns->front().label, QStringLiteral("X"));
  EXPECT_EQ(WidgetDetailResponse::fromJson(Json::parse(r.toJson().dump())), r) << "written back under the same keys";
  // An empty object is a valid reply with every field unset. Only a value of the wrong kind is
  // refused, not a missing one.
  EXPECT_EQ(WidgetDetailResponse::fromJson(Json::object()), WidgetDetailResponse{});
  // One wrong kind at each depth: top-level fields, the data object, the row list, a row's id and
  // cells, and a column key. A number is not turned into text, nor the text "60" into a number.
  for (const char* bad : {R"({"title":5})", R"({"data":[]})", R"({"data":{"rows":{}}})",
                          R"({"data":{"rows":[{"id":7}]}})", R"({"data":{"rows":[{"cells":[]}]}})",
                          R"({"configuration":{"columns":[{"key":1}]}})", R"({"totalCount":"60"})"}) {
    EXPECT_THROW(WidgetDetailResponse::fromJson(Json::parse(bad)), JsonReadError) << bad;
  }
}

// ---- state holder over a scripted service

class ScriptedDetail : public DashboardService {
 public:
  // The base class gets a null client, which is enough here because getWidgetDetail is overridden
  // and never reaches the network.
  ScriptedDetail() : DashboardService(nullptr) {}
  // Filled before the reply is held back, so its size counts requests that are still waiting for
  // their answer too.
  std::vector<WidgetDetailRequest> requests;
  std::vector<std::optional<QString>> languages;
  // Looked up only when the reply is due, so a test can replace it between loads. An exception
  // thrown inside it leaves through the task, the way a failed call would.
  std::function<ApiResult<WidgetDetailResponse>(const WidgetDetailRequest&)> answer;
  // Hold each reply until the event loop ran once, as a network reply does.
  bool suspend = false;
  // Both parameters are taken by value so that they live in the coroutine's frame; a reference
  // could dangle once the call is suspended at the timer.
  QCoro::Task<ApiResult<WidgetDetailResponse>> getWidgetDetail(WidgetDetailRequest request,
                                                               std::optional<QString> language) override {
    requests.push_back(request);
    languages.push_back(language);
    // Without this branch the coroutine runs to its end inside the call, and no test could observe
    // the time between request and reply.
    if (suspend) {
      QTimer timer;
      timer.setSingleShot(true);
      timer.start(0);
      co_await timer;
    }
    co_return answer(request);
  }
};

// The row's id doubles as its name cell, so rows can be told apart by either.
DataTableRow row(const QString& id) { return {.id = id, .cells = Json{{"name", id.toStdString()}}}; }

// Numbering starts at 0: prefix "a" with count 3 gives a0, a1 and a2. Different prefixes keep the
// rows of different pages distinct.
std::vector<DataTableRow> rowsNamed(const QString& prefix, int count) {
  std::vector<DataTableRow> out;
  for (int i = 0; i < count; ++i) out.push_back(row(prefix + QString::number(i)));
  return out;
}

// Builds a success reply whose page and page size stay unset. Tests that need them fill them in
// afterwards; the others rely on the state holder's fallback values.
ApiResult<WidgetDetailResponse> page(std::vector<DataTableRow> rows, std::optional<int> total,
                                     std::optional<QString> title = std::nullopt,
                                     std::vector<DataTableColumn> columns = {{.key = QStringLiteral("name")}}) {
  ApiResult<WidgetDetailResponse> r;
  r.meta = ApiMeta{};
  r.meta->statusCode = 200;
  r.result = WidgetDetailResponse{.title = std::move(title),
                                  .data = WidgetDetailResponseData{std::move(rows)},
                                  .configuration = WidgetDetailConfiguration{.columns = std::move(columns)},
                                  .totalCount = total};
  return r;
}

// Carries a status but no result. With 200 it therefore stands for a success that has nothing to
// show, which the state holder must treat as an error.
ApiResult<WidgetDetailResponse> refused(int status) {
  ApiResult<WidgetDetailResponse> r;
  r.meta = ApiMeta{};
  r.meta->statusCode = status;
  return r;
}

using Answer = std::function<ApiResult<WidgetDetailResponse>(const WidgetDetailRequest&)>;

// Returns a callable that throws instead of answering. The kind is captured by value because the
// callable is used long after this function has returned.
Answer throwing(http::FailureKind kind) {
  return [kind](const WidgetDetailRequest&) -> ApiResult<WidgetDetailResponse> {
    throw http::HttpFailure(kind, http::RequestOptions{});
  };
}

// Hands back the state holder's own task with a fixed widget, item and period, leaving the page
// number as the one thing that varies between loads.
QCoro::Task<void> load(WidgetDetailCubit& cubit, int pageNumber) {
  return cubit.loadDetail(QStringLiteral("current-status-kpi-card"), QStringLiteral("revenue"), 1, std::nullopt,
                          std::nullopt, pageNumber);
}

// Runs a first load against each kind of reply and compares the whole resulting state, including
// the values that stand in when the reply gives none.
TEST(WidgetDetailCubitTest, FirstPageOutcomes) {
  struct Case {
    const char* name;
    Answer answer;
    WidgetDetailState::Kind kind;
    size_t rows;
    int totalCount, page, pageSize;
    QString title;
  };
  // Here the result is present but every field in it is unset, unlike a reply with no result at
  // all. The first loads as an empty page, the second ends in an error.
  ApiResult<WidgetDetailResponse> bare;
  bare.meta = ApiMeta{};
  bare.meta->statusCode = 200;
  bare.result = WidgetDetailResponse{};
  // The reply claims a page size of 30 although 25 was asked for, which shows that the state takes
  // the reply's figure over its own.
  ApiResult<WidgetDetailResponse> paged = page(rowsNamed("r", 25), 60, QStringLiteral("Ciro"));
  paged.result->page = 1;
  paged.result->pageSize = 30;
  const Case cases[] = {
      {"a page with its figures", [=](auto&) { return paged; }, WidgetDetailState::Kind::loaded, 25, 60, 1, 30, "Ciro"},
      {"a reply without figures reads the defaults", [=](auto&) { return bare; }, WidgetDetailState::Kind::loaded, 0, 0,
       1, 25, ""},
      {"an empty first page", [](auto&) { return page({}, 0); }, WidgetDetailState::Kind::loaded, 0, 0, 1, 25, ""},
      {"an error envelope", [](auto&) { return refused(403); }, WidgetDetailState::Kind::error, 0, 0, 0, 25, ""},
      {"a success without result", [](auto&) { return refused(200); }, WidgetDetailState::Kind::error, 0, 0, 0, 25, ""},
      {"a transport failure", throwing(http::FailureKind::ConnectionError), WidgetDetailState::Kind::error, 0, 0, 0, 25, ""},
      {"an unreadable reply",
       [](auto&) -> ApiResult<WidgetDetailResponse> { throw JsonReadError("totalCount: expected number"); },
       WidgetDetailState::Kind::error, 0, 0, 0, 25, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new service and state holder for each case, so the recorded requests and signals belong to
    // that case alone.
    auto service = std::make_shared<ScriptedDetail>();
    service->answer = c.answer;
    WidgetDetailCubit cubit(service, nullptr);
    std::vector<WidgetDetailState::Kind> seen;
    // Connected before the load starts; otherwise the loading state, which is announced first,
    // would be missed.
    QObject::connect(&cubit, &WidgetDetailCubit::stateChanged, [&] { seen.push_back(cubit.state().kind); });
    awaitTask(load(cubit, 1));
    // Exactly two announcements per first load: loading, then the outcome. A failure must not add
    // a third one.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.front(), WidgetDetailState::Kind::loading);
    const WidgetDetailState& s = cubit.state();
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.rows.size(), c.rows);
    EXPECT_EQ(s.totalCount, c.totalCount);
    // A loaded page without a number of its own counts as page 1, while an error leaves the page
    // at 0.
    EXPECT_EQ(s.page, c.page);
    EXPECT_EQ(s.pageSize, c.pageSize);
    EXPECT_EQ(s.title, c.title);
    EXPECT_FALSE(s.isLoadingMore);
    // Both directions are checked in one line: an error must carry a message, and a loaded state
    // must not.
    EXPECT_EQ(s.kind == WidgetDetailState::Kind::error, !s.message.isEmpty()) << s.message.toStdString();
    EXPECT_EQ(service->requests.front().pageSize, 25);
    EXPECT_FALSE(service->languages.front()) << "no localisation holder, no language";
  }
}

// Loads a good first page of 25 rows, then a second one with a varying outcome. What has been
// shown already must survive, whatever the second reply brings.
TEST(WidgetDetailCubitTest, LaterPageOutcomes) {
  struct Case {
    const char* name;
    // Takes over from the first answer once page 1 is in, so it only ever sees the request for
    // page 2.
    Answer second;
    size_t rows;
    QString title;
    int page;
  };
  const Case cases[] = {
      {"appended, new title, first page's columns kept",
       [](auto& r) {
         // The second page brings a different column on purpose. The table keeps the columns of
         // page 1, since the rows already shown were laid out for them.
         auto p = page(rowsNamed("b", 25), 60, QStringLiteral("Yeni"), {{.key = QStringLiteral("other")}});
         p.result->page = r.page;
         return p;
       },
       50, "Yeni", 2},
      {"appended without title or page keeps the title, takes the asked page",
       [](auto&) { return page(rowsNamed("b", 3), 60); }, 28, "Ciro", 2},
      {"an error envelope leaves the table", [](auto&) { return refused(500); }, 25, "Ciro", 1},
      {"a transport failure leaves the table", throwing(http::FailureKind::ReceiveTimeout), 25, "Ciro", 1},
      {"an unreadable page leaves the table",
       [](auto&) -> ApiResult<WidgetDetailResponse> { throw JsonReadError("rows"); }, 25, "Ciro", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto service = std::make_shared<ScriptedDetail>();
    service->answer = [](auto&) {
      auto p = page(rowsNamed("a", 25), 60, QStringLiteral("Ciro"));
      p.result->page = 1;
      return p;
    };
    WidgetDetailCubit cubit(service, nullptr);
    awaitTask(load(cubit, 1));
    // A copy, not a reference: the later comparisons need the state as it was before page 2 was
    // asked for.
    const WidgetDetailState first = cubit.state();
    service->answer = c.second;
    std::vector<bool> flags;
    // Connected only after page 1 has finished, so the first flag recorded belongs to the second
    // load.
    QObject::connect(&cubit, &WidgetDetailCubit::stateChanged, [&] { flags.push_back(cubit.state().isLoadingMore); });
    awaitTask(load(cubit, 2));
    // At least two changes are needed: one that raises the flag and one that ends the load. The
    // later-page test does not fix the exact number.
    ASSERT_GE(flags.size(), 2u);
    EXPECT_TRUE(flags.front()) << "the flag goes out before the request";
    const WidgetDetailState& s = cubit.state();
    EXPECT_TRUE(s.isLoaded());
    EXPECT_FALSE(s.isLoadingMore);
    EXPECT_EQ(s.rows.size(), c.rows);
    EXPECT_EQ(s.title, c.title);
    EXPECT_EQ(s.page, c.page);
    EXPECT_EQ(s.columns, first.columns);
    // The first row must still be that of page 1, which shows that new rows go behind the old
    // ones: 25 plus 25 makes 50, 25 plus 3 makes 28.
    EXPECT_EQ(s.rows.front(), first.rows.front());
    // A count of 25 marks the failing cases, because both successful ones end with more rows. The
    // comparison covers the whole state, so a leftover flag or message would show up as well.
    if (c.rows == 25) {
      EXPECT_EQ(s, first) << "a failed page restores the state as it stood";
    }
  }
}

// Drives the view model by scroll distance and counts the requests that result, over a list of 60
// rows in pages of 25.
TEST(WidgetDetailCubitTest, LaterPagesAreNotAskedForWhenAllRowsAreThereOrOneIsOnItsWay) {
  auto service = std::make_shared<ScriptedDetail>();
  service->answer = [](const WidgetDetailRequest& r) {
    // For page 1 this gives 60, for page 2 it gives 35 and for page 3 it gives 10, so the pages
    // hold 25, 25 and 10 rows.
    const int left = 60 - (r.page - 1) * 25;
    auto p = page(rowsNamed(QStringLiteral("p%1-").arg(r.page), std::min(25, left)), 60);
    p.result->page = r.page;
    return p;
  };
  auto cubit = std::make_shared<WidgetDetailCubit>(service, nullptr);
  // The router getter returns null, which suffices because no row is tapped and nothing navigates.
  WidgetDetailViewModel vm(cubit, [] { return std::shared_ptr<AppRouter>(); });
  vm.open(WidgetDetailRouteArgs{.widgetId = QStringLiteral("current-status-kpi-card"),
                                .itemKey = QStringLiteral("revenue"),
                                .period = 1,
                                .periodLabel = QStringLiteral("Ciro")});
  ASSERT_TRUE(testing::waitUntil([&] { return vm.kind() == QLatin1String("loaded"); }, 5s));
  EXPECT_EQ(vm.rows().size(), 25);
  // Later pages are inserted into the list's model, never a reset of it.
  int resets = 0;
  // Qt reports the first and last new row inclusively, so a page of 25 rows behind the first one
  // appears as 25 to 49.
  std::vector<std::pair<int, int>> inserted;
  QObject::connect(vm.rowModel(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(vm.rowModel(), &QAbstractItemModel::rowsInserted,
                   [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });

  // Far from the end nothing happens; two moves within one load ask once.
  service->suspend = true;
  // The limit is 200 inclusive: 201 asks for nothing, while 200 starts page 2. The next move, to
  // 10, arrives while that reply is still held back. Without the suspension page 2 would already
  // be in, and the same move would rightly ask for page 3.
  vm.scrolled(201);
  EXPECT_EQ(service->requests.size(), 1u);
  vm.scrolled(200);
  vm.scrolled(10);
  // The flag is already up when scrolled returns, before the event loop has run. That is what
  // stops the second move from sending a request of its own.
  EXPECT_TRUE(vm.loadingMore());
  ASSERT_TRUE(testing::waitUntil([&] { return !vm.loadingMore(); }, 5s));
  EXPECT_EQ(service->requests.size(), 2u);
  EXPECT_EQ(vm.rows().size(), 50);
  // 50 of 60 rows are held, so reaching the end asks once more and the last page adds the
  // remaining 10.
  vm.scrolled(0);
  ASSERT_TRUE(testing::waitUntil([&] { return vm.rows().size() == 60; }, 5s));
  EXPECT_EQ(service->requests.back().page, 3);
  // All 60 are there: scrolling to the end again asks for nothing.
  vm.scrolled(0);
  // Lets pending events run first, so that a request started late would be counted too.
  testing::drainEvents();
  EXPECT_EQ(service->requests.size(), 3u);
  EXPECT_EQ(cubit->state().page, 3);
  EXPECT_EQ(resets, 0);
  // Two insertions, one for each later page, with no gap and no overlap. A list bound to this
  // model can keep its scroll position, which a reset would lose.
  EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{25, 49}, {50, 59}}));
  EXPECT_EQ(vm.rowModel()->rowCount(), 60);

  // A later page asked for while nothing is loaded starts over.
  auto fresh = std::make_shared<WidgetDetailCubit>(service, nullptr);
  // The reply for page 2 fills an empty table here, so its 25 rows are the whole content and not
  // an addition to earlier ones.
  awaitTask(load(*fresh, 2));
  EXPECT_EQ(fresh->state().rows.size(), 25u) << "the asked page, as a first load";
}

// One view model goes through error, loaded and empty in turn, with loadPage(1) as the way to
// start over each time.
TEST(WidgetDetailCubitTest, RetryAfterAnErrorStartsOverAndAMissingTotalAsksNoMore) {
  auto service = std::make_shared<ScriptedDetail>();
  service->answer = [](auto&) { return refused(500); };
  auto cubit = std::make_shared<WidgetDetailCubit>(service, nullptr);
  WidgetDetailViewModel vm(cubit, [] { return std::shared_ptr<AppRouter>(); });
  // A date range takes the place of a period here, so the period has to stay unset in the request
  // instead of falling back to a default.
  vm.open(WidgetDetailRouteArgs{.widgetId = QStringLiteral("summary-task-list"),
                                .itemKey = QStringLiteral("critical-stock"),
                                .startDate = QDateTime(QDate(2025, 3, 1), QTime(0, 0)),
                                .endDate = QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59))});
  ASSERT_TRUE(testing::waitUntil([&] { return vm.kind() == QLatin1String("error"); }, 5s));
  // The default title stands while no reply has supplied one, so the heading is not blank on an
  // error.
  EXPECT_EQ(vm.title(), QStringLiteral("Detay"));
  EXPECT_FALSE(vm.message().isEmpty());
  EXPECT_FALSE(service->requests.front().period) << "a range goes without a period";
  EXPECT_TRUE(service->requests.front().startDate);

  // The total is missing and the title is present but empty; the two are different kinds of
  // absence, and both must be coped with.
  service->answer = [](auto&) { return page(rowsNamed("x", 25), std::nullopt, QString()); };
  vm.loadPage(1);
  ASSERT_TRUE(testing::waitUntil([&] { return vm.kind() == QLatin1String("loaded"); }, 5s));
  EXPECT_EQ(vm.title(), QStringLiteral("Detay")) << "an empty title leaves the default";
  // Distance 0 would normally ask for the next page. The count stays at two: the failed first load
  // and the retry.
  vm.scrolled(0);
  EXPECT_EQ(service->requests.size(), 2u) << "without a total no further page";
  EXPECT_FALSE(vm.rowsClickable()) << "stock rows do not open a transaction";

  service->answer = [](auto&) { return page({}, 0, QStringLiteral("Kritik Stok")); };
  vm.loadPage(1);
  // The state holder reports an empty first page as loaded, as the first-page cases show; it is
  // the view model that turns loaded without rows into "empty" and supplies the message.
  ASSERT_TRUE(testing::waitUntil([&] { return vm.kind() == QLatin1String("empty"); }, 5s));
  EXPECT_EQ(vm.message(), QStringLiteral("Kayıt bulunamadı"));
  EXPECT_EQ(vm.title(), QStringLiteral("Kritik Stok"));
}

// ---- the table's rules

TEST(WidgetDetailTableTest, HiddenColumnsAndObjectIds) {
  // A column is hidden when its key ends in "id", whatever the case and without regard to word
  // boundaries. So "paid" is hidden as well, while "identity", which merely begins with those
  // letters, is shown.
  const std::pair<const char*, bool> columns[] = {{"id", true},   {"saleId", true}, {"CustomerID", true},
                                                  {"paid", true}, {"name", false},  {"identity", false}};
  for (const auto& [key, hidden] : columns) {
    EXPECT_EQ(isHiddenDetailColumn({.key = QString::fromLatin1(key)}), hidden) << key;
  }
  EXPECT_FALSE(isHiddenDetailColumn({})) << "a column without a key is shown";
  // The rule is exactly 24 hexadecimal digits in either case. Digits alone qualify, 23 or 25
  // characters do not, and a single "g" is enough to fail.
  const std::pair<const char*, bool> ids[] = {{"65f1a2b3c4d5e6f708192a3b", true},
                                              {"65F1A2B3C4D5E6F708192A3B", true},
                                              {"123456789012345678901234", true},
                                              {"12345678901234567890123", false},
                                              {"1234567890123456789012345", false},
                                              {"65f1a2b3c4d5e6f708192a3g", false}};
  for (const auto& [text, like] : ids) EXPECT_EQ(isObjectIdLike(QString::fromLatin1(text)), like) << text;
}

TEST(WidgetDetailTableTest, CellTexts) {
  // One row holds every kind of value, so each case below picks a cell by its key and varies only
  // the column type.
  const DataTableRow r{.id = QStringLiteral("r1"), .cells = Json::parse(R"({
      "when":"2025-03-01T14:05:09.123Z", "short":"2025-03-01", "notDate":"yesterday at noon, friend",
      "amount":1234.5, "credit":-12, "shownAmount":"₺552,78", "whole":10.0, "count":7, "flag":true, "none":null,
      "status":"COMPLETED", "odd":"archived", "kind":"completed",
      "oid":"65f1a2b3c4d5e6f708192a3b", "digits":"123456789012345678901234"})")};
  // Key and type are both optional, since a column in a reply may lack either.
  struct Case {
    std::optional<QString> key;
    std::optional<QString> type;
    QString shown;
  };
  const auto k = [](const char* s) { return std::optional<QString>(QString::fromLatin1(s)); };
  // The column type decides the text. A date with a time is rearranged, while a bare day or other
  // text stays as it came. An amount gets the lira sign, a dot for thousands and a comma for
  // decimals, so 1234.5 becomes ₺1.234,50 and a minus goes before the sign; an amount that is
  // already text is left alone. A number keeps its JSON form, so 10.0 does not shrink to 10.
  // Anything that looks like an object id becomes a dash, even in a number column.
  const Case cases[] = {
      {k("when"), k("date"), "01.03.2025 14:05:09"},
      {k("short"), k("date"), "2025-03-01"},
      {k("notDate"), k("date"), "yesterday at noon, friend"},
      {k("amount"), k("amount"), "₺1.234,50"},
      {k("count"), k("amount"), "₺7,00"},
      {k("credit"), k("amount"), "-₺12,00"},
      {k("shownAmount"), k("amount"), "₺552,78"},
      {k("amount"), k("number"), "1234.5"},
      {k("whole"), k("number"), "10.0"},
      {k("count"), k("number"), "7"},
      {k("flag"), std::nullopt, "true"},
      {k("none"), k("text"), "-"},
      {k("missing"), k("text"), "-"},
      {std::nullopt, k("text"), "-"},
      {k("status"), k("badge"), "Tamamlandı"},
      {k("odd"), k("badge"), "archived"},
      {k("kind"), k("badge"), "completed"},
      {k("status"), k("text"), "COMPLETED"},
      {k("oid"), k("text"), "-"},
      {k("digits"), k("number"), "-"},
  };
  // Badge cells go through the status translation, text cells do not: COMPLETED turns into
  // Tamamlandı only as a badge. Lowercase "completed" and the unknown "archived" have no
  // translation and are shown unchanged.
  for (const Case& c : cases) {
    EXPECT_EQ(detailCellValue(r, c.key, c.type), c.shown) << c.key.value_or("<none>").toStdString();
  }
  EXPECT_EQ(detailCellValue(DataTableRow{}, k("when"), k("date")), QStringLiteral("-")) << "a row without cells";
  const std::pair<const char*, const char*> statuses[] = {{"payment", "Ödeme"},  {"Failed", "Başarısız"},
                                                          {"cancelled", "İptal"}, {"DRAFT", "Taslak"},
                                                          {"suspended", "Bekleyen"}};
  for (const auto& [value, text] : statuses) {
    EXPECT_EQ(localizedDetailStatus(QString::fromLatin1(value)), QString::fromUtf8(text));
  }
  // No translation is reported as an empty optional, not as empty text, which lets the caller fall
  // back to the raw value.
  EXPECT_FALSE(localizedDetailStatus(QStringLiteral("paid")));
}

TEST(WidgetDetailTableTest, RowTapsOpenTheSaleOfTheFiveKeys) {
  // Keys are matched exactly, so "Revenue" with a capital does not count as "revenue".
  const std::pair<const char*, bool> keys[] = {
      {"revenue", true},         {"total-collection", true},  {"total-transaction-count", true},
      {"failed-transaction", true}, {"today-refund-cancellation", true}, {"cash-position", false},
      {"critical-stock", false}, {"draft-invoice", false},    {"Revenue", false}};
  for (const auto& [key, clickable] : keys) {
    EXPECT_EQ(isItemKeyRowClickable(QString::fromLatin1(key)), clickable) << key;
  }
  EXPECT_FALSE(isItemKeyRowClickable(std::nullopt));
  // The row's id becomes the transaction id of the route. The activity type is fixed at 1 and the
  // status is left unset.
  const auto route = buildItemKeyDetailRoute(QStringLiteral("revenue"), QStringLiteral("abc123"));
  ASSERT_TRUE(route);
  EXPECT_EQ(route->transactionId, QStringLiteral("abc123"));
  EXPECT_EQ(route->activityType, 1);
  EXPECT_FALSE(route->activityStatus);
  // Three ways to get no route: no id, an empty id, and a key whose rows do not open a sale. A
  // caller therefore has to check the result before navigating.
  EXPECT_FALSE(buildItemKeyDetailRoute(QStringLiteral("revenue"), std::nullopt));
  EXPECT_FALSE(buildItemKeyDetailRoute(QStringLiteral("revenue"), QString()));
  EXPECT_FALSE(buildItemKeyDetailRoute(QStringLiteral("critical-stock"), QStringLiteral("abc123")));
}

// The four columns cover a hidden key, a labelled one, one without a label and one with nothing
// set at all.
TEST(WidgetDetailViewModelTest, ShowsTheVisibleColumnsOnly) {
  auto service = std::make_shared<ScriptedDetail>();
  service->answer = [](auto&) {
    return page({DataTableRow{.id = QStringLiteral("s1"),
                              .cells = Json{{"saleId", "s1"}, {"name", "Çay"}, {"status", "failed"}}}},
                1, QStringLiteral("Başarısız İşlemler"),
                {{.key = QStringLiteral("saleId"), .label = QStringLiteral("Kimlik")},
                 {.key = QStringLiteral("name"), .label = QStringLiteral("Ürün")},
                 {.key = QStringLiteral("status"), .type = QStringLiteral("badge")},
                 {}});
  };
  auto cubit = std::make_shared<WidgetDetailCubit>(service, nullptr);
  WidgetDetailViewModel vm(cubit, [] { return std::shared_ptr<AppRouter>(); });
  vm.open(WidgetDetailRouteArgs{.widgetId = QStringLiteral("summary-task-list"),
                                .itemKey = QStringLiteral("failed-transaction"),
                                .period = 1});
  ASSERT_TRUE(testing::waitUntil([&] { return vm.kind() == QLatin1String("loaded"); }, 5s));
  // The saleId column is gone although it has a label. A column without a label shows its key
  // instead, and one with neither gets an empty heading but still takes up a place.
  EXPECT_EQ(vm.headers(), (QStringList{"Ürün", "status", ""}));
  // Cells leave out the same column as the headings, so both lists have three entries and line up
  // by position. The last is a dash because a column without a key finds no cell.
  EXPECT_EQ(vm.rows().front().toMap().value("cells").toStringList(), (QStringList{"Çay", "Başarısız", "-"}));
  EXPECT_EQ(vm.title(), QStringLiteral("Başarısız İşlemler"));
  EXPECT_TRUE(vm.rowsClickable());
}

// A sale refunded while the drill-down is open (its detail opened from a
// row) starts the list over: page 1 is asked for again and replaces the rows.
TEST(WidgetDetailViewModelTest, ARefundStartsTheListOver) {
  auto service = std::make_shared<ScriptedDetail>();
  // Captured by reference in the answer, so it tells the first load from the reload: three rows
  // the first time, two after that.
  int served = 0;
  service->answer = [&](auto&) {
    ++served;
    return page(served == 1 ? rowsNamed(QStringLiteral("s"), 3) : rowsNamed(QStringLiteral("s"), 2), served == 1 ? 3 : 2);
  };
  auto cubit = std::make_shared<WidgetDetailCubit>(service, nullptr);
  // Declared before the cancel cubit, which gets only a pointer to it. Locals are destroyed in
  // reverse order, so the clock outlives its user.
  testing::ManualClock clock;
  CancelSaleDependencies deps;
  deps.timers = &clock;
  auto cancels = std::make_shared<CancelSaleCubit>(deps);
  WidgetDetailViewModel vm(cubit, [] { return std::shared_ptr<AppRouter>(); });
  // Links the view model to the cancel cubit; the notification further down reaches the list
  // through this.
  vm.followRefunds(cancels);
  vm.open(WidgetDetailRouteArgs{.widgetId = QStringLiteral("current-status-kpi-card"),
                                .itemKey = QStringLiteral("revenue"),
                                .period = 1003});
  ASSERT_TRUE(testing::waitUntil([&] { return vm.rows().size() == 3; }, 5s));
  // The id is one of the three rows on show: s0, s1 and s2.
  cancels->notifyCancelled(QStringLiteral("s2"));
  // Two rows mean that the reload replaced the list; appending would have left five.
  ASSERT_TRUE(testing::waitUntil([&] { return vm.rows().size() == 2; }, 5s));
  ASSERT_EQ(service->requests.size(), 2u);
  EXPECT_EQ(service->requests.back().page, 1);
  // The reload has to repeat the period it was opened with. An unusual value such as 1003 makes a
  // fallback to a default visible.
  EXPECT_EQ(service->requests.back().period, std::optional<int>(1003));
}

// The page hands over the router's arguments as a map: before the router
// has given them (an empty map) nothing is asked; the map it gives opens the
// detail of its widget.
TEST(WidgetDetailViewModelTest, OpensWithTheWidgetOfTheRoutersArguments) {
  auto service = std::make_shared<ScriptedDetail>();
  service->answer = [](auto&) { return page({}, 0); };
  auto cubit = std::make_shared<WidgetDetailCubit>(service, nullptr);
  WidgetDetailViewModel vm(cubit, [] { return std::shared_ptr<AppRouter>(); });
  // An empty map must be ignored, not opened with blank arguments, which would send a request for
  // no widget.
  vm.open(QVariantMap{});
  testing::drainEvents();
  EXPECT_TRUE(service->requests.empty()) << "nothing to open yet";

  const WidgetDetailRouteArgs args{.widgetId = QStringLiteral("current-status-kpi-card"),
                                   .itemKey = QStringLiteral("revenue"),
                                   .period = 2,
                                   .periodLabel = QStringLiteral("Ciro")};
  // Wrapping the arguments in a route and reading them back as a map gives the form the page
  // receives, so this also covers the way there and back through the map.
  vm.open(AppRoute(args).args().toMap());
  ASSERT_TRUE(testing::waitUntil([&] { return !service->requests.empty(); }, 5s));
  EXPECT_EQ(service->requests.front().widgetId, args.widgetId);
  EXPECT_EQ(service->requests.front().itemKey, args.itemKey);
  EXPECT_EQ(service->requests.front().period, 2);
}

// ---- opening the drill-down from the dashboard

class FixedDashboard : public DashboardService {
 public:
  // As with the scripted detail service, no client is needed because the one call used here is
  // overridden.
  FixedDashboard() : DashboardService(nullptr) {}
  DashboardResult result;
  // Ignores the request and answers with whatever result holds at that moment, so it has to be
  // filled before the widgets are loaded.
  QCoro::Task<ApiResult<DashboardResult>> getWidgets(DashboardRequest) override {
    ApiResult<DashboardResult> r;
    r.meta = ApiMeta{};
    r.meta->statusCode = 200;
    r.result = result;
    co_return r;
  }
};

// Taps go through the dashboard's view model, and the arguments of the route on top of the stack
// show what was opened.
TEST(DashboardDrillDownTest, KpiTilesAndTaskRowsOpenTheirDetail) {
  auto service = std::make_shared<FixedDashboard>();
  DashboardWidget kpi{.id = QStringLiteral("kpi"), .type = 0};
  DashboardWidget ranged{.id = QStringLiteral("ranged"), .type = 12};
  // Both ends of the range are given here. The widget called plain has only a start, which is the
  // case that falls back to a period.
  ranged.taskList = Json::parse(R"({"data":{"items":[],"startDate":"2025-03-01T00:00:00","endDate":"2025-03-31T23:59:59"}})");
  DashboardWidget plain{.id = QStringLiteral("plain"), .type = 12};
  plain.taskList = Json::parse(R"({"data":{"items":[],"startDate":"2025-03-01T00:00:00"}})");
  service->result.widgets = std::vector<DashboardWidget>{kpi, ranged, plain};
  auto cubit = std::make_shared<DashboardCubit>(service);
  auto router = std::make_shared<AppRouter>(
      appRoutes(), AppRouterQueries{.isPosAuthenticated = [] { return true; }, .isRestaurant = [] { return false; }});
  // Puts the dashboard at the bottom of the stack, so each pop below returns to a route without
  // drill-down arguments.
  router->replaceAll({AppRoute(kDashboardRoute)});
  testing::ManualClock clock;
  DashboardViewModel vm(cubit, [router] { return router; }, clock);
  // The widgets have to be loaded before any tap, since the taps name them by id and the task
  // range comes from their data.
  awaitTask(cubit->loadWidgets());
  // Returns a copy of the arguments, because the pointer leads into the stack and would not
  // outlast a pop. It is empty when the top route carries arguments of another type, as the
  // dashboard does.
  const auto topArgs = [&]() -> std::optional<WidgetDetailRouteArgs> {
    if (router->stack().empty()) return std::nullopt;
    const auto* args = router->stack().back().argsAs<WidgetDetailRouteArgs>();
    return args ? std::optional<WidgetDetailRouteArgs>(*args) : std::nullopt;
  };

  vm.openKpiDetail(QStringLiteral("kpi"), QStringLiteral("average-basket"), QStringLiteral("Ortalama"));
  vm.openTaskDetail(QStringLiteral("ranged"), QStringLiteral("low-margin"), QStringLiteral("Düşük kâr"));
  // A route could be opened only after the event loop has run, so events are drained before
  // checking that nothing was.
  testing::drainEvents();
  EXPECT_FALSE(topArgs()) << "figures and tasks without a drill-down do nothing";

  vm.openKpiDetail(QStringLiteral("kpi"), QStringLiteral("cash-position"), QString());
  ASSERT_TRUE(testing::waitUntil([&] { return topArgs().has_value(); }, 5s));
  // The widget id sent on is the fixed name that the detail request uses, not the dashboard
  // widget's own id "kpi".
  EXPECT_EQ(topArgs()->widgetId, QStringLiteral("current-status-kpi-card"));
  EXPECT_EQ(topArgs()->itemKey, QStringLiteral("cash-position"));
  EXPECT_EQ(topArgs()->period, 1) << "no period chosen: today";
  EXPECT_FALSE(topArgs()->startDate);
  // Without this pop the next wait would be satisfied at once by the route that is still open.
  router->pop();

  // With both ends present the range is passed on and the period stays unset; the two do not
  // appear together. The tapped row's text goes along as the label.
  vm.openTaskDetail(QStringLiteral("ranged"), QStringLiteral("critical-stock"), QStringLiteral("Kritik stok"));
  ASSERT_TRUE(testing::waitUntil([&] { return topArgs().has_value(); }, 5s));
  EXPECT_EQ(topArgs()->widgetId, QStringLiteral("summary-task-list"));
  EXPECT_FALSE(topArgs()->period);
  EXPECT_EQ(topArgs()->startDate, QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
  EXPECT_EQ(topArgs()->endDate, QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59)));
  EXPECT_EQ(topArgs()->periodLabel, QStringLiteral("Kritik stok"));
  router->pop();

  vm.openTaskDetail(QStringLiteral("plain"), QStringLiteral("failed-transaction"), QString());
  ASSERT_TRUE(testing::waitUntil([&] { return topArgs().has_value(); }, 5s));
  EXPECT_EQ(topArgs()->period, 1) << "one end only: the period";
  // The lone start date is dropped instead of being sent as a range that is open at one end.
  EXPECT_FALSE(topArgs()->startDate);
}

}  // namespace widget_detail_test
}  // namespace oklavo
