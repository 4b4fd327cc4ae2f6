// The card collection on this till's own terminal, through the registry's
// runner against the simulated back-end: the pending record, the terminal's
// answer, the commit and what is left for recovery when the commit is not
// booked.

#include "tests/app/payment_flow/payment_flow_world.h"

#include "core/payment_device/payment_device_pending_store.h"
#include "core/payment_flow/payment_device_recovery_coordinator.h"
#include "core/service/cache_service.h"
#include "feature/collection/service/card_collection_device_runner.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using collection::CardCollectionDeviceRunner;
using testing::awaitTask;
using Answer = testing::FakePaymentGateway::Answer;
using L = PendingDevicePaymentLifecycle;

class CardCollectionRunner : public testing::PaymentFlowWorld {
 protected:
  static std::shared_ptr<CardCollectionDeviceRunner> runner() {
    return Locator::instance().get<CardCollectionDeviceRunner>();
  }
  static PendingRecordReadResult record() {
    return PaymentDevicePendingStore(Locator::instance().get<CacheService>()).read();
  }
  CardCollectionDeviceRequest request(const QString& collectionId, double amount) {
    CardCollectionDeviceRequest r;
    r.collectionId = collectionId;
    r.partyId = QStringLiteral("party-7");
    r.amount = amount;
    r.orderNo = QStringLiteral("party-7-1700000000000");
    r.description = QStringLiteral("Kredi Kartı Tahsilatı");
    return r;
  }
  CardCollectionOutcome run(const CardCollectionDeviceRequest& r) {
    return awaitTask(runner()->run(r), 30s);
  }
  int commitsTo() const { return int(server.requestsTo(QStringLiteral("/App/Party/CommitInvoiceCollection")).size()); }
};

TEST_F(CardCollectionRunner, ATerminalAnswerIsCommittedOnceAndTheRecordCleared) {
  useIntegration(PosIntegrationType::pavo);
  const struct {
    Answer answer;
    CardCollectionStatus status;
    bool paid;
  } rows[] = {
      {Answer::success, CardCollectionStatus::success, true},
      {Answer::failed, CardCollectionStatus::failed, false},
      {Answer::cancelled, CardCollectionStatus::cancelled, false},
  };
  for (const auto& row : rows) {
    const QString id = payments->openCollection(owner, 120.5);
    pavo->script({row.answer});
    const CardCollectionOutcome outcome = run(request(id, 120.5));
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_FALSE(outcome.chargeNotBooked);
    EXPECT_EQ(payments->collections().at(id).isSuccessPayment, row.paid);
    EXPECT_EQ(payments->collections().at(id).commitAttempts, 1);
    EXPECT_EQ(record().kind, PendingRecordReadResult::Kind::absent);
    if (row.status == CardCollectionStatus::failed) {
      EXPECT_TRUE(outcome.message.has_value());
    }
  }
  ASSERT_EQ(pavo->calls().size(), 3u);
  EXPECT_EQ(pavo->calls()[0].operation, PaymentDeviceOperation::collection);
}

TEST_F(CardCollectionRunner, WhatTheTillCannotRunIsRefusedBeforeAnythingIsWritten) {
  // The partner payment app has no terminal.
  useIntegration(PosIntegrationType::tesvo);
  EXPECT_EQ(run(request(QStringLiteral("c-1"), 10)).status, CardCollectionStatus::unsupported);
  EXPECT_EQ(record().kind, PendingRecordReadResult::Kind::absent);

  // KPay takes no collections: the record waits for recovery, nothing charged.
  useIntegration(PosIntegrationType::kpay);
  const QString id = payments->openCollection(owner, 10);
  EXPECT_EQ(run(request(id, 10)).status, CardCollectionStatus::indeterminate);
  ASSERT_TRUE(record().isValid());
  EXPECT_EQ(record().record->lifecycle, L::deviceResultUnknown);
  EXPECT_TRUE(kpay->calls().empty());
  EXPECT_EQ(commitsTo(), 0);

  // The record of that collection blocks the next one.
  useIntegration(PosIntegrationType::pavo);
  const QString next = payments->openCollection(owner, 20);
  EXPECT_EQ(run(request(next, 20)).status, CardCollectionStatus::busy);
  EXPECT_TRUE(pavo->calls().empty());
  EXPECT_EQ(record().record->collectionId, id) << "the earlier record is untouched";
}

