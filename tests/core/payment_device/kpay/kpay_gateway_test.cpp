// The KPay terminal app as the till drives it: what a sale and a cancel send
// over the channel, how each answer (and each failure of the channel) reads
// as a result, an answer that does not come in time, and the payment record
// the back-end books. The channel's native side is a handler of the test.

#include "core/payment_device/kpay/kpay_payment_gateway.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/utils/method_channel.h"
#include "core/utils/completer.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// Plays the native side of the channel. Each test sets the reply fields, starts a gateway call,
// and then reads calls and sent to see what crossed the channel.
class KPayGatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler captures this, and the registry outlives the fixture, so TearDown has to remove
    // it before the object goes away.
    MethodChannelRegistry::instance().setHandler(KPayIntentClient::kChannel,
                                                 [this](const MethodCall& call) { return handle(call); });
  }
  void TearDown() override { MethodChannelRegistry::instance().removeHandler(KPayIntentClient::kChannel); }

  // The call is taken by value because this is a coroutine: its frame then owns a copy that is
  // still valid after the suspension on held.
  QCoro::Task<QVariant> handle(MethodCall call) {
    calls.push_back(call.method);
    // Copies: QCoro's co_return of a non-const lvalue moves from it.
    if (call.method == QLatin1String("getCallerPackageName")) co_return QVariant(packageName);
    if (call.method == QLatin1String("canResolveIntent")) co_return QVariant(available);
    // Reached only after the package name and availability questions have been answered above, so
    // sent holds payment requests and nothing else. The request is recorded before the error and
    // hold branches, and therefore also when no answer follows.
    sent.push_back(Json::parse(call.arguments.toMap().value(QStringLiteral("jsonData")).toString().toStdString()));
    if (platformError) throw PlatformException(QStringLiteral("E1"), QStringLiteral("Uygulama kapandı"));
    // Suspends until the test completes held, which stands for an app that still has the card.
    if (hold) co_return co_await held.task();
    co_return QVariant(reply);
  }

  // The saleId and orderNo are the same here, so a test cannot tell from this request which of the
  // two a result took.
  PaymentDeviceSaleRequest card(double amount) const {
    PaymentDeviceSaleRequest r;
    r.saleId = QStringLiteral("s-5");
    r.orderNo = QStringLiteral("s-5");
    r.amount = amount;
    r.paymentType = PaymentType::creditCard;
    return r;
  }

  using Json = nlohmann::json;
  // Declared before gateway because the gateway's client keeps a pointer to it. Members are built
  // in this order and destroyed in reverse, so the clock outlives its user.
  testing::ManualClock clock;
  KPayPaymentGateway gateway{std::make_shared<KPayIntentClient>(KPayIntentClientOptions{.timers = &clock})};
  bool hold = false;
  Completer<QVariant> held;
  std::vector<QString> calls;
  std::vector<Json> sent;
  QVariant packageName = QStringLiteral("com.oklavo.pos");
  QVariant available = true;
  QVariant reply;
  bool platformError = false;
};

// Follows one approved sale from the request to the payment record. The reply mixes forms on
// purpose: the success flag and the amount come as text, and both have to be understood.
TEST_F(KPayGatewayTest, ACardSaleIsSentAndItsApprovalCommittedWithTheCardData) {
  reply = QStringLiteral(R"({"isSuccessfull":"true","isCancelled":false,"message":"ONAY","tranNo":"77","stan":"12",
      "pan":"411111******1111","authCode":"A1","amount":"100.5","bankRefNo":"BR9","errorCode":"00","entryMode":"1"})");
  const PaymentDeviceResult r = awaitTask(gateway.startSale(card(100.5)));
  ASSERT_EQ(sent.size(), 1u);
  // Parsed values are compared, so key order does not matter here. The package name is the one the
  // handler gave for the first channel question.
  EXPECT_EQ(sent[0], Json::parse(R"({"paymentType":2,"amount":100.5,"numberOfInstallments":1,"entryMode":1,
      "packageName":"com.oklavo.pos"})"));
  EXPECT_EQ(r.status, PaymentDeviceStatus::success);
  EXPECT_EQ(r.transactionId, QStringLiteral("77"));  // no rrn: the transaction number
  EXPECT_EQ(r.commitStatusCode, CommitSaleStatus::completed);
  ASSERT_TRUE(r.commitData);
  ASSERT_EQ(r.commitData->addedPayments.size(), 1u);
  const CommitSaleAddedPayment& p = r.commitData->addedPayments[0];
  EXPECT_EQ(p.statusId, 2);
  EXPECT_EQ(p.paymentAmount, 100.5);
  // The bank reference becomes the payment's external reference, and the reply's stan becomes the
  // batch number below.
  EXPECT_EQ(p.externalReference, QStringLiteral("BR9"));
  ASSERT_TRUE(p.onlinePayment);
  // Already masked by the terminal: sent as the terminal answered.
  EXPECT_EQ(p.onlinePayment->cardNo, QStringLiteral("411111******1111"));
  EXPECT_EQ(p.onlinePayment->batchNo, QStringLiteral("12"));
  EXPECT_EQ(p.onlinePayment->authorizationCode, QStringLiteral("A1"));
}

