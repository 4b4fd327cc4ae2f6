#pragma once
// The one object through which the till drives a payment terminal app on the
// same device. Every terminal integration implements `PaymentDeviceGateway`;
// callers run each device operation through `execute`, the capability gate.
// Terminal outcomes never throw: a failure of the channel, a time-out or a bad
// answer is a result, and an outcome that cannot be confirmed is `pending`.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/enum/pos_integration_type.h"
#include "core/payment_device/payment_device_capabilities.h"
#include "core/payment_device/payment_device_requests.h"
#include "core/payment_device/payment_device_result.h"
#include "core/payment_device/pending_payment_identity.h"

namespace oklavo {

// What a recovery look-up found on the terminal.
struct PaymentDeviceRecoveryLookup {
  enum class Kind { terminal, pending, absent, uncompleted, unknown };

  Kind kind = Kind::unknown;
  // `terminal`: the final answer; `pending`: the answer so far, if any.
  std::optional<PaymentDeviceResult> result;
  // `pending`: the terminal app is occupied.
  bool isBusy = false;
  std::optional<QString> busyErrorCode;
  // `uncompleted`: the terminal holds the sale as an uncompleted sale.
  QString saleNumber;
  std::optional<QString> orderNo;
  std::optional<double> remainingPaymentAmount;

  static PaymentDeviceRecoveryLookup terminal(PaymentDeviceResult result);
  static PaymentDeviceRecoveryLookup pending(bool isBusy = false, std::optional<QString> busyErrorCode = {},
                                             std::optional<PaymentDeviceResult> result = {});
  static PaymentDeviceRecoveryLookup absent();
  static PaymentDeviceRecoveryLookup uncompleted(QString saleNumber, std::optional<QString> orderNo = {},
                                                 std::optional<double> remainingPaymentAmount = {});
  static PaymentDeviceRecoveryLookup unknown();
  bool operator==(const PaymentDeviceRecoveryLookup&) const = default;
};

// An opaque object made for one claim; claims are told apart by identity.
using DeviceOperationToken = std::shared_ptr<const int>;

// The side of the recovery gate a lease talks to.
class DeviceOperationClaims {
 public:
  virtual ~DeviceOperationClaims() = default;
  // Drops the claim of `identity` only while it is still `token`.
  virtual void releaseDeviceOperation(const PendingPaymentIdentity& identity,
                                      const DeviceOperationToken& token) = 0;
};

// Marks a live device call for one pending payment, so that recovery does not
// query the terminal meanwhile. Not a lock. Made only by the recovery gate;
// `release` (once, on every way out of the flow) drops the claim unless a
// newer claim of the same identity replaced it.
class PaymentDeviceOperationLease {
 public:
  PaymentDeviceOperationLease(std::weak_ptr<DeviceOperationClaims> gate, PendingPaymentIdentity identity,
                              DeviceOperationToken token);

  const PendingPaymentIdentity& identity() const { return identity_; }
  const DeviceOperationToken& token() const { return token_; }
  bool released() const { return released_; }
  void release();

 private:
  std::weak_ptr<DeviceOperationClaims> gate_;
  PendingPaymentIdentity identity_;
  DeviceOperationToken token_;
  bool released_ = false;
};

class PaymentDeviceGateway {
 public:
  using Action = std::function<QCoro::Task<PaymentDeviceResult>()>;

  virtual ~PaymentDeviceGateway() = default;

  virtual QString id() const = 0;
  virtual QString displayName() const = 0;
  virtual PaymentDeviceCapabilities capabilities() const = 0;

  bool requiresDevice(PaymentType type) const { return capabilities().requiresDevice(type); }

  // The capability gate: runs `action` when the operation is allowed and
  // returns its result (a failure of the action reaches the caller);
  // otherwise the unsupported result, without running it. `sale` and
  // `cancelSale` are always allowed, `unknown` never.
  QCoro::Task<PaymentDeviceResult> execute(PaymentDeviceOperation operation, PaymentDeviceMode mode,
                                           Action action) const;
  bool allows(PaymentDeviceOperation operation) const;

  virtual QCoro::Task<PaymentDeviceResult> startSale(PaymentDeviceSaleRequest request) const = 0;
  virtual QCoro::Task<PaymentDeviceResult> cancelSale(PaymentDeviceCancelRequest request) const = 0;
  virtual QCoro::Task<PaymentDeviceResult> collect(PaymentDeviceCollectionRequest request) const;
  virtual QCoro::Task<PaymentDeviceResult> getSaleResult(PaymentDeviceSaleLookupRequest request) const;
  // By default the look-up of `getSaleResult`; never fails (a failure is
  // `unknown`).
  virtual QCoro::Task<PaymentDeviceRecoveryLookup> lookupRecoveryResult(PaymentDeviceSaleLookupRequest request,
                                                                        bool preferGetSaleFirst,
                                                                        bool skipPendingCheck) const;
  virtual PaymentDeviceRecoveryLookup recoveryLookupFromResult(const PaymentDeviceResult& result) const;
  virtual QCoro::Task<PaymentDeviceRecoveryLookup> completeUncompletedSaleRecovery(
      PaymentDeviceSaleLookupRequest request) const;
  virtual QCoro::Task<bool> forceClearPendingDevice() const;
  // Takes `amount` more on a sale the terminal already took a part of (the
  // sale's order and sale number), and finishes it; unsupported by default.
  virtual QCoro::Task<PaymentDeviceResult> addPaymentToSale(PaymentDeviceSaleLookupRequest sale, double amount) const;

  // "<display name> does not support <operation>."
  PaymentDeviceResult unsupportedResult(PaymentDeviceOperation operation) const;
};

// The gateway stored in a pending record, by its id: "pavo" or "kpay"
// (exact, case-sensitive). Each terminal integration installs its gateway
// at start-up; an id no integration installed gives no gateway.
class PaymentDeviceGatewayFactory {
 public:
  static std::shared_ptr<const PaymentDeviceGateway> forId(const QString& id);
  // The installed gateway of the integration's terminal; none for the
  // integration without one (tesvo).
  static std::shared_ptr<const PaymentDeviceGateway> forIntegration(PosIntegrationType integration);
  // Installs (or, with nullptr, removes) the gateway for one of the known ids;
  // false for any other id.
  static bool install(const QString& id, std::shared_ptr<const PaymentDeviceGateway> gateway);
  static bool isKnownId(const QString& id);
};

// A decision of the terminal payment flow, as its diagnostic line:
// "[PavoDecision] <event> saleId=<id> <details>", at most 500 characters.
QString paymentDecisionLine(const QString& event, const QString& saleId, const QString& details);
// Writes that line to the payment-device diagnostics.
void logPaymentDecision(const QString& event, const QString& saleId, const QString& details);

}  // namespace oklavo
