// The simulated back-end's weather: who may ask, which bodies it refuses and
// what it answers for a place.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_sessions.h"
#include "testing/backend/weather_endpoints.h"
#include "tests/testing/backend/handled_call.h"

namespace oklavo::sim {
namespace {

// The fixture puts the weather route on its own server and takes a till token and a user token,
// and each test posts bodies through handledCall. The station is shared with the route: a test
// sets the weather there before asking and reads from its count how many requests were served.
constexpr const char* kWeather = "/App/SalesPoint/GetWeather";

class SimWeatherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    station = registerWeatherEndpoints(server);
    till = SimSessions::of(server).issueTillToken(server.data().salesPoint.number);
    user = SimSessions::of(server).issueUserSession(server.data().users.at(0).id).token;
  }
  SimResponse post(const QByteArray& body, const QString& token) {
    return handledCall(server, QStringLiteral("POST"), QString::fromLatin1(kWeather), token, body);
  }
  // Parsing throws on a reply that is not JSON, which fails the test.
  static Json bodyOf(const SimResponse& r) { return Json::parse(r.body.toStdString()); }

  BackendServer server;
  std::shared_ptr<SimWeatherStation> station;
  QString till;
  QString user;
};

TEST_F(SimWeatherTest, OnlyASignedInTillWithACoordinatePairIsAnswered) {
  const QByteArray good = R"({"latitude":40.99,"longitude":29.03})";
  EXPECT_EQ(post(good, QString()).status, 401);
  EXPECT_EQ(post(good, QStringLiteral("made-up")).status, 401);
  EXPECT_EQ(post(good, till).status, 200);
  EXPECT_EQ(post(good, user).status, 200);
  // The two good calls above have counted already; from zero, the check after the loop sees the
  // refused bodies alone.
  station->served = 0;
  // Numbers sent as text are not converted, key names are case-sensitive, and 91 and -180.5 lie
  // just outside the ranges of ±90 and ±180.
  for (const char* bad : {"", "[]", "{}", R"({"latitude":40.99})", R"({"latitude":"40.99","longitude":29})",
                          R"({"latitude":91,"longitude":29})", R"({"latitude":40,"longitude":-180.5})",
                          R"({"latitude":null,"longitude":29})", R"({"Latitude":40.99,"Longitude":29.03})"}) {
    const SimResponse r = post(QByteArray(bad), user);
    EXPECT_EQ(r.status, 400) << bad;
    EXPECT_EQ(bodyOf(r)["Meta"]["ErrorCode"], "Error.ValidationError") << bad;
  }
  EXPECT_EQ(station->served, 0);
  EXPECT_EQ(post(R"({"latitude":-90,"longitude":180})", user).status, 200) << "the ends of the ranges are places";
}

TEST_F(SimWeatherTest, NamesTheNearestTownAndNoneFarAway) {
  station->weather = QStringLiteral("SlightSnowFall");
  station->isDay = false;
  const Json near = bodyOf(post(R"({"latitude":39.92,"longitude":32.85})", user));
  EXPECT_EQ(near["Meta"]["StatusCode"], 200);
  // This refers into near, which has to outlive it.
  const Json& r = near["result"];
  EXPECT_EQ(r["city"], "Ankara");
  EXPECT_EQ(r["district"], "Çankaya");
  EXPECT_EQ(r["weather"], "SlightSnowFall");
  EXPECT_EQ(r["isDay"], false);
  // No temperature is set here, so 21.5 is what the simulation gives by itself.
  EXPECT_EQ(r["currentTemperature"], 21.5);
  std::vector<std::string> keys;
  for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
  // Order counts as well as names. The expected list is not alphabetical, so Json has to keep the
  // order of insertion.
  EXPECT_EQ(keys, (std::vector<std::string>{"city", "district", "currentTemperature", "apparentTemperature",
                                            "highTemperature", "lowTemperature", "weather", "isDay"}));

  // This point lies in the open sea; the town fields are still present, as null.
  const Json far = bodyOf(post(R"({"latitude":0,"longitude":0})", user))["result"];
  EXPECT_TRUE(far["city"].is_null());
  EXPECT_TRUE(far["district"].is_null());
  // The place without a town counts as served too.
  EXPECT_EQ(station->served, 2);
}

}  // namespace
}  // namespace oklavo::sim
