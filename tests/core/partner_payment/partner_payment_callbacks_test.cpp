// The return links and the settlement of the sale handed to the partner
// payment app, over fake back-end calls: which link is taken up, what is
// committed (once), what stays for recovery, and what the cashier is told.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/cache/key_value_store.h"
#include "core/cache/payment_pairing_stores.h"
#include "core/http/http_types.h"
#include "core/partner_payment/partner_payment_callbacks.h"
#include "core/partner_payment/partner_payment_record.h"
#include "core/service/cache_service.h"
#include "l10n/partner_payment_texts_tr.h"
#include "tests/core/partner_payment/partner_records_test_base.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using Settlement = PartnerPaymentCallbacks::Settlement;

QString link(const QString& query) { return QStringLiteral("https://oklavo.app/tesvo_gateway?") + query; }

class PartnerCallbacks : public testing::PartnerRecordsTest {
 protected:
  void SetUp() override {
    PartnerRecordsTest::SetUp();
    callbacks = std::make_unique<PartnerPaymentCallbacks>(services());
  }
  // What the callbacks are given; a second set over the same settings is
  // the till started again.
  PartnerCallbackServices services() {
    PartnerCallbackServices s;
    s.webHost = QStringLiteral("oklavo.app");
    s.settings = settings;
    s.records = records;
    s.clock = &clock;
    s.timers = &clock;
    s.hidePaymentLoading = [this] { ++hides; };
    s.isStandalone = [this] { return standalone; };
    s.hubsBypassed = [this] { return hubsBypassed; };
    s.saleStatus = [this](QString) -> QCoro::Task<SaleBackendStatus> { co_return saleStatus; };
    s.partnerStatus = [this](QString code) -> QCoro::Task<PartnerPaymentStatus> {
      lookups.append(code);
      if (lookupGate) {
        const auto gate = lookupGate;
        lookupGate.reset();
        co_await gate->task();
      }
      co_return partnerStatus;
    };
    s.commitSaleOverRest = [this](bool ok, QString saleId) -> QCoro::Task<void> {
      ++commitAttempts;
      if (commitRefusedWith) {
        http::Response answer;
        answer.statusCode = *commitRefusedWith;
        throw http::HttpFailure(http::FailureKind::BadResponse, {}, answer, QStringLiteral("refused"));
      }
      if (commitFails) throw std::runtime_error("Failed to commit sale: 503");
      restCommits.emplace_back(saleId, ok);
      co_return;
    };
    s.confirmSaleOnHub = [this](CommitSaleRequest request) -> QCoro::Task<void> {
      if (commitFails) throw std::runtime_error("hub down");
      hubCommits.push_back(request);
      co_return;
    };
    s.confirmCollectionOnHub = [this](CommitInvoiceCollectionRequest request) -> QCoro::Task<void> {
      if (commitFails) throw std::runtime_error("CollectionPersistentHub not connected, cannot confirm collection");
      collections.push_back(request);
      co_return;
    };
    s.stateSaleId = [this] { return stateSaleId; };
    s.correlationId = [] { return std::optional<QString>(QStringLiteral("corr-1")); };
    s.shownBasketId = [this] { return shownBasket; };
    s.basketPaymentSucceeded = [this](QString saleId) { basket.append(QStringLiteral("paid:") + saleId); };
    s.basketPaymentFailed = [this](QString saleId, QString reason) {
      basket.append(QStringLiteral("failed:") + saleId + QLatin1Char(':') + reason);
    };
    s.reloadActiveBasket = [this]() -> QCoro::Task<void> {
      ++basketReloads;
      co_return;
    };
    s.reloadProducts = []() -> QCoro::Task<void> { co_return; };
    s.notifySaleConfirmed = [this](PartnerSaleOutcome outcome) { outcomes.push_back(outcome); };
    s.runOnSaleSuccess = [this]() -> QCoro::Task<void> {
      ++afterSale;
      co_return;
    };
    s.pendingCancelSaleId = [this]() -> QCoro::Task<std::optional<QString>> { co_return pendingCancel; };
    s.handleCancelCallback = [this](bool ok, QString, QString saleId) -> QCoro::Task<void> {
      cancels.emplace_back(saleId, ok);
      co_return;
    };
    s.successToast = [this](const QString& text) { toasts.append(QStringLiteral("ok:") + text); };
    s.warningToast = [this](const QString& text) { toasts.append(QStringLiteral("warn:") + text); };
    if (!late) late = std::make_shared<PartnerLatePaymentStore>(settings);
    s.latePayments = late;
    s.askAboutLatePayment = [this](LatePaymentNotice notice) -> QCoro::Task<LatePaymentChoice> {
      notices.push_back(notice);
      co_return lateChoice;
    };
    s.openRefundLink = [this](QString saleId) -> QCoro::Task<void> {
      if (refundLinkFails) throw std::runtime_error("İade bağlantısı açılamadı: no app");
      refundLinks.append(saleId);
      co_return;
    };
    s.basketPayable = [this](const QString& basketId, double amount) {
      return payable && shownBasket == std::optional<QString>(basketId) && amount > 0;
    };
    s.startBookingSale = [this](QString basketId, double amount) -> QCoro::Task<QString> {
      bookingStarts.append(basketId + QLatin1Char(':') + QString::number(amount));
      co_return QStringLiteral("900");
    };
    s.commitBookingSale = [this](QString saleId) -> QCoro::Task<void> {
      if (bookingCommitFails) throw std::runtime_error("Failed to commit sale: 503");
      bookingCommits.append(saleId);
      co_return;
    };
    return s;
  }

  void launched(const QString& saleId) {
    PartnerPaymentRecord record;
    record.saleId = saleId;
    record.action = QStringLiteral("payment");
    record.launchedAt = clock.now();
    ASSERT_TRUE(awaitTask(records->write(record)));
  }
  void handle(const QString& url) { awaitTask(callbacks->handleUri(url, QStringLiteral("stream"))); }
  bool nothingHappened() const {
    return hides == 0 && restCommits.empty() && hubCommits.empty() && collections.empty() && basket.isEmpty() &&
           toasts.isEmpty() && lookups.isEmpty();
  }

  testing::ManualClock clock;
  std::unique_ptr<PartnerPaymentCallbacks> callbacks;

