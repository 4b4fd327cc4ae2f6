#pragma once
// The PAVO terminal app behind the gateway contract: a sale (with a fallback
// query when the completion answer is inconclusive, and the detection of an
// answer that belongs to another sale), an invoice collection, a cancel, the
// app brought to the foreground, and the look-ups payment recovery asks for.
// Every PAVO answer becomes a `PaymentDeviceResult`; an outcome that cannot
// be confirmed is `pending`, never failed or successful.

#include <chrono>
#include <memory>

#include "core/payment_device/pavo/pavo_intent_client.h"
#include "core/payment_device/payment_device_gateway.h"

namespace oklavo {

class CacheService;

struct PavoGatewayOptions {
  Clock* clock = nullptr;
  TimerSource* timers = nullptr;
  std::chrono::milliseconds recoveryTimeout{25'000};
  // Where a foreground request is recorded; unset: the registry's settings store.
  std::function<std::shared_ptr<CacheService>()> settings;
};

class PavoPaymentGateway final : public PaymentDeviceGateway {
 public:
  static inline const QString kId = QStringLiteral("pavo");

  explicit PavoPaymentGateway(std::shared_ptr<const PavoIntentClient> client, PavoGatewayOptions options = {});

  QString id() const override { return kId; }
  QString displayName() const override { return QStringLiteral("PAVO"); }
  PaymentDeviceCapabilities capabilities() const override;

  QCoro::Task<PaymentDeviceResult> startSale(PaymentDeviceSaleRequest request) const override;
  QCoro::Task<PaymentDeviceResult> collect(PaymentDeviceCollectionRequest request) const override;
  QCoro::Task<PaymentDeviceResult> cancelSale(PaymentDeviceCancelRequest request) const override;
  QCoro::Task<PaymentDeviceResult> getSaleResult(PaymentDeviceSaleLookupRequest request) const override;
  QCoro::Task<PaymentDeviceRecoveryLookup> lookupRecoveryResult(PaymentDeviceSaleLookupRequest request,
                                                                bool preferGetSaleFirst,
                                                                bool skipPendingCheck) const override;
  QCoro::Task<PaymentDeviceRecoveryLookup> completeUncompletedSaleRecovery(
      PaymentDeviceSaleLookupRequest request) const override;
  QCoro::Task<bool> forceClearPendingDevice() const override;
  QCoro::Task<PaymentDeviceResult> addPaymentToSale(PaymentDeviceSaleLookupRequest sale, double amount) const override;
  QCoro::Task<void> bringToForeground(std::optional<QString> action, QString saleId) const;

  const PavoIntentClient& client() const { return *client_; }

  // The pure steps, for the tables of cases.
  static PaymentDeviceResult classify(const PavoPaymentResponse& answer, const std::optional<QString>& orderNo,
                                      const std::optional<QString>& saleId, PaymentDeviceOperation operation);
  static bool isBusy(const PavoPaymentResponse& answer);
  static bool hasIdentifierMismatch(const PaymentDeviceSaleLookupRequest& request, const PavoPaymentResponse& answer);
  static bool rawPayloadIdentifierMismatch(const PavoPaymentResponse& answer, const QString& expectedOrderNo);
  // The cancel answer names a sale other than the one asked for.
  static bool cancelAnswerNamesAnotherSale(const PaymentDeviceCancelRequest& request, const PavoPaymentResponse& answer);
  static bool isSlipPrintingBusyResult(const PaymentDeviceResult& result);
  static PaymentDeviceRecoveryLookup recoveryLookupFromResponse(const PavoPaymentResponse& answer,
                                                                const PaymentDeviceResult& result);
  static bool hasRemainingAmount(const PavoPaymentResponse& answer);
  PaymentDeviceResult foreignSaleResult(const PaymentDeviceSaleRequest& request, const PavoPaymentResponse& answer) const;

 private:
  QCoro::Task<std::optional<PaymentDeviceResult>> ensureAvailable(PaymentDeviceOperation operation,
                                                                  PavoIntentAction intent) const;
  // Classified, with the decision lines of a result that is not a clean success.
  static PaymentDeviceResult toResult(const PavoPaymentResponse& answer, const std::optional<QString>& orderNo,
                                      const std::optional<QString>& saleId, PaymentDeviceOperation operation);
  struct PendingCheck {
    PaymentDeviceResult result;
    std::optional<PavoPaymentResponse> response;
  };
  static QCoro::Task<PendingCheck> checkPendingSale(std::shared_ptr<const PavoIntentClient> client,
                                                    PaymentDeviceSaleLookupRequest request, QDateTime now);
  QCoro::Task<std::optional<PaymentDeviceRecoveryLookup>> tryCheckPendingSale(PaymentDeviceSaleLookupRequest request) const;
  QCoro::Task<PaymentDeviceRecoveryLookup> tryGetSaleResult(PaymentDeviceSaleLookupRequest request) const;
  QDateTime now() const;

  std::shared_ptr<const PavoIntentClient> client_;
  PavoGatewayOptions options_;
};

}  // namespace oklavo
