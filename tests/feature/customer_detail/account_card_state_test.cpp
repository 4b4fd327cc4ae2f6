// The account card's state holder and view model through the real registry
// against the simulated back-end's accounts: the phone list that grows by
// pages of 20, the tablet's pages of 10, a page asked for again after a
// failed or empty answer, replies that arrive after a newer load, refusals
// and answers of the wrong shape, a statement of 10,000 lines, and what the
// layouts draw of a reply (balance texts and colours, actions, history rows,
// open-invoice lines).

#include <gtest/gtest.h>

#include <QTest>

#include <nlohmann/json.hpp>

#include "kit/widgets/permission_gate.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/customer/customer_detail_service.h"
#include "core/customer/selected_customer_cubit.h"
#include "core/router/app_router.h"
#include "core/enum/transaction_type.h"
#include "core/utils/date_time_helper.h"
#include "feature/customer_detail/cubit/customer_detail_cubit.h"
#include "feature/customer_detail/view/customer_detail_view_model.h"
#include "testing/backend/account_endpoints.h"
#include "testing/backend/customer_endpoints.h"
#include "tests/support/sale_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;
using Kind = CustomerDetailState::Kind;

// Phone and tablet loads both go to this one path and differ in PageSize, 20 or 10. Replies are
// scripted and requests counted by it.
const QString kDetailPath = QStringLiteral("/App/Party/GetDetail");

// Runs the registry's cubit on the first seeded party. The accounts object is the truth the tests
// compare with: it keeps lines oldest first, while the card shows them newest first.
class AccountCardState : public testing::SignedInSaleTest {
 protected:
  void SetUp() override {
    SignedInSaleTest::SetUp();
    customers = sim::registerCustomerEndpoints(server);
    accounts = sim::accountsOf(server);
    partyId = customers->all().front().id;
    // 45 more lines: with the seeded ones, at least three phone pages.
    accounts->addHistory(partyId, 45);
    // Taken after the history was added, and not updated later: a test that adds more lines has to
    // count again.
    lines = int(accounts->account(partyId)->lines.size());
    cubit = Locator::instance().get<CustomerDetailCubit>();
  }

  // The query values of the n-th GetDetail request.
  QString query(size_t n, const char* key) const {
    const auto requests = server.requestsTo(kDetailPath);
    // n counts from 0. The two markers keep a request that was never made apart from one sent
    // without this key, so a failed comparison says which it was.
    if (n >= requests.size()) return QStringLiteral("<none>");
    return requests[n].queryValue(QString::fromLatin1(key)).value_or(QStringLiteral("<absent>"));
  }
  size_t detailRequests() const { return server.requestsTo(kDetailPath).size(); }
  // Gives 0 for an error or a load in progress as well as for an empty list; check isLoaded where
  // the difference matters.
  size_t rowsShown() const {
    return cubit->state().isLoaded() && cubit->state().data->items ? cubit->state().data->items->size() : 0;
  }
  // The newest line's id: the first row of page 1.
  QString newestId(int skip = 0) const {
    // Counts back from the end: with 50 lines, skip 0 is index 49, and skip 20 is index 29, the
    // first row of the phone's second page. skip must stay below the number of lines, or the
    // unsigned index wraps round.
    const auto& all = accounts->account(partyId)->lines;
    return all[all.size() - 1 - size_t(skip)].transactionId;
  }
  static sim::SimResponse reply(Json body) { return sim::SimResponse::json(200, body); }

  std::shared_ptr<sim::SimCustomers> customers;
  std::shared_ptr<sim::SimAccounts> accounts;
  std::shared_ptr<CustomerDetailCubit> cubit;
  QString partyId;
  int lines = 0;
};

