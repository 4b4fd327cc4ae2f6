/*
 * Runs one linked till's payment at a time on the master's own screen and waits for the outcome of
 * the sale it starts. `handle` guards the single slot; `run` checks the request, listens to the
 * shared sale notifiers, loads the basket if another one is showing, and calls the payment
 * service. The service only reports that a sale has started. The outcome comes later through
 * `SaleCompletion`, which matches the sale's id with the published completions, or through a time
 * limit.
 */
#include "core/till_link/master/master_payment_executor.h"

#include <typeinfo>
#include <vector>

#include "core/enum/payment_type.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/session_mode/relay_request_scope.h"
#include "core/utils/completer.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

const QString kPaymentLog = QStringLiteral("MasterPayment: ");

QString paymentAmountText(double amount) { return QString::number(amount, 'f', 2); }

// The completion of the one sale a payment started. Completions published
// before the sale's id is known are kept and checked once it is.
struct SaleCompletion {
  std::optional<QString> saleId;
  std::vector<std::pair<QString, bool>> earlier;
  // The sale's payment flag; none when the bound ran out first.
  Completer<std::optional<bool>> done;

  void named(const QString& id) {
    const std::optional<QString> normal = SaleConfirmedNotifier::normalizeSaleId(id);
    // The id can arrive both from the active sale listener and from `onSaleStarted`; the first
    // usable one is kept and later ones are ignored.
    if (!normal || saleId) return;
    saleId = normal;
    ProjectLogger::info(lcTillLink(), kPaymentLog + QStringLiteral("satis baslatildi saleId=") + networkLogText(*normal, 64));
    // For example, if sale 17 was confirmed as paid before its id was named, the kept pair (17,
    // true) completes the wait here.
    for (const auto& [seen, paid] : earlier) {
      if (seen == *saleId) {
        done.complete(paid);
        return;
      }
    }
  }
  void confirmed(const SaleConfirmedRecord& record) {
    // Empty records and sales not yet completed say nothing about the outcome.
    if (!record || !record->isCompletedSale.value_or(false)) return;
    const std::optional<QString> id = SaleConfirmedNotifier::normalizeSaleId(record->saleId);
    // A missing payment flag counts as not paid.
    const bool paid = record->isSuccessPayment.value_or(false);
    if (!id) return;
    if (!saleId) {
      earlier.emplace_back(*id, paid);
      return;
    }
    if (*id == *saleId) done.complete(paid);
  }
};

}  // namespace

MasterPaymentExecutor::MasterPaymentExecutor(MasterPaymentExecutorDeps deps) : deps_(std::move(deps)) {}

QString MasterPaymentExecutor::failureText(const QString& text) {
  QString out = text;
  // Removes the marker wherever it occurs: "Exception: Kart yok" becomes "Kart yok".
  out.remove(QStringLiteral("Exception: "));
  return out;
}

QCoro::Task<PaymentResultPayload> MasterPaymentExecutor::handle(PaymentRequestPayload request) {
  // A second request is not queued; it gets `busy` at once and the running payment is not touched.
  if (busy_) {
    ProjectLogger::info(lcTillLink(), kPaymentLog + QStringLiteral("mesgul, istek reddedildi"));
    co_return PaymentResultPayload{PaymentOutcome::busy, std::nullopt, false};
  }
  const auto keep = shared_from_this();
  // No suspension lies between the check and this line, so two requests on the same thread cannot
  // both pass.
  busy_ = true;
  Clock& clock = clockOr(deps_.clock);
  const qint64 startedMs = clock.steadyMs();
  ProjectLogger::info(lcTillLink(), kPaymentLog + QStringLiteral("basladi tip=%1 tutar=%2")
                                               .arg(request.paymentType)
                                               .arg(paymentAmountText(request.totalAmount)));
  PaymentResultPayload result;
  std::exception_ptr failure;
  try {
    result = co_await run(std::move(request));
  } catch (...) {
    // Held until `busy_` is cleared; otherwise one failure would leave the master busy for good.
    failure = std::current_exception();
  }
  busy_ = false;
  if (failure) std::rethrow_exception(failure);
  // The duration is in whole seconds, rounded down: 2900 ms is logged as 2.
  ProjectLogger::info(lcTillLink(), kPaymentLog + QStringLiteral("bitti sonuc=%1 sure=%2sn")
                                               .arg(paymentOutcomeWire(result.outcome))
                                               .arg((clock.steadyMs() - startedMs) / 1000));
  co_return result;
}

