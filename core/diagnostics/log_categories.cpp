/*
 * Defines the category objects behind the header's declarations, each with the name that logging
 * rules match. Names are compared as text, so the dots give no inheritance: a rule for "oklavo"
 * reaches the general area alone, and "oklavo.*" reaches the dotted areas but not "oklavo". A
 * trailing wildcard takes in similar names too: "oklavo.payment*" covers both "oklavo.payments"
 * and "oklavo.payment_device".
 */
#include "core/diagnostics/log_categories.h"

namespace oklavo {

Q_LOGGING_CATEGORY(lcGeneral, "oklavo")
Q_LOGGING_CATEGORY(lcBootstrap, "oklavo.bootstrap")
Q_LOGGING_CATEGORY(lcUi, "oklavo.ui")
Q_LOGGING_CATEGORY(lcPlatform, "oklavo.platform")
Q_LOGGING_CATEGORY(lcStorage, "oklavo.storage")
Q_LOGGING_CATEGORY(lcConfig, "oklavo.config")
Q_LOGGING_CATEGORY(lcRegistry, "oklavo.registry")
Q_LOGGING_CATEGORY(lcAuth, "oklavo.auth")
Q_LOGGING_CATEGORY(lcNavigation, "oklavo.navigation")
Q_LOGGING_CATEGORY(lcDevice, "oklavo.device")
Q_LOGGING_CATEGORY(lcHubs, "oklavo.hubs")
Q_LOGGING_CATEGORY(lcPayments, "oklavo.payments")
Q_LOGGING_CATEGORY(lcPaymentDevice, "oklavo.payment_device")
Q_LOGGING_CATEGORY(lcSession, "oklavo.session")
Q_LOGGING_CATEGORY(lcErrors, "oklavo.errors")
Q_LOGGING_CATEGORY(lcBasket, "oklavo.basket")
Q_LOGGING_CATEGORY(lcEnvironment, "oklavo.environment")
Q_LOGGING_CATEGORY(lcLogin, "oklavo.login")
Q_LOGGING_CATEGORY(lcTillLogin, "oklavo.till_login")
Q_LOGGING_CATEGORY(lcSplash, "oklavo.splash")
Q_LOGGING_CATEGORY(lcSales, "oklavo.sales")
Q_LOGGING_CATEGORY(lcSaleCancel, "oklavo.sale_cancel")
Q_LOGGING_CATEGORY(lcReceiptPark, "oklavo.receipt_park")
Q_LOGGING_CATEGORY(lcPartnerPayment, "oklavo.partner_payment")
Q_LOGGING_CATEGORY(lcTillLink, "oklavo.till_link")

}  // namespace oklavo
