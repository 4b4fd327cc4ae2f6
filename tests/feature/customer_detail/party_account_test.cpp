// The party account records read by their rules, and the party account REST
// client through the real registry against the simulated back-end's
// accounts: the detail and its paging, cash and bank-transfer collections
// against open invoices, a card collection booked once, a payment to a
// supplier, print and delete, and every refusal (token, right, body).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/customer/customer_detail_service.h"
#include "core/http/http_client.h"
#include "core/http/http_types.h"
#include "testing/backend/account_endpoints.h"
#include "testing/backend/customer_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/sim_payment_hubs.h"
#include "tests/support/sale_session.h"
#include "tests/support/json_text.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

using testing::parse;

// Feeds literal JSON straight to the readers, with no server or registry involved, so a failure
// here lies in the records and not in the transport.
TEST(PartyAccountRecords, ReadByTheirRules) {
  // Absent and null are the same; an empty list is not absent.
  EXPECT_EQ(CustomerDetailResponse::fromJson(parse(R"({"result": null, "meta": null})")), CustomerDetailResponse{});
  EXPECT_EQ(CustomerDetailResponse::fromJson(parse("{}")), CustomerDetailResponse{});
  const auto noItems = CustomerDetailResult::fromJson(parse(R"({"items": null})"));
  const auto emptyItems = CustomerDetailResult::fromJson(parse(R"({"items": []})"));
  EXPECT_FALSE(noItems.items.has_value());
  ASSERT_TRUE(emptyItems.items.has_value());
  // Null leaves the optional unset while [] gives a list of size zero. A reader that turned null
  // into an empty list would make these two equal.
  EXPECT_NE(noItems, emptyItems);
  // Numbers truncated.
  const auto counters = CustomerDetailResult::fromJson(parse(R"({"totalPageCount": 2.0, "currentPage": 1.9})"));
  // 2.0 reads as 2 and 1.9 as 1: the fraction is cut off, where rounding would give 2 for the
  // second counter as well.
  EXPECT_EQ(counters.totalPageCount, 2);
  EXPECT_EQ(counters.currentPage, 1);
  // The tolerant category, and the opening balance side.
  struct Category {
    const char* json;
    std::optional<QString> expected;
  };
  // A number or a boolean becomes its text, so 3 gives "3" and true gives "true". Null stays unset
  // and does not turn into the text "null".
  for (const Category& c : {Category{R"({"category": 3})", QStringLiteral("3")},
                            Category{R"({"category": true})", QStringLiteral("true")},
                            Category{R"({"category": "Gelir"})", QStringLiteral("Gelir")},
                            Category{R"({"category": null})", std::nullopt}}) {
    EXPECT_EQ(TransactionTypeDto::fromJson(parse(c.json)).category, c.expected) << c.json;
  }
  struct Side {
    const char* json;
    std::optional<TransactionSide> expected;
  };
  // The side may come as a bare number or as an object with an id. An unlisted number such as 2,
  // or the text "1", gives no side and does not throw, unlike the wrong kinds further down.
  for (const Side& s : {Side{R"({"type": 1})", TransactionSide::debt}, Side{R"({"type": {"id": 0}})", TransactionSide::credit},
                        Side{R"({"type": 2})", std::nullopt}, Side{R"({"type": "1"})", std::nullopt}}) {
    EXPECT_EQ(CustomerOpeningBalance::fromJson(parse(s.json)).type, s.expected) << s.json;
  }
  // A value of the wrong kind fails the whole reply.
  for (const char* wrong : {
           R"({"meta": {"statusCode": "200"}})",
           R"({"result": {"detail": {"balance": {"value": "80"}}}})",
           R"({"result": {"detail": {"phone": {"phoneNumberPrefix": "+90"}}}})",
           R"({"meta": {"messages": ["a", null]}})",
           R"({"result": {"items": [{"deletable": 1}]}})",
           R"({"result": {"items": {}}})",
           R"({"result": {"detail": {"openInvoices": [null]}}})",
           R"({"result": []})",
           R"({"result": {"detail": {"name": 5}}})",
       }) {
    // The error has to leave the outermost reader, so a caller does not get a half-filled
    // response. Two of the texts show that a null inside a list is a wrong kind, although a null
    // field merely counts as absent.
    EXPECT_THROW(CustomerDetailResponse::fromJson(parse(wrong)), JsonReadError) << wrong;
  }
  EXPECT_TRUE(ResponseMeta::fromJson(parse(R"({"messages": []})")).messages->empty());
  // A detail with nothing writes all thirteen keys as null.
  const Json written = CustomerDetail{}.toJson();
  // The size fixes the set of keys: a field added to the record's output or dropped from it
  // changes the 13 and has to be changed here too.
  EXPECT_EQ(written.size(), 13u);
  for (const auto& [key, value] : written.items()) EXPECT_TRUE(value.is_null()) << key;
  // Lists compare in order.
  CustomerTransaction a;
  // Both transactions hold the same two breakdowns, 100.0 and 50.0, merely swapped, so position is
  // the one thing that can make them unequal.
  a.paymentBreakdowns = ReadOnlyList<CustomerPaymentBreakdown>({{0, 100.0, {}}, {1, 50.0, {}}});
  CustomerTransaction b;
  b.paymentBreakdowns = ReadOnlyList<CustomerPaymentBreakdown>({{1, 50.0, {}}, {0, 100.0, {}}});
  EXPECT_NE(a, b);
  EXPECT_EQ(LocationInfo::fromJson(parse(R"({"id": 34, "name": "Ankara"})")).toString(),
            QStringLiteral("LocationInfo(id: 34, name: Ankara)"));
}

