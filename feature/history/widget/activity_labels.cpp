/*
 * Turns the codes and optional fields of an activity into the words, chip colours and badge texts
 * that the list and the detail show. The functions keep no state and work only from their
 * arguments. Two of them end in `paymentTypeFallbackLabel`, so a change of its wording reaches the
 * payment column as well as the activity's kind. Chips and badges answer nullopt when there is
 * nothing to show.
 */
#include "feature/history/widget/activity_labels.h"

#include <map>

#include "core/utils/formatters.h"
#include "l10n/history_texts_tr.h"

namespace oklavo::activity_labels {

namespace t = texts::history;

QString paymentTypeFallbackLabel(std::optional<qint64> type) {
  if (!type) return t::payUnknown();
  switch (*type) {
    case 0: return t::payCash();
    case 1: return t::payCard();
    case 2: return t::payFoodVoucher();
    case 3: return t::payAccountShort();
    case 4: return t::paySplit();
    case 5: return t::payTransfer();
    case 6: return t::payLink();
    default: return t::payUnknown();
  }
}

// Only types 2 and 3 have words of their own here; the others share the fallback's. An absent type
// gives "-", but an unlisted one such as 9 gives the unknown text.
QString paymentTypeColumnText(std::optional<qint64> type) {
  if (!type) return QStringLiteral("-");
  if (*type == 2) return t::payFoodCard();
  if (*type == 3) return t::payAccount();
  return paymentTypeFallbackLabel(type);
}

// The -1 for a missing type matches no case, so the payment type decides: no activity type with
// payment type 1 gives the card label.
QString activityLabel(const TransactionItem& item) {
  switch (item.activityType.value_or(-1)) {
    case 1: return t::typeSale();
    case 2: return t::typeCurrentAccountSale();
    case 3: return t::typeCollection();
    case 4: return t::typeAdvanceCollection();
    case 5: return t::typePayment();
    default: return paymentTypeFallbackLabel(item.paymentType);
  }
}

QString activityTypeCellLabel(const TransactionItem& item) {
  return item.activityStatus == activity_status::cancelled ? t::typeRefund() : activityLabel(item);
}

// A missing status must not become 0, because 0 has a chip of its own; -1 falls through to nullopt
// instead.
std::optional<ChipStyle> activityStatusStyle(std::optional<qint64> status) {
  const QString grey = QStringLiteral("#6B7280");
  const QString greyBack = QStringLiteral("#F3F4F6");
  switch (status.value_or(-1)) {
    case 0: return ChipStyle{t::statusPayment(), QStringLiteral("#3B82F6"), QStringLiteral("#EFF6FF")};
    case 1: return ChipStyle{t::statusFailed(), QStringLiteral("#EF4444"), QStringLiteral("#FEF2F2")};
    case 2: return ChipStyle{t::statusCompleted(), QStringLiteral("#22C55E"), QStringLiteral("#F0FDF4")};
    case 3: return ChipStyle{t::statusCancelled(), grey, greyBack};
    case 4: return ChipStyle{t::statusSuspended(), grey, greyBack};
    case 5: return ChipStyle{t::statusDraft(), grey, greyBack};
    default: return std::nullopt;
  }
}

std::optional<ChipStyle> paymentStatusStyle(std::optional<InvoicePaymentStatus> status) {
  if (!status) return std::nullopt;
  switch (*status) {
    case InvoicePaymentStatus::paid: return ChipStyle{t::invoicePaid(), QStringLiteral("#22C55E"), QStringLiteral("#F0FDF4")};
    case InvoicePaymentStatus::partial:
      return ChipStyle{t::invoicePartial(), QStringLiteral("#F97316"), QStringLiteral("#FFF7ED")};
    case InvoicePaymentStatus::unpaid:
      return ChipStyle{t::invoiceUnpaid(), QStringLiteral("#F97316"), QStringLiteral("#FFF7ED")};
  }
  return std::nullopt;
}

// The location only adds to a table name: without a table there is no badge, even if a location is
// set. Values of blanks alone count as missing.
std::optional<QString> tableInfoLabel(const TransactionItem& item) {
  const QString table = item.tableName.value_or(QString()).trimmed();
  if (table.isEmpty()) return std::nullopt;
  const QString location = item.locationName.value_or(QString()).trimmed();
  return location.isEmpty() ? table : table + QStringLiteral(" · ") + location;
}

// For baskets A, B, A the badges are "1/2", none and "2/2". The numbers follow the order of `rows`
// and count just the rows passed in. Each call scans them all.
std::optional<QString> basketGroupBadgeLabel(const std::vector<TransactionItem>& rows, std::size_t index) {
  if (index >= rows.size()) return std::nullopt;
  const QString basket = rows[index].basketId.value_or(QString());
  if (basket.isEmpty()) return std::nullopt;
  int position = 0;
  int count = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].basketId != basket) continue;
    ++count;
    // `count` already includes this row, which makes the position start at 1.
    if (i == index) position = count;
  }
  if (count < 2) return std::nullopt;
  return QStringLiteral("%1/%2").arg(position).arg(count);
}

QString groupedAmount(double value) { return formatLiraAmount(value); }

// A ready-made text wins over the number, which is formatted only when that text is absent. An
// amount with neither is treated like no amount.
QString amountText(const std::optional<TotalAmount>& amount, bool phone) {
  const QString prefix = phone ? QStringLiteral("₺ ") : QStringLiteral("₺");
  if (amount && amount->formattedValue) return prefix + *amount->formattedValue;
  if (amount && amount->value) return prefix + groupedAmount(*amount->value);
  return phone ? QString() : QStringLiteral("₺0,00");
}

}  // namespace oklavo::activity_labels
