/*
 * Checks when a cubit publishes a state: a changed one is signalled, while an equal one or one set
 * after close is dropped. The signal spy and the observer count the same changes independently.
 */
#include "core/utils/base_cubit.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <variant>

namespace oklavo {
namespace {

// States need operator== so that the variant can be compared and repeats recognised.
struct Loading {
  bool operator==(const Loading&) const = default;
};
struct Loaded {
  int value = 0;
  bool operator==(const Loaded&) const = default;
};
using CounterState = std::variant<Loading, Loaded>;

class CounterCubit : public BaseCubit<CounterState> {
 public:
  CounterCubit() : BaseCubit(Loading{}) {}
  void set(int v) { emit(Loaded{v}); }
};

struct RecordingObserver : CubitObserver {
  int created = 0, changed = 0, closed = 0;
  void onCreate(const CubitCore&) override { ++created; }
  void onChange(const CubitCore&) override { ++changed; }
  void onClose(const CubitCore&) override { ++closed; }
};

TEST(BaseCubit, PublishesChangesButNotEqualStatesOrAfterClose) {
  RecordingObserver observer;
  // The observer lives on this stack, so the pointer is reset below before it goes away.
  CubitCore::setObserver(&observer);
  {
    CounterCubit cubit;
    QSignalSpy spy(&cubit, &CubitCore::stateChanged);

    cubit.set(1);
    cubit.set(1);  // equal state: ignored
    cubit.set(2);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(std::get<Loaded>(cubit.state()).value, 2);

    cubit.close();
    // A second close must not notify again, hence closed is 1.
    cubit.close();
    cubit.set(3);  // closed: ignored
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(std::get<Loaded>(cubit.state()).value, 2);
    EXPECT_TRUE(cubit.isClosed());
  }
  CubitCore::setObserver(nullptr);
  EXPECT_EQ(observer.created, 1);
  EXPECT_EQ(observer.changed, 2);
  EXPECT_EQ(observer.closed, 1);
}

}  // namespace
}  // namespace oklavo
