#pragma once
// The partner payment app's return links, for the life of the process, and
// the settlement of the sales handed to the app.
//
// A return link is taken up only for an operation this till launched: a
// sale with a durable partner record, the collection whose pending id is
// stored, or the refund the cancel flow waits for. A link naming another sale
// or collection is logged and ignored; a malformed link (unknown or repeated
// parameters) too. Nothing is marked paid on the word of a link alone: the
// back-end is asked what the partner service reported, and a success it does
// not confirm keeps the record for a later check. The record is removed only
// after the outcome was committed, so a till ended at any step finishes the
// sale when it runs again (`recoverPending`), committing it exactly once: a
// sale the back-end already holds as completed or failed is not committed a
// second time.
//
// The same link within 3 s is handled once (the clock is injectable).
//
// No record waits for ever: while any record is open it is checked again
// every minute (on the injectable timers), at start-up and resume, and when
// the cashier asks to pay again (`settleEarlierSale`, the take-payment
// flow's check). A commit that did not reach the back-end (or a return link
// the back-end could not confirm while out of reach) is tried again soon,
// 2 s after the failure, 4 s after the next and then every 5 s, until the
// back-end acknowledges it (so an outage is booked within seconds of the
// back-end's return, however long it lasted), or
// refuses it for good (a 4xx answer: the record is dropped and the cashier
// told). What the cashier reads of such a failure is Turkish text of this
// till, never an exception's. No bound decides for the cashier: a payment
// the partner service holds as pending, or has not seen yet, stays until the
// partner side ends it (paid, failed or cancelled there), or until the
// cashier ends the wait once it has stayed open ten minutes after its launch
// (`endWaitingSale`): the partner service is asked once more, and unless it
// reports the payment taken the sale is committed as not paid.
//
// The app may still take the money after that. Such a sale is watched
// (`PartnerLatePaymentStore`): its return link, or the partner service asked
// at each check of the open records, that reports it paid after all keeps
// the payment and shows it to the cashier at once (the sale, its amount),
// again at each check and each press of pay on its basket until it is dealt
// with: refunded through the partner's refund link, or, while its basket is
// still unpaid on the screen, booked as that basket's payment.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/partner_payment/partner_late_payment.h"
#include "core/partner_payment/partner_payment_record.h"
#include "core/partner_payment/partner_payment_status.h"
#include "core/payment_device/commit_sale.h"
#include "core/payment_device/recovery_route_calls.h"
#include "core/service/payment_service.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"

namespace oklavo {

class CacheService;
class DeepLinkSource;
class PartnerReturnLink;

// A sale outcome published to the screens.
struct PartnerSaleOutcome {
  bool isCompletedSale = true;
  bool isSuccessPayment = false;
  std::optional<QString> saleId;
};

// A payment the app took after its sale was booked not paid, as the
// cashier is shown it.
struct LatePaymentNotice {
  QString saleId;
  double amount = 0;
  // Whether it may be booked as its basket's payment (the basket is on
  // screen, unpaid, for that amount).
  bool bookable = false;
};
enum class LatePaymentChoice { refund, bookOnBasket, later };

struct PartnerCallbackServices {
  // The product's web host the return link must carry.
  QString webHost;
  std::shared_ptr<CacheService> settings;
  std::shared_ptr<PartnerPaymentRecordStore> records;

  // The take-payment flow's loading state: ends it (wake lock, flag, overlay).
  std::function<void()> hidePaymentLoading;
  std::function<bool()> isStandalone;
  std::function<bool()> hubsBypassed;

  // The back-end.
  std::function<QCoro::Task<SaleBackendStatus>(QString)> saleStatus;
  std::function<QCoro::Task<PartnerPaymentStatus>(QString)> partnerStatus;
  // POST /App/Sale/CommitSale {saleId, isSuccessPayment}; raises on failure.
  std::function<QCoro::Task<void>(bool, QString)> commitSaleOverRest;
  // ConfirmSale on the sales hub; raises when it could not be sent.
  std::function<QCoro::Task<void>(CommitSaleRequest)> confirmSaleOnHub;
  std::function<QCoro::Task<void>(CommitInvoiceCollectionRequest)> commitCollectionOverRest;
  std::function<QCoro::Task<void>(CommitInvoiceCollectionRequest)> confirmCollectionOnHub;

  // The basket engine.
  std::function<std::optional<QString>()> stateSaleId;
  std::function<std::optional<QString>()> correlationId;
  // The basket the till shows now; unset or none: not known. The outcome of
  // a sale started for another basket leaves the shown basket as it is.
  std::function<std::optional<QString>()> shownBasketId;
  std::function<void(QString)> basketPaymentSucceeded;
  std::function<void(QString, QString)> basketPaymentFailed;
  std::function<QCoro::Task<void>()> reloadActiveBasket;
  std::function<QCoro::Task<void>()> reloadProducts;

  // The sale outcome notifier and the after-sale actions.
  std::function<void(PartnerSaleOutcome)> notifySaleConfirmed;
  std::function<QCoro::Task<void>()> runOnSaleSuccess;

