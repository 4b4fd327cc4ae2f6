// The collection form's submission through the registry's wiring against
// the simulated back-end's party accounts: cash, bank transfer and card
// collections against open invoices (the balance lowered once), the
// refusals before anything is sent, and the card taken over the collection
// hub by another device whose confirmation comes twice, late or never.

#include "tests/app/payment_flow/payment_flow_world.h"

#include <QSignalSpy>

#include "kit/overlay/app_scaffold_messenger.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/service/cache_service.h"
#include "feature/collection/collection_module.h"
#include "feature/collection/service/collection_submission.h"
#include "core/till_link/slave_collection_gateway.h"
#include "testing/backend/account_endpoints.h"
#include "testing/backend/customer_endpoints.h"
#include "testing/backend/financial_account_endpoints.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace collection;
using testing::awaitTask;
using testing::waitUntil;
using Answer = testing::FakePaymentGateway::Answer;

// Adds parties, open invoices and financial accounts to whichever till world it is built on, so
// the same helpers serve a till with its own terminal and one that goes over the hub. Base members
// need `this->`, as the base depends on the template parameter.
template <typename World>
class SubmissionWorld : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    // A failed ASSERT in the base's SetUp returns only from that function. Without this check the
    // setup would go on with a half-built world.
    if (this->HasFatalFailure()) return;
    customers = sim::registerCustomerEndpoints(this->server);
    accounts = sim::accountsOf(this->server);
    sim::registerFinancialAccountEndpoints(this->server);
    // Takes the first party that already has a balance. The tests therefore compare against a
    // balance read at their start, not against the sum of the two invoices added below.
    for (const sim::SimCustomer& c : customers->all()) {
      if (c.balance == 0) continue;
      partyId = c.id;
      break;
    }
    ASSERT_FALSE(partyId.isEmpty());
    // Amounts are in hundredths: 15000 is ₺150,00 and 5050 is ₺50,50. The tests type these same
    // sums to pay an invoice off in full.
    firstInvoice = accounts->addInvoice(partyId, 15000, QStringLiteral("2026-02-01T09:00:00Z"));
    secondInvoice = accounts->addInvoice(partyId, 5050, QStringLiteral("2026-02-02T09:00:00Z"));
    AppNavigator::alerts().setHostAttached(true);
    AppNavigator::toasts().setHostAttached(true);
  }

  // Reads the simulated back-end's own books, so it shows what was really booked and not what the
  // form believes.
  qint64 balance() const { return accounts->account(partyId)->balanceCents(); }
  qint64 remaining(const QString& invoiceId) const {
    for (const sim::SimInvoice& i : accounts->account(partyId)->invoices) {
      if (i.id == invoiceId) return i.remainingCents;
    }
    // An unknown invoice gives -1, which cannot be mistaken for the 0 of a paid one.
    return -1;
  }

  // The form as the account card opens it for one invoice (or none).
  CollectionFormArgs args(const QString& invoiceId = {}) {
    CollectionFormArgs a;
    a.customerId = partyId;
    // The detail is fetched through the registered service, so the form starts from the balance
    // and open invoices the back-end reports at that moment. If no detail comes, the form gets the
    // party id alone.
    const auto reply = awaitTask(Locator::instance().get<CustomerDetailService>()->getCustomerDetail(partyId), 10s);
    if (reply.result && reply.result->detail) {
      a.customerDetail = reply.result->detail;
      a.openInvoices = reply.result->detail->openInvoices;
    }
    if (!invoiceId.isEmpty()) a.transactionIds = QStringList{invoiceId};
    return a;
  }

  // Gives the alert's id, which pressButton needs, and not its row. The first match from the top
  // wins, and nullopt means no such alert is there yet, so it can be polled with waitUntil.
  static std::optional<int> alertTitled(const QString& title) {
    auto& alerts = AppNavigator::alerts();
    for (int row = 0; row < alerts.rowCount(); ++row) {
      const QModelIndex at = alerts.index(row);
      if (alerts.data(at, AppAlert::TitleRole).toString() == title) return alerts.data(at, AppAlert::AlertIdRole).toInt();
    }
    return std::nullopt;
  }
  static QString toast() { return AppNavigator::toasts().message(); }
  // Removes the current toast so that an old text cannot pass for the answer to the next press.
  static void clearToast() { AppNavigator::toasts().dismissToast(AppNavigator::toasts().toastId()); }

  // Presses the primary button; the result the form closed with, none
  // while it stays open.
  std::optional<bool> press(CollectionFormModel& form, std::function<void()> whileRunning = {}) {
    // The spy has to be there before submit() starts, or a close request sent early would be
    // missed.
    QSignalSpy closed(&form, &CollectionFormModel::closeRequested);
    QCoro::Task<void> running = form.submit();
    // submit() has already run up to its first wait here. A test uses this moment to answer a
    // dialog that the submission is waiting on; if nobody answered, the await below would run into
    // its 30 s limit.
    if (whileRunning) whileRunning();
    awaitTask(std::move(running), 30s);
    // Three outcomes are kept apart: nullopt while the form stays open, true when it closed with
    // the collection made, false when it closed without it.
    if (closed.isEmpty()) return std::nullopt;
    return closed.takeFirst().at(0).toBool();
  }
  // Counts over the whole test, since the server's request log is not cleared between presses or
  // rows.
  int sent(const char* path) const { return int(this->server.requestsTo(QString::fromLatin1(path)).size()); }

  std::shared_ptr<sim::SimCustomers> customers;
  std::shared_ptr<sim::SimAccounts> accounts;
  QString partyId;
  QString firstInvoice;
  QString secondInvoice;
};

