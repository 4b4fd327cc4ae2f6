// What an idle linked till costs while its session to the master is up: a
// PING every 5 s and nothing in between. Measured on the real clock with
// the master in the same process, over a span between two pings.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <ctime>

#include "tests/core/till_link/slave_link_test_peers.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::ListedLocator;
using testing::MemoryPairingStore;
using testing::TestMaster;
using testing::waitUntil;

double processCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

TEST(SlaveLinkIdleCost, AnIdleSessionUsesNoProcessorTimeBetweenPings) {
  TestMaster master;
  const QString token = QStringLiteral("device-token-of-slave-1-0000000000000000000");
  master.pair(QStringLiteral("slave-1"), token);
  auto store = std::make_shared<MemoryPairingStore>();
  store->add({QStringLiteral("master-1"), master.address().host, master.address().port}, token);
  SlaveMasterLink::Options options;
  options.networkChanges = [](std::function<void()>) { return std::make_unique<EventSubscription>([] {}); };
  auto link = std::make_shared<SlaveMasterLink>(
      store,
      std::make_shared<MasterResolver>(std::make_shared<HttpMasterIdentityProbe>(), std::make_shared<ListedLocator>()),
      options);
  awaitTask(link->start());
  ASSERT_TRUE(waitUntil([&] { return link->status() == SlaveLinkStatus::connected; }, 10s));
  const auto pings = [&] {
    const auto& received = master.sessions.back()->received;
    return std::count_if(received.begin(), received.end(),
                         [](const LocalMessageEnvelope& e) { return e.type == LocalMessageType::ping; });
  };
  // Right after a ping (and its pong), a span of 3.5 s before the next one.
  ASSERT_TRUE(waitUntil([&] { return pings() == 1; }, 10s));
  waitUntil([] { return false; }, 300ms);
  const double cpuBefore = processCpuMs();
  QElapsedTimer wall;
  wall.start();
  {
    // A plain event loop: no condition is polled while it runs.
    QEventLoop loop;
    QTimer::singleShot(3500, &loop, [&] { loop.quit(); });
    loop.exec();
  }
  const double spanMs = double(wall.elapsed());
  const double cpuMs = processCpuMs() - cpuBefore;
  EXPECT_EQ(pings(), 1) << "a ping came early; the span is not between two pings";
  std::printf("idle link: %.1f ms of processor time in %.0f ms between pings (%.2f %% of a core)\n", cpuMs, spanMs,
              100.0 * cpuMs / spanMs);
  // Nothing wakes between pings: well below 0.5 % of a core (a loaded
  // machine's scheduler noise included).
  EXPECT_LT(cpuMs, spanMs * 0.005);
  EXPECT_EQ(link->status(), SlaveLinkStatus::connected);
  awaitTask(link->dispose());
  waitUntil([&] { return link.use_count() == 1; }, 10s);
}

}  // namespace
}  // namespace oklavo
