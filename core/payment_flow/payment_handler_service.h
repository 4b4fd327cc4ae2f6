#pragma once
// Take payment: what the payment screens (and a master till, for a payment a
// linked till sent it) call once the cashier confirmed a payment. It checks
// the preconditions, starts the sale of the current basket on the back-end
// (over REST or the sales hub, as the channel policy says) and takes the
// money by the road the sales point is set up for: the terminal app on this
// device, the partner payment app, or no device at all. A linked till that
// reaches its master directly hands the whole payment to the master.
//
// One payment runs at a time: a second call while one is still running
// starts nothing and answers false. No payment of a basket starts while an
// earlier payment of that basket on this till is not settled (whatever road
// took it; an earlier partner payment that names no basket counts for every
// basket): the earlier one is checked first, and the new one goes on only
// once it ended unpaid. One that stays open past its bound can be ended by
// the cashier (see `askToEndEarlierPayment`).
//
// The process-wide payment loading state (a flag and the wake lock) is true
// while a payment started here waits for an outside party; whoever sees that
// payment end calls `hidePaymentLoading`.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/enum/payment_type.h"
#include "core/enum/pos_integration_type.h"
#include "core/payment_flow/payment_channel_policy.h"
#include "core/payment_flow/payment_flow_ports.h"
#include "core/utils/clock.h"

namespace oklavo {

class PaymentWithoutDevice;
class PaymentWakeLock;

// A rule of the payment itself was broken (a short cash amount, a basket
// already paid); no alert beyond what the flow showed.
class PaymentStateError : public std::logic_error {
 public:
  explicit PaymentStateError(const QString& message) : std::logic_error(message.toStdString()) {}
};

// StartSale got no answer in time.
class PaymentTimeoutError : public std::runtime_error {
 public:
  explicit PaymentTimeoutError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct PaymentRequest {
  std::optional<QString> customerId;
  PaymentType paymentType = PaymentType::cash;
  double totalAmount = 0;
  std::optional<double> cashAmount;
  std::optional<double> changeAmount;
  std::optional<QStringList> lineIds;
  std::optional<std::vector<PartialPaymentPart>> partialParts;
  bool showProcessingOverlay = true;
  // Told the id of the sale this payment started on the back-end, once it
  // is known (a sale started over REST; one started over the sales hub is
  // named by its SaleStarted answer, `ActiveSaleIdHolder`).
  std::function<void(const QString& saleId)> onSaleStarted;
};

// What the stale terminal record check found.
struct StaleRecordCheck {
  std::optional<QString> busyCode;
  bool finalized = false;
  // finalized: the terminal's answer was a successful payment.
  bool paid = false;
  // What the cashier is told while the terminal reports `busyCode`.
  static QString busyText(const QString& code);
};

// What settling the earlier payments of this till found before another one
// starts.
struct EarlierPaymentCheck {
  enum class Kind {
    settled,      // none is open any more and no money of this basket was taken
    settledPaid,  // an earlier payment turned out paid: the basket was updated
    stillOpen,    // one is still waiting for its outcome
    // the app took a payment after the basket's sale was booked not paid,
    // and the cashier has not dealt with it yet
    latePaymentTaken,
  };
  Kind kind = Kind::settled;
  // stillOpen: the oldest payment still waiting, when it is known: its sale,
  // when it started, its amount in lira (0: not known), and from when the
  // cashier may end the wait (invalid: never, such as a commit that is
  // still being sent).
  std::optional<QString> saleId;
  QDateTime startedAt;
  double amount = 0;
  QDateTime endableAt;
};

struct PaymentHandlerDeps {
  std::function<bool()> isOffline;
  // The customer invoice-information guard, given whether the calling
  // screen is still shown; unset passes.
  std::function<QCoro::Task<bool>(std::function<bool()> mounted)> invoiceInfoComplete;
  // Slave mode is on and the master is reached directly (not over the relay).
  std::function<bool()> slaveOverLocalNetwork;
  std::function<PaymentChannelInputs()> channel;
  std::function<std::shared_ptr<PaymentBasket>()> basket;
  std::shared_ptr<PaymentFlowUi> ui;
  // The sales hub: registers its handlers (connecting when needed) and sends
  // a StartSale record.
  std::function<QCoro::Task<void>()> salesHubInitialize;
  std::function<QCoro::Task<void>(Json startSaleRecord)> salesHubStartSale;
  // The terminal gateway of an integration; unset: the installed ones.
  std::function<std::shared_ptr<const PaymentDeviceGateway>(PosIntegrationType)> gatewayFor;
  std::shared_ptr<PartnerPaymentLauncher> partnerApp;
  std::shared_ptr<LocalDevicePaymentRunner> localDevice;
  std::function<std::shared_ptr<PaymentWithoutDevice>()> withoutDevice;
  // Whether a valid pending terminal record exists, and the recovery's
  // silent check of it; unset: no record.
  std::function<bool()> hasPendingDeviceRecord;
  std::function<QCoro::Task<StaleRecordCheck>()> checkStaleDeviceRecord;
  // The earlier payments of this till whose outcome is not settled (the
  // partner app's sale records): whether one is open, known at once from
  // the durable records, and settling them (asking the back-end and the
  // partner service) before another payment starts. Unset: none.
  // Both are given the basket being paid: only its own earlier payments
  // (and those of no known basket) hold it back.
  std::function<bool(const std::optional<QString>& basketId)> hasOpenEarlierPayment;
  std::function<QCoro::Task<EarlierPaymentCheck>(std::optional<QString> basketId)> settleEarlierPayments;
  // The way out of an earlier payment that stays open past its bound: the
  // cashier is asked (true: end the wait), then the payment's outcome is
  // asked for once more and, unless it was paid, the sale is booked not paid.
  // Unset: the cashier is only told.
  std::function<QCoro::Task<bool>(QString message)> askToEndEarlierPayment;
  std::function<QCoro::Task<EarlierPaymentCheck>(QString saleId)> endEarlierPayment;
  std::shared_ptr<MasterTillPayment> master;
  std::shared_ptr<PaymentErrorReports> reports;
  Clock* clock = nullptr;
};

class PaymentHandlerService : public std::enable_shared_from_this<PaymentHandlerService> {
 public:
  static constexpr int kSnackBarMs = 2000;

