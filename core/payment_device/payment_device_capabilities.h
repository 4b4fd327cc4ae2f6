#pragma once
// What a payment terminal gateway can do.

#include <optional>
#include <set>

#include "core/enum/payment_type.h"

namespace oklavo {

struct PaymentDeviceCapabilities {
  bool supportsSale = true;
  bool supportsCancelSale = true;
  bool supportsRefund = false;
  bool supportsCollection = false;
  bool supportsGetSaleResult = false;
  // The split and per-line sale payment modes are offered.
  bool supportsPartialPaymentModes = false;
  // None: every payment type.
  std::optional<std::set<PaymentType>> supportedPaymentTypes;
  // Types paid without opening the terminal.
  std::optional<std::set<PaymentType>> deviceFreePaymentTypes;

  bool requiresDevice(PaymentType type) const {
    return !(deviceFreePaymentTypes && deviceFreePaymentTypes->count(type) > 0);
  }
  bool operator==(const PaymentDeviceCapabilities&) const = default;
};

}  // namespace oklavo
