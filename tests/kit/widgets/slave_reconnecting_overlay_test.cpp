// The linked till's reconnecting cover: when it shows for each course of the
// link's status (sampled once a second on the test's clock), and that while
// shown it takes the taps meant for the page beneath, in a real window.

#include <gtest/gtest.h>

#include <QQuickItem>

#include "kit/widgets/slave_reconnecting_overlay.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"
#include "tests/support/qml_window.h"
#include "tests/support/screenshot.h"

namespace oklavo {
namespace {

using testing::waitUntil;
using S = SlaveLinkStatus;

struct ReconnectingTill {
  bool available = true;
  bool user = true;
  bool slave = true;
  S status = S::connected;
  SlaveReconnectingSources sources() {
    return {[this] { return available; }, [this] { return user; }, [this] { return slave; },
            [this] { return status; }};
  }
};

TEST(SlaveReconnectingOverlay, ShowsOnlyAfterThreeSecondsOfTroubleInSlaveModeWithAUser) {
  struct Case {
    const char* name;
    // The status in each second from 0, and what the till looks like.
    std::vector<S> seconds;
    bool user = true;
    bool slave = true;
    bool available = true;
    // Whether the cover shows after the sample at the end of each second.
    std::vector<bool> shown;
  };
  const std::vector<Case> cases = {
      {"connecting 2.5 s, then connected",
       {S::connecting, S::connecting, S::connecting, S::connected, S::connected, S::connected},
       true, true, true,
       {false, false, false, false, false, false}},
      {"connecting 3 s, then not found 3 s: the start of the trouble is kept",
       {S::connecting, S::connecting, S::connecting, S::masterNotFound, S::masterNotFound, S::masterNotFound,
        S::connected},
       true, true, true,
       {false, false, false, true, true, true, false}},
      {"disconnected by the user",
       std::vector<S>(8, S::disconnectedByUser), true, true, true, std::vector<bool>(8, false)},
      {"removed", std::vector<S>(8, S::removed), true, true, true, std::vector<bool>(8, false)},
      {"unpaired", std::vector<S>(8, S::unpaired), true, true, true, std::vector<bool>(8, false)},
      {"only the till signed in", std::vector<S>(8, S::connecting), false, true, true, std::vector<bool>(8, false)},
      {"slave mode off", std::vector<S>(8, S::masterNotFound), true, false, true, std::vector<bool>(8, false)},
      {"no master link in the registry", std::vector<S>(8, S::connecting), true, true, false,
       std::vector<bool>(8, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ManualClock clock;
    DefaultTimeOverride time(clock, clock);
    ReconnectingTill till;
    till.user = c.user;
    till.slave = c.slave;
    till.available = c.available;
    SlaveReconnectingOverlayModel model;
    model.setSources(till.sources());
    model.start();
    for (std::size_t second = 0; second < c.seconds.size(); ++second) {
      SCOPED_TRACE(second);
      // The status changes in the middle of the second; the sample comes at its end.
      clock.advance(500);
      till.status = c.seconds[second];
      clock.advance(500);
      EXPECT_EQ(model.shown(), c.shown[second]);
    }
  }
  // The rule itself, at its edge.
  EXPECT_FALSE(shouldShowSlaveReconnecting(true, true, S::connecting, std::chrono::microseconds(2'999'999)));
  EXPECT_TRUE(shouldShowSlaveReconnecting(true, true, S::connecting, std::chrono::microseconds(3'000'000)));
}

TEST(SlaveReconnectingOverlay, WhileShownThePageBeneathGetsNoTap) {
  testing::ManualClock clock;
  DefaultTimeOverride time(clock, clock);
  const QByteArray source = R"(
import QtQuick
import Oklavo.Kit
Rectangle {
    color: "#F2F2F2"
    property int taps: 0
    Rectangle {
        objectName: "pageButton"
        x: 150; y: 360; width: 100; height: 60
        color: "#6555CD"
        TapHandler { onTapped: parent.parent.taps += 1 }
    }
    SlaveReconnectingOverlay {
        anchors.left: parent.left
        anchors.top: parent.top
    }
}
)";
  testing::QmlSnippetWindow view(source, QSize(400, 800), QStringLiteral("slave_reconnecting_test.qml"));
  ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
  auto* model = view.root()->findChild<SlaveReconnectingOverlayModel*>(QStringLiteral("slaveReconnectingOverlayModel"));
  ASSERT_TRUE(model);
  ReconnectingTill till;
  model->setSources(till.sources());
  QQuickItem* button = view.find("pageButton");
  ASSERT_TRUE(button);

  view.click(button);
  ASSERT_TRUE(waitUntil([&] { return view.root()->property("taps").toInt() == 1; }));

  till.status = S::masterNotFound;
  for (int i = 0; i < 4; ++i) clock.advance(1000);
  ASSERT_TRUE(model->shown());
  ASSERT_TRUE(view.frame());
  view.click(button);
  testing::drainEvents();
  EXPECT_EQ(view.root()->property("taps").toInt(), 1);
  QQuickItem* text = view.find("slaveReconnectingText");
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->isVisible());
  EXPECT_EQ(text->property("text").toString(), QStringLiteral("POS cihazına bağlanılıyor"));
  // The page dims to black at 60 %.
  ASSERT_TRUE(waitUntil([&] { return view.find("slaveReconnectingDim")->opacity() > 0.59; }));
  ASSERT_TRUE(view.frame());
  EXPECT_TRUE(view.window().grabWindow().save(testing::screenshotDir() +
                                              QStringLiteral("/slave_reconnecting_overlay_400x800.png")));

  // Connected again: hidden within a second, and the page takes taps again.
  till.status = S::connected;
  clock.advance(1000);
  EXPECT_FALSE(model->shown());
  ASSERT_TRUE(waitUntil([&] { return !view.find("slaveReconnectingOverlay")->isVisible(); }));
  view.click(button);
  ASSERT_TRUE(waitUntil([&] { return view.root()->property("taps").toInt() == 2; }));
  EXPECT_TRUE(view.warnings().isEmpty()) << view.warnings().join('\n').toStdString();
}

}  // namespace
}  // namespace oklavo
