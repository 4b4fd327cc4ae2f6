#pragma once
// A table's bill in the basket: loading it by id (a late answer for another
// bill is dropped), leaving it for the counter basket, resyncing it quietly,
// and the bill's own line actions (complimentary, line note, bill note).

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "feature/basket/cubit/basket_session.h"
#include "feature/basket/model/basket_response.h"

namespace oklavo {

class BasketContext;

class BasketTableBills {
 public:
  explicit BasketTableBills(BasketContext& context) : context_(context) {}

  QCoro::Task<void> loadBasketById(QString basketId, std::optional<QString> tableId);
  QCoro::Task<void> exitTableMode();
  QCoro::Task<void> resyncTableModeBasketSilently(QString basketId);
  // Only while a table bill is open.
  void updateTableModeTableId(const QString& tableId);
  QCoro::Task<void> setLineComplimentary(QString lineId, bool isComplimentary);
  QCoro::Task<void> updateLineNote(QString lineId, std::optional<QString> note);
  QCoro::Task<void> updateBasketNote(std::optional<QString> note);

 private:
  // One bill action on the current basket, its outcome in `slot`; a 403
  // shows `forbiddenMessage` when there is one.
  QCoro::Task<void> runAdisyonAction(BasketOpField slot, QString logPrefix,
                                     std::function<QCoro::Task<BasketResponse>(std::optional<QString>)> request,
                                     std::optional<QString> forbiddenMessage, bool noteIsAuthoritative,
                                     std::function<void(BasketState&, const BasketResponse&)> onSuccess);

  BasketContext& context_;
};

}  // namespace oklavo
