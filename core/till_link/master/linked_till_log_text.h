#pragma once
// Linked tills' ids as the master's log lines show them, joined by ",":
// each id came from the till itself, so each is cut and its controls escaped.

#include <QStringList>

#include "core/utils/log_text.h"

namespace oklavo {

inline QString linkedTillIdsLogText(const QStringList& ids) {
  QStringList shown;
  for (const QString& id : ids) shown << networkLogText(id, 80);
  return shown.join(QLatin1Char(','));
}

}  // namespace oklavo