TEST(PartyAccountRecords, RequestsWriteEveryKey) {
  RecordCustomerPaymentRequest transfer{QStringLiteral("bank-1"), QStringLiteral("2026-03-01T10:00:00"), 10.5, {},
                                        QStringLiteral("p-1")};
  const Json t = transfer.toJson();
  // The transfer was built without these three fields, so the checks fix their defaults as they
  // are written: 0, 1, and an empty array instead of null or a missing key.
  EXPECT_EQ(t["accountType"], 0);
  EXPECT_EQ(t["collectionType"], 1);
  EXPECT_EQ(t["targetInvoiceIds"], Json::array());
  InitiateInvoiceCollectionRequest card{QStringLiteral("p-1"), CollectionType::advance, {QStringLiteral("i-1")}, 20, {}};
  const Json c = card.toJson();
  EXPECT_EQ(c["invoiceIds"], Json::array({"i-1"}));
  EXPECT_EQ(c["collectionType"], 2);
  // The same list has two names: it is written under invoiceIds but printed by toString as
  // openInvoices. These checks keep the printed name out of the request.
  EXPECT_FALSE(c.contains("openInvoices"));
  EXPECT_TRUE(card.toString().contains(QStringLiteral("openInvoices: [i-1]")));
  const Json commit = CommitInvoiceCollectionRequest{QStringLiteral("c-9"), false}.toJson();
  // This request writes its keys with a capital first letter, unlike the two requests above. The
  // whole object is compared, so an additional key fails as well.
  EXPECT_EQ(commit, Json({{"CollectionId", "c-9"}, {"IsSuccessPayment", false}}));
}

// Gives each test a signed-in session and one party with two new invoices, 150.00 and 50.50. The
// simulated accounts count in whole cents while requests and replies carry decimals, so the checks
// compare cents, or divide them by 100 to match a reply.
class PartyAccountRest : public testing::SignedInSaleTest {
 protected:
  void SetUp() override {
    SignedInSaleTest::SetUp();
    withPaymentHubs();
    customers = sim::registerCustomerEndpoints(server);
    accounts = sim::accountsOf(server);
    // The lines below and the helpers follow this pointer without checking it, so set-up stops
    // here if it is empty.
    ASSERT_TRUE(accounts);
    service = Locator::instance().get<CustomerDetailService>();
    // A party that owes nothing but two fresh invoices.
    for (const sim::SimCustomer& c : customers->all()) {
      // Customers with a zero balance are passed over, so the chosen party brings a balance of its
      // own. That is why startCents is built on it and does not begin at zero.
      if (c.balance == 0) continue;
      partyId = c.id;
      break;
    }
    // Read before the invoices are added, so the expected start is worked out and not read back:
    // before + 15000 + 5050 = before + 20050. Reading it afterwards would accept whatever the
    // invoices did to the balance.
    const qint64 before = accounts->account(partyId)->balanceCents();
    // Amounts are in cents. The second invoice is dated a day after the first, and the detail test
    // expects it at the end of the open list.
    firstInvoice = accounts->addInvoice(partyId, 15000, QStringLiteral("2026-02-01T09:00:00Z"));
    secondInvoice = accounts->addInvoice(partyId, 5050, QStringLiteral("2026-02-02T09:00:00Z"));
    startCents = before + 20050;
  }

