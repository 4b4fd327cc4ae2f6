/*
 * Checks how login failures and rate limiting become Turkish messages for the user. Login messages
 * are chosen from an error code, an HTTP status and a failure kind, and the tables pin down which
 * one wins. For rate limits, a parser reads the waiting time from the reply headers, and the
 * message builder works with or without such a number.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/config/error_message_config.h"
#include "core/utils/login_error_message.h"
#include "core/utils/rate_limit_message.h"
#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

using http::FailureKind;

TEST(LoginErrorMessage, SalesPointPinPrecedence) {
  const QString pin = QStringLiteral("PIN kodu hatalı. Kodu kontrol edip tekrar deneyin.");
  const QString salesPointNotFound = QStringLiteral(
      "Satış noktası bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin.");
  const QString generic = QStringLiteral("Giriş sırasında bir hata oluştu. Lütfen tekrar deneyin.");
  const QString timeout = QStringLiteral("Bağlantı zaman aşımı. İnternet bağlantınızı kontrol edin.");
  struct Case {
    std::optional<QString> code;
    std::optional<int> status;
    std::optional<FailureKind> kind;
    QString message;
  };
  // A known code wins over the status, after blanks around it are trimmed; a blank or unknown code
  // counts as none. Next comes a failure kind with a message of its own, so a cancelled request
  // reports the cancellation even with status 401. BadResponse says nothing specific, which lets
  // 401 mean a wrong PIN, and what remains gets the generic text.
  const std::vector<Case> cases = {
      {QStringLiteral("   "), 401, std::nullopt, pin},
      {std::nullopt, 401, FailureKind::BadResponse, pin},
      {QStringLiteral("Error.SalesPointNotFound"), 401, std::nullopt, salesPointNotFound},
      {QStringLiteral(" Error.SalesPointNotFound "), 400, std::nullopt, salesPointNotFound},
      {std::nullopt, 500, FailureKind::BadResponse, generic},
      {std::nullopt, std::nullopt, FailureKind::ConnectionTimeout, timeout},
      {QStringLiteral("Error.NoSuchCode"), 401, FailureKind::Cancel, QStringLiteral("İşlem iptal edildi.")},
      {QStringLiteral("Error.NoSuchCode"), 400, std::nullopt, generic},
      {std::nullopt, 403, std::nullopt, generic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code.value_or(QStringLiteral("<none>")).toStdString());
    EXPECT_EQ(LoginErrorMessage::resolveSalesPointPin(c.code, c.status, c.kind), c.message);
  }
  EXPECT_EQ(LoginErrorMessage::resolve(), generic);
  // The code also wins over the failure kind here: a known code gives its own message despite the
  // connection error.
  EXPECT_EQ(LoginErrorMessage::resolve(QStringLiteral("Error.InvalidPinCode"), FailureKind::ConnectionError),
            QStringLiteral("PIN kodu 4 haneli rakamlardan oluşmalıdır."));
}

TEST(RetryAfterParser, WholePositiveSecondsOnly) {
  // Returns the headers wrapped in an optional, since the parser also accepts having no headers at
  // all, as the last row does.
  auto headersWith = [](const char* name, const char* value) {
    http::Headers h;
    h.set(QString::fromUtf8(name), QString::fromUtf8(value));
    return std::optional<http::Headers>(h);
  };
  // Header names match in any case and blanks around the number are ignored. Zero, negative and
  // fractional values give nothing, and so does the date form that HTTP also allows, so callers
  // must cope with a missing number even when the header is there.
  const std::vector<std::pair<std::optional<http::Headers>, std::optional<qint64>>> cases = {
      {headersWith("Retry-After", "120"), 120},
      {headersWith("retry-after", " 7 "), 7},
      {headersWith("RETRY-AFTER", "86400000"), 86400000},
      {headersWith("Retry-After", "0"), std::nullopt},
      {headersWith("Retry-After", "-5"), std::nullopt},
      {headersWith("Retry-After", "1.5"), std::nullopt},
      {headersWith("Retry-After", "soon"), std::nullopt},
      {headersWith("Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"), std::nullopt},
      {headersWith("Retry-After", ""), std::nullopt},
      {headersWith("X-Other", "5"), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [headers, seconds] : cases) {
    EXPECT_EQ(RetryAfterParser::seconds(headers), seconds)
        << (headers && !headers->items().empty() ? headers->items().front().second.toStdString() : "none");
  }
}

TEST(RateLimitMessage, PrimaryAndCombined) {
  // The expected texts are Turkish, so the current localization has to be Turkish for this test to
  // pass.
  const AppLocalizations& l10n = AppLocalizationsProvider::current();
  EXPECT_EQ(RateLimitMessage::primary(l10n, std::nullopt),
            QStringLiteral("Şu an çok fazla istek alınıyor. Biraz sonra tekrar deneyin."));
  EXPECT_EQ(RateLimitMessage::primary(l10n, 42),
            QStringLiteral("Şu an çok fazla istek alınıyor. 42 saniye sonra tekrar deneyin."));
  // The combined text is the primary sentence, a line break and a hint about other devices on the
  // network. The seconds appear as a plain number, without grouping or conversion to minutes.
  EXPECT_EQ(RateLimitMessage::combined(l10n, 3000),
            QStringLiteral("Şu an çok fazla istek alınıyor. 3000 saniye sonra tekrar deneyin.\n"
                           "Aynı ağdaki diğer cihazlar da bu sınıra katkıda bulunmuş olabilir."));
}

}  // namespace
}  // namespace oklavo
