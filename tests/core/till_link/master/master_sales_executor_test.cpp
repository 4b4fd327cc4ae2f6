// The master's sales requests with the terminal played by the test: the
// events each request yields in order, the terminal calls it makes (none off
// PAVO, none without a sale id), the relay scope around the terminal work,
// and the sales event publisher's relaying of sale confirmations.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/session_mode/relay_request_scope.h"
#include "core/till_link/link_payload_records.h"
#include "core/till_link/master/master_sales_event_publisher.h"
#include "core/till_link/master/master_sales_executor.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// Sales requests go to a MasterSalesExecutor whose terminal functions are lambdas that note their
// call in `calls` and then succeed or throw as the fixture's flags say. run() sends one request
// through a new executor and returns the events it yields as text, so the tests compare events and
// terminal calls side by side. The publisher test below needs no fixture: it feeds confirmations
// into the process-wide notifier and collects what the attached sender receives.
class MasterSalesExecutorTest : public ::testing::Test {
 protected:
  MasterSalesExecutor make() {
    MasterSalesExecutorDeps d;
    d.isPavo = [this] { return pavo; };
    d.refreshSuspended = [this]() -> QCoro::Task<std::vector<PavoSuspendedSale>> {
      // Noted before the throw, so `calls` also shows attempts that failed; the other terminal
      // functions do the same.
      calls.push_back("refresh");
      if (refreshFails) throw std::runtime_error("Exception: terminal busy");
      PavoSuspendedSale sale;
      sale.saleId = QStringLiteral("o-7");
      sale.orderNo = QStringLiteral("o-7");
      sale.totalPrice = 42.5;
      co_return std::vector<PavoSuspendedSale>{sale};
    };
    d.completeSuspended = [this](std::optional<QString> orderNo, QString saleId) -> QCoro::Task<void> {
      // A missing order number is written as "-", so the log tells it apart from one that was
      // passed.
      calls.push_back("complete " + saleId.toStdString() + " " + orderNo.value_or(QStringLiteral("-")).toStdString());
      if (completeFails) throw std::runtime_error("Exception: not found on the terminal");
      co_return;
    };
    d.abandonSuspended = [this](std::optional<QString>, QString saleId) -> QCoro::Task<bool> {
      calls.push_back("abandon " + saleId.toStdString());
      if (abandonFails) throw std::runtime_error("terminal gone");
      co_return true;
    };
    d.cancelSale = [this](QString saleRefId) -> QCoro::Task<bool> {
      calls.push_back("cancel " + saleRefId.toStdString());
      // Remembers whether the terminal was called inside the relay scope. The sink in run() checks
      // the reverse, that the scope is closed again when an answer is sent.
      scopeSeen = RelayRequestScope::active();
      co_return cancelAnswer;
    };
    d.dispatchRelayed = [this](const QString& type, const Json&) { calls.push_back("dispatch " + type.toStdString()); };
    return MasterSalesExecutor(std::move(d));
  }

  // Builds a new executor for each request, so nothing carries over between requests but the
  // fixture's own flags and `calls`.
  std::vector<std::string> run(const QString& type, Json payload) {
    auto executor = make();
    std::vector<std::string> events;
    MasterSalesRequestExecutor::ResultSink sink = [&events](SalesRelayMessage event) -> QCoro::Task<void> {
      EXPECT_FALSE(RelayRequestScope::active()) << "an answer is sent inside the relay scope";
      // The expected texts depend on Json keeping its keys in insertion order: "saleId" stands
      // before "isSuccess", which sorted keys would turn round.
      events.push_back(event.type.toStdString() + " " + event.payload.dump());
      co_return;
    };
    awaitTask(executor.handle(SalesRelayMessage{type, std::move(payload)}, sink));
    return events;
  }

  bool pavo = true;
  bool refreshFails = false;
  bool completeFails = false;
  bool abandonFails = false;
  bool cancelAnswer = true;
  bool scopeSeen = false;
  std::vector<std::string> calls;
};

