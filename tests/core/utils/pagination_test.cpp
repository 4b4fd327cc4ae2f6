#include "core/utils/pagination.h"

#include <gtest/gtest.h>

namespace oklavo {
namespace {

using Event = PaginationWrapper::ScrollEvent;

class PaginationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QObject::connect(&wrapper, &PaginationWrapper::loadMoreRequested, [this] { ++loads; });
  }
  PaginationWrapper wrapper;
  int loads = 0;
};

TEST_F(PaginationTest, TriggersOncePerPassOverTheMark) {
  wrapper.handleScroll(Event::Update, 500, 1000);
  EXPECT_EQ(loads, 0);
  wrapper.handleScroll(Event::Update, 800, 1000);  // exactly at 80 %
  EXPECT_EQ(loads, 1);
  wrapper.handleScroll(Event::Update, 950, 1000);
  wrapper.handleScroll(Event::End, 1000, 1000);
  EXPECT_EQ(loads, 1);
  // More items made the list longer: the position is below the mark again.
  wrapper.handleScroll(Event::Update, 1000, 2000);
  EXPECT_EQ(loads, 1);
  wrapper.handleScroll(Event::End, 1700, 2000);
  EXPECT_EQ(loads, 2);
}

TEST_F(PaginationTest, ListThatFitsTheScreenNeverTriggers) {
  for (double position : {0.0, 0.0, 5.0}) {
    wrapper.handleScroll(Event::Update, position, 0);
    wrapper.handleScroll(Event::End, position, 0);
    wrapper.handleScroll(Event::Update, position, -10);
  }
  EXPECT_EQ(loads, 0);
}

TEST_F(PaginationTest, OnlyUpdatesAndEndsCount) {
  wrapper.handleScroll(Event::Start, 900, 1000);
  wrapper.handleScroll(Event::Overscroll, 900, 1000);
  wrapper.handleScroll(Event::UserDirection, 900, 1000);
  EXPECT_EQ(loads, 0);
  wrapper.handleScroll(Event::Update, 900, 1000);
  EXPECT_EQ(loads, 1);
  // An ignored notification below the mark does not re-arm.
  wrapper.handleScroll(Event::Start, 0, 1000);
  wrapper.handleScroll(Event::Update, 900, 1000);
  EXPECT_EQ(loads, 1);
  // A list that shrank to fit the screen re-arms.
  wrapper.handleScroll(Event::Update, 0, 0);
  wrapper.handleScroll(Event::Update, 900, 1000);
  EXPECT_EQ(loads, 2);
}

}  // namespace
}  // namespace oklavo
