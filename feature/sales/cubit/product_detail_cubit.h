#pragma once
// The product detail dialog's state: loads one product's detail and toggles
// its favourite flag (shown at once, put back when the back-end refuses).

#include <QString>
#include <memory>
#include <optional>

#include "core/utils/base_cubit.h"
#include "core/utils/load_state.h"
#include "feature/sales/repository/product_repository.h"

namespace oklavo {

class ProductDetailState : public LoadState<ProductDetailState, std::optional<ProductDetailResult>> {
 public:
  static constexpr const char* kTypeName = "ProductDetailState";
  static constexpr const char* kValueLabel = "result";

  bool isSuccess() const { return kind() == Kind::success; }
  bool isError() const { return kind() == Kind::error; }
  const std::optional<ProductDetailResult>& result() const { return value(); }

 private:
  friend LoadState;
  ProductDetailState() = default;
};

class ProductDetailCubit : public BaseCubit<ProductDetailState> {
 public:
  explicit ProductDetailCubit(std::shared_ptr<ProductRepository> repository);
  QString cubitName() const override { return QStringLiteral("ProductDetailCubit"); }

  // Ends in success or error; never fails.
  QCoro::Task<void> getProductDetail(QString productId);
  // One toggle at a time; does nothing unless a detail with an id is shown.
  // A failure is passed on after the previous state is back.
  QCoro::Task<void> toggleFavorite();
  bool isTogglingFavorite() const { return isTogglingFavorite_; }

 private:
  std::shared_ptr<ProductRepository> repository_;
  bool isTogglingFavorite_ = false;
};

}  // namespace oklavo
