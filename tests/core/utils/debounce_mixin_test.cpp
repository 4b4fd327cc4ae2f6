#include "core/utils/debounce_mixin.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>

#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;

TEST(DebounceMixinTest, TypingFastRunsOneSearchWithTheWholeTextAfterTheLastKeystroke) {
  DebounceMixin debounce;
  QStringList searches;
  QElapsedTimer sinceLastKey;
  qint64 firedAfter = -1;
  const auto search = [&](const QString& text) {
    firedAfter = sinceLastKey.elapsed();
    searches.append(text);
  };
  const QString typed = QStringLiteral("kahve");
  for (qsizetype i = 1; i <= typed.size(); ++i) {
    debounce.debounceWithParam(QStringLiteral("parking_search"), 100ms, search, typed.left(i));
    sinceLastKey.start();
    testing::spin(10ms);
  }
  ASSERT_TRUE(testing::waitUntil([&] { return !searches.isEmpty(); }, 2s));
  testing::spin(120ms);
  EXPECT_EQ(searches, QStringList{typed});
  EXPECT_GE(firedAfter, 95);
}

TEST(DebounceMixinTest, KeysAreIndependent) {
  DebounceMixin debounce;
  QStringList fired;
  const auto record = [&](const QString& what) { fired.append(what); };
  debounce.debounceWithParam(QStringLiteral("customer_search"), 20ms, record, QStringLiteral("müşteri"));
  debounce.debounceWithParam(QStringLiteral("password_validation"), 20ms, record, QStringLiteral("parola"));
  ASSERT_TRUE(testing::waitUntil([&] { return fired.size() == 2; }, 2s));
  fired.sort();
  EXPECT_EQ(fired, (QStringList{QStringLiteral("müşteri"), QStringLiteral("parola")}));
}

TEST(DebounceMixinTest, CancelledAndDisposedTimersNeverFire) {
  QStringList fired;
  const auto record = [&](const QString& what) { fired.append(what); };
  {
    DebounceMixin debounce;
    debounce.debounceWithParam(QStringLiteral("a"), 20ms, record, QStringLiteral("a"));
    debounce.debounceWithParam(QStringLiteral("b"), 20ms, record, QStringLiteral("b"));
    debounce.debounceWithParam(QStringLiteral("c"), 20ms, record, QStringLiteral("c"));
    debounce.cancelDebounce(QStringLiteral("a"));
    debounce.cancelDebounce(QStringLiteral("unknown"));
    testing::spin(60ms);
    EXPECT_EQ(fired.size(), 2);

    debounce.debounceWithParam(QStringLiteral("d"), 20ms, record, QStringLiteral("d"));
    debounce.debounceWithParam(QStringLiteral("e"), 20ms, record, QStringLiteral("e"));
    debounce.dispose();
    debounce.debounceWithParam(QStringLiteral("f"), 20ms, record, QStringLiteral("f"));
  }  // destroyed with "f" pending
  testing::spin(60ms);
  fired.sort();
  EXPECT_EQ(fired, (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
}

TEST(DebounceMixinTest, AnActionMayDebounceItsOwnKeyAgain) {
  DebounceMixin debounce;
  int runs = 0;
  std::function<void(int)> step = [&](int n) {
    ++runs;
    if (n < 3) debounce.debounceWithParam(QStringLiteral("retry"), 5ms, step, n + 1);
  };
  debounce.debounceWithParam(QStringLiteral("retry"), 5ms, step, 1);
  ASSERT_TRUE(testing::waitUntil([&] { return runs == 3; }, 2s));
  testing::spin(30ms);
  EXPECT_EQ(runs, 3);
}

}  // namespace
}  // namespace oklavo
