#pragma once
// The screens around the basket screen, as it reaches them
// (`BasketScreenLinks`): the catalogue's search, the sales navigation.
// Resolved from the registry at each call.

#include "feature/basket/public/basket_screen_links.h"

namespace oklavo {

class BasketScreenLinksAdapter final : public BasketScreenLinks {
 public:
  void clearCatalogueSearch() override;
  QCoro::Task<bool> ensureInvoiceInfoComplete(double editDialogInset) override;
  QCoro::Task<void> leaveSalesScreen() override;
  QCoro::Task<void> returnToTablePlanAfterPaymentComplete() override;
  // Through the payment screens' customer of the sale.
  QCoro::Task<bool> pickSaleCustomer() override;
  bool skipActiveBasketAfterSale() const override;
  std::optional<bool> catalogueSoldOut(const QString& productId) const override;
  // The payment type page of the sales feature.
  QUrl paymentPage() const override;
};

}  // namespace oklavo
