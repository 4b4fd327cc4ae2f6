#pragma once
// The periods of the dashboard: the options of the global period control and
// the short date hint beside each.

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "feature/dashboard/model/dashboard_models.h"

namespace oklavo {

// The server's options when it sent some, else Bugün, Dün, Bu Hafta, Geçen
// Hafta, Bu Ay, Geçen Ay; options without a code are left out.
std::vector<PeriodOption> globalPeriodChoices(const std::optional<std::vector<PeriodOption>>& options);

// "14 Ara", "8 Ara-10 Ara", "Aralık" for the calendar periods and today, as
// of `now`; none for the rolling periods and unknown codes. Weeks start on
// Monday.
std::optional<QString> resolveWidgetPeriodHint(int code, const QDateTime& now);

}  // namespace oklavo
