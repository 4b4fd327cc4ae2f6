#pragma once
// The partner payment app in the running till: its launcher, the listener of
// its return links and the recovery of a sale handed to it, over the
// registry's basket, hubs, REST clients, alerts and toasts.

#include <QCoroTask>
#include <functional>

#include "app/root/payment_resume_recovery.h"

namespace oklavo {

class Locator;

namespace partner_payment_wiring {

// The payment loading state of the take-payment flow that a partner launch
// starts and a return link (or recovery) ends.
struct PaymentLoading {
  std::function<void()> show;
  std::function<void()> hide;
  std::function<bool()> active;
};
void setPaymentLoading(PaymentLoading loading);
const PaymentLoading& paymentLoading();

void registerServices(Locator& locator);

// The resume recovery's view of the registry (asked at each resume: a
// registry reset builds new services).
PaymentResumeServices resumeServices();

// After the first frame: starts listening for return links (the initial link
// included), maps the partner link to the stand-in program when a test run
// names one (`partnerAppStandIn`), and settles a partner sale left over by
// an earlier run of the till.
QCoro::Task<void> startListener();

// The program that stands in for the partner payment app: the environment's
// OKLAVO_PARTNER_APP_PROGRAM, else the test build's option; an absolute path,
// or empty (the real app is opened).
QString partnerAppStandIn();

}  // namespace partner_payment_wiring
}  // namespace oklavo
