#pragma once
// The data rules of the KPI card: its tiles read from the "kpiCard" payload,
// the trend arrow, which tiles open a drill-down, and the rows of the grid.

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

#include "core/utils/json_fwd.h"

namespace oklavo {

struct KpiTile {
  QString itemKey;
  QString label;   // "" when absent
  QString value;   // "-" when absent
  std::optional<QString> trend;
  QString trendDirection;  // "up", "down" or "flat"
  QColor color;
  // A known icon name ("money", ...) mapped to the drawn icon's name, "dashboard"
  // for any other; for an https address the address itself.
  QString icon;
  bool iconIsUrl = false;
  bool clickable = false;
  bool operator==(const KpiTile&) const = default;
};

// "+" anywhere: up; else "-" anywhere: down; else flat.
QString kpiTrendDirection(const QString& trend);
// The four figures that open the drill-down, compared exactly.
bool kpiIsClickable(const std::optional<QString>& itemKey);
// The icon drawn for an icon name.
QString kpiIconName(const std::optional<QString>& icon);
// The picture of the till's own icon set that draws an icon name of
// `kpiIconName` ("assets/icons/...").
QString kpiIconAsset(const QString& iconName);
// The tiles of a payload (none when it or its items are absent); throws
// `JsonReadError` on a value of the wrong kind.
std::vector<KpiTile> kpiTiles(const std::optional<Json>& payload, const QColor& defaultTileColor);
// Consecutive runs of `perRow` (at least 1) item indices.
std::vector<std::vector<int>> chunkIntoRows(int count, int perRow);

}  // namespace oklavo