  bool standalone = true;
  bool hubsBypassed = false;
  bool commitFails = false;
  SaleBackendStatus saleStatus = SaleBackendStatus::payment;
  PartnerPaymentStatus partnerStatus{PartnerPaymentStatus::Kind::paid, {}};
  std::optional<QString> stateSaleId;
  std::optional<QString> shownBasket;
  std::optional<QString> pendingCancel;
  // Holds the next partner status lookup until completed.
  std::shared_ptr<Completer<bool>> lookupGate;

  std::optional<int> commitRefusedWith;
  int hides = 0, basketReloads = 0, afterSale = 0, commitAttempts = 0;
  QStringList lookups, basket, toasts;
  std::vector<std::pair<QString, bool>> restCommits, cancels;
  std::vector<CommitSaleRequest> hubCommits;
  std::vector<CommitInvoiceCollectionRequest> collections;
  std::vector<PartnerSaleOutcome> outcomes;

  std::shared_ptr<PartnerLatePaymentStore> late;
  LatePaymentChoice lateChoice = LatePaymentChoice::later;
  bool refundLinkFails = false, payable = false, bookingCommitFails = false;
  std::vector<LatePaymentNotice> notices;
  QStringList refundLinks, bookingStarts, bookingCommits;
};

TEST_F(PartnerCallbacks, AConfirmedSuccessIsCommittedOnceAndTheRecordGoes) {
  launched(QStringLiteral("501"));
  handle(link(QStringLiteral("result=true&basketReferenceCode=501")));
  ASSERT_EQ(restCommits.size(), 1u);
  EXPECT_EQ(restCommits[0], std::make_pair(QStringLiteral("501"), true));
  EXPECT_EQ(lookups, QStringList{QStringLiteral("501")});
  EXPECT_FALSE(records->read());
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(basket, QStringList{QStringLiteral("paid:501")});
  EXPECT_EQ(afterSale, 1);
  EXPECT_EQ(toasts, QStringList{QStringLiteral("ok:📌 Ödeme Başarılı - Ödemeniz başarıyla tamamlandı ve kaydedildi.")});

  // The same link again after the window: no record, nothing committed twice.
  clock.advance(5000);
  handle(link(QStringLiteral("result=true&basketReferenceCode=501")));
  EXPECT_EQ(restCommits.size(), 1u);
}

TEST_F(PartnerCallbacks, ASuccessTheBackEndDoesNotConfirmIsNotCountedAsPaid) {
  for (auto kind : {PartnerPaymentStatus::Kind::pending, PartnerPaymentStatus::Kind::unknown,
                    PartnerPaymentStatus::Kind::unreachable}) {
    SCOPED_TRACE(toString(kind).toStdString());
    toasts.clear();
    partnerStatus = {kind, {}};
    launched(QStringLiteral("502"));
    handle(link(QStringLiteral("result=true&basketReferenceCode=502&reason=") + toString(kind)));
    EXPECT_TRUE(restCommits.empty());
    EXPECT_TRUE(basket.isEmpty());
    ASSERT_TRUE(records->read());
    EXPECT_EQ(records->read()->stage, PartnerPaymentRecord::Stage::launched);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("warn:📌 Ödeme Doğrulanamadı - Ödeme sonucu sunucuda doğrulanamadı; "
                                                 "satış ödenmiş sayılmadı. Sonuç tekrar kontrol edilecek.")});
  }
  // Once the partner service has reported, recovery commits it.
  partnerStatus = {PartnerPaymentStatus::Kind::paid, {}};
  const auto result = awaitTask(callbacks->recoverPending());
  EXPECT_EQ(result.kind, Settlement::committed);
  ASSERT_EQ(restCommits.size(), 1u);
  EXPECT_TRUE(restCommits[0].second);
  EXPECT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(toasts.contains(QStringLiteral("ok:Ödeme başarıyla tamamlandı.")));
}

TEST_F(PartnerCallbacks, AFailureIsCommittedAsFailedWithItsReasonAndTheBasketKept) {
  partnerStatus = {PartnerPaymentStatus::Kind::pending, {}};
  launched(QStringLiteral("503"));
  handle(link(QStringLiteral("result=false&reason=Kart%20reddedildi&basketReferenceCode=503")));
  ASSERT_EQ(restCommits.size(), 1u);
  EXPECT_FALSE(restCommits[0].second);
  EXPECT_EQ(basket, QStringList{QStringLiteral("failed:503:Kart reddedildi")});
  EXPECT_EQ(afterSale, 0);
  EXPECT_EQ(toasts, QStringList{QStringLiteral("warn:📌 Ödeme Başarısız - Ödeme işlemi başarısız: Kart reddedildi")});
  EXPECT_FALSE(records->read());
}

TEST_F(PartnerCallbacks, ThePartnerServicesWordWinsOverTheLink) {
  // A failure link for a sale the partner service reports paid is committed as paid.
  launched(QStringLiteral("504"));
  handle(link(QStringLiteral("result=false&basketReferenceCode=504")));
  ASSERT_EQ(restCommits.size(), 1u);
  EXPECT_TRUE(restCommits[0].second);
  // A success link for one it reports refused is committed as failed.
  partnerStatus = {PartnerPaymentStatus::Kind::cancelled, QStringLiteral("Kullanıcı iptal etti")};
  launched(QStringLiteral("505"));
  handle(link(QStringLiteral("result=true&basketReferenceCode=505")));
  ASSERT_EQ(restCommits.size(), 2u);
  EXPECT_FALSE(restCommits[1].second);
  EXPECT_TRUE(basket.contains(QStringLiteral("failed:505:Kullanıcı iptal etti")));
}

TEST_F(PartnerCallbacks, LinksForAnotherSaleAndMalformedLinksChangeNothing) {
  launched(QStringLiteral("506"));
  QSignalSpy handled(callbacks.get(), &PartnerPaymentCallbacks::linkHandled);
  for (const QString& query : {QStringLiteral("result=true&basketReferenceCode=999"),
                              QStringLiteral("result=true&basketReferenceCode=506&amount=1"),
                              QStringLiteral("result=true&result=true&basketReferenceCode=506"),
                              QStringLiteral("result=true&basketReferenceCode=s-5060")}) {
    SCOPED_TRACE(query.toStdString());
    handle(link(query));
  }
  handle(QStringLiteral("http://oklavo.app/tesvo_gateway?result=true&basketReferenceCode=506"));
  handle(QStringLiteral("https://oklavo.app/other?result=true&basketReferenceCode=506"));
  EXPECT_TRUE(restCommits.empty());
  EXPECT_TRUE(basket.isEmpty());
  EXPECT_EQ(hides, 0);
  ASSERT_TRUE(records->read());
  EXPECT_EQ(records->read()->saleId, QStringLiteral("506"));
  EXPECT_EQ(handled.count(), 6);
}