QCoro::Task<PaymentResultPayload> MasterPaymentExecutor::run(PaymentRequestPayload request) {
  const std::function<bool()> mounted = deps_.screen ? deps_.screen() : std::function<bool()>();
  // An empty function means that no screen can take the payment.
  if (!mounted) co_return PaymentResultPayload{PaymentOutcome::failed, QStringLiteral("Master ekranı hazır değil"), false};
  const std::optional<PaymentType> type = paymentTypeFromWire(request.paymentType);
  if (!type) co_return PaymentResultPayload{PaymentOutcome::badRequest, std::nullopt, false};
  std::vector<PartialPaymentPart> parts;
  for (const PaymentPartPayload& part : request.parts) {
    const std::optional<PaymentType> method = paymentTypeFromWire(part.method);
    // All payment types are checked before the listeners are added, so these early returns have
    // nothing to remove. One unknown part rejects the whole request.
    if (!method) co_return PaymentResultPayload{PaymentOutcome::badRequest, std::nullopt, false};
    parts.push_back(PartialPaymentPart{part.amount, *method, part.givenAmount});
  }

  // From here on the completion of this payment's sale is watched.
  const auto completion = std::make_shared<SaleCompletion>();
  // The notifiers are shared by the whole program and also report other sales, which is why
  // completions are matched by id. The listeners share ownership of `completion` and do not refer
  // to this frame.
  const int confirmedListener = SaleConfirmedNotifier::value().addListener(
      [completion](const SaleConfirmedRecord& record) { completion->confirmed(record); });
  const int startedListener = ActiveSaleIdHolder::value().addListener([completion](const std::optional<QString>& id) {
    if (id) completion->named(*id);
  });
  TimerSource& timers = timersOr(deps_.timers);
  TimerHandle bound;
  PaymentResultPayload result{PaymentOutcome::failed, std::nullopt, false};
  try {
    if (deps_.basketOnScreen && deps_.basketOnScreen() != request.basketId && deps_.loadBasket) {
      ProjectLogger::info(lcTillLink(), kPaymentLog + QStringLiteral("sepet yukleniyor"));
      co_await deps_.loadBasket(request.basketId);
      ProjectLogger::info(lcTillLink(), kPaymentLog + QStringLiteral("sepet yuklendi"));
    }
    // Asked again because the screen may have closed while the basket was loading.
    if (!mounted()) {
      result = PaymentResultPayload{PaymentOutcome::failed, std::nullopt, false};
    } else {
      ProjectLogger::info(lcTillLink(), kPaymentLog + QStringLiteral("odeme servisi cagriliyor"));
      PaymentRequest payment;
      payment.customerId = request.customerId;
      payment.paymentType = *type;
      payment.totalAmount = request.totalAmount;
      payment.cashAmount = request.cashAmount;
      payment.changeAmount = request.changeAmount;
      if (!parts.empty()) payment.partialParts = parts;
      payment.lineIds = request.lineIds;
      payment.onSaleStarted = [completion](const QString& saleId) { completion->named(saleId); };
      bool started = false;
      {
        // Covers the service call only and ends before the wait for the sale's outcome.
        RelayRequestScope scope;
        started = deps_.pay ? co_await deps_.pay(mounted, std::move(payment)) : false;
      }
      ProjectLogger::info(lcTillLink(), kPaymentLog + QStringLiteral("odeme servisi basladi=") + boolText(started));
      if (!started) {
        result = PaymentResultPayload{PaymentOutcome::busy, std::nullopt, false};
      } else {
        // The limit starts once the service has reported a start, so time spent in the basket load
        // or in `pay` does not count.
        bound = timers.singleShot(kCompletionBoundMs, [completion] { completion->done.complete(std::nullopt); });
        // If the completion was already seen during `pay`, this wait ends at once. No value means
        // the limit ran out, while false means the sale completed without a successful payment.
        const std::optional<bool> paid = co_await completion->done.task();
        if (paid) {
          ProjectLogger::info(lcTillLink(), kPaymentLog + QStringLiteral("satis sonuclandi basarili=") + boolText(*paid));
          // `completed` speaks of the sale; whether it was paid is in the last field.
          result = PaymentResultPayload{PaymentOutcome::completed, std::nullopt, *paid};
        } else {
          ProjectLogger::info(lcTillLink(), kPaymentLog + QStringLiteral("satisin sonucu beklenen surede gelmedi"));
          // The sale did start and may still go through, so the till gets `kStateUnknown` rather
          // than a plain failure.
          result = PaymentResultPayload{PaymentOutcome::failed, kStateUnknown, false};
        }
      }
    }
  } catch (const std::exception& error) {
    ProjectLogger::info(lcTillLink(), kPaymentLog + QStringLiteral("hata ") + QString::fromLatin1(typeid(error).name()));
    // Errors become a result here, so control still reaches the cleanup below.
    result = PaymentResultPayload{PaymentOutcome::failed, failureText(QString::fromUtf8(error.what())), false};
  } catch (...) {
    ProjectLogger::info(lcTillLink(), kPaymentLog + QStringLiteral("hata unknown"));
    result = PaymentResultPayload{PaymentOutcome::failed, std::nullopt, false};
  }
  bound.cancel();
  // Each path that added the listeners ends here; left in place, they would keep collecting the
  // completions of later sales.
  SaleConfirmedNotifier::value().removeListener(confirmedListener);
  ActiveSaleIdHolder::value().removeListener(startedListener);
  co_return result;
}

}  // namespace oklavo