TEST_F(AccountCardState, ThePhoneListGrowsByPagesOfTwentyUntilTheLastPage) {
  EXPECT_EQ(cubit->state().kind, Kind::initial);
  // Loading more continues an earlier load, so before getCustomerDetail it has no party to ask for
  // and must do nothing.
  awaitTask(cubit->loadMoreTransactions());
  EXPECT_EQ(detailRequests(), 0u) << "no party yet: nothing is asked";

  awaitTask(cubit->getCustomerDetail(partyId));
  ASSERT_TRUE(cubit->state().isLoaded()) << cubit->state().toString().left(300).toStdString();
  EXPECT_EQ(rowsShown(), 20u);
  EXPECT_TRUE(cubit->hasMore());
  EXPECT_EQ(query(0, "Page"), QStringLiteral("1"));
  EXPECT_EQ(query(0, "PageSize"), QStringLiteral("20"));
  // A load without a search leaves the key out altogether instead of sending it empty.
  EXPECT_EQ(query(0, "SearchTerm"), QStringLiteral("<absent>"));
  // Kept across the later loads to show that appending builds a new list and does not add to rows
  // already handed out.
  const CustomerDetailState first = cubit->state();

  // Integer division rounded up: 45 lines give 64 / 20 = 3 pages, and 60 lines give 79 / 20 = 3,
  // not 4.
  const int pages = (lines + 19) / 20;
  for (int page = 2; page <= pages; ++page) awaitTask(cubit->loadMoreTransactions());
  EXPECT_EQ(rowsShown(), size_t(lines));
  EXPECT_FALSE(cubit->hasMore());
  // Later pages are added at the end, so the newest line stays in front.
  EXPECT_EQ(cubit->state().data->items->front().transactionId, newestId());
  EXPECT_EQ(query(1, "Page"), QStringLiteral("2"));
  EXPECT_EQ(query(1, "PageSize"), QStringLiteral("20"));
  EXPECT_EQ(first.data->items->size(), 20u) << "a published state keeps its own rows";
  const size_t asked = detailRequests();
  awaitTask(cubit->loadMoreTransactions());
  EXPECT_EQ(detailRequests(), asked) << "no page is left";

  // A reload starts again from page 1.
  awaitTask(cubit->getCustomerDetail(partyId));
  EXPECT_EQ(rowsShown(), 20u);
  EXPECT_TRUE(cubit->hasMore());
}

TEST_F(AccountCardState, APageIsAskedForAgainAfterAFailedOrEmptyAnswer) {
  awaitTask(cubit->getCustomerDetail(partyId));
  ASSERT_EQ(rowsShown(), 20u);
  const CustomerDetailState shown = cubit->state();

  struct Case {
    const char* what;
    sim::SimResponse answer;
  };
  // Three ways to get no rows: nothing inside a 200, a 500, and text where the list belongs. The
  // page number may move on only once rows were appended, otherwise 20 lines would be missing from
  // the list without notice.
  const Case cases[] = {
      {"an answer with a null result", reply(Json{{"result", nullptr}, {"meta", {{"statusCode", 200}}}})},
      {"a server failure", sim::SimResponse::json(500, Json{{"result", nullptr}})},
      {"an answer of the wrong shape", reply(Json{{"result", {{"items", "many"}}}})},
  };
  for (const Case& c : cases) {
    // A scripted reply serves the next request to the path only; after it the simulated accounts
    // answer again.
    server.script(kDetailPath, sim::ScriptedReply::respond(c.answer));
    // The number of requests so far is also the index of the one about to be sent.
    const size_t before = detailRequests();
    awaitTask(cubit->loadMoreTransactions());
    EXPECT_EQ(query(before, "Page"), QStringLiteral("2")) << c.what;
    EXPECT_EQ(cubit->state(), shown) << c.what << ": the list on show stays, no error";
  }
  // The next call asks for page 2 again and appends it.
  const size_t before = detailRequests();
  awaitTask(cubit->loadMoreTransactions());
  EXPECT_EQ(query(before, "Page"), QStringLiteral("2"));
  EXPECT_EQ(rowsShown(), 40u);
  // Row 20 is the first one of page 2. Had a failed attempt used up that page, the row would be
  // newestId(40).
  EXPECT_EQ(cubit->state().data->items->at(20).transactionId, newestId(20)) << "no page was skipped";
}

// Three races, each made by delaying a single reply: two phone pages at once, two tablet pages out
// of order, and a phone page overtaken by a reload.
TEST_F(AccountCardState, OneLoadMoreAtATimeAndLateRepliesAreDropped) {
  awaitTask(cubit->getCustomerDetail(partyId));
  server.script(kDetailPath, sim::ScriptedReply::delayed(300ms));
  // A QCoro task starts running when it is called, so this request is already out when the second
  // call is made. The task is kept to be awaited later.
  QCoro::Task<void> first = cubit->loadMoreTransactions();
  awaitTask(cubit->loadMoreTransactions(), 5s);
  // A task can be moved but not copied.
  awaitTask(std::move(first), 10s);
  // One request from the first load and one for page 2. Without the guard there would be a third,
  // and page 2 could be appended twice.
  EXPECT_EQ(detailRequests(), 2u) << "the second call returned at once";
  EXPECT_EQ(rowsShown(), 40u);

  // A slow tablet page does not replace the one asked for after it.
  server.script(kDetailPath, sim::ScriptedReply::delayed(400ms));
  QCoro::Task<void> slow = cubit->loadCustomerDetailPage(partyId, 2);
  awaitTask(cubit->loadCustomerDetailPage(partyId, 3), 10s);
  awaitTask(std::move(slow), 10s);
  ASSERT_TRUE(cubit->state().isLoaded());
  // Page 2 was asked for first but answers last; the newest request decides what is shown, not the
  // newest reply.
  EXPECT_EQ(cubit->state().data->currentPage, 3);

  // A phone page arriving after a reload started is not appended to it.
  awaitTask(cubit->getCustomerDetail(partyId));
  server.script(kDetailPath, sim::ScriptedReply::delayed(400ms));
  // Asks for page 2 of the old list; its reply comes in only after the reload below is done.
  // Appended then, it would make 40 rows.
  QCoro::Task<void> late = cubit->loadMoreTransactions();
  awaitTask(cubit->getCustomerDetail(partyId), 10s);
  awaitTask(std::move(late), 10s);
  EXPECT_EQ(rowsShown(), 20u);
  EXPECT_TRUE(cubit->hasMore());
  // A dropped load must also free the way for the next one. If it left the cubit busy, this call
  // would return at once, as the second call did above.
  awaitTask(cubit->loadMoreTransactions());
  EXPECT_EQ(rowsShown(), 40u) << "the next page loads after the dropped one";
}

