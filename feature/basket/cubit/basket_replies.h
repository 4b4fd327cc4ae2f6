#pragma once
// Loading the active basket and applying the baskets the back-end answers
// with or pushes over the hub: the server's lines as the till shows them,
// and a state published only when something in it changed.

#include <QCoroTask>
#include <optional>

#include "core/model/read_only_list.h"
#include "feature/basket/model/basket_response.h"
#include "feature/basket/model/basket_state.h"

namespace oklavo {

class BasketContext;

class BasketReplies {
 public:
  explicit BasketReplies(BasketContext& context) : context_(context) {}

  // Over the hub: completes with none once sent. Over REST: with the answer
  // (also a refused one). Fails with the underlying failure.
  QCoro::Task<std::optional<BasketResponse>> getActiveBasket();
  // A basket of another table bill than the open one is ignored.
  void apply(const BasketResponse& response, bool noteIsAuthoritative = false);
  // A pushed {"result", "meta"} map or bare basket; it ends every operation
  // waiting for it. Anything unreadable is ignored.
  void applyPush(const Json& payload);

  // The lines shown: a line without product id or name is dropped; outside a
  // table bill paid and purchased lines are too; on a table bill a purchased
  // line shows as paid.
  static BasketItems mapLines(const BasketResult& result, bool tableMode, const LineIdSet& purchased);
  static BasketItem mapServerItem(const BasketResultItem& item);
  // The same lines with the same quantity, price, paid and complimentary
  // marks and note.
  static bool sameLines(const BasketItems& current, const BasketItems& next);
  // The answer's lines without a price above zero, as the zero-price alert
  // lists them; none when there are none.
  static std::optional<ReadOnlyList<ZeroPriceAlertItem>> zeroPriceItems(const BasketResponse& response);

 private:
  BasketContext& context_;
};

}  // namespace oklavo
