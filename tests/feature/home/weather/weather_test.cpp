// The weather card: reading the back-end's reply, the condition families and
// texts, the location from a position source, the holder's states over the
// simulated back-end, and the card's reloads on a manual clock.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "core/config/locator.h"
#include "core/model/json_read.h"
#include "core/utils/completer.h"
#include "feature/home/cubit/weather_cubit.h"
#include "feature/home/model/weather_models.h"
#include "feature/home/service/weather_service.h"
#include "feature/home/util/weather_location_service.h"
#include "feature/home/widget/weather_card_model.h"
#include "testing/backend/sim_sessions.h"
#include "testing/backend/weather_endpoints.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

// Used both to script replies for the weather request and to count the requests that arrived.
const QString kWeatherPath = QStringLiteral("/App/SalesPoint/GetWeather");

// ---- the reply

TEST(WeatherResultTest, ReadsCamelCaseKeysOnlyAndRefusesWrongKinds) {
  struct Case {
    const char* json;
    WeatherResult expected;
  };
  const std::vector<Case> readable{
      {R"({"city":"İstanbul","district":"Kadıköy","currentTemperature":21.5,"apparentTemperature":19,
           "highTemperature":24,"lowTemperature":-3.25,"weather":"ClearSky","isDay":false})",
       {QStringLiteral("İstanbul"), QStringLiteral("Kadıköy"), 21.5, 19.0, 24.0, -3.25, QStringLiteral("ClearSky"),
        false}},
      // Missing keys and nulls take the defaults; a missing or null isDay is day.
      {R"({})", {}},
      {R"({"city":null,"currentTemperature":null,"isDay":null})", {}},
      // Keys in another case are not read.
      {R"({"City":"Ankara","CurrentTemperature":3,"IsDay":false,"Weather":"Fog"})", {}},
  };
  for (const Case& c : readable) {
    // The whole result is compared, so a value that slips in from a key in another case is caught
    // too.
    EXPECT_EQ(WeatherResult::fromJson(Json::parse(c.json)), c.expected) << c.json;
  }
  // No conversion takes place here: a number written as text, or 1 in place of true, throws
  // instead of being read.
  for (const char* bad : {R"({"city":5})", R"({"district":["Kadıköy"]})", R"({"currentTemperature":"21"})",
                          R"({"lowTemperature":true})", R"({"weather":{}})", R"({"isDay":1})", R"({"isDay":"true"})",
                          R"([])", R"("weather")"}) {
    EXPECT_THROW(WeatherResult::fromJson(Json::parse(bad)), JsonReadError) << bad;
  }
}

// Fields left unset are written as null, except the day flag, whose default of true is written
// out. The exact text also pins the order of the keys.
TEST(WeatherResultTest, WritesEveryKeyInOrderAndTheRequestAsAPair) {
  const WeatherResult w{.city = QStringLiteral("İzmir"), .currentTemperature = 30.5, .weather = QStringLiteral("Fog")};
  EXPECT_EQ(w.toJson().dump(),
            R"({"city":"İzmir","district":null,"currentTemperature":30.5,"apparentTemperature":null,)"
            R"("highTemperature":null,"lowTemperature":null,"weather":"Fog","isDay":true})");
  EXPECT_EQ(WeatherResult::fromJson(w.toJson()), w);
  // The outer parentheses are needed because the macro would split its argument at the comma
  // between the coordinates.
  EXPECT_EQ((WeatherRequest{40.99, 29.03}.toJson().dump()), R"({"latitude":40.99,"longitude":29.03})");
}

