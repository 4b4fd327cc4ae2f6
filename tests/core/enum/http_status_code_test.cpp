/*
 * Checks the mapping between HTTP status numbers and enum members in both directions. The two
 * lookups part ways on an unknown number, where statusCodeOf() returns nullopt and
 * httpStatusCodeFromInt() throws, but both return nullopt when there is no number at all.
 */
#include "core/enum/http_status_code.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace oklavo {
namespace {

TEST(HttpStatusCode, KnownNumbersMapBothWays) {
  const int known[] = {200, 201, 202, 204, 400, 401, 403, 404, 405, 409, 422, 429, 500, 502, 503, 504};
  for (int n : known) {
    // Asserted first, because the next line dereferences the optional.
    ASSERT_TRUE(statusCodeOf(n)) << n;
    EXPECT_EQ(httpStatusNumber(*statusCodeOf(n)), n);
    EXPECT_EQ(httpStatusCodeFromInt(n), statusCodeOf(n));
  }
  EXPECT_EQ(httpStatusCodeText(HttpStatusCode::Ok), QStringLiteral("HttpStatusCode.ok"));
  EXPECT_EQ(httpStatusCodeText(HttpStatusCode::UnprocessableEntity),
            QStringLiteral("HttpStatusCode.unprocessableEntity"));
}

TEST(HttpStatusCode, UnknownNumbers) {
  EXPECT_EQ(statusCodeOf(std::nullopt), std::nullopt);
  EXPECT_EQ(httpStatusCodeFromInt(std::nullopt), std::nullopt);
  for (int n : {418, 0, -1, 203, 599}) {
    EXPECT_EQ(statusCodeOf(n), std::nullopt) << n;
    try {
      (void)httpStatusCodeFromInt(n);
      // Reached only if nothing was thrown; it records the failure and the loop goes on.
      ADD_FAILURE() << "no error for " << n;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), "Unknown status code: " + std::to_string(n));
    }
  }
}

}  // namespace
}  // namespace oklavo
