#pragma once
// What a settled payment does to the basket: the lines a per-line payment
// took leave the counter basket (its totals follow) or show as paid on a
// table bill; a whole-basket payment empties it; a failed one keeps it. The
// lines are committed only for the sale they were marked for.

#include <QString>
#include <QStringList>
#include <optional>

namespace oklavo {

class BasketContext;

class BasketSaleCommit {
 public:
  explicit BasketSaleCommit(BasketContext& context) : context_(context) {}

  void markPurchasedLineIds(const std::optional<QStringList>& lineIds);
  void bindPendingPurchasedLineIdsSaleId(const std::optional<QString>& saleId);
  void commitPurchasedLines(const std::optional<QString>& saleId);
  void handlePaymentSuccess(const QString& basketReferenceCode);
  void handlePaymentFailure(const QString& basketReferenceCode, const QString& reason);
  void clearStalePaidBasketAfterAlreadyPaid(const QString& basketReferenceCode);
  void setStartSaleResponseFromEvent(const QString& saleId);
  // Trimmed, one leading lower-case "s-" removed, then compared exactly.
  static bool sameSaleId(const QString& a, const QString& b);

 private:
  BasketContext& context_;
};

}  // namespace oklavo