// Many condition names share one family, which decides the label and the pair of animations. The
// label is the same by day and by night; only the animation differs.
TEST(WeatherConditionTest, NamesLabelsAndAnimations) {
  struct Case {
    std::optional<QString> name;
    const char* label;
    const char* day;
    const char* night;
  };
  const std::vector<Case> cases{
      {QStringLiteral("ClearSky"), "Açık", "clear_day", "clear_night"},
      {QStringLiteral("MainlyClear"), "Açık", "clear_day", "clear_night"},
      {QStringLiteral("PartlyCloudy"), "Parçalı bulutlu", "partly_cloudy_day", "partly_cloudy_night"},
      {QStringLiteral("Overcast"), "Kapalı", "overcast_day", "overcast_night"},
      {QStringLiteral("DepositingRimeFog"), "Sisli", "fog_day", "fog_night"},
      {QStringLiteral("LightFreezingDrizzle"), "Yağmurlu", "overcast_day_rain", "overcast_night_rain"},
      {QStringLiteral("HeavyFreezingRain"), "Yağmurlu", "overcast_day_rain", "overcast_night_rain"},
      {QStringLiteral("ViolentRainShowers"), "Sağanak yağışlı", "extreme_day_rain", "extreme_night_rain"},
      {QStringLiteral("SnowGrains"), "Karlı", "overcast_day_snow", "overcast_night_snow"},
      {QStringLiteral("HeavySnowShowers"), "Karlı", "overcast_day_snow", "overcast_night_snow"},
      {QStringLiteral("ThunderstormWithHeavyHail"), "Fırtınalı", "thunderstorms_day_rain", "thunderstorms_night_rain"},
      // Unknown, differently written and missing names are overcast.
      {QStringLiteral("Tornado"), "Kapalı", "overcast_day", "overcast_night"},
      {QStringLiteral("clearsky"), "Kapalı", "overcast_day", "overcast_night"},
      {QString(), "Kapalı", "overcast_day", "overcast_night"},
      {std::nullopt, "Kapalı", "overcast_day", "overcast_night"},
  };
  for (const Case& c : cases) {
    const WeatherCondition condition = weatherConditionFromName(c.name);
    // Serves the failure message alone and lets a missing name be told from an empty one.
    const QString what = c.name.value_or(QStringLiteral("<none>"));
    EXPECT_EQ(weatherConditionLabel(condition), QString::fromUtf8(c.label)) << what.toStdString();
    EXPECT_EQ(weatherConditionAnimation(condition, true), QStringLiteral("assets/weather/%1.json").arg(c.day));
    EXPECT_EQ(weatherConditionAnimation(condition, false), QStringLiteral("assets/weather/%1.json").arg(c.night));
  }
}

TEST(WeatherTextTest, DegreesRoundHalvesAwayFromZeroAndPlacesLeaveOutEmptyNames) {
  // 12.5 gives 13, where rounding halves to even would give 12, and -2.5 gives -3. A value such as
  // -0.4 must lose its sign and show as "0", not "-0".
  const std::vector<std::pair<std::optional<double>, const char*>> degrees{
      {std::nullopt, "-"}, {21.5, "22"}, {12.5, "13"}, {-2.5, "-3"}, {-0.4, "0"}, {7.2, "7"}, {0.0, "0"}, {-12.49, "-12"}};
  for (const auto& [value, text] : degrees) EXPECT_EQ(weatherDegree(value), QString::fromLatin1(text)) << text;

  // Builds a result holding only the two names, given in the order in which the text shows them.
  const auto place = [](std::optional<QString> district, std::optional<QString> city) {
    return weatherLocationText(WeatherResult{.city = std::move(city), .district = std::move(district)});
  };
  EXPECT_EQ(place(QStringLiteral("Kadıköy"), QStringLiteral("İstanbul")), QStringLiteral("Kadıköy, İstanbul"));
  EXPECT_EQ(place(QStringLiteral("Kadıköy"), std::nullopt), QStringLiteral("Kadıköy"));
  // An empty name takes its comma with it, so the city stands alone.
  EXPECT_EQ(place(QString(), QStringLiteral("Ankara")), QStringLiteral("Ankara"));
  EXPECT_EQ(place(QString(), QString()), QString());
  EXPECT_EQ(weatherLocationText(std::nullopt), QString());
}

// ---- the location

