/*
 * Checks the lookups that turn error codes, HTTP statuses, transport failures and gateway codes
 * into Turkish display text, and the resolver that picks one message when a text holds several
 * clues. The error code table is compared with a tab-separated data file next to the test binary,
 * the smaller tables with literals in the cases. Further tests pass errors as plain text,
 * exceptions and HTTP failures, since the same code or flag can sit in several places and the
 * order of looking matters. The tests keep no state between them and can run in any order.
 */
#include "core/config/error_message_config.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <stdexcept>
#include <vector>

#include "core/http/http_types.h"
#include "core/local_network/api_gateway_transport_exception.h"
#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

using http::FailureKind;
using http::HttpFailure;

// One line of the data file, split at its first tab. A row with an empty text still counts as
// listed and is still looked up; just the comparison of its wording is skipped.
struct CodeRow {
  QString code;
  QString text;  // empty: wording not fixed
};

// Throws on an unreadable file or a malformed line instead of returning a partial list, and
// GoogleTest reports that as a failure of the calling test. Blank lines and lines starting with
// '#' are left out of the count.
std::vector<CodeRow> readCodeRows() {
  // The path starts at the binary's folder, so the working directory of the test run does not
  // matter. The macro is joined to the neighbouring literals at compile time and therefore has to
  // be a string literal itself.
  QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/data/" OKLAVO_TEST_DATA_DIR "/error_codes.tsv"));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("error_codes.tsv not readable");
  std::vector<CodeRow> rows;
  // Splitting is on '\n' alone and nothing is trimmed, so a carriage return before it would stay
  // in the text and break the comparison. A final newline gives one empty last piece, which the
  // isEmpty check drops.
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw);
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    // The first tab separates and later ones belong to the text: "Error.A\tone\ttwo" gives the
    // code "Error.A" and the text "one\ttwo". A code without fixed wording still needs its tab,
    // because a line without one throws.
    const qsizetype tab = line.indexOf(u'\t');
    if (tab < 0) throw std::runtime_error("error_codes.tsv: line without a tab");
    rows.push_back({line.left(tab), line.mid(tab + 1)});
  }
  return rows;
}

// Expected in two tables: for the code Error.RecordNotFound and for the status NotFound. A change
// of wording has to be made in both or one of the two tests fails.
const QString kNotFoundText = QStringLiteral(
    "Aradığınız kayıt bulunamadı. Kayıt silinmiş olabilir, lütfen listeyi yenileyip tekrar deneyin.");

// Compares the table with the data file in both directions, then puts general limits on the texts,
// including those whose wording the file leaves open.
TEST(ErrorCodeTable, HoldsExactlyTheListedCodesWithTheirTexts) {
  const auto rows = readCodeRows();
  // Adding or removing a code means changing this number, the count near the end of the test and
  // the data file together.
  ASSERT_EQ(rows.size(), 295u);

  QSet<QString> codes;
  QSet<QString> texts;
  int fixed = 0;
  for (const CodeRow& row : rows) {
    SCOPED_TRACE(row.code.toStdString());
    // The count check at the end relies on this: 295 distinct codes found in a table of 295 rows
    // leave no room for an unlisted row, while a code listed twice would let one slip in.
    EXPECT_FALSE(codes.contains(row.code)) << "listed twice";
    codes.insert(row.code);
    const auto text = ErrorMessageConfig::getErrorCodeMessage(row.code);
    // ASSERT ends the test here because the checks below dereference the optional.
    ASSERT_TRUE(text.has_value()) << "missing row";
    if (!row.text.isEmpty()) {
      ++fixed;
      EXPECT_EQ(*text, row.text);
    }
    EXPECT_FALSE(text->trimmed().isEmpty());
    // size() counts UTF-16 units, not bytes, so a letter such as ş counts once although it takes
    // two bytes in UTF-8.
    EXPECT_LE(text->size(), 237);
    EXPECT_FALSE(text->contains(u'{')) << "placeholder in " << text->toStdString();
    // With distinct texts, a message quoted from a screen leads back to a single row of this
    // table.
    EXPECT_FALSE(texts.contains(*text)) << "text shared with another row";
    texts.insert(*text);
  }
  // Catches a wording that disappears from the data file. Without this count its comparison would
  // be skipped and the test would still pass.
  EXPECT_EQ(fixed, 38);
  // Every listed code is present and the table has no other row.
  EXPECT_EQ(ErrorMessageConfig::errorCodeCount(), 295);
  EXPECT_EQ(ErrorMessageConfig::getErrorCodeMessage(QStringLiteral("Error.RecordNotFound")),
            kNotFoundText);
}

