// The activity list and detail state holders through the real registry
// against the simulated back-end's history: paging through a long history,
// the filter selections as the back-end receives them, the date range, the
// failures that keep what was on show, and the detail with its token.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/config/locator.h"
#include "feature/history/cubit/convert_draft_invoice_cubit.h"
#include "feature/history/cubit/transaction_cubit.h"
#include "feature/history/cubit/transaction_detail_cubit.h"
#include "testing/backend/history_endpoints.h"
#include "tests/support/sale_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

// One constant serves both for scripting replies and for reading back requests, so the two cannot
// drift apart.
const QString kList = QStringLiteral("/App/Activity/List");

// Common ground for the list, detail and draft tests: a signed-in till, the simulated history and
// an empty request log.
class ActivityHistory : public testing::SignedInSaleTest {
 protected:
  void SetUp() override {
    SignedInSaleTest::SetUp();
    history = sim::registerHistoryEndpoints(server, ledger, book);
    // Forgets the requests made while signing in, so the tests can count and read only what they
    // caused themselves.
    server.clearRequests();
  }

  static std::shared_ptr<TransactionCubit> listCubit() { return Locator::instance().get<TransactionCubit>(); }

  // The query of the last list request, as "Key=value&...".
  QString lastQuery() const {
    // The last entry is the latest request. Pairs are joined in the order sent, because a key such
    // as Types may occur several times and the tests check that order too. Without a request the
    // result is an empty string.
    const auto sent = server.requestsTo(kList);
    if (sent.empty()) return {};
    QStringList parts;
    for (const auto& [k, v] : sent.back().query) parts << k + QLatin1Char('=') + v;
    return parts.join(QLatin1Char('&'));
  }

  std::shared_ptr<sim::SimHistory> history;
};

TEST_F(ActivityHistory, PagesThroughALongHistory) {
  // Large enough that paging has to be done by the back-end: three demo sales and 50000 bulk ones.
  history->addMany(50000, QDateTime::currentDateTimeUtc().addDays(-3));
  auto cubit = listCubit();
  awaitTask(cubit->loadEmployees());
  awaitTask(cubit->loadSalesPointNames());
  EXPECT_EQ(cubit->state().employees.size(), server.data().users.size());
  EXPECT_EQ(cubit->state().salesPoints.size(), 1u);
  // Reading staff and sales points fills their lists but does not count as loading the activities.
  EXPECT_TRUE(cubit->state().isInitial());

  awaitTask(cubit->loadSales(TransactionCubit::kPageSize, std::nullopt, std::nullopt, {.page = 1}));
  ASSERT_TRUE(cubit->state().isLoaded()) << cubit->state().message.toStdString();
  EXPECT_EQ(lastQuery(), QStringLiteral("Page=1&PageSize=15"));
  EXPECT_EQ(cubit->state().items.size(), 15u);
  EXPECT_TRUE(cubit->state().hasMore);
  // The demo sales are the newest, then the bulk ones an hour apart.
  EXPECT_EQ(cubit->state().items[0].id, QStringLiteral("1003"));
  const auto& page = *cubit->state().data->result;
  EXPECT_EQ(page.totalCount, 50003);
  // 50003 / 15 is 3333.5, rounded up to 3334 pages.
  EXPECT_EQ(page.totalPageCount, 3334);
  // The back-end's own filter groups.
  EXPECT_EQ(cubit->state().filters.size(), 6u);
  // The reply brings six groups with the staff first. When a reply has none, the cubit falls back
  // to five of its own, as the failure test shows.
  EXPECT_EQ(cubit->state().filters[0].filterType, QStringLiteral("Staff"));

  // Asks for the page after the current one and appends its rows, so the list grows from 15 to 30
  // instead of being replaced.
  awaitTask(cubit->loadMore());
  EXPECT_EQ(lastQuery(), QStringLiteral("Page=2&PageSize=15"));
  ASSERT_EQ(cubit->state().items.size(), 30u);
  EXPECT_EQ(cubit->state().currentPage, 2);
  // The first page holds the 3 demo sales and bulk-1 to bulk-12, so index 15, the first row of
  // page two, is bulk-13. A repeated or skipped row at the seam would show here.
  EXPECT_EQ(cubit->state().items[15].id, QStringLiteral("bulk-13"));

  // The last page is short: no more pages, and a further load-more asks nothing.
  awaitTask(cubit->loadSales(TransactionCubit::kPageSize, std::nullopt, std::nullopt, {.page = 3334}));
  // 3333 full pages cover 49995 activities, which leaves 8 for the last one.
  EXPECT_EQ(cubit->state().items.size(), 8u);
  EXPECT_FALSE(cubit->state().hasMore);
  // The count is compared rather than the query, since a repeated request for the same page would
  // leave the query text unchanged.
  const auto before = server.requestsTo(kList).size();
  awaitTask(cubit->loadMore());
  EXPECT_EQ(server.requestsTo(kList).size(), before);
}