TEST_F(PartnerCallbacks, TheSameLinkWithinThreeSecondsIsHandledOnce) {
  commitFails = true;  // keeps the record, so a second handling would commit again
  launched(QStringLiteral("507"));
  const QString url = link(QStringLiteral("result=true&basketReferenceCode=507"));
  handle(url);
  clock.advance(2999);
  handle(url);
  EXPECT_EQ(lookups.size(), 1);
  clock.advance(1);
  handle(url);
  EXPECT_EQ(lookups.size(), 1) << "the record is already committing: no new lookup";
  EXPECT_EQ(hides, 2);
}

TEST_F(PartnerCallbacks, AFailedCommitKeepsTheOutcomeAndRecoveryCommitsItOnce) {
  commitFails = true;
  launched(QStringLiteral("508"));
  handle(link(QStringLiteral("result=true&basketReferenceCode=508")));
  ASSERT_TRUE(records->read());
  EXPECT_EQ(records->read()->stage, PartnerPaymentRecord::Stage::committing);
  EXPECT_TRUE(records->read()->isSuccess);
  EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("warn:📌 Ödeme Başarılı - Kayıt Hatası - Ödeme sonucu sisteme kaydedilemedi: ")));

  // The back-end now refuses to say paid: the outcome already decided stands.
  commitFails = false;
  partnerStatus = {PartnerPaymentStatus::Kind::unreachable, {}};
  EXPECT_EQ(awaitTask(callbacks->recoverPending()).kind, Settlement::committed);
  ASSERT_EQ(restCommits.size(), 1u);
  EXPECT_TRUE(restCommits[0].second);
  EXPECT_FALSE(records->read());
}

TEST_F(PartnerCallbacks, ASaleTheBackEndAlreadySettledIsNotCommittedAgain) {
  for (auto [status, paid] : {std::pair{SaleBackendStatus::completed, true}, std::pair{SaleBackendStatus::failed, false}}) {
    basket.clear();
    saleStatus = status;
    launched(QStringLiteral("509"));
    const auto result = awaitTask(callbacks->recoverPending());
    EXPECT_EQ(result.kind, Settlement::alreadyCommitted);
    EXPECT_EQ(result.isSuccess, paid);
    EXPECT_TRUE(restCommits.empty());
    EXPECT_TRUE(lookups.isEmpty());
    EXPECT_FALSE(records->read());
    EXPECT_EQ(basket.size(), 1);
  }
}

TEST_F(PartnerCallbacks, RecoveryWaitsWhileThePartnerAppHasNotReported) {
  partnerStatus = {PartnerPaymentStatus::Kind::pending, {}};
  launched(QStringLiteral("510"));
  EXPECT_EQ(awaitTask(callbacks->recoverPending()).kind, Settlement::waiting);
  EXPECT_TRUE(restCommits.empty());
  EXPECT_TRUE(records->read());
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_EQ(awaitTask(PartnerPaymentCallbacks(PartnerCallbackServices{}).recoverPending()).kind, Settlement::noRecord);
}

// No bound decides for the cashier: the open record is checked again every
// minute, and whether the partner service holds it as pending or has never
// seen it, it stays open however long it waits; only the cashier ends it.
TEST_F(PartnerCallbacks, AnOpenRecordIsCheckedAgainAndNoBoundGivesItUp) {
  partnerStatus = {PartnerPaymentStatus::Kind::pending, {}};
  launched(QStringLiteral("520"));
  EXPECT_EQ(awaitTask(callbacks->recoverPending()).kind, Settlement::waiting);
  EXPECT_TRUE(callbacks->recheckScheduled());
  const int before = callbacks->completedRecoveries();
  clock.advance(PartnerPaymentCallbacks::kRecheckMs);
  ASSERT_TRUE(testing::waitUntil([&] { return callbacks->completedRecoveries() == before + 1; }));
  EXPECT_TRUE(records->read()) << "a payment the partner holds stays open";
  EXPECT_TRUE(callbacks->recheckScheduled());

  // The partner service knows nothing of the sale (the app is held at its
  // launch), an hour long: nothing is committed, the checks go on.
  partnerStatus = {PartnerPaymentStatus::Kind::unknown, {}};
  const QDateTime hourOn = records->read()->launchedAt.addSecs(3600);
  int checks = callbacks->completedRecoveries();
  while (clock.now() < hourOn) {
    clock.advance(PartnerPaymentCallbacks::kRecheckMs);
    ASSERT_TRUE(testing::waitUntil([&] { return callbacks->completedRecoveries() == checks + 1; }));
    checks = callbacks->completedRecoveries();
  }
  EXPECT_TRUE(restCommits.empty()) << "a bound booked the sale without the cashier";
  EXPECT_TRUE(basket.isEmpty());
  ASSERT_TRUE(records->read());
  EXPECT_EQ(records->read()->stage, PartnerPaymentRecord::Stage::launched);
  EXPECT_TRUE(callbacks->recheckScheduled());
  EXPECT_TRUE(callbacks->latePayments().empty());
}

