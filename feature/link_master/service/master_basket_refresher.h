#pragma once
// Reloads the master till's basket after the waiting gate has taken the
// waiting screen away: the table's basket when a table-mode basket is
// remembered, else the active basket. Never fails: a failure is logged.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace oklavo {

class BasketCubit;

struct MasterBasketRefresher {
  std::function<bool()> hasTableBasket;
  std::function<std::optional<QString>()> tableBasketId;
  std::function<QCoro::Task<void>(QString basketId)> loadById;
  std::function<QCoro::Task<void>()> loadActive;

  // Bound to that basket (kept alive by the refresher).
  static MasterBasketRefresher forCubit(std::shared_ptr<BasketCubit> basket);

  QCoro::Task<void> refresh() const;
};

}  // namespace oklavo
