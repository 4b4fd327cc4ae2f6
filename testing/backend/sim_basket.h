#pragma once
// The simulated back-end's baskets: lines, quantities, price overrides,
// basket and line discounts, complimentary lines, VAT per line, statuses and
// the sales started from them. It is the reference the tests compare the
// till against, so all money is kept in integer kuruş and every rounding is
// half away from zero.
//
// Arithmetic of one line (prices include VAT):
//   gross            = unit price x quantity (quantity kept in thousandths)
//   line discount    = gross x percent / 100, or the amount given, at most gross
//   basket share     = the line's part of the basket discount: a percentage
//                      is taken from each payable line's net; an amount is
//                      split in proportion to the nets, the remainder kuruş
//                      going to the largest fractions, so the shares add up
//                      to the amount exactly
//   line total       = gross - line discount - basket share (0 when complimentary)
//   VAT              = line total x rate / (100 + rate)
// Summary over the payable lines (neither paid nor complimentary): total,
// taxTotal, discountTotal (line discounts and shares), basketDiscountTotal
// (shares), subTotal (catalogue price x quantity less VAT); count is the sum
// of the quantities of the unpaid lines rounded; complimentaryTotal is the
// gross of the complimentary lines.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "testing/backend/sim_data.h"
#include "testing/backend/sim_http.h"

namespace oklavo::sim {

// The wire value of an open-account ("Açık Hesap") payment: the part is put
// on the customer's account.
inline constexpr int kOpenAccountPaymentType = 3;
// The payment type of a sale paid in several parts.
inline constexpr int kSplitPaymentType = 4;

// Rounds a/b half away from zero (b > 0).
qint64 divRoundHalfAway(qint64 a, qint64 b);
// Lira to kuruş, half away from zero.
qint64 toKurus(double lira);
// Quantity to thousandths, half away from zero.
qint64 toMilli(double quantity);

enum class SimBasketStatus { active = 0, parking = 1, order = 2, completed = 3, cancelled = 4, paymentPending = 5, draftSale = 6 };

struct SimBasketLine {
  QString lineId;
  QString productId;
  QString productName;
  QString unit;
  QStringList barcodes;
  int vatRate = 20;
  qint64 originalPriceKurus = 0;
  std::optional<qint64> overridePriceKurus;
  qint64 quantityMilli = 1000;
  // Percent in hundredths (12.5 % = 1250), or an amount in kuruş.
  std::optional<qint64> discountPercentHundredths;
  std::optional<qint64> discountAmountKurus;
  bool complimentary = false;
  bool paid = false;
  // The basket share a line had when it was paid; paid lines take no new share.
  qint64 paidBasketShareKurus = 0;
  std::optional<QString> note;

  qint64 unitPriceKurus() const { return overridePriceKurus.value_or(originalPriceKurus); }
  bool payable() const { return !paid && !complimentary; }
};

struct SimLineAmounts {
  qint64 gross = 0;
  qint64 lineDiscount = 0;
  qint64 basketShare = 0;
  qint64 lineTotal = 0;
  qint64 tax = 0;
};

struct SimTotals {
  qint64 total = 0;
  qint64 taxTotal = 0;
  qint64 discountTotal = 0;
  qint64 subTotal = 0;
  qint64 basketDiscountTotal = 0;
  qint64 complimentaryTotal = 0;
  qint64 count = 0;
};

struct SimBasketCustomer {
  QString customerId;
  std::optional<QString> name;
  std::optional<QString> surname;
};

struct SimBasket {
  QString id;
  // The Authorization value of the user whose basket it is.
  QString owner;
  QString correlationId;
  SimBasketStatus status = SimBasketStatus::active;
  std::vector<SimBasketLine> lines;
  // Percent in hundredths or amount in kuruş; none without basket discount.
  std::optional<qint64> basketDiscountValue;
  bool basketDiscountIsPercentage = false;
  std::optional<QString> note;
  std::optional<SimBasketCustomer> customer;
  std::optional<QString> tableId;
  // Parked receipts.
  std::optional<QString> parkName;
  std::optional<QString> parkCategoryId;
  QString parkedAt;

  SimBasketLine* findLine(const QString& lineId);
};

struct SimSale {
  QString id;
  QString basketId;
  // Empty when the whole basket is sold.
  QStringList lineIds;
  qint64 amountKurus = 0;
  Json plannedPayments;
  std::optional<QString> customerId;
  // The Authorization value of the till that started it.
  QString owner;
  enum class State { started, paid, failed } state = State::started;
  // When the payment went through (the dashboard's hourly figures).
  QDateTime paidAt;
};

// A refusal as the basket endpoints write it.
struct SimRefusal {
  QString errorCode;
  int statusCode = 400;
  QString message;
};

class SimBasketBook {
 public:
  explicit SimBasketBook(std::vector<SimProduct> catalogue);

  const std::vector<SimProduct>& catalogue() const { return catalogue_; }
  const SimProduct* product(const QString& id) const;
  const SimProduct* productByBarcode(const QString& barcode) const;
  // A further catalogue asked for products this book does not hold: by id
  // (barcode empty) or by barcode (id empty).
  using ProductSource = std::function<const SimProduct*(const QString& id, const QString& barcode)>;
  void setProductSource(ProductSource source) { source_ = std::move(source); }

  // The user's active basket, started empty when there is none.
  SimBasket& activeBasketOf(const QString& owner);
  // Makes an existing basket the user's active one.
  void setActive(const QString& owner, const QString& basketId) { activeByOwner_[owner] = basketId; }
  // The user sets the active basket aside (it stays as it is) and starts a
  // new, empty one.
  SimBasket& startNewBasketOf(const QString& owner);
  // The user's active basket without starting one.
  SimBasket* currentBasketOf(const QString& owner);
  SimBasket* find(const QString& basketId);
  // A new basket holding a table's bill; it is not the user's active basket.
  SimBasket& openTableBill(const QString& owner, const QString& tableId);
  const std::map<QString, SimBasket>& baskets() const { return baskets_; }

  // Lines of a basket: merges into an unchanged line of the same product
  // when `allowRowMerge`; refuses a quantity of 0 or less.
  std::optional<SimRefusal> addLine(SimBasket& basket, const SimProduct& product, double quantity, bool allowRowMerge);

  SimLineAmounts lineAmounts(const SimBasket& basket, const SimBasketLine& line) const;
  SimTotals totals(const SimBasket& basket) const;
  // The basket as the back-end writes it (`BasketResult`).
  Json basketJson(const SimBasket& basket) const;

  // Sales started with StartSale.
  SimSale& addSale(SimSale sale);
  SimSale* findSale(const QString& saleId);
  const std::vector<SimSale>& sales() const { return sales_; }
  // The payment of a started sale went through: its lines are paid, or the
  // whole basket is completed.
  bool completeSale(const QString& saleId);
  // Every payable line of the basket marked paid with its current share.
  void markLinesPaid(SimBasket& basket, const QStringList& lineIds);

  // Given to the next StartSale answer as `pendingPaymentSaleId`, once.
  std::optional<QString> nextPendingPaymentSaleId;
  // As a real back-end (set by `linkSalesToBaskets`): a StartSale on a
  // basket whose earlier sale is not settled names that sale as
  // `pendingPaymentSaleId`.
  bool strictSales = false;
  // The oldest started sale of the basket that is neither paid nor failed.
  const SimSale* unsettledSaleOf(const QString& basketId) const;
  // Told of a basket turned into a draft invoice (ConvertBasketToDraft).
  std::vector<std::function<void(const SimBasket&)>> onConvertedToDraft;
  // `paymentProvider` of StartSale answers.
  std::optional<int> paymentProvider = 2;

  // The envelope of a basket answer: {"result", "meta"}, camelCase.
  static SimResponse answer(Json result);
  static SimResponse refuse(const SimRefusal& refusal);
  static SimResponse refuse(const QString& errorCode, int statusCode, const QString& message = {});
  // The camelCase meta object.
  static Json meta(int statusCode, const QString& errorCode, const QString& message);

 private:
  QString newId(const char* prefix);

  std::vector<SimProduct> catalogue_;
  ProductSource source_;
  std::map<QString, SimBasket> baskets_;
  std::map<QString, QString> activeByOwner_;
  std::vector<SimSale> sales_;
  int nextId_ = 1;
};

}  // namespace oklavo::sim