// A refusal, a stop on the terminal, an unreadable reply and a native exception all come back as
// results instead of throwing. Each still carries one added payment, so the back-end has a record
// of the attempt.
TEST_F(KPayGatewayTest, EveryAnswerAndChannelFailureReadsAsItsResult) {
  struct Row {
    const char* what;
    QVariant reply;
    bool platformError;
    PaymentDeviceStatus status;
    QString message;
    // The status id expected in the added payment: 3 for the failures and 5 for the cancelled row,
    // against 2 for the approval in the test above.
    long long paymentStatus;
  };
  const Row rows[] = {
      {"declined", QStringLiteral(R"({"isSuccessfull":false,"message":"Yetersiz bakiye","errorCode":"51"})"), false,
       PaymentDeviceStatus::failed, QStringLiteral("Yetersiz bakiye"), 3},
      {"stopped on the terminal", QStringLiteral(R"({"isCancelled":true})"), false, PaymentDeviceStatus::cancelled,
       QStringLiteral("KPay işlemi iptal edildi."), 5},
      {"empty answer", QStringLiteral("{}"), false, PaymentDeviceStatus::failed, QStringLiteral("KPay işlemi başarısız."), 3},
      {"no answer at all", QVariant(), false, PaymentDeviceStatus::failed, QStringLiteral("KPay işlemi başarısız."), 3},
      {"not JSON", QStringLiteral("ok!"), false, PaymentDeviceStatus::failed, QStringLiteral("KPay yanıtı JSON formatında değil."), 3},
      {"a list", QStringLiteral("[1]"), false, PaymentDeviceStatus::failed,
       QStringLiteral("KPay yanıtı geçersiz formatta geldi."), 3},
      {"native error", QVariant(), true, PaymentDeviceStatus::failed, QStringLiteral("Uygulama kapandı"), 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    reply = row.reply;
    platformError = row.platformError;
    // Cleared for each row so that the failure text below shows only this row's calls.
    calls.clear();
    const PaymentDeviceResult r = awaitTask(gateway.startSale(card(10)));
    EXPECT_EQ(r.status, row.status) << calls.size() << " " << (calls.empty() ? std::string() : calls.back().toStdString());
    EXPECT_EQ(r.message, row.message);
    ASSERT_TRUE(r.commitData);
    ASSERT_EQ(r.commitData->addedPayments.size(), 1u);
    EXPECT_EQ(r.commitData->addedPayments[0].statusId, row.paymentStatus);
    // The cancelled row is left out because its commit code is not pinned here.
    if (row.status == PaymentDeviceStatus::failed) {
      EXPECT_EQ(r.commitStatusCode, CommitSaleStatus::documentFailed);
    }
  }
}

// The two refusals differ in kind. An unsupported payment type is a caller's mistake and throws
// before the channel is touched; a missing app is a normal condition and comes back as a failed
// result.
TEST_F(KPayGatewayTest, OnlyCardsAreSentAndAMissingAppSendsNothing) {
  PaymentDeviceSaleRequest cash = card(10);
  cash.paymentType = PaymentType::cash;
  try {
    awaitTask(gateway.startSale(cash));
    ADD_FAILURE() << "a cash sale reached KPay";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("KPay bu ödeme tipini desteklemiyor: PaymentType.cash"));
  }
  EXPECT_TRUE(calls.empty());

  available = false;
  const PaymentDeviceResult r = awaitTask(gateway.startSale(card(10)));
  EXPECT_EQ(r.status, PaymentDeviceStatus::failed);
  EXPECT_EQ(r.rawCode, QStringLiteral("KPAY_NOT_FOUND"));
  // The app was asked for but no payment request went out, so no card can have been charged.
  EXPECT_TRUE(sent.empty());
}

