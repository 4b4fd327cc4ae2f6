#pragma once
// Small pieces the payment screens share: the method tiles and the mode
// segment as QML lists, the texts of the open-account fields and of the
// waiting page.

#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

#include "core/enum/pos_integration_type.h"
#include "feature/sales/model/payment_type_list.h"
#include "feature/sales/view/payment/payment_screen_ports.h"

namespace oklavo {

QString salePaymentModeLabel(SalePaymentMode mode);

// [{type, title, icon}] of the integration's tiles, in order.
QVariantList paymentMethodTiles(PosIntegrationType integration);
// [{mode, label}] of the offered modes.
QVariantList paymentModeItems(const std::vector<SalePaymentMode>& modes);

// The open-account fields.
struct OpenAccountFields {
  QString customer;
  QString taxNumber;
  QString balance;
};
// Tablet: the commercial title, else the name; "-" without a tax number; the
// balance as sent, "+ " in front unless it starts with "-" ("+ 0" without).
OpenAccountFields tabletOpenAccountFields(const PaymentCustomer& customer);
// Phone sheet: the name; the tax number (empty when there is none); the
// balance as sent, "0" without.
OpenAccountFields phoneOpenAccountFields(const PaymentCustomer& customer);

// The waiting page's texts for a mode.
struct LoadingPageTexts {
  QString title;
  QString body;
  bool showAnimation = false;
};
LoadingPageTexts loadingPageTexts(TabletPaymentLoadingMode mode, const std::optional<QString>& message,
                                  const std::optional<PaymentProgress>& progress);

}  // namespace oklavo
