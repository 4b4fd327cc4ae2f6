// A card sale on this till's PAVO terminal as the registry wires it: the
// pending record first, the stand-in terminal, the commit to the simulated
// back-end, and what the till keeps of it afterwards. No log line, POS-intent
// event or stored file holds the customer's identity number, phone, address
// or the card data in the clear.

#include <gtest/gtest.h>

#include "core/payment_flow/payment_device_recovery_coordinator.h"
#include "tests/support/manual_clock.h"

#include <QDirIterator>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "core/payment_device/pavo/pavo_payment_gateway.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/payment_flow/local_terminal_payment_runner.h"
#include "core/payment_flow/payment_flow_ports.h"
#include "core/pos_intent/pos_intent_logger.h"
#include "core/service/cache_service.h"
#include "core/utils/app_directories.h"
#include "core/utils/project_logger.h"
#include "feature/basket/service/basket_links.h"
#include "l10n/payment_flow_texts_tr.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_sales_ledger.h"
#include "tests/support/pavo_terminal.h"
#include "tests/support/sale_ledger_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using Json = nlohmann::ordered_json;

// Everything the process writes to its standard error while it lives.
class StderrCapture {
 public:
  // Works on descriptor 2 itself, so output written past Qt's logging is caught too. The flush
  // before the switch sends text already buffered to the old target, and the duplicate in `saved_`
  // is what `stop()` later puts back.
  StderrCapture() {
    file_.open();
    std::fflush(stderr);
    saved_ = dup(2);
    dup2(file_.handle(), 2);
  }
  ~StderrCapture() { stop(); }
  // Ends the redirection and returns what was captured. It can be called more than once: the test
  // calls it to read the text and the destructor calls it again, and after the first call only the
  // reading is repeated. The flush has to come before `dup2`, or buffered text would go to the
  // restored stream instead of the file. An unreadable file gives an empty string.
  QString stop() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      dup2(saved_, 2);
      close(saved_);
      saved_ = -1;
    }
    QFile f(file_.fileName());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

 private:
  // The file is deleted together with this object, so the captured text has to be fetched through
  // `stop()` while the capture is alive.
  QTemporaryFile file_;
  // Holds the original standard error while the redirection is on; -1 means there is nothing left
  // to restore.
  int saved_ = -1;
};

// Builds a standalone sale with a single credit-card part that covers the whole total. Tests that
// need another split overwrite `paymentType` and `parts` afterwards. The basket line stays at 50
// whatever `total` is.
LocalDevicePaymentRunner::Sale pavoCardSale(const QString& saleId, double total) {
  LocalDevicePaymentRunner::Sale sale;
  sale.gateway = PaymentDeviceGatewayFactory::forId("pavo");
  sale.mode = LocalDevicePaymentRunner::Mode::standalone;
  sale.parts = {{total, PaymentType::creditCard, {}}};
  sale.paymentType = PaymentType::creditCard;
  sale.saleId = saleId;
  sale.totalAmount = total;
  // The customer's details are here on purpose: the first test searches the logs and stored files
  // for these same values, so a change here must be made in its list of secrets as well.
  sale.saleExportDto = Json::parse(R"({
      "saleGroup": {"items": [{"productName": "Çay", "quantity": 2, "unitPrice": 25, "lineTotal": 50}]},
      "customer": {"customerType": 1, "name": "Ayşe", "surname": "Yılmaz", "identityNumber": "10000000146",
                   "phone": {"phoneNumber": "5321234567"}, "address": "Bağdat Caddesi 42", "city": "İstanbul"}})");
  return sale;
}

class TerminalSaleFlowTest : public testing::SaleLedgerSessionTest {
 protected:
  void SetUp() override {
    SaleLedgerSessionTest::SetUp();
    terminal = std::make_unique<testing::PavoTerminal>();
    terminal->install();
  }
  void TearDown() override {
    // The terminal goes before the session it was installed into, the reverse of `SetUp`.
    terminal.reset();
    SaleLedgerSessionTest::TearDown();
  }
  std::unique_ptr<testing::PavoTerminal> terminal;
};