  // Reads the simulated account directly, past the REST client, so it shows what was really booked
  // whatever the reply said.
  qint64 balance() const { return accounts->account(partyId)->balanceCents(); }
  // An unknown id gives -1, which keeps an invoice that is gone apart from a settled one, whose
  // remainder is 0.
  qint64 remaining(const QString& invoiceId) const {
    for (const sim::SimInvoice& i : accounts->account(partyId)->invoices)
      if (i.id == invoiceId) return i.remainingCents;
    return -1;
  }
  // Replaces the token with one issued to the second user. Nothing here switches back, so calls
  // that need the write right have to come earlier in a test.
  void signInWithoutWriteRight() {
    const auto session = sim::SimSessions::of(server).issueUserSession(server.data().users.at(1).id);
    ASSERT_TRUE(awaitTask(tokens()->setUserToken(session.token)));
  }
  // Builds a cash collection that a test can copy and change in one field. The amount is in whole
  // units with decimals: 100 lowers the balance by 10000 cents.
  CashRecordCustomerPaymentRequest cash(double amount, QStringList targets = {}) const {
    return CashRecordCustomerPaymentRequest{partyId, QStringLiteral("2026-03-01T10:00:00+03:00"), amount,
                                            QStringLiteral("Kasadan"), CollectionType::collection, std::move(targets)};
  }

  std::shared_ptr<sim::SimCustomers> customers;
  std::shared_ptr<sim::SimAccounts> accounts;
  std::shared_ptr<CustomerDetailService> service;
  QString partyId;
  QString firstInvoice;
  QString secondInvoice;
  // The balance in cents once set-up has added both invoices. Tests subtract from it what they
  // collect.
  qint64 startCents = 0;
};

TEST_F(PartyAccountRest, DetailPagesTheHistoryAndSendsOnlyTheGivenKeys) {
  // 45 more lines fill at least two pages of 20 and start a third, so page 2 is full. They must
  // not move the balance, since the check below still expects startCents.
  accounts->addHistory(partyId, 45);
  const auto all = awaitTask(service->getCustomerDetail(partyId));
  ASSERT_TRUE(all.result && all.result->detail);
  EXPECT_EQ(all.result->detail->balance->value, double(startCents) / 100.0);
  EXPECT_EQ(all.result->detail->openInvoices->back().id, secondInvoice);
  const auto page2 = awaitTask(service->getCustomerDetail(partyId, std::nullopt, 2, 20));
  ASSERT_TRUE(page2.result);
  EXPECT_EQ(page2.result->currentPage, 2);
  EXPECT_EQ(page2.result->items->size(), 20u);
  // Adding 19 before dividing by 20 rounds up: 45 lines give 64 / 20 = 3 pages, while exactly 40
  // give 59 / 20 = 2.
  EXPECT_EQ(page2.result->totalPageCount, (*page2.result->totalCount + 19) / 20);
  const auto requests = server.requestsTo(QStringLiteral("/App/Party/GetDetail"));
  // Fetched before the unknown party is asked for, because that call goes to the same path and
  // would make it three.
  ASSERT_EQ(requests.size(), 2u);
  // The first call names the party and nothing else, so its query holds a single pair. In the
  // second, the option passed as nullopt leaves no key behind, not even an empty one.
  EXPECT_EQ(requests[0].query.size(), 1u);
  EXPECT_EQ(requests[1].query, (std::vector<std::pair<QString, QString>>{
                                   {QStringLiteral("Id"), partyId}, {QStringLiteral("Page"), QStringLiteral("2")},
                                   {QStringLiteral("PageSize"), QStringLiteral("20")}}));
  // An unknown party is an answer without result, not a failure.
  const auto unknown = awaitTask(service->getCustomerDetail(QStringLiteral("nobody")));
  EXPECT_FALSE(unknown.result);
  EXPECT_EQ(unknown.meta->statusCode, 404);
}

