#pragma once
// Turkish date and time display. All formats use the locale tr_TR (Turkish
// month and weekday names) and are built on first use.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <optional>

namespace oklavo {

class DateTimeHelper {
 public:
  // Prepares the Turkish date formats before the first date is shown
  // (called once by the start-up flow).
  static QCoro::Task<void> initialize();

  // The current local time as "05 Mart 2025", "Çarşamba" and "14:07".
  static QString getCurrentDate();
  static QString getCurrentDay();
  static QString getCurrentTime();

  // The given time as "05 Mart 2025", "Çarşamba" and "05.03.2025".
  static QString getFormattedDate(const QDateTime& date);
  static QString getFormattedDay(const QDateTime& date);
  static QString getShortDate(const QDateTime& date);

  // An ISO-8601 text shown as the local date "dd.MM.yyyy". A time with "Z"
  // or an offset is read as UTC, one without as local time. "-" for none, an
  // empty text or a text that cannot be read.
  static QString formatUtcStringToLocalDate(const std::optional<QString>& isoText);

  // The first 19 characters of an ISO-8601 text (date and time to the second,
  // any zone cut off) read as local time and shown as "dd.MM.yyyy HH:mm:ss".
  // None for a shorter text or one that cannot be read.
  static std::optional<QString> formatIsoDateTimeLocal(const QString& isoText);

  // "dd/MM/yyyy HH:mm", or `fallback` for none.
  static QString formatBranchDateTime(const std::optional<QDateTime>& date,
                                      const QString& fallback = QStringLiteral("-"));
};

}  // namespace oklavo