// Runs one card sale from start to end, checks the booking, then searches everything the till
// wrote. Each search for something that must be absent is paired with one for something that must
// be present, so an empty capture or a wrong folder cannot make the test pass.
TEST_F(TerminalSaleFlowTest, CardSaleIsCommittedOnceAndNothingSensitiveIsKept) {
  // Debug lines are switched on and echoed to standard error so that the search below covers the
  // most talkative logging, not just the default level.
  QLoggingCategory::setFilterRules(QStringLiteral("oklavo.*.debug=true"));
  ProjectLogger::setConsoleEcho(true);
  StderrCapture capture;

  auto runner = Locator::instance().get<LocalDevicePaymentRunner>();
  awaitTask(runner->runSale(pavoCardSale(QStringLiteral("s-1001"), 50)), 60s);

  // The ledger answers with a null pointer for a sale it has no commit for, which is why the
  // pointer is asserted before its fields are read.
  const sim::SimSaleCommit* commit = ledger->committed(QStringLiteral("s-1001"));
  ASSERT_NE(commit, nullptr);
  EXPECT_EQ(commit->attempts, 1);
  EXPECT_TRUE(commit->isSuccessPayment);
  EXPECT_EQ(commit->addedPaymentCount, 1);
  EXPECT_EQ(commit->financialDocumentCount, 1);
  // Only the masked number may reach the back-end: the last four digits stay, the rest is
  // replaced.
  EXPECT_EQ(commit->body.at("addedPayments").at(0).at("onlinePayment").at("cardNo"), "***1111");
  EXPECT_EQ(PaymentDevicePendingStore(Locator::instance().get<CacheService>()).read().kind,
            PendingRecordReadResult::Kind::absent);
  EXPECT_EQ(terminal->launches(), std::vector<std::string>{"completeSale"});

  // The customer went to the terminal.
  const auto calls = terminal->calls();
  // Finds the first intent launch in the journal; other calls to the terminal may be recorded
  // around it.
  const auto launch = std::find_if(calls.begin(), calls.end(), [](const Json& c) { return c["method"] == "launchIntent"; });
  ASSERT_NE(launch, calls.end());
  // `jsonData` is JSON kept as a string inside the call, so it is parsed a second time. Finding
  // the identity number here proves that the terminal really received it, which gives its absence
  // from logs and files a meaning.
  EXPECT_EQ(Json::parse((*launch)["jsonData"].get<std::string>())["Sale"]["CustomerParty"]["TaxNumber"], "10000000146");

  // Let the POS-intent events reach their store, then look everywhere.
  auto queue = Locator::instance().get<PosIntentQueue>();
  // The event is looked for by polling because it may reach the queue after `runSale` has
  // finished. Searching earlier could miss the very text that has to be checked.
  ASSERT_TRUE(testing::waitUntil(
      [&] {
        for (const auto& row : awaitTask(queue->peekUnsent())) {
          if (row.event.action == QStringLiteral("saleCompleted")) return true;
        }
        return false;
      },
      10s));
  // The capture ends before the assertions on the text. The echo and the filter rules are settings
  // of the whole process, so they are put back here for the tests that follow.
  const QString logs = capture.stop();
  ProjectLogger::setConsoleEcho(false);
  QLoggingCategory::setFilterRules(QString());
  // Shows that the capture did receive the terminal's log lines; without it an empty `logs` would
  // pass the secret checks.
  EXPECT_TRUE(logs.contains(QLatin1String("PAVO intent launch: action=pavopay.intent.action.complete.sale")));

  QString stored;
  // The events are serialised and put into the same string as the file contents, so one search
  // covers both the queue and the disk.
  for (const auto& event : awaitTask(queue->peekUnsent())) stored += QString::fromStdString(event.event.toJson().dump());
  // Both roots are walked with their subfolders. If they overlap, a file is merely read twice,
  // which does not change a search for contained text.
  for (const QString& root : {AppDirectories::applicationSupport(),
                              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)}) {
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile f(files.next());
      if (f.open(QIODevice::ReadOnly)) stored += QString::fromUtf8(f.readAll());
    }
  }
  // The counterpart of the log check: the stored text must mention the operation, so the search is
  // known to have read real records.
  EXPECT_TRUE(stored.contains(QLatin1String("completeSale")));
  // The first three values come from the customer built in `pavoCardSale`. The full card number
  // and the authorisation code are not part of that sale.
  for (const char* secret : {"10000000146", "5321234567", "Bağdat Caddesi", "4111111111111111", "AUTH100001"}) {
    SCOPED_TRACE(secret);
    EXPECT_FALSE(logs.contains(QString::fromUtf8(secret)));
    EXPECT_FALSE(stored.contains(QString::fromUtf8(secret)));
  }
}