// A position source that answers what the test says: a last known position,
// an answer to a request, an error, or nothing at all.
class FixedPositionSource : public QGeoPositionInfoSource {
 public:
  // An error takes precedence over a position when both are set. With neither, a request is never
  // answered, which is how the time limit is tested.
  struct Script {
    std::optional<QGeoCoordinate> lastKnown;
    std::optional<QGeoCoordinate> onRequest;
    std::optional<Error> error;  // answered to a request instead
  };
  // The counter belongs to the test, so it can still be read after the service has let its source
  // go.
  FixedPositionSource(Script script, int* requests, QObject* parent)
      : QGeoPositionInfoSource(parent), script_(std::move(script)), requests_(requests) {}

  QGeoPositionInfo lastKnownPosition(bool = false) const override {
    // A default-constructed position is invalid, which is Qt's way of saying that no last position
    // is known.
    return script_.lastKnown ? QGeoPositionInfo(*script_.lastKnown, QDateTime::currentDateTime()) : QGeoPositionInfo();
  }
  PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
  int minimumUpdateInterval() const override { return 0; }
  Error error() const override { return error_; }
  void startUpdates() override {}
  void stopUpdates() override {}
  // Counts the request and then queues at most one answer, so the caller has returned and can be
  // waiting by the time the signal comes.
  void requestUpdate(int) override {
    ++*requests_;
    if (script_.error) {
      // Stored before the signal is queued, so error() already agrees with what the signal will
      // report.
      error_ = *script_.error;
      // Sources answer a request from the event loop.
      QMetaObject::invokeMethod(this, [this] { Q_EMIT errorOccurred(error_); }, Qt::QueuedConnection);
    } else if (script_.onRequest) {
      const QGeoPositionInfo info(*script_.onRequest, QDateTime::currentDateTime());
      // The position is captured by value because this function has returned by the time the call
      // runs. With the source as context, Qt drops the call if the source is destroyed first.
      QMetaObject::invokeMethod(this, [this, info] { Q_EMIT positionUpdated(info); }, Qt::QueuedConnection);
    }
  }

 private:
  Script script_;
  int* requests_;
  Error error_ = NoError;
};