TEST_F(ActivityHistory, SelectionsReachTheBackEndTranslated) {
  auto cubit = listCubit();
  // "3" is sent as it is, "Payment" is translated to 5, and the unknown "bogus" is dropped.
  cubit->selectOperationTypeIds({QStringLiteral("3"), QStringLiteral("Payment"), QStringLiteral("bogus")});
  // "Cash" becomes 0, "BankTransfer" goes out by its name, and the empty entry is left out.
  cubit->selectPaymentTypes({QStringLiteral("Cash"), QStringLiteral("BankTransfer"), QString()});
  // Asking for activities with and without an invoice excludes nothing, so no HasInvoice is sent
  // at all.
  cubit->selectHasInvoiceIds({QStringLiteral("true"), QStringLiteral("false")});
  cubit->selectEmployeeIds({QStringLiteral("a"), QStringLiteral("b")});
  // Selecting only stores the choice; a request goes out when the list is reloaded.
  EXPECT_TRUE(cubit->state().isInitial());
  // Selecting the same again publishes nothing.
  int changes = 0;
  QObject::connect(cubit.get(), &CubitCore::stateChanged, [&] { ++changes; });
  cubit->selectEmployeeIds({QStringLiteral("a"), QStringLiteral("b")});
  EXPECT_EQ(changes, 0);

  awaitTask(cubit->reloadCurrentFilters());
  EXPECT_EQ(lastQuery(), QStringLiteral("Types=3&Types=5&EmployeeIds=a&EmployeeIds=b&PaymentTypes=0&PaymentTypes=BankTransfer"
                                        "&Page=1&PageSize=15"));
  // With a single value left the filter does restrict the list, so this time HasInvoice=false
  // appears.
  cubit->selectHasInvoiceIds({QStringLiteral("false")});
  // A selection with nothing valid in it drops the Types key entirely instead of sending an empty
  // one.
  cubit->selectOperationTypeIds({QStringLiteral("bogus")});
  awaitTask(cubit->reloadCurrentFilters());
  EXPECT_EQ(lastQuery(), QStringLiteral("EmployeeIds=a&EmployeeIds=b&PaymentTypes=0&PaymentTypes=BankTransfer"
                                        "&HasInvoice=false&Page=1&PageSize=15"));
  // A search term is sent as typed (the client encodes it).
  awaitTask(cubit->loadSales(15, std::nullopt, std::nullopt, {.searchTerm = QStringLiteral("kahve 2")}));
  // loadSales sends just what it is given: the staff and payment selections of the previous
  // request are gone from this query.
  EXPECT_EQ(lastQuery(), QStringLiteral("SearchTerm=kahve 2&Page=1&PageSize=15"));
}

