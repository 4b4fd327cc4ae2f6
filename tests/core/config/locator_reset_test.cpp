/*
 * Checks what Locator::reset does to the process-wide registry: it shuts the hubs down in order,
 * rebuilds the singletons, keeps the router and counts the reset once it has succeeded. Each test
 * fills the registry through configureDependencies, runs the reset to its end with awaitTask and
 * compares the result with objects taken before it. Registry, environment and key-value file
 * outlive a single test, so the fixture puts them back around each one.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "core/cache/key_value_store.h"
#include "core/config/app_environment.h"
#include "app/composition/injection.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/service/cache_service.h"
#include "core/utils/app_directories.h"
#include "core/utils/persisted_state_store.h"
#include "core/utils/project_logger.h"
#include "feature/customers/customers_routes.h"
#include "feature/home/home_routes.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

class LocatorResetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before the file is removed, so that instances left by an earlier test are let go first.
    awaitTask(Locator::instance().clear());
    QFile::remove(FileKeyValueStore::defaultPath());
    // QFile::remove takes away a file and rmdir an empty directory, so between them the path is
    // freed whichever of the two was there.
    QDir().rmdir(FileKeyValueStore::defaultPath());
    // Environment and persisted store are set here because the tests call configureDependencies
    // right after SetUp.
    AppEnvironment::set(std::make_shared<ProdEnv>());
    PersistedStateStore::setGlobal(std::make_shared<PersistedStateStore>(AppDirectories::persistedStateFolder()));
  }
  void TearDown() override {
    awaitTask(Locator::instance().clear());
    QDir().rmdir(FileKeyValueStore::defaultPath());
    AppEnvironment::resetForTesting();
  }
};

TEST_F(LocatorResetTest, RebuildsEverySingletonAndCountsTheReset) {
  configureDependencies(Locator::instance());
  // Holding this pointer across the reset keeps the old object alive, so the new one cannot get
  // the same address and the inequality below is meaningful.
  auto oldCache = Locator::instance().get<CacheService>();
  awaitTask(oldCache->init());
  const int before = Locator::resetGeneration();

  awaitTask(Locator::reset());

  auto newCache = Locator::instance().get<CacheService>();
  EXPECT_NE(newCache, oldCache);
  // The test calls init() on the old cache only, so the reset itself must have initialized the new
  // one.
  EXPECT_TRUE(newCache->isInitialized());
  EXPECT_EQ(Locator::resetGeneration(), before + 1);
}

TEST_F(LocatorResetTest, StopsTheCoordinatorThenClosesEachHubOnItsOwnInOrder) {
  configureDependencies(Locator::instance());
  awaitTask(Locator::instance().get<CacheService>()->init());
  const bool echo = ProjectLogger::consoleEcho();
  // The log lines are read from stderr and need the echo on. It is a process-wide setting, so the
  // former value is put back afterwards.
  ProjectLogger::setConsoleEcho(true);
  ::testing::internal::CaptureStderr();
  awaitTask(Locator::reset());
  const QString logged = QString::fromStdString(::testing::internal::GetCapturedStderr());
  ProjectLogger::setConsoleEcho(echo);
  // Each hub's disconnect is awaited and logged on its own, sales first,
  // then collection, then basket; the router is kept after the hubs.
  const QStringList lines{QStringLiteral("🔄 Locator reset başlatılıyor..."),
                          QStringLiteral("✅ SalesPersistentHub bağlantısı kapatıldı"),
                          QStringLiteral("✅ CollectionPersistentHub bağlantısı kapatıldı"),
                          QStringLiteral("✅ BasketPersistentHub bağlantısı kapatıldı"),
                          QStringLiteral("✅ AppRouter saklandı (reset'ten hariç tutulacak)"),
                          QStringLiteral("✅ CacheService yeniden initialize edildi"),
                          QStringLiteral("✅ Locator reset tamamlandı")};
  qsizetype at = 0;
  // Each search starts where the last match ended, which makes this a check of order; other log
  // lines may stand in between.
  for (const QString& line : lines) {
    const qsizetype found = logged.indexOf(line, at);
    ASSERT_GE(found, 0) << line.toStdString() << "\n" << logged.toStdString();
    at = found + line.size();
  }
}

TEST_F(LocatorResetTest, RouterAndItsStackSurviveTheReset) {
  configureDependencies(Locator::instance());
  auto router = Locator::instance().get<AppRouter>();
  router->start();
  router->replaceAll({kHomeRoute, kCustomersRoute});

  awaitTask(Locator::reset());

  // Compares pointers: the stack lives in the router, so an equal but new router would have lost
  // it.
  EXPECT_EQ(Locator::instance().get<AppRouter>(), router);
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute", "CustomersRoute"}));
}

TEST_F(LocatorResetTest, FailedRebuildIsReportedAndNotCountedAndKeepsTheRouter) {
  configureDependencies(Locator::instance());
  auto router = Locator::instance().get<AppRouter>();
  router->start();
  router->replaceAll({kHomeRoute});
  // The rebuild fails: the configuration throws on the emptied registry.
  Locator::instance().setConfiguration([](Locator&) { throw std::runtime_error("a registration failed"); });
  const int before = Locator::resetGeneration();

  EXPECT_ANY_THROW(awaitTask(Locator::reset()));

  // A reset that threw must leave the counter alone, so a changed value stands for a completed
  // rebuild.
  EXPECT_EQ(Locator::resetGeneration(), before);
  // The screens can still navigate after the failure.
  ASSERT_TRUE(Locator::instance().isRegistered<AppRouter>());
  EXPECT_EQ(Locator::instance().get<AppRouter>(), router);
}

}  // namespace
}  // namespace oklavo
