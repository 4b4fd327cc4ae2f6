/*
 * Forwards a cancel's commit and its sale detail lookup to the payment service, which is asked
 * from the source at each call and not stored; neither method catches, so an exception of the
 * service reaches whoever awaits the call.
 */
#include "feature/sale_cancel/service/sale_cancel_rest_backend.h"

#include <nlohmann/json.hpp>

#include "core/service/payment_service.h"

namespace oklavo {

SaleCancelRestBackend::SaleCancelRestBackend(PaymentServiceSource payments) : payments_(std::move(payments)) {}

QCoro::Task<void> SaleCancelRestBackend::commitCancelSale(QString saleId) {
  // The service lives until its call is done.
  const std::shared_ptr<PaymentService> payments = payments_();
  co_await payments->commitCancelSale(std::move(saleId));
}

QCoro::Task<std::optional<Json>> SaleCancelRestBackend::fetchSaleDetail(QString saleId) {
  const std::shared_ptr<PaymentService> payments = payments_();
  co_return co_await payments->fetchSaleDetail(std::move(saleId));
}

}  // namespace oklavo
