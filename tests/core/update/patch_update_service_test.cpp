// Patch updates on the injectable clock: when the patch service is asked,
// what is stored, when the restart prompt shows and what its answer does.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/service/cache_service.h"
#include "core/update/patch_update_service.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::ManualClock;

// Plays the patch service from memory: checkForUpdate() reports whatever `status` holds, and a
// successful update() moves it to restartRequired, so the following check reports a restart and
// not a new patch. With failUpdate set, update() throws before that change and the status stays
// patchAvailable.
class ScriptedPatchClient : public PatchUpdateClient {
 public:
  bool available = true;
  PatchStatus status = PatchStatus::upToDate;
  bool failUpdate = false;
  int checks = 0;
  int updates = 0;
  bool isAvailable() const override { return available; }
  QCoro::Task<PatchStatus> checkForUpdate() override {
    ++checks;
    co_return status;
  }
  QCoro::Task<void> update() override {
    ++updates;
    // The attempt is counted before the throw, so a failed download shows in `updates` as well.
    if (failUpdate) throw PatchUpdateFailure("download failed");
    status = PatchStatus::restartRequired;
    co_return;
  }
};

// Gives `answer` to the restart question as it stands when asked, so a test can change it between
// two checks.
class AnsweringPrompt : public PatchUpdatePresenter {
 public:
  bool onScreen = true;
  bool answer = false;
  int shown = 0;
  bool navigatorOnScreen() const override { return onScreen; }
  QCoro::Task<bool> showRestartPrompt() override {
    ++shown;
    co_return answer;
  }
};

class PatchUpdates : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    settings = std::make_shared<CacheService>(dir.filePath(QStringLiteral("settings.json")));
    // Awaited to its end here, so no test begins on a store that is still being set up.
    testing::awaitTask(settings->init());
  }

  std::shared_ptr<UpdateService> makeService() {
    UpdateService::Deps deps;
    deps.settings = settings;
    deps.client = client;
    deps.presenter = prompt;
    deps.restart = [this]() -> QCoro::Task<void> {
      ++restarts;
      co_return;
    };
    // One clock gives both the time and the timers, so advance() moves the hourly tick and the age
    // of the last check together.
    deps.clock = &clock;
    deps.timers = &clock;
    return std::make_shared<UpdateService>(std::move(deps));
  }

  // Empty as long as nothing is stored, which is different from a stored 0.
  std::optional<qint64> lastCheck() const { return settings->getInt(QString::fromLatin1(UpdateService::kLastCheckKey)); }
  qint64 nowMs() const { return clock.now().toMSecsSinceEpoch(); }

  QTemporaryDir dir;
  ManualClock clock;
  std::shared_ptr<CacheService> settings;
  std::shared_ptr<ScriptedPatchClient> client = std::make_shared<ScriptedPatchClient>();
  std::shared_ptr<AnsweringPrompt> prompt = std::make_shared<AnsweringPrompt>();
  int restarts = 0;
};

TEST_F(PatchUpdates, ABuildWithoutPatchesNeverAsksStoresOrPrompts) {
  UpdateService::Deps deps;
  deps.settings = settings;
  deps.client = std::make_shared<UnavailablePatchUpdateClient>();
  deps.presenter = prompt;
  deps.clock = &clock;
  deps.timers = &clock;
  const auto service = std::make_shared<UpdateService>(std::move(deps));
  service->startPolling();
  testing::drainEvents();
  testing::awaitTask(service->checkAndApply(true));
  // Two whole intervals, time enough for a polling timer to tick if one ran; the forced check
  // above must leave no stored time either.
  clock.advance(2 * UpdateService::kIntervalMs);
  testing::drainEvents();
  EXPECT_FALSE(lastCheck());
  EXPECT_EQ(prompt->shown, 0);
  service->stopPolling();
}

TEST_F(PatchUpdates, AsksAtStartThenHourlyAndAForcedCheckAnyTime) {
  const auto service = makeService();
  service->startPolling();
  testing::drainEvents();
  EXPECT_EQ(client->checks, 1);  // no stored time: at once
  EXPECT_EQ(lastCheck(), nowMs());

  clock.advance(59 * 60 * 1000);
  testing::awaitTask(service->checkAndApply(false));
  EXPECT_EQ(client->checks, 1);  // 59 minutes: not yet
  testing::awaitTask(service->checkAndApply(true));
  EXPECT_EQ(client->checks, 2);  // forced
  EXPECT_EQ(lastCheck(), nowMs());

  // The hourly tick after the forced check finds it less than an hour old.
  clock.advance(60 * 1000);
  testing::drainEvents();
  EXPECT_EQ(client->checks, 2);
  // The forced check was at minute 59, the tick at minute 60 found it one minute old, and the one
  // at minute 120 finds it 61 minutes old and asks.
  clock.advance(UpdateService::kIntervalMs);
  testing::drainEvents();
  EXPECT_EQ(client->checks, 3);

  service->stopPolling();
  clock.advance(3 * UpdateService::kIntervalMs);
  testing::drainEvents();
  EXPECT_EQ(client->checks, 3);
  EXPECT_FALSE(service->isPolling());
  EXPECT_EQ(prompt->shown, 0);  // up to date: nothing on screen
}

TEST_F(PatchUpdates, ADownloadedPatchPromptsUntilRestartedAndRestartAsksTheHost) {
  // One check runs the whole chain: patchAvailable, update(), restartRequired, prompt. The answer
  // is still no.
  client->status = PatchStatus::patchAvailable;
  const auto service = makeService();
  testing::awaitTask(service->checkAndApply(false));
  EXPECT_EQ(client->updates, 1);
  EXPECT_EQ(prompt->shown, 1);
  EXPECT_EQ(restarts, 0);  // "Daha Sonra"

  // A full interval makes the unforced check due again; the client now reports restartRequired by
  // itself.
  clock.advance(UpdateService::kIntervalMs);
  testing::awaitTask(service->checkAndApply(false));
  EXPECT_EQ(client->updates, 1);  // restart needed: no second download
  EXPECT_EQ(prompt->shown, 2);

  prompt->answer = true;
  testing::awaitTask(service->checkAndApply(true));
  EXPECT_EQ(prompt->shown, 3);
  EXPECT_EQ(restarts, 1);

  // No navigator on screen: asked, nothing shown.
  prompt->onScreen = false;
  testing::awaitTask(service->checkAndApply(true));
  EXPECT_EQ(prompt->shown, 3);
}

TEST_F(PatchUpdates, AFailedDownloadLeavesNoTraceButTheStoredTime) {
  client->status = PatchStatus::patchAvailable;
  client->failUpdate = true;
  const auto service = makeService();
  testing::awaitTask(service->checkAndApply(false));
  EXPECT_EQ(client->updates, 1);
  EXPECT_EQ(prompt->shown, 0);
  EXPECT_EQ(lastCheck(), nowMs());
  // The next automatic try waits its hour.
  clock.advance(30 * 60 * 1000);
  // The client's status is still patchAvailable, so a check let through after 30 minutes would
  // download again and raise `updates` to 2.
  testing::awaitTask(service->checkAndApply(false));
  EXPECT_EQ(client->updates, 1);
}

}  // namespace
}  // namespace oklavo
