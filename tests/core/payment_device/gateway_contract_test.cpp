/*
 * Pins the contract shared by payment device gateways, using a scripted fake in place of a
 * terminal. Operations pass through a capability gate that either runs the caller's action or
 * answers with an unsupported result, and results are then sorted into recovery outcomes that say
 * whether a sale is settled. Around that core sit the id-keyed factory, whose entries outlive a
 * single test and so are set back by hand, and the lease that frees a device claim by token. The
 * remaining tests fix the stored JSON of results and foreign sales, the order in which plan faults
 * are reported, and the way the fake consumes its script.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/json_read.h"
#include "core/payment_device/payment_device_gateway.h"
#include "tests/support/async.h"
#include "tests/support/fake_payment_gateway.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::FakePaymentGateway;
using Op = PaymentDeviceOperation;

// The order number comes before the sale id in success(), so this holds order "o" and sale "s".
// The gate test compares whole results against it, which shows that the action's answer came
// through unchanged.
PaymentDeviceResult ranResult() { return PaymentDeviceResult::success(Op::sale, QStringLiteral("o"), QStringLiteral("s")); }

// Two gateways with different capability sets get the same operations, so a row's outcome depends
// on the capabilities and not on the operation alone. Op::unknown is refused even by the fuller
// fake.
TEST(PaymentDeviceGatewayTest, CapabilityGateRunsOnlyAllowedOperations) {
  const FakePaymentGateway pavo;
  const FakePaymentGateway kpay(QStringLiteral("kpay"), QStringLiteral("KPay"), FakePaymentGateway::kpayLikeCapabilities());
  struct Case {
    const FakePaymentGateway* gateway;
    Op operation;
    bool runs;
    // Null for rows that run, because the text is read only on the refused branch.
    const char* message;
  };
  const Case cases[] = {
      {&kpay, Op::getSaleResult, false, "KPay does not support getSaleResult."},
      {&pavo, Op::getSaleResult, true, nullptr},
      {&pavo, Op::unknown, false, "PAVO does not support unknown."},
      {&kpay, Op::refund, false, "KPay does not support refund."},
      {&pavo, Op::refund, true, nullptr},
      {&kpay, Op::collection, false, "KPay does not support collection."},
      {&kpay, Op::sale, true, nullptr},
      {&kpay, Op::cancelSale, true, nullptr},
  };
  for (const Case& c : cases) {
    bool ran = false;
    // The action captures ran by reference. That holds because awaitTask finishes the whole call
    // inside this statement, while ran is still in scope.
    const PaymentDeviceResult result = awaitTask(c.gateway->execute(
        c.operation, PaymentDeviceMode::standalone, [&ran]() -> QCoro::Task<PaymentDeviceResult> {
          ran = true;
          co_return ranResult();
        }));
    // Checked for both outcomes: a gate that ran the action and then answered unsupported would
    // already have started something on the device, and the result alone would not show it.
    EXPECT_EQ(ran, c.runs) << paymentDeviceOperationName(c.operation).toStdString();
    if (c.runs) {
      EXPECT_EQ(result, ranResult());
    } else {
      EXPECT_EQ(result.status, PaymentDeviceStatus::unsupported);
      // The refusal names the operation that was asked for, so a caller can tell which request was
      // turned down.
      EXPECT_EQ(result.operation, c.operation);
      EXPECT_EQ(result.message, QString::fromUtf8(c.message));
    }
  }
}

// execute() lets an exception from the action pass through instead of turning it into a failed
// result. The recovery look-up behaves the other way round: the same scripted crash is read there
// as unknown.
TEST(PaymentDeviceGatewayTest, ActionFailureReachesTheCaller) {
  const FakePaymentGateway pavo;
  pavo.script({FakePaymentGateway::Answer::crashBeforeAnswer});
  EXPECT_THROW(awaitTask(pavo.execute(Op::sale, PaymentDeviceMode::standalone,
                                      [&pavo]() { return pavo.startSale({.saleId = QStringLiteral("1")}); })),
               testing::SimulatedCrash);
}

// The answer depends on the gateway as well as on the payment type: cash needs the device on the
// first fake but not on the KPay-like one. A partial payment needs it on both, even where cash on
// its own does not.
TEST(PaymentDeviceGatewayTest, RequiresDeviceFollowsDeviceFreeTypes) {
  const FakePaymentGateway pavo;
  const FakePaymentGateway kpay(QStringLiteral("kpay"), QStringLiteral("KPay"), FakePaymentGateway::kpayLikeCapabilities());
  EXPECT_TRUE(pavo.requiresDevice(PaymentType::cash));
  EXPECT_FALSE(kpay.requiresDevice(PaymentType::cash));
  EXPECT_FALSE(kpay.requiresDevice(PaymentType::currentAccount));
  EXPECT_TRUE(pavo.requiresDevice(PaymentType::partial));
  EXPECT_TRUE(kpay.requiresDevice(PaymentType::partial));
}

// Success and failure are both settled, so both map to terminal. Pending stays pending, and
// unsupported maps to unknown because it says nothing about the sale.
TEST(PaymentDeviceGatewayTest, RecoveryLookupByResultStatus) {
  const FakePaymentGateway pavo;
  const auto ok = ranResult();
  // Comparing the whole look-up also proves that the result travels inside it, not just that the
  // kind is right.
  EXPECT_EQ(pavo.recoveryLookupFromResult(ok), PaymentDeviceRecoveryLookup::terminal(ok));
  const auto failed = PaymentDeviceResult::failed(QStringLiteral("x"), Op::sale);
  EXPECT_EQ(pavo.recoveryLookupFromResult(failed).kind, PaymentDeviceRecoveryLookup::Kind::terminal);
  // Only the status is set, so the outcome follows from it alone. isBusy must stay false here,
  // since a pending sale is not the same as a device occupied by other work.
  PaymentDeviceResult pending;
  pending.status = PaymentDeviceStatus::pending;
  const auto lookup = pavo.recoveryLookupFromResult(pending);
  EXPECT_EQ(lookup.kind, PaymentDeviceRecoveryLookup::Kind::pending);
  EXPECT_FALSE(lookup.isBusy);
  EXPECT_EQ(lookup.result, pending);
  // An unsupported result counts as terminal by isTerminal(), yet it must not be taken for the
  // settled outcome of a sale during recovery.
  EXPECT_EQ(pavo.recoveryLookupFromResult(PaymentDeviceResult::unsupported(QStringLiteral("x"), Op::sale)).kind,
            PaymentDeviceRecoveryLookup::Kind::unknown);

  // Without the look-up capability the default look-up knows nothing; a
  // failing look-up is unknown too, never an error.
  const FakePaymentGateway kpay(QStringLiteral("kpay"), QStringLiteral("KPay"), FakePaymentGateway::kpayLikeCapabilities());
  EXPECT_EQ(awaitTask(kpay.lookupRecoveryResult({.orderNo = QStringLiteral("1")}, false, false)).kind,
            PaymentDeviceRecoveryLookup::Kind::unknown);
  // The crash is scripted just before the look-up that uses it. The earlier calls on this gateway
  // only convert results and consume no script.
  pavo.script({FakePaymentGateway::Answer::crashBeforeAnswer});
  EXPECT_EQ(awaitTask(pavo.lookupRecoveryResult({.orderNo = QStringLiteral("1")}, false, false)).kind,
            PaymentDeviceRecoveryLookup::Kind::unknown);
  // With the KPay-like capabilities there is nothing to clear, and the call reports that with
  // false instead of throwing.
  EXPECT_FALSE(awaitTask(kpay.forceClearPendingDevice()));
}

// Entries live in static state shared by the whole process, so the order here matters: read the
// KPay entry, clear it, check, then put it back.
TEST(PaymentDeviceGatewayTest, FactoryKnowsOnlyExactIds) {
  auto gateway = std::make_shared<FakePaymentGateway>();
  EXPECT_TRUE(PaymentDeviceGatewayFactory::install(QStringLiteral("pavo"), gateway));
  // An id outside the known set is refused, although the gateway object itself is the one just
  // accepted.
  EXPECT_FALSE(PaymentDeviceGatewayFactory::install(QStringLiteral("other"), gateway));
  EXPECT_EQ(PaymentDeviceGatewayFactory::forId(QStringLiteral("pavo")), gateway);
  // Ids match by exact case; "PAVO" does not find "pavo".
  EXPECT_EQ(PaymentDeviceGatewayFactory::forId(QStringLiteral("PAVO")), nullptr);
  // The composition root installs KPay too; this test puts it back.
  const auto kpay = PaymentDeviceGatewayFactory::forId(QStringLiteral("kpay"));
  // Installing null empties the slot. The old pointer had to be read first, or there would be
  // nothing to restore below.
  PaymentDeviceGatewayFactory::install(QStringLiteral("kpay"), nullptr);
  EXPECT_EQ(PaymentDeviceGatewayFactory::forId(QStringLiteral("kpay")), nullptr);
  // The integration type leads to the same slot as the id, so both ways in must give the same
  // object. A type with nothing installed gives null.
  EXPECT_EQ(PaymentDeviceGatewayFactory::forIntegration(PosIntegrationType::pavo), gateway);
  EXPECT_EQ(PaymentDeviceGatewayFactory::forIntegration(PosIntegrationType::tesvo), nullptr);
  PaymentDeviceGatewayFactory::install(QStringLiteral("kpay"), kpay);
  PaymentDeviceGatewayFactory::install(QStringLiteral("pavo"), nullptr);
  EXPECT_EQ(PaymentDeviceGatewayFactory::forId(QStringLiteral("pavo")), nullptr);
}

// An in-memory claim table for the lease test. It keeps the rule the lease relies on: a release
// removes an entry only while the entry still holds the caller's own token.
struct Claims : DeviceOperationClaims {
  std::map<PendingPaymentIdentity, DeviceOperationToken> table;
  // Counts calls, including those that erase nothing, so a repeated release by one lease would
  // show up even when the table is already empty.
  int releases = 0;
  void releaseDeviceOperation(const PendingPaymentIdentity& identity, const DeviceOperationToken& token) override {
    ++releases;
    const auto it = table.find(identity);
    // Tokens compare by identity, not by the number they point to. Both tokens in the test below
    // point to 0, and a comparison by value would let the old lease erase the newer claim.
    if (it != table.end() && it->second == token) table.erase(it);
  }
};

// Replays a late release: a first holder still has its lease when a second claims the same sale.
// Freeing the first must leave the second's claim in place.
TEST(PaymentDeviceGatewayTest, LeaseReleasesOnceAndLeavesANewerClaim) {
  auto claims = std::make_shared<Claims>();
  const PendingPaymentIdentity id{std::nullopt, QStringLiteral("sale"), QStringLiteral("42")};
  auto oldToken = std::make_shared<const int>(0);
  PaymentDeviceOperationLease old(claims, id, oldToken);
  auto newToken = std::make_shared<const int>(0);
  // The newer claim overwrites the table entry directly, so oldToken is in no entry by the time
  // its lease is released.
  claims->table[id] = newToken;
  PaymentDeviceOperationLease newer(claims, id, newToken);
  old.release();
  EXPECT_TRUE(old.released());
  EXPECT_EQ(claims->table.at(id), newToken);
  newer.release();
  newer.release();
  // One call came from old and one from newer. The second newer.release() stopped inside the lease
  // and never reached the table.
  EXPECT_EQ(claims->releases, 2);
  EXPECT_TRUE(claims->table.empty());
}

// The text is compared as well as the value, because the key order of the written form is part of
// what is pinned. Optional fields without a value are left out, while resolvedManually is written
// even when false.
TEST(PaymentDeviceResultTest, JsonKeepsKeyOrderAndReadsBack) {
  PaymentDeviceCommitData data;
  data.addedPayments.push_back({.id = 1, .paymentAmount = 12.0});
  data.financialDocuments.push_back({.id = 7, .invoiceNo = QStringLiteral("F1")});
  PaymentDeviceResult r = PaymentDeviceResult::success(Op::sale, QStringLiteral("s-1"), QStringLiteral("1"), {},
                                                       {.transactionId = QStringLiteral("T"), .commitData = data,
                                                        .commitStatusCode = CommitSaleStatus::completed});
  const Json json = r.toJson();
  EXPECT_EQ(json.dump(),
            R"({"status":"success","operation":"sale","transactionId":"T","saleId":"1","orderNo":"s-1",)"
            R"("commitData":{"addedPayments":[{"id":1,"paymentAmount":12.0}],"financialDocuments":[{"id":7,"invoiceNo":"F1"}]},)"
            R"("commitStatusCode":6,"resolvedManually":false})");
  EXPECT_EQ(PaymentDeviceResult::fromJson(json), r);
  EXPECT_TRUE(r.isTerminal());
  // Terminal means that no later answer is expected, which holds for an unsupported operation too.
  EXPECT_TRUE(PaymentDeviceResult::unsupported(QStringLiteral("x"), Op::sale).isTerminal());
}

// Reading accepts any key order while writing has one fixed order, so a stored sale that is read
// and written again comes out in that order.
TEST(PaymentDeviceForeignSaleTest, StoredFormAndReaderRules) {
  // Read in another key order, written in the stored one.
  const PaymentDeviceForeignSale sale = PaymentDeviceForeignSale::fromJson(Json::parse(
      R"({"saleDate":"2026-03-14","originalAmount":80,"amount":12.5,"invoiceNo":"F1","providerSaleId":77,)"
      R"("saleNumber":"N1","originalOrderNo":"s-5","detectedAt":"2026-03-14T10:00:00.000","orderNo":"s-9",)"
      R"("gatewayId":"pavo","originalSaleId":"s-5"})"));
  // The value is normalised as well: originalAmount arrives as the integer 80 and leaves as 80.0,
  // since amounts are held as reals.
  EXPECT_EQ(sale.toJson().dump(),
            R"({"originalSaleId":"s-5","gatewayId":"pavo","orderNo":"s-9","detectedAt":"2026-03-14T10:00:00.000",)"
            R"("originalOrderNo":"s-5","saleNumber":"N1","providerSaleId":77,"invoiceNo":"F1","amount":12.5,)"
            R"("originalAmount":80.0,"saleDate":"2026-03-14"})");
  EXPECT_EQ(PaymentDeviceForeignSale::fromJson(sale.toJson()), sale);
  // The smallest sale that can be read: four required fields. The null amount counts as absent and
  // is not written back, and a time without milliseconds gains ".000".
  const Json required = Json::parse(R"({"originalSaleId":"s-5","gatewayId":"pavo","orderNo":"s-9",)"
                                    R"("detectedAt":"2026-03-14T10:00:00","amount":null})");
  const PaymentDeviceForeignSale bare = PaymentDeviceForeignSale::fromJson(required);
  EXPECT_EQ(bare.toJson().dump(), R"({"originalSaleId":"s-5","gatewayId":"pavo","orderNo":"s-9",)"
                                  R"("detectedAt":"2026-03-14T10:00:00.000"})");
  struct Case {
    const char* json;
    const char* message;
  };
  // Some rows hold two faults to fix the order of the checks. The second has an empty
  // originalSaleId and a numeric gatewayId, and the first is reported; the last has a bad
  // providerSaleId and a bad amount, and providerSaleId wins. A null detectedAt fails as a missing
  // string before its format is looked at.
  const Case cases[] = {
      {"[]", "foreignSale must be an object"},
      {R"({"originalSaleId":"","gatewayId":7})", "originalSaleId must be a non-empty string"},
      {R"({"originalSaleId":"s","gatewayId":"p","orderNo":"o","detectedAt":"dün"})",
       "detectedAt must be an ISO 8601 date-time"},
      {R"({"originalSaleId":"s","gatewayId":"p","orderNo":"o","detectedAt":null})",
       "detectedAt must be a non-empty string"},
      {R"({"originalSaleId":"s","gatewayId":"p","orderNo":"o","detectedAt":"2026-03-14T10:00:00","amount":"5"})",
       "amount must be a number"},
      {R"({"originalSaleId":"s","gatewayId":"p","orderNo":"o","detectedAt":"2026-03-14T10:00:00",)"
       R"("providerSaleId":7.5,"amount":"5"})",
       "providerSaleId must be an integer"},
  };
  for (const Case& c : cases) {
    try {
      PaymentDeviceForeignSale::fromJson(Json::parse(c.json));
      // Reached only when the bad text was accepted. Without it a reader that stopped throwing
      // would pass unnoticed.
      ADD_FAILURE() << "read without error: " << c.json;
    } catch (const JsonReadError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.json;
    }
  }
}

TEST(PaymentDeviceResultTest, ReaderRules) {
  const auto read = [](const char* text) { return PaymentDeviceResult::fromJson(Json::parse(text)); };
  // A status number outside the known ones is dropped and the rest of the result is kept, whereas
  // the text "6" in the table below is an error. Wrong types are refused; unfamiliar numbers are
  // not.
  EXPECT_FALSE(read(R"({"status":"failed","operation":"sale","commitStatusCode":24})").commitStatusCode);
  EXPECT_EQ(read(R"({"status":"failed","operation":"sale","commitStatusCode":6})").commitStatusCode,
            CommitSaleStatus::completed);
  EXPECT_FALSE(read(R"({"status":"failed","operation":"sale"})").resolvedManually);
  struct Case {
    const char* json;
    const char* message;
  };
  // An unknown status or operation name is an error, unlike an unknown commit code. A real such as
  // 1.0 is no integer id even though it is whole. A financial document must have an id, while the
  // payment row without one gets as far as its amount check.
  const Case cases[] = {
      {R"({"status":"success","operation":"sale","commitData":[]})", "commitData must be an object"},
      {R"({"status":"success","operation":"sale","foreignSale":3})", "foreignSale must be an object"},
      {R"({"status":1,"operation":"sale"})", "status must be a string"},
      {R"({"status":"done","operation":"sale"})", "Unknown status: done"},
      {R"({"status":"success","operation":"pay"})", "Unknown operation: pay"},
      {R"({"status":"success","operation":"sale","saleId":5})", "saleId must be a string"},
      {R"({"status":"success","operation":"sale","commitData":{"addedPayments":{}}})", "addedPayments must be a list"},
      {R"({"status":"success","operation":"sale","commitData":{"financialDocuments":[1]}})",
       "financialDocuments items must be objects"},
      {R"({"status":"success","operation":"sale","commitData":{"financialDocuments":[{"id":7,"type":3}]}})",
       "type must be an object"},
      {R"({"status":"success","operation":"sale","commitData":{"financialDocuments":[{"invoiceNo":"1"}]}})",
       "id is required"},
      {R"({"status":"success","operation":"sale","commitData":{"addedPayments":[{"id":1.0}]}})",
       "id must be an integer"},
      {R"({"status":"success","operation":"sale","commitData":{"addedPayments":[{"paymentAmount":"100"}]}})",
       "paymentAmount must be a finite number"},
      {R"({"status":"success","operation":"sale","commitStatusCode":"6"})", "commitStatusCode must be an integer"},
      {R"({"status":"success","operation":"sale","resolvedManually":"true"})", "resolvedManually must be a boolean"},
  };
  for (const Case& c : cases) {
    try {
      read(c.json);
      ADD_FAILURE() << "read without error: " << c.json;
    } catch (const JsonReadError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.json;
    }
  }
}

// The nested sale must survive the round trip with its own key order and omitted fields. The 5 ms
// in detectedAt is written as ".005", which would catch lost zero padding.
TEST(PaymentDeviceResultTest, ForeignSaleTravelsInsideTheResult) {
  PaymentDeviceResult r = PaymentDeviceResult::success(Op::sale, QStringLiteral("s-1"), QStringLiteral("1"));
  r.foreignSale = PaymentDeviceForeignSale{.originalSaleId = QStringLiteral("1"),
                                           .gatewayId = QStringLiteral("pavo"),
                                           .orderNo = QStringLiteral("s-9"),
                                           .providerSaleId = 99,
                                           .amount = 10.5,
                                           .detectedAt = QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0, 5))};
  const Json json = r.toJson();
  EXPECT_EQ(json.at("foreignSale").dump(),
            R"({"originalSaleId":"1","gatewayId":"pavo","orderNo":"s-9","detectedAt":"2026-12-15T10:00:00.005",)"
            R"("providerSaleId":99,"amount":10.5})");
  EXPECT_EQ(PaymentDeviceResult::fromJson(json), r);
}

// Several plans break more than one rule, and the message shows which is checked first. The
// zero-amount part is also of type partial, but the amount is reported; the plan without a saleId
// also has parts of 60 against a total of 10, but the saleId is reported.
TEST(PartialPaymentPlanTest, ValidationRulesInOrder) {
  const auto plan = [](double total, std::vector<PartialPaymentPart> parts, QString saleId = QStringLiteral("1")) {
    return PartialPaymentPlan{.saleId = saleId, .totalAmount = total, .parts = std::move(parts)};
  };
  const PartialPaymentPart cash{.amount = 60.0, .paymentType = PaymentType::cash};
  // Sums are compared with a tolerance: 60 + 40.00005 exceeds 100 by 0.00005 and passes, while the
  // next plan is off by 0.5 and fails.
  EXPECT_EQ(plan(100.0, {cash, {.amount = 40.00005, .paymentType = PaymentType::creditCard}}).validationError(),
            std::nullopt);
  EXPECT_EQ(plan(100.0, {{.amount = 60.5, .paymentType = PaymentType::cash},
                         {.amount = 40.0, .paymentType = PaymentType::creditCard}})
                .validationError(),
            QStringLiteral("Parça tutarları toplamı satış toplamına eşit olmalıdır (parçalar: 100.5, satış: 100.0)."));
  EXPECT_EQ(plan(0, {{.amount = 0, .paymentType = PaymentType::partial}}).validationError(),
            QStringLiteral("Parça tutarı sıfırdan büyük olmalıdır."));
  EXPECT_EQ(plan(10, {{.amount = 10, .paymentType = PaymentType::partial}}).validationError(),
            QStringLiteral("PaymentType.partial bir parça tahsilat yöntemi değildir."));
  EXPECT_EQ(plan(10, {cash}, QString()).validationError(), QStringLiteral("saleId boş olamaz."));
  EXPECT_EQ(plan(10, {}).validationError(), QStringLiteral("Plan en az bir parça içermelidir."));
  // The negative total is reported before the mismatch with the 60 in parts. A total of 0 got past
  // this rule above.
  EXPECT_EQ(plan(-1, {cash}).validationError(), QStringLiteral("Satış toplam tutarı geçerli bir sayı olmalıdır."));

  const auto request = PaymentDeviceSaleRequest::fromPlan(plan(60.0, {cash}));
  EXPECT_EQ(request.paymentType, PaymentType::cash);
  EXPECT_EQ(request.amount, 60.0);
  // More than one part makes the request partial, even when both parts are cash. The parts add up
  // to 120 against 100, so fromPlan does not validate; that is for validationError() to do.
  EXPECT_EQ(PaymentDeviceSaleRequest::fromPlan(plan(100.0, {cash, cash})).paymentType, PaymentType::partial);
}

// Answers are used up in script order. The fourth call goes beyond the three scripted answers and
// still reads as pending, and it is counted like the others.
TEST(FakePaymentGatewayTest, AnswersAsScripted) {
  const FakePaymentGateway gateway;
  gateway.script({FakePaymentGateway::Answer::failed, FakePaymentGateway::Answer::cancelled,
                  FakePaymentGateway::Answer::noAnswer});
  const PaymentDeviceSaleRequest request{.saleId = QStringLiteral("5")};
  EXPECT_EQ(awaitTask(gateway.startSale(request)).status, PaymentDeviceStatus::failed);
  EXPECT_EQ(awaitTask(gateway.startSale(request)).status, PaymentDeviceStatus::cancelled);
  EXPECT_EQ(awaitTask(gateway.startSale(request)).status, PaymentDeviceStatus::pending);
  EXPECT_EQ(awaitTask(gateway.startSale(request)).status, PaymentDeviceStatus::pending);
  EXPECT_EQ(gateway.calls().size(), 4u);
}

}  // namespace
}  // namespace oklavo