TEST_F(PartyAccountRest, CollectionsLowerTheBalanceOnceAndSettleTheirInvoices) {
  const auto first = awaitTask(service->cashRecordCustomerPayment(cash(100, {firstInvoice})));
  ASSERT_TRUE(first.result) << first.toString().toStdString();
  // 100 collected against the invoice of 150.00 takes 10000 cents off the balance and leaves 15000
  // - 10000 = 5000 on the invoice.
  EXPECT_EQ(balance(), startCents - 10000);
  EXPECT_EQ(remaining(firstInvoice), 5000);
  // The reply carries the balance after the booking, so a caller can show it without fetching the
  // detail again.
  EXPECT_EQ(first.result->balance->value, double(startCents - 10000) / 100.0);

  RecordCustomerPaymentRequest transfer{QStringLiteral("bank-1"), QStringLiteral("2026-03-01T11:00:00Z"), 100.5,
                                        QStringLiteral("Havale"), partyId};
  // 100.50 is exactly what is still open, 50.00 on the first invoice and 50.50 on the second, so
  // both reach zero. Together with the cash payment that makes 10000 + 10050 = 20050 cents.
  transfer.targetInvoiceIds = {firstInvoice, secondInvoice};
  ASSERT_TRUE(awaitTask(service->recordCustomerPayment(transfer)).result);
  EXPECT_EQ(remaining(firstInvoice), 0);
  EXPECT_EQ(remaining(secondInvoice), 0);
  EXPECT_EQ(balance(), startCents - 20050);
  // The settled invoices leave the open list.
  const auto detail = awaitTask(service->getCustomerDetail(partyId));
  // Looks for the two ids and does not expect an empty list, since the party had a balance before
  // set-up and may have other open invoices.
  for (const OpenInvoiceItem& i : *detail.result->detail->openInvoices) {
    EXPECT_NE(i.id, firstInvoice);
    EXPECT_NE(i.id, secondInvoice);
  }
  // The newest line is the transfer; deleting it opens its invoices again.
  const CustomerTransaction newest = detail.result->items->front();
  // The transfer is the later payment by date too: the cash payment's 10:00+03:00 is 07:00 UTC,
  // against 11:00 UTC here.
  EXPECT_EQ(newest.type->transactionType(), TransactionType::customerCollection);
  EXPECT_EQ(newest.deletable, true);
  const auto receipt = awaitTask(service->printReceipt(QStringLiteral("tr"), *newest.transactionId));
  ASSERT_TRUE(receipt.result && receipt.result->documentUrl);
  EXPECT_TRUE(receipt.result->documentUrl->startsWith(server.baseUrl()));
  // The transaction id is the last part of the path, and the language travels as a header of the
  // request.
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Party/PrintReceipt/") + *newest.transactionId).front()
                .header(QStringLiteral("LanguageCode")),
            QStringLiteral("tr"));
  // The arguments come in the opposite order to printReceipt: id first, then language. Both are
  // strings, so a swap would still compile.
  const auto deleted = awaitTask(service->deleteTransaction(*newest.transactionId, QStringLiteral("tr")));
  EXPECT_EQ(deleted.meta->statusCode, 200);
  // Deleting gives back the transfer's 10050 cents and nothing more. The first invoice returns to
  // the 5000 the cash payment had left, not to its full 15000, and the second to 5050.
  EXPECT_EQ(balance(), startCents - 10000);
  EXPECT_EQ(remaining(firstInvoice), 5000);
  EXPECT_EQ(remaining(secondInvoice), 5050);
  // A sales invoice line may not be deleted.
  const auto again = awaitTask(service->getCustomerDetail(partyId));
  QString invoiceLine;
  // Comparing with false picks lines that say they may not be deleted. A line whose flag is unset
  // does not match, whereas testing for "not true" would take it in.
  for (const CustomerTransaction& t : *again.result->items)
    if (t.deletable == false) invoiceLine = *t.transactionId;
  EXPECT_EQ(awaitTask(service->deleteTransaction(invoiceLine, QStringLiteral("tr"))).meta->statusCode, 400);
}

