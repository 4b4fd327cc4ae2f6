/*
 * Exercises the hidden developer entrance, the rule for custom server addresses, and the cubit
 * that loads, edits and saves the chosen environment. The cubit tests share a fixture that fills
 * the global Locator and AppEnvironment before each test and resets them afterwards. A choice is
 * edited in the cubit's state first; a successful save then writes it to the cache, points the
 * HTTP client and the current environment at the new URL, drops both tokens and disconnects the
 * hub. Refused input must leave all of that untouched.
 */
#include "feature/environment_selector/public/environment_selector_cubit.h"

#include <gtest/gtest.h>

#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "l10n/app_localizations.h"
#include "tests/support/sign_in_world.h"

namespace oklavo {
namespace {

using testing::awaitTask;
// Uses https, so it passes the address rule, and is already in normal form, so it can be compared
// directly after a save.
const QString kCustom = QStringLiteral("https://dev.oklavo.test/api");

TEST(DeveloperEntrance, EveryFifthTapAsksAndOnlyTheExactPasswordOpens) {
  DeveloperEntrance entrance;
  std::vector<int> opened;
  for (int tap = 1; tap <= 10; ++tap) {
    if (entrance.tap()) opened.push_back(tap);
  }
  // The counter starts over after each fifth tap, so ten taps ask twice and end at zero.
  EXPECT_EQ(opened, (std::vector{5, 10}));
  EXPECT_EQ(entrance.tapCount(), 0);

  const QString password = developerEnvironmentPassword();
  // Checked first because an empty configured password refuses all input, which would make the
  // next expectation fail for a less obvious reason.
  EXPECT_FALSE(password.isEmpty());
  EXPECT_TRUE(DeveloperEntrance::accepts(password));
  // Comparison is exact, without trimming or case folding. The upper-case variant only counts as
  // wrong while the configured password contains a lower-case letter; without one, this loop would
  // fail.
  for (const QString& wrong : {password + QLatin1Char(' '), QLatin1Char(' ') + password, password.toUpper(),
                               password.left(password.size() - 1), QString()}) {
    EXPECT_FALSE(DeveloperEntrance::accepts(wrong)) << wrong.toStdString();
  }
  // A build without a password has no entrance, not an open one.
  EXPECT_FALSE(DeveloperEntrance::accepts(QString(), QString()));
}

TEST(CustomBaseUrl, OnlyHttpsOrLoopbackHttpIsAccepted) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://api.example.com", true},      {"HTTPS://api.example.com/v1", true},
      {"http://localhost:5080", true},        {"http://LocalHost", true},
      {"http://127.0.0.1:5080", true},        {"http://127.10.20.30", true},
      {"http://[::1]:8080", true},            {"http://192.168.1.20:5080", false},
      {"http://api.example.com", false},      {"http://localhost.evil.com", false},
      {"http://128.0.0.1", false},            {"ftp://127.0.0.1", false},
      {"api.example.com", false},             {"https://", false},
      {"javascript:alert(1)", false},         {"http://[::ffff:10.0.0.1]", false},
      // User info and fragments are refused; the rule applies to what the
      // URL parser reads, not to the text.
      {"https://user:pw@api.example.com", false}, {"http://user@127.0.0.1:5080", false},
      {"https://api.example.com/#x", false},  {"http://127.0.0.1@evil.com", false},
      {"http://localhost@evil.com", false},   {"http://evil.com#@127.0.0.1", false},
      {"  https://api.example.com  ", true},  {"http://0x7f.1:5080", true},
      {"http://2130706433", true},            {"http://localhost.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizedCustomBaseUrl(QString::fromLatin1(c.url)).has_value(), c.allowed) << c.url;
}

// Surrounding spaces go, scheme and host become lower case, and numeric hosts become dotted form;
// port, path and a trailing slash are kept.
TEST(CustomBaseUrl, TheNormalFormIsWhatIsUsed) {
  const struct {
    const char* text;
    const char* normal;
  } cases[] = {
      {" HTTPS://API.Example.com/v1 ", "https://api.example.com/v1"},
      {"http://0x7f.1:5080", "http://127.0.0.1:5080"},
      {"http://LocalHost:5080/", "http://localhost:5080/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalizedCustomBaseUrl(QString::fromLatin1(c.text)), QString::fromLatin1(c.normal)) << c.text;
  }
}

class EnvironmentSelectorTest : public ::testing::Test {
 protected:
  // The registry is global, so it is emptied before this test's own client and token cache are
  // registered. The cubit is made last, once the services are in place.
  void SetUp() override {
    AppEnvironment::set(std::make_shared<ProdEnv>());
    auto& registry = Locator::instance();
    awaitTask(registry.clear());
    // Local copies let the factories hold the objects themselves instead of capturing the fixture.
    auto client = world.client;
    auto tokens = world.tokens;
    registry.registerSingleton<http::HttpClient>([client] { return client; });
    registry.registerSingleton<TokenCache>([tokens] { return tokens; });
    cubit = makeCubit();
  }
  void TearDown() override {
    awaitTask(Locator::instance().clear());
    AppEnvironment::resetForTesting();
  }

  // Returns a cubit that has finished loading from the shared cache, so calling it again within a
  // test imitates reopening the selector. The callback stands for the hub disconnect and merely
  // counts its calls. The local variable hides the member, which stays as it was.
  std::unique_ptr<EnvironmentSelectorCubit> makeCubit() {
    auto cubit = std::make_unique<EnvironmentSelectorCubit>(world.cache, [this]() -> QCoro::Task<void> {
      ++hubDisconnects;
      co_return;
    });
    awaitTask(cubit->loadSaved());
    return cubit;
  }

  // Empty when nothing is stored under the key, which lets tests tell a removed setting from an
  // empty one.
  std::optional<QString> setting(const QString& key) { return world.cache->getString(key); }

  testing::SignInWorld world;
  std::unique_ptr<EnvironmentSelectorCubit> cubit;
  int hubDisconnects = 0;
};

// With nothing stored, the selector starts on test, whose URL cannot be edited.
TEST_F(EnvironmentSelectorTest, OpensOnTestAndFollowsTheChosenOption) {
  EXPECT_EQ(cubit->state().option, EnvOption::test);
  EXPECT_EQ(cubit->state().baseUrl, stagingBaseUrl());
  EXPECT_FALSE(cubit->state().canEditBaseUrl());
  cubit->setBaseUrlText(kCustom);  // read-only for test
  EXPECT_EQ(cubit->state().baseUrl, stagingBaseUrl());

  cubit->chooseOption(EnvOption::prod);
  EXPECT_EQ(cubit->state().baseUrl, productionBaseUrl());
  cubit->chooseOption(EnvOption::custom);  // keeps the production URL as the starting text
  EXPECT_EQ(cubit->state().baseUrl, productionBaseUrl());
  cubit->setBaseUrlText(kCustom);
  EXPECT_EQ(cubit->state().baseUrl, kCustom);
}

TEST_F(EnvironmentSelectorTest, SavingAppliesTheChoiceAndSignsEverythingOut) {
  // Both tokens are set beforehand so that their absence after the save proves the sign-out.
  ASSERT_TRUE(awaitTask(world.tokens->setPosToken(QStringLiteral("till"))));
  ASSERT_TRUE(awaitTask(world.tokens->setUserToken(QStringLiteral("user"))));
  cubit->chooseOption(EnvOption::custom);
  // The added spaces show that the normalized URL, not the typed text, is stored and handed to the
  // client.
  cubit->setBaseUrlText(QStringLiteral("  ") + kCustom + QStringLiteral(" "));
  awaitTask(cubit->save());

  EXPECT_EQ(setting(EnvironmentSelectorCubit::kOptionKey), QStringLiteral("custom"));
  EXPECT_EQ(setting(EnvironmentSelectorCubit::kCustomUrlKey), kCustom);
  EXPECT_EQ(world.client->baseUrl(), kCustom);
  EXPECT_EQ(AppEnvironment::current().baseUrl(), kCustom);
  // A custom environment replaces only the base URL here; the version remains that of production.
  EXPECT_EQ(AppEnvironment::current().version(), ProdEnv().version());
  EXPECT_FALSE(world.tokens->posToken());
  EXPECT_FALSE(world.tokens->userToken());
  EXPECT_EQ(hubDisconnects, 1);
  EXPECT_FALSE(cubit->state().saving);
  EXPECT_EQ(cubit->state().notice, AppLocalizationsProvider::current().envSaved());
  EXPECT_FALSE(cubit->state().noticeIsError);

  // The next opening shows the stored custom choice.
  EXPECT_EQ(makeCubit()->state(), (EnvironmentSelectorState{EnvOption::custom, kCustom, false, {}, false}));

  // Saving prod removes the stored custom URL.
  cubit->chooseOption(EnvOption::prod);
  awaitTask(cubit->save());
  EXPECT_FALSE(setting(EnvironmentSelectorCubit::kCustomUrlKey));
  EXPECT_EQ(world.client->baseUrl(), productionBaseUrl());
  const auto reopened = makeCubit();
  EXPECT_EQ(reopened->state().option, EnvOption::prod);
  EXPECT_EQ(reopened->state().baseUrl, productionBaseUrl());
}

TEST_F(EnvironmentSelectorTest, RefusedInputChangesNothing) {
  // The token is there to show that a refused save does not sign the till out.
  ASSERT_TRUE(awaitTask(world.tokens->setPosToken(QStringLiteral("till"))));
  const QString before = world.client->baseUrl();
  cubit->chooseOption(EnvOption::custom);

  cubit->setBaseUrlText(QStringLiteral("   "));
  awaitTask(cubit->save());
  EXPECT_TRUE(cubit->state().notice.isEmpty());  // an empty field does nothing at all

  // One plain-http private address, one wrong scheme and one text without a scheme; each must
  // raise the error notice.
  for (const char* url : {"http://192.168.1.5:5080", "ftp://127.0.0.1", "example.com"}) {
    SCOPED_TRACE(url);
    cubit->setBaseUrlText(QString::fromLatin1(url));
    awaitTask(cubit->save());
    EXPECT_EQ(cubit->state().notice, AppLocalizationsProvider::current().envUrlNotAllowed());
    EXPECT_TRUE(cubit->state().noticeIsError);
  }
  // Checked after all refused attempts, so a single one that wrote, switched the client or
  // disconnected the hub would show up here.
  EXPECT_FALSE(setting(EnvironmentSelectorCubit::kOptionKey));
  EXPECT_EQ(world.client->baseUrl(), before);
  EXPECT_TRUE(world.tokens->posToken());
  EXPECT_EQ(hubDisconnects, 0);
}

TEST_F(EnvironmentSelectorTest, AStoredUnknownOptionOpensOnTest) {
  // "staging" is not an option name the cubit recognizes, so loading falls back to test instead of
  // failing.
  ASSERT_TRUE(awaitTask(world.cache->cacheString(EnvironmentSelectorCubit::kOptionKey, QStringLiteral("staging"))));
  const auto reopened = makeCubit();
  EXPECT_EQ(reopened->state().option, EnvOption::test);
  EXPECT_EQ(reopened->state().baseUrl, stagingBaseUrl());
}

TEST_F(EnvironmentSelectorTest, AFailedStepIsReported) {
  // Makes the store's writes fail. The save must still finish, with the saving flag cleared and
  // the failure shown as an error notice; a flag left set would keep the state stuck at saving.
  world.store->setFailWrites(true);
  awaitTask(cubit->save());
  EXPECT_FALSE(cubit->state().saving);
  EXPECT_TRUE(cubit->state().noticeIsError);
  EXPECT_EQ(cubit->state().notice, AppLocalizationsProvider::current().envSaveFailed());
}

}  // namespace
}  // namespace oklavo
