#pragma once
// Parks the current basket (the park dialogs' state holder): asks the
// back-end over REST to set the basket aside under a name, a category and
// the sale's customer, then hands the basket the back-end returns to the
// basket engine. It also loads the categories the dialog offers and keeps
// the chosen one.

#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "core/cache/token_cache.h"
#include "core/utils/base_cubit.h"
#include "feature/basket/public/basket_engine.h"
#include "feature/receipt_park/model/basket_category.h"
#include "feature/receipt_park/service/basket_category_service.h"

namespace oklavo {

// Progress of the last park request: idle, loading, success or error.
class ParkBasketState {
 public:
  enum class Kind { idle, loading, success, error };

  static ParkBasketState idle() { return ParkBasketState(Kind::idle, {}); }
  static ParkBasketState loading() { return ParkBasketState(Kind::loading, {}); }
  static ParkBasketState success() { return ParkBasketState(Kind::success, {}); }
  static ParkBasketState error(QString message) { return ParkBasketState(Kind::error, std::move(message)); }
  ParkBasketState() = default;

  Kind kind() const { return kind_; }
  bool isIdle() const { return kind_ == Kind::idle; }
  bool isLoading() const { return kind_ == Kind::loading; }
  bool isSuccess() const { return kind_ == Kind::success; }
  bool isError() const { return kind_ == Kind::error; }
  const QString& message() const { return message_; }

  // "ParkBasketState.idle()", ..., "ParkBasketState.error(message: ...)".
  QString toString() const;
  bool operator==(const ParkBasketState&) const = default;

 private:
  ParkBasketState(Kind kind, QString message) : kind_(kind), message_(std::move(message)) {}
  Kind kind_ = Kind::idle;
  QString message_;
};

struct AddReceiptState {
  ReadOnlyList<BasketCategory> categories;
  bool isLoadingCategories = false;
  std::optional<QString> selectedCategoryId;
  std::optional<QString> selectedCategoryName;
  // Failure of the category list.
  std::optional<QString> errorMessage;
  ParkBasketState parkBasketState;

  QString toString() const;
  bool operator==(const AddReceiptState&) const = default;
};

class AddReceiptCubit : public BaseCubit<AddReceiptState> {
 public:
  AddReceiptCubit(std::shared_ptr<BasketCategoryService> categories, std::shared_ptr<TokenCache> tokens,
                  std::shared_ptr<TransactionService> transactions, std::shared_ptr<BasketCubit> basket);

  QString cubitName() const override { return QStringLiteral("AddReceiptCubit"); }

  // A fresh list drops the earlier choice.
  QCoro::Task<void> loadCategories();
  void selectCategory(std::optional<QString> id, std::optional<QString> name);
  // Clears the category list's error only.
  void clearError();
  // The outcome lands in `parkBasketState`. An empty customer id is left out.
  QCoro::Task<void> parkBasket(QString basketId, QString basketName, QString categoryId,
                               std::optional<QString> customerId);

  const std::shared_ptr<BasketCubit>& basket() const { return basket_; }

 private:
  void setPark(ParkBasketState park);

  std::shared_ptr<BasketCategoryService> categories_;
  std::shared_ptr<TokenCache> tokens_;
  std::shared_ptr<TransactionService> transactions_;
  std::shared_ptr<BasketCubit> basket_;
};

}  // namespace oklavo