  // The refund waiting for the partner app.
  std::function<QCoro::Task<std::optional<QString>>()> pendingCancelSaleId;
  std::function<QCoro::Task<void>(bool, QString, QString)> handleCancelCallback;

  std::function<void(const QString&)> successToast;
  std::function<void(const QString&)> warningToast;

  // The sales booked not paid that the app may still take.
  std::shared_ptr<PartnerLatePaymentStore> latePayments;
  // Shows the cashier a payment taken after all and answers the choice;
  // `later` also when the notice went away unanswered.
  std::function<QCoro::Task<LatePaymentChoice>(LatePaymentNotice)> askAboutLatePayment;
  // Opens the partner's refund link for the sale; raises when it could not.
  std::function<QCoro::Task<void>(QString)> openRefundLink;
  // Whether the basket is on screen, unpaid and not being paid, for that amount.
  std::function<bool(const QString& basketId, double amount)> basketPayable;
  // Starts a sale of the shown basket for the amount, without opening the
  // app; answers its id, raises when it could not.
  std::function<QCoro::Task<QString>(QString basketId, double amount)> startBookingSale;
  // Commits that sale as paid on the cashier's word; raises unless booked.
  std::function<QCoro::Task<void>(QString saleId)> commitBookingSale;

  Clock* clock = nullptr;
  TimerSource* timers = nullptr;
};

class PartnerPaymentCallbacks : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kDuplicateWindowMs = 3000;
  static constexpr qint64 kFailureToastDelayMs = 500;
  // How often an open record is checked again.
  static constexpr qint64 kRecheckMs = 60 * 1000;
  // The first check after a commit that did not go through; each further
  // failure doubles it, up to `kCommitRetryMaxMs`.
  static constexpr qint64 kCommitRetryFirstMs = 2000;
  static constexpr qint64 kCommitRetryMaxMs = 5000;
  // How long after its launch a sale still open at the partner service may
  // be ended by the cashier.
  static constexpr qint64 kWaitEndableMs = 10 * 60 * 1000;

  // How a settlement of the partner record ended.
  enum class Settlement {
    noRecord,          // nothing to settle
    committed,         // the outcome was committed now
    alreadyCommitted,  // the back-end held the sale as settled: record removed, nothing sent
    unverified,        // a success the back-end does not confirm: record kept
    waiting,           // the partner app has not reported yet: record kept
    commitFailed,      // the commit did not go through: record kept
    refused,           // the back-end refused the commit for good: record removed
  };
  struct SettlementResult {
    Settlement kind = Settlement::noRecord;
    QString saleId;
    // The basket the sale was started for, when its record says.
    QString basketId;
    bool isSuccess = false;
    QString reason;
    // The failure, for the log.
    QString error;
    // The failure as the cashier reads it.
    QString shownError;
    // Kept open because the back-end could not tell the partner service's
    // word: asked again as soon as a failed commit.
    bool backendUnreachable = false;
  };

  explicit PartnerPaymentCallbacks(PartnerCallbackServices services, QObject* parent = nullptr);

  // Handles the links that came before anyone listened, then the link the
  // till was started with. Later links reach `handleUri` through whoever
  // follows the source (the start-up wiring).
  QCoro::Task<void> handleStartupLinks(DeepLinkSource& source);
  // Handles one link; never throws.
  QCoro::Task<void> handleUri(QString link, QString source);

  // Settles every stored partner record, oldest first, without a return link (start-up,
  // resume) and shows its outcome when it was committed.
  QCoro::Task<SettlementResult> recoverPending();
  // How many `recoverPending` runs have finished.
  int completedRecoveries() const { return completedRecoveries_; }

  // Settles the earlier sale `saleId` before another payment of its basket
  // starts, and shows its outcome when it was committed. A sale without a
  // record on this till was never handed to the app by it: the back-end's
  // word decides (settled there, or paid, refused or never seen by the
  // partner service; never seen is committed as failed). `waiting` when
  // it is still open.
  QCoro::Task<SettlementResult> settleEarlierSale(QString saleId);
  // The cashier ends the wait for the open sale `saleId`: only a record
  // launched at least `kWaitEndableMs` ago and not yet committing. The back-
  // end and the partner service are asked once more; a payment they report
  // taken (or refused) is settled as such, any other answer (still pending,
  // never seen, or the partner service out of reach) is committed as not
  // paid. `waiting` when the record may not be ended yet.
  QCoro::Task<SettlementResult> endWaitingSale(QString saleId);
  // From when the cashier may end the wait for the record; invalid when
  // never (its outcome is known and being committed).
  QDateTime waitEndableAt(const PartnerPaymentRecord& record) const;
  // The sales whose partner records are open, oldest first.
  QStringList openSaleIds() const;
  // The payments taken after their sale was booked not paid, and the sales
  // still watched for one, oldest first.
  std::vector<PartnerLatePayment> latePayments() const;
  // Whether one taken after all, of the basket (or of no known basket),
  // waits for the cashier.
  bool latePaymentHolds(const std::optional<QString>& basketId) const;
  // Shows the cashier each payment taken after all that has not been dealt
  // with and does what the cashier chose; one at a time (a call while the
  // cashier is asked waits for it).
  QCoro::Task<void> offerLatePayments();
  // Whether a re-check of the open records is scheduled.
  bool recheckScheduled() const { return recheck_.isActive(); }
  // Milliseconds until the scheduled re-check, or -1 without one.
  qint64 recheckDueInMs() const;

