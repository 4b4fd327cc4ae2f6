/*
 * Finishes an already started sale that needs no terminal. Control runs from the optional invoice
 * check to the commit, and a sale that does not pass the check never reaches the commit. Both
 * steps end by telling the basket first, then the sale listeners, then the cashier, so each
 * outcome reaches the screen side in the same order. The commit is turned into a value holding
 * either an answer or an error text, and that value alone decides which set of hooks runs.
 */
#include "core/payment_flow/payment_without_device.h"

#include <nlohmann/json.hpp>

#include "core/config/error_message_config.h"
#include "core/diagnostics/log_categories.h"
#include "core/service/payment_service.h"
#include "core/utils/project_logger.h"
#include "l10n/payment_texts_tr.h"

namespace oklavo {

namespace {
// An absent or unlisted code gives no label, and invoiceLine then leaves out the parentheses.
std::optional<QString> documentCodeLabel(std::optional<int> type) {
  if (!type) return std::nullopt;
  switch (*type) {
    case 0: return paymenttexts::documentTypeInvoice();
    case 1: return paymenttexts::documentTypeEInvoice();
    case 2: return paymenttexts::documentTypeEArchive();
    default: return std::nullopt;
  }
}

// error decides the outcome: when it is set the commit threw and answer stays empty.
struct CommitAnswer {
  std::optional<CommitSaleResult> answer;
  std::optional<QString> error;
};

// Turns a thrown std::exception into text, because C++ does not allow co_await inside a catch
// handler and the caller still has to await closing the loading alert after a failure.
QCoro::Task<CommitAnswer> commitCompleted(std::shared_ptr<PaymentService> payments, QString saleId) {
  CommitAnswer outcome;
  std::optional<std::vector<CommitSaleAddedPayment>> noPayments;
  std::optional<std::vector<CommitSaleFinancialDocument>> noDocuments;
  try {
    outcome.answer = co_await payments->commitSaleForInvoice(true, saleId, std::move(noPayments),
                                                             std::move(noDocuments), false, CommitSaleStatus::completed);
  } catch (const std::exception& e) {
    outcome.error = QString::fromUtf8(e.what());
  }
  co_return outcome;
}
}  // namespace

PaymentWithoutDevice::PaymentWithoutDevice(std::shared_ptr<PaymentService> payments, PaymentWithoutDeviceHooks hooks,
                                           TimerSource* timers)
    : payments_(std::move(payments)), hooks_(std::move(hooks)), timers_(timers) {}

QString PaymentWithoutDevice::invoiceInvalidMessage(const QString& errorCode, const QStringList& messages) {
  QString text;
  if (auto known = ErrorMessageConfig::getErrorCodeMessage(errorCode)) {
    text = *known;
  } else {
    // The cashier sees only the generic text for an unknown code, so the code itself is kept in
    // the log.
    ProjectLogger::diagnostic(lcPayments(), QStringLiteral("paymentHandler.invoiceUnknownErrorCode ") + errorCode);
    text = ErrorMessageConfig::genericMessage();
  }
  if (!messages.isEmpty()) text += QLatin1Char('\n') + messages.mid(0, 2).join(QLatin1Char('\n'));
  return text;
}

// A missing result reads the same as a result without an invoice; a blank invoice number falls
// back to the ettn.
QString PaymentWithoutDevice::invoiceLine(const std::optional<CommitSaleResult>& result) {
  if (!result || !result->hasInvoice()) return paymenttexts::invoiceNotCreated();
  QString number = result->invoiceNumber.value_or(QString()).trimmed();
  if (number.isEmpty()) number = result->ettn.value_or(QString()).trimmed();
  // Exactly 8 characters stay whole; a longer number such as ABC2024000000123 becomes ABC20240
  // followed by an ellipsis.
  if (number.size() > 8) number = number.left(8) + QChar(0x2026);
  QString line = paymenttexts::invoicePrefix() + number;
  if (auto label = documentCodeLabel(result->documentType)) line += QStringLiteral(" (") + *label + QLatin1Char(')');
  return line;
}

QCoro::Task<void> PaymentWithoutDevice::waitOverlayClosed() {
  // Holds a shared owner in the coroutine frame, so hooks_ and timers_ outlive each suspension
  // even if the caller drops its pointer.
  const auto keep = weak_from_this().lock();
  qint64 waited = 0;
  // Adds up the requested sleeps rather than reading a clock: 1500 / 25 gives at most 60 polls,
  // after which the flow goes on even if the overlay still shows. An unset hook ends the wait at
  // once.
  while (hooks_.overlayShowing && hooks_.overlayShowing() && waited < kOverlayWaitMs) {
    co_await sleepFor(timersOr(timers_), kOverlayPollMs);
    waited += kOverlayPollMs;
  }
}

QCoro::Task<void> PaymentWithoutDevice::validateAndCommit(QString saleId, std::optional<double> change,
                                                          std::optional<double> cash, QString paymentLabel,
                                                          bool preValidate, double total) {
  const auto keep = weak_from_this().lock();
  // Kept as a flag: g++ 12 resumed a freed frame with "if (!co_await ...) co_return;" here.
  bool passed = true;
  if (preValidate) {
    co_await waitOverlayClosed();
    passed = co_await passesInvoiceValidation(saleId);
  }
  if (passed) co_await commit(saleId, change, cash, paymentLabel, total);
}

QCoro::Task<bool> PaymentWithoutDevice::passesInvoiceValidation(QString saleId) {
  const auto keep = weak_from_this().lock();
  const SaleInvoiceValidationResult check = co_await payments_->validateSaleInvoice(saleId);
  // Only valid lets the payment go on; a check that gave no verdict stops it just as an invalid
  // one does, with a different text.
  if (check.kind == SaleInvoiceValidationResult::Kind::valid) co_return true;
  const QString shown = check.kind == SaleInvoiceValidationResult::Kind::invalid
                            ? invoiceInvalidMessage(check.errorCode, check.messages)
                            : paymenttexts::invoiceServiceUnreachable();
  ProjectLogger::info(lcPayments(),
                      QStringLiteral("Fatura ön doğrulaması başarısız, ödeme alınmadı. SaleId: ") + saleId);
  // A failure to close the sale is only logged, so the basket, the listeners and the cashier are
  // still told that the payment did not go through.
  try {
    co_await payments_->commitSale(false, saleId);
  } catch (const std::exception& e) {
    ProjectLogger::error(lcPayments(), QStringLiteral("Doğrulama başarısız satış kapatılamadı. SaleId: %1: %2")
                                           .arg(saleId, QString::fromUtf8(e.what())));
  }
  if (hooks_.basketPaymentFailed) hooks_.basketPaymentFailed(saleId, shown);
  if (hooks_.saleConfirmed) hooks_.saleConfirmed(saleId, false);
  if (hooks_.showError) hooks_.showError(shown);
  co_return false;
}

QCoro::Task<void> PaymentWithoutDevice::commit(QString saleId, std::optional<double> change,
                                               std::optional<double> cash, QString paymentLabel, double total) {
  const auto keep = weak_from_this().lock();
  ProjectLogger::info(lcPayments(),
                      QStringLiteral("🔵 Cihazsız ödeme onaylanıyor (KPay nakit/açık hesap)... SaleId: ") + saleId);
  std::function<void(const PaymentWithoutDeviceReceipt&)> print;
  // Has to run before basketPaymentSucceeded below, since the basket may change there; the printer
  // is called only on success.
  if (hooks_.takeReceipt) print = hooks_.takeReceipt();
  co_await waitOverlayClosed();
  std::function<QCoro::Task<void>()> closeLoading;
  if (hooks_.showBlockingLoading) closeLoading = hooks_.showBlockingLoading();

  const CommitAnswer outcome = co_await commitCompleted(payments_, saleId);
  const std::optional<CommitSaleResult>& answer = outcome.answer;
  const std::optional<QString>& error = outcome.error;
  // Closed before the outcome is looked at, so the blocking alert is gone on both paths before a
  // success or error message shows.
  if (closeLoading) co_await closeLoading();

  if (!error) {
    if (hooks_.basketPaymentSucceeded) hooks_.basketPaymentSucceeded(saleId);
    if (hooks_.saleConfirmed) hooks_.saleConfirmed(saleId, true);
    if (hooks_.runOnSaleSuccess) hooks_.runOnSaleSuccess();
    if (hooks_.showSuccess) hooks_.showSuccess(paymenttexts::paymentSucceededPrefix() + invoiceLine(answer));
    if (print) print({saleId, paymentLabel, total, cash, change, answer});
    co_return;
  }
  const QString text = paymenttexts::paymentCommitFailedPrefix() + *error;
  ProjectLogger::error(lcPayments(), QStringLiteral("❌ Cihazsız ödeme onayı hatası: ") + *error);
  if (hooks_.basketPaymentFailed) hooks_.basketPaymentFailed(saleId, text);
  if (hooks_.saleConfirmed) hooks_.saleConfirmed(saleId, false);
  if (hooks_.showError) hooks_.showError(text);
}

}  // namespace oklavo
