#pragma once
// Changes to the basket's lines: removal, quantity (one pending send per
// line, debounced) and price. Each goes over the hub when it is ready (and
// then waits for the pushed basket) or over REST; its own operation state
// shows loading and ends in idle or a Turkish error.

#include <QCoroTask>
#include <QString>
#include <optional>

#include "core/model/product.h"
#include "feature/basket/model/basket_state.h"

namespace oklavo {

class BasketContext;

class BasketLineCommands {
 public:
  enum class Command { remove, quantity, price };

  explicit BasketLineCommands(BasketContext& context) : context_(context) {}

  // The unpaid line a change by product id goes to: the given line, else the
  // product's line (on a table bill its first line neither paid nor
  // complimentary).
  std::optional<BasketItem> resolveEditableLineForProduct(const QString& productId,
                                                          const std::optional<QString>& lineId) const;
  void removeProduct(const QString& productId, const std::optional<QString>& lineId);
  void updateQuantity(const QString& productId, double quantity, const std::optional<QString>& lineId);
  // On a table bill a product without an editable line is added once.
  void increment(const QString& productId, const std::optional<QString>& lineId, const std::optional<Product>& product);
  void decrement(const QString& productId, const std::optional<QString>& lineId);
  QCoro::Task<void> updatePrice(QString productId, double price);
  QCoro::Task<void> run(Command command, QString lineId, double value);

 private:
  // A quantity above zero waits in the line's own debounce slot; zero or less
  // removes the line.
  void applyLineQuantity(const QString& productId, const QString& lineId, double quantity);
  void scheduleQuantity(const QString& lineId, double quantity);

  BasketContext& context_;
};

}  // namespace oklavo
