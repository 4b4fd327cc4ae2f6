/*
 * Exercises the typed registry on local Locator objects: how often each kind of registration
 * builds, what an unknown or repeated type gives, and how clear() disposes. Counters in the
 * builder lambdas and a shared log show when building and disposal really happen.
 */
#include "core/config/locator.h"

#include <gtest/gtest.h>

#include "tests/support/async.h"

namespace oklavo {
namespace {

struct Meter { int id = 0; };
struct Service { std::shared_ptr<Meter> clock; };
// The disposers write to the log through this pointer, so the vector has to be alive while clear()
// runs.
struct Disposable { std::vector<QString>* log; QString name; };
struct OtherDisposable { std::vector<QString>* log; };

TEST(Locator, KindsGiveOneOrManyInstances) {
  Locator locator;
  int built = 0;
  locator.registerLazySingleton<Meter>([&] { ++built; return std::make_shared<Meter>(); });
  // The builder asks the locator for its Meter on each call, so two Service objects are made but
  // both share the one lazily built Meter.
  locator.registerFactory<Service>([&] { return std::make_shared<Service>(Service{locator.get<Meter>()}); });
  EXPECT_EQ(built, 0);  // lazy: nothing built yet
  auto a = locator.get<Service>();
  auto b = locator.get<Service>();
  EXPECT_NE(a, b);
  EXPECT_EQ(a->clock, b->clock);
  EXPECT_EQ(built, 1);

  int eager = 0;
  locator.registerSingleton<int>([&] { ++eager; return std::make_shared<int>(7); });
  // Checked before the first get, which is what sets an eager singleton apart from a lazy one.
  EXPECT_EQ(eager, 1);  // eager: built while registering
  EXPECT_EQ(locator.get<int>(), locator.get<int>());

  const auto entries = locator.entries();
  ASSERT_EQ(entries.size(), 3u);
  // Entries come in the order of registration, which the three index checks rely on.
  EXPECT_EQ(entries[0].typeName, QStringLiteral("Meter"));
  EXPECT_EQ(entries[0].kind, RegistrationKind::LazySingleton);
  EXPECT_EQ(entries[1].kind, RegistrationKind::Factory);
  EXPECT_EQ(entries[2].kind, RegistrationKind::EagerSingleton);
}

TEST(Locator, UnregisteredTypeNamesTheType) {
  Locator locator;
  try {
    locator.get<Meter>();
    FAIL() << "expected NotRegisteredError";
  } catch (const NotRegisteredError& e) {
    EXPECT_EQ(e.typeName, QStringLiteral("Meter"));
  }
  // A second registration of the same type throws instead of replacing the first.
  EXPECT_THROW(locator.registerFactory<Meter>([] { return std::make_shared<Meter>(); });
               locator.registerFactory<Meter>([] { return std::make_shared<Meter>(); }),
               std::logic_error);
}

TEST(Locator, GetIfRegisteredAnswersNullOnlyForAnUnregisteredType) {
  Locator locator;
  EXPECT_EQ(locator.getIfRegistered<Meter>(), nullptr);
  int built = 0;
  locator.registerLazySingleton<Meter>([&] { ++built; return std::make_shared<Meter>(Meter{3}); });
  const auto clock = locator.getIfRegistered<Meter>();
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->id, 3);
  // Same pointer as before: this lookup builds a lazy singleton on first use just as get does, and
  // then reuses it.
  EXPECT_EQ(locator.getIfRegistered<Meter>(), clock);  // the singleton, built once
  EXPECT_EQ(built, 1);
  EXPECT_EQ(locator.getIfRegistered<Service>(), nullptr);
}

// Two different types are needed because a type can be registered once. They are registered and
// built in the same order, so the log has to read "second", "first".
TEST(Locator, ClearDisposesBuiltInstancesInReverseOrder) {
  Locator locator;
  std::vector<QString> log;
  locator.registerLazySingleton<Disposable>(
      [&] { return std::make_shared<Disposable>(Disposable{&log, "first"}); },
      [](Disposable& d) -> QCoro::Task<void> { d.log->push_back(d.name); co_return; });
  locator.registerLazySingleton<OtherDisposable>(
      [&] { return std::make_shared<OtherDisposable>(OtherDisposable{&log}); },
      [](OtherDisposable& d) -> QCoro::Task<void> { d.log->push_back("second"); co_return; });
  // Not requested before clear(), so no instance exists and its disposer must not run; a "never"
  // in the log would show that clear() had built one just to dispose of it.
  locator.registerLazySingleton<Meter>([] { return std::make_shared<Meter>(); },
                                       [&](Meter&) -> QCoro::Task<void> { log.push_back("never"); co_return; });
  locator.get<Disposable>();
  locator.get<OtherDisposable>();
  testing::awaitTask(locator.clear());
  EXPECT_EQ(log, (std::vector<QString>{"second", "first"}));  // Meter was never built
  EXPECT_EQ(locator.size(), 0u);
  EXPECT_FALSE(locator.isRegistered<Meter>());
}

}  // namespace
}  // namespace oklavo
