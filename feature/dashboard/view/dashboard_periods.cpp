/*
 * Supplies the period choices and turns a period code into a short Turkish date text counted from
 * the given moment. Codes that name no calendar period yield no text, which callers must expect.
 */
#include "feature/dashboard/view/dashboard_periods.h"

#include <QLocale>

#include "l10n/home_texts_tr.h"

namespace oklavo {

namespace {

QString dayText(const QDate& date) { return QLocale(QLocale::Turkish, QLocale::Turkey).toString(date, QStringLiteral("d MMM")); }
QString monthText(const QDate& date) {
  return QLocale(QLocale::Turkish, QLocale::Turkey).standaloneMonthName(date.month(), QLocale::LongFormat);
}
// dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Monday stays put and a Sunday goes back 6
// days.
QDate startOfWeek(const QDate& date) { return date.addDays(-(date.dayOfWeek() - 1)); }

}  // namespace

std::vector<PeriodOption> globalPeriodChoices(const std::optional<std::vector<PeriodOption>>& options) {
  std::vector<PeriodOption> source;
  if (options && !options->empty()) {
    source = *options;
  } else {
    using namespace dashboard_texts;
    source = {{periodToday(), 1},        {periodYesterday(), 1001}, {periodThisWeek(), 1002},
              {periodLastWeek(), 1005},  {periodThisMonth(), 1003}, {periodLastMonth(), 1004}};
  }
  std::vector<PeriodOption> out;
  for (PeriodOption& option : source) {
    // Callers dereference `value` unchecked, so this filter has to stay. A server list whose
    // options all lack a code gives an empty result, not the built-in six.
    if (option.value) out.push_back(std::move(option));
  }
  return out;
}

std::optional<QString> resolveWidgetPeriodHint(int code, const QDateTime& now) {
  const std::optional<WidgetQueryPeriod> period = widgetQueryPeriodFromValue(code);
  if (!period) return std::nullopt;
  const QDate today = now.date();
  switch (*period) {
    case WidgetQueryPeriod::today: return dayText(today);
    case WidgetQueryPeriod::yesterday: return dayText(today.addDays(-1));
    case WidgetQueryPeriod::thisWeek: return dayText(startOfWeek(today)) + QLatin1Char('-') + dayText(today);
    case WidgetQueryPeriod::thisMonth: return monthText(today);
    case WidgetQueryPeriod::lastMonth: return monthText(QDate(today.year(), today.month(), 1).addMonths(-1));
    case WidgetQueryPeriod::lastWeek: {
      const QDate start = startOfWeek(today);
      // With this week starting on 8 December, the range runs from 7 days before to 1 day before:
      // "1 Ara-7 Ara".
      return dayText(start.addDays(-7)) + QLatin1Char('-') + dayText(start.addDays(-1));
    }
    default: return std::nullopt;
  }
}

}  // namespace oklavo
