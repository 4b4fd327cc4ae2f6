#pragma once
// Which payment-method tiles the payment screens offer and in which ways the
// basket may be paid (whole, split into amounts, or line by line). Both follow
// the sales point's POS integration and what its terminal gateway can do.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/enum/payment_type.h"
#include "core/enum/pos_integration_type.h"
#include "feature/sales/public/payment_gateway_lookup.h"

namespace oklavo {

struct PaymentDeviceCapabilities;

// One payment-method tile, despite the name. The tiles are fixed objects and
// compare by identity.
class PaymentTypeList {
 public:
  const QString icon;
  const QString title;
  const PaymentType paymentType;

  PaymentTypeList(const PaymentTypeList&) = delete;
  PaymentTypeList& operator=(const PaymentTypeList&) = delete;

  using Tiles = std::vector<const PaymentTypeList*>;

  // The tiles in the order shown: "Kredi Kartı", "Nakit", "Açık Hesap".
  static const Tiles& all();
  // The tiles of the integration's gateway (all of them without a gateway).
  static Tiles forIntegration(PosIntegrationType integration);
  // The tiles whose type the capabilities support; none restricts nothing.
  static Tiles availableTypes(const PaymentDeviceCapabilities* capabilities);

 private:
  PaymentTypeList(QString icon, QString title, PaymentType type);
};

enum class SalePaymentMode { full, partial, product };
// "SalePaymentMode.partial".
QString toString(SalePaymentMode mode);

namespace SalePaymentModeList {
// `full`, `partial`, `product` when the integration's gateway allows split
// payment, else `full` alone.
std::vector<SalePaymentMode> forIntegration(PosIntegrationType integration);
std::vector<SalePaymentMode> availableModes(bool supportsPartialPayment);
}  // namespace SalePaymentModeList

}  // namespace oklavo