// Each row scripts a source and expects both the coordinates and the number of requests. In the
// second row the last known position wins and the other one is never asked for, hence 0 requests.
TEST(WeatherLocationServiceTest, CoordinatesFromTheSourceOrNone) {
  using Source = FixedPositionSource;
  const QGeoCoordinate kadikoy(40.99, 29.03);
  const QGeoCoordinate konak(38.42, 27.13);
  struct Case {
    const char* what;
    bool hasSource;
    Source::Script script;
    std::optional<WeatherCoordinates> expected;
    int requests;
  };
  const std::vector<Case> cases{
      {"no location service", false, {}, std::nullopt, 0},
      {"last known position, nothing asked", true, {.lastKnown = kadikoy, .onRequest = konak}, WeatherCoordinates{40.99, 29.03}, 0},
      {"asked once", true, {.onRequest = konak}, WeatherCoordinates{38.42, 27.13}, 1},
      {"permission refused", true, {.onRequest = konak, .error = Source::AccessError}, std::nullopt, 1},
      {"source closed", true, {.error = Source::ClosedError}, std::nullopt, 1},
      {"time-out of the source", true, {.error = Source::UpdateTimeoutError}, std::nullopt, 1},
      {"an invalid position", true, {.onRequest = QGeoCoordinate()}, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    testing::ManualClock clock;
    // Declared before the service, as is the clock, because the service's factory and timers refer
    // to them.
    int requests = 0;
    WeatherLocationService service(
        [&](QObject* parent) -> QGeoPositionInfoSource* {
          return c.hasSource ? new Source(c.script, &requests, parent) : nullptr;
        },
        &clock);
    EXPECT_EQ(awaitTask(service.currentCoordinates()), c.expected) << c.what;
    EXPECT_EQ(requests, c.requests) << c.what;
    // An answer or an error has to stop the time limit; one left running would show up as a
    // pending timer.
    EXPECT_EQ(clock.pendingTimers(), 0) << c.what << ": the time limit is cancelled";
  }
}

TEST(WeatherLocationServiceTest, ASourceThatNeverAnswersGivesNoneAfterFifteenSeconds) {
  testing::ManualClock clock;
  int requests = 0;
  // Becomes null when the source is destroyed, so the test can watch the release without owning
  // the source.
  QPointer<QGeoPositionInfoSource> made;
  WeatherLocationService service(
      [&](QObject* parent) -> QGeoPositionInfoSource* {
        made = new FixedPositionSource({}, &requests, parent);
        return made;
      },
      &clock);
  bool done = false;
  // Starts out holding a value, so the final nullopt can only come from the service's answer.
  std::optional<WeatherCoordinates> found{WeatherCoordinates{}};
  // The coroutine uses the lambda's captures after it has been suspended, so the lambda is kept in
  // a named variable that outlives the task.
  auto run = [&]() -> QCoro::Task<void> {
    found = co_await service.currentCoordinates();
    done = true;
  };
  auto task = run();
  testing::drainEvents();
  EXPECT_EQ(requests, 1);
  // One millisecond short of the limit: the attempt must still be waiting. The next millisecond
  // ends it without a position.
  clock.advance(WeatherLocationService::kPositionTimeLimitMs - 1);
  testing::drainEvents();
  EXPECT_FALSE(done);
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(found, std::nullopt);
  // The attempt's source is let go.
  EXPECT_TRUE(waitUntil([&] { return made.isNull(); }));
}

TEST(WeatherLocationServiceTest, APositionLogNamedByTheEnvironmentIsReplayed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString log = dir.filePath(QStringLiteral("position.nmea"));
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // NMEA writes degrees and minutes together: 4059.400 is 40 degrees and 59.4 minutes, and 59.4 /
  // 60 = 0.99 gives 40.99. Likewise 02901.800 gives 29.03. The two digits after the star are a
  // checksum over the sentence, so a changed coordinate needs a new one.
  file.write("$GPRMC,120000.00,A,4059.400,N,02901.800,E,0.0,0.0,161226,,,A*53\r\n");
  // Closing writes the buffered sentence out before the service opens the log.
  file.close();
  qputenv("OKLAVO_POSITION_NMEA", log.toUtf8());
  WeatherLocationService service(WeatherLocationService::platformSource());
  const std::optional<WeatherCoordinates> found = awaitTask(service.currentCoordinates(), 20s);
  // The same service is asked a second time, now with the variable naming a file that does not
  // exist.
  qputenv("OKLAVO_POSITION_NMEA", dir.filePath(QStringLiteral("missing.nmea")).toUtf8());
  EXPECT_EQ(awaitTask(service.currentCoordinates(), 20s), std::nullopt) << "a log that cannot be read is no place";
  // Unset before the fatal check below, which would otherwise leave the variable set for later
  // tests when it fails.
  qunsetenv("OKLAVO_POSITION_NMEA");
  ASSERT_TRUE(found);
  EXPECT_NEAR(found->latitude, 40.99, 1e-9);
  EXPECT_NEAR(found->longitude, 29.03, 1e-9);
}

// ---- the holder over the simulated back-end

// A location service that answers what the test sets, and can be held.
class ScriptedLocation : public WeatherLocationService {
 public:
  // The base gets no source factory, since the override below never turns to it.
  ScriptedLocation() : WeatherLocationService(nullptr) {}
  // The call is counted before it waits, so `asked` tells how many loads have begun, not how many
  // have ended.
  QCoro::Task<std::optional<WeatherCoordinates>> currentCoordinates() override {
    ++asked;
    if (held) co_return co_await held->task();
    co_return coordinates;
  }
  std::optional<WeatherCoordinates> coordinates = WeatherCoordinates{40.99, 29.03};
  // While this holds a completer, a call waits for the test to complete it, and the answer comes
  // from there instead of from `coordinates`.
  std::optional<Completer<std::optional<WeatherCoordinates>>> held;
  int asked = 0;
};

class WeatherCubitTest : public testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    station = sim::registerWeatherEndpoints(server);
    // Shared with the cubit, so a test can change or hold the place after the cubit has been made.
    location = std::make_shared<ScriptedLocation>();
  }

  // Stores the tokens of a user session together with a till token. The fatal check leaves only
  // this helper; the calling test goes on.
  void signInAsUser() {
    auto& sessions = sim::SimSessions::of(server);
    const sim::SimUserSession session = sessions.issueUserSession(server.data().users.at(0).id);
    ASSERT_NO_FATAL_FAILURE(storeSessionTokens(session, sessions.issueTillToken(server.data().salesPoint.number)));
  }

  // The service comes from the registry and so talks to the simulated server, while the location
  // is the scripted one.
  std::shared_ptr<WeatherCubit> newCubit() {
    return std::make_shared<WeatherCubit>(Locator::instance().get<WeatherService>(), location);
  }

  // The states the cubit publishes, in order.
  static std::shared_ptr<std::vector<WeatherState>> record(WeatherCubit& cubit) {
    // The list is shared with the connected lambda, so it stays valid however long either side
    // lives. The cubit is the connection's context, so its raw pointer is used only while it
    // exists.
    auto seen = std::make_shared<std::vector<WeatherState>>();
    QObject::connect(&cubit, &CubitCore::stateChanged, &cubit, [seen, c = &cubit] { seen->push_back(c->state()); });
    return seen;
  }

  // Both the HTTP status and the meta status say success, which leaves the result as the only
  // thing that can go wrong.
  static sim::SimResponse envelope(const Json& result) {
    return sim::SimResponse::json(200, Json{{"meta", {{"statusCode", 200}}}, {"result", result}});
  }

  std::shared_ptr<sim::SimWeatherStation> station;
  std::shared_ptr<ScriptedLocation> location;
};