TEST_F(ActivityHistory, DateRangeAndItsClearing) {
  const QTimeZone shop(history->shopOffsetSeconds);
  // Takes an hour on the shop's clock and returns it in UTC. With a shop three hours ahead, 01:00
  // on 1 January is 22:00 UTC on 31 December, so a filter by UTC days would put that sale on the
  // wrong day.
  auto at = [&](int y, int m, int d, int h) { return QDateTime(QDate(y, m, d), QTime(h, 0), shop).toUTC(); };
  // Late on 31 December and early on 1 January in the shop's zone.
  for (const auto& [id, when] : {std::pair{"eve", at(2024, 12, 31, 23)}, std::pair{"new", at(2025, 1, 1, 1)},
                                 std::pair{"later", at(2025, 1, 3, 12)}}) {
    sim::SimActivity a;
    a.id = QString::fromLatin1(id);
    a.at = when;
    a.total = 5;
    history->add(a);
  }
  auto cubit = listCubit();
  // Chosen without a load, to see that the date search carries the other selections along and that
  // clearing the dates leaves them in place.
  cubit->selectSaleStatusIds({QStringLiteral("completed")});
  const QDateTime newYear(QDate(2025, 1, 1), QTime(0, 0));
  awaitTask(cubit->searchByDateRange(newYear, newYear, 15));
  // Start and end are the same day, so the end is sent as the following day, 2025-01-02. The state
  // keeps the end as the user chose it, which the next checks compare with newYear.
  EXPECT_EQ(lastQuery(), QStringLiteral("StartDate=2025-01-01&EndDate=2025-01-02&SaleStatuses=completed&Page=1&PageSize=15"));
  ASSERT_TRUE(cubit->state().isLoaded());
  EXPECT_EQ(cubit->state().endDate, newYear);
  ASSERT_FALSE(cubit->state().items.empty());
  // "later" is the newest of the three and would come first if the range let it through.
  EXPECT_EQ(cubit->state().items[0].id, QStringLiteral("new"));

  awaitTask(cubit->searchByDateRange(QDateTime(QDate(2024, 12, 30), QTime(0, 0)), newYear, 15));
  // A range over several days is sent with its end unchanged. The two rows are "eve" and "new", so
  // a sale in the first hours of the end day still belongs to the range.
  EXPECT_EQ(lastQuery(), QStringLiteral("StartDate=2024-12-30&EndDate=2025-01-01&SaleStatuses=completed&Page=1&PageSize=15"));
  ASSERT_EQ(cubit->state().items.size(), 2u);

  // Reloads by itself: the next query has no dates but still the sale status.
  awaitTask(cubit->clearDateFilter());
  EXPECT_EQ(lastQuery(), QStringLiteral("SaleStatuses=completed&Page=1&PageSize=15"));
  EXPECT_FALSE(cubit->state().startDate);
  EXPECT_EQ(cubit->state().selectedSaleStatusIds.toVector(), std::vector<QString>{QStringLiteral("completed")});
}

