#include "app/kit/window_chrome.h"

#include <gtest/gtest.h>

#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

class WindowChromeTest : public ::testing::Test {
 protected:
  // Short timings keep the test fast; the rules are the same.
  WindowChromeController chrome{WindowChromeController::Timings{80ms, 20ms}};

  void dragTo(qreal value) {
    chrome.dragStart();
    chrome.dragUpdate(value * WindowChromeController::travel);
    chrome.dragEnd();
  }
};

TEST_F(WindowChromeTest, DragSnapsByTheThresholdAndTheOpenPanelClosesByItself) {
  EXPECT_DOUBLE_EQ(chrome.panelTop(), -34);
  dragTo(0.39);
  ASSERT_TRUE(waitUntil([&] { return chrome.openValue() == 0; }, 1s));
  EXPECT_FALSE(chrome.autoCloseScheduled());

  dragTo(0.4);
  ASSERT_TRUE(waitUntil([&] { return chrome.fullyOpen(); }, 1s));
  EXPECT_DOUBLE_EQ(chrome.panelTop(), 4);
  EXPECT_TRUE(chrome.autoCloseScheduled());
  ASSERT_TRUE(waitUntil([&] { return chrome.openValue() == 0; }, 2s));
}

TEST_F(WindowChromeTest, InteractionKeepsItOpenAndAPressCancelsTheAutoClose) {
  dragTo(1);
  ASSERT_TRUE(waitUntil([&] { return chrome.autoCloseScheduled(); }, 1s));
  chrome.pointerPressed();
  EXPECT_FALSE(chrome.autoCloseScheduled());
  testing::spin(150ms);
  EXPECT_TRUE(chrome.fullyOpen());  // stays open after a press
  chrome.interaction();
  EXPECT_TRUE(chrome.autoCloseScheduled());

  // Dragging the open panel up closes it; the drag cancels the timer.
  chrome.dragStart();
  EXPECT_FALSE(chrome.autoCloseScheduled());
  chrome.dragUpdate(-30);
  EXPECT_NEAR(chrome.openValue(), 1 - 30.0 / 38, 1e-9);
  chrome.dragEnd();
  ASSERT_TRUE(waitUntil([&] { return chrome.openValue() == 0; }, 1s));
  // Movement over a closed panel schedules nothing.
  chrome.interaction();
  EXPECT_FALSE(chrome.autoCloseScheduled());
  chrome.dragUpdate(-100);
  EXPECT_DOUBLE_EQ(chrome.openValue(), 0);
}

}  // namespace
}  // namespace oklavo