// A record for s-2001 is placed in the store first. The sale s-2002 must then end without a launch
// or a commit, and must leave the older record as it was.
TEST_F(TerminalSaleFlowTest, AnUnsettledEarlierPaymentKeepsTheTerminalClosed) {
  PaymentDevicePendingStore store(Locator::instance().get<CacheService>());
  // Creation succeeds only while no record is held, so the `created` result also confirms that the
  // test starts with an empty store.
  ASSERT_EQ(awaitTask(store.createIfEmpty(PendingDevicePayment::forSale(QStringLiteral("s-2001"), 20, QStringLiteral("pavo"),
                                                                       PendingDevicePaymentMode::standalone,
                                                                       QDateTime::currentDateTime())))
                .kind,
            PendingRecordCreateResult::Kind::created);
  auto runner = Locator::instance().get<LocalDevicePaymentRunner>();
  awaitTask(runner->runSale(pavoCardSale(QStringLiteral("s-2002"), 20)), 60s);
  EXPECT_TRUE(terminal->launches().empty());
  EXPECT_EQ(ledger->committed(QStringLiteral("s-2002")), nullptr);
  EXPECT_EQ(store.read().record->saleId, QStringLiteral("s-2001"));
}

TEST_F(TerminalSaleFlowTest, AnAnswerThatIsNotFinalLeavesTheRecordForRecovery) {
  // The payment call crashes and the look-up that may follow finds nothing, so the runner gets no
  // final answer from either. It must then keep the record as `deviceResultUnknown` and commit
  // nothing.
  terminal->setScript(Json{{"steps", {{"completeSale", {{{"answer", "crash"}}}}, {"getSale", {{{"answer", "notFound"}}}}}}});
  auto runner = Locator::instance().get<LocalDevicePaymentRunner>();
  awaitTask(runner->runSale(pavoCardSale(QStringLiteral("s-3001"), 30)), 60s);
  EXPECT_EQ(ledger->committed(QStringLiteral("s-3001")), nullptr);
  const PendingRecordReadResult read = PaymentDevicePendingStore(Locator::instance().get<CacheService>()).read();
  ASSERT_TRUE(read.isValid());
  EXPECT_EQ(read.record->saleId, QStringLiteral("s-3001"));
  EXPECT_EQ(read.record->lifecycle, PendingDevicePaymentLifecycle::deviceResultUnknown);

  // The cashier tries again: the terminal stays closed while the first is open.
  terminal->clearJournal();
  // A second sale under another number meets the open record of s-3001. The journal was cleared
  // just before, so an empty launch list speaks for this attempt alone.
  awaitTask(runner->runSale(pavoCardSale(QStringLiteral("s-3002"), 30)), 60s);
  EXPECT_TRUE(terminal->launches().empty());

  // Before the next take-payment the earlier record is looked up: a busy
  // terminal keeps it, the terminal's final answer commits it once.
  auto coordinator = Locator::instance().get<PaymentDeviceRecoveryCoordinator>();
  // Runs the recovery that precedes a new payment and returns two things: whether it finalized a
  // record, and the busy code it reported, if any. The code sits behind a shared pointer that the
  // callback copies, so the callback stays valid even if it runs after this lambda has returned.
  const auto check = [&] {
    auto busyCode = std::make_shared<std::optional<QString>>();
    const bool finalized = awaitTask(coordinator->recoverStaleRecordSilentlyBeforeStartSale(
                                         [busyCode](const PaymentDeviceRecoveryOutcome& o) { *busyCode = o.deviceBusyErrorCode; }),
                                     60s);
    return std::make_pair(finalized, *busyCode);
  };
  // The recovery gate's windows read this clock; the timers stay the real ones.
  testing::ManualClock clock(QDateTime::currentDateTime());
  DefaultTimeOverride time(clock, systemTimers());
  terminal->resetState();
  terminal->setScript(Json{{"steps", {{"checkPendingSale", {{{"answer", "error"}, {"code", "90"}}}}}}});
  const auto busy = check();
  // The busy code has to reach the caller unchanged, while the result stays false because nothing
  // was settled.
  EXPECT_EQ(busy.second, QStringLiteral("90"));
  EXPECT_FALSE(busy.first);
  // The gate holds a record the terminal just left unresolved back for 10 s.
  clock.advance(10001);
  terminal->resetState();
  // Now the terminal gives a final status. Status 6 leads to a commit, so the same record that
  // survived the busy answer is booked once and removed.
  terminal->setScript(Json{{"steps", {{"checkPendingSale", {{{"answer", "status"}, {"statusId", 6}}}}}}});
  EXPECT_TRUE(check().first);
  ASSERT_NE(ledger->committed(QStringLiteral("s-3001")), nullptr);
  EXPECT_EQ(ledger->committed(QStringLiteral("s-3001"))->attempts, 1);
  EXPECT_EQ(PaymentDevicePendingStore(Locator::instance().get<CacheService>()).read().kind,
            PendingRecordReadResult::Kind::absent);
  // With the record gone there is nothing to finalize, so a further run returns false.
  EXPECT_FALSE(check().first);
}


