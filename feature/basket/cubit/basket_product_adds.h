#pragma once
// Adding products to the basket: by product (a sold-out product is refused,
// a product without price raises the zero-price alert instead), by barcode,
// and a zero-price product once the cashier gave its price. Without a known
// basket the add goes to the active one, else the back-end starts one.

#include <QCoroTask>
#include <QString>
#include <optional>

#include "core/model/product.h"

namespace oklavo {

class BasketContext;
class BasketLineCommands;

class BasketProductAdds {
 public:
  BasketProductAdds(BasketContext& context, BasketLineCommands& lines) : context_(context), lines_(lines) {}

  QCoro::Task<void> addProduct(Product product, double quantity);
  QCoro::Task<void> addProductByBarcode(QString barcode);
  void clearZeroPriceAlert();
  // Adds the alert's product (always over REST) and then sets its price.
  QCoro::Task<void> addPendingAndUpdatePrice(QString productId, double price);

 private:
  // The basket id an add goes to: the state's, else the active basket's
  // (applied on the way), else none.
  QCoro::Task<std::optional<QString>> basketForAdd(std::optional<QString> authorization);
  QCoro::Task<void> addProductToServer(Product product, double quantity, bool forceRest);

  BasketContext& context_;
  BasketLineCommands& lines_;
};

}  // namespace oklavo
