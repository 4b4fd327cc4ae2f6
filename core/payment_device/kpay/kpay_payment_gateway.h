#pragma once
// The KPay terminal app on the same device, reached through the method
// channel "oklavo/kpay_payment_intent": a sale by credit card and its cancel,
// nothing else (no refund, no collection, no sale-result query: a recovery
// look-up is always `unknown`, so recovery asks the back-end and the cashier).
// Every failure of the channel (a native error, no answer within 180 s, an
// answer that is not a JSON object) becomes a failed answer.

#include <QCoroTask>
#include <QString>
#include <chrono>

#include "core/payment_device/kpay/kpay_payment_response.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

class TimerSource;

class KPayIntentClient {
 public:
  static inline const QString kChannel = QStringLiteral("oklavo/kpay_payment_intent");
  static constexpr std::chrono::milliseconds kCallTimeout{180'000};

  explicit KPayIntentClient(TimerSource* timers = nullptr) : timers_(timers) {}

  QCoro::Task<KPayPaymentResponse> startSale(Json payload) const;
  QCoro::Task<KPayPaymentResponse> cancelSale(Json payload) const;
  // The app is there to take the call; false on any failure.
  QCoro::Task<bool> isAvailable() const;

 private:
  QCoro::Task<KPayPaymentResponse> invoke(QString method, Json payload) const;
  TimerSource* timers_;
};

// {"paymentType": 2, "amount": <amount>, "numberOfInstallments": 1, "entryMode": 1};
// throws std::invalid_argument for a payment type other than credit card.
Json kpaySalePayload(const PaymentDeviceSaleRequest& request);
// {"paymentType": 14} and, when known, "rrn" and "tranNo" (an integer).
Json kpayCancelPayload(const PaymentDeviceCancelRequest& request);

class KPayPaymentGateway final : public PaymentDeviceGateway {
 public:
  static inline const QString kId = QStringLiteral("kpay");

  explicit KPayPaymentGateway(std::shared_ptr<const KPayIntentClient> client) : client_(std::move(client)) {}

  QString id() const override { return kId; }
  QString displayName() const override { return QStringLiteral("KPay"); }
  PaymentDeviceCapabilities capabilities() const override;

  QCoro::Task<PaymentDeviceResult> startSale(PaymentDeviceSaleRequest request) const override;
  QCoro::Task<PaymentDeviceResult> cancelSale(PaymentDeviceCancelRequest request) const override;

  // The result of an answer (`success`, `cancelled` or `failed`) with its
  // commit data.
  static PaymentDeviceResult toResult(const KPayPaymentResponse& answer, std::optional<QString> orderNo,
                                      std::optional<QString> saleId, PaymentDeviceOperation operation);

 private:
  std::shared_ptr<const KPayIntentClient> client_;
};

}  // namespace oklavo
