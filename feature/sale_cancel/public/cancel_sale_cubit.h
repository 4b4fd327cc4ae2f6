#pragma once
// The one state holder of sale cancellation and refund ("iade") of the
// process. Screens listen to its state, show the message of `error` and then
// call `reset`.
//
// It picks one of five routes from the client type and the sales point's
// POS integration: the PAVO or KPay terminal app on this device (a KPay sale
// paid only in cash or on open account needs no terminal), the partner
// payment app by its cancellation link, the back-end directly (a deviceless
// KPay refund from an external device), or the sales hub, which hands the
// request to the POS till of the sales point. It remembers the sales whose
// cancel it committed itself, so that the back-end's echo of that commit is
// not taken for a new request.

#include <QCoroTask>
#include <QSet>
#include <set>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "core/config/client_type.h"
#include "core/enum/payment_type.h"
#include "core/enum/pos_integration_type.h"
#include "core/utils/clock.h"
#include "feature/sale_cancel/public/sale_cancel_ports.h"

#include "core/utils/base_cubit.h"

class QObject;

namespace oklavo {

// Nothing in progress.
struct CancelSaleIdle {
  bool operator==(const CancelSaleIdle&) const = default;
};
// This till started a cancel of the sale and awaits its outcome.
struct CancelSaleCommitting {
  QString saleId;
  bool operator==(const CancelSaleCommitting&) const = default;
};
// The sale is cancelled; idle follows shortly.
struct CancelSaleCancelled {
  QString saleId;
  bool operator==(const CancelSaleCancelled&) const = default;
};
// The cancel did not happen and the sale stays valid; idle follows shortly.
struct CancelSaleNotCancelled {
  QString message;
  bool operator==(const CancelSaleNotCancelled&) const = default;
};
// The cancel failed; the message is for the user. It stays until `reset` or
// the next state.
struct CancelSaleError {
  QString message;
  bool operator==(const CancelSaleError&) const = default;
};

// Idle is the initial state.
using CancelSaleState =
    std::variant<CancelSaleIdle, CancelSaleCommitting, CancelSaleCancelled, CancelSaleNotCancelled, CancelSaleError>;

// "CancelSaleState.idle()", "CancelSaleState.committing(saleId: s-1)" and so on, for logs.
QString cancelSaleStateText(const CancelSaleState& state);
// The message of the error state; none for every other state.
std::optional<QString> cancelSaleErrorMessage(const CancelSaleState& state);

// The payment terminal of the sales point's integration.
class PaymentDeviceGateway;
class RefundRequestStore;
struct KPayRefundInfo;

struct CancelSaleDependencies {
  // Absent: a hub that is never connected.
  std::shared_ptr<SaleCancelHub> hub;
  // Absent: every call fails as the back-end being unreachable.
  std::shared_ptr<SaleCancelBackend> backend;
  std::shared_ptr<PartnerCancellationLauncher> partnerApp;
  ClientType clientType = ClientType::ExternalDevice;
  // The sales point's POS integration (tesvo when none is stored).
  std::function<PosIntegrationType()> integrationType;
  // The terminal gateway of an integration; none for tesvo.
  std::function<std::shared_ptr<const PaymentDeviceGateway>(PosIntegrationType)> gatewayFor;
  // True when the commit goes over REST rather than the sales hub.
  std::function<bool()> commitOverRest;
  // The current basket's correlation id.
  std::function<std::optional<QString>()> correlationId;
  // The not-completed warning of an external-device till.
  std::function<void(const QString&)> showWarning;
  // The success alert of a refund this till asked for, when its outcome
  // comes.
  std::function<void(const QString&)> showSuccess;
  // The refunds asked for over the sales hub; kept in memory when none.
  std::shared_ptr<RefundRequestStore> requests;
  // The 300 ms step back to idle; the process default when none.
  TimerSource* timers = nullptr;
};

// The optional details of a cancel request.
struct CancelSaleOptions {
  // The amount to refund (hub route).
  std::optional<double> amount;
  std::optional<QString> invoiceNo;
  std::optional<QString> orderNo;
  std::optional<long long> providerSaleId;
  std::optional<QString> saleNumber;
  std::optional<QString> transactionReference;
};

class CancelSaleCubit : public BaseCubit<CancelSaleState> {
 public:
  explicit CancelSaleCubit(CancelSaleDependencies deps = {}, QObject* parent = nullptr);
  ~CancelSaleCubit() override;

  QString cubitName() const override { return QStringLiteral("CancelSaleCubit"); }

  // Cancels the sale known as `saleId` (the back-end's own reference, when
  // known, is `originalId`) through the route of this till.
  QCoro::Task<void> requestCancel(QString saleId, std::optional<QString> originalId, CancelSaleOptions options = {});
  // Opens the partner app's cancellation link; the outcome comes back
  // through `handleTesvoCancelCallback`.
  QCoro::Task<void> startPosCancelSilently(QString saleId, std::optional<QString> originalId = std::nullopt);
  // Whether a KPay sale is refunded without the terminal (paid only in cash
  // or on open account).
  QCoro::Task<bool> isKPayDevicelessRefund(QString saleId, std::optional<QString> originalId);
  // True once for a sale whose cancel this cubit committed (the hub's echo).
  bool consumeIfCommittedByApp(const QString& saleId);
  // The hub's word on a cancel.
  void notifyCancelled(const QString& saleId, bool isSuccess = true);
  // The partner app's answer, for the pending cancel.
  QCoro::Task<void> handleTesvoCancelCallback(bool isSuccess, QString reason, QString saleId);
  // The sale id of the cancel that awaits the partner app; none without one.
  std::optional<QString> getPendingCancelSaleIdSafe() const;
  // Back to idle.
  void reset();

