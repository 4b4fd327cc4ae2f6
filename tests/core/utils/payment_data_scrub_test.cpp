// Card and identity data never leave the process in the clear: the one log
// scrubber masks them in every shape they are written in.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "core/utils/project_logger.h"

namespace oklavo {
namespace {

TEST(PaymentDataScrubTest, MasksCardAndIdentityFields) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      // JSON payloads, as the terminal answers and the commit bodies carry them.
      {R"({"cardNo":"5456160000001234","transactionNo":"TX9"})", R"({"cardNo":"***1234","transactionNo":"TX9"})"},
      {R"({"CardNumber": "4543 5900 0000 0006"})", R"({"CardNumber": "***0006"})"},
      {R"({"authorizationCode":"A1B2C3","responseCode":"00"})", R"({"authorizationCode":"***","responseCode":"00"})"},
      {R"({"tckn":"10000000146","vkn":1234567890})", R"({"tckn":"***","vkn":***})"},
      {R"({"taxInfo":{"number":"1234567890","taxNumber":"1234567890"}})",
       R"({"taxInfo":{"number":"1234567890","taxNumber":"***"}})"},
      {R"({"phone":{"phoneNumber":"+90 532 000 00 00"}})", R"({"phone":{"phoneNumber":"***"}})"},
      {R"({"address":"Atatürk Cad. No:5, Kadıköy","city":"İstanbul"})", R"({"address":"***","city":"İstanbul"})"},
      // JSON inside a JSON text (a payload logged as a string).
      {R"({"responsePayload":"{\"cardNo\":\"545616******1234\"}"})", R"({"responsePayload":"{\"cardNo\":\"***1234\"}"})"},
      // key=value and "key: value" lines.
      {"sale=5 cardNo=5456160000001234 ok", "sale=5 cardNo=***1234 ok"},
      {"AuthorizationCode: 998877, amount: 10", "AuthorizationCode: ***, amount: 10"},
      {"tckn=10000000146&phone=5320000000", "tckn=***&phone=***"},
      // A bare card number that passes the check digit.
      {"PAN 4543590000000006 taken", "PAN ***0006 taken"},
      {"kart 4543-5900-0000-0006", "kart ***0006"},
      // Credentials by key, and a bare national identity number whose check
      // digits are right.
      {R"({"pin":"1234","password":"Gizli-77","refreshToken":"r-1"})", R"({"pin":"***","password":"***","refreshToken":"***"})"},
      {"PIN: 2580 token=abc secret=s3", "PIN: *** token=*** secret=***"},
      {"müşteri 10000000146 bulundu", "müşteri *** bulundu"},
      // Left alone: 11 digits whose check digits are wrong, a key that only
      // begins like a credential's.
      {"orderNo 10000000147 pinned=true", "orderNo 10000000147 pinned=true"},
      // Left alone: absent values, ids and times that are not card numbers.
      {R"({"cardNo":null,"saleId":"s-123"})", R"({"cardNo":null,"saleId":"s-123"})"},
      {"createdAt=1765800000000 saleId=4543590000000007", "createdAt=1765800000000 saleId=4543590000000007"},
      {"ipAddress=127.0.0.1", "ipAddress=127.0.0.1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProjectLogger::scrub(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
  }
}

TEST(PaymentDataScrubTest, CredentialsStillMasked) {
  EXPECT_EQ(ProjectLogger::scrub(QStringLiteral("Authorization: Bearer abc.def cardNo=4543590000000006")),
            QStringLiteral("Authorization: Bearer *** cardNo=***0006"));
}

// A line logged from a static's destructor, after the scrubber's own statics
// would have gone, in a child process that ends with exit(): the card number
// and the token are still masked (the patterns outlive the program's statics).
struct ScrubsAtTeardown {
  ~ScrubsAtTeardown() {
    const QString line = ProjectLogger::scrub(QStringLiteral("closing PAN 4543590000000006 Bearer abc.def"));
    std::fprintf(stderr, "[%s]\n", line.toUtf8().constData());
    std::fflush(stderr);
  }
};

TEST(PaymentDataScrubTest, MasksWhileStaticsAreTakenDown) {
  // The child starts afresh (the scrubber's statics not yet made by the
  // other tests of this program), so the order of the statics is this test's.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Made before the scrubber's first use, so destroyed after its patterns would be.
        static ScrubsAtTeardown atTeardown;
        (void)ProjectLogger::scrub(QStringLiteral("cardNo=4543590000000006 Bearer x"));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), R"(\[closing PAN \*\*\*0006 Bearer \*\*\*\])");
}

}  // namespace
}  // namespace oklavo
