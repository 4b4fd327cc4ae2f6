/*
 * Decides whether a payment may go ahead, from the selected customer's detail or, without a
 * customer, from the basket total. Incomplete data lead to a warning and the form, a large sale
 * without a customer to a warning and the picker. After a save or a pick the function calls
 * itself, so the new situation is checked from the start. The calling screen can vanish during a
 * wait, so `mounted` is asked again before the next step.
 */
#include "feature/customers/guard/invoice_info_guard.h"

#include <cmath>

#include "core/customer/selected_customer_cubit.h"
#include "core/diagnostics/log_categories.h"
#include "core/http/http_types.h"
#include "core/utils/project_logger.h"
#include "l10n/customer_texts_tr.h"

namespace oklavo {

namespace texts = customer_texts;

namespace {

bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

void logPath(const char* path) {
  ProjectLogger::error(lcPayments(), QStringLiteral("[INSTRUMENTATION] InvoiceInfoGuard: ") + QLatin1String(path));
}

bool mounted(const InvoiceGuardDeps& deps) { return !deps.mounted || deps.mounted(); }

}  // namespace

QStringList InvoiceInfoValidator::missingFields(const CustomerDetail& detail) {
  QStringList out;
  // 0 is the company case and any other value is handled as a person. The order of the checks is
  // the order of the labels in the warning.
  if (detail.personType == 0) {
    if (blank(detail.commercialTitle)) out << texts::missingTitle();
    if (!detail.taxInfo || !detail.taxInfo->number || detail.taxInfo->number->isEmpty()) out << texts::missingTaxNumber();
    if (!detail.taxInfo || blank(detail.taxInfo->taxOffice)) out << texts::missingTaxOffice();
    if (!detail.city) out << texts::missingCity();
    if (!detail.district) out << texts::missingDistrict();
    return out;
  }
  if (blank(detail.name)) out << texts::missingName();
  if (!detail.city) out << texts::missingCity();
  if (!detail.district) out << texts::missingDistrict();
  return out;
}

QString InvoiceInfoValidator::warningMessage(const CustomerDetail& detail) {
  return texts::missingPrefix() + missingFields(detail).join(QStringLiteral(", ")) + texts::missingSuffix();
}

QCoro::Task<bool> ensureSelectedCustomerInvoiceInfoComplete(InvoiceGuardDeps deps, double inset) {
  const std::optional<CustomerModel> customer =
      deps.selected ? deps.selected->state().selectedCustomer : std::optional<CustomerModel>();
  // A selected customer without an id cannot be looked up and is treated like no customer, so the
  // total decides.
  if (customer && customer->id && !customer->id->isEmpty()) {
    std::optional<CustomerDetail> detail;
    try {
      if (!deps.details) co_return true;
      detail = co_await deps.details->detailOf(*customer->id);
    } catch (const http::HttpFailure& failure) {
      // A back-end that cannot be reached never stops a sale.
      ProjectLogger::info(lcPayments(), QStringLiteral("InvoiceInfoGuard: müşteri detayı alınamadı: ") +
                                            failure.message().left(200));
      co_return true;
    }
    if (!detail || !InvoiceInfoValidator::isIncomplete(*detail)) co_return true;
    if (!mounted(deps)) {
      logPath("path=context-unmounted-before-warning, returning false");
      co_return false;
    }
    logPath("path=customer-info-incomplete, showing warning");
    if (deps.showWarning) co_await deps.showWarning(InvoiceInfoValidator::warningMessage(*detail));
    if (!mounted(deps)) {
      logPath("path=context-unmounted-after-warning, returning false");
      co_return false;
    }
    bool saved = false;
    // Without this callback `saved` stays false, so incomplete data block the payment.
    if (deps.editDetail) saved = co_await deps.editDetail(*detail, inset);
    if (!saved) co_return false;
    if (!mounted(deps)) {
      logPath("path=context-unmounted-after-edit, returning false");
      co_return false;
    }
    logPath("path=info-updated-recursing");
    // The detail is fetched again, so a field still missing after the save brings the warning
    // back.
    const bool again = co_await ensureSelectedCustomerInvoiceInfoComplete(deps, inset);
    co_return again;
  }

  const double total = deps.basketTotal ? deps.basketTotal() : 0.0;
  // The limit itself counts as large: 11999.99 passes, 12000.0 does not. A NaN total does not pass
  // either.
  if (!std::isnan(total) && total < InvoiceGuardDeps::kThreshold) {
    logPath("path=no-customer-below-threshold, returning true");
    co_return true;
  }
  if (deps.showWarning) co_await deps.showWarning(texts::largeSaleNeedsCustomer());
  if (!mounted(deps)) {
    logPath("path=no-customer-context-unmounted-after-warning, returning false");
    co_return false;
  }
  std::optional<CustomerModel> picked;
  if (deps.pickCustomer) picked = co_await deps.pickCustomer();
  if (!picked) {
    logPath("path=no-customer-picked, returning false");
    co_return false;
  }
  // Must happen before the repeated check, which reads the customer from this selection and would
  // otherwise find none again.
  if (deps.selected) deps.selected->selectCustomer(*picked);
  if (!mounted(deps)) {
    logPath("path=context-unmounted-after-pick, returning false");
    co_return false;
  }
  logPath("path=customer-picked-recursing");
  const bool again = co_await ensureSelectedCustomerInvoiceInfoComplete(deps, inset);
  co_return again;
}

}  // namespace oklavo