// The cashier's way out of a payment the partner keeps as pending: refused
// before its bound; past it the back-end and the partner service are asked
// once more, and the sale is committed as not paid unless the payment was
// taken (or the back-end already settled it). A record whose outcome is being
// committed cannot be ended.
TEST_F(PartnerCallbacks, TheCashierEndsAWaitPastItsBoundOnlyWhenThePaymentWasNotTaken) {
  using Kind = PartnerPaymentStatus::Kind;
  const struct {
    const char* name;
    Kind partner;
    SaleBackendStatus backEnd;
    Settlement kind;
    std::optional<bool> committed;  // what was committed; none: nothing
    bool paid;
  } cases[] = {
      {"still pending", Kind::pending, SaleBackendStatus::payment, Settlement::committed, false, false},
      {"never seen", Kind::unknown, SaleBackendStatus::payment, Settlement::committed, false, false},
      {"partner out of reach", Kind::unreachable, SaleBackendStatus::unresolved, Settlement::committed, false, false},
      {"paid meanwhile", Kind::paid, SaleBackendStatus::payment, Settlement::committed, true, true},
      {"refused meanwhile", Kind::cancelled, SaleBackendStatus::payment, Settlement::committed, false, false},
      {"settled by the back-end", Kind::pending, SaleBackendStatus::completed, Settlement::alreadyCommitted,
       std::nullopt, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString saleId = QStringLiteral("60%1").arg(n++);
    restCommits.clear();
    toasts.clear();
    basket.clear();
    partnerStatus = {Kind::pending, {}};
    saleStatus = SaleBackendStatus::payment;
    launched(saleId);
    const QDateTime endable = callbacks->waitEndableAt(*records->find(saleId));
    EXPECT_EQ(endable, clock.now().addMSecs(PartnerPaymentCallbacks::kWaitEndableMs));
    // Before the bound nothing is asked or committed.
    clock.advance(PartnerPaymentCallbacks::kWaitEndableMs - 1000);
    lookups.clear();
    EXPECT_EQ(awaitTask(callbacks->endWaitingSale(saleId)).kind, Settlement::waiting);
    EXPECT_TRUE(lookups.isEmpty() && restCommits.empty());
    ASSERT_TRUE(records->find(saleId));

    clock.advance(1000);
    partnerStatus = {c.partner, {}};
    saleStatus = c.backEnd;
    const auto result = awaitTask(callbacks->endWaitingSale(saleId));
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.isSuccess, c.paid);
    if (c.committed) {
      ASSERT_EQ(restCommits.size(), 1u);
      EXPECT_EQ(restCommits[0], std::pair(saleId, *c.committed));
    } else {
      EXPECT_TRUE(restCommits.empty());
    }
    EXPECT_FALSE(records->find(saleId)) << "the record stays after the wait was ended";
    const QString told = (c.paid ? QStringLiteral("paid:") : QStringLiteral("failed:")) + saleId;
    EXPECT_TRUE(std::any_of(basket.begin(), basket.end(), [&](const QString& b) { return b.startsWith(told); }))
        << "the basket was not told; it heard " << basket.join(',').toStdString();
    EXPECT_TRUE(toasts.isEmpty()) << "the payment flow tells the cashier, not a toast";
  }

  // A commit under way is not ended by the cashier.
  PartnerPaymentRecord committing;
  committing.saleId = QStringLiteral("699");
  committing.action = QStringLiteral("payment");
  committing.launchedAt = clock.now().addSecs(-3600);
  committing.stage = PartnerPaymentRecord::Stage::committing;
  committing.isSuccess = true;
  ASSERT_TRUE(awaitTask(records->write(committing)));
  EXPECT_FALSE(callbacks->waitEndableAt(committing).isValid());
  commitFails = true;
  saleStatus = SaleBackendStatus::payment;
  restCommits.clear();
  EXPECT_EQ(awaitTask(callbacks->endWaitingSale(QStringLiteral("699"))).kind, Settlement::commitFailed);
  EXPECT_TRUE(records->find(QStringLiteral("699"))) << "a paid outcome being committed is kept";
  EXPECT_TRUE(records->find(QStringLiteral("699"))->isSuccess);
}

// The cashier moved on to another basket while the partner app held a sale:
// its outcome, whether by the return link or by a later check, is committed
// but leaves the basket on the screen as it is; on its own basket (or one
// the record does not name) the basket is told.
TEST_F(PartnerCallbacks, TheOutcomeOfAnotherBasketsSaleLeavesTheShownBasketAlone) {
  const auto launchFor = [&](const QString& saleId, const QString& basketId) {
    PartnerPaymentRecord record;
    record.saleId = saleId;
    record.action = QStringLiteral("payment");
    record.launchedAt = clock.now();
    record.basketId = basketId;
    ASSERT_TRUE(awaitTask(records->write(record)));
  };
  shownBasket = QStringLiteral("basket-B");
  launchFor(QStringLiteral("701"), QStringLiteral("basket-A"));
  handle(link(QStringLiteral("result=true&basketReferenceCode=701")));
  ASSERT_EQ(restCommits.size(), 1u);
  EXPECT_EQ(restCommits[0], std::pair(QStringLiteral("701"), true));
  EXPECT_TRUE(basket.isEmpty()) << basket.join(',').toStdString();

  partnerStatus = {PartnerPaymentStatus::Kind::failed, QStringLiteral("Kart reddedildi")};
  launchFor(QStringLiteral("702"), QStringLiteral("basket-A"));
  awaitTask(callbacks->recoverPending());
  ASSERT_EQ(restCommits.size(), 2u);
  EXPECT_TRUE(basket.isEmpty()) << basket.join(',').toStdString();

  partnerStatus = {PartnerPaymentStatus::Kind::paid, {}};
  launchFor(QStringLiteral("703"), QStringLiteral("basket-B"));
  launchFor(QStringLiteral("704"), QString());
  awaitTask(callbacks->recoverPending());
  EXPECT_EQ(basket, (QStringList{QStringLiteral("paid:703"), QStringLiteral("paid:704")}));
}

// A commit that did not reach the back-end is sent again soon, a few seconds
// apart, until it is acknowledged; one the back-end refuses for good drops
// the record.
TEST_F(PartnerCallbacks, ACommitIsRetriedUntilAcknowledgedOrRefusedForGood) {
  commitFails = true;
  launched(QStringLiteral("521"));
  EXPECT_EQ(awaitTask(callbacks->recoverPending()).kind, Settlement::commitFailed);
  // 2 s, 4 s, then every 5 s after each failure.
  for (const qint64 expected : {2000, 4000, 5000, 5000, 5000, 5000}) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(callbacks->recheckDueInMs(), expected);
    const int before = commitAttempts;
    clock.advance(expected);
    ASSERT_TRUE(testing::waitUntil([&] { return commitAttempts == before + 1 && callbacks->recheckScheduled(); }));
  }
  EXPECT_TRUE(records->read());
  commitFails = false;
  clock.advance(callbacks->recheckDueInMs());
  ASSERT_TRUE(testing::waitUntil([&] { return !records->read().has_value(); }));
  EXPECT_EQ(restCommits.size(), 1u);
  EXPECT_FALSE(callbacks->recheckScheduled()) << "nothing left to check";

  // The next failure starts the back-off from its beginning again.
  commitFails = true;
  launched(QStringLiteral("524"));
  EXPECT_EQ(awaitTask(callbacks->recoverPending()).kind, Settlement::commitFailed);
  EXPECT_EQ(callbacks->recheckDueInMs(), PartnerPaymentCallbacks::kCommitRetryFirstMs);
  commitFails = false;
  EXPECT_EQ(awaitTask(callbacks->recoverPending()).kind, Settlement::committed);

  for (const int status : {404, 409}) {
    SCOPED_TRACE(status);
    commitRefusedWith = status;
    launched(QStringLiteral("522"));
    EXPECT_EQ(awaitTask(callbacks->recoverPending()).kind, Settlement::refused);
    EXPECT_FALSE(records->read()) << "a refusal for good ends the record";
    EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("warn:Sunucu ödeme sonucunu kabul etmedi")));
    EXPECT_FALSE(toasts.last().contains(QStringLiteral("refused"))) << toasts.last().toStdString();
  }
  // A 5xx is not a refusal for good.
  commitRefusedWith = 503;
  launched(QStringLiteral("523"));
  EXPECT_EQ(awaitTask(callbacks->recoverPending()).kind, Settlement::commitFailed);
  EXPECT_TRUE(records->read());
}

