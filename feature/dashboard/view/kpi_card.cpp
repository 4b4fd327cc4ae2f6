/*
 * Turns a KPI payload into tiles ready to draw. kpiTiles walks the items, fills a tile with
 * defaults, then overwrites them from the item's data, asking the small lookup functions for
 * trend, clickability and icon name. The icon takes a second step, as kpiIconAsset maps the name
 * that kpiIconName gave to a picture path. Nothing here keeps state beyond two constant lookup
 * tables.
 */
#include "feature/dashboard/view/kpi_card.h"

#include <QHash>
#include <algorithm>

#include "core/model/json_read.h"
#include "core/utils/chart_utils.h"

namespace oklavo {

QString kpiTrendDirection(const QString& trend) {
  // The plus sign is tested first, so "+5 / -2" counts as up. A text with neither sign, such as
  // "12%", is flat.
  if (trend.contains(QLatin1Char('+'))) return QStringLiteral("up");
  if (trend.contains(QLatin1Char('-'))) return QStringLiteral("down");
  return QStringLiteral("flat");
}

bool kpiIsClickable(const std::optional<QString>& itemKey) {
  if (!itemKey) return false;
  return *itemKey == QLatin1String("revenue") || *itemKey == QLatin1String("total-collection") ||
         *itemKey == QLatin1String("total-transaction-count") || *itemKey == QLatin1String("cash-position");
}

QString kpiIconName(const std::optional<QString>& icon) {
  // The keys are payload names and the values are the names kpiIconAsset takes as its keys. A
  // value added here needs an entry there too, or it is drawn with the grid picture.
  static const QHash<QString, QString> names{
      {QStringLiteral("money"), QStringLiteral("attach_money")},
      {QStringLiteral("shopping_cart"), QStringLiteral("shopping_cart")},
      {QStringLiteral("people"), QStringLiteral("people")},
      {QStringLiteral("trending_up"), QStringLiteral("trending_up")},
      {QStringLiteral("receipt"), QStringLiteral("receipt")},
      {QStringLiteral("revenue"), QStringLiteral("monetization_on")},
      {QStringLiteral("transaction"), QStringLiteral("receipt_long")},
      {QStringLiteral("success"), QStringLiteral("check_circle")},
      {QStringLiteral("error"), QStringLiteral("error")},
      {QStringLiteral("product"), QStringLiteral("inventory_2")},
  };
  if (!icon) return QStringLiteral("dashboard");
  return names.value(*icon, QStringLiteral("dashboard"));
}

QString kpiIconAsset(const QString& iconName) {
  static const QHash<QString, QString> assets{
      {QStringLiteral("attach_money"), QStringLiteral("assets/icons/ic_cash.svg")},
      {QStringLiteral("shopping_cart"), QStringLiteral("assets/icons/ic_shopping_cart.svg")},
      {QStringLiteral("people"), QStringLiteral("assets/icons/ic_user_group.svg")},
      {QStringLiteral("trending_up"), QStringLiteral("assets/icons/ic_tl_change.svg")},
      {QStringLiteral("receipt"), QStringLiteral("assets/icons/ic_receipt_text.svg")},
      {QStringLiteral("monetization_on"), QStringLiteral("assets/icons/ic_wallet.svg")},
      {QStringLiteral("receipt_long"), QStringLiteral("assets/icons/ic_file_text.svg")},
      {QStringLiteral("check_circle"), QStringLiteral("assets/icons/ic_star_filled.svg")},
      {QStringLiteral("error"), QStringLiteral("assets/icons/ic_close.svg")},
      {QStringLiteral("inventory_2"), QStringLiteral("assets/icons/ic_box.svg")},
  };
  // "dashboard" has no entry above, so it takes this fallback just as an unknown name does.
  return assets.value(iconName, QStringLiteral("assets/icons/ic_grid.svg"));
}

std::vector<KpiTile> kpiTiles(const std::optional<Json>& payload, const QColor& defaultTileColor) {
  std::vector<KpiTile> tiles;
  // An absent payload or absent items give an empty list, while items of another kind throw.
  if (!payload) return tiles;
  const Json* items = jsonread::firstPresent(*payload, {"items"});
  if (!items) return tiles;
  if (!items->is_array()) throw JsonReadError("kpiCard.items: expected list");
  for (const Json& item : *items) {
    jsonread::requireObject(item, "KpiItem");
    (void)jsonread::optTruncatedInt(item, {"kpiType"});
    const std::optional<QString> key = jsonread::optText(item, {"itemKey"});
    KpiTile tile;
    tile.itemKey = key.value_or(QString());
    tile.clickable = kpiIsClickable(key);
    // These defaults are what an item without "data" shows: a "-" with a flat trend and the
    // stand-by icon.
    tile.value = QStringLiteral("-");
    tile.color = defaultTileColor;
    tile.icon = QStringLiteral("dashboard");
    tile.trendDirection = QStringLiteral("flat");
    if (const Json* data = jsonread::optObject(item, {"data"}, "KpiItemData")) {
      tile.label = jsonread::optText(*data, {"label"}).value_or(QString());
      tile.value = jsonread::optText(*data, {"value"}).value_or(QStringLiteral("-"));
      tile.trend = jsonread::optText(*data, {"trend"});
      if (tile.trend) tile.trendDirection = kpiTrendDirection(*tile.trend);
      // The default colour is handed on as the parser's fallback, and without a theme the tile
      // keeps the default set above.
      if (auto theme = jsonread::optText(*data, {"theme"})) tile.color = parseHexColor(theme, defaultTileColor);
      const std::optional<QString> icon = jsonread::optText(*data, {"icon"});
      if (icon && icon->startsWith(QLatin1String("http"))) {
        // Pictures are fetched over https only; any other address draws the
        // stand-by icon, as a picture that cannot be loaded does.
        if (icon->startsWith(QLatin1String("https://"))) {
          tile.icon = *icon;
          tile.iconIsUrl = true;
        }
      } else {
        tile.icon = kpiIconName(icon);
      }
    }
    // Each item gives one tile in payload order, so tile positions match item positions.
    tiles.push_back(std::move(tile));
  }
  return tiles;
}

std::vector<std::vector<int>> chunkIntoRows(int count, int perRow) {
  // A step of 0 would keep the loop below from advancing, and a negative one would move it
  // backwards.
  perRow = std::max(1, perRow);
  std::vector<std::vector<int>> rows;
  for (int i = 0; i < count; i += perRow) {
    std::vector<int> row;
    // The upper bound shortens the last row: 7 items at 3 per row give {0,1,2}, {3,4,5}, {6}. A
    // count of 0 gives no rows.
    for (int j = i; j < std::min(count, i + perRow); ++j) row.push_back(j);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace oklavo