TEST_F(WeatherCubitTest, LoadsTheWeatherOfTheTillsPlace) {
  signInAsUser();
  auto cubit = newCubit();
  auto seen = record(*cubit);
  awaitTask(cubit->load(), 20s);
  // Exactly two states, loading and then loaded. The recorder was connected after construction, so
  // the state the cubit started with is not among them.
  ASSERT_EQ(seen->size(), 2u);
  EXPECT_EQ(seen->at(0), WeatherState::loading());
  ASSERT_EQ(cubit->state().kind, WeatherState::Kind::loaded) << cubit->state().toString().toStdString();
  EXPECT_EQ(cubit->state().weather->district, QStringLiteral("Kadıköy"));
  EXPECT_EQ(cubit->state().weather->currentTemperature, 21.5);
  const auto sent = server.requestsTo(kWeatherPath);
  ASSERT_EQ(sent.size(), 1u);
  // The coordinates sent are those of the scripted location, compared as text.
  EXPECT_EQ(sent[0].json->dump(), R"({"latitude":40.99,"longitude":29.03})");
}

// Whatever goes wrong, the load has to end in a state that is not pending. Each row gives either a
// missing place or a scripted reply, and the kind of state expected.
TEST_F(WeatherCubitTest, FailuresAndAMissingPlaceEndTheWaitWithTheirOwnState) {
  signInAsUser();
  struct Case {
    const char* what;
    std::optional<sim::SimResponse> reply;  // none: the station's own answer
    bool noPlace;
    WeatherState::Kind kind;
  };
  const std::vector<Case> cases{
      {"no place", std::nullopt, true, WeatherState::Kind::locationUnavailable},
      {"refused", sim::SimResponse::refusal(QStringLiteral("Error.ValidationError"), 400, QStringLiteral("x")), false,
       WeatherState::Kind::error},
      {"server failure", sim::SimResponse::json(500, Json::object()), false, WeatherState::Kind::error},
      {"a success without a result", envelope(nullptr), false, WeatherState::Kind::error},
      {"meta status not 200", sim::SimResponse::json(200, Json{{"meta", {{"statusCode", 404}}}, {"result", Json::object()}}),
       false, WeatherState::Kind::error},
      // Unreadable replies: never a spinner for ever.
      {"not an object", sim::SimResponse::json(200, Json::array({1, 2})), false, WeatherState::Kind::error},
      {"not JSON", sim::SimResponse::raw(200, "<html>", "text/html"), false, WeatherState::Kind::error},
      {"a field of the wrong kind", envelope(Json{{"isDay", "yes"}}), false, WeatherState::Kind::error},
      {"a result of the wrong kind", envelope(Json::array()), false, WeatherState::Kind::error},
      // Keys in another case are not read: a success whose values are all absent.
      {"PascalCase result", envelope(Json{{"City", "Ankara"}}), false, WeatherState::Kind::loaded},
  };
  for (const Case& c : cases) {
    // Set anew in every row, so the missing place of the first row does not carry over to the
    // others.
    location->coordinates = c.noPlace ? std::nullopt : std::optional(WeatherCoordinates{40.99, 29.03});
    if (c.reply) server.script(kWeatherPath, sim::ScriptedReply::respond(*c.reply));
    // A fresh cubit per row matters: one that already shows a weather keeps it through failures,
    // and the failure would not be seen in its state.
    auto cubit = newCubit();
    awaitTask(cubit->load(), 20s);
    EXPECT_EQ(cubit->state().kind, c.kind) << c.what << ": " << cubit->state().toString().toStdString();
    EXPECT_FALSE(cubit->state().isPending()) << c.what;
    if (c.kind == WeatherState::Kind::error) {
      EXPECT_FALSE(cubit->state().message.isEmpty()) << c.what;
    }
    // Reached only by the row with capitalised keys, whose result reads as a success with default
    // values throughout.
    if (c.kind == WeatherState::Kind::loaded) {
      EXPECT_EQ(cubit->state().weather, WeatherResult{}) << c.what;
    }
  }
}

