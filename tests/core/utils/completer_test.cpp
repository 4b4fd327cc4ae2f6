#include "core/utils/completer.h"

#include <gtest/gtest.h>

#include <QString>

#include "tests/support/async.h"

namespace oklavo {
namespace {

// Every waiter gets the value, also when it is a type that moves.
TEST(CompleterTest, EveryWaiterGetsTheWholeValue) {
  Completer<QString> completer;
  auto first = completer.task();
  auto second = completer.task();
  completer.complete(QStringLiteral("sonuç"));
  EXPECT_EQ(testing::awaitTask(std::move(first)), QStringLiteral("sonuç"));
  EXPECT_EQ(testing::awaitTask(std::move(second)), QStringLiteral("sonuç"));
  EXPECT_EQ(testing::awaitTask(completer.task()), QStringLiteral("sonuç"));
}

}  // namespace
}  // namespace oklavo
