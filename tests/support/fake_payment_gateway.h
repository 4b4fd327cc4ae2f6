#pragma once
// A scriptable payment terminal gateway for tests. Each device call takes the
// next scripted answer (the last one repeats; none scripted answers success):
// success, failed, cancelled, no answer (a `pending` result, as a terminal
// that never replied), or a crash before the answer (the call throws
// `SimulatedCrash`, as if the till died while the terminal had the payment).
// Every call is recorded.

#include <QString>
#include <deque>
#include <stdexcept>
#include <variant>
#include <vector>

#include "core/payment_device/payment_device_gateway.h"

namespace oklavo::testing {

class SimulatedCrash : public std::runtime_error {
 public:
  SimulatedCrash() : std::runtime_error("simulated crash before the terminal answered") {}
};

class FakePaymentGateway : public PaymentDeviceGateway {
 public:
  enum class Answer { success, failed, cancelled, noAnswer, crashBeforeAnswer };

  struct Call {
    PaymentDeviceOperation operation;
    QString saleId;  // the sale id, or the collection id, or the look-up's order number
  };

  explicit FakePaymentGateway(QString id = QStringLiteral("pavo"), QString displayName = QStringLiteral("PAVO"),
                              PaymentDeviceCapabilities capabilities = pavoLikeCapabilities());

  static PaymentDeviceCapabilities pavoLikeCapabilities();
  static PaymentDeviceCapabilities kpayLikeCapabilities();

  // Queues answers for the next calls.
  void script(std::initializer_list<Answer> answers) const;
  // The commit data a successful answer carries.
  void setCommitData(PaymentDeviceCommitData data) const { commitData_ = std::move(data); }
  // A full result for the next call instead of one made from an `Answer`.
  void scriptResult(PaymentDeviceResult result) const { results_.push_back(std::move(result)); }
  // The answer of the recovery look-up.
  void setLookup(PaymentDeviceRecoveryLookup lookup) const { lookup_ = std::move(lookup); }

  const std::vector<Call>& calls() const { return calls_; }

  QString id() const override { return id_; }
  QString displayName() const override { return displayName_; }
  PaymentDeviceCapabilities capabilities() const override { return capabilities_; }

  QCoro::Task<PaymentDeviceResult> startSale(PaymentDeviceSaleRequest request) const override;
  QCoro::Task<PaymentDeviceResult> cancelSale(PaymentDeviceCancelRequest request) const override;
  QCoro::Task<PaymentDeviceResult> collect(PaymentDeviceCollectionRequest request) const override;
  QCoro::Task<PaymentDeviceResult> getSaleResult(PaymentDeviceSaleLookupRequest request) const override;
  QCoro::Task<PaymentDeviceRecoveryLookup> lookupRecoveryResult(PaymentDeviceSaleLookupRequest request,
                                                                bool preferGetSaleFirst,
                                                                bool skipPendingCheck) const override;

 private:
  PaymentDeviceResult answer(PaymentDeviceOperation operation, const QString& saleId,
                             const std::optional<QString>& orderNo) const;

  QString id_;
  QString displayName_;
  PaymentDeviceCapabilities capabilities_;
  // Gateways are constants to their callers; the script is the test's side.
  mutable std::deque<Answer> answers_;
  mutable std::deque<PaymentDeviceResult> results_;
  mutable Answer last_ = Answer::success;
  mutable PaymentDeviceCommitData commitData_;
  mutable std::optional<PaymentDeviceRecoveryLookup> lookup_;
  mutable std::vector<Call> calls_;
};

}  // namespace oklavo::testing