TEST_F(WeatherCubitTest, AShownWeatherStaysThroughLaterFailuresAndOneLoadRunsAtATime) {
  signInAsUser();
  auto cubit = newCubit();
  awaitTask(cubit->load(), 20s);
  ASSERT_EQ(cubit->state().kind, WeatherState::Kind::loaded);
  const WeatherState shown = cubit->state();
  // Recording starts after the first load, so the list holds just what the later loads publish.
  auto seen = record(*cubit);

  server.script(kWeatherPath, sim::ScriptedReply::respond(sim::SimResponse::json(500, Json::object())));
  awaitTask(cubit->load(), 20s);
  location->coordinates.reset();
  awaitTask(cubit->load(), 20s);
  server.script(kWeatherPath, sim::ScriptedReply::respond(envelope(Json{{"city", 7}})));
  // The place has to be back before this load, or it would end for want of one and the unreadable
  // reply would go untested.
  location->coordinates = WeatherCoordinates{40.99, 29.03};
  awaitTask(cubit->load(), 20s);
  // None of the three failures, nor the loading before them, may reach the screen: the server's
  // failure, the missing place and the unreadable city.
  EXPECT_TRUE(seen->empty()) << "no state while the old weather stays";
  EXPECT_EQ(cubit->state(), shown);

  // A load while one runs starts nothing, even with the weather shown.
  location->held.emplace();
  const int askedBefore = location->asked;
  bool firstDone = false;
  // Parameters, not captures: they live in the coroutine's own frame.
  auto first = [](std::shared_ptr<WeatherCubit> c, bool* done) -> QCoro::Task<void> {
    co_await c->load();
    *done = true;
  }(cubit, &firstDone);
  // Returns at once because the first load is still held. A second load of its own would wait on
  // the same completer and run into the five seconds.
  awaitTask(cubit->load(), 5s);
  EXPECT_EQ(location->asked, askedBefore + 1);
  // Changed while the first load still waits for its place. Its request goes out after the
  // release, so the reply carries the new value.
  station->currentTemperature = 3.0;
  location->held->complete(WeatherCoordinates{40.99, 29.03});
  ASSERT_TRUE(waitUntil([&] { return firstDone; }, 20s));
  EXPECT_EQ(cubit->state().weather->currentTemperature, 3.0) << "a newer weather replaces the shown one";
  // A single state: the new weather replaces the old one with no loading state in between.
  EXPECT_EQ(seen->size(), 1u);
}