TEST_F(ActivityHistory, FailuresKeepWhatWasOnShow) {
  history->addMany(40, QDateTime::currentDateTimeUtc().addDays(-1));
  auto cubit = listCubit();
  awaitTask(cubit->loadSales(15));
  ASSERT_EQ(cubit->state().items.size(), 15u);

  // The scripted reply is used up by one request; the one after it is answered normally again,
  // which the retry below depends on.
  server.script(kList, sim::ScriptedReply::respond(sim::SimResponse::raw(503, "down", "text/plain")));
  awaitTask(cubit->loadMore());
  EXPECT_TRUE(cubit->state().isError());
  EXPECT_EQ(cubit->state().message, QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin."));
  EXPECT_EQ(cubit->state().items.size(), 15u);
  // The page number must not advance on a failure. It stays 1 with hasMore still true, so the next
  // loadMore asks for page 2 again and no rows are skipped.
  EXPECT_EQ(cubit->state().currentPage, 1);
  EXPECT_TRUE(cubit->state().hasMore);
  // The next scroll tries again.
  awaitTask(cubit->loadMore());
  EXPECT_EQ(cubit->state().items.size(), 30u);

  // A failed first page shows no rows.
  server.script(kList, sim::ScriptedReply::respond(sim::SimResponse::raw(200, "[1,2]", "application/json")));
  // The body is valid JSON with status 200, but an array where an object is expected, and that
  // counts as a failure. As a fresh load of page 3 it clears the rows, and the page number falls
  // back to 1.
  awaitTask(cubit->loadSales(15, std::nullopt, std::nullopt, {.page = 3}));
  EXPECT_TRUE(cubit->state().isError());
  EXPECT_TRUE(cubit->state().items.empty());
  EXPECT_EQ(cubit->state().currentPage, 1);

  // An answer of the wrong shape is an empty page, not a failure.
  server.script(kList, sim::ScriptedReply::respond(sim::SimResponse::json(
                           200, Json{{"result", {{"items", "x"}}}, {"meta", {{"statusCode", "200"}}}})));
  awaitTask(cubit->loadSales(15));
  EXPECT_TRUE(cubit->state().isLoaded());
  EXPECT_TRUE(cubit->state().items.empty());
  EXPECT_FALSE(cubit->state().hasMore);
  // Without groups from the server: the fallback groups over the staff and
  // sales point that earlier replies named.
  ASSERT_EQ(cubit->state().filters.size(), 5u);
  // Five groups instead of the six from the server, with the sales point as the third.
  EXPECT_EQ(cubit->state().filters[2].filterType, QStringLiteral("SalesPoint"));
}

TEST_F(ActivityHistory, StaffArrivingDuringALoadKeepsTheLoading) {
  auto cubit = listCubit();
  // The request arrives at the server but is not answered until release, which keeps the cubit in
  // its loading state for as long as the test needs.
  server.script(kList, sim::ScriptedReply::held());
  bool done = false;
  // The lambda has a name because a coroutine reads its captures from the lambda object. A
  // temporary one would be gone at the first suspension, and resuming would touch dead references.
  auto load = [&]() -> QCoro::Task<void> {
    co_await cubit->loadSales(15);
    done = true;
  };
  auto task = load();
  // Goes on only when the list request is really waiting at the server; otherwise the staff might
  // arrive before the loading had begun.
  ASSERT_TRUE(waitUntil([&] { return server.heldCount(kList) == 1; }, 10s));
  awaitTask(cubit->loadEmployees());
  // The staff reply updates its own part of the state and must not turn the running load into a
  // finished one.
  EXPECT_TRUE(cubit->state().isLoading());
  EXPECT_EQ(cubit->state().employees.size(), server.data().users.size());
  server.release(kList);
  ASSERT_TRUE(waitUntil([&] { return done; }, 10s));
  EXPECT_TRUE(cubit->state().isLoaded());
}

// Adds only the detail cubit to the list fixture, so both kinds of test run over the same
// simulated history.
class ActivityDetail : public ActivityHistory {
 protected:
  std::shared_ptr<TransactionDetailCubit> detailCubit() { return Locator::instance().get<TransactionDetailCubit>(); }
};

TEST_F(ActivityDetail, LoadsABookedSale) {
  // The sale is booked as "s-77" and its activity is looked up as "77", without the prefix.
  nlohmann::ordered_json commit = {{"saleId", "s-77"}, {"isSuccessPayment", true}};
  ASSERT_EQ(ledger->commit(commit), sim::SimSalesLedger::CommitOutcome::booked);
  auto cubit = detailCubit();
  awaitTask(cubit->getActivityDetail(QStringLiteral("77")));
  ASSERT_TRUE(cubit->state().isLoaded()) << cubit->state().message.toStdString();
  EXPECT_EQ(cubit->state().data->id, QStringLiteral("77"));
  EXPECT_EQ(cubit->state().data->status, SalesStatus::completed);
  // The raw answer is kept as text too. The check includes the space after the colon, so it
  // depends on how that text is laid out.
  EXPECT_TRUE(cubit->state().rawJson.contains(QLatin1String("\"statusCode\": 200")));
  const auto sent = server.requestsTo(QStringLiteral("/App/Activity/Get"));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().header(QStringLiteral("Authorization")), owner);

  // An unknown id has a message of its own, different from the general one below for an answer
  // that cannot be read as a detail.
  awaitTask(cubit->getActivityDetail(QStringLiteral("nope")));
  EXPECT_EQ(cubit->state().message, QStringLiteral("İşlem detayı bulunamadı"));

  server.script(QStringLiteral("/App/Activity/Get"),
                sim::ScriptedReply::respond(sim::SimResponse::json(200, Json{{"result", {{"customer", {{"id", 5}}}}}})));
  awaitTask(cubit->getActivityDetail(QStringLiteral("77")));
  EXPECT_EQ(cubit->state().message, QStringLiteral("İşlem detayı alınamadı. Lütfen tekrar deneyin."));
}