TEST_F(AccountCardState, TheTabletShowsExactlyThePageItAskedFor) {
  awaitTask(cubit->getCustomerDetail(partyId));
  // Puts 40 phone rows on show first, so the ten below prove that a tablet page replaces the list
  // and does not extend it.
  awaitTask(cubit->loadMoreTransactions());
  awaitTask(cubit->loadCustomerDetailPage(partyId, 3));
  ASSERT_TRUE(cubit->state().isLoaded());
  EXPECT_EQ(rowsShown(), 10u);
  // Page 3 of ten starts after (3 - 1) * 10 = 20 newer lines.
  EXPECT_EQ(cubit->state().data->items->front().transactionId, newestId(20));
  EXPECT_EQ(cubit->state().data->totalPageCount, (lines + 9) / 10);
  // Index 2 is the third request, after the two phone loads.
  EXPECT_EQ(query(2, "PageSize"), QStringLiteral("10"));
  // The phone list's counters are the phone's: the next page is still 3.
  awaitTask(cubit->getCustomerDetail(partyId));
  awaitTask(cubit->loadMoreTransactions());
  // The reload just above put the phone back to page 1, so the next page is 2. The last request's
  // index is the count minus one.
  EXPECT_EQ(query(detailRequests() - 1, "Page"), QStringLiteral("2"));
}

// Runs the same table through the phone's and the tablet's loader, which must end in the same
// error state and text.
TEST_F(AccountCardState, RefusalsAndBadAnswersEndInTheirMessage) {
  struct Case {
    const char* what;
    // Empty when nothing is scripted and the simulated accounts answer by themselves.
    std::optional<sim::SimResponse> answer;
    // Empty stands for the fixture's own party.
    QString party;
    QString message;
  };
  const QString failed = QStringLiteral("Müşteri detayı yüklenirken bir hata oluştu. Lütfen tekrar deneyin.");
  const QString missing = QStringLiteral("Müşteri detayı bulunamadı.");
  // Only the unknown party gets the "not found" text; the rest get the "try again" one. A single
  // bad value, such as a balance sent as text or a null row, refuses the whole answer and not just
  // that part.
  const Case cases[] = {
      {"an unknown party", std::nullopt, QStringLiteral("nobody"), missing},
      {"a server failure", sim::SimResponse::json(503, Json::object()), {}, failed},
      {"an empty body", sim::SimResponse::raw(200, {}, "application/json"), {}, failed},
      {"a list where the detail goes", reply(Json{{"result", {{"detail", Json::array()}}}}), {}, failed},
      {"a text balance", reply(Json{{"result", {{"detail", {{"balance", {{"value", "12"}}}}}}}}), {}, failed},
      {"a null row", reply(Json{{"result", {{"items", Json::array({nullptr})}}}}), {}, failed},
  };
  for (bool tablet : {false, true}) {
    for (const Case& c : cases) {
      if (c.answer) server.script(kDetailPath, sim::ScriptedReply::respond(*c.answer));
      const QString party = c.party.isEmpty() ? partyId : c.party;
      if (tablet)
        awaitTask(cubit->loadCustomerDetailPage(party, 1));
      else
        awaitTask(cubit->getCustomerDetail(party));
      EXPECT_EQ(cubit->state().kind, Kind::error) << c.what;
      EXPECT_EQ(cubit->state().message, c.message) << c.what << (tablet ? " (tablet)" : " (phone)");
    }
  }
}