// The lookup neither folds case, nor trims, nor supplies the "Error." prefix. One trailing space
// is enough to miss, and the empty string and the bare prefix give nullopt instead of a default
// text.
TEST(ErrorCodeTable, KeysMatchExactly) {
  EXPECT_TRUE(ErrorMessageConfig::getErrorCodeMessage(QStringLiteral("Error.BasketNotFound")));
  for (const char* key : {"error.BasketNotFound", "Error.BasketNotFound ", " Error.BasketNotFound",
                          "BasketNotFound", "Error.basketNotFound", "", "Error.",
                          // Standby relay codes that callers test by name have no row.
                          "Error.LinkedDeviceKeyInvalid", "Error.LinkedDevicePairingRevoked",
                          "Error.LinkedDeviceStandbyConnectionLimit",
                          "Error.LinkedDeviceStandbyRateLimited"}) {
    EXPECT_EQ(ErrorMessageConfig::getErrorCodeMessage(QString::fromUtf8(key)), std::nullopt) << key;
  }
}

// A status without a row gives nullopt even when it is an error, as Conflict and BadGateway show,
// and so does a missing status.
TEST(StatusCodeTable, HasTheFiveStatuses) {
  // Both halves are optional: a nullopt status is an input of its own, and a nullopt text means
  // "no message", which is not equal to an empty string.
  const std::vector<std::pair<std::optional<HttpStatusCode>, std::optional<QString>>> cases = {
      {HttpStatusCode::BadRequest, QStringLiteral("Geçersiz istek. Lütfen bilgilerinizi kontrol edin.")},
      {HttpStatusCode::Unauthorized, QStringLiteral("Yetkisiz erişim. Lütfen tekrar giriş yapın.")},
      {HttpStatusCode::Forbidden, QStringLiteral("Bu işlem için yetkiniz bulunmuyor.")},
      {HttpStatusCode::NotFound, kNotFoundText},
      {HttpStatusCode::InternalServerError, QStringLiteral("Sunucu hatası. Lütfen daha sonra tekrar deneyin.")},
      {HttpStatusCode::Ok, std::nullopt},
      {HttpStatusCode::Conflict, std::nullopt},
      {HttpStatusCode::UnprocessableEntity, std::nullopt},
      {HttpStatusCode::TooManyRequests, std::nullopt},
      {HttpStatusCode::BadGateway, std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [status, text] : cases) {
    // The check on status keeps the last row, which has none, from being dereferenced while its
    // failure message is built.
    EXPECT_EQ(ErrorMessageConfig::getStatusCodeMessage(status), text)
        << (status ? httpStatusCodeName(*status).toStdString() : "none");
  }
}

// The three timeouts share one text. The lookup is keyed by name, so the test passes each kind
// through failureKindName and fails if the names and the table's keys drift apart.
TEST(TransportFailureTable, EveryFailureKindHasItsText) {
  const QString timeout = QStringLiteral("Bağlantı zaman aşımı. İnternet bağlantınızı kontrol edin.");
  const std::vector<std::pair<FailureKind, QString>> cases = {
      {FailureKind::ConnectionTimeout, timeout},
      {FailureKind::SendTimeout, timeout},
      {FailureKind::ReceiveTimeout, timeout},
      {FailureKind::ConnectionError, QStringLiteral("İnternet bağlantısı bulunamadı. Lütfen kontrol edin.")},
      {FailureKind::BadResponse, QStringLiteral("Sunucudan hatalı yanıt alındı.")},
      {FailureKind::Cancel, QStringLiteral("İşlem iptal edildi.")},
      {FailureKind::BadCertificate, QStringLiteral("Güvenlik sertifikası hatası.")},
      {FailureKind::Unknown, QStringLiteral("Bilinmeyen bağlantı hatası.")},
  };
  for (const auto& [kind, text] : cases) {
    EXPECT_EQ(ErrorMessageConfig::getTransportFailureMessage(http::failureKindName(kind)), text);
  }
  // The key is the name that failureKindName returns, not the spelling of the enumerator: with a
  // capital C nothing is found.
  EXPECT_EQ(ErrorMessageConfig::getTransportFailureMessage(QStringLiteral("ConnectionTimeout")),
            std::nullopt);
}

// Checks three ways to the text of a gateway code: the code with the flag off, the code with the
// flag on, and an exception that carries both.
TEST(GatewayTables, PlainAndOutcomeUncertainTexts) {
  using C = ApiGatewayErrorCode;
  // An empty uncertain text means that the code has no second wording, and the checks then expect
  // the plain one.
  struct Case {
    C code;
    QString plain;
    QString uncertain;
  };
  const QString upstreamTimeout = QStringLiteral(
      "Ana cihaz zamanında yanıt vermedi. Lütfen birkaç saniye sonra tekrar deneyin.");
  // This wording says that the operation was not sent and should be repeated, while its uncertain
  // counterpart says it may have arrived and asks the user to check the list first. Losing the
  // flag on the way would therefore invite the user to carry out an operation twice.
  const QString gatewayUnavailable = QStringLiteral(
      "Ana cihazla bağlantı yok, işleminiz gönderilmedi. Bağlantı durumu ekrandan kalkınca işlemi "
      "yeniden yapın.");
  const std::vector<Case> cases = {
      {C::BadRequest, QStringLiteral("Ana cihaza gönderilen istek geçersiz. Lütfen işlemi tekrar deneyin."), {}},
      {C::RequestTooLarge,
       QStringLiteral("İstek ana cihaza iletilemeyecek kadar büyük. Lütfen işlemi küçültüp tekrar deneyin."), {}},
      {C::UpstreamUnreachable,
       QStringLiteral("Ana cihazın sunucuya erişimi yok. İnternet bağlantısını kontrol edip tekrar deneyin."), {}},
      {C::UpstreamTimeout, upstreamTimeout,
       QStringLiteral("Ana cihaz zamanında yanıt vermedi. İşlem ana cihaza ulaşmış olabilir; "
                      "tekrarlamadan önce listeyi kontrol edin.")},
      {C::GatewayUnavailable, gatewayUnavailable,
       QStringLiteral("Ana cihaz bağlantısı işlem sırasında koptu. İşlem ana cihaza ulaşmış olabilir; "
                      "tekrarlamadan önce listeyi kontrol edin.")},
      {C::Internal, QStringLiteral("Ana cihazda beklenmeyen bir sorun oluştu. Lütfen tekrar deneyin."), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(apiGatewayWireCode(c.code).toStdString());
    EXPECT_EQ(ErrorMessageConfig::getApiGatewayMessage(c.code, false), c.plain);
    // Only two codes have an outcome-uncertain text; for the others the flag changes nothing.
    EXPECT_EQ(ErrorMessageConfig::getApiGatewayMessage(c.code, true),
              c.uncertain.isEmpty() ? c.plain : c.uncertain);
    EXPECT_EQ(ErrorMessageConfig::getApiGatewayMessage(ApiGatewayTransportException(c.code, true)),
              c.uncertain.isEmpty() ? c.plain : c.uncertain);
  }
}

// A code is "Error." followed by at least one ASCII letter, digit or underscore, and the leftmost
// one in the text is taken. Nothing is required in front of it, so "xxError.A_1 b" gives
// "Error.A_1". A hyphen or full stop ends the code, giving "Error.Basket" for
// "Error.Basket-NotFound", and a space or the non-ASCII İ directly after the prefix leaves no code
// at all.
TEST(ExtractErrorCode, FirstCodeOfWordCharacters) {
  const std::vector<std::pair<QString, std::optional<QString>>> cases = {
      {QStringLiteral("SalesPoint.Error.SalesPointNotFound"), QStringLiteral("Error.SalesPointNotFound")},
      {QStringLiteral("xxError.A_1 b"), QStringLiteral("Error.A_1")},
      {QStringLiteral("Error.Basket-NotFound"), QStringLiteral("Error.Basket")},
      {QStringLiteral("Error.BasketNotFound. Error.SaleNotFound"), QStringLiteral("Error.BasketNotFound")},
      {QStringLiteral("error.BasketNotFound"), std::nullopt},
      {QStringLiteral("Error. BasketNotFound"), std::nullopt},
      {QStringLiteral("Error.İptal"), std::nullopt},
      {QString(), std::nullopt},
  };
  for (const auto& [text, code] : cases) {
    EXPECT_EQ(ErrorMessageConfig::extractErrorCode(text), code) << text.toStdString();
  }
  // The text lookup gives the same answer as extracting the code and asking the table, so words
  // around the code do not matter. A well-formed code without a row, such as Error.Nope, gives
  // nullopt.
  EXPECT_EQ(ErrorMessageConfig::getErrorCodeMessageFromText(QStringLiteral("x Error.BasketNotFound")),
            ErrorMessageConfig::getErrorCodeMessage(QStringLiteral("Error.BasketNotFound")));
  EXPECT_EQ(ErrorMessageConfig::getErrorCodeMessageFromText(QStringLiteral("Error.Nope")), std::nullopt);
}

// Two spellings are recognised. The api_gateway_ form has to stand alone: an ASCII letter or
// underscore before it, or an underscore or digit after it, rejects it. The form with the
// exception's name is looser about what surrounds it.
TEST(GatewayCode, FoundInTexts) {
  using C = ApiGatewayErrorCode;
  // A rejected candidate does not end the search: "xapi_gateway_internal then
  // api_gateway_bad_request" gives BadRequest. Of two valid codes the first wins. After
  // "ApiGatewayTransportException(" the code has to follow at once, so a space there fails, but
  // what comes behind it is not checked: "internalfoo" without a closing bracket gives Internal.
  const std::vector<std::pair<QString, std::optional<C>>> cases = {
      {QStringLiteral("api_gateway_internal"), C::Internal},
      {QStringLiteral("failed: api_gateway_internal"), C::Internal},
      {QStringLiteral("(api_gateway_upstream_timeout)."), C::UpstreamTimeout},
      {QStringLiteral("çapi_gateway_internal"), C::Internal},  // not an ASCII letter
      {QStringLiteral("xapi_gateway_internal"), std::nullopt},
      {QStringLiteral("_api_gateway_internal"), std::nullopt},
      {QStringLiteral("api_gateway_internal_error"), std::nullopt},
      {QStringLiteral("api_gateway_internal2"), std::nullopt},
      {QStringLiteral("api_gateway_INTERNAL"), std::nullopt},
      {QStringLiteral("ApiGatewayTransportException(internalfoo"), C::Internal},
      {QStringLiteral("xApiGatewayTransportException(request_too_large)"), C::RequestTooLarge},
      {QStringLiteral("ApiGatewayTransportException( internal)"), std::nullopt},
      {QStringLiteral("xapi_gateway_internal then api_gateway_bad_request"), C::BadRequest},
      {QStringLiteral("api_gateway_gateway_unavailable api_gateway_bad_request"), C::GatewayUnavailable},
      {QStringLiteral("gateway_unavailable"), std::nullopt},
      {QString(), std::nullopt},
  };
  for (const auto& [text, code] : cases) {
    EXPECT_EQ(ErrorMessageConfig::extractApiGatewayCode(text), code) << text.toStdString();
  }
}

// Where a failure carries clues in two places, they name different codes, so the result shows
// which place was read.
TEST(GatewayCode, FromErrorsAndFailures) {
  using C = ApiGatewayErrorCode;
  const http::RequestOptions request;
  // A gateway failure gives its own code.
  EXPECT_EQ(ErrorMessageConfig::extractApiGatewayCode(ApiGatewayTransportException(C::RequestTooLarge)),
            C::RequestTooLarge);
  // A failed HTTP call: its inner error first, then its message.
  const HttpFailure withInner(FailureKind::ConnectionError, request, std::nullopt,
                              QStringLiteral("api_gateway_bad_request"),
                              std::make_shared<ApiGatewayTransportException>(C::UpstreamTimeout, true));
  // The message names bad_request, so this result can come only from the inner gateway exception.
  EXPECT_EQ(ErrorMessageConfig::extractApiGatewayCode(withInner), C::UpstreamTimeout);
  const HttpFailure innerText(FailureKind::ConnectionError, request, std::nullopt,
                              QStringLiteral("api_gateway_bad_request"),
                              std::make_shared<std::runtime_error>("api_gateway_internal"));
  // An inner error of another type is searched through its what() text, still ahead of the
  // message.
  EXPECT_EQ(ErrorMessageConfig::extractApiGatewayCode(innerText), C::Internal);
  const HttpFailure messageOnly(FailureKind::ConnectionError, request, std::nullopt,
                                QStringLiteral("api_gateway_upstream_unreachable"));
  // With no inner error, the message is the one place left to look.
  EXPECT_EQ(ErrorMessageConfig::extractApiGatewayCode(messageOnly), C::UpstreamUnreachable);
  const HttpFailure none(FailureKind::ConnectionError, request, std::nullopt, QStringLiteral("refused"),
                         std::make_shared<std::runtime_error>("socket closed"));
  // Both places hold text but neither holds a code, and a ConnectionError alone is not taken for a
  // gateway failure.
  EXPECT_EQ(ErrorMessageConfig::extractApiGatewayCode(none), std::nullopt);
  // Any other error by its text form; nothing gives nothing.
  EXPECT_EQ(ErrorMessageConfig::extractApiGatewayCode(std::runtime_error("x api_gateway_internal")), C::Internal);
  EXPECT_EQ(ErrorMessageConfig::extractApiGatewayCode(ErrorValue()), std::nullopt);
  // The missing code is passed on as nullopt instead of a default gateway text, so a caller can go
  // on to other sources.
  EXPECT_EQ(ErrorMessageConfig::getApiGatewayMessage(ErrorValue()), std::nullopt);
}

// The flag comes from a gateway exception where there is one, and otherwise from the words
// outcome_uncertain in the text.
TEST(GatewayCode, OutcomeUncertain) {
  using C = ApiGatewayErrorCode;
  const http::RequestOptions request;
  EXPECT_TRUE(ErrorMessageConfig::isGatewayOutcomeUncertain(ApiGatewayTransportException(C::UpstreamTimeout, true)));
  // The exception's flag is off unless given, so the code UpstreamTimeout alone does not make the
  // outcome uncertain.
  EXPECT_FALSE(ErrorMessageConfig::isGatewayOutcomeUncertain(ApiGatewayTransportException(C::UpstreamTimeout)));
  // The inner gateway failure's flag decides, whatever the message says.
  const HttpFailure innerCertain(FailureKind::ConnectionError, request, std::nullopt,
                                 QStringLiteral("api_gateway_upstream_timeout outcome_uncertain"),
                                 std::make_shared<ApiGatewayTransportException>(C::UpstreamTimeout));
  EXPECT_FALSE(ErrorMessageConfig::isGatewayOutcomeUncertain(innerCertain));
  const HttpFailure messageSays(FailureKind::ConnectionError, request, std::nullopt,
                                QStringLiteral("api_gateway_upstream_timeout, outcome_uncertain"));
  EXPECT_TRUE(ErrorMessageConfig::isGatewayOutcomeUncertain(messageSays));
  // Neither a message nor an inner error is given here. That has to read as "not uncertain" and
  // must not fail.
  const HttpFailure noMessage(FailureKind::ConnectionError, request);
  EXPECT_FALSE(ErrorMessageConfig::isGatewayOutcomeUncertain(noMessage));
  EXPECT_TRUE(ErrorMessageConfig::isGatewayOutcomeUncertain(
      QStringLiteral("ApiGatewayTransportException(gateway_unavailable, outcome_uncertain)")));
  // The marker is matched with its case, unlike the permission check in the last test, which
  // ignores case.
  EXPECT_FALSE(ErrorMessageConfig::isGatewayOutcomeUncertain(QStringLiteral("OUTCOME_UNCERTAIN")));
  EXPECT_FALSE(ErrorMessageConfig::isGatewayOutcomeUncertain(ErrorValue()));
}

// The cases fix this order: permission denied, an error code, a gateway code, signs of a technical
// error, the caller's fallback. Texts with two clues prove the steps: "Missing Required
// Permissions; Error.BasketNotFound" gives the permission text, and "Sale.Error.BasketNotFound
// api_gateway_internal" gives the basket text.
TEST(UserFriendlyError, OrderOfPrecedence) {
  // The two producers return different sentences, so the message shows which of them was used.
  const ErrorMessageConfig::TextProducer fallback = [](const AppLocalizations&) {
    return QStringLiteral("Müşteriler yüklenirken bir hata oluştu. Lütfen tekrar deneyin.");
  };
  const ErrorMessageConfig::TextProducer technical = [](const AppLocalizations&) {
    return QStringLiteral("Veri yüklenirken bir sorun oluştu. Lütfen tekrar deneyin.");
  };
  const QString fb = fallback(AppLocalizationsProvider::current());
  const QString tech = technical(AppLocalizationsProvider::current());
  const QString basketNotFound = *ErrorMessageConfig::getErrorCodeMessage(QStringLiteral("Error.BasketNotFound"));
  const QString forbidden = QStringLiteral("Bu işlem için yetkiniz bulunmuyor.");
  const std::optional<QString> none;
  // The label names the fallback branch taken. It is nullopt when a specific message was found, so
  // the two kinds of result can be told apart without comparing texts.
  struct Case {
    QString text;
    std::optional<QString> label;
    QString message;
  };
  // An error code without a row ends the search: "Error.NoSuchCode api_gateway_internal" gets the
  // fallback, not the gateway text. The technical signs ignore case, as "bad TYPE cast" shows, but
  // the word "type" alone is not one of them, so "unexpected type" ends in the plain fallback.
  const std::vector<Case> cases = {
      {QStringLiteral("Missing Required Permissions; Error.BasketNotFound"), none, forbidden},
      {QStringLiteral("code=PermissionDenied"), none, forbidden},
      {QStringLiteral("Sale.Error.BasketNotFound api_gateway_internal"), none, basketNotFound},
      {QStringLiteral("Error.NoSuchCode api_gateway_internal"), QStringLiteral("userFriendly.unknownErrorCode"), fb},
      {QStringLiteral("relay failed: api_gateway_internal"), none,
       QStringLiteral("Ana cihazda beklenmeyen bir sorun oluştu. Lütfen tekrar deneyin.")},
      {QStringLiteral("ApiGatewayTransportException(upstream_timeout, outcome_uncertain)"), none,
       QStringLiteral("Ana cihaz zamanında yanıt vermedi. İşlem ana cihaza ulaşmış olabilir; "
                      "tekrarlamadan önce listeyi kontrol edin.")},
      {QStringLiteral("type 'int' is not a subtype of type 'String'"), QStringLiteral("userFriendly.technicalError"), tech},
      {QStringLiteral("Null is not subtype of Map"), QStringLiteral("userFriendly.technicalError"), tech},
      {QStringLiteral("Failed to load products"), QStringLiteral("userFriendly.technicalError"), tech},
      {QStringLiteral("bad TYPE cast"), QStringLiteral("userFriendly.technicalError"), tech},
      {QStringLiteral("unexpected type"), QStringLiteral("userFriendly.fallback"), fb},
      {QStringLiteral("error.basketnotfound"), QStringLiteral("userFriendly.fallback"), fb},
      {QString(), QStringLiteral("userFriendly.fallback"), fb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const ErrorResolution r = ErrorMessageConfig::resolveUserFriendlyError(c.text, fallback, technical);
    EXPECT_EQ(r.fallbackBranch, c.label);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(ErrorMessageConfig::getUserFriendlyErrorMessage(c.text, fallback, technical), c.message);
  }
}

// An empty string from a producer counts as no text, and the generic sentence takes its place, so
// the user does not see a blank message.
TEST(UserFriendlyError, FallbackThatGivesNothingStillEndsInText) {
  const ErrorMessageConfig::TextProducer empty = [](const AppLocalizations&) { return QString(); };
  EXPECT_EQ(ErrorMessageConfig::getUserFriendlyErrorMessage(QStringLiteral("x"), empty, {}),
            QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin."));
  // "type cast" leads to the technical branch, for which no producer is given here. The missing
  // producer must not be a failure.
  EXPECT_EQ(ErrorMessageConfig::getUserFriendlyErrorMessage(QStringLiteral("type cast"), empty, {}),
            QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin."));
}

// The diagnostic line gives types, kinds, statuses and codes but leaves out the error's own words.
// "status=409" is reduced to code=-, the message of withInner does not appear, and "boom Error.X"
// yields just its type, not even the code inside it.
TEST(FallbackDiagnostic, DescribesEachKindOfError) {
  const http::RequestOptions request;
  http::Response reply;
  reply.statusCode = 500;
  // Has a response but no inner error, the reverse of withInner below, so both "null" spellings in
  // the expected lines are covered.
  const HttpFailure plain(FailureKind::BadResponse, request, reply);
  const HttpFailure withInner(FailureKind::ConnectionError, request, std::nullopt,
                              QStringLiteral("api_gateway_internal"),
                              std::make_shared<ApiGatewayTransportException>(ApiGatewayErrorCode::Internal));
  const std::runtime_error other("boom Error.X");
  const std::vector<std::pair<ErrorValue, QString>> cases = {
      {ErrorValue(), QStringLiteral("errorType=null detail=-")},
      {QStringLiteral("see Error.BasketNotFound"), QStringLiteral("errorType=QString detail=code=Error.BasketNotFound")},
      {QStringLiteral("status=409"), QStringLiteral("errorType=QString detail=code=-")},
      {plain, QStringLiteral("errorType=HttpFailure detail=kind=badResponse status=500 inner=null")},
      {withInner, QStringLiteral("errorType=HttpFailure detail=kind=connectionError status=null "
                                 "inner=ApiGatewayTransportException")},
      {other, QStringLiteral("errorType=runtime_error detail=type=runtime_error")},
  };
  for (const auto& [error, tail] : cases) {
    EXPECT_EQ(ErrorMessageConfig::describeFallback(QStringLiteral("userFriendly.fallback"), error),
              QStringLiteral("GenericErrorFallback branch=userFriendly.fallback ") + tail);
  }
  // The branch name passed in does not show in the returned text, which equals genericMessage().
  EXPECT_EQ(ErrorMessageConfig::resolveGeneric(QStringLiteral("apiResult.metaMissing")),
            QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin."));
  EXPECT_EQ(ErrorMessageConfig::genericMessage(), QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin."));
}

// Case is ignored but spacing is not: "PermissionDenied" matches as one word, "Permission denied"
// does not. An empty text is not a denial.
TEST(PermissionDenied, LowerCasedSubstrings) {
  EXPECT_TRUE(ErrorMessageConfig::isPermissionDenied(QStringLiteral("User lacks REQUIRED PERMISSIONS")));
  EXPECT_TRUE(ErrorMessageConfig::isPermissionDenied(QStringLiteral("Error.PermissionDenied")));
  EXPECT_FALSE(ErrorMessageConfig::isPermissionDenied(QStringLiteral("Permission denied")));
  EXPECT_FALSE(ErrorMessageConfig::isPermissionDenied(QString()));
}

}  // namespace
}  // namespace oklavo
