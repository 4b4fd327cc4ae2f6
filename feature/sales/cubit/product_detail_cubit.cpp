/*
 * Loads a product's detail into the state and flips its favourite flag ahead of the back-end's
 * answer. The cubit may be destroyed while either coroutine is suspended, so each keeps a QPointer
 * to it and checks that before touching the state or a member again.
 */
#include "feature/sales/cubit/product_detail_cubit.h"

#include <QPointer>

#include "l10n/sales_texts_tr.h"

namespace oklavo {

ProductDetailCubit::ProductDetailCubit(std::shared_ptr<ProductRepository> repository)
    : BaseCubit(ProductDetailState::initial()), repository_(std::move(repository)) {}

QCoro::Task<void> ProductDetailCubit::getProductDetail(QString productId) {
  QPointer<ProductDetailCubit> self(this);
  emit(ProductDetailState::loading());
  try {
    const ApiResult<ProductDetailResult> reply = co_await repository_->getProductDetailByCategory(productId);
    if (!self) co_return;
    if (!reply.result) {
      emit(ProductDetailState::error(sales_texts::detailNotFound()));
    } else {
      emit(ProductDetailState::success(*reply.result));
    }
  } catch (const std::exception& e) {
    if (!self) co_return;
    emit(ProductDetailState::error(QString::fromUtf8(e.what())));
  }
}

QCoro::Task<void> ProductDetailCubit::toggleFavorite() {
  if (isTogglingFavorite_) co_return;
  if (!state().isSuccess()) co_return;
  const ProductDetailResult& result = *state().result();
  if (!result.detail || !result.detail->id) co_return;
  QPointer<ProductDetailCubit> self(this);
  const ProductDetailState previous = state();
  // `result` refers into the current state, so the copy is made before the emit replaces it. A
  // missing flag counts as false and becomes true.
  ProductDetailResult flipped = result;
  flipped.detail->isFavorite = !flipped.detail->isFavorite.value_or(false);
  const QString id = *flipped.detail->id;
  emit(ProductDetailState::success(std::move(flipped)));
  isTogglingFavorite_ = true;
  try {
    co_await repository_->toggleFavoriteProduct(id);
  } catch (...) {
    // Only the rollback depends on the cubit still existing; the exception is rethrown either way.
    if (self) {
      emit(previous);
      isTogglingFavorite_ = false;
    }
    throw;
  }
  if (self) isTogglingFavorite_ = false;
}

}  // namespace oklavo
