#pragma once
// The basket engine and the scan beep as the sales screen sees them
// (`SalesScreenBasket`). Follows the registry's basket engine: every basket
// state reaches the screen as `changed`.

#include <memory>

#include "feature/sales/view/sales_screen_basket.h"

namespace oklavo {

class BasketCubit;
class SoundService;

class SalesScreenBasketAdapter final : public SalesScreenBasket {
 public:
  SalesScreenBasketAdapter(std::shared_ptr<BasketCubit> basket, std::function<std::shared_ptr<SoundService>()> sound);

  SalesScreenBasketState state() const override;
  std::optional<QString> tableModeTableId() const override;
  std::optional<QString> lastScannedBarcode() const override;
  bool isBarcodeNotFoundDialogOpen() const override;
  void setBarcodeNotFoundDialogOpen(bool open) override;
  // A sale completed moments ago has just refreshed the basket.
  bool shouldSkipActiveBasketLoad() const override;

  QCoro::Task<void> addProduct(Product product, double quantity) override;
  void increment(const QString& productId, const std::optional<Product>& product) override;
  void decrement(const QString& productId) override;
  QCoro::Task<void> getActiveBasket() override;
  bool isUnauthorized(const std::exception& error) const override;
  void playBeep() override;

 private:
  std::shared_ptr<BasketCubit> basket_;
  std::function<std::shared_ptr<SoundService>()> sound_;
};

}  // namespace oklavo