  // Where this till's refund request over the sales hub stands: none asked
  // for (or its failure reported), sent and not answered, or confirmed.
  enum class RequestStatus { none, open, refunded };
  RequestStatus requestStatus(const QString& saleId, const std::optional<QString>& originalId) const;
  // Asks the back-end about an open request: a sale it holds as cancelled
  // is confirmed (`cancelled` is published), any other answer leaves the
  // request open. The request's status afterwards.
  QCoro::Task<RequestStatus> recheckRequest(QString saleId, std::optional<QString> originalId);
  // True while the `cancelled` being published was announced to the cashier
  // by this cubit (the late outcome of an open request).
  bool outcomeAnnounced() const { return outcomeAnnounced_; }

  // The commit's sale id: the text after the first "-" of `originalId` when
  // that dash is neither first nor last, the trimmed `originalId` otherwise,
  // `saleId` when `originalId` is blank.
  static QString saleIdForCommit(const QString& saleId, const std::optional<QString>& originalId);
  // The user's message for a failure's text.
  static QString mapCancelError(const QString& failure, const QString& partnerLinkHost = QString());

 private:
  struct Pending {
    QString saleId;
    std::optional<QString> originalId;
    quint64 generation = 0;
  };

  QCoro::Task<void> requestCancelViaHub(QString saleId, QString saleRef, std::optional<double> amount);
  QCoro::Task<void> refundDeviceless(QString saleId, std::optional<QString> originalId);
  QCoro::Task<void> commitCancel(QString saleId, std::optional<QString> originalId, bool forceRest = false);
  QCoro::Task<KPayRefundInfo> resolveKPayRefundInfo(QString saleId, std::set<PaymentType> devicelessTypes,
                                                          std::optional<QString> originalId);
  QCoro::Task<void> notifyExternalCancelFailed(QString saleId, std::optional<QString> originalId);
  QCoro::Task<void> notCompletedOutcome(QString saleId, std::optional<QString> originalId, quint64 generation);
  QCoro::Task<void> failureOutcome(QString saleId, std::optional<QString> originalId, quint64 generation,
                                   QString logPrefix, QString failure);
  // How a cancel on a terminal route ended.
  enum class TerminalOutcome { cancelled, notCompleted, failed };
  // Starts a cancel on a terminal route: the generation of its pending
  // record, or none for a sale this till cancelled already (reported
  // cancelled again).
  std::optional<quint64> beginTerminalCancel(const QString& saleId, const std::optional<QString>& originalId,
                                             const QString& terminalName);
  // Clears the pending cancel and tells the user how the terminal route ended.
  QCoro::Task<void> settleTerminalCancel(QString saleId, std::optional<QString> originalId, quint64 generation,
                                         TerminalOutcome outcome, QString failedLogPrefix, QString failure);
  // A terminal's own steps of its route: cancelled (the sale is then
  // committed) or not completed; none when the cubit was destroyed
  // meanwhile. A failure is thrown.
  using TerminalSteps = QCoro::Task<std::optional<TerminalOutcome>> (CancelSaleCubit::*)(
      QString saleId, std::optional<QString> originalId, CancelSaleOptions options);
  // A terminal route from its start to its settling, around `steps`.
  QCoro::Task<void> runTerminalCancel(QString saleId, std::optional<QString> originalId, CancelSaleOptions options,
                                      QString terminalName, QString failedLogPrefix, TerminalSteps steps);
  QCoro::Task<std::optional<TerminalOutcome>> cancelOnPavo(QString saleId, std::optional<QString> originalId,
                                                           CancelSaleOptions options);
  // A sale paid without a card is cancelled without the terminal.
  QCoro::Task<std::optional<TerminalOutcome>> cancelOnKPay(QString saleId, std::optional<QString> originalId,
                                                           CancelSaleOptions options);

  bool alreadyCommitted(const QString& saleId, const std::optional<QString>& originalId) const;
  quint64 setPending(const QString& saleId, const std::optional<QString>& originalId);
  // Clears the pending record when it is still the one of `generation`.
  void clearPending(quint64 generation);
  void clearPending() { pending_.reset(); }
  void emitCancelledThenIdle(const QString& saleId);
  void emitNotCancelledThenIdle();
  void idleLater();
  void showCancelNotCompletedWarning();
  void reinitializeHubIfSalesPointLost(const QString& failure);
  bool hubConnected() const;
  std::optional<QString> correlationId() const;
  PosIntegrationType integrationType() const;
  QString partnerLinkHost() const;

  CancelSaleDependencies deps_;
  std::optional<Pending> pending_;
  quint64 nextGeneration_ = 0;
  QSet<QString> committedSaleIds_;
  QSet<QString> reportedFailureIds_;
  std::shared_ptr<RefundRequestStore> requests_;
  bool outcomeAnnounced_ = false;
};

// Calls `refunded` each time the cubit reports a sale cancelled, while
// `context` lives.
QMetaObject::Connection onSaleRefunded(CancelSaleCubit& cubit, QObject* context, std::function<void()> refunded);

}  // namespace oklavo
