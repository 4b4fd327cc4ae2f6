#pragma once
// The small display pieces of an activity that the list and the detail share:
// its kind, its status and invoice payment status chips, the restaurant table
// badge, its place in a group of partial sales of one basket, and its amount.

#include <QString>
#include <optional>
#include <vector>

#include "feature/history/model/transaction_model.h"

namespace oklavo::activity_labels {

struct ChipStyle {
  QString label;
  QString textColor;
  QString background;
  bool operator==(const ChipStyle&) const = default;
};

QString activityLabel(const TransactionItem& item);
// "İade" for a cancelled activity, else `activityLabel`.
QString activityTypeCellLabel(const TransactionItem& item);
QString paymentTypeFallbackLabel(std::optional<qint64> paymentType);
// The words of the tablet table's payment column ("-" for none).
QString paymentTypeColumnText(std::optional<qint64> paymentType);
std::optional<ChipStyle> activityStatusStyle(std::optional<qint64> status);
std::optional<ChipStyle> paymentStatusStyle(std::optional<InvoicePaymentStatus> status);
std::optional<QString> tableInfoLabel(const TransactionItem& item);
// "2/3": the row's place among the rows of `rows` with its basket id.
std::optional<QString> basketGroupBadgeLabel(const std::vector<TransactionItem>& rows, std::size_t index);
// "₺1.234,50" (tablet) or "₺ 1.234,50" (phone); without an amount "₺0,00"
// on the tablet and nothing on the phone.
QString amountText(const std::optional<TotalAmount>& amount, bool phone);
// 1234567.5 -> "1.234.567,50".
QString groupedAmount(double value);

}  // namespace oklavo::activity_labels