// Test fixtures need a default constructor, while the world wants to be told the kind of till, so
// this class only fills that in.
class TerminalTill : public testing::PaymentFlowWorld {
 protected:
  TerminalTill() : PaymentFlowWorld(QStringLiteral("POS")) {}
};
using CollectionOnATill = SubmissionWorld<TerminalTill>;

TEST_F(CollectionOnATill, ACashCollectionOfAnInvoiceIsConfirmedAndBookedOnce) {
  const qint64 start = balance();
  CollectionFormModel form(args(firstInvoice), registryFormPorts());
  form.setAmountText(QStringLiteral("150,00"));
  // The cash confirmation opens while the submission is running, so it is answered from inside
  // press(). An ASSERT that fails in this lambda leaves the lambda only, not the test.
  const auto closed = press(form, [this] {
    ASSERT_TRUE(waitUntil([] { return alertTitled(QStringLiteral("Nakit Tahsilat")).has_value(); }, 10s));
    const int id = *alertTitled(QStringLiteral("Nakit Tahsilat"));
    // Looks at the last row, where the alert just opened is expected. The text must name the typed
    // amount, so the cashier confirms the sum that is sent.
    EXPECT_EQ(AppNavigator::alerts().data(AppNavigator::alerts().index(AppNavigator::alerts().rowCount() - 1),
                                          AppAlert::MessageRole)
                  .toString(),
              QStringLiteral("₺150,00 tutarında nakit tahsilat yapılacak. Onaylıyor musunuz?"));
    AppNavigator::alerts().pressButton(id, QStringLiteral("confirm"));
  });
  EXPECT_EQ(closed, true);
  EXPECT_EQ(balance(), start - 15000);
  EXPECT_EQ(remaining(firstInvoice), 0);
  EXPECT_EQ(sent("/App/Party/CashRecordCustomerPayment"), 1);
  const sim::Json body = *server.requestsTo(QStringLiteral("/App/Party/CashRecordCustomerPayment"))[0].json;
  // The collection is tied to the chosen invoice alone, which is why that invoice's remainder
  // drops to 0.
  EXPECT_EQ(body["targetInvoiceIds"], sim::Json::array({firstInvoice.toStdString()}));
  // The date goes out without the Z that would mark it as UTC.
  EXPECT_FALSE(QString::fromStdString(body["date"].get<std::string>()).endsWith(QLatin1Char('Z')));
  // Waited for rather than checked at once, as the success alert may appear only after the form
  // has closed.
  ASSERT_TRUE(waitUntil([] { return alertTitled(QStringLiteral("Başarılı")).has_value(); }, 10s));
}