// However long the back-end was out of reach (up to a minute here), the
// sale is booked within 10 s of its return, and the tries while it is away
// stay seconds apart.
TEST_F(PartnerCallbacks, AnOutageIsBookedWithinSecondsOfTheBackEndsReturn) {
  for (const qint64 outageMs : {3000, 10000, 40000, 60000}) {
    SCOPED_TRACE(outageMs);
    const QString saleId = QStringLiteral("53") + QString::number(outageMs / 1000);
    commitFails = true;
    launched(saleId);
    const int firstAttempt = commitAttempts;
    EXPECT_EQ(awaitTask(callbacks->recoverPending()).kind, Settlement::commitFailed);
    qint64 elapsed = 0;
    std::optional<qint64> bookedAt;
    int attemptsWhileAway = 0;
    while (!bookedAt && elapsed < outageMs + 30000) {
      clock.advance(250);
      elapsed += 250;
      if (elapsed == outageMs) attemptsWhileAway = commitAttempts - firstAttempt;
      if (elapsed >= outageMs) commitFails = false;
      testing::drainEvents();
      if (!records->find(saleId)) bookedAt = elapsed;
    }
    ASSERT_TRUE(bookedAt) << "never booked";
    EXPECT_LE(*bookedAt - outageMs, 10000) << "booked " << *bookedAt - outageMs << " ms after the return";
    EXPECT_LE(attemptsWhileAway, outageMs / PartnerPaymentCallbacks::kCommitRetryFirstMs + 1) << "tries too close";
    ASSERT_FALSE(restCommits.empty());
    EXPECT_EQ(restCommits.back(), std::pair(saleId, true));
  }
  EXPECT_EQ(restCommits.size(), 4u) << "each sale booked once";
}

// The back-end is out of reach for 5 s just as the app returns with a paid
// sale: the sale is booked within 15 s of the return, once, and the cashier
// reads Turkish text only, never the failure's.
TEST_F(PartnerCallbacks, AFiveSecondOutageDuringTheCommitBooksTheSaleWithinFifteenSeconds) {
  for (const bool onHub : {false, true}) {
    SCOPED_TRACE(onHub ? "sales hub" : "REST");
    standalone = !onHub;
    toasts.clear();
    restCommits.clear();
    hubCommits.clear();
    const QString saleId = onHub ? QStringLiteral("531") : QStringLiteral("530");
    launched(saleId);
    commitFails = true;
    const qint64 returnedAt = clock.steadyMs();
    handle(link(QStringLiteral("result=true&basketReferenceCode=") + saleId));
    ASSERT_TRUE(records->read());
    ASSERT_FALSE(toasts.isEmpty());
    const QString told = toasts.last();
    EXPECT_TRUE(told.contains(QStringLiteral("sisteme kaydedilemedi: sunucuya ulaşılamadı. Sonuç birkaç saniye içinde "
                                             "kendiliğinden yeniden gönderilecek; ödemeyi tekrar almayın.")))
        << told.toStdString();
    for (const char* technical : {"Failed", "503", "hub down", "Exception"}) {
      EXPECT_FALSE(told.contains(QLatin1String(technical))) << told.toStdString();
    }
    while (records->read() && clock.steadyMs() - returnedAt < 15000) {
      if (clock.steadyMs() - returnedAt >= 5000) commitFails = false;
      clock.advance(250);
      testing::drainEvents();
    }
    EXPECT_FALSE(records->read()) << "booked " << (clock.steadyMs() - returnedAt) << " ms after the return";
    EXPECT_EQ(onHub ? hubCommits.size() : restCommits.size(), 1u);
  }
}

// The earlier sale a StartSale answer names: with a record it is settled
// like any other; without one the back-end's word decides.
TEST_F(PartnerCallbacks, AnEarlierSaleWithoutARecordIsSettledByTheBackEndsWord) {
  const struct {
    PartnerPaymentStatus::Kind partner;
    Settlement expected;
    std::optional<bool> committed;
  } cases[] = {
      {PartnerPaymentStatus::Kind::unknown, Settlement::committed, false},
      {PartnerPaymentStatus::Kind::cancelled, Settlement::committed, false},
      {PartnerPaymentStatus::Kind::paid, Settlement::committed, true},
      {PartnerPaymentStatus::Kind::pending, Settlement::waiting, std::nullopt},
      {PartnerPaymentStatus::Kind::unreachable, Settlement::waiting, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.partner));
    restCommits.clear();
    partnerStatus = {c.partner, {}};
    const auto result = awaitTask(callbacks->settleEarlierSale(QStringLiteral("530")));
    EXPECT_EQ(result.kind, c.expected);
    if (c.committed) {
      ASSERT_EQ(restCommits.size(), 1u);
      EXPECT_EQ(restCommits[0].second, *c.committed);
    } else {
      EXPECT_TRUE(restCommits.empty());
    }
  }
  // Settled on the back-end already: nothing is sent.
  restCommits.clear();
  saleStatus = SaleBackendStatus::completed;
  const auto settled = awaitTask(callbacks->settleEarlierSale(QStringLiteral("531")));
  EXPECT_EQ(settled.kind, Settlement::alreadyCommitted);
  EXPECT_TRUE(settled.isSuccess);
  EXPECT_TRUE(restCommits.empty());
  // With a record: the record's settlement.
  saleStatus = SaleBackendStatus::payment;
  partnerStatus = {PartnerPaymentStatus::Kind::pending, {}};
  launched(QStringLiteral("532"));
  EXPECT_EQ(awaitTask(callbacks->settleEarlierSale(QStringLiteral("532"))).kind, Settlement::waiting);
  EXPECT_EQ(callbacks->openSaleIds(), QStringList{QStringLiteral("532")});
}

