/*
 * Decides what the drill-down table shows and where a tapped row leads. The view model asks for
 * the visible columns and their headers first, then for the text of each cell under them. A tap
 * goes through buildItemKeyDetailRoute, which relies on the same key list that marks rows as
 * clickable.
 */
#include "feature/dashboard/view/widget_detail_table.h"

#include <QRegularExpression>
#include <QStringList>

#include <nlohmann/json.hpp>

#include "core/model/json_read.h"
#include "core/utils/chart_utils.h"
#include "core/utils/date_time_helper.h"
#include "feature/history/history_routes.h"
#include "l10n/home_texts_tr.h"

namespace oklavo {

bool isHiddenDetailColumn(const DataTableColumn& column) {
  // A missing key becomes empty text, which does not end with "id", so that column stays visible.
  return column.key.value_or(QString()).toLower().endsWith(QLatin1String("id"));
}

bool isObjectIdLike(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{24}$"));
  return pattern.match(text).hasMatch();
}

std::optional<QString> localizedDetailStatus(const QString& value) {
  namespace t = dashboard_texts;
  const QString lower = value.toLower();
  if (lower == QLatin1String("payment")) return t::statusPayment();
  if (lower == QLatin1String("failed")) return t::statusFailed();
  if (lower == QLatin1String("completed")) return t::statusCompleted();
  if (lower == QLatin1String("cancelled")) return t::statusCancelled();
  if (lower == QLatin1String("draft")) return t::statusDraft();
  if (lower == QLatin1String("suspended")) return t::statusSuspended();
  // No value lets the caller show the status as it came.
  return std::nullopt;
}

QString detailCellValue(const DataTableRow& row, const std::optional<QString>& key, const std::optional<QString>& type) {
  const QString none = QStringLiteral("-");
  // The object test comes before the lookup because find searches by key in an object.
  if (!key || !row.cells || !row.cells->is_object()) return none;
  const auto it = row.cells->find(key->toStdString());
  if (it == row.cells->end() || it->is_null()) return none;
  // An amount the back-end sends as a number is money: "₺1.234,50". One it
  // sends as text is shown as it came.
  if (type == QLatin1String("amount") && it->is_number()) return formatCurrencyValue(it->get<double>());
  const QString text = jsonread::textForm(*it);
  // Tested ahead of the type rules, so an identifier becomes "-" in date and badge columns as
  // well.
  if (isObjectIdLike(text)) return none;
  // A date that cannot be formatted is shown unchanged.
  if (type == QLatin1String("date")) return DateTimeHelper::formatIsoDateTimeLocal(text).value_or(text);
  if (type == QLatin1String("badge") && *key == QLatin1String("status")) return localizedDetailStatus(text).value_or(text);
  return text;
}

// The fallback is for an absent label; a label that is present but empty stays empty.
QString detailColumnHeader(const DataTableColumn& column) { return column.label.value_or(column.key.value_or(QString())); }

bool isItemKeyRowClickable(const std::optional<QString>& itemKey) {
  // This list differs from the one in kpiIsClickable: "cash-position" opens a drill-down, but its
  // rows lead nowhere.
  static const QStringList keys{QStringLiteral("revenue"), QStringLiteral("total-collection"),
                                QStringLiteral("total-transaction-count"), QStringLiteral("failed-transaction"),
                                QStringLiteral("today-refund-cancellation")};
  return itemKey && keys.contains(*itemKey);
}

std::optional<TransactionDetailRouteArgs> buildItemKeyDetailRoute(const std::optional<QString>& itemKey,
                                                                  const std::optional<QString>& rowId) {
  // The row id becomes the transaction id, so an empty one is refused like a missing one.
  if (!isItemKeyRowClickable(itemKey) || !rowId || rowId->isEmpty()) return std::nullopt;
  return TransactionDetailRouteArgs{.transactionId = *rowId, .activityType = 1, .activityStatus = std::nullopt};
}

}  // namespace oklavo