TEST_F(CardCollectionRunner, AnUnansweredTerminalLeavesTheCollectionOpenForRecovery) {
  useIntegration(PosIntegrationType::pavo);
  for (Answer answer : {Answer::noAnswer, Answer::crashBeforeAnswer}) {
    const QString id = payments->openCollection(owner, 30);
    pavo->script({answer});
    EXPECT_EQ(run(request(id, 30)).status, CardCollectionStatus::indeterminate);
    ASSERT_TRUE(record().isValid());
    EXPECT_EQ(record().record->lifecycle, L::deviceResultUnknown);
    EXPECT_FALSE(payments->collections().at(id).isSuccessPayment.has_value());
    EXPECT_EQ(commitsTo(), 0);
    EXPECT_EQ(awaitTask(PaymentDevicePendingStore(Locator::instance().get<CacheService>())
                            .clearUnresolved(record().record->identity(), L::deviceResultUnknown)),
              PendingRecordClearResult::cleared);
  }
}

// The card is charged but the back-end refuses the commit: the charge is
// not cleared as done. The record stays with its result for recovery, which
// books it once the back-end takes it.
TEST_F(CardCollectionRunner, ARefusedCommitAfterTheChargeStaysPendingUntilRecoveryBooksIt) {
  useIntegration(PosIntegrationType::pavo);
  const QString id = payments->openCollection(owner, 250);
  pavo->script({Answer::success});
  const struct {
    int status;
    const char* code;
  } refusals[] = {{400, "Error.ValidationError"}, {409, "Error.CollectionBusy"}};
  for (const auto& refusal : refusals) {
    server.script(QStringLiteral("/App/Party/CommitInvoiceCollection"),
                  sim::ScriptedReply::respond(sim::SimBasketBook::refuse(QString::fromLatin1(refusal.code), refusal.status)));
  }
  const CardCollectionOutcome outcome = run(request(id, 250));
  EXPECT_EQ(outcome.status, CardCollectionStatus::indeterminate);
  EXPECT_TRUE(outcome.chargeNotBooked);
  ASSERT_TRUE(record().isValid());
  EXPECT_EQ(record().record->lifecycle, L::commitUnknown);
  EXPECT_FALSE(payments->collections().at(id).isSuccessPayment.has_value());

  // Nothing else is charged meanwhile.
  EXPECT_EQ(run(request(payments->openCollection(owner, 5), 5)).status, CardCollectionStatus::busy);
  EXPECT_EQ(pavo->calls().size(), 1u);

  auto coordinator = Locator::instance().get<PaymentDeviceRecoveryCoordinator>();
  // The second refusal: still pending.
  awaitTask(coordinator->reconcileTick(*record().record), 30s);
  ASSERT_TRUE(record().isValid());
  EXPECT_EQ(record().record->lifecycle, L::commitUnknown);
  // Then the back-end takes it: booked once as paid, the record gone, the
  // terminal not asked again.
  awaitTask(coordinator->reconcileTick(*record().record), 30s);
  EXPECT_EQ(record().kind, PendingRecordReadResult::Kind::absent);
  EXPECT_EQ(payments->collections().at(id).isSuccessPayment, true);
  EXPECT_EQ(pavo->calls().size(), 1u);
  EXPECT_EQ(commitsTo(), 3);
}

// A commit whose answer was lost after the back-end booked it: the retry is
// told the outcome is already final, and that counts as booked.
TEST_F(CardCollectionRunner, ARetryOfACommitTheBackEndAlreadyBookedClearsTheRecord) {
  useIntegration(PosIntegrationType::pavo);
  const QString id = payments->openCollection(owner, 60);
  pavo->script({Answer::success});
  server.dropEvery(QStringLiteral("/App/Party/CommitInvoiceCollection"));
  EXPECT_EQ(run(request(id, 60)).status, CardCollectionStatus::indeterminate);
  server.stopDropping(QStringLiteral("/App/Party/CommitInvoiceCollection"));
  ASSERT_TRUE(record().isValid());
  EXPECT_EQ(record().record->lifecycle, L::commitUnknown);
  // Booked behind the till's back (the answer was what was lost).
  sim::SimRequest booked;
  booked.method = QStringLiteral("POST");
  booked.path = booked.encodedPath = QStringLiteral("/App/Party/CommitInvoiceCollection");
  booked.headers = {{QStringLiteral("Authorization"), owner}};
  booked.json = sim::Json{{"CollectionId", id.toStdString()}, {"IsSuccessPayment", true}};
  server.handle(booked);
  ASSERT_EQ(payments->collections().at(id).commitAttempts, 1);
  auto coordinator = Locator::instance().get<PaymentDeviceRecoveryCoordinator>();
  awaitTask(coordinator->reconcileTick(*record().record), 30s);
  EXPECT_EQ(record().kind, PendingRecordReadResult::Kind::absent);
  EXPECT_EQ(payments->collections().at(id).isSuccessPayment, true);
  EXPECT_EQ(payments->collections().at(id).commitAttempts, 2) << "refused as already final, counted as booked";
}

}  // namespace
}  // namespace oklavo
