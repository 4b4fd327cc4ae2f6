/*
 * Checks calls sent over a named channel to a handler held in a process-wide registry. The handler
 * is a coroutine: what it returns becomes the result of invokeMethod, and a PlatformException it
 * throws reaches the caller with its fields intact. Without a handler for the name, the call ends
 * in MissingPluginException, which callers can tell apart from a platform error.
 */
#include "core/utils/method_channel.h"

#include <gtest/gtest.h>

#include <QCoroTimer>

#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

const QString kChannel = QStringLiteral("oklavo/app_restart");

class MethodChannelTest : public ::testing::Test {
 protected:
  // The registry outlives each test, and a handler left in it would hold a reference to a local
  // vector that no longer exists.
  void TearDown() override { MethodChannelRegistry::instance().removeHandler(kChannel); }
};

TEST_F(MethodChannelTest, WithoutANativeSideTheCallIsNotImplemented) {
  MethodChannel channel(kChannel);
  // Caught by hand rather than with EXPECT_THROW, because the fields of the exception are checked
  // too.
  try {
    awaitTask(channel.invokeMethod(QStringLiteral("scheduleRestartAndKill")), 5s);
    FAIL() << "expected MissingPluginException";
  } catch (const PlatformException&) {
    FAIL() << "a missing native side is no platform error";
  } catch (const MissingPluginException& error) {
    EXPECT_EQ(error.method(), QStringLiteral("scheduleRestartAndKill"));
    EXPECT_EQ(error.channel(), kChannel);
    EXPECT_TRUE(error.message().contains(QStringLiteral("scheduleRestartAndKill")));
    EXPECT_TRUE(error.message().contains(kChannel));
  }
}

TEST_F(MethodChannelTest, HandlerGetsTheCallAndItsResultOrErrorComesBack) {
  std::vector<MethodCall> calls;
  MethodChannelRegistry::instance().setHandler(
      kChannel, [&calls](const MethodCall& call) -> QCoro::Task<QVariant> {
        calls.push_back(call);
        // The call is used again after this suspension although it came in by reference, so the
        // invoking side must keep it alive until the handler's task ends.
        co_await QCoro::sleepFor(1ms);  // answers later, like a native side
        if (call.method == QStringLiteral("fail")) {
          throw PlatformException(QStringLiteral("RESTART_FAILED"), QStringLiteral("busy"),
                                  QVariant(3));
        }
        co_return QVariant(call.arguments.toInt() * 2);
      });
  MethodChannel channel(kChannel);

  // The handler doubles its argument, so 21 comes back as 42 once its short sleep is over.
  EXPECT_EQ(awaitTask(channel.invokeMethod(QStringLiteral("double"), 21), 5s), QVariant(42));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, QStringLiteral("double"));

  try {
    awaitTask(channel.invokeMethod(QStringLiteral("fail")), 5s);
    FAIL() << "expected PlatformException";
  } catch (const MissingPluginException&) {
    FAIL() << "a platform error is no missing native side";
  } catch (const PlatformException& error) {
    EXPECT_EQ(error.code(), QStringLiteral("RESTART_FAILED"));
    EXPECT_EQ(error.message(), QStringLiteral("busy"));
    EXPECT_EQ(error.details(), QVariant(3));
    EXPECT_EQ(error.toString(), QStringLiteral("PlatformException(RESTART_FAILED, busy, 3)"));
  }

  // Other channels stay without a native side; removing the handler ends this one.
  EXPECT_THROW(awaitTask(MethodChannel(QStringLiteral("oklavo/other")).invokeMethod(
                             QStringLiteral("double")),
                         5s),
               MissingPluginException);
  // The channel object was made before the removal and still reports a missing native side, so the
  // handler is looked up at the time of the call and not fixed at construction.
  MethodChannelRegistry::instance().removeHandler(kChannel);
  EXPECT_THROW(awaitTask(channel.invokeMethod(QStringLiteral("double")), 5s),
               MissingPluginException);
}

}  // namespace
}  // namespace oklavo