TEST_F(PartnerCallbacks, AReturnLinkDuringRecoveryIsSettledAfterItWithItsOwnWord) {
  // Recovery asks while the partner service has not reported; the app's
  // failure link comes meanwhile.
  partnerStatus = {PartnerPaymentStatus::Kind::pending, {}};
  launched(QStringLiteral("515"));
  lookupGate = std::make_shared<Completer<bool>>();
  const auto gate = lookupGate;
  auto recovery = callbacks->recoverPending();
  auto returned = callbacks->handleUri(link(QStringLiteral("result=false&reason=Vazge%C3%A7ildi&basketReferenceCode=515")),
                                       QStringLiteral("stream"));
  testing::drainEvents();
  EXPECT_EQ(lookups.size(), 1) << "the link waits for the running settlement";
  gate->complete(true);
  EXPECT_EQ(awaitTask(std::move(recovery)).kind, Settlement::waiting);
  awaitTask(std::move(returned));
  ASSERT_EQ(restCommits.size(), 1u);
  EXPECT_FALSE(restCommits[0].second);
  EXPECT_TRUE(basket.contains(QStringLiteral("failed:515:Vazgeçildi")));
  EXPECT_FALSE(records->read());
}

TEST_F(PartnerCallbacks, ANewLaunchKeepsTheRecordOfASaleNotSettledYet) {
  // The first sale's app never reported; a second sale is launched.
  partnerStatus = {PartnerPaymentStatus::Kind::pending, {}};
  launched(QStringLiteral("520"));
  launched(QStringLiteral("521"));
  ASSERT_EQ(records->readAll().size(), 2u);
  // A code-less link answers the sale launched last.
  handle(link(QStringLiteral("result=false")));
  ASSERT_EQ(restCommits.size(), 1u);
  EXPECT_EQ(restCommits[0].first, QStringLiteral("521"));
  // The first one's return later still finds it.
  partnerStatus = {PartnerPaymentStatus::Kind::paid, {}};
  handle(link(QStringLiteral("result=true&basketReferenceCode=520")));
  ASSERT_EQ(restCommits.size(), 2u);
  EXPECT_EQ(restCommits[1], std::make_pair(QStringLiteral("520"), true));
  EXPECT_TRUE(records->readAll().empty());

  // Recovery settles every recorded sale.
  launched(QStringLiteral("522"));
  launched(QStringLiteral("523"));
  const auto result = awaitTask(callbacks->recoverPending());
  EXPECT_EQ(result.saleId, QStringLiteral("523"));
  EXPECT_EQ(restCommits.size(), 4u);
  EXPECT_TRUE(records->readAll().empty());
}

TEST_F(PartnerCallbacks, OnAConnectedSalesPointTheOutcomeGoesAsConfirmSale) {
  standalone = false;
  launched(QStringLiteral("511"));
  handle(link(QStringLiteral("result=true&basketReferenceCode=511")));
  ASSERT_EQ(hubCommits.size(), 1u);
  EXPECT_EQ(hubCommits[0].saleId, QStringLiteral("511"));
  EXPECT_TRUE(hubCommits[0].isSuccessPayment);
  EXPECT_EQ(hubCommits[0].correlationId, QStringLiteral("corr-1"));
  EXPECT_FALSE(hubCommits[0].resolvedManually);
  EXPECT_TRUE(restCommits.empty());
  EXPECT_EQ(afterSale, 0) << "the hub's sale-confirmed push does the after-sale work there";

  // A hub that cannot take it: the record stays and the escape report says so.
  commitFails = true;
  launched(QStringLiteral("512"));
  handle(link(QStringLiteral("result=true&basketReferenceCode=512")));
  EXPECT_TRUE(records->read());
  EXPECT_EQ(toasts.last(), QStringLiteral("warn:📌 İşlem Başarılı - Kayıt Hatası - İşlem durumu sisteme kaydedilemedi: "
                                          "sunucuya ulaşılamadı. Sonuç birkaç saniye içinde kendiliğinden yeniden "
                                          "gönderilecek; ödemeyi tekrar almayın."));
}

TEST_F(PartnerCallbacks, ALinkWithoutAReferenceCodeAnswersTheLaunchedSale) {
  launched(QStringLiteral("513"));
  handle(link(QStringLiteral("result=true")));
  ASSERT_EQ(restCommits.size(), 1u);
  EXPECT_EQ(restCommits[0].first, QStringLiteral("513"));
}

TEST_F(PartnerCallbacks, WithoutALaunchedSaleASuccessIsReportedAndAFailureKeepsTheBasket) {
  handle(link(QStringLiteral("result=true")));
  EXPECT_TRUE(restCommits.empty());
  EXPECT_EQ(toasts, QStringList{QStringLiteral("warn:📌 İşlem Başarılı - Satış Bulunamadı - Ödeme uygulamasından gelen "
                                               "başarılı sonuç bir satışla eşleştirilemedi. Lütfen satışı kontrol edin.")});
  toasts.clear();
  handle(link(QStringLiteral("result=false")));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].isCompletedSale);
  EXPECT_EQ(basketReloads, 1);
  EXPECT_EQ(toasts, QStringList{QStringLiteral("warn:📌 İşlem Başarısız - Kayıt Hatası - İşlem durumu sisteme kaydedilemedi: Sale ID bulunamadı")});
  clock.advance(500);
  EXPECT_EQ(toasts.last(), QStringLiteral("warn:İşlem iptal edildi. Sepetiniz korundu."));
}