// An answer that a newer request overtook is dropped.
TEST_F(ActivityDetail, ALateAnswerDoesNotReplaceANewerOne) {
  const QString path = QStringLiteral("/App/Activity/Get");
  server.script(path, sim::ScriptedReply::held());
  auto cubit = detailCubit();
  // Started but not awaited. The task is kept in a variable so that the overtaken request can be
  // finished later in the test.
  auto first = cubit->getActivityDetail(QStringLiteral("nope"));
  ASSERT_TRUE(waitUntil([&] { return server.heldCount(path) == 1; }, 10s));
  // The hold applied to the first request only, so this newer one is answered at once and its
  // detail is on show before the older answer is let go.
  awaitTask(cubit->getActivityDetail(QStringLiteral("1001")), 10s);
  ASSERT_TRUE(cubit->state().isLoaded());
  EXPECT_EQ(server.release(path), 1u);
  // Waits until the old request has run to its end; checking earlier would prove nothing. Its
  // answer would have been the "not found" error, so a state still loaded with 1001 shows that it
  // was dropped.
  awaitTask(std::move(first), 10s);
  EXPECT_TRUE(cubit->state().isLoaded());
  EXPECT_EQ(cubit->state().data->id, QStringLiteral("1001"));
}

// Only a missing user token lets the till's stand in; a stored empty one is
// a broken session and asks for nothing.
TEST_F(ActivityDetail, TheTillTokenStandsInOnlyWhenNoUserTokenIsStored) {
  auto cubit = detailCubit();
  const QString path = QStringLiteral("/App/Activity/Get");

  ASSERT_TRUE(awaitTask(tokens()->clearUserToken()));
  // Makes sure that the token is missing and not merely empty, as the two lead to different
  // outcomes here.
  ASSERT_FALSE(tokens()->userToken().has_value());
  awaitTask(cubit->getActivityDetail(QStringLiteral("1001")));
  auto sent = server.requestsTo(path);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent.back().header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + testing::kFakePosToken);

  // Drops the request made with the till's token, so the empty logs checked below speak only for
  // the broken sessions.
  server.clearRequests();
  ASSERT_TRUE(awaitTask(tokens()->setUserToken(QString())));
  // The empty string counts as stored. The till's token is still there but may not stand in, so
  // the cubit reports the missing session without any request.
  ASSERT_TRUE(tokens()->userToken().has_value());
  awaitTask(cubit->getActivityDetail(QStringLiteral("1001")));
  EXPECT_EQ(cubit->state().message, QStringLiteral("Oturum bulunamadı. Lütfen tekrar giriş yapın."));
  EXPECT_TRUE(server.requestsTo(path).empty());

  // With the till's token gone as well there is nothing left to stand in, and the outcome is the
  // same as for the empty user token.
  awaitTask(tokens()->clearAllTokens());
  awaitTask(cubit->getActivityDetail(QStringLiteral("1001")));
  EXPECT_EQ(cubit->state().message, QStringLiteral("Oturum bulunamadı. Lütfen tekrar giriş yapın."));
  EXPECT_TRUE(server.requestsTo(path).empty());
}

}  // namespace
}  // namespace oklavo