// A customer created at the till has no history: its account holds what
// was entered with it and what is booked for it, and every line's running
// balance, the account's balance and the customer list agree.
TEST_F(PartyAccountRest, ANewCustomersAccountHoldsOnlyWhatWasBookedForIt) {
  struct Case {
    const char* name;
    std::optional<Json> openingBalance;
    qint64 openingCents;
  };
  // Type 1 means the customer owes, so its cents are positive; type 0 is a credit and its cents
  // are negative. Without an opening balance the account starts at 0.
  const Case cases[] = {
      {"without an opening balance", std::nullopt, 0},
      {"owing 250 from the start", Json{{"amount", 250}, {"date", "2026-03-01T09:00:00.000Z"}, {"type", 1}}, 25000},
      {"in credit 40 from the start", Json{{"amount", 40}, {"date", "2026-03-01T09:00:00.000Z"}, {"type", 0}}, -4000},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json body{{"name", "Yeni Müşteri " + std::to_string(++serial)}, {"personType", 1}};
    if (c.openingBalance) body["openingBalance"] = *c.openingBalance;
    QString id;
    // A refusal comes back as the return value, so an empty one means the customer was created and
    // its id written to the variable.
    ASSERT_FALSE(customers->create(body, &id));
    const auto fresh = awaitTask(service->getCustomerDetail(id));
    ASSERT_TRUE(fresh.result && fresh.result->detail && fresh.result->items);
    EXPECT_EQ(fresh.result->detail->balance->value, double(c.openingCents) / 100.0);
    EXPECT_TRUE(fresh.result->detail->openInvoices->empty());
    // An opening balance is itself a line of the history. An account created without one has to
    // start with an empty list.
    ASSERT_EQ(fresh.result->items->size(), c.openingCents == 0 ? 0u : 1u) << "no made-up history";
    if (c.openingCents != 0) {
      EXPECT_EQ(fresh.result->items->front().type->transactionType(), TransactionType::openingBalance);
      EXPECT_EQ(fresh.result->items->front().balance->value, double(c.openingCents) / 100.0);
    }

    // An invoice on its account and a collection against it, then an advance.
    const QString invoice = accounts->addInvoice(id, 12000, QStringLiteral("2026-03-02T09:00:00Z"));
    // 70 collected against the invoice of 120.00 leaves 50.00 open, the remainder checked at the
    // end.
    auto collect = CashRecordCustomerPaymentRequest{id, QStringLiteral("2026-03-03T10:00:00"), 70.0, QStringLiteral("Kasadan"),
                                                    CollectionType::collection, {invoice}};
    ASSERT_TRUE(awaitTask(service->cashRecordCustomerPayment(collect)).result);
    collect.collectionType = CollectionType::advance;
    // The request is reused for an advance, so the invoice has to be taken out of it; the advance
    // of 15.50 then lowers the balance alone.
    collect.targetInvoiceIds = {};
    collect.amount = 15.5;
    ASSERT_TRUE(awaitTask(service->cashRecordCustomerPayment(collect)).result);

    const auto after = awaitTask(service->getCustomerDetail(id));
    ASSERT_TRUE(after.result && after.result->items);
    const auto& items = *after.result->items;
    ASSERT_EQ(items.size(), (c.openingCents == 0 ? 0u : 1u) + 3u);
    // Owing 250 from the start: 25000 + 12000 - 7000 - 1550 = 28450. In credit 40: -4000 + 3450 =
    // -550.
    const qint64 expected = c.openingCents + 12000 - 7000 - 1550;
    EXPECT_EQ(after.result->detail->balance->value, double(expected) / 100.0);
    // Newest first: each line's balance is the one below it plus its amount.
    qint64 running = 0;
    // The reply lists the newest line first, so it is copied back to front. Summing from 0 needs
    // the whole history on one page, which holds here with four lines at most.
    const std::vector<CustomerTransaction> oldestFirst(std::make_reverse_iterator(items.end()),
                                                       std::make_reverse_iterator(items.begin()));
    for (const CustomerTransaction& line : oldestFirst) {
      // Line amounts are signed, so payments lower the sum: without an opening balance it goes
      // 12000, 5000, 3450. Rounding to whole cents avoids comparing decimals.
      running += qRound64(*line.amount->value * 100);
      EXPECT_EQ(qRound64(*line.balance->value * 100), running) << line.transactionId->toStdString();
    }
    EXPECT_EQ(running, expected);
    EXPECT_EQ(qRound64(customers->find(id)->balance * 100), expected) << "the customer list shows the same balance";
    ASSERT_EQ(after.result->detail->openInvoices->size(), 1u);
    EXPECT_EQ(after.result->detail->openInvoices->front().remainingAmount->value, 50.0);
  }
}

