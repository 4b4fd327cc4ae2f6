#pragma once
// The error-report facility in the running till: the recorder installed as
// the sink of every shown error, its screen and state providers, the report
// service in the registry, and the hooks the sign-in, the payment flow and
// the token cache hand their part through.

#include <QString>
#include <functional>
#include <memory>

#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/payment_flow/payment_flow_ports.h"

namespace oklavo::error_report_wiring {

// ErrorReportRepository and ErrorReportService, lazy singletons.
void registerServices(Locator& locator);

// Installs the recorder (once per process; again is harmless) with the
// visible route as its screen and the client type as its "app" state.
void install(std::function<QString()> visibleRoute);

// What the token cache runs when the tokens are cleared.
ErrorReportSessionHooks sessionHooks();

// The payment flow's action and failure records.
std::shared_ptr<PaymentErrorReports> paymentReports();

}  // namespace oklavo::error_report_wiring