// A StartSale answer names an earlier sale of this till whose terminal
// record is still open (`pendingPaymentSaleId`): the registered recovery
// settles that record before the new sale goes on, and lets it go on only
// when the earlier sale ended unpaid.
TEST_F(TerminalSaleFlowTest, TheEarlierSaleAStartSaleNamesIsSettledOnTheTerminalFirst) {
  using L = PendingDevicePaymentLifecycle;
  // What the caller of the recovery sees. `goesOn` means that no exception came; the three
  // refusals differ only in the text of the exception.
  enum class Then { goesOn, refusedPaid, refusedBusy, refusedOpen };
  // The order number is a placeholder: the loop replaces it with the sale number of the case
  // before the answer is stored.
  const auto paidAnswer = PaymentDeviceResult::success(PaymentDeviceOperation::sale, QStringLiteral("s-4000"),
                                                       QStringLiteral("s-4000"), QStringLiteral("Onaylandı"));
  const auto declined = PaymentDeviceResult::failed(QStringLiteral("Kart reddedildi"), PaymentDeviceOperation::sale);
  struct Case {
    const char* name;
    L left;                                     // where the earlier payment stopped
    std::optional<PaymentDeviceResult> kept;    // the terminal's answer the record keeps
    Json checkPendingSale;                      // what the terminal says when asked
    bool otherSaleNamed;                        // the answer names another sale than the record's
    Then then;
    // False is not the same as none: it means a commit was sent that reports the payment as
    // unsuccessful, as after a decline.
    std::optional<bool> committedPaid;          // none: nothing committed here
    // False where the record already keeps the terminal's answer: recovery then works from that
    // answer and makes no call.
    bool terminalAsked;
    bool recordLeft;
  };
  // Status 6 is the paid answer and status 8 the declined one. In the rows with a kept answer the
  // terminal is scripted to know nothing, so a needless question to it would show in the journal.
  const Case cases[] = {
      {"the terminal took the money", L::deviceResultUnknown, {}, {{"answer", "status"}, {"statusId", 6}}, false,
       Then::refusedPaid, true, true, false},
      {"the terminal declined", L::deviceResultUnknown, {}, {{"answer", "status"}, {"statusId", 8}}, false,
       Then::goesOn, false, true, false},
      {"the terminal is printing the receipt", L::deviceResultUnknown, {}, {{"answer", "error"}, {"code", "90"}},
       false, Then::refusedBusy, {}, true, true},
      {"the terminal knows nothing of it", L::deviceLaunchPending, {}, {{"answer", "notFound"}}, false,
       Then::refusedOpen, {}, true, true},
      {"a paid answer whose commit was never acknowledged", L::commitUnknown, paidAnswer,
       {{"answer", "notFound"}}, false, Then::refusedPaid, true, false, false},
      {"a paid answer acknowledged whose record was not cleared", L::finalized, paidAnswer, {{"answer", "notFound"}},
       false, Then::refusedPaid, {}, false, false},
      {"a declined answer whose commit was never sent", L::deviceTerminalAwaitingCommit, declined,
       {{"answer", "notFound"}}, false, Then::goesOn, false, false, false},
      {"another sale named while this record stays open", L::deviceResultUnknown, {}, {{"answer", "notFound"}},
       true, Then::refusedOpen, {}, true, true},
      // The record is settled; the named sale then takes its own road (on
      // this till the partner service's, which cannot tell): it stays open.
      {"another sale named once this record is settled", L::deviceResultUnknown, {},
       {{"answer", "status"}, {"statusId", 8}}, true, Then::refusedOpen, false, true, false},
  };
  auto recovery = Locator::instance().get<PendingSaleRecovery>();
  auto settings = Locator::instance().get<CacheService>();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The number is padded to two digits, so the first case uses s-4001 and the ninth s-4009.
    // Separate numbers keep the commits of earlier cases out of the ledger checks, and none of
    // them equals the s-4999 used as the other sale.
    const QString saleId = QStringLiteral("s-40%1").arg(++n, 2, 10, QLatin1Char('0'));
    PaymentDevicePendingStore store(settings);
    auto record = PendingDevicePayment::forSale(saleId, 40, QStringLiteral("pavo"), PendingDevicePaymentMode::standalone,
                                                QDateTime::currentDateTime());
    ASSERT_EQ(awaitTask(store.createIfEmpty(record)).kind, PendingRecordCreateResult::Kind::created);
    // A new record starts as `deviceLaunchPending`, and each transition names the state it expects
    // to leave. The record is therefore walked to the wanted state step by step. A case left at
    // `deviceLaunchPending` takes neither branch.
    if (c.left == L::deviceResultUnknown) {
      awaitTask(store.transition(record.identity(), L::deviceLaunchPending, L::deviceResultUnknown));
    } else if (c.kept) {
      PaymentDeviceResult kept = *c.kept;
      kept.orderNo = saleId;
      awaitTask(store.transition(record.identity(), L::deviceLaunchPending, L::deviceTerminalAwaitingCommit, kept));
      // `finalized` is reached through `commitUnknown`, so both cases take this step and only the
      // finalized one goes on to the next.
      if (c.left == L::commitUnknown || c.left == L::finalized) {
        awaitTask(store.transition(record.identity(), L::deviceTerminalAwaitingCommit, L::commitUnknown, kept));
      }
      if (c.left == L::finalized) awaitTask(store.transition(record.identity(), L::commitUnknown, L::finalized, kept));
    }
    // Confirms that the walk ended where the case wants it; a transition that did not take effect
    // would otherwise test the wrong state.
    ASSERT_EQ(store.read().record->lifecycle, c.left);
    terminal->resetState();
    terminal->clearJournal();
    terminal->setScript(Json{{"steps", {{"checkPendingSale", {c.checkPendingSale}}}}});

    QString refusal;
    bool refused = false;
    try {
      // Recovery refuses the new sale by throwing, and returns normally when the sale may go on.
      awaitTask(recovery->recoverBySaleId(c.otherSaleNamed ? QStringLiteral("s-4999") : saleId), 60s);
    } catch (const std::exception& e) {
      refused = true;
      refusal = QString::fromUtf8(e.what());
    }
    // If nothing was thrown, `refusal` is still empty, so a missing refusal fails the text
    // comparison of the three refusing outcomes.
    switch (c.then) {
      case Then::goesOn:
        EXPECT_FALSE(refused) << refusal.toStdString();
        break;
      case Then::refusedPaid:
        EXPECT_EQ(refusal, paymentflowtexts::earlierPaymentFinalized());
        break;
      case Then::refusedBusy:
        EXPECT_EQ(refusal, paymentflowtexts::pavoReceiptPrintPending());
        break;
      case Then::refusedOpen:
        EXPECT_EQ(refusal, paymentflowtexts::earlierPaymentStillOpen());
        break;
    }
    const sim::SimSaleCommit* commit = ledger->committed(saleId);
    // Checks both directions: a commit where one is expected, and none where the case has no
    // value. The finalized case has none because the test set that state in the store without
    // sending anything to this ledger.
    EXPECT_EQ(commit != nullptr, c.committedPaid.has_value());
    if (commit && c.committedPaid) {
      EXPECT_EQ(commit->isSuccessPayment, *c.committedPaid);
      EXPECT_EQ(commit->attempts, 1);
    }
    const PendingRecordReadResult left = store.read();
    EXPECT_EQ(left.isValid(), c.recordLeft);
    EXPECT_EQ(!terminal->calls().empty(), c.terminalAsked);
    // A record that rightly stayed open is removed by hand, otherwise `createIfEmpty` could not
    // create the record of the next case.
    if (left.isValid()) awaitTask(settings->remove(PaymentDevicePendingStore::kRecordKey));
  }
}