TEST_F(CollectionOnATill, AmountsThatCannotBeCollectedAreRefusedBeforeAnythingIsSent) {
  const qint64 start = balance();
  // 1.234 is read as a number with three decimals, not as one thousand two hundred and
  // thirty-four, hence its own message. 150,01 is one hundredth above the first invoice. The limit
  // is that invoice's 150,00 although the party owes more, the second invoice's 50,50 among it.
  const struct {
    const char* amount;
    const char16_t* toast;
  } rows[] = {
      {"0", u"Geçerli bir tutar giriniz."},
      {"", u"Geçerli bir tutar giriniz."},
      {"1.2.3", u"Geçerli bir tutar giriniz."},
      {"1.234", u"Tutar en fazla iki ondalık basamak içerebilir."},
      {"150,01", u"Tahsilat tutarı toplam borcu (₺150,00) aşamaz."},
  };
  for (const auto& row : rows) {
    CollectionFormModel form(args(firstInvoice), registryFormPorts());
    form.setMethod(2);  // a bank transfer asks no confirmation
    // With the accounts loaded, the amount is the only thing left for the form to object to.
    awaitTask(form.loadAccounts(), 10s);
    form.setAmountText(QString::fromLatin1(row.amount));
    // The first three rows expect the same text, so without clearing it a row that showed nothing
    // would pass on the toast before it.
    clearToast();
    EXPECT_EQ(press(form), std::nullopt) << row.amount;
    EXPECT_EQ(toast(), QString::fromUtf16(row.toast)) << row.amount;
  }
  EXPECT_EQ(sent("/App/Party/RecordCustomerPayment"), 0);
  EXPECT_EQ(balance(), start);
  // An exponent never reaches the field: only its digits do.
  CollectionFormModel typed(args(firstInvoice), registryFormPorts());
  typed.setAmountText(QStringLiteral("1e3"));
  EXPECT_EQ(typed.amountText(), QStringLiteral("13"));
}

TEST_F(CollectionOnATill, ABankTransferSendsTheKindOfTheAccountItGoesTo) {
  const qint64 start = balance();
  CollectionFormModel form(args(secondInvoice), registryFormPorts());
  form.setMethod(2);
  awaitTask(form.loadAccounts(), 10s);
  // Loading the accounts picks the cash register without any action by the cashier, which gives
  // the first press the wrong kind of account.
  ASSERT_EQ(form.selectedAccountId(), QStringLiteral("fa-cash-1"));
  form.setAmountText(QStringLiteral("50,50"));
  // A cash register is no bank account: the back-end refuses the transfer
  // rather than booking it to the wrong kind of account.
  EXPECT_EQ(press(form), std::nullopt);
  // The first press did reach the back-end: one request is logged although nothing was booked. The
  // account's kind goes out as 1 for the cash register and, after the change below, as 0 for the
  // bank account.
  auto requests = server.requestsTo(QStringLiteral("/App/Party/RecordCustomerPayment"));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ((*requests[0].json)["accountType"], 1);
  EXPECT_EQ(balance(), start);

  // The same form is used again, which shows that a refusal leaves it fit for a second press.
  form.pickAccount(QStringLiteral("fa-bank-1"));
  EXPECT_EQ(press(form), true);
  // The log is fetched again and now holds both presses, so index 1 is the one made with the bank
  // account.
  requests = server.requestsTo(QStringLiteral("/App/Party/RecordCustomerPayment"));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ((*requests[1].json)["accountType"], 0);
  EXPECT_EQ((*requests[1].json)["accountId"], "fa-bank-1");
  // Only the second transfer counts: 5050 hundredths once, not twice.
  EXPECT_EQ(balance(), start - 5050);
  EXPECT_EQ(toast(), QStringLiteral("EFT tahsilatı kaydedildi."));
  const auto lists = server.requestsTo(QStringLiteral("/App/FinancialAccount/List"));
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(lists[0].queryValue(QStringLiteral("Type")), QStringLiteral("1"));
}