TEST_F(PartnerCallbacks, APendingCollectionIsKeptUntilItsConfirmationWentThrough) {
  CurrentCollectionPaymentStore store(settings);
  ASSERT_TRUE(awaitTask(store.setPendingCollectionId(QStringLiteral("42"))));
  // Another collection's link: ignored, the pending id stays.
  handle(link(QStringLiteral("result=true&basketReferenceCode=c-43")));
  EXPECT_TRUE(collections.empty());
  EXPECT_EQ(hides, 0);
  // The confirmation fails: the id stays for the next return.
  commitFails = true;
  handle(link(QStringLiteral("result=true&basketReferenceCode=c-42")));
  EXPECT_EQ(store.pendingCollectionId(), QStringLiteral("42"));
  EXPECT_EQ(toasts.last(), QStringLiteral("warn:📌 Tahsilat Başarılı - Kayıt Hatası - Tahsilat sonucu sisteme kaydedilemedi: "
                                          "CollectionPersistentHub not connected, cannot confirm collection."));
  commitFails = false;
  clock.advance(3000);
  handle(link(QStringLiteral("result=true&basketReferenceCode=c-42")));
  ASSERT_EQ(collections.size(), 1u);
  EXPECT_EQ(collections[0], (CommitInvoiceCollectionRequest{QStringLiteral("42"), true}));
  EXPECT_EQ(lookups.last(), QStringLiteral("42")) << "asked by the id the app was opened with";
  EXPECT_FALSE(store.pendingCollectionId());
  EXPECT_EQ(toasts.last(), QStringLiteral("ok:📌 Tahsilat Başarılı - Tahsilat tamamlandı."));
  // Another return for it later (a different link text): not confirmed twice.
  handle(link(QStringLiteral("result=true&reason=again&basketReferenceCode=c-42")));
  EXPECT_EQ(collections.size(), 1u);
}

TEST_F(PartnerCallbacks, ACollectionWhoseRecordWasLostIsConfirmedOnlyAsTheBackEndKnowsIt) {
  handle(link(QStringLiteral("result=true&basketReferenceCode=c-42")));
  ASSERT_EQ(collections.size(), 1u);
  EXPECT_EQ(collections[0], (CommitInvoiceCollectionRequest{QStringLiteral("42"), true}));

  partnerStatus = {PartnerPaymentStatus::Kind::unknown, {}};
  handle(link(QStringLiteral("result=true&basketReferenceCode=c-44")));
  handle(link(QStringLiteral("result=true&basketReferenceCode=c-")));
  EXPECT_EQ(collections.size(), 1u);
  EXPECT_EQ(toasts.count(QStringLiteral("warn:📌 Tahsilat Durumu Belirsiz - Tahsilat kaydı sisteme aktarılamadı, lütfen "
                                        "tahsilat durumunu manuel kontrol edin.")),
            2);
  EXPECT_TRUE(restCommits.empty());
}

TEST_F(PartnerCallbacks, APendingRefundTakesTheLinkWhateverItsCode) {
  pendingCancel = QStringLiteral("900");
  launched(QStringLiteral("514"));
  handle(link(QStringLiteral("result=true&basketReferenceCode=514")));
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(cancels[0], std::make_pair(QStringLiteral("900"), true));
  EXPECT_TRUE(restCommits.empty());
  EXPECT_EQ(toasts.last(), QStringLiteral("ok:📌 İade Başarılı - İade işlemi başarıyla tamamlandı."));
}


// ------------------------------------------------ an answer after the wait

class PartnerLateAnswers : public PartnerCallbacks {
 protected:
  // The sale of basket-A for ₺25,50 that the partner keeps pending until
  // the cashier ends its wait: booked not paid, and watched.
  void endedUnpaid(const QString& saleId) {
    restCommits.clear();
    PartnerPaymentRecord record;
    record.saleId = saleId;
    record.action = QStringLiteral("payment");
    record.launchedAt = clock.now();
    record.basketId = QStringLiteral("basket-A");
    record.amount = 25.5;
    ASSERT_TRUE(awaitTask(records->write(record)));
    partnerStatus = {PartnerPaymentStatus::Kind::unknown, {}};
    clock.advance(PartnerPaymentCallbacks::kWaitEndableMs);
    ASSERT_EQ(awaitTask(callbacks->endWaitingSale(saleId)).kind, Settlement::committed);
    ASSERT_EQ(restCommits.size(), 1u);
    ASSERT_EQ(restCommits[0], std::pair(saleId, false));
    ASSERT_EQ(callbacks->latePayments().size(), 1u);
    ASSERT_EQ(callbacks->latePayments()[0].stage, PartnerLatePayment::Stage::watching);
    toasts.clear();
    basket.clear();
    lookups.clear();
    outcomes.clear();
  }
  void restart() {
    callbacks.reset();
    callbacks = std::make_unique<PartnerPaymentCallbacks>(services());
    awaitTask(callbacks->recoverPending());
  }
  std::optional<PartnerLatePayment::Stage> stageOf(const QString& saleId) const {
    const auto entry = late->find(saleId);
    return entry ? std::optional(entry->stage) : std::nullopt;
  }
};

// The app finishes a sale just after the cashier ended its wait: its return
// link, the partner service at the next check, or at the check of a till
// started again, reports it paid. It is kept (not a log line), the cashier
// is shown which sale and what amount at once, and the refund chosen opens
// the partner's refund link for that sale; once the partner service reports
// it refunded it is gone. Nothing was booked paid or charged again.
TEST_F(PartnerLateAnswers, APaymentTakenAfterTheWaitEndedIsShownAndRefunded) {
  enum class Way { returnLink, nextCheck, restartedTill };
  int n = 0;
  for (const Way way : {Way::returnLink, Way::nextCheck, Way::restartedTill}) {
    SCOPED_TRACE(int(way));
    const QString saleId = QStringLiteral("81%1").arg(n++);
    restCommits.clear();
    notices.clear();
    refundLinks.clear();
    endedUnpaid(saleId);
    lateChoice = LatePaymentChoice::refund;

    partnerStatus = {PartnerPaymentStatus::Kind::paid, {}};
    switch (way) {
      case Way::returnLink:
        handle(link(QStringLiteral("result=true&basketReferenceCode=") + saleId));
        break;
      case Way::nextCheck:
        clock.advance(callbacks->recheckDueInMs());
        break;
      case Way::restartedTill:
        restart();
        break;
    }
    ASSERT_TRUE(testing::waitUntil([&] { return notices.size() == 1u; }));
    EXPECT_EQ(notices[0].saleId, saleId);
    EXPECT_DOUBLE_EQ(notices[0].amount, 25.5);
    EXPECT_FALSE(notices[0].bookable) << "the basket is not on the screen";
    ASSERT_TRUE(testing::waitUntil([&] { return refundLinks.size() == 1u; }));
    EXPECT_EQ(refundLinks[0], saleId);
    EXPECT_EQ(stageOf(saleId), PartnerLatePayment::Stage::refunding);
    EXPECT_TRUE(callbacks->recheckScheduled());

    // The app returns from the refund; the partner service has it cancelled.
    clock.advance(PartnerPaymentCallbacks::kDuplicateWindowMs);
    partnerStatus = {PartnerPaymentStatus::Kind::cancelled, QStringLiteral("İade edildi")};
    handle(link(QStringLiteral("result=true&basketReferenceCode=") + saleId));
    EXPECT_FALSE(stageOf(saleId)) << "a refunded payment is kept";
    EXPECT_TRUE(toasts.contains(QStringLiteral("ok:Geç gelen ₺25,50 ödeme müşteriye iade edildi."))) << toasts.join('|').toStdString();
    EXPECT_EQ(restCommits.size(), 1u) << "the sale booked not paid was committed again";
    EXPECT_TRUE(basket.isEmpty());
    EXPECT_EQ(notices.size(), 1u);
  }
}