// A sale split over cash and card is paid on the terminal as its parts, and
// the back-end books it as those parts, each by its own means.
TEST_F(TerminalSaleFlowTest, ASplitSaleIsBookedAsItsParts) {
  // Starts from the card sale of 100 and replaces its type and parts. The parts, 40 in cash and 60
  // by card, add up to the unchanged total.
  LocalDevicePaymentRunner::Sale sale = pavoCardSale(QStringLiteral("s-1002"), 100);
  sale.paymentType = PaymentType::partial;
  sale.parts = {{40, PaymentType::cash, {}}, {60, PaymentType::creditCard, {}}};
  auto runner = Locator::instance().get<LocalDevicePaymentRunner>();
  awaitTask(runner->runSale(std::move(sale)), 60s);

  const sim::SimSaleCommit* commit = ledger->committed(QStringLiteral("s-1002"));
  ASSERT_NE(commit, nullptr);
  EXPECT_EQ(commit->attempts, 1);
  EXPECT_TRUE(commit->isSuccessPayment);
  // Stops the test on a wrong count, because both entries are read by index below. The whole body
  // is printed to show what was booked instead.
  ASSERT_EQ(commit->addedPaymentCount, 2) << commit->body.dump();
  const Json& payments = commit->body.at("addedPayments");
  // The order of the parts is kept: the cash part comes first with mediator 1, the card part
  // second with mediator 2.
  EXPECT_DOUBLE_EQ(payments[0].at("paymentAmount").get<double>(), 40.0);
  EXPECT_EQ(payments[0].at("paymentMediatorId"), 1);
  // Cash has no card data, and both a missing key and a null value are accepted. `contains` must
  // come first: `payments` is const, and indexing a const object with a missing key is not
  // allowed.
  EXPECT_FALSE(payments[0].contains("onlinePayment") && !payments[0]["onlinePayment"].is_null());
  EXPECT_DOUBLE_EQ(payments[1].at("paymentAmount").get<double>(), 60.0);
  EXPECT_EQ(payments[1].at("paymentMediatorId"), 2);
  EXPECT_EQ(payments[1].at("onlinePayment").at("cardNo"), "***1111");
}