TEST_F(PartyAccountRest, BadBodiesAndOverpaymentsAreRefusedAndChangeNothing) {
  struct Case {
    const char* what;
    CashRecordCustomerPaymentRequest request;
  };
  auto withType = [&](CollectionType type) {
    auto r = cash(10, {firstInvoice});
    r.collectionType = type;
    return r;
  };
  // Names no invoice, so the party is the one thing that can be refused.
  auto unknownParty = cash(10);
  unknownParty.partyId = QStringLiteral("nobody");
  auto badDate = cash(10, {firstInvoice});
  badDate.date = QStringLiteral("1.3.2026");
  // 10.125 holds a fraction of a cent. 150.01 and 200.51 lie one cent above the first invoice and
  // above both together, so they test the limit itself. The last row names no invoice, so the
  // invoice totals cannot be what refuses it.
  const Case cases[] = {
      {"zero", cash(0, {firstInvoice})},
      {"negative", cash(-5, {firstInvoice})},
      {"three decimals", cash(10.125, {firstInvoice})},
      {"over the invoice", cash(150.01, {firstInvoice})},
      {"over both invoices", cash(200.51, {firstInvoice, secondInvoice})},
      {"unknown invoice", cash(10, {QStringLiteral("inv-x")})},
      {"invoice twice", cash(10, {firstInvoice, firstInvoice})},
      {"unknown party", unknownParty},
      {"bad date", badDate},
      {"over the limit", cash(2e9)},
  };
  for (const Case& c : cases) {
    // A refusal comes back as a reply whose meta holds the status and at least one message. An
    // exception here would fail the test.
    const auto reply = awaitTask(service->cashRecordCustomerPayment(c.request));
    EXPECT_FALSE(reply.result) << c.what;
    ASSERT_TRUE(reply.meta) << c.what;
    EXPECT_GE(*reply.meta->statusCode, 400) << c.what;
    EXPECT_FALSE(reply.meta->messages->empty()) << c.what;
  }
  // Checked once after all the rows: had one of them been booked, the balance would have moved.
  EXPECT_EQ(balance(), startCents);
  EXPECT_EQ(remaining(firstInvoice), 15000);
  // An advance may exceed the invoices.
  EXPECT_TRUE(awaitTask(service->cashRecordCustomerPayment(withType(CollectionType::advance))).result);
  // The advance of 10 takes 1000 cents off the balance. It names the first invoice, yet that
  // invoice keeps its 15000.
  EXPECT_EQ(balance(), startCents - 1000);
  EXPECT_EQ(remaining(firstInvoice), 15000) << "an advance settles no invoice";
  // A body of the wrong shape.
  http::RequestOptions raw;
  // Sent through the plain HTTP client because the typed request holds its amount as a number and
  // cannot write it as the text "10".
  raw.method = QStringLiteral("POST");
  raw.path = QStringLiteral("/App/Party/CashRecordCustomerPayment");
  raw.body = Json{{"partyId", partyId.toStdString()}, {"amount", "10"}};
  const http::Response shape = awaitTask(Locator::instance().get<http::HttpClient>()->fetch(raw));
  EXPECT_EQ(shape.statusCode, 400);

  // Without the write right: 403, read as a reply.
  signInWithoutWriteRight();
  const auto forbidden = awaitTask(service->cashRecordCustomerPayment(cash(10, {firstInvoice})));
  EXPECT_FALSE(forbidden.result);
  EXPECT_EQ(forbidden.meta->statusCode, 403);
  // The supplier payment is refused in the same way, and the balance below still shows the advance
  // and nothing else.
  EXPECT_EQ(awaitTask(service->recordSupplierPayment(AddPaymentRequest{QStringLiteral("cash-1"),
                                                                        QStringLiteral("2026-03-01T10:00:00Z"), 5, {},
                                                                        partyId, AccountType::cashRegister}))
                .meta->statusCode,
            403);
  EXPECT_EQ(balance(), startCents - 1000);
}