// ---- the card's host: reloads on the clock

TEST_F(WeatherCubitTest, TheCardLoadsAtOnceAndAgainEveryThirtyMinutes) {
  signInAsUser();
  testing::ManualClock clock;
  // The script answers one request, the card's first; the reload after it gets the station's own
  // answer.
  server.script(kWeatherPath, sim::ScriptedReply::respond(sim::SimResponse::json(500, Json::object())));
  // The card starts its first load while being constructed, which is why it is pending right away.
  WeatherCardModel card(newCubit(), clock);
  EXPECT_TRUE(card.pending()) << "placeholders while the first answer is awaited";
  // The first answer fails: no placeholder and no weather, and no retry
  // before the next half hour.
  ASSERT_TRUE(waitUntil([&] { return !card.pending(); }, 20s)) << card.stateText().toStdString();
  EXPECT_FALSE(card.loaded());
  EXPECT_EQ(card.currentText(), QString());
  EXPECT_EQ(server.requestsTo(kWeatherPath).size(), 1u);

  // One millisecond before the reload is due. Events are drained so that a load started too early
  // would show in the count.
  clock.advance(WeatherCardModel::kReloadIntervalMs - 1);
  testing::drainEvents();
  EXPECT_EQ(location->asked, 1);
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return card.loaded(); }, 20s)) << card.stateText().toStdString();
  EXPECT_EQ(location->asked, 2);
  EXPECT_EQ(card.locationText(), QStringLiteral("Kadıköy, İstanbul"));
  EXPECT_EQ(card.label(), QStringLiteral("Parçalı bulutlu"));
  // The station's 21.5 is rounded up to 22.
  EXPECT_EQ(card.currentText(), QStringLiteral("22°C"));
  EXPECT_EQ(card.lowText(), QStringLiteral("/ 12°C"));
  EXPECT_EQ(card.feltText(), QStringLiteral("Hissedilen 19°"));
  // These values take effect with the next answer: night, a condition name that is not known, and
  // a temperature that rounds to zero from below.
  station->isDay = false;
  station->weather = QStringLiteral("Nonsense");
  station->currentTemperature = -0.4;

  clock.advance(WeatherCardModel::kReloadIntervalMs);
  // Waits for the label, because loaded() is already true from the previous weather and would say
  // nothing about the new answer.
  ASSERT_TRUE(waitUntil([&] { return card.label() == QStringLiteral("Kapalı"); }, 20s));
  EXPECT_EQ(card.animation(), QUrl(QStringLiteral("qrc:/assets/weather/overcast_night.json")));
  EXPECT_EQ(card.currentText(), QStringLiteral("0°C"));
  EXPECT_EQ(location->asked, 3);
}

// The card goes away while its load waits for a place; the load may finish, but its result must
// not be published.
TEST_F(WeatherCubitTest, AClosedCardStopsReloadingAndIgnoresItsLastAnswer) {
  signInAsUser();
  testing::ManualClock clock;
  // Set before the card exists, since constructing the card already asks for the place.
  location->held.emplace();
  auto cubit = newCubit();
  {
    WeatherCardModel card(cubit, clock);
    EXPECT_EQ(location->asked, 1);
  }
  // The card's destructor closes the cubit, although the test still holds a reference to it, and
  // cancels the reload timer.
  EXPECT_TRUE(cubit->isClosed());
  EXPECT_EQ(clock.pendingTimers(), 0);
  location->held->complete(WeatherCoordinates{40.99, 29.03});
  // The load under way is not broken off: once it has its place, the request still reaches the
  // station. Waiting for it makes sure there was an answer to ignore.
  ASSERT_TRUE(waitUntil([&] { return station->served == 1; }, 20s));
  testing::drainEvents();
  // Still the state from before the card closed.
  EXPECT_EQ(cubit->state(), WeatherState::loading());
}

}  // namespace
}  // namespace oklavo
