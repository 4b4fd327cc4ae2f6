// Reading the partner payment app's return link: what counts as success,
// which reference codes count as none, and the links refused as a whole.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QUrl>

#include "core/partner_payment/partner_return_link.h"

namespace oklavo {
namespace {

// The expected host handed to isReturnLink; parse below is not given a host.
const QString kHost = QStringLiteral("oklavo.app");

// Appends the query still percent-encoded, so QUrl's decoding is part of what is tested: %20 and
// %0A reach the parser as they would from a real link. The variant holds the link, or a text when
// the link is refused.
std::variant<PartnerReturnLink, QString> parse(const QString& query) {
  return PartnerReturnLink::parse(QUrl(QStringLiteral("https://oklavo.app/tesvo_gateway?") + query),
                                  QStringLiteral("stream"), QDateTime::currentDateTime());
}

// Only "true" in either case is success: "TRUE" passes, "1" and "yes" do not. The reference code
// is trimmed first, so "%20s-9%20" gives "s-9" and "%20null%20" counts as none, as does "NULL". A
// link without a reason falls back to the default text, even on success.
TEST(PartnerReturnLink, ResultAndReferenceCodeAreReadAsTheAppMeansThem) {
  const struct {
    const char* query;
    bool success;
    std::optional<QString> reference;
    QString reason;
  } cases[] = {
      {"result=true&basketReferenceCode=123", true, QStringLiteral("123"), QStringLiteral("Bilinmeyen hata")},
      {"result=TRUE&basketReferenceCode=%20s-9%20", true, QStringLiteral("s-9"), QStringLiteral("Bilinmeyen hata")},
      {"result=1&basketReferenceCode=123", false, QStringLiteral("123"), QStringLiteral("Bilinmeyen hata")},
      {"result=yes&reason=Kart%20reddedildi", false, std::nullopt, QStringLiteral("Kart reddedildi")},
      {"basketReferenceCode=%20null%20", false, std::nullopt, QStringLiteral("Bilinmeyen hata")},
      {"result=true&basketReferenceCode=NULL", true, std::nullopt, QStringLiteral("Bilinmeyen hata")},
      {"result=false&basketReferenceCode=c-42", false, QStringLiteral("c-42"), QStringLiteral("Bilinmeyen hata")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto parsed = parse(QString::fromLatin1(c.query));
    // The streamed std::get runs only when the assertion fails; on a parsed link it would throw,
    // as the variant then holds no text.
    ASSERT_TRUE(std::holds_alternative<PartnerReturnLink>(parsed)) << std::get<QString>(parsed).toStdString();
    const auto& link = std::get<PartnerReturnLink>(parsed);
    EXPECT_EQ(link.isSuccess(), c.success);
    EXPECT_EQ(link.referenceCode(), c.reference);
    EXPECT_EQ(link.reasonOrDefault(), c.reason);
  }
}

// An unknown name (amount), a name given twice and an encoded control character (%0A, %00) each
// refuse the link, although the rest of it would be readable.
TEST(PartnerReturnLink, ExtraRepeatedOrControlCharacterParametersRefuseTheWholeLink) {
  for (const char* query : {"result=true&basketReferenceCode=1&amount=5", "result=true&result=false&basketReferenceCode=1",
                            "result=true&basketReferenceCode=1&basketReferenceCode=2", "result=true&reason=a%0Ab",
                            "result=true&basketReferenceCode=1%00"}) {
    SCOPED_TRACE(query);
    EXPECT_TRUE(std::holds_alternative<QString>(parse(QString::fromLatin1(query))));
  }
}

TEST(PartnerReturnLink, OnlyTheGatewayPathOnTheProductHostOverHttpsIsAReturnLink) {
  EXPECT_TRUE(PartnerReturnLink::isReturnLink(QUrl(QStringLiteral("https://oklavo.app/tesvo_gateway?result=true")), kHost));
  // A host is compared without regard to case, and the query may be missing.
  EXPECT_TRUE(PartnerReturnLink::isReturnLink(QUrl(QStringLiteral("https://OKLAVO.app/tesvo_gateway")), kHost));
  // Each link departs from the accepted form in scheme, path or host; a single trailing slash is
  // enough to refuse it.
  for (const char* other : {"http://oklavo.app/tesvo_gateway", "https://oklavo.app/tesvo_gateway/", "https://oklavo.app/other",
                            "https://evil.example/tesvo_gateway", "oklavo://oklavo.app/tesvo_gateway"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(PartnerReturnLink::isReturnLink(QUrl(QString::fromLatin1(other)), kHost));
  }
  // The intent is told by its ending: without ".result" it is not a result.
  EXPECT_TRUE(PartnerReturnLink::isPavoResultIntent(QStringLiteral("x://pavopay.intent.action.sale.result")));
  EXPECT_FALSE(PartnerReturnLink::isPavoResultIntent(QStringLiteral("x://pavopay.intent.action.sale")));
}

}  // namespace
}  // namespace oklavo