// The start of an event that carries a list. Tests compare it with rfind(kList, 0) == 0, which is
// true only if the text begins with it, so the fields of the sales need not be spelled out.
const std::string kList = R"(SaleSuspended {"sales":[)";

TEST_F(MasterSalesExecutorTest, EachRequestYieldsItsEventsInOrder) {
  using Events = std::vector<std::string>;
  // CancelSale: a map or the bare reference; an empty one yields nothing.
  EXPECT_EQ(run("CancelSale", Json{{"saleRefId", "r-1"}}), Events{R"(CommittedCancelSale {"saleId":"r-1","isSuccess":true})"});
  EXPECT_TRUE(scopeSeen);
  cancelAnswer = false;
  // A cancellation the terminal refuses still yields its event, with isSuccess false, so the
  // asking till is not left waiting.
  EXPECT_EQ(run("CancelSale", Json("r-2")), Events{R"(CommittedCancelSale {"saleId":"r-2","isSuccess":false})"});
  EXPECT_TRUE(run("CancelSale", Json{{"saleRefId", ""}}).empty());
  // A number is neither a map nor a reference, so it is dropped without an event. The check of
  // `calls` below shows that neither it nor the empty reference reached the terminal.
  EXPECT_TRUE(run("CancelSale", Json(12)).empty());
  EXPECT_EQ(calls, (std::vector<std::string>{"cancel r-1", "cancel r-2"}));

  // The suspended sales.
  calls.clear();
  Events list = run("GetSuspendedSale", nullptr);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].rfind(kList, 0), 0u) << list[0];
  EXPECT_NE(list[0].find(R"("id":"o-7")"), std::string::npos) << list[0];
  refreshFails = true;
  // The error text loses its "Exception: " prefix before it is sent.
  EXPECT_EQ(run("GetSuspendedSale", nullptr), Events{R"(SaleSuspended {"error":"terminal busy"})"});
  refreshFails = false;

  // Select: completed, then the list; a failed completion only its error.
  calls.clear();
  // The sale id comes as a number and has to reach the terminal as the text "1234". The order of
  // calls matters too: a list fetched before the completion could still contain the selected sale.
  Events selected = run("SelectSuspendedSale", Json{{"saleId", 1234}, {"orderNo", "o-7"}});
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].rfind(kList, 0), 0u);
  EXPECT_EQ(calls, (std::vector<std::string>{"complete 1234 o-7", "refresh"}));
  completeFails = true;
  // There is no order number here, and the failed completion yields one event with the error and
  // no list after it.
  EXPECT_EQ(run("SelectSuspendedSale", Json{{"saleId", "s-1"}}),
            Events{R"(SaleSuspended {"error":"not found on the terminal"})"});
  completeFails = false;

  // Cancel a suspended sale: the commit first, then the list; a failure of
  // the terminal counts as not cancelled.
  Events abandoned = run("CancelSuspendedSale", Json{{"saleId", "s-2"}});
  ASSERT_EQ(abandoned.size(), 2u);
  EXPECT_EQ(abandoned[0], R"(CommittedCancelSuspendedSale {"saleId":"s-2","isSuccess":true})");
  EXPECT_EQ(abandoned[1].rfind(kList, 0), 0u);
  abandonFails = true;
  EXPECT_EQ(run("CancelSuspendedSale", Json{{"saleId", "s-3"}})[0],
            R"(CommittedCancelSuspendedSale {"saleId":"s-3","isSuccess":false})");
  // Without a sale id there is nothing to cancel, so not even the list is sent.
  EXPECT_TRUE(run("CancelSuspendedSale", Json::object()).empty());

  // Off PAVO: an empty list, and no terminal call at all.
  pavo = false;
  calls.clear();
  // A sale id is passed for each type, so an empty `calls` is due to the missing PAVO and not to
  // an incomplete request.
  for (const char* type : {"GetSuspendedSale", "SelectSuspendedSale", "CancelSuspendedSale"}) {
    EXPECT_EQ(run(type, Json{{"saleId", "s-1"}}), Events{R"(SaleSuspended {"sales":[]})"}) << type;
  }
  EXPECT_TRUE(calls.empty());

  // Handed to the hub's own handler; unknown types do nothing.
  EXPECT_TRUE(run("BringPaymentDeviceToForeground", Json::object()).empty());
  EXPECT_TRUE(run("SomethingElse", Json::object()).empty());
  EXPECT_EQ(calls, std::vector<std::string>{"dispatch BringPaymentDeviceToForeground"});
}