// The stand-in played as a till no longer there: a slow card read started
// and left (the caller gone, nobody reading its answer). While it lasts a
// look-up finds the sale not completed; when it ends the terminal keeps
// the outcome: paid, or for a decline after the delay, payment-cancelled.
TEST(PavoTerminalStandIn, ASlowCardReadOutlivesItsCallerAndKeepsItsOutcome) {
  using Json = nlohmann::ordered_json;
  for (const char* outcome : {"success", "declined"}) {
    SCOPED_TRACE(outcome);
    // Each outcome gets its own folder for script and state, so the sale s-77 of the first round
    // is unknown in the second.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("script.json"));
    QFile scriptFile(script);
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    // The scripted read lasts 1500 ms, which leaves time for the look-ups to see the sale while it
    // is still unfinished.
    scriptFile.write(QByteArray::fromStdString(
        Json{{"steps", {{"completeSale", Json::array({Json{{"answer", outcome}, {"readMs", 1500}}})}}}}.dump()));
    // Closing writes out the buffered script before another process opens it.
    scriptFile.close();
    // The stand-in's files, for the programs this test starts (and no longer).
    struct Environment {
      // The variables are set in this process and inherited by the programs it starts. The object
      // is declared after `dir`, so they are unset before the folder they point to is deleted.
      Environment(const QString& script, const QString& state) {
        qputenv("OKLAVO_PAVO_TERMINAL_SCRIPT", script.toLocal8Bit());
        qputenv("OKLAVO_PAVO_TERMINAL_STATE", state.toLocal8Bit());
      }
      ~Environment() {
        qunsetenv("OKLAVO_PAVO_TERMINAL_SCRIPT");
        qunsetenv("OKLAVO_PAVO_TERMINAL_STATE");
      }
    } environment(script, dir.path());
    // Writes one call as a file that is later fed to the program's standard input. The file is
    // closed when the lambda returns, so its content is complete before the path is used.
    const auto callFile = [&](const char* name, const Json& call) {
      const QString path = dir.filePath(QString::fromLatin1(name));
      QFile f(path);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray::fromStdString(call.dump()));
      return path;
    };
    const Json sale = {{"OrderNo", "s-77"}, {"TotalPrice", 50.0},
                       {"PaymentInformations", Json::array({Json{{"Mediator", 2}, {"Amount", 50.0}}})}};
    // The sale is dumped to a string first because `jsonData` carries JSON as text, not as a
    // nested object.
    const QString complete = callFile("complete.json", Json{{"method", "launchIntent"},
                                                            {"arguments", {{"action", "pavopay.intent.action.complete.sale"},
                                                                           {"jsonData", Json{{"Sale", sale}}.dump()}}}});
    const QString lookUp = callFile("get.json", Json{{"method", "launchIntent"},
                                                     {"arguments", {{"action", "pavopay.intent.action.get.sale"},
                                                                    {"jsonData", Json{{"Sale", {{"OrderNo", "s-77"}}}}.dump()}}}});
    // The path is placed in single quotes in both shell commands, so spaces in it do not split it.
    // The background start returns 0 as soon as the shell has launched it, so that check says
    // nothing about the payment; only the look-ups do.
    const QByteArray program = testing::pavoTerminalProgram().toLocal8Bit();
    // Started in the background by a shell that is gone at once, its answer
    // going nowhere: no caller waits for it.
    ASSERT_EQ(std::system(("'" + program + "' < '" + complete.toLocal8Bit() + "' > /dev/null 2>&1 &").constData()), 0);
    // Runs the program once more for a look-up and takes the sale's status from its output. An
    // empty result stands for a failed start or an unreadable answer; it equals no number, so the
    // polling simply tries again.
    const auto statusNow = [&]() -> std::optional<long long> {
      FILE* pipe = popen(("'" + program + "' < '" + lookUp.toLocal8Bit() + "' 2>/dev/null").constData(), "r");
      if (!pipe) return std::nullopt;
      std::string out;
      char buffer[4096];
      // Reads until the pipe ends, as an answer may be longer than one buffer.
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      pclose(pipe);
      // Parsing without exceptions turns bad text into a value that is not an object, which the
      // checks below reject. The terminal's reply is again JSON inside a string and needs its own
      // parse.
      const Json answer = Json::parse(out, nullptr, false);
      const Json reply = answer.is_object() ? Json::parse(answer.value("reply", std::string("{}")), nullptr, false) : Json();
      if (!reply.is_object() || !reply.contains("Data") || !reply["Data"].is_object()) return std::nullopt;
      return reply["Data"].value("StatusId", 0LL);
    };
    // Status 23 must be seen before the final one, which proves that the look-up ran during the
    // card read and not after it.
    ASSERT_TRUE(testing::waitUntil([&] { return statusNow() == 23; }, 30s)) << "the read is under way";
    // The scripted success must end in 6 and the decline in 13. Nobody read the first program's
    // answer, so the outcome can only come from the state the terminal kept.
    const long long final = std::string(outcome) == "success" ? 6 : 13;
    ASSERT_TRUE(testing::waitUntil([&] { return statusNow() == final; }, 30s));
  }
}

}  // namespace
}  // namespace oklavo