TEST_F(AccountCardState, AStatementOfTenThousandLines) {
  accounts->addHistory(partyId, 10000);
  // Counted again, because lines was taken in SetUp before these were added.
  const int total = int(accounts->account(partyId)->lines.size());
  awaitTask(cubit->loadCustomerDetailPage(partyId, 1));
  ASSERT_TRUE(cubit->state().isLoaded());
  EXPECT_EQ(cubit->state().data->totalPageCount, (total + 9) / 10);
  // The last page, rounded up: 10,050 lines would make 10,059 / 10 = 1005 pages.
  awaitTask(cubit->loadCustomerDetailPage(partyId, (total + 9) / 10));
  ASSERT_TRUE(cubit->state().isLoaded());
  // The last row of the last page is the oldest line, which the accounts keep in front.
  EXPECT_EQ(cubit->state().data->items->back().transactionId, accounts->account(partyId)->lines.front().transactionId);

  // One answer that holds all of them at once: read, or refused as too
  // large; never half a list.
  const Json page = accounts->detailResult(partyId, 1, 10000 + 100);
  server.script(kDetailPath, sim::ScriptedReply::respond(reply(Json{{"result", page}, {"meta", {{"statusCode", 200}}}})));
  CustomerDetailViewModel vm(cubit);
  vm.setCustomerId(partyId);
  // start takes no party, so setCustomerId has to come first.
  vm.start(false);
  ASSERT_TRUE(waitUntil([&] { return vm.stateName() == QLatin1String("loaded") || vm.stateName() == QLatin1String("error"); }, 60s));
  if (vm.stateName() == QLatin1String("loaded")) {
    // A loaded list must have as many rows as the answer; the other permitted end is an error with
    // a text.
    EXPECT_EQ(vm.phoneRows().size(), qsizetype(page["items"].size()));
  } else {
    EXPECT_FALSE(vm.errorText().isEmpty());
  }
}

