#pragma once
// The logging areas of the application. Every `ProjectLogger` line names its
// area; a support person switches an area's detail off (or on again) with the
// usual Qt logging rules, for example
//
//   QT_LOGGING_RULES="oklavo.basket.info=false;oklavo.login.debug=false"
//
// `info` governs the info lines of the area and `debug` its diagnostic lines;
// error lines are always written. Every area is fully on by default.

#include <QLoggingCategory>

namespace oklavo {

Q_DECLARE_LOGGING_CATEGORY(lcGeneral)       // oklavo: lines without an area of their own
Q_DECLARE_LOGGING_CATEGORY(lcBootstrap)     // oklavo.bootstrap: start-up and the crash guard
Q_DECLARE_LOGGING_CATEGORY(lcUi)            // oklavo.ui: the UI kit, overlays and screens' plumbing
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)      // oklavo.platform: window, system UI, external links
Q_DECLARE_LOGGING_CATEGORY(lcStorage)       // oklavo.storage: caches, tokens, the credential store
Q_DECLARE_LOGGING_CATEGORY(lcConfig)        // oklavo.config: configuration and error-text tables
Q_DECLARE_LOGGING_CATEGORY(lcRegistry)      // oklavo.registry: the service registry and its reset
Q_DECLARE_LOGGING_CATEGORY(lcAuth)          // oklavo.auth: token renewal and the 401 handling
Q_DECLARE_LOGGING_CATEGORY(lcNavigation)    // oklavo.navigation: routes shown and left
Q_DECLARE_LOGGING_CATEGORY(lcDevice)        // oklavo.device: device identity and its registration
Q_DECLARE_LOGGING_CATEGORY(lcHubs)          // oklavo.hubs: the persistent hub connections
Q_DECLARE_LOGGING_CATEGORY(lcPayments)      // oklavo.payments: pending payment sales, sale commits and cancels
Q_DECLARE_LOGGING_CATEGORY(lcPaymentDevice) // oklavo.payment_device: terminal payments, their pending record and recovery
Q_DECLARE_LOGGING_CATEGORY(lcSession)       // oklavo.session: session modes (standalone, linked)
Q_DECLARE_LOGGING_CATEGORY(lcErrors)        // oklavo.errors: error handling of calls and user actions
Q_DECLARE_LOGGING_CATEGORY(lcBasket)        // oklavo.basket: the basket engine
Q_DECLARE_LOGGING_CATEGORY(lcEnvironment)   // oklavo.environment: the developer environment selector
Q_DECLARE_LOGGING_CATEGORY(lcLogin)         // oklavo.login: user sign-in and sign-out
Q_DECLARE_LOGGING_CATEGORY(lcTillLogin)     // oklavo.till_login: till sign-in and linked tills
Q_DECLARE_LOGGING_CATEGORY(lcSplash)        // oklavo.splash: the start decision
Q_DECLARE_LOGGING_CATEGORY(lcSales)         // oklavo.sales: the sales catalogue, product detail and quick product
Q_DECLARE_LOGGING_CATEGORY(lcSaleCancel)    // oklavo.sale_cancel: sale cancels and refunds
Q_DECLARE_LOGGING_CATEGORY(lcReceiptPark)   // oklavo.receipt_park: parked receipts, their categories and parking
Q_DECLARE_LOGGING_CATEGORY(lcPartnerPayment) // oklavo.partner_payment: the partner payment app, its return links and recovery
Q_DECLARE_LOGGING_CATEGORY(lcTillLink)      // oklavo.till_link: the link between a linked till and its master

}  // namespace oklavo
