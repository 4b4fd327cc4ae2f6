#pragma once
// What opening a table's bill needs of the basket engine: load the table's
// basket as the one current basket in table mode, tell whether it turned
// out to be a closed bill, and leave table mode. The application registers
// the implementation over the basket engine.

#include <QCoroTask>
#include <QString>

namespace oklavo {

class TableBillBasket {
 public:
  virtual ~TableBillBasket() = default;
  virtual QCoro::Task<void> loadBasketById(QString basketId, QString tableId) = 0;
  // The loaded basket is an order, completed, cancelled or a draft sale.
  virtual bool isStaleTableSession() const = 0;
  virtual QCoro::Task<void> exitTableMode() = 0;
};

}  // namespace oklavo
