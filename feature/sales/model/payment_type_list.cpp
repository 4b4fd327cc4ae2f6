/*
 * Decides which payment tiles and payment modes a POS integration offers. Both forIntegration
 * functions look up the gateway and pass what it can do to a plain filter, availableTypes or
 * availableModes, which needs no gateway and can be called on its own. The tiles are static
 * objects handed out as pointers, so callers never own them.
 */
#include "feature/sales/model/payment_type_list.h"

#include "core/payment_device/payment_device_gateway.h"
#include "l10n/payment_plan_texts_tr.h"

namespace oklavo {

PaymentTypeList::PaymentTypeList(QString icon, QString title, PaymentType type)
    : icon(std::move(icon)), title(std::move(title)), paymentType(type) {}

// The tiles are created on the first call and live until the program ends. Every list points to
// these same objects, which is what makes comparing by identity work.
const PaymentTypeList::Tiles& PaymentTypeList::all() {
  namespace t = texts::payment_plan;
  static const PaymentTypeList creditCard(QStringLiteral("assets/icons/ic_credit_card.svg"), t::creditCard(),
                                          PaymentType::creditCard);
  static const PaymentTypeList cash(QStringLiteral("assets/icons/ic_cash.svg"), t::cash(), PaymentType::cash);
  static const PaymentTypeList openAccount(QStringLiteral("assets/icons/ic_user_square.svg"), t::openAccount(),
                                           PaymentType::currentAccount);
  static const Tiles tiles{&creditCard, &cash, &openAccount};
  return tiles;
}

PaymentTypeList::Tiles PaymentTypeList::forIntegration(PosIntegrationType integration) {
  const auto gateway = paymentGatewayForIntegration(integration);
  if (!gateway) return availableTypes(nullptr);
  // The local copy need only last for the call, because the returned list points to the static
  // tiles and not into the capabilities.
  const PaymentDeviceCapabilities capabilities = gateway->capabilities();
  return availableTypes(&capabilities);
}

PaymentTypeList::Tiles PaymentTypeList::availableTypes(const PaymentDeviceCapabilities* capabilities) {
  // Both a missing gateway and a gateway that names no set of types mean no restriction. A set
  // that is present but empty is different: it removes every tile.
  if (!capabilities || !capabilities->supportedPaymentTypes) return all();
  Tiles kept;
  for (const PaymentTypeList* tile : all())
    if (capabilities->supportedPaymentTypes->count(tile->paymentType) > 0) kept.push_back(tile);
  return kept;
}

QString toString(SalePaymentMode mode) {
  // Indexed by the mode's number, so the order must match the enumerators.
  static const char* const names[] = {"full", "partial", "product"};
  return QStringLiteral("SalePaymentMode.") + QLatin1String(names[int(mode)]);
}

namespace SalePaymentModeList {

std::vector<SalePaymentMode> forIntegration(PosIntegrationType integration) {
  const auto gateway = paymentGatewayForIntegration(integration);
  // Without a gateway only full payment remains, whereas the tiles are then all offered.
  return availableModes(gateway && gateway->capabilities().supportsPartialPaymentModes);
}

std::vector<SalePaymentMode> availableModes(bool supportsPartialPayment) {
  if (supportsPartialPayment) return {SalePaymentMode::full, SalePaymentMode::partial, SalePaymentMode::product};
  return {SalePaymentMode::full};
}

}  // namespace SalePaymentModeList

std::shared_ptr<const PaymentDeviceGateway> paymentGatewayForIntegration(PosIntegrationType integration) {
  return PaymentDeviceGatewayFactory::forIntegration(integration);
}

}  // namespace oklavo