TEST_F(PartyAccountRest, ACardCollectionIsBookedOnceWhicheverWayItIsCommitted) {
  // A card collection takes two steps: the first returns an id, and the second reports the outcome
  // for that id. The balance may move at the second step alone, since the card can still be
  // declined in between.
  const auto started = awaitTask(service->initiateInvoiceCollectionForCard(
      InitiateInvoiceCollectionRequest{partyId, CollectionType::collection, {secondInvoice}, 50.5, {}}));
  ASSERT_TRUE(started.result && started.result->id) << started.toString().toStdString();
  const QString id = *started.result->id;
  EXPECT_EQ(balance(), startCents) << "nothing is booked before the outcome";
  const auto committed = awaitTask(service->commitInvoiceCollection({id, true}));
  EXPECT_EQ(committed.meta->statusCode, 200);
  EXPECT_EQ(balance(), startCents - 5050);
  EXPECT_EQ(remaining(secondInvoice), 0);
  // A repeated commit is refused and books nothing.
  const auto repeated = awaitTask(service->commitInvoiceCollection({id, true}));
  // The code tells a repeat apart from other refusals. The unchanged balance shows that the second
  // commit did not take another 5050 cents.
  EXPECT_EQ(repeated.meta->errorCode, QStringLiteral("Error.CollectionAttemptAlreadyFinalized"));
  EXPECT_EQ(balance(), startCents - 5050);
  // A failed card payment books nothing.
  const auto other = awaitTask(service->initiateInvoiceCollectionForCard(
      InitiateInvoiceCollectionRequest{partyId, CollectionType::collection, {firstInvoice}, 10, {}}));
  awaitTask(service->commitInvoiceCollection({*other.result->id, false}));
  EXPECT_EQ(balance(), startCents - 5050);
  // Over what the invoice holds: not started.
  const auto over = awaitTask(service->initiateInvoiceCollectionForCard(
      InitiateInvoiceCollectionRequest{partyId, CollectionType::collection, {firstInvoice}, 150.01, {}}));
  // The limit is applied at the first step, before a card would be charged: 150.01 is one cent
  // more than the invoice's 150.00.
  EXPECT_FALSE(over.result);
}

TEST_F(PartyAccountRest, ARefusedTokenOnTheCommitReachesTheCallerWithoutARetry) {
  const auto started = awaitTask(service->initiateInvoiceCollectionForCard(
      InitiateInvoiceCollectionRequest{partyId, CollectionType::collection, {}, 10, {}}));
  ASSERT_TRUE(started.result && started.result->id);
  // Swapped after the collection was started, because starting it needs a valid session. From here
  // on the server does not know the token.
  ASSERT_TRUE(awaitTask(tokens()->setUserToken(QStringLiteral("not-a-session"))));
  // Counts all requests so far, not refreshes alone. Exactly one more afterwards means the commit
  // was the last thing sent, with no refresh and no second try.
  const size_t refreshesBefore = server.requests().size();
  // Unlike the 403 for a missing right, which is read as a reply, a refused token reaches the
  // caller as an exception.
  EXPECT_THROW(awaitTask(service->commitInvoiceCollection({*started.result->id, true})), http::HttpFailure);
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Party/CommitInvoiceCollection")).size(), 1u);
  EXPECT_EQ(server.requests().size(), refreshesBefore + 1) << "no token refresh was tried";
  EXPECT_EQ(tokens()->userToken(), QStringLiteral("not-a-session")) << "the user stays signed in";
  EXPECT_EQ(balance(), startCents);
}

TEST_F(PartyAccountRest, AReplyWithoutABodyFailsTheCall) {
  server.script(QStringLiteral("/App/Party/GetDetail"),
                sim::ScriptedReply::respond(sim::SimResponse::raw(200, {}, "application/json")));
  // The status is 200 in all three cases, so it is the reading of the body that fails: nothing at
  // all, a bare null, then a count given as text. A scripted answer serves one call, so it is set
  // again before the next.
  EXPECT_THROW(awaitTask(service->getCustomerDetail(partyId)), JsonReadError);
  server.script(QStringLiteral("/App/Party/GetDetail"),
                sim::ScriptedReply::respond(sim::SimResponse::raw(200, "null", "application/json")));
  EXPECT_THROW(awaitTask(service->getCustomerDetail(partyId)), JsonReadError);
  server.script(QStringLiteral("/App/Party/GetDetail"),
                sim::ScriptedReply::respond(sim::SimResponse::json(200, Json{{"result", {{"totalCount", "3"}}}})));
  EXPECT_THROW(awaitTask(service->getCustomerDetail(partyId)), JsonReadError);
}

}  // namespace
}  // namespace oklavo
