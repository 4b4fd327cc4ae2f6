#pragma once
// The data rules of the drill-down table: which columns it hides, the text
// of each cell, and which rows open the transaction behind them.

#include <QString>
#include <optional>

#include "core/router/route_args.h"
#include "feature/dashboard/model/widget_detail_models.h"
#include "feature/history/history_routes.h"

namespace oklavo {

// A column whose key ends with "id" in any letter case is not shown.
bool isHiddenDetailColumn(const DataTableColumn& column);
// Exactly 24 hexadecimal digits: a record identifier, shown as "-".
bool isObjectIdLike(const QString& text);
// The Turkish text of a status value (case ignored); none for others.
std::optional<QString> localizedDetailStatus(const QString& value);
// The text of one cell: "-" for no value or an identifier, dates as
// "dd.MM.yyyy HH:mm:ss", "status" badges in Turkish, numbers of an "amount"
// column as lira ("₺1.234,50"), other numbers as they came.
QString detailCellValue(const DataTableRow& row, const std::optional<QString>& key, const std::optional<QString>& type);
// The header of a column: its label, else its key, else empty.
QString detailColumnHeader(const DataTableColumn& column);

// The item keys whose records are sales the transaction detail can show.
bool isItemKeyRowClickable(const std::optional<QString>& itemKey);
// The transaction detail of a tapped row, as a sale; none when the item key
// does not lead there or the row has no id.
std::optional<TransactionDetailRouteArgs> buildItemKeyDetailRoute(const std::optional<QString>& itemKey,
                                                                  const std::optional<QString>& rowId);

}  // namespace oklavo
