/*
 * Checks the date texts shown to the user, in Turkish and in fixed layouts. Formatting a known
 * time is compared with exact texts, while functions that read the current time are checked by
 * their form. The two parsers for server texts differ on purpose: one converts an instant to the
 * machine's zone, the other keeps the clock time as written.
 */
#include "core/utils/date_time_helper.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include "tests/support/async.h"

namespace oklavo {
namespace {

TEST(DateTimeHelperTest, TurkishFormatsOfAKnownTime) {
  // Awaited before the first formatting call, so that the setup is complete when the texts are
  // made.
  testing::awaitTask(DateTimeHelper::initialize(), std::chrono::seconds(2));
  const QDateTime t(QDate(2025, 3, 5), QTime(14, 7, 9));
  EXPECT_EQ(DateTimeHelper::getShortDate(t), QStringLiteral("05.03.2025"));
  EXPECT_EQ(DateTimeHelper::getFormattedDate(t), QStringLiteral("05 Mart 2025"));
  EXPECT_EQ(DateTimeHelper::getFormattedDay(t), QStringLiteral("Çarşamba"));
  EXPECT_EQ(DateTimeHelper::formatBranchDateTime(t), QStringLiteral("05/03/2025 14:07"));
  EXPECT_EQ(DateTimeHelper::formatBranchDateTime(std::nullopt), QStringLiteral("-"));
  EXPECT_EQ(DateTimeHelper::formatBranchDateTime(std::nullopt, QStringLiteral("yok")), QStringLiteral("yok"));
}

TEST(DateTimeHelperTest, TurkishMonthAndWeekdayNames) {
  const char* months[] = {"Ocak", "Şubat", "Mart", "Nisan", "Mayıs", "Haziran",
                          "Temmuz", "Ağustos", "Eylül", "Ekim", "Kasım", "Aralık"};
  // Takes the first day of each month, so the names are the one part that changes: month 2 expects
  // "01 Şubat 2024". Month numbers start at 1 and the array at 0.
  for (int m = 1; m <= 12; ++m) {
    const QDateTime t(QDate(2024, m, 1), QTime(0, 0));
    EXPECT_EQ(DateTimeHelper::getFormattedDate(t), QStringLiteral("01 %1 2024").arg(QString::fromUtf8(months[m - 1])));
  }
  // 2025-03-03 is a Monday.
  const char* days[] = {"Pazartesi", "Salı", "Çarşamba", "Perşembe", "Cuma", "Cumartesi", "Pazar"};
  // Counts up from that Monday, so d = 2 is 5 March and expects Çarşamba.
  for (int d = 0; d < 7; ++d) {
    const QDateTime t(QDate(2025, 3, 3 + d), QTime(12, 0));
    EXPECT_EQ(DateTimeHelper::getFormattedDay(t), QString::fromUtf8(days[d]));
  }
}

TEST(DateTimeHelperTest, CurrentTimeTextsMatchTheirFormats) {
  // The time moves on between calls, so parsing it back as HH:mm stands in for a comparison with a
  // fixed value.
  EXPECT_TRUE(QTime::fromString(DateTimeHelper::getCurrentTime(), QStringLiteral("HH:mm")).isValid());
  const QString date = DateTimeHelper::getCurrentDate();
  EXPECT_TRUE(date.endsWith(QString::number(QDate::currentDate().year()))) << date.toStdString();
  EXPECT_FALSE(DateTimeHelper::getCurrentDay().isEmpty());
}

// Missing, empty and unreadable texts all give "-", including one that has the right shape but an
// impossible month and day.
TEST(DateTimeHelperTest, UtcStringToLocalDate) {
  EXPECT_EQ(DateTimeHelper::formatUtcStringToLocalDate(std::nullopt), QStringLiteral("-"));
  EXPECT_EQ(DateTimeHelper::formatUtcStringToLocalDate(QString()), QStringLiteral("-"));
  EXPECT_EQ(DateTimeHelper::formatUtcStringToLocalDate(QStringLiteral("yarın")), QStringLiteral("-"));
  EXPECT_EQ(DateTimeHelper::formatUtcStringToLocalDate(QStringLiteral("2025-13-40T00:00:00Z")), QStringLiteral("-"));
  // Without a zone the time is local: the date stays as written.
  EXPECT_EQ(DateTimeHelper::formatUtcStringToLocalDate(QStringLiteral("2025-03-05T23:59:00")),
            QStringLiteral("05.03.2025"));
  EXPECT_EQ(DateTimeHelper::formatUtcStringToLocalDate(QStringLiteral("2025-03-05")), QStringLiteral("05.03.2025"));
  // With "Z" or an offset the instant is converted to the machine's zone.
  const auto localDateOf = [](const QDateTime& utc) {
    return utc.toLocalTime().date().toString(QStringLiteral("dd.MM.yyyy"));
  };
  EXPECT_EQ(DateTimeHelper::formatUtcStringToLocalDate(QStringLiteral("2025-03-05T23:30:00.123Z")),
            localDateOf(QDateTime(QDate(2025, 3, 5), QTime(23, 30), QTimeZone::utc())));
  // 01:30 at +03:00 is 22:30 UTC on the day before, so ignoring the offset could give the wrong
  // date.
  EXPECT_EQ(DateTimeHelper::formatUtcStringToLocalDate(QStringLiteral("2025-03-06T01:30:00+03:00")),
            localDateOf(QDateTime(QDate(2025, 3, 5), QTime(22, 30), QTimeZone::utc())));
}

TEST(DateTimeHelperTest, IsoDateTimeLocalKeepsTheWrittenClockTime) {
  struct Case {
    const char* text;
    // No value means the function must return nullopt, not a placeholder such as "-".
    std::optional<const char*> expected;
  };
  // The first 19 characters are what counts, from the year to the seconds. "2025-03-05T14:07:0"
  // has 18 and is rejected for its length, while "not a date at all!!" has exactly 19 and has to
  // be rejected by the parsing itself.
  const Case cases[] = {
      {"2025-03-05T14:07:09.123Z", "05.03.2025 14:07:09"},       // zone cut off, no conversion
      {"2025-03-05T14:07:09+05:00", "05.03.2025 14:07:09"},
      {"2025-03-05T14:07:09", "05.03.2025 14:07:09"},
      {"2025-03-05", std::nullopt},                               // shorter than 19
      {"2025-03-05T14:07:0", std::nullopt},
      {"", std::nullopt},
      {"2025-02-30T14:07:09", std::nullopt},                      // no such day
      {"not a date at all!!", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto result = DateTimeHelper::formatIsoDateTimeLocal(QString::fromUtf8(c.text));
    if (c.expected) {
      EXPECT_EQ(result, QString::fromUtf8(*c.expected)) << c.text;
    } else {
      EXPECT_EQ(result, std::nullopt) << c.text;
    }
  }
}

}  // namespace
}  // namespace oklavo