TEST_F(KPayGatewayTest, CancelPayloads) {
  struct Row {
    std::optional<QString> rrn;
    QVariant tranNo;
    const char* payload;
  };
  // The transaction number is sent as a number: "0042" becomes 42, while "12a" is not numeric and
  // is left out instead of being sent as text. A missing rrn drops its key too.
  const Row rows[] = {
      {QStringLiteral("R1"), QStringLiteral("0042"), R"({"paymentType":14,"rrn":"R1","tranNo":42})"},
      {std::nullopt, 17, R"({"paymentType":14,"tranNo":17})"},
      {std::nullopt, QStringLiteral("12a"), R"({"paymentType":14})"},
      {std::nullopt, QVariant(), R"({"paymentType":14})"},
  };
  for (const Row& row : rows) {
    PaymentDeviceCancelRequest request;
    request.rrn = row.rrn;
    // An invalid QVariant stands for no entry at all, which is different from an entry with an
    // empty value.
    if (row.tranNo.isValid()) request.extraData.insert(QStringLiteral("tranNo"), row.tranNo);
    // Going through text turns the payload into the same Json type as the expectation, whose
    // comparison ignores key order.
    EXPECT_EQ(Json::parse(kpayCancelPayload(request).dump()), Json::parse(row.payload)) << row.payload;
  }
}

TEST_F(KPayGatewayTest, NoAnswerWithinTheTimeOutIsNotKnownNeverFailed) {
  // The native side holds the call (the app still has the card): after
  // 180 s the till stops waiting, and the outcome is unknown.
  hold = true;
  // The task is kept and not awaited, because the clock has to be moved while it is still running.
  auto running = gateway.startSale(card(25));
  clock.advance(179'999);
  // Lets queued continuations run first. Without this a task that had ended too early could still
  // look unfinished in the next check.
  testing::drainEvents();
  EXPECT_FALSE(running.isReady());
  // 179,999 ms plus this one makes exactly 180 s, so the limit is checked from both sides.
  clock.advance(1);
  const PaymentDeviceResult r = awaitTask(std::move(running));
  // Pending and not failed: the card may have been charged after the till stopped waiting, and a
  // failed result would invite a second charge.
  EXPECT_EQ(r.status, PaymentDeviceStatus::pending);
  EXPECT_FALSE(r.isTerminal());
  EXPECT_EQ(r.rawCode, QStringLiteral("KPAY_TIMEOUT"));
  EXPECT_EQ(r.message, QStringLiteral("Ödeme cihazından zamanında yanıt alınamadı."));
  EXPECT_EQ(r.saleId, QStringLiteral("s-5"));
  EXPECT_FALSE(r.commitData) << "nothing to commit for an answer that never came";
  // A late answer must do no harm. It also lets the suspended handler finish while the fixture's
  // members still exist.
  held.complete(QVariant());
  testing::drainEvents();
}

TEST_F(KPayGatewayTest, RecoveryCannotAskKPayAndACollectionIsUnsupported) {
  const PaymentDeviceRecoveryLookup found = awaitTask(gateway.lookupRecoveryResult({}, true, false));
  EXPECT_EQ(found.kind, PaymentDeviceRecoveryLookup::Kind::unknown);
  // An action that fails the test if it is ever run, so the refusal is proven to come before it.
  PaymentDeviceGateway::Action never = []() -> QCoro::Task<PaymentDeviceResult> {
    ADD_FAILURE() << "a collection reached KPay";
    co_return PaymentDeviceResult{};
  };
  const PaymentDeviceResult r =
      awaitTask(gateway.execute(PaymentDeviceOperation::collection, PaymentDeviceMode::standalone, never));
  EXPECT_EQ(r.status, PaymentDeviceStatus::unsupported);
  // Covers both halves: neither the recovery look-up nor the collection used the channel.
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace oklavo
