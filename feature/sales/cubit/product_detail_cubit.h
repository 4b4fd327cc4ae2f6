#pragma once
// The product detail dialog's state: loads one product's detail and toggles
// its favourite flag (shown at once, put back when the back-end refuses).

#include <QString>
#include <memory>
#include <optional>

#include "core/utils/base_cubit.h"
#include "feature/sales/repository/product_repository.h"

namespace oklavo {

class ProductDetailState {
 public:
  enum class Kind { initial, loading, success, error };
  static ProductDetailState initial() { return ProductDetailState(Kind::initial); }
  static ProductDetailState loading() { return ProductDetailState(Kind::loading); }
  static ProductDetailState success(ProductDetailResult result);
  static ProductDetailState error(QString message);

  Kind kind() const { return kind_; }
  bool isSuccess() const { return kind_ == Kind::success; }
  bool isError() const { return kind_ == Kind::error; }
  const std::optional<ProductDetailResult>& result() const { return result_; }
  const QString& message() const { return message_; }
  QString toString() const;
  bool operator==(const ProductDetailState&) const = default;

 private:
  explicit ProductDetailState(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::optional<ProductDetailResult> result_;
  QString message_;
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
