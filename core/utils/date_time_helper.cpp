#include "core/utils/date_time_helper.h"

#include <QLocale>

namespace oklavo {

namespace {

const QLocale& turkish() {
  static const QLocale locale(QLocale::Turkish, QLocale::Turkey);
  return locale;
}

enum class DateFormat { Short, Long, Day, Time, SlashDateTime };

QString format(DateFormat which, const QDateTime& value) {
  static const QString patterns[] = {
      QStringLiteral("dd.MM.yyyy"),        // 05.03.2025
      QStringLiteral("dd MMMM yyyy"),      // 05 Mart 2025
      QStringLiteral("dddd"),              // Çarşamba
      QStringLiteral("HH:mm"),             // 14:07
      QStringLiteral("dd/MM/yyyy HH:mm"),  // 05/03/2025 14:07
  };
  return turkish().toString(value, patterns[static_cast<int>(which)]);
}

}  // namespace

QCoro::Task<void> DateTimeHelper::initialize() {
  // Qt carries the locale data in the library; building the locale here
  // keeps the first screen that shows a date from paying for it.
  (void)turkish();
  co_return;
}

QString DateTimeHelper::getCurrentDate() { return format(DateFormat::Long, QDateTime::currentDateTime()); }
QString DateTimeHelper::getCurrentDay() { return format(DateFormat::Day, QDateTime::currentDateTime()); }
QString DateTimeHelper::getCurrentTime() { return format(DateFormat::Time, QDateTime::currentDateTime()); }

QString DateTimeHelper::getFormattedDate(const QDateTime& date) { return format(DateFormat::Long, date); }
QString DateTimeHelper::getFormattedDay(const QDateTime& date) { return format(DateFormat::Day, date); }
QString DateTimeHelper::getShortDate(const QDateTime& date) { return format(DateFormat::Short, date); }

QString DateTimeHelper::formatUtcStringToLocalDate(const std::optional<QString>& isoText) {
  const QString dash = QStringLiteral("-");
  if (!isoText || isoText->isEmpty()) return dash;
  // Without a zone Qt reads the text as local time; with "Z" or an offset it
  // keeps that zone, and toLocalTime converts.
  const QDateTime parsed = QDateTime::fromString(*isoText, Qt::ISODateWithMs);
  if (!parsed.isValid()) return dash;
  return format(DateFormat::Short, parsed.toLocalTime());
}

std::optional<QString> DateTimeHelper::formatIsoDateTimeLocal(const QString& isoText) {
  if (isoText.size() < 19) return std::nullopt;
  const QDateTime parsed = QDateTime::fromString(isoText.left(19), Qt::ISODate);
  if (!parsed.isValid()) return std::nullopt;
  return turkish().toString(parsed, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString DateTimeHelper::formatBranchDateTime(const std::optional<QDateTime>& date, const QString& fallback) {
  if (!date) return fallback;
  return format(DateFormat::SlashDateTime, *date);
}

}  // namespace oklavo
