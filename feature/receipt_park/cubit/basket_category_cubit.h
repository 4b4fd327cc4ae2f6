#pragma once
// Lists the parked-receipt categories and creates new ones (the add-category
// dialog's state holder). A created category is followed by a reload of the
// list, so success always carries the list as the back-end has it then.

#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "core/utils/base_cubit.h"
#include "feature/receipt_park/model/basket_category.h"
#include "feature/receipt_park/service/basket_category_service.h"

namespace oklavo {

class BasketCategoryState {
 public:
  struct Initial {
    bool operator==(const Initial&) const = default;
  };
  struct Loading {
    bool operator==(const Loading&) const = default;
  };
  struct Success {
    ReadOnlyList<BasketCategory> categories;
    bool operator==(const Success&) const = default;
  };
  struct Error {
    QString message;
    bool operator==(const Error&) const = default;
  };

  static BasketCategoryState initial() { return BasketCategoryState(Initial{}); }
  static BasketCategoryState loading() { return BasketCategoryState(Loading{}); }
  static BasketCategoryState success(ReadOnlyList<BasketCategory> categories) {
    return BasketCategoryState(Success{std::move(categories)});
  }
  static BasketCategoryState error(QString message) { return BasketCategoryState(Error{std::move(message)}); }

  bool isInitial() const { return std::holds_alternative<Initial>(value_); }
  bool isLoading() const { return std::holds_alternative<Loading>(value_); }
  const Success* asSuccess() const { return std::get_if<Success>(&value_); }
  const Error* asError() const { return std::get_if<Error>(&value_); }

  // "BasketCategoryState.initial()", "...loading()", "...success(categories: [..])",
  // "...error(message: ..)".
  QString toString() const;
  bool operator==(const BasketCategoryState&) const = default;

 private:
  using Value = std::variant<Initial, Loading, Success, Error>;
  explicit BasketCategoryState(Value value) : value_(std::move(value)) {}
  Value value_;
};

class BasketCategoryCubit : public BaseCubit<BasketCategoryState> {
 public:
  explicit BasketCategoryCubit(std::shared_ptr<BasketCategoryService> service);

  QString cubitName() const override { return QStringLiteral("BasketCategoryCubit"); }

  QCoro::Task<void> listBasketCategories();
  // The name goes out as given (the dialog trims it and refuses a blank one).
  QCoro::Task<void> createBasketCategory(QString name);

 private:
  std::shared_ptr<BasketCategoryService> service_;
};

}  // namespace oklavo
