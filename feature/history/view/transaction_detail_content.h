#pragma once
// What a loaded activity detail shows, as plain values the detail's screens
// bind to: the page's sale card and collection card, the narrow dialog's
// rows, the tablet dialog's panel, the payments, the product list and the
// product table. Every label, format and "is this row shown" lives here; the
// screens only lay the values out.

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

#include "feature/history/model/transaction_model.h"

namespace oklavo::detail_content {

// A sale (no type, 1 or 2) or anything else, shown as a collection.
bool isSaleKind(std::optional<int> activityType);

// "₺ 1.234,50"; "₺ 0,00" without a number; "-₺ 12,00" below zero.
QString currency(std::optional<double> value);
// The page card's percent: "10" when whole, else "12.50".
QString pagePercent(double percent);
// "2 Adet", "1.50 Adet", "1.25 kg". Without a quantity the list shows
// "0 Adet" and the table "-".
QString quantityText(std::optional<double> quantity, const std::optional<QString>& unit, bool table);
// "%20"; no rate reads "%0".
QString taxRateText(std::optional<double> rate);
// A line's discount: its percent ("%12,5") when above 0, else its amount;
// the list shows "₺ 0,00" for no amount, the table "-" for none above 0.
QString lineDiscountText(const SaleItem& item, bool table);
// The price before the line's discount, else its unit price.
QString unitPriceText(const SaleItem& item);

// Payment-type names: of a sale's attempt text, of a planned payment's
// number, and of a collection's attempt text.
QString salePaymentTypeName(const std::optional<QString>& wire);
QString salePaymentTypeNameFromInt(std::optional<qint64> type);
QString collectionPaymentTypeName(const std::optional<QString>& wire);

// "İade" for a refunded activity, the kind of activity by its type, else
// the payment word of the sale's first planned payment.
QString activityListStyleLabel(const TransactionDetailResult& d, std::optional<int> activityType,
                               std::optional<int> activityStatus);
// "Masa 4 · Bahçe", or none without a table.
std::optional<QString> tableInfoValue(const TransactionDetailResult& d);

// The layouts. Every map holds only texts, flags and lists of maps.
// The page's sale card: {title, titleStruck, dateText, activityChip,
// paymentChip, totalLabel, total, undiscounted, discountNote, payments,
// infoRows}.
QVariantMap saleCard(const TransactionDetailResult& d, std::optional<int> activityType,
                     std::optional<int> activityStatus);
// The narrow dialog's rows: {rows, totalLabel, total, undiscounted,
// discountNote, payments}.
QVariantMap plainSection(const TransactionDetailResult& d);
// The tablet dialog's panel: {title, leftRows, activityChip, paymentChip,
// amountLabel, amount, amountStrong, undiscounted, discountNote, rightRows,
// paymentTitle, payments}.
QVariantMap tabletPanel(const TransactionDetailResult& d, std::optional<int> activityType,
                        std::optional<int> activityStatus);
// The payments of the sale card and the narrow dialog: {shown, title,
// rows: [{name, amount, note}], texts, scrolls}.
QVariantMap paymentsPart(const TransactionDetailResult& d);
// The product list: [{name, shortCodeName, imageUrl, lineTotal, quantity,
// taxRate, discount, unitPrice}].
QVariantList productList(const TransactionDetailResult& d);
// The product table's rows, same keys with the table's formats.
QVariantList productTable(const TransactionDetailResult& d);
// The page's collection content: {title, cancelled, dateText, activityChip,
// paymentChip, amountLabel, amount, paymentTitle, payments, infoRows}.
QVariantMap collectionContent(const TransactionDetailResult& d, std::optional<int> activityStatus);

// With 5 attempts or more the payment rows scroll in a list this high.
inline constexpr int kScrollingPaymentsHeight = 220;
inline constexpr int kScrollingPaymentsFrom = 5;

}  // namespace oklavo::detail_content