TEST_F(CollectionOnATill, ACardCollectionOnTheTerminalLowersTheBalanceOnce) {
  useIntegration(PosIntegrationType::pavo);
  const qint64 start = balance();
  CollectionFormModel form(args(secondInvoice), registryFormPorts());
  form.setMethod(1);
  form.setAmountText(QStringLiteral("50,50"));
  // Queues the terminal's answer to the next charge; it has to be set before the press that uses
  // it.
  pavo->script({Answer::success});
  EXPECT_EQ(press(form), true);
  EXPECT_EQ(toast(), QStringLiteral("Tahsilat başarıyla tamamlandı."));
  EXPECT_EQ(balance(), start - 5050);
  EXPECT_EQ(remaining(secondInvoice), 0);
  // A card collection takes two calls, a start before the charge and a commit after it, and each
  // must be sent once.
  EXPECT_EQ(sent("/App/Party/InitiateInvoiceCollection"), 1);
  EXPECT_EQ(sent("/App/Party/CommitInvoiceCollection"), 1);
  // The record of the unfinished charge must be gone after the commit. One left behind would block
  // the next card collection, as the last part of this test shows.
  EXPECT_EQ(PaymentDevicePendingStore(Locator::instance().get<CacheService>()).read().kind,
            PendingRecordReadResult::Kind::absent);

  // A declined card: committed as not paid, nothing booked, the form closes.
  CollectionFormModel declined(args(firstInvoice), registryFormPorts());
  declined.setMethod(1);
  declined.setAmountText(QStringLiteral("10"));
  pavo->script({Answer::failed});
  // false, not nullopt: a declined card has a known outcome, so the form may close.
  EXPECT_EQ(press(declined), false);
  EXPECT_EQ(balance(), start - 5050);

  // The charge is taken but its commit refused: the form stays open and says
  // the charge is not booked; nothing more is charged until it is.
  CollectionFormModel refused(args(firstInvoice), registryFormPorts());
  refused.setMethod(1);
  refused.setAmountText(QStringLiteral("20"));
  pavo->script({Answer::success});
  // Only the commit is made to fail. The terminal has already answered with success by then, so
  // the money is taken while the back-end has nothing booked.
  server.script(QStringLiteral("/App/Party/CommitInvoiceCollection"),
                sim::ScriptedReply::respond(sim::SimBasketBook::refuse(QStringLiteral("Error.ValidationError"), 400)));
  EXPECT_EQ(press(refused), std::nullopt);
  EXPECT_EQ(toast(), QStringLiteral("Kart çekimi alındı ancak tahsilat henüz kaydedilemedi. Lütfen tekrar ödeme yapmayın; "
                                    "kayıt otomatik olarak yeniden denenecek."));
  EXPECT_EQ(balance(), start - 5050);
  // A further success is made ready so that a second charge would go through if the form tried
  // one. The unfinished charge must stop it before the terminal is asked.
  pavo->script({Answer::success});
  EXPECT_EQ(press(refused), std::nullopt);
  EXPECT_EQ(toast(), QStringLiteral("Çözümlenmemiş bir ödeme işlemi var. Lütfen tekrar ödeme yapmayın."));
  // Three charges in all: the paid one, the declined one and the one whose commit was refused. A
  // fourth would mean the customer's card was charged twice.
  EXPECT_EQ(pavo->calls().size(), 3u) << "the second press charged nothing";
}

TEST_F(CollectionOnATill, ABigCardCollectionNeedsTheCustomersIdentity) {
  useIntegration(PosIntegrationType::pavo);
  CollectionFormArgs a = args();
  // The tax info is removed from the fetched detail, so the form has no identity number to send.
  a.customerDetail->taxInfo = std::nullopt;
  CollectionFormModel form(a, registryFormPorts());
  form.setMethod(1);
  form.setCollectionType(2);  // an advance has no debt limit
  // One hundredth above the 7500 named in the message, so the amount lies just past the limit.
  form.setAmountText(QStringLiteral("7500,01"));
  EXPECT_EQ(press(form), std::nullopt);
  EXPECT_EQ(toast(), QStringLiteral("7500 TL üzeri PAVO tahsilatları için müşterinin geçerli TCKN/VKN bilgisi zorunludur."));
  // The identity is checked before the start, so no collection is left open at the back-end.
  EXPECT_EQ(sent("/App/Party/InitiateInvoiceCollection"), 0);
  EXPECT_TRUE(pavo->calls().empty());
}

