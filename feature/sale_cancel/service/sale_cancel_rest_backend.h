#pragma once
// The back-end's sale calls of a cancel, made by the sales REST service: the
// cancel commit (its tries and their spacing are the service's) and the sale
// detail.

#include <functional>
#include <memory>

#include "feature/sale_cancel/public/sale_cancel_ports.h"

namespace oklavo {

class PaymentService;

class SaleCancelRestBackend : public SaleCancelBackend {
 public:
  // `payments` gives the sales REST service when a call is made.
  using PaymentServiceSource = std::function<std::shared_ptr<PaymentService>()>;
  explicit SaleCancelRestBackend(PaymentServiceSource payments);

  QCoro::Task<void> commitCancelSale(QString saleId) override;
  QCoro::Task<std::optional<Json>> fetchSaleDetail(QString saleId) override;

 private:
  PaymentServiceSource payments_;
};

}  // namespace oklavo