TEST(MasterSalesEventPublisherTest, RelaysLocalAndRelayedConfirmationsOnlyWhileAttached) {
  // The notifier is shared by the process and this test has no fixture to clear it, so it does so
  // itself at both ends.
  resetSaleOutcomeNotifiersForTesting();
  std::vector<Json> sent;
  MasterSalesEventPublisher publisher;
  // Detached: nothing goes anywhere.
  awaitTask(publisher.broadcast(SalesRelayMessage{QStringLiteral("PaymentInProgress"), Json::object()}));
  // Published before attach(), and it must not be delivered afterwards either: the first event
  // sent is that of s-1.
  SaleConfirmedNotifier::notifySaleConfirmed(true, SaleConfirmedFields{.saleId = QStringLiteral("s-0")});
  publisher.attach([&sent](Json event) -> QCoro::Task<void> {
    sent.push_back(event);
    // Checked for an object first, because value() throws on other kinds of JSON. The event is
    // stored before the throw, so a failed send is still visible in `sent`.
    if (event["payload"].is_object() && event["payload"].value("saleId", "") == "s-fail") {
      throw std::runtime_error("send failed");
    }
    co_return;
  });
  SaleConfirmedNotifier::notifySaleConfirmed(
      true, SaleConfirmedFields{.isSuccessPayment = true, .saleId = QStringLiteral("s-1"), .status = 6});
  {
    RelayRequestScope scope;
    // A confirmation published inside a relay scope is passed on like a local one.
    SaleConfirmedNotifier::notifySaleConfirmed(true, SaleConfirmedFields{.saleId = QStringLiteral("s-2")});
  }
  // This one came from the hub, and it is not sent on.
  SaleConfirmedNotifier::notifySaleConfirmed(
      true, SaleConfirmedFields{.saleId = QStringLiteral("s-3"), .origin = SaleConfirmedOrigin::hub});
  SaleConfirmedNotifier::notifySaleConfirmed(true, SaleConfirmedFields{.saleId = QStringLiteral("s-fail")});
  awaitTask(publisher.broadcast(SalesRelayMessage{QStringLiteral("PaymentInProgress"), Json{{"saleId", "s-4"}}}));
  testing::drainEvents();
  // s-1, s-2, s-fail and the broadcast make four. s-0 and s-3 are missing, and the failed send did
  // not stop the broadcast after it.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0]["type"], "SaleConfirmed");
  // Fields that were not set are sent as null and not left out, so the receiver finds the same
  // keys in the payload.
  EXPECT_EQ(sent[0]["payload"],
            Json::parse(R"({"isCompletedSale":true,"isSuccessPayment":true,"saleId":"s-1","operationId":null,)"
                        R"("messageId":null,"outcome":null,"isTerminal":null,"status":6})"));
  EXPECT_EQ(sent[1]["payload"]["saleId"], "s-2");
  EXPECT_EQ(sent[2]["payload"]["saleId"], "s-fail");
  EXPECT_EQ(sent[3]["type"], "PaymentInProgress");
  // Detached again: later confirmations are not relayed.
  publisher.detach();
  SaleConfirmedNotifier::notifySaleConfirmed(true, SaleConfirmedFields{.saleId = QStringLiteral("s-5")});
  awaitTask(publisher.broadcast(SalesRelayMessage{QStringLiteral("PaymentInProgress"), Json::object()}));
  testing::drainEvents();
  EXPECT_EQ(sent.size(), 4u);
  // detach() must have removed the listener itself; this is checked before the reset that follows.
  EXPECT_EQ(SaleConfirmedNotifier::value().listenerCount(), 0);
  resetSaleOutcomeNotifiersForTesting();
}

}  // namespace
}  // namespace oklavo