// The master till as a linked till sees it over the link: it answers each
// card collection with a scripted outcome (or a broken link).
class FakeMasterLink final : public SlaveCollectionGateway {
 public:
  QCoro::Task<CardCollectionOutcome> collect(CardCollectionDeviceRequest request) override {
    // The request is stored before the link can break, so a test can see what was handed over even
    // when the call throws.
    requests.push_back(std::move(request));
    // Looks for the waiting dialog while the collection is still under way; afterwards it would be
    // too late. `waitingShown` must be set before a collect() call, because calling an empty
    // std::function throws.
    waitingShownWhileCollecting = waitingShown();
    if (breaks) throw std::runtime_error("link dropped");
    co_return answer;
  }
  bool isConnected() const override { return connected; }

  bool connected = true;
  bool breaks = false;
  CardCollectionOutcome answer{CardCollectionStatus::success, std::nullopt, std::nullopt, false};
  std::vector<CardCollectionDeviceRequest> requests;
  std::function<bool()> waitingShown;
  bool waitingShownWhileCollecting = false;
};

// A linked till hands the card to its master over the link; the master's
// terminal charges it and the master books it.
class CollectionOnALinkedTill : public CollectionOnATill {
 protected:
  // The form with the registry's wiring, but on a linked till whose link
  // is `link` (none: the till link offers no gateway).
  CollectionFormPorts linkedPorts(std::shared_ptr<FakeMasterLink> link) {
    // Only `submit` is replaced; the other ports stay as the registry wires them.
    CollectionFormPorts ports = registryFormPorts();
    ports.submit = [link](CollectionFormSnapshot snapshot,
                          std::function<void(bool)> setSubmitting) -> QCoro::Task<SubmissionEnd> {
      CollectionSubmissionDeps deps = registrySubmissionDeps();
      deps.linkedTill = [] { return true; };
      deps.slaveGateway = link;
      // The submission is a local of this coroutine, so it lives in the coroutine's frame until
      // the awaited submit() has finished.
      CollectionSubmission submission(std::move(deps));
      co_return co_await submission.submit(std::move(snapshot), std::move(setSubmitting));
    };
    return ports;
  }
  // Static, so that its address can be given to the fake link as a plain function. It goes by the
  // alert's kind and does not depend on a title.
  static bool paymentWaitingShown() {
    auto& alerts = AppNavigator::alerts();
    for (int row = 0; row < alerts.rowCount(); ++row) {
      if (alerts.data(alerts.index(row), AppAlert::KindRole).toString() == QStringLiteral("paymentWaiting")) return true;
    }
    return false;
  }
};

TEST_F(CollectionOnALinkedTill, WithoutALiveLinkNothingIsStartedOrCharged) {
  // Both cases must look the same to the cashier: no gateway at all, and a gateway that reports it
  // is not connected.
  for (const bool gatewayThere : {false, true}) {
    SCOPED_TRACE(gatewayThere ? "link down" : "no link offered");
    auto link = gatewayThere ? std::make_shared<FakeMasterLink>() : nullptr;
    if (link) link->connected = false;
    CollectionFormModel form(args(secondInvoice), linkedPorts(link));
    form.setMethod(1);
    form.setAmountText(QStringLiteral("50,50"));
    EXPECT_EQ(press(form), std::nullopt) << "the form stays open";
    EXPECT_EQ(toast(), QStringLiteral("Master cihaza bağlı değil"));
    // The link is checked before the start is sent, so no collection waits at the back-end for a
    // card that cannot be taken.
    EXPECT_EQ(sent("/App/Party/InitiateInvoiceCollection"), 0);
    if (link) {
      EXPECT_TRUE(link->requests.empty());
    }
  }
}

TEST_F(CollectionOnALinkedTill, TheMasterTakesTheCardOfTheStartedCollection) {
  // An unknown outcome keeps the form open, since the card may have been charged. A decline and a
  // broken link close it with false. In the last row the status is never used, because collect()
  // throws before it answers.
  const struct {
    const char* name;
    CardCollectionStatus status;
    bool breaks;
    std::optional<bool> closed;
    QString toast;
  } cases[] = {
      {"charged", CardCollectionStatus::success, false, true, QStringLiteral("Tahsilat başarıyla tamamlandı.")},
      {"unknown on the master", CardCollectionStatus::indeterminate, false, std::nullopt,
       QStringLiteral("Tahsilat durumu belirsiz. Lütfen tekrar ödeme yapmayın; POS fişini ve PAVO işlem listesini "
                      "kontrol edin.")},
      {"declined", CardCollectionStatus::failed, false, false, QStringLiteral("Tahsilat başarısız.")},
      {"link broke", CardCollectionStatus::success, true, false, QStringLiteral("Tahsilat başlatılamadı.")},
  };
  const qint64 start = balance();
  // The server's log runs on across the rows, so the expected number of starts grows by one with
  // each.
  int started = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto link = std::make_shared<FakeMasterLink>();
    link->answer.status = c.status;
    link->breaks = c.breaks;
    link->waitingShown = &paymentWaitingShown;
    CollectionFormModel form(args(secondInvoice), linkedPorts(link));
    form.setMethod(1);
    form.setAmountText(QStringLiteral("50,50"));
    EXPECT_EQ(press(form), c.closed);
    EXPECT_EQ(toast(), c.toast);
    ++started;
    ASSERT_EQ(sent("/App/Party/InitiateInvoiceCollection"), started);
    ASSERT_EQ(link->requests.size(), 1u);
    // `reply` holds the body of the newest start request, as this till sent it.
    const sim::Json reply =
        *server.requestsTo(QStringLiteral("/App/Party/InitiateInvoiceCollection")).back().json;
    EXPECT_EQ(reply["partyId"], partyId.toStdString());
    const CardCollectionDeviceRequest& handed = link->requests.front();
    EXPECT_FALSE(handed.collectionId.isEmpty()) << "the master gets the id the back-end gave the start";
    EXPECT_EQ(handed.partyId, partyId);
    // The typed 50,50 crosses the link as 50.5 in lira, not as 5050 hundredths.
    EXPECT_DOUBLE_EQ(handed.amount, 50.5);
    EXPECT_TRUE(link->waitingShownWhileCollecting);
    EXPECT_FALSE(paymentWaitingShown()) << "the waiting dialog is closed with the outcome";
    // The master books what its terminal took; the linked till commits nothing.
    EXPECT_EQ(sent("/App/Party/CommitInvoiceCollection"), 0);
    // The fake link books nothing, so the balance holds even in the charged row and the same
    // invoice can serve every row.
    EXPECT_EQ(balance(), start);
    clearToast();
  }
}

class ExternalTill : public testing::PaymentFlowWorld {
 protected:
  ExternalTill() : PaymentFlowWorld(QStringLiteral("ExternalDevice")) {}
};

class CollectionOverTheHub : public SubmissionWorld<ExternalTill> {
 protected:
  void SetUp() override {
    SubmissionWorld<ExternalTill>::SetUp();
    if (HasFatalFailure()) return;
    // The hubs are started only once the world is complete, and not at all if its setup failed.
    startHubs();
  }
  // The registry's wiring, its hub wait on the test's clock.
  CollectionFormPorts ports() {
    CollectionFormPorts p = registryFormPorts();
    p.submit = [this](CollectionFormSnapshot snapshot,
                      std::function<void(bool)> setSubmitting) -> QCoro::Task<SubmissionEnd> {
      CollectionSubmissionDeps deps = registrySubmissionDeps();
      // The deps hold a pointer to the fixture's clock, so the 60 s limit passes only when a test
      // advances it, never by real time.
      deps.timers = &clock;
      deps.hubTimeout = 60s;
      CollectionSubmission submission(std::move(deps));
      co_return co_await submission.submit(std::move(snapshot), std::move(setSubmitting));
    };
    return p;
  }
  testing::ManualClock clock;
};

TEST_F(CollectionOverTheHub, AConfirmationDeliveredTwiceEndsTheWaitOnceAndBooksOnce) {
  payments->collectionPosAnswer = sim::SimPaymentHubs::PosAnswer::paid;
  // The back-end sends the same confirmation twice; the second one finds the wait already over.
  payments->collectionConfirmations = 2;
  const qint64 start = balance();
  CollectionFormModel form(args(firstInvoice), ports());
  form.setMethod(1);
  EXPECT_TRUE(form.primaryEnabled()) << "the hub is up";
  form.setAmountText(QStringLiteral("150"));
  EXPECT_EQ(press(form), true);
  EXPECT_EQ(balance(), start - 15000);
  ASSERT_EQ(payments->collections().size(), 1u);
  EXPECT_EQ(payments->collections().begin()->second.commitAttempts, 1);
  // press() returns on the first confirmation, so the second may still be on its way. Once both
  // are pushed, draining the events lets this till handle it before the balance is read again.
  ASSERT_TRUE(waitUntil([this] { return payments->pushedCount(QStringLiteral("CollectionConfirmed")) == 2; }, 10s));
  testing::drainEvents();
  EXPECT_EQ(balance(), start - 15000);
}