// Feeds one handwritten reply through the view model and checks the texts, first for the header,
// then the history rows, then the open invoices, and last what is left of them after a failed
// load.
TEST_F(AccountCardState, WhatTheLayoutsDrawOfAReply) {
  // The gaps are deliberate: a null name and tax office, no e-mail, and invoices that lack more
  // fields from one to the next, so that each fallback is used.
  const Json detail = {
      {"id", partyId.toStdString()},
      {"name", nullptr},
      {"commercialTitle", "Deniz Gıda Ltd."},
      {"personType", 0},
      {"balance", {{"value", -40}, {"formattedValue", "-40,00"}}},
      {"address", "Atatürk Cad. 5"},
      {"district", {{"id", 1}, {"name", "Çankaya"}}},
      {"city", {{"id", 6}, {"name", "Ankara"}}},
      {"taxInfo", {{"number", "1234567890"}, {"taxOffice", nullptr}}},
      {"openInvoices",
       Json::array({
           {{"id", "inv-1"}, {"invoiceNumber", "OKL1"}, {"remainingAmount", {{"value", 150}, {"formattedValue", "150,00"}}},
            {"amount", {{"value", 200}, {"formattedValue", "200,00"}}}, {"invoiceDate", "2026-02-01T09:00:00Z"},
            {"balance", {{"value", 40}, {"formattedValue", "40,00"}}}, {"type", {{"id", 3}}}},
           {{"id", "inv-2"}, {"invoiceNumber", ""}, {"amount", {{"value", -30}, {"formattedValue", "-30,00"}}},
            {"transactionDate", "2026-02-03T09:00:00Z"}, {"type", {{"id", 99}, {"name", "Özel"}}}},
           {{"id", "inv-3"}, {"type", {{"id", 99}}}},
       })}};
  // The first row has a type and two payment parts, the second no type and one part. In both,
  // amount and balance have opposite signs, which shows which of them sets the colour.
  const Json items = Json::array({
      {{"amount", {{"value", -20}, {"formattedValue", "-20,00"}}},
       {"balance", {{"value", 100}, {"formattedValue", "100,00"}}},
       {"type", {{"id", 2}}},
       {"paymentBreakdowns", Json::array({{{"paymentType", 0}, {"amount", 100}}, {{"paymentType", 1}, {"amount", 50}}})}},
      {{"amount", {{"value", 12.5}, {"formattedValue", "12,50"}}},
       {"balance", {{"value", -12.5}, {"formattedValue", "-12,50"}}},
       {"paymentBreakdowns", Json::array({{{"paymentType", 0}, {"amount", 12.5}}})}},
  });
  const Json body{{"result", {{"detail", detail}, {"items", items}, {"totalPageCount", 4}, {"currentPage", 2}}},
                  {"meta", {{"statusCode", 200}}}};
  CustomerDetailViewModel vm(cubit);
  vm.setCustomerId(partyId);
  // Scripted before start, which sends the request; otherwise the simulated accounts would answer
  // it.
  server.script(kDetailPath, sim::ScriptedReply::respond(reply(body)));
  vm.start(true);
  ASSERT_TRUE(waitUntil([&] { return vm.stateName() == QLatin1String("loaded"); }, 10s));

  const QVariantMap header = vm.header();
  EXPECT_EQ(header["name"].toString(), QStringLiteral("Deniz Gıda Ltd.")) << "the title stands in for a missing name";
  EXPECT_TRUE(header["isCompany"].toBool());
  // The minus of "-40,00" is taken off and put before the currency sign, with a space after it on
  // the phone only.
  EXPECT_EQ(header["balanceText"].toString(), QStringLiteral("-₺40,00"));
  EXPECT_EQ(header["phoneBalanceText"].toString(), QStringLiteral("- ₺40,00"));
  EXPECT_TRUE(header["balanceNegative"].toBool());
  EXPECT_EQ(header["address"].toString(), QStringLiteral("Atatürk Cad. 5\nÇankaya, Ankara"));
  // Stored with its district and province, as the customer form writes it,
  // or as those two alone: they are not repeated.
  const struct {
    const char* stored;
    const char* shown;
  } addresses[] = {{"Atatürk Cad. 5, Çankaya, Ankara", "Atatürk Cad. 5, Çankaya, Ankara"},
                   {"Çankaya, Ankara", "Çankaya, Ankara"},
                   {"Çankaya Sok. 1", "Çankaya Sok. 1\nÇankaya, Ankara"},
                   {"", "Çankaya, Ankara"}};
  for (const auto& a : addresses) {
    CustomerDetail d = CustomerDetail::fromJson(detail);
    d.address = QString::fromUtf8(a.stored);
    EXPECT_EQ(CustomerDetailViewModel::fullAddress(d), QString::fromUtf8(a.shown)) << a.stored;
  }
  // With no tax office the number stands alone, without a separator.
  EXPECT_EQ(header["taxInfo"].toString(), QStringLiteral("1234567890"));
  EXPECT_EQ(header["email"].toString(), QStringLiteral("-"));
  // The balance is -40, so there is something to pay and nothing to collect.
  EXPECT_TRUE(vm.showPay());
  EXPECT_FALSE(vm.showCollect());
  // Both page numbers come from the reply; start was given none.
  EXPECT_EQ(vm.currentPage(), 2);
  EXPECT_EQ(vm.totalPageCount(), 4);

  const QVariantList rows = vm.rows();
  ASSERT_EQ(rows.size(), 2);
  const QVariantMap collection = rows[0].toMap();
  EXPECT_EQ(collection["icon"].toString(), QStringLiteral("assets/icons/ic_collection.svg"));
  EXPECT_EQ(collection["amountText"].toString(), QStringLiteral("-₺20,00"));
  EXPECT_EQ(collection["balanceText"].toString(), QStringLiteral("₺100,00"));
  // The tablet goes by the balance, here +100. The phone goes by the amount, -20, and marks this
  // same row negative below.
  EXPECT_FALSE(collection["balanceNegative"].toBool());
  // Two or more parts are listed with their payment type, in the reply's order and joined by a
  // plus.
  EXPECT_EQ(collection["breakdownText"].toString(), QStringLiteral("Nakit ₺100,00 + Kredi Kartı ₺50,00"));
  EXPECT_EQ(collection["description"].toString(), QStringLiteral("-"));
  const QVariantMap untyped = rows[1].toMap();
  // Without a type the label falls back to the general word and the icon stays empty.
  EXPECT_EQ(untyped["typeLabel"].toString(), QStringLiteral("İşlem"));
  EXPECT_EQ(untyped["icon"].toString(), QString());
  EXPECT_EQ(untyped["breakdownText"].toString(), QString()) << "one breakdown: the amount only";
  EXPECT_TRUE(untyped["balanceNegative"].toBool());
  // The phone colours a row by the sign of its amount.
  EXPECT_TRUE(vm.phoneRows()[0].toMap()["balanceNegative"].toBool());
  EXPECT_EQ(vm.phoneRows()[0].toMap()["balanceText"].toString(), QStringLiteral("+ ₺100,00"));
  EXPECT_EQ(vm.phoneRows()[0].toMap()["amountText"].toString(), QStringLiteral("- ₺20,00"));

  const QVariantList open = vm.openInvoices();
  ASSERT_EQ(open.size(), 3);
  // What is still open, 150, goes before the invoice's full amount of 200. The second invoice has
  // no remaining amount, so its full -30 is shown.
  EXPECT_EQ(open[0].toMap()["amountText"].toString(), QStringLiteral("₺150,00"));
  // The label is looked for in three steps: the known type's own (id 3), then the name sent with
  // an unknown id ("Özel"), then the general word when id 99 comes without a name.
  EXPECT_EQ(open[0].toMap()["typeLabel"].toString(), label(TransactionType::salesInvoice));
  EXPECT_FALSE(open[0].toMap()["isNegative"].toBool());
  EXPECT_EQ(open[0].toMap()["invoiceNumber"].toString(), QStringLiteral("OKL1"));
  EXPECT_EQ(open[1].toMap()["amountText"].toString(), QStringLiteral("- ₺30,00"));
  EXPECT_TRUE(open[1].toMap()["isNegative"].toBool());
  EXPECT_EQ(open[1].toMap()["typeLabel"].toString(), QStringLiteral("Özel"));
  // This invoice has no invoiceDate, so its transactionDate is used. The expected text comes from
  // the same helper because the local date depends on the machine's time zone.
  EXPECT_EQ(open[1].toMap()["dateText"].toString(),
            DateTimeHelper::formatUtcStringToLocalDate(QStringLiteral("2026-02-03T09:00:00Z")));
  EXPECT_EQ(open[2].toMap()["typeLabel"].toString(), QStringLiteral("İşlem"));
  // Missing amounts are written as zero, and the line keeps its button.
  EXPECT_EQ(open[2].toMap()["amountText"].toString(), QStringLiteral("₺0,00"));
  EXPECT_EQ(open[2].toMap()["balanceText"].toString(), QStringLiteral("₺0,00"));
  EXPECT_TRUE(open[2].toMap()["hasButton"].toBool());
  EXPECT_TRUE(vm.collectEnabled()) << "a POS till collects whatever the hub";

  // The tablet keeps the last page's header while the next one loads or fails.
  server.script(kDetailPath, sim::ScriptedReply::respond(sim::SimResponse::json(503, Json::object())));
  vm.loadPage(3);
  ASSERT_TRUE(waitUntil([&] { return vm.stateName() == QLatin1String("error"); }, 10s));
  EXPECT_TRUE(vm.hasHeader());
  EXPECT_EQ(vm.header()["name"].toString(), QStringLiteral("Deniz Gıda Ltd."));
  EXPECT_EQ(vm.currentPage(), 3) << "the bar keeps the page asked for";
  // The header is still there, but the actions no longer go by its -40: outside the loaded state
  // the balance counts as zero, which offers both.
  EXPECT_TRUE(vm.showPay()) << "the zero-balance rules outside the loaded state";
  EXPECT_TRUE(vm.showCollect());
  EXPECT_TRUE(vm.openInvoices().isEmpty());
}