  explicit PaymentHandlerService(PaymentHandlerDeps deps);

  // `mounted`: whether the calling screen is still there (unset: always).
  // False: a guard stopped the payment before StartSale, a second call came
  // while one ran, or the master till refused it. True: the sale was started
  // and handed on. Fails after the message for a failed StartSale or step,
  // a split payment without parts and a short cash amount.
  QCoro::Task<bool> handlePayment(std::function<bool()> mounted, PaymentRequest request);

  bool paymentInFlight() const { return inFlight_; }

  // Opens the partner payment app for a sale or a collection without a
  // screen (the sales and collection hub pushes).
  QCoro::Task<void> launchPaymentAppWithoutContext(QString id);
  QCoro::Task<void> launchLocalDevicePaymentWithoutContext(LocalDevicePaymentRunner::Sale sale);
  QCoro::Task<void> launchLocalDeviceCollectionWithoutContext(std::shared_ptr<const PaymentDeviceGateway> gateway,
                                                              QString collectionId, double amount);

  // Process-wide loading state.
  static bool paymentLoadingActive();
  static bool masterPaymentInFlight();
  // Releases the wake lock (not awaited) and clears the flag; no alert is
  // closed (the loading state shows none).
  static void hidePaymentLoading();
  static void showPaymentLoading();
  // The wake lock the loading state holds (the logging one by default).
  static void setWakeLock(std::shared_ptr<PaymentWakeLock> wakeLock);
  static void resetForTesting();

  // "Parçalı" for several parts, else the type's label.
  static QString paymentLabel(const std::vector<PartialPaymentPart>& parts);
  static std::vector<SalePlannedPayment> plannedPayments(const std::vector<PartialPaymentPart>& parts,
                                                         std::optional<double> cashAmount);

 private:
  QCoro::Task<bool> run(std::function<bool()> mounted, PaymentRequest request);
  QCoro::Task<bool> takePayment(std::function<bool()> mounted, PaymentRequest request, PaymentChannelRules rules,
                                std::shared_ptr<PaymentBasket> basket, qint64 startedMs);
  QCoro::Task<bool> payOnMaster(PaymentRequest request, std::shared_ptr<PaymentBasket> basket);
  QCoro::Task<StaleRecordCheck> recoverStaleRecord(bool mayShowWaiting);
  // Settles the open earlier payments while the check alert shows; true when
  // this payment may go on.
  QCoro::Task<bool> earlierPaymentsSettled(bool mayShowWaiting, std::optional<QString> basketId);
  // The earlier payment is still open and this payment does not go on: the
  // cashier is told, and past its bound offered to end the wait.
  QCoro::Task<void> earlierPaymentStillOpen(EarlierPaymentCheck found, bool mayShowWaiting);
  QCoro::Task<void> startSaleViaHub(PaymentRequest request, std::vector<PartialPaymentPart> parts,
                                    std::shared_ptr<PaymentBasket> basket);
  QCoro::Task<StartedSale> startSaleViaRest(PaymentRequest request, std::vector<PartialPaymentPart> parts,
                                            std::shared_ptr<PaymentBasket> basket);
  std::vector<PartialPaymentPart> resolveParts(const PaymentRequest& request) const;
  void validateCash(const std::vector<PartialPaymentPart>& parts, std::optional<double> cash, bool mounted) const;
  // The message of a failure of a started payment; none for a program error
  // or an error that passes untouched.
  QCoro::Task<void> handleFailure(std::exception_ptr failure, bool hubRoad, std::shared_ptr<PaymentBasket> basket,
                                  qint64 startedMs);
  std::shared_ptr<const PaymentDeviceGateway> gatewayFor(PosIntegrationType integration) const;
  Clock& clock() const;

  PaymentHandlerDeps deps_;
  bool inFlight_ = false;
};

}  // namespace oklavo