TEST_F(CollectionOverTheHub, AnotherCollectionsConfirmationDoesNotEndTheWaitAndNoneEndsItAtTheLimit) {
  payments->collectionPosAnswer = sim::SimPaymentHubs::PosAnswer::never;
  const qint64 start = balance();
  CollectionFormModel form(args(firstInvoice), ports());
  form.setMethod(1);
  form.setAmountText(QStringLiteral("150"));
  // press() would wait for the end, but this test has to act in the middle, so it starts the
  // submission itself and keeps the task.
  QSignalSpy closed(&form, &CollectionFormModel::closeRequested);
  QCoro::Task<void> running = form.submit();
  ASSERT_TRUE(waitUntil([this] { return payments->collections().size() == 1; }, 10s));
  // An earlier collection's confirmation comes late.
  hubs->push(sim::SimHub::collection, owner, QStringLiteral("CollectionConfirmed"),
             sim::Json{{"collectionId", "collection-older"}, {"requestMessageId", "another-start"}, {"isSuccessPayment", true}});
  // Makes sure the foreign confirmation has really arrived at the till. Without this the check
  // that the form is still open could pass merely because nothing had been delivered.
  ASSERT_TRUE(waitUntil([] { return CollectionConfirmedNotifier::value().value() != nullptr; }, 10s));
  testing::drainEvents();
  EXPECT_TRUE(closed.isEmpty()) << "the wait ended on another collection";
  // The form no longer counts as submitting while it waits for the hub, so this flag cannot tell
  // whether the collection is over; the close request does.
  EXPECT_FALSE(form.submitting());
  // Nothing comes for this one: the limit ends the wait, the form stays open.
  clock.advance(60'000);
  awaitTask(std::move(running), 10s);
  EXPECT_TRUE(closed.isEmpty());
  EXPECT_EQ(toast(), QStringLiteral("Tahsilat durumu belirsiz. Lütfen tekrar ödeme yapmayın; POS fişini ve PAVO işlem "
                                    "listesini kontrol edin."));
  // The outcome is unknown to the till, so nothing may be booked on a guess.
  EXPECT_EQ(balance(), start);
}

TEST_F(CollectionOverTheHub, AConfirmationThatComesLateButInTimeEndsTheWait) {
  payments->collectionPosAnswer = sim::SimPaymentHubs::PosAnswer::paid;
  // Holds the answer back so that it arrives after the clock has moved, not before.
  payments->posDelay = 300ms;
  const qint64 start = balance();
  CollectionFormModel form(args(secondInvoice), ports());
  form.setMethod(1);
  form.setAmountText(QStringLiteral("50,50"));
  QCoro::Task<void> running = form.submit();
  // 59 000 ms is one second short of the 60 s limit, so only the confirmation can end the wait.
  clock.advance(59'000);
  QSignalSpy closed(&form, &CollectionFormModel::closeRequested);
  awaitTask(std::move(running), 10s);
  ASSERT_EQ(closed.size(), 1);
  EXPECT_TRUE(closed.at(0).at(0).toBool());
  EXPECT_EQ(balance(), start - 5050);
}

TEST_F(CollectionOverTheHub, ACardNeedsTheHubUp) {
  CollectionFormModel form(args(), ports());
  form.setMethod(1);
  hubs->dropAll();
  // The till notices the dropped connection only after a while, so the form is refreshed on each
  // poll until its button goes off.
  ASSERT_TRUE(waitUntil([&] {
    form.refresh();
    return !form.primaryEnabled();
  }, 20s));
  EXPECT_EQ(form.primaryTooltip(), QStringLiteral("Kredi kartı tahsilatı için POS cihazının bağlı olması gerekiyor."));
}

}  // namespace
}  // namespace oklavo