// First the two static text functions, then the buttons for a party that owes, is owed or is even.
TEST_F(AccountCardState, BalanceTextsAndActionsByTheBalance) {
  struct Case {
    std::optional<QString> formatted;
    QString tablet;
    QString phone;
  };
  // A positive text comes without a sign and gets a plus; a missing one becomes a zero with no
  // sign at all.
  for (const Case& c : {Case{QStringLiteral("250,00"), QStringLiteral("+₺250,00"), QStringLiteral("+ ₺250,00")},
                        Case{QStringLiteral("-5,00"), QStringLiteral("-₺5,00"), QStringLiteral("- ₺5,00")},
                        Case{std::nullopt, QStringLiteral("₺0,00"), QStringLiteral("₺0,00")}}) {
    EXPECT_EQ(CustomerDetailViewModel::headerBalance(c.formatted), c.tablet);
    EXPECT_EQ(CustomerDetailViewModel::phoneBalance(c.formatted), c.phone);
  }
  struct Actions {
    double balance;
    bool pay;
    bool collect;
  };
  for (const Actions& a : {Actions{250, false, true}, Actions{-40, true, false}, Actions{0, true, true}}) {
    accounts->account(partyId);
    const qint64 now = accounts->account(partyId)->balanceCents();
    // Invoices the difference, so the balance lands exactly on the wanted value. Going from 250.00
    // to -40.00 takes -4000 - 25000 = -29000 cents, a negative invoice.
    accounts->addInvoice(partyId, qint64(a.balance * 100) - now, QStringLiteral("2026-03-01T09:00:00Z"));
    CustomerDetailViewModel vm(Locator::instance().get<CustomerDetailCubit>());
    vm.setCustomerId(partyId);
    vm.start(false);
    ASSERT_TRUE(waitUntil([&] { return vm.stateName() == QLatin1String("loaded"); }, 10s));
    EXPECT_EQ(vm.showPay(), a.pay) << a.balance;
    EXPECT_EQ(vm.showCollect(), a.collect) << a.balance;
  }
}

