#pragma once
// What the basket screen asks of the screens around it, which live in
// features the basket cannot see: the application's composition root
// registers one implementation. While none is registered the screen goes
// on without it (no catalogue search to clear, the invoice-data check
// passes, leaving the screen goes through the router alone).

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

namespace oklavo {

class BasketScreenLinks {
 public:
  virtual ~BasketScreenLinks() = default;
  // The sales catalogue's search is emptied.
  virtual void clearCatalogueSearch() = 0;
  // The customer and invoice-data check before a payment; true to go on.
  // `editDialogInset`: the side room of its edit dialog (20 on a phone, 40
  // on a tablet).
  virtual QCoro::Task<bool> ensureInvoiceInfoComplete(double editDialogInset) = 0;
  // Leaves the sales screens (in table mode: back to the table plan).
  virtual QCoro::Task<void> leaveSalesScreen() = 0;
  // Ends table mode and shows the table plan after a bill was settled.
  virtual QCoro::Task<void> returnToTablePlanAfterPaymentComplete() = 0;
  // The customer picker; a customer picked there becomes the sale's. True
  // when the sale has the picked customer, false when none was picked.
  virtual QCoro::Task<bool> pickSaleCustomer() = 0;
  // A confirmed sale refreshed the basket moments ago.
  virtual bool skipActiveBasketAfterSale() const = 0;
  // Whether the loaded catalogue (its products, else its search results)
  // marks the product as sold out; none when the catalogue does not know.
  virtual std::optional<bool> catalogueSoldOut(const QString& productId) const = 0;
  // The phone pager's payment page: a compiled QML file of the payment
  // screens (without links the page stays empty).
  virtual QUrl paymentPage() const = 0;
};

}  // namespace oklavo
