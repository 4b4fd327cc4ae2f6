#pragma once
// A linked till's payment, run on this (master) till's own screen and
// terminal through the payment flow that exists: one at a time across all
// linked tills (a second request while one runs is answered `busy`), the
// basket of the request loaded first when the screen shows another, and the
// answer given once THE sale this payment started has been published as
// completed: the executor learns that sale's id from the flow (the REST
// start, or the sales hub's SaleStarted) and takes only a completion of that
// id, never one of another sale that happens to be published meanwhile.
//
// Without a completion of its sale within `kCompletionBoundMs`, it answers
// failed with "request_state_unknown" (the linked till then treats the
// payment as of unknown outcome and does not start another one blind) and
// frees the slot; the payment flow's own one-at-a-time rule and its check of
// earlier unsettled payments keep a basket from being paid twice.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/payment_flow/payment_handler_service.h"
#include "core/till_link/master/master_payment_request_handler.h"
#include "core/utils/clock.h"

namespace oklavo {

struct MasterPaymentExecutorDeps {
  // Whether the master's screen is still shown, or an empty function when
  // there is no screen to pay on.
  std::function<std::function<bool()>()> screen;
  // The basket on the master's screen.
  std::function<std::optional<QString>()> basketOnScreen;
  std::function<QCoro::Task<void>(QString basketId)> loadBasket;
  // `PaymentHandlerService::handlePayment`.
  std::function<QCoro::Task<bool>(std::function<bool()> mounted, PaymentRequest request)> pay;
  TimerSource* timers = nullptr;  // the process default when null
  Clock* clock = nullptr;         // the process default when null
};

class MasterPaymentExecutor final : public MasterPaymentRequestHandler,
                                    public std::enable_shared_from_this<MasterPaymentExecutor> {
 public:
  static constexpr qint64 kCompletionBoundMs = 15 * 60 * 1000;
  static inline const QString kStateUnknown = QStringLiteral("request_state_unknown");

  explicit MasterPaymentExecutor(MasterPaymentExecutorDeps deps);

  QCoro::Task<PaymentResultPayload> handle(PaymentRequestPayload request) override;
  bool busy() const { return busy_; }

  // The error's text with every "Exception: " taken out.
  static QString failureText(const QString& text);

 private:
  QCoro::Task<PaymentResultPayload> run(PaymentRequestPayload request);

  MasterPaymentExecutorDeps deps_;
  bool busy_ = false;
};

}  // namespace oklavo
