#pragma once
// The KPay integration on a till where the KPay terminal app is not there:
// cash and open account are paid without the terminal (committed directly,
// the receipt printed), and a card payment is refused as unsupported rather
// than sent to another integration's payment app. The payment handler uses
// it only while no KPay terminal gateway is installed.

#include <memory>

#include "core/payment_device/payment_device_gateway.h"

namespace oklavo {

class KPayWithoutTerminalGateway final : public PaymentDeviceGateway {
 public:
  QString id() const override { return QStringLiteral("kpay"); }
  QString displayName() const override { return QStringLiteral("KPay"); }
  PaymentDeviceCapabilities capabilities() const override {
    PaymentDeviceCapabilities c;
    c.supportedPaymentTypes = std::set<PaymentType>{PaymentType::creditCard, PaymentType::cash, PaymentType::currentAccount};
    c.deviceFreePaymentTypes = std::set<PaymentType>{PaymentType::cash, PaymentType::currentAccount};
    return c;
  }
  QCoro::Task<PaymentDeviceResult> startSale(PaymentDeviceSaleRequest) const override {
    co_return unsupportedResult(PaymentDeviceOperation::sale);
  }
  QCoro::Task<PaymentDeviceResult> cancelSale(PaymentDeviceCancelRequest) const override {
    co_return unsupportedResult(PaymentDeviceOperation::cancelSale);
  }

  // The installed gateway of `integration`, else this one for KPay.
  static std::shared_ptr<const PaymentDeviceGateway> orInstalled(PosIntegrationType integration) {
    if (auto installed = PaymentDeviceGatewayFactory::forIntegration(integration)) return installed;
    if (integration != PosIntegrationType::kpay) return nullptr;
    static const auto fallback = std::make_shared<const KPayWithoutTerminalGateway>();
    return fallback;
  }
};

}  // namespace oklavo
