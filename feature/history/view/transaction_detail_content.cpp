/*
 * Turns one loaded activity detail, with the type and status numbers its caller knows, into maps
 * and lists of finished texts and flags. The small formatters and row builders come first, and the
 * layouts for page, dialog, tablet panel, collection and products are put together from them, so a
 * change to one helper shows in several screens. Absent data is settled on the way: it becomes an
 * empty text, a dash, a zero amount or a row left out. No result is kept between calls; the only
 * statics are the shared keys and two empty lists.
 */
#include "feature/history/view/transaction_detail_content.h"

#include <cmath>

#include "core/utils/date_time_helper.h"
#include "core/utils/formatters.h"
#include "core/utils/product_short_code.h"
#include "feature/history/widget/activity_labels.h"
#include "l10n/history_texts_tr.h"

namespace oklavo::detail_content {

namespace t = texts::history;

namespace {

// Keys shared by the chips and the info rows. The screens find the values by these spellings, so a
// change here has to be made there too.
const QString kLabel = QStringLiteral("label");
const QString kValue = QStringLiteral("value");

// NaN and the infinities are not whole, so a caller that tests first prints them with
// QString::number and does not round them to an integer.
bool isWhole(double value) { return std::isfinite(value) && std::floor(value) == value; }

// Rounds halves away from zero, so 12.5 gives "13". pagePercent and quantityText pass only whole
// values; taxRateText relies on the rounding.
QString wholeText(double value) { return QString::number(static_cast<qint64>(std::llround(value))); }

// A text of blanks still counts as filled; tableInfoValue trims before it decides.
bool filled(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// No style gives an empty map, without even a label key, which tells the screen there is no chip.
QVariantMap chip(const std::optional<activity_labels::ChipStyle>& style) {
  if (!style) return {};
  return {{kLabel, style->label},
          {QStringLiteral("textColor"), style->textColor},
          {QStringLiteral("background"), style->background}};
}

// An absent status is handed on as no value and not as 0, so the two stay distinguishable.
QVariantMap activityChip(std::optional<int> status) {
  return chip(activity_labels::activityStatusStyle(status ? std::optional<qint64>(*status) : std::nullopt));
}

// Label and value go in after the extras, so an extra under one of these two keys is overwritten.
QVariantMap row(const QString& label, const QString& value, QVariantMap extra = {}) {
  extra.insert(kLabel, label);
  extra.insert(kValue, value);
  return extra;
}

// The moment is moved to the shop's time zone before it is formatted, so the till's own zone does
// not shift the day. With a shop at UTC+3, 22:30 UTC on the 3rd reads 01:30 on the 4th.
QString branchDate(const std::optional<QDateTime>& date, const QString& fallback) {
  if (!date) return fallback;
  return DateTimeHelper::formatBranchDateTime(date->toTimeZone(shopTimeZone()), fallback);
}

// The amounts of a detail with absent ones as 0. The percent stays optional because saleCard
// prints a percent of 0 but nothing for an absent one.
struct Totals {
  double value = 0;
  double undiscounted = 0;
  double discount = 0;
  std::optional<double> percent;
  // The undiscounted total is struck through only for a real discount.
  bool discounted() const { return undiscounted > value && discount > 0; }
};

// Without an original value the undiscounted total equals the value, so discounted() is false.
// Value 90, original 100 and discount 10 is struck through; value 90 and discount 10 without an
// original is not.
Totals totalsOf(const TransactionDetailResult& d) {
  Totals totals;
  if (!d.totalAmount) return totals;
  const TotalAmount& a = *d.totalAmount;
  totals.value = a.value.value_or(0);
  totals.undiscounted = a.originalValue ? *a.originalValue : a.value.value_or(0);
  totals.discount = a.discountAmount.value_or(0);
  totals.percent = a.discountPercentage;
  return totals;
}

// The dialogs' note after the struck-through total: the percent when there
// is one above 0, else the amount.
QString dialogDiscountNote(const Totals& totals) {
  // The note is built for any total, discounted or not; putDiscount blanks it when nothing is
  // struck through.
  if (totals.percent && *totals.percent > 0) {
    return QStringLiteral("(") + t::discountPercent(formatDiscountPercent(*totals.percent)) + QStringLiteral(")");
  }
  return QStringLiteral("(") + t::discountAmount(currency(totals.discount)) + QStringLiteral(")");
}

// Both keys are written each time, as empty texts without a discount, so a binding finds them in
// any case. A discounted total can still have an empty note: saleCard passes one when there is no
// percent.
void putDiscount(QVariantMap& out, const Totals& totals, const QString& note) {
  out[QStringLiteral("undiscounted")] = totals.discounted() ? currency(totals.undiscounted) : QString();
  out[QStringLiteral("discountNote")] = totals.discounted() ? note : QString();
}

// Returns a reference, so the empty case needs a list that outlives the call. In the other case
// the reference points into `d` and must not be kept longer than it.
const ReadOnlyList<SaleItem>& saleItems(const TransactionDetailResult& d) {
  static const ReadOnlyList<SaleItem> none;
  return d.saleGroup ? d.saleGroup->items : none;
}

// Borrowed from `d` in the same way as saleItems.
const ReadOnlyList<TransactionPlannedPayment>& plannedPayments(const TransactionDetailResult& d) {
  static const ReadOnlyList<TransactionPlannedPayment> none;
  return d.saleGroup ? d.saleGroup->plannedPayments : none;
}

QVariantMap paymentRow(const QString& name, const QString& amount, const std::optional<QString>& note) {
  // A note of blanks is no note.
  return {{QStringLiteral("name"), name},
          {QStringLiteral("amount"), amount},
          {QStringLiteral("note"), note.value_or(QString()).trimmed()}};
}

QVariantList attemptRows(const TransactionDetailResult& d) {
  QVariantList rows;
  for (const PaymentAttempt& p : d.paymentBreakdowns) {
    // Both the amount and the value inside it may be absent; either way currency() shows "₺ 0,00".
    // No attempt is skipped, so there are as many rows as attempts.
    rows << paymentRow(salePaymentTypeName(p.paymentType), currency(p.amount ? p.amount->value : std::nullopt), p.info);
  }
  return rows;
}

QVariantList plannedRows(const TransactionDetailResult& d) {
  QVariantList rows;
  for (const TransactionPlannedPayment& p : plannedPayments(d)) {
    // A planned payment has its type as a number and uses the food card as its note, where an
    // attempt has a type text and `info`.
    rows << paymentRow(salePaymentTypeNameFromInt(p.paymentType), currency(p.amount), p.foodCard);
  }
  return rows;
}

// The sale sections' customer, invoice, employee, sales point and table.
QVariantList saleInfoRows(const TransactionDetailResult& d) {
  QVariantList rows;
  // The flags let a screen pick out the customer and invoice rows without comparing translated
  // labels.
  const QVariantMap customer{{QStringLiteral("customer"), true}};
  if (filled(d.customerName)) rows << row(t::saleCustomer(), *d.customerName, customer);
  if (filled(d.invoiceNumber)) rows << row(t::columnInvoice(), *d.invoiceNumber, {{QStringLiteral("invoice"), true}});
  if (filled(d.employeeName)) rows << row(t::employee(), *d.employeeName);
  if (filled(d.salesPointName)) rows << row(t::salesPoint(), *d.salesPointName);
  if (const auto table = tableInfoValue(d)) rows << row(t::table(), *table);
  return rows;
}

QVariantMap productRow(const SaleItem& item, bool table) {
  // Only an absent name becomes "-"; an empty one stays empty. `table` changes the short code, the
  // quantity and the discount, and the other texts are the same in both layouts.
  const QString name = item.productName.value_or(QStringLiteral("-"));
  return {{QStringLiteral("name"), name},
          // The picture's short code: of the shown name in the list, of
          // the product's own name (none: no code) in the table.
          {QStringLiteral("shortCodeName"), table ? item.productName.value_or(QString()) : name},
          {QStringLiteral("imageUrl"), item.imageUrl.value_or(QString())},
          {QStringLiteral("lineTotal"), currency(item.lineTotal)},
          {QStringLiteral("quantity"), quantityText(item.quantity, item.unit, table)},
          {QStringLiteral("taxRate"), taxRateText(item.taxRate)},
          {QStringLiteral("discount"), lineDiscountText(item, table)},
          {QStringLiteral("unitPrice"), unitPriceText(item)}};
}

}  // namespace

// An activity opened without its type is treated as a sale.
bool isSaleKind(std::optional<int> type) { return !type || *type == 1 || *type == 2; }

QString currency(std::optional<double> value) {
  // NaN and the infinities count as no number and show as zero.
  const double v = value && std::isfinite(*value) ? *value : 0;
  // The sign is taken off before formatting and put back in front of the currency sign, so -12
  // reads "-₺ 12,00" and not "₺ -12,00".
  const QString digits = formatLiraAmount(std::abs(v));
  // A value that rounds to zero shows no sign.
  const bool negative = v < 0 && digits != QLatin1String("0,00");
  return (negative ? QStringLiteral("-₺ ") : QStringLiteral("₺ ")) + digits;
}

QString pagePercent(double percent) {
  // QString::number ignores the locale, so the decimals follow a point: 12.5 reads "12.50".
  return isWhole(percent) ? wholeText(percent) : QString::number(percent, 'f', 2);
}

QString quantityText(std::optional<double> quantity, const std::optional<QString>& unit, bool table) {
  // Has to come before the default of 0, which is what the list shows for an absent quantity.
  if (!quantity && table) return QStringLiteral("-");
  const double q = quantity.value_or(0);
  // Wholeness is tested before rounding: 2 reads "2", 1.5 reads "1.50" and 1.999 reads "2.00".
  const QString number = isWhole(q) ? wholeText(q) : QString::number(q, 'f', 2);
  return number + QLatin1Char(' ') + (unit ? *unit : t::pieceUnit());
}

QString taxRateText(std::optional<double> rate) {
  // Shown as a whole percent, so 8.5 reads "%9". The finite test keeps NaN and the infinities out
  // of the integer conversion.
  const double r = rate && std::isfinite(*rate) ? *rate : 0;
  return QStringLiteral("%") + wholeText(r);
}

QString lineDiscountText(const SaleItem& item, bool table) {
  // The percent wins over the amount: 12.5 percent with an amount of 4 reads "%12,5". A percent of
  // 0 falls through to the amount.
  if (item.discountPercentage && *item.discountPercentage > 0) {
    return t::percentValue(formatDiscountPercent(*item.discountPercentage));
  }
  // The table also hides an amount below zero: -3 gives "-" here and "-₺ 3,00" in the list.
  if (table) return item.discount && *item.discount > 0 ? currency(item.discount) : QStringLiteral("-");
  return currency(item.discount);
}

QString unitPriceText(const SaleItem& item) {
  // Presence decides, not size: an original price of 0 is shown as "₺ 0,00" even when the unit
  // price is 10.
  return currency(item.originalUnitPrice ? item.originalUnitPrice : item.unitPrice);
}

QString salePaymentTypeName(const std::optional<QString>& wire) {
  // After trimming, the match is exact and case-sensitive. A name that is not listed, such as
  // "creditcard", is shown as it is, without its outer blanks.
  const QString name = wire.value_or(QString()).trimmed();
  if (name.isEmpty()) return t::payUnknown();
  if (name == QLatin1String("Cash")) return t::payCash();
  if (name == QLatin1String("CreditCard")) return t::payCard();
  if (name == QLatin1String("FoodCard")) return t::payFoodCard();
  if (name == QLatin1String("CurrentAccount")) return t::payAccount();
  if (name == QLatin1String("Partial")) return t::paySplit();
  if (name == QLatin1String("BankTransfer")) return t::payTransfer();
  if (name == QLatin1String("LinkPayment")) return t::payLink();
  return name;
}

QString salePaymentTypeNameFromInt(std::optional<qint64> type) {
  // -1 is no case, so an absent type ends at the default with the unknown numbers. The texts are
  // those salePaymentTypeName gives, which keeps planned payments and attempts worded alike.
  switch (type.value_or(-1)) {
    case 0: return t::payCash();
    case 1: return t::payCard();
    case 2: return t::payFoodCard();
    case 3: return t::payAccount();
    case 4: return t::paySplit();
    case 5: return t::payTransfer();
    case 6: return t::payLink();
    default: return t::payUnknown();
  }
}

QString collectionPaymentTypeName(const std::optional<QString>& wire) {
  // A collection shows a dash for an absent type where a sale shows the unknown-payment text. It
  // also translates fewer names, so "Partial" stays "Partial" here.
  if (!wire) return QStringLiteral("-");
  const QString name = wire->trimmed();
  if (name == QLatin1String("Cash")) return t::payCash();
  if (name == QLatin1String("CreditCard")) return t::payCard();
  if (name == QLatin1String("FoodCard")) return t::payFoodCard();
  if (name == QLatin1String("CurrentAccount")) return t::payAccount();
  // Any other name as it came.
  return *wire;
}

QString activityListStyleLabel(const TransactionDetailResult& d, std::optional<int> type, std::optional<int> status) {
  // Tested before the type, so a cancelled collection is labelled as a refund too. An absent
  // status is not equal to it and goes on to the type.
  if (status == activity_status::cancelled) return t::typeRefund();
  switch (type.value_or(-1)) {
    case 1: return t::typeSale();
    case 2: return t::typeCurrentAccountSale();
    case 3: return t::typeCollection();
    case 4: return t::typeAdvanceCollection();
    case 5: return t::typePayment();
    default: break;
  }
  // Reached without a type or with one outside 1 to 5. Only the first planned payment is looked
  // at, not the attempts.
  const auto& planned = plannedPayments(d);
  return activity_labels::paymentTypeFallbackLabel(planned.empty() ? std::nullopt : planned.front().paymentType);
}

std::optional<QString> tableInfoValue(const TransactionDetailResult& d) {
  const QString table = d.tableName.value_or(QString()).trimmed();
  // The table decides: a location without a table gives nothing.
  if (table.isEmpty()) return std::nullopt;
  const QString location = d.locationName.value_or(QString()).trimmed();
  return location.isEmpty() ? table : table + QStringLiteral(" · ") + location;
}

QVariantMap paymentsPart(const TransactionDetailResult& d) {
  // The first source that has entries wins and the sources are not mixed: two attempts and one
  // planned payment give two rows. Either `rows` or `texts` is filled, not both.
  QVariantList rows;
  QVariantList texts;
  if (!d.paymentBreakdowns.empty()) {
    rows = attemptRows(d);
  } else if (!plannedPayments(d).empty()) {
    rows = plannedRows(d);
  } else {
    // These entries have no amount or note, so they go out as bare texts and not as rows.
    for (const QString& entry : d.paymentType) texts << salePaymentTypeName(entry);
  }
  const bool shown = !rows.isEmpty() || !texts.isEmpty();
  // Only attempts can scroll: five attempts do, four do not, and six planned payments do not
  // either.
  return {{QStringLiteral("shown"), shown},
          {QStringLiteral("title"), shown ? t::paymentTypeTitle() : QString()},
          {QStringLiteral("rows"), rows},
          {QStringLiteral("texts"), texts},
          {QStringLiteral("scrolls"), !d.paymentBreakdowns.empty() && rows.size() >= kScrollingPaymentsFrom}};
}

QVariantMap saleCard(const TransactionDetailResult& d, std::optional<int> type, std::optional<int> status) {
  const bool refunded = status == activity_status::cancelled;
  QVariantMap card;
  // A cancelled sale takes its title from refunded(), so the refund branch of
  // activityListStyleLabel is not reached from here.
  card[QStringLiteral("title")] = refunded ? t::refunded() : activityListStyleLabel(d, type, status);
  card[QStringLiteral("titleStruck")] = refunded;
  card[QStringLiteral("dateText")] = branchDate(d.operationDate, QString());
  // The chips have different sources: this one follows the status handed in, the payment chip the
  // loaded detail.
  card[QStringLiteral("activityChip")] = activityChip(status);
  card[QStringLiteral("paymentChip")] = chip(activity_labels::paymentStatusStyle(d.paymentStatus));
  card[QStringLiteral("totalLabel")] = t::totalAmount();
  const Totals totals = totalsOf(d);
  card[QStringLiteral("total")] = currency(totals.value);
  // The card names a percent it has, also 0, and never the amount.
  putDiscount(card, totals,
              totals.percent ? QStringLiteral("(") + t::discountPercent(pagePercent(*totals.percent)) + QStringLiteral(")")
                             : QString());
  card[QStringLiteral("payments")] = paymentsPart(d);
  card[QStringLiteral("infoRows")] = saleInfoRows(d);
  return card;
}

// Needs no type or status, as it has no title, date or chips. Its discount note falls back to the
// amount when there is no percent, which the page card does not do.
QVariantMap plainSection(const TransactionDetailResult& d) {
  QVariantMap out;
  out[QStringLiteral("rows")] = saleInfoRows(d);
  out[QStringLiteral("totalLabel")] = t::totalAmount();
  const Totals totals = totalsOf(d);
  out[QStringLiteral("total")] = currency(totals.value);
  putDiscount(out, totals, dialogDiscountNote(totals));
  out[QStringLiteral("payments")] = paymentsPart(d);
  return out;
}

QVariantMap tabletPanel(const TransactionDetailResult& d, std::optional<int> type, std::optional<int> status) {
  QVariantMap out;
  out[QStringLiteral("title")] = t::panelTitle();
  // Narrower than isSaleKind: type 2 is laid out as a sale there but gets the collection wording
  // here.
  const bool plainSale = !type || *type == 1;
  QVariantList left;
  // The detail's own type text only decides whether the row appears; its wording comes from
  // activityListStyleLabel.
  if (filled(d.type)) {
    left << row(t::columnType(), activityListStyleLabel(d, type, status),
                {{QStringLiteral("struck"), status == activity_status::cancelled}, {QStringLiteral("strong"), !plainSale}});
  }
  left << row(t::date(), branchDate(d.operationDate, QStringLiteral("-")));
  out[QStringLiteral("leftRows")] = left;
  out[QStringLiteral("activityChip")] = activityChip(status);
  out[QStringLiteral("paymentChip")] = chip(activity_labels::paymentStatusStyle(d.paymentStatus));
  // Everything but a plain sale is an amount collected, a current-account
  // sale included.
  out[QStringLiteral("amountLabel")] = plainSale ? t::totalAmount() : t::collectionAmount();
  out[QStringLiteral("amountStrong")] = !plainSale;
  const Totals totals = totalsOf(d);
  out[QStringLiteral("amount")] = currency(totals.value);
  putDiscount(out, totals, dialogDiscountNote(totals));
  out[QStringLiteral("rightRows")] = saleInfoRows(d);
  // Attempts, else planned payments; the panel never lists the bare names.
  const QVariantList payments = !d.paymentBreakdowns.empty() ? attemptRows(d) : plannedRows(d);
  out[QStringLiteral("paymentTitle")] = payments.isEmpty() ? QString() : t::paymentTypeTitle();
  out[QStringLiteral("payments")] = payments;
  return out;
}

QVariantList productList(const TransactionDetailResult& d) {
  QVariantList out;
  // One row for each item in the sale's order; without a sale group the list is empty.
  for (const SaleItem& item : saleItems(d)) out << productRow(item, false);
  return out;
}

QVariantList productTable(const TransactionDetailResult& d) {
  QVariantList out;
  for (const SaleItem& item : saleItems(d)) out << productRow(item, true);
  return out;
}

QVariantMap collectionContent(const TransactionDetailResult& d, std::optional<int> status) {
  QVariantMap out;
  // Unlike the sale card, the title is the detail's own type text, also for a cancelled
  // collection.
  out[QStringLiteral("title")] = filled(d.type) ? *d.type : QStringLiteral("-");
  out[QStringLiteral("cancelled")] = status == activity_status::cancelled;
  // Filled whatever the status is, so a screen has to look at `cancelled` before showing it.
  out[QStringLiteral("cancelledText")] = t::cancelledCollection();
  out[QStringLiteral("dateText")] = branchDate(d.operationDate, QStringLiteral("-"));
  out[QStringLiteral("activityChip")] = activityChip(status);
  out[QStringLiteral("paymentChip")] = chip(activity_labels::paymentStatusStyle(d.paymentStatus));
  out[QStringLiteral("amountLabel")] = t::collectionAmount();
  out[QStringLiteral("amount")] = currency(d.totalAmount ? d.totalAmount->value : std::nullopt);
  // Only the attempts, each noted with the sales point.
  QVariantList payments;
  for (const PaymentAttempt& p : d.paymentBreakdowns) {
    payments << paymentRow(collectionPaymentTypeName(p.paymentType), currency(p.amount ? p.amount->value : std::nullopt),
                           d.salesPointName);
  }
  out[QStringLiteral("paymentTitle")] = payments.isEmpty() ? QString() : t::paymentTypeTitle();
  out[QStringLiteral("payments")] = payments;
  QVariantList info;
  if (filled(d.customerName)) info << row(t::columnCustomer(), *d.customerName, {{QStringLiteral("customer"), true}});
  // Carries no `invoice` flag, unlike the same row in saleInfoRows.
  if (filled(d.invoiceNumber)) info << row(t::columnInvoice(), *d.invoiceNumber);
  if (filled(d.employeeName)) info << row(t::employee(), *d.employeeName);
  if (filled(d.salesPointName)) info << row(t::salesPoint(), *d.salesPointName);
  out[QStringLiteral("infoRows")] = info;
  return out;
}

}  // namespace oklavo::detail_content