// The dialogs the card opens, as the collection feature will register them:
// records what it was asked and answers as told.
class RecordingDialogs : public AccountCardDialogs {
 public:
  // True means a collection was recorded and makes the card reload; false is a cancelled form and
  // leaves it alone.
  QCoro::Task<std::optional<bool>> showCollectionForm(CollectionFormRequest request) override {
    forms.push_back(std::move(request));
    co_return formAnswer;
  }
  // The answer says whether the line was deleted in the receipt, which also makes the card reload.
  QCoro::Task<bool> showReceipt(QString partyName, CustomerTransaction transaction) override {
    receipts.emplace_back(std::move(partyName), std::move(transaction));
    co_return receiptAnswer;
  }
  std::vector<CollectionFormRequest> forms;
  std::vector<std::pair<QString, CustomerTransaction>> receipts;
  // Both answers start as true, so each dialog leads to a reload unless a test changes them.
  std::optional<bool> formAnswer = true;
  bool receiptAnswer = true;
};

// Adds rights, toasts and dialogs to the account card's session. They are installed in objects
// shared by the whole process, which is why TearDown has to take its part back.
class AccountCardActions : public AccountCardState {
 protected:
  void SetUp() override {
    AccountCardState::SetUp();
    AppNavigator::toasts().setHostAttached(true);
    // A message left on show by an earlier test would otherwise be read as this one's.
    AppNavigator::toasts().hideCurrentSnackBar();
    // Looks into granted at the moment of the question, so a test can take rights away halfway. It
    // holds this and must be removed before the fixture goes.
    PermissionSource::instance().setProvider([this](const QString& key) { return granted.contains(key); });
    Can::setNoticePresenter([](const QString& text) { AppNavigator::toasts().showWarningSnackBar(text); });
    dialogs = std::make_shared<RecordingDialogs>();
    // The factory keeps its own shared pointer and not the fixture, yet hands out the same object
    // whose records the tests read.
    auto installed = dialogs;
    // In place of the registry's own dialogs (the collections feature's).
    if (Locator::instance().isRegistered<AccountCardDialogs>()) Locator::instance().unregister<AccountCardDialogs>();
    Locator::instance().registerLazySingleton<AccountCardDialogs>([installed] { return installed; });
    invoice = accounts->addInvoice(partyId, 15000, QStringLiteral("2026-02-01T09:00:00Z"), QStringLiteral("Şubat"));
  }
  void TearDown() override {
    // An empty provider and presenter replace the ones set in SetUp before the session under them
    // is torn down.
    PermissionSource::instance().setProvider({});
    Can::setNoticePresenter({});
    AppNavigator::toasts().hideCurrentSnackBar();
    AppNavigator::toasts().setHostAttached(false);
    AccountCardState::TearDown();
  }
  // Empty when no toast is showing, so a comparison with an expected text simply fails.
  static QString toast() {
    const auto& current = AppNavigator::toasts().current();
    return current ? current->message : QString();
  }
  // The state alone is not enough: it still says loaded before a reload has begun, and the wait
  // would end at once. The number of requests shows that the reload was really sent.
  bool loadedWith(const CustomerDetailViewModel& vm, size_t requests) const {
    return vm.stateName() == QLatin1String("loaded") && detailRequests() >= requests;
  }

  QStringList granted{QStringLiteral("AccountingModule.Customer.WriteCustomer"),
                      QStringLiteral("AccountingModule.Supplier.WriteSupplier")};
  std::shared_ptr<RecordingDialogs> dialogs;
  QString invoice;
};

