#pragma once
// A search state holder given a `ProductSearchRepository`; it has no
// operations of its own (the catalogue's search runs in SalesCubit).

#include <memory>

#include "core/utils/base_cubit.h"
#include "feature/sales/cubit/keyboard_cubit.h"
#include "feature/sales/repository/product_repository.h"

namespace oklavo {

class ProductSearchCubit : public BaseCubit<ProductSearchState> {
 public:
  explicit ProductSearchCubit(std::shared_ptr<ProductSearchRepository> repository)
      : BaseCubit(ProductSearchState{}), repository_(std::move(repository)) {}
  QString cubitName() const override { return QStringLiteral("ProductSearchCubit"); }

 private:
  std::shared_ptr<ProductSearchRepository> repository_;
};

}  // namespace oklavo