namespace oklavo {
namespace {

// A draft invoice back into the basket through the real registry against
// the simulated back-end: with an empty basket at once, with lines only
// after the user chose to park or cancel them.
class DraftBackToBasket : public ActivityHistory {
 protected:
  // A basket of the user's with `lines` products turned into a draft on the
  // back-end; its draft invoice id.
  QString draftOf(int lines) {
    // Works on whichever basket is active now, including lines it may already hold. Once that
    // basket is a draft, the next activeBasketOf gives another one.
    sim::SimBasket& basket = book->activeBasketOf(owner);
    // addLine returns something false on success, hence EXPECT_FALSE. The products are the first
    // ones of the catalogue, one piece each.
    for (int i = 0; i < lines; ++i) EXPECT_FALSE(book->addLine(basket, book->catalogue().at(std::size_t(i)), 1, true));
    const QString id = basket.id;
    basket.status = sim::SimBasketStatus::draftSale;
    // The status is set directly on the basket, so the listeners have to be told by hand; the test
    // relies on them for the draft to appear in the history.
    for (const auto& told : book->onConvertedToDraft) told(basket);
    return QStringLiteral("draft-") + id;
  }
  static std::shared_ptr<ConvertDraftInvoiceToBasketCubit> convert() {
    return Locator::instance().get<ConvertDraftInvoiceToBasketCubit>();
  }
  // Every published kind is recorded, because a success is replaced by idle at once and could not
  // be seen in the final state.
  std::vector<ConvertDraftInvoiceToBasketState::Kind> kinds;
  void watch(ConvertDraftInvoiceToBasketCubit& cubit) {
    QObject::connect(&cubit, &CubitCore::stateChanged, [this, &cubit] { kinds.push_back(cubit.state().kind); });
  }
};

TEST_F(DraftBackToBasket, TheDraftIsListedAndComesBackIntoAnEmptyBasket) {
  const QString draft = draftOf(2);
  auto list = listCubit();
  awaitTask(list->loadSales(15));
  ASSERT_FALSE(list->state().items.empty());
  EXPECT_EQ(list->state().items[0].id, draft);
  EXPECT_EQ(list->state().items[0].activityStatus, activity_status::draft);

  auto cubit = convert();
  watch(*cubit);
  awaitTask(cubit->convertDraftInvoiceToBasket(draft));
  using K = ConvertDraftInvoiceToBasketState::Kind;
  // The cubit returns to idle on its own after a success, ready for the next draft.
  EXPECT_EQ(kinds, (std::vector<K>{K::loading, K::success, K::idle}));
  const auto sent = server.requestsTo(QStringLiteral("/App/Invoice/ConvertToBasket/") + draft);
  ASSERT_EQ(sent.size(), 1u);
  // The basket was empty, so no choice was needed and 0 goes out for the conflict.
  EXPECT_EQ((*sent[0].json)["conflictResolution"], 0);
  EXPECT_EQ(book->activeBasketOf(owner).lines.size(), 2u);
  // No longer a draft in the history.
  awaitTask(list->reloadCurrentFilters());
  // The demo sales keep the list from being empty, so its first row can be read without a check.
  EXPECT_NE(list->state().items[0].id, draft);
}

TEST_F(DraftBackToBasket, ABasketWithLinesIsParkedOrCancelledFirst) {
  const QString draft = draftOf(1);
  sim::SimBasket& current = book->activeBasketOf(owner);
  ASSERT_FALSE(book->addLine(current, book->catalogue().at(4), 1, true));
  // Kept because this basket will no longer be the active one after parking and is then found by
  // its id.
  const QString currentId = current.id;
  auto cubit = convert();
  awaitTask(cubit->convertDraftInvoiceToBasket(draft));
  // The cubit sees the lines in the current basket and stops before any request. The state carries
  // the draft's id so that the user's answer can be matched to it.
  ASSERT_EQ(cubit->state().kind, ConvertDraftInvoiceToBasketState::Kind::needsConflictResolution);
  EXPECT_EQ(cubit->state().invoiceId, draft);
  EXPECT_TRUE(server.requestsTo(QStringLiteral("/App/Invoice/ConvertToBasket/") + draft).empty());

  awaitTask(cubit->resolveConflict(draft, ConflictResolution::park));
  EXPECT_EQ(cubit->state().kind, ConvertDraftInvoiceToBasketState::Kind::idle);
  EXPECT_EQ(book->find(currentId)->status, sim::SimBasketStatus::parking);
  // "draft-" has six characters, so mid(6) gives back the basket id: the draft's own basket is
  // active again, not a copy under a new id.
  EXPECT_EQ(book->activeBasketOf(owner).id, draft.mid(6));

  // The back-end finds lines the till did not know of: try again.
  const QString second = draftOf(1);
  // The second draft is made from the basket just brought back. This line goes into the new active
  // basket directly on the back-end, so the request without a choice meets a conflict and ends in
  // retryRequired.
  ASSERT_FALSE(book->addLine(book->activeBasketOf(owner), book->catalogue().at(5), 1, true));
  awaitTask(cubit->resolveConflict(second, ConflictResolution::none));
  EXPECT_EQ(cubit->state().kind, ConvertDraftInvoiceToBasketState::Kind::retryRequired);
  // An id the back-end does not know ends with the message for a missing draft, whichever
  // resolution was chosen.
  awaitTask(cubit->resolveConflict(QStringLiteral("nope"), ConflictResolution::cancel));
  EXPECT_EQ(cubit->state().message, QStringLiteral("Taslak fatura bulunamadı."));
}

}  // namespace
}  // namespace oklavo