TEST_F(AccountCardActions, AnInvoiceLineOpensTheFormOnItAndARecordedCollectionReloadsPageOne) {
  CustomerDetailViewModel vm(cubit);
  vm.setCustomerId(partyId);
  vm.start(true);
  ASSERT_TRUE(waitUntil([&] { return loadedWith(vm, 1); }, 10s));
  const QVariantList lines = vm.openInvoices();
  // The party may have other open invoices before this one, so its position is searched by id. It
  // stays -1 if the invoice is not among them.
  int index = -1;
  // Refers into the state now on show, so it is used only before the collection below brings a new
  // one.
  const auto& open = *cubit->state().data->detail->openInvoices;
  for (size_t i = 0; i < open.size(); ++i)
    if (open[i].id == invoice) index = int(i);
  ASSERT_GE(index, 0);
  vm.collectInvoice(index);
  ASSERT_TRUE(waitUntil([&] { return loadedWith(vm, 2); }, 10s));
  ASSERT_EQ(dialogs->forms.size(), 1u);
  const CollectionFormRequest& form = dialogs->forms.front();
  EXPECT_EQ(form.mode, ReceiptTransactionType::collection);
  EXPECT_EQ(form.transactionIds, QStringList{invoice});
  // The 15000 cents of the invoice, in lira.
  EXPECT_EQ(form.collectionAmount, 150.0);
  EXPECT_EQ(form.collectionDescription, QStringLiteral("Şubat"));
  EXPECT_EQ(form.customerId, partyId);
  ASSERT_TRUE(form.customerDetail);
  EXPECT_EQ(query(1, "PageSize"), QStringLiteral("20")) << "after a collection: page 1 of 20";

  // A cancelled form reloads nothing; "Ödeme Yap" opens it in payment mode.
  dialogs->formAnswer = false;
  vm.collect(1);
  ASSERT_TRUE(waitUntil([&] { return dialogs->forms.size() == 2; }, 5s));
  EXPECT_EQ(dialogs->forms.back().mode, ReceiptTransactionType::payment);
  // There is no event to wait for when nothing should happen; the pause gives an unwanted reload
  // time to be sent before the count is checked.
  QTest::qWait(50);
  EXPECT_EQ(detailRequests(), 2u);

  // A deletion in the receipt reloads the tablet's page on show.
  vm.loadPage(2);
  ASSERT_TRUE(waitUntil([&] { return loadedWith(vm, 3); }, 10s));
  // The recording dialog answers true by default, which stands for a deleted line.
  vm.openRow(0);
  ASSERT_TRUE(waitUntil([&] { return loadedWith(vm, 4); }, 10s));
  ASSERT_EQ(dialogs->receipts.size(), 1u);
  // Index 3 is the fourth request: the first load, the reload after the collection, page 2, and
  // page 2 again.
  EXPECT_EQ(query(3, "Page"), QStringLiteral("2"));
  EXPECT_EQ(query(3, "PageSize"), QStringLiteral("10"));
}

TEST_F(AccountCardActions, RightsGateTheFormAndTheEditAndANewSaleTakesTheParty) {
  CustomerDetailViewModel vm(cubit);
  vm.setCustomerId(partyId);
  // Before anything loaded the tablet cannot edit.
  vm.edit();
  EXPECT_EQ(toast(), QStringLiteral("Müşteri bilgileri yüklenemedi"));
  vm.start(true);
  ASSERT_TRUE(waitUntil([&] { return loadedWith(vm, 1); }, 10s));

  // The supplier right is gone. The payment form opened with both rights, so its refusal here
  // shows that the customer right alone does not do for it.
  granted = {QStringLiteral("AccountingModule.Customer.WriteCustomer")};
  AppNavigator::toasts().hideCurrentSnackBar();
  vm.collect(1);
  EXPECT_EQ(toast(), QStringLiteral("Bu işlem için yetkiniz bulunmuyor."));
  granted.clear();
  // Cleared between the steps because the same text is expected each time, and a leftover would
  // hide a missing refusal.
  AppNavigator::toasts().hideCurrentSnackBar();
  vm.collectInvoice(0);
  EXPECT_EQ(toast(), QStringLiteral("Bu işlem için yetkiniz bulunmuyor."));
  AppNavigator::toasts().hideCurrentSnackBar();
  vm.edit();
  EXPECT_EQ(toast(), QStringLiteral("Bu işlem için yetkiniz bulunmuyor."));
  // Forms open asynchronously, so one that slipped past the check gets time to show up in the
  // records.
  QTest::qWait(50);
  EXPECT_TRUE(dialogs->forms.empty());

  // granted is still empty: starting a sale needs neither of the two rights.
  vm.startSale();
  auto selected = Locator::instance().get<SelectedCustomerCubit>();
  ASSERT_TRUE(selected->state().selectedCustomer);
  EXPECT_EQ(selected->state().selectedCustomer->id, partyId);
  // The books are in cents and the selected customer's balance in lira, hence the division by 100.
  EXPECT_EQ(selected->state().selectedCustomer->balance->value,
            double(accounts->account(partyId)->balanceCents()) / 100.0);
  EXPECT_EQ(router->topRouteName(), QStringLiteral("SalesRoute"));
  EXPECT_EQ(router->stack().size(), 1u) << "the whole stack is replaced";
}

}  // namespace
}  // namespace oklavo
