/*
 * Chooses between the remembered table basket and the active one and reloads it through
 * replaceable functions; forCubit() binds these to a basket cubit, refresh() runs them and logs
 * what they throw.
 */
#include "feature/link_master/service/master_basket_refresher.h"

#include "core/utils/project_logger.h"
#include "feature/basket/public/basket_engine.h"

namespace oklavo {

MasterBasketRefresher MasterBasketRefresher::forCubit(std::shared_ptr<BasketCubit> basket) {
  MasterBasketRefresher r;
  r.hasTableBasket = [basket] { return basket->tableModeBasketId().has_value(); };
  r.tableBasketId = [basket] { return basket->tableModeBasketId(); };
  // The lambda is a coroutine: its captured pointer lives in the function object, not in the
  // coroutine's frame, so the object has to outlive the call, which the copy in refresh() ensures.
  r.loadById = [basket](QString basketId) -> QCoro::Task<void> {
    const std::optional<QString> noTable;
    co_await basket->loadBasketById(std::move(basketId), noTable);
  };
  r.loadActive = [basket]() -> QCoro::Task<void> { co_await basket->getActiveBasket(); };
  return r;
}

QCoro::Task<void> MasterBasketRefresher::refresh() const {
  // The functions are copied: the refresher may be a temporary.
  const MasterBasketRefresher self = *this;
  try {
    // A missing function counts as no table basket, which leads to the active one.
    const std::optional<QString> tableBasket =
        self.hasTableBasket && self.hasTableBasket() && self.tableBasketId ? self.tableBasketId() : std::nullopt;
    if (tableBasket) {
      if (self.loadById) co_await self.loadById(*tableBasket);
    } else if (self.loadActive) {
      co_await self.loadActive();
    }
  } catch (const std::exception& e) {
    ProjectLogger::error(
        QStringLiteral("MasterBasketRefresher: sepet yenilenemedi: %1").arg(ProjectLogger::scrub(QString::fromUtf8(e.what()))));
  } catch (...) {
    ProjectLogger::error(QStringLiteral("MasterBasketRefresher: sepet yenilenemedi: unknown error"));
  }
}

}  // namespace oklavo