// On the screen, unpaid, the basket takes the late payment as its own: a
// sale of the basket is started and committed paid, once. The till ended
// between the two finishes the commit when it starts again, without a
// second sale or a second question.
TEST_F(PartnerLateAnswers, APaymentTakenAfterTheWaitEndedIsBookedOnItsBasketOnceAcrossARestart) {
  endedUnpaid(QStringLiteral("820"));
  shownBasket = QStringLiteral("basket-A");
  payable = true;
  lateChoice = LatePaymentChoice::bookOnBasket;
  bookingCommitFails = true;
  partnerStatus = {PartnerPaymentStatus::Kind::paid, {}};
  EXPECT_TRUE(callbacks->latePaymentHolds(QStringLiteral("basket-A")) == false) << "only watched yet";
  awaitTask(callbacks->recoverPending());
  ASSERT_TRUE(testing::waitUntil([&] { return stageOf(QStringLiteral("820")) == PartnerLatePayment::Stage::booking; }));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].bookable);
  EXPECT_EQ(bookingStarts, QStringList{QStringLiteral("basket-A:25.5")});
  EXPECT_EQ(late->find(QStringLiteral("820"))->bookingSaleId, QStringLiteral("900"));
  EXPECT_TRUE(callbacks->latePaymentHolds(QStringLiteral("basket-A"))) << "the basket is not free to be paid again";
  EXPECT_FALSE(callbacks->latePaymentHolds(QStringLiteral("basket-B")));
  EXPECT_TRUE(toasts.contains(QStringLiteral("warn:") + l10n::partner::lateBookFailed()));

  bookingCommitFails = false;
  restart();
  ASSERT_TRUE(testing::waitUntil([&] { return !stageOf(QStringLiteral("820")).has_value(); }));
  EXPECT_EQ(bookingCommits, QStringList{QStringLiteral("900")});
  EXPECT_EQ(bookingStarts.size(), 1) << "a second sale of the basket was started";
  EXPECT_EQ(notices.size(), 1u) << "asked again after the choice";
  EXPECT_TRUE(basket.contains(QStringLiteral("paid:900")));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].isSuccessPayment);
  EXPECT_EQ(afterSale, 1);
  EXPECT_TRUE(toasts.contains(QStringLiteral("ok:Geç gelen ₺25,50 ödeme sepetin ödemesi olarak kaydedildi.")));
  EXPECT_EQ(restCommits.size(), 1u) << "the sale booked not paid stays so";
}

// What the partner service says of a watched sale: nothing taken ends the
// watch quietly; a success link it does not confirm is told to the cashier
// and the sale stays watched; no answer changes nothing. A refund whose link
// does not open, or that the app did not make, puts the payment back before
// the cashier.
TEST_F(PartnerLateAnswers, OnlyThePartnerServicesWordEndsTheWatchAndAFailedRefundIsOfferedAgain) {
  using Kind = PartnerPaymentStatus::Kind;
  const struct {
    const char* name;
    Kind partner;
    bool link;
    std::optional<PartnerLatePayment::Stage> after;
    QString toast;
  } cases[] = {
      {"cancelled at the partner", Kind::cancelled, false, std::nullopt, {}},
      {"a success link not confirmed", Kind::pending, true, PartnerLatePayment::Stage::watching,
       QStringLiteral("warn:") + l10n::partner::latePaymentUnverified()},
      {"the back-end out of reach", Kind::unreachable, false, PartnerLatePayment::Stage::watching, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString saleId = QStringLiteral("83%1").arg(n++);
    restCommits.clear();
    endedUnpaid(saleId);
    partnerStatus = {c.partner, {}};
    if (c.link) {
      handle(link(QStringLiteral("result=true&basketReferenceCode=") + saleId));
    } else {
      awaitTask(callbacks->recoverPending());
    }
    testing::drainEvents();
    EXPECT_EQ(stageOf(saleId), c.after);
    EXPECT_EQ(toasts, c.toast.isEmpty() ? QStringList{} : QStringList{c.toast});
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(restCommits.size(), 1u);
    if (c.after) ASSERT_TRUE(awaitTask(late->clear(saleId)));
  }

  endedUnpaid(QStringLiteral("840"));
  partnerStatus = {Kind::paid, {}};
  lateChoice = LatePaymentChoice::refund;
  refundLinkFails = true;
  awaitTask(callbacks->recoverPending());
  ASSERT_TRUE(testing::waitUntil([&] { return toasts.contains(QStringLiteral("warn:") + l10n::partner::lateRefundLinkFailed()); }));
  EXPECT_EQ(stageOf(QStringLiteral("840")), PartnerLatePayment::Stage::paid);
  EXPECT_TRUE(callbacks->latePaymentHolds(QStringLiteral("basket-A")));
  // Offered again at the next check; this time the link opens, but the app
  // returns without refunding.
  refundLinkFails = false;
  clock.advance(callbacks->recheckDueInMs());
  ASSERT_TRUE(testing::waitUntil([&] { return refundLinks.size() == 1u; }));
  EXPECT_EQ(notices.size(), 2u);
  lateChoice = LatePaymentChoice::later;
  handle(link(QStringLiteral("result=false&reason=Vazge%C3%A7ildi&basketReferenceCode=840")));
  EXPECT_EQ(stageOf(QStringLiteral("840")), PartnerLatePayment::Stage::paid);
  ASSERT_TRUE(testing::waitUntil([&] { return notices.size() == 3u; })) << "the payment was not put before the cashier again";
}

}  // namespace
}  // namespace oklavo