  // Texts of the result report ("📌 <title> - <message>"), for tests.
  Q_SIGNAL void reported(const QString& title, const QString& message, bool success);
  // A link was taken up by a handler or refused; for tests and the log.
  Q_SIGNAL void linkHandled(const QString& link, bool taken);
  Q_SIGNAL void settled(int kind, const QString& saleId, bool isSuccess);
  // A payment taken after its sale was booked not paid became known, or
  // one was dealt with (`stage` a `PartnerLatePayment::Stage`, -1: gone).
  Q_SIGNAL void latePaymentChanged(const QString& saleId, int stage);

 private:
  struct LinkOutcome {
    bool isSuccess = false;
    QString reason;
  };

  QCoro::Task<bool> handleCollection(const PartnerReturnLink& callback);
  QCoro::Task<bool> handleOrphanCollection(const PartnerReturnLink& callback);
  QCoro::Task<bool> handleCancel(const PartnerReturnLink& callback);
  QCoro::Task<void> handleSale(const PartnerReturnLink& callback);
  QCoro::Task<void> handleMissingSaleId(const PartnerReturnLink& callback);
  QCoro::Task<void> confirmCollection(CommitInvoiceCollectionRequest request);
  QCoro::Task<void> refreshBasketAndProducts(QString reason, bool reloadProducts);

  QCoro::Task<SettlementResult> recoverPendingOnce();
  // `settle` and, for a committed outcome, what the cashier sees of it.
  // `endWait`: the cashier ends the wait (`endWaitingSale`); no toast, the
  // payment flow tells the cashier.
  QCoro::Task<SettlementResult> settleAndShow(QString saleId, bool endWait = false);
  QCoro::Task<SettlementResult> settleWithoutRecord(QString saleId);
  // Starts the next re-check when records are open and none is scheduled
  // sooner: after a failed commit by the back-off, else after `kRecheckMs`.
  void scheduleRecheck();
  qint64 nextCheckDelayMs() const;
  // Counts the settlements in a row that the back-end did not answer.
  void noteSettlement(const SettlementResult& result);
  QCoro::Task<SettlementResult> settle(QString saleId, std::optional<LinkOutcome> link, bool endWait = false);
  QCoro::Task<SettlementResult> settleOnce(PartnerPaymentRecord record, std::optional<LinkOutcome> link, bool endWait);
  QCoro::Task<void> commitOutcome(QString saleId, bool isSuccess);
  QCoro::Task<void> showSaleOutcome(SettlementResult result, QString reason, bool fromLink);
  // Tells the shown basket the sale's outcome, unless the sale was started
  // for another basket.
  void tellShownBasket(const SettlementResult& result, const QString& reason);

  // The late answers: a return link for a watched sale, the partner
  // service's word on each one at a check.
  QCoro::Task<bool> handleLateAnswer(const PartnerReturnLink& callback);
  QCoro::Task<void> checkLatePayments();
  QCoro::Task<void> applyLateStatus(PartnerLatePayment entry, PartnerPaymentStatus status, std::optional<bool> linkSaysPaid);
  QCoro::Task<void> resumeBooking(PartnerLatePayment entry);
  QCoro::Task<void> bookLatePayment(PartnerLatePayment entry);
  QCoro::Task<void> refundLatePayment(PartnerLatePayment entry);
  QCoro::Task<void> writeLate(PartnerLatePayment entry);
  QCoro::Task<void> clearLate(QString saleId);
  void offerLatePaymentsSoon();

  void report(const QString& title, const QString& message, const Json& payload, bool success);
  bool wasRecentlyHandled(const QString& link) const;
  void remember(const QString& link);

  PartnerCallbackServices s_;
  Clock& clock_;
  TimerSource& timers_;
  QString lastLink_;
  qint64 lastLinkAtMs_ = 0;
  bool hasLastLink_ = false;
  // The settlement under way; a second one waits for it (a return link that
  // comes while recovery runs is settled after it, with the link's word).
  std::shared_ptr<Completer<bool>> settling_;
  int completedRecoveries_ = 0;
  TimerHandle recheck_;
  qint64 recheckDueMs_ = 0;
  int failedCommitsInRow_ = 0;
  bool collectionInFlight_ = false;
  // The cashier is being asked about a late payment; a second offer waits.
  std::shared_ptr<Completer<bool>> offering_;
  // Collections this process confirmed (the newest 20): a later link for one
  // of them is not confirmed again.
  QStringList confirmedCollections_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo
