/*
 * Keeps baskets and sales in memory and derives every amount from the lines on demand, so totals
 * are not stored and cannot go stale. An owner maps to one basket id; lines are added to that
 * basket, lineAmounts prices a single line in the context of the whole basket, and totals and
 * basketJson build on it. A sale refers to its basket by id, and completing it freezes the lines
 * it took, then closes the basket once nothing payable is left. Baskets, lines and sales draw
 * their ids from one counter. Money is computed in integer kuruş and quantities in thousandths,
 * and doubles appear only at the JSON edge and on input.
 */
#include "testing/backend/sim_basket.h"

#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace oklavo::sim {

// C++ division truncates towards zero and the remainder takes the sign of a, so the step away from
// zero is chosen by the sign of a, not of q, which may be 0. For example -5 / 10 gives q = 0 and r
// = -5; twice 5 reaches 10, so the result is -1. Twice the remainder is compared so that an odd b
// needs no fraction.
qint64 divRoundHalfAway(qint64 a, qint64 b) {
  const qint64 q = a / b;
  const qint64 r = a % b;
  if (2 * std::abs(r) >= b) return a < 0 ? q - 1 : q + 1;
  return q;
}

namespace {
// A decimal amount scaled to an integer, halves away from zero. The nudge
// keeps a written half (12.345 lira, stored as 12.34499999...) a half.
qint64 scaled(double value, double factor) {
  const double x = value * factor;
  return qint64(std::round(x + std::copysign(1e-6, x)));
}
}  // namespace

qint64 toKurus(double lira) { return scaled(lira, 100.0); }

// Quantities finer than a thousandth are rounded here: 0.0004 becomes 0, which addLine then
// refuses, while 0.0005 becomes 1.
qint64 toMilli(double quantity) { return scaled(quantity, 1000.0); }

namespace {

double lira(qint64 kurus) { return double(kurus) / 100.0; }

// An absent optional is written as JSON null, so the key is present in the answer either way.
Json basketTextOrNull(const std::optional<QString>& value) { return value ? toJson(*value) : Json(nullptr); }

// The nets of the payable lines split into shares of `amount`, adding up to it.
std::vector<qint64> proportionalShares(const std::vector<qint64>& nets, qint64 amount) {
  std::vector<qint64> shares(nets.size(), 0);
  qint64 sum = 0;
  for (qint64 n : nets) sum += n;
  // Returning zero shares here also avoids a division by zero when every net is 0.
  if (sum <= 0 || amount <= 0) return shares;
  // Capping at the sum means no share can exceed its own net.
  amount = std::min(amount, sum);
  qint64 given = 0;
  std::vector<std::pair<qint64, std::size_t>> remainders;
  for (std::size_t i = 0; i < nets.size(); ++i) {
    // Exact for baskets up to some ten million lira.
    const qint64 scaled = amount * nets[i];
    shares[i] = qint64(scaled / sum);
    remainders.emplace_back(qint64(scaled % sum), i);
    given += shares[i];
  }
  // Rounding down leaves fewer kuruş over than there are lines with a remainder, so one pass hands
  // them out and a line without a remainder gets none. The stable sort gives ties to the earlier
  // line. With nets 32575 and 32577 and an amount of 6515, both shares start at 3257 with
  // remainders 26061 and 39091, so the one kuruş left goes to the second line: 3257 + 3258.
  std::stable_sort(remainders.begin(), remainders.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t k = 0; given < amount && k < remainders.size(); ++k, ++given) ++shares[remainders[k].second];
  return shares;
}

}  // namespace

// The pointer refers into the lines vector, so adding or removing a line may invalidate it.
SimBasketLine* SimBasket::findLine(const QString& lineId) {
  for (auto& line : lines) {
    if (line.lineId == lineId) return &line;
  }
  return nullptr;
}

SimBasketBook::SimBasketBook(std::vector<SimProduct> catalogue) : catalogue_(std::move(catalogue)) {}

// The book's own catalogue wins over the further source; without a source an unknown id gives
// nullptr.
const SimProduct* SimBasketBook::product(const QString& id) const {
  for (const auto& p : catalogue_) {
    if (p.id == id) return &p;
  }
  return source_ ? source_(id, QString()) : nullptr;
}

const SimProduct* SimBasketBook::productByBarcode(const QString& barcode) const {
  for (const auto& p : catalogue_) {
    if (p.barcode == barcode) return &p;
  }
  // An empty barcode is not passed on, because the source would then get both arguments empty and
  // could not tell which kind of lookup is meant.
  return source_ && !barcode.isEmpty() ? source_(QString(), barcode) : nullptr;
}

// The counter is shared by all prefixes, so numbers do not restart per kind: a first basket is
// basket-000001 and its first line line-000002. Six digits is a minimum width, and larger numbers
// simply grow longer.
QString SimBasketBook::newId(const char* prefix) {
  return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(nextId_++, 6, 10, QLatin1Char('0'));
}

SimBasket* SimBasketBook::currentBasketOf(const QString& owner) {
  auto it = activeByOwner_.find(owner);
  if (it == activeByOwner_.end()) return nullptr;
  SimBasket* basket = find(it->second);
  // A basket that was parked, completed or otherwise left the active status is unlinked from its
  // owner here, at the next lookup, so code that changes a status need not touch the owner map.
  // The basket itself stays in the book.
  if (!basket || basket->status != SimBasketStatus::active) {
    activeByOwner_.erase(it);
    return nullptr;
  }
  return basket;
}

SimBasket& SimBasketBook::activeBasketOf(const QString& owner) {
  if (SimBasket* basket = currentBasketOf(owner)) return *basket;
  SimBasket basket;
  basket.id = newId("basket");
  basket.owner = owner;
  basket.correlationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  activeByOwner_[owner] = basket.id;
  // The key is read before the assignment moves the basket's contents. The reference returned
  // stays valid while further baskets are added, since a map does not move its elements.
  return baskets_[basket.id] = std::move(basket);
}

SimBasket& SimBasketBook::startNewBasketOf(const QString& owner) {
  // Only the link is dropped. The old basket keeps its status and can be found by id or made
  // active again with setActive.
  activeByOwner_.erase(owner);
  return activeBasketOf(owner);
}

SimBasket* SimBasketBook::find(const QString& basketId) {
  auto it = baskets_.find(basketId);
  return it == baskets_.end() ? nullptr : &it->second;
}

// The owner map is left alone, so the owner's current basket remains what it was and the bill is
// reached by its id.
SimBasket& SimBasketBook::openTableBill(const QString& owner, const QString& tableId) {
  SimBasket basket;
  basket.id = newId("bill");
  basket.owner = owner;
  basket.correlationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  basket.tableId = tableId;
  return baskets_[basket.id] = std::move(basket);
}

std::optional<SimRefusal> SimBasketBook::addLine(SimBasket& basket, const SimProduct& product, double quantity,
                                                 bool allowRowMerge) {
  // The check is made on the rounded quantity, so a line of zero thousandths cannot be added.
  const qint64 milli = toMilli(quantity);
  if (milli <= 0) {
    return SimRefusal{QStringLiteral("Error.QuantityMustBeGraterThanZero"), 400,
                      QStringLiteral("Miktar sıfırdan büyük olmalıdır.")};
  }
  if (allowRowMerge) {
    for (auto& line : basket.lines) {
      // Only a line still in its plain state may grow. Merging into one with a changed price, a
      // discount or a note would extend those to the new units, and a paid or complimentary line
      // is ruled out by payable(). A merged line keeps its id and the price it was first added at.
      if (line.productId == product.id && line.payable() && !line.overridePriceKurus &&
          !line.discountPercentHundredths && !line.discountAmountKurus && !line.note) {
        line.quantityMilli += milli;
        return std::nullopt;
      }
    }
  }
  SimBasketLine line;
  line.lineId = newId("line");
  line.productId = product.id;
  line.productName = product.name;
  line.unit = product.unit;
  if (!product.barcode.isEmpty()) line.barcodes << product.barcode;
  line.vatRate = product.vatRate;
  // The price is copied into the line, so later pricing reads the line and not the catalogue.
  line.originalPriceKurus = toKurus(product.price);
  line.quantityMilli = milli;
  basket.lines.push_back(std::move(line));
  return std::nullopt;
}

// The target must be an element of basket.lines itself, because it is recognised by address; a
// copy would match no line and come out with a gross of 0. All lines are walked even for one
// result, since the target's basket share depends on the nets of the others.
SimLineAmounts SimBasketBook::lineAmounts(const SimBasket& basket, const SimBasketLine& target) const {
  // Nets of the payable lines, for the basket discount.
  std::vector<qint64> nets;
  // The index counts payable lines, not basket lines. The number of all lines serves as "no
  // share", as it can never be below nets.size().
  std::size_t targetIndex = basket.lines.size();
  SimLineAmounts out;
  for (std::size_t i = 0; i < basket.lines.size(); ++i) {
    const SimBasketLine& line = basket.lines[i];
    // Price times thousandths is divided by 1000 with one rounding: 8405 kuruş at 500 thousandths
    // is 4202.5, so 4203.
    const qint64 gross = divRoundHalfAway(line.unitPriceKurus() * line.quantityMilli, 1000);
    qint64 discount = 0;
    if (line.discountPercentHundredths) discount = divRoundHalfAway(gross * *line.discountPercentHundredths, 10000);
    // An amount replaces a percentage when both are set.
    if (line.discountAmountKurus) discount = *line.discountAmountKurus;
    discount = std::clamp<qint64>(discount, 0, gross);
    if (&line == &target) {
      out.gross = gross;
      out.lineDiscount = discount;
      targetIndex = nets.size();
    }
    if (line.payable()) {
      nets.push_back(gross - discount);
    } else if (&line == &target) {
      targetIndex = basket.lines.size();  // takes no share
    }
  }
  // A paid line is not among the nets, so its share comes from the value frozen by markLinesPaid
  // and later changes to the basket leave it alone.
  if (target.paid) {
    out.basketShare = target.paidBasketShareKurus;
  } else if (target.payable() && basket.basketDiscountValue && targetIndex < nets.size()) {
    // A percentage is taken off the discountable total once, rounded half
    // away from zero, and that amount is shared over the lines like an
    // amount: rounding each line's share apart would let the shares drift a
    // kuruş from the percentage of the total (10 % of 325,75 + 325,77 is
    // 65,15, not 32,58 + 32,58), and the total less the discount would not
    // read as the new total.
    qint64 amount = *basket.basketDiscountValue;
    if (basket.basketDiscountIsPercentage) {
      qint64 sum = 0;
      for (qint64 n : nets) sum += n;
      amount = divRoundHalfAway(sum * amount, 10000);
    }
    out.basketShare = proportionalShares(nets, amount)[targetIndex];
  }
  if (target.complimentary) {
    out.lineTotal = 0;
  } else {
    out.lineTotal = std::max<qint64>(0, out.gross - out.lineDiscount - out.basketShare);
  }
  // The price includes VAT, so the tax is taken out of the total and not added: 12000 kuruş at 20
  // % holds 12000 x 20 / 120 = 2000.
  out.tax = divRoundHalfAway(out.lineTotal * target.vatRate, 100 + target.vatRate);
  return out;
}

SimTotals SimBasketBook::totals(const SimBasket& basket) const {
  SimTotals totals;
  qint64 quantityMilli = 0;
  for (const SimBasketLine& line : basket.lines) {
    const SimLineAmounts a = lineAmounts(basket, line);
    // Complimentary lines count towards the quantity although they add nothing to the total.
    if (!line.paid) quantityMilli += line.quantityMilli;
    if (line.complimentary && !line.paid) totals.complimentaryTotal += a.gross;
    if (!line.payable()) continue;
    totals.total += a.lineTotal;
    totals.taxTotal += a.tax;
    totals.discountTotal += a.lineDiscount + a.basketShare;
    totals.basketDiscountTotal += a.basketShare;
    // The catalogue price is used here, not an overridden one. Without overrides, subTotal +
    // taxTotal - discountTotal therefore equals total.
    totals.subTotal += divRoundHalfAway(line.originalPriceKurus * line.quantityMilli, 1000) - a.tax;
  }
  // The sum is rounded once, not each line: 0.5 and 1 make 1500 thousandths, which gives 2.
  totals.count = divRoundHalfAway(quantityMilli, 1000);
  return totals;
}

Json SimBasketBook::basketJson(const SimBasket& basket) const {
  Json items = Json::array();
  for (const SimBasketLine& line : basket.lines) {
    const SimLineAmounts a = lineAmounts(basket, line);
    Json barcodes = Json::array();
    for (const QString& code : line.barcodes) barcodes.push_back(toJson(code));
    Json item = Json::object();
    item["lineId"] = toJson(line.lineId);
    item["productId"] = toJson(line.productId);
    item["productName"] = toJson(line.productName);
    item["unit"] = toJson(line.unit);
    // Any unit other than exactly "KG" gets the piece unit's id.
    item["unitId"] = toJson(line.unit == QLatin1String("KG") ? QStringLiteral("unit-kg") : QStringLiteral("unit-adet"));
    // The price of one unit after the line's own discount and its share of
    // the basket discount (the line's net over its quantity); the list price
    // stays in originalUnitPrice, a changed one in overriddenUnitPrice.
    // It is the unit price less the discounts per unit, not rounded to
    // kuruş and not the rounded net divided back by the quantity: a reader
    // adding the per-unit basket share back and rounding once gets the unit
    // price it sold at. Rounding here first would add a kuruş (279,05 × 2
    // with 0,01 off the basket: 279,045 + 0,005, not 279,05 + 0,005), and so
    // would a net divided by a fractional quantity (0,5 kg at 84,05 is a
    // line of 42,03, which reads 84,06 a kilogram).
    const qint64 off = a.lineDiscount + a.basketShare;
    item["unitPrice"] = off != 0 && line.quantityMilli > 0
                            ? (double(line.unitPriceKurus()) - double(off) * 1000.0 / double(line.quantityMilli)) / 100.0
                            : lira(line.unitPriceKurus());
    item["originalUnitPrice"] = lira(line.originalPriceKurus);
    item["isOverriddenPrice"] = line.overridePriceKurus.has_value();
    item["overriddenUnitPrice"] = line.overridePriceKurus ? Json(lira(*line.overridePriceKurus)) : Json(nullptr);
    item["quantity"] = double(line.quantityMilli) / 1000.0;
    // The line's whole discount: its own and its share of the basket's.
    item["discount"] = lira(a.lineDiscount + a.basketShare);
    item["discountPercentage"] =
        line.discountPercentHundredths ? double(*line.discountPercentHundredths) / 100.0 : 0.0;
    item["basketLineDiscount"] = lira(a.basketShare);
    item["imageUrl"] = nullptr;
    item["lineTotal"] = lira(a.lineTotal);
    item["taxes"] = Json::array({{{"taxType", 0}, {"rate", double(line.vatRate)}}});
    item["isPaid"] = line.paid;
    item["taxTotal"] = lira(a.tax);
    item["barcodes"] = std::move(barcodes);
    item["isComplimentary"] = line.complimentary;
    item["note"] = basketTextOrNull(line.note);
    items.push_back(std::move(item));
  }
  const SimTotals t = totals(basket);
  Json summary = Json::object();
  summary["taxTotal"] = lira(t.taxTotal);
  summary["discountTotal"] = lira(t.discountTotal);
  summary["total"] = lira(t.total);
  summary["subTotal"] = lira(t.subTotal);
  summary["count"] = t.count;
  summary["basketDiscountTotal"] = lira(t.basketDiscountTotal);
  summary["complimentaryTotal"] = lira(t.complimentaryTotal);

  Json out = Json::object();
  out["id"] = toJson(basket.id);
  out["currencyCode"] = "TRY";
  out["items"] = std::move(items);
  out["summary"] = std::move(summary);
  if (basket.basketDiscountValue) {
    // The stored integer is hundredths of a percent or kuruş; both are divided by 100, so 1250
    // reads as 12.5 either way and isPercentage tells them apart.
    const double value = basket.basketDiscountIsPercentage ? double(*basket.basketDiscountValue) / 100.0
                                                           : lira(*basket.basketDiscountValue);
    out["basketDiscount"] = {{"value", value}, {"isPercentage", basket.basketDiscountIsPercentage}};
  } else {
    out["basketDiscount"] = nullptr;
  }
  out["hasBasketDiscount"] = basket.basketDiscountValue.has_value();
  out["correlationId"] = toJson(basket.correlationId);
  if (basket.customer) {
    out["customer"] = {{"customerId", toJson(basket.customer->customerId)},
                       {"name", basketTextOrNull(basket.customer->name)},
                       {"surname", basketTextOrNull(basket.customer->surname)}};
  } else {
    out["customer"] = nullptr;
  }
  out["note"] = basketTextOrNull(basket.note);
  out["status"] = int(basket.status);
  return out;
}

// Any id already set is overwritten. The reference points into a vector, so the next addSale may
// invalidate it; keep the id and use findSale instead.
SimSale& SimBasketBook::addSale(SimSale sale) {
  sale.id = newId("sale");
  sales_.push_back(std::move(sale));
  return sales_.back();
}

SimSale* SimBasketBook::findSale(const QString& saleId) {
  for (auto& sale : sales_) {
    if (sale.id == saleId) return &sale;
  }
  return nullptr;
}

void SimBasketBook::markLinesPaid(SimBasket& basket, const QStringList& lineIds) {
  // All shares are worked out before any line is marked, because a paid line leaves the nets and
  // would shift the shares of the rest. With two nets of 10000 and 1000 off, each line has 500;
  // marking the first too early would give the second the whole 1000. Ids that are unknown,
  // already paid or complimentary are skipped.
  std::vector<std::pair<SimBasketLine*, qint64>> shares;
  for (auto& line : basket.lines) {
    if (line.payable() && lineIds.contains(line.lineId)) shares.emplace_back(&line, lineAmounts(basket, line).basketShare);
  }
  for (auto& [line, share] : shares) {
    line->paid = true;
    line->paidBasketShareKurus = share;
  }
}

const SimSale* SimBasketBook::unsettledSaleOf(const QString& basketId) const {
  // Sales are kept in the order they were added, so the first match is the oldest.
  for (const SimSale& sale : sales_) {
    if (sale.basketId == basketId && sale.state == SimSale::State::started) return &sale;
  }
  return nullptr;
}

// Only a started sale can be completed, so a repeated call returns false and changes nothing. The
// basket is looked up before the state is touched, so a sale whose basket is missing stays
// started.
bool SimBasketBook::completeSale(const QString& saleId) {
  SimSale* sale = findSale(saleId);
  if (!sale || sale->state != SimSale::State::started) return false;
  SimBasket* basket = find(sale->basketId);
  if (!basket) return false;
  sale->state = SimSale::State::paid;
  sale->paidAt = QDateTime::currentDateTime();
  if (sale->lineIds.isEmpty()) {
    // A sale of the whole basket takes the lines not paid before it; it
    // names them, so its record lists what it took and no earlier sale's.
    QStringList open;
    for (const auto& line : basket->lines) {
      // Complimentary lines are recorded as part of the sale too, though markLinesPaid leaves them
      // unmarked.
      if (!line.paid) open << line.lineId;
    }
    markLinesPaid(*basket, open);
    sale->lineIds = open;
  } else {
    markLinesPaid(*basket, sale->lineIds);
  }
  // After a part payment the basket keeps its status until the last payable line is paid;
  // complimentary lines do not hold it open. Once completed, currentBasketOf stops returning it.
  const bool anyPayable =
      std::any_of(basket->lines.begin(), basket->lines.end(), [](const SimBasketLine& l) { return l.payable(); });
  if (!anyPayable) basket->status = SimBasketStatus::completed;
  return true;
}

Json SimBasketBook::meta(int statusCode, const QString& errorCode, const QString& message) {
  Json messages = Json::array();
  if (!message.isEmpty()) messages.push_back({{"type", kErrorMessageType}, {"message", toJson(message)}});
  const QDateTime now = QDateTime::currentDateTime();
  Json out = Json::object();
  // A local QDateTime prints no UTC offset in ISO format, so it is converted to a fixed-offset
  // time first.
  out["responseDateTime"] = toJson(now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs));
  out["elapsedTime"] = "00:00:00.0010000";
  out["statusCode"] = statusCode;
  out["messages"] = std::move(messages);
  out["errorCode"] = errorCode.isEmpty() ? Json(nullptr) : toJson(errorCode);
  return out;
}

SimResponse SimBasketBook::answer(Json result) {
  Json body = Json::object();
  body["result"] = std::move(result);
  body["meta"] = meta(200, {}, {});
  return SimResponse::json(200, body);
}

// The status code goes both into meta and onto the HTTP response, so the two agree.
SimResponse SimBasketBook::refuse(const SimRefusal& refusal) {
  Json body = Json::object();
  body["result"] = nullptr;
  body["meta"] = meta(refusal.statusCode, refusal.errorCode, refusal.message);
  return SimResponse::json(refusal.statusCode, body);
}

SimResponse SimBasketBook::refuse(const QString& errorCode, int statusCode, const QString& message) {
  return refuse(SimRefusal{errorCode, statusCode, message});
}

}  // namespace oklavo::sim
