/*
 * Covers the helpers around a scale connection: splitting and composing host and port text,
 * converting and formatting weights, batching terminal lines, and thinning out a stream of values.
 * The first two are plain functions of their input. The line buffer and the throttle take a manual
 * clock, so their timers fire only when a test advances it, and the limits can be checked to the
 * millisecond.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include "core/scale/scale_state.h"
#include "core/scale/scale_stream_throttle.h"
#include "core/scale/scale_utilities.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

TEST(ScaleTcpEndpointTest, SplitsParsesAndComposes) {
  EXPECT_EQ(ScaleTcpEndpoint::tryParse(QStringLiteral("192.0.2.10:502")), (ScaleTcpEndpoint{"192.0.2.10", 502}));
  EXPECT_EQ(ScaleTcpEndpoint::tryParse(QStringLiteral("[fe80::1]:502")), (ScaleTcpEndpoint{"fe80::1", 502}));
  EXPECT_EQ(ScaleTcpEndpoint::tryParse(QStringLiteral(" scale.local:65535 ")), (ScaleTcpEndpoint{"scale.local", 65535}));
  // Without brackets the last colon separates the port, so an IPv6 address loses its final group:
  // host "fe80:", port 1.
  EXPECT_EQ(ScaleTcpEndpoint::tryParse(QStringLiteral("fe80::1")), (ScaleTcpEndpoint{"fe80:", 1}));
  // Ports must lie in 1 to 65535 and be digits alone; a missing port, an empty host and a space
  // inside the host are refused too.
  for (const char* bad : {"192.0.2.10:0", "192.0.2.10:65536", "192.0.2.10", "[fe80::1]", ":502", "my scale:502",
                          "192.0.2.10:+502", "192.0.2.10: 502x", ""}) {
    EXPECT_FALSE(ScaleTcpEndpoint::tryParse(QString::fromLatin1(bad))) << bad;
  }
  EXPECT_FALSE(ScaleTcpEndpoint::tryParse(std::nullopt));
  // An unclosed bracket is dropped and the last colon splits the rest, while a closed one with
  // nothing after it gives an empty port.
  EXPECT_EQ(ScaleTcpEndpoint::split(QStringLiteral("[fe80::1")), (std::pair<QString, QString>{"fe80:", "1"}));
  EXPECT_EQ(ScaleTcpEndpoint::split(QStringLiteral("[fe80::1]")), (std::pair<QString, QString>{"fe80::1", ""}));
  EXPECT_EQ(ScaleTcpEndpoint::compose(QStringLiteral("fe80::1"), QStringLiteral("502")), "[fe80::1]:502");
  EXPECT_EQ(ScaleTcpEndpoint::compose(QStringLiteral(" 192.0.2.10 "), QStringLiteral(" 502 ")), "192.0.2.10:502");
}

TEST(ScaleWeightConverterTest, ConvertsAndFormats) {
  ScaleReading r;
  r.weight = 1250;
  r.unit = QStringLiteral("g");
  EXPECT_EQ(ScaleWeightConverter::convert(r, ScaleProductUnit::kilogram), 1.25);
  EXPECT_EQ(ScaleWeightConverter::convert(r, ScaleProductUnit::gram), 1250);
  r.weight = 1.25;
  r.unit = QStringLiteral(" KG ");
  EXPECT_EQ(ScaleWeightConverter::convert(r, ScaleProductUnit::gram), 1250);
  // An unknown or missing unit gives no value, so a weight is never passed on in the wrong unit.
  r.unit = QStringLiteral("lb");
  EXPECT_FALSE(ScaleWeightConverter::convert(r, ScaleProductUnit::gram));
  r.unit.reset();
  EXPECT_FALSE(ScaleWeightConverter::convert(r, ScaleProductUnit::gram));
  EXPECT_EQ(ScaleWeightConverter::format(1.25), "1.25");
  EXPECT_EQ(ScaleWeightConverter::format(2.0), "2");
  // At most three decimals are kept and trailing zeros go, so 0.0004 rounds to a bare "0".
  EXPECT_EQ(ScaleWeightConverter::format(1234.5678), "1234.568");
  EXPECT_EQ(ScaleWeightConverter::format(0.0004), "0");
}

TEST(ScaleTerminalLineBufferTest, PublishesBoundedListsAtABoundedRate) {
  testing::ManualClock clock;
  ScaleTerminalLineBuffer buffer(&clock);
  int publications = 0;
  QObject::connect(&buffer, &ScaleTerminalLineBuffer::linesChanged, [&] { ++publications; });
  for (int i = 1; i <= 250; ++i) buffer.add(ScaleFrame{QByteArray::number(i), "\r\n", clock.now()});
  // One millisecond short of the 150 ms interval: 250 lines have been added and none announced.
  clock.advance(149);
  EXPECT_EQ(publications, 0);
  clock.advance(1);
  ASSERT_EQ(publications, 1);
  ASSERT_EQ(buffer.lines().size(), 200);
  // Only the newest 200 of 250 lines stay, so the first one kept is 250 - 200 + 1 = 51.
  EXPECT_EQ(buffer.lines().front().frame.bytes, "51");
  EXPECT_EQ(buffer.lines().back().frame.bytes, "250");
  clock.advance(1000);
  EXPECT_EQ(publications, 1);
  // Clearing announces itself at once, without waiting for the clock.
  buffer.clear();
  EXPECT_EQ(publications, 2);
  EXPECT_TRUE(buffer.lines().isEmpty());
  buffer.dispose();
  buffer.add(ScaleFrame{"x", {}, clock.now()});
  clock.advance(1000);
  EXPECT_EQ(publications, 2);
}

TEST(ThrottleLatestTest, LetsTheLatestThroughOncePerWindow) {
  testing::ManualClock clock;
  std::vector<std::pair<qint64, char>> out;
  ThrottleLatest<char> throttle([&](const char& v) { out.emplace_back(clock.steadyMs(), v); }, &clock);
  throttle.add('A');
  clock.advance(30);
  throttle.add('B');
  clock.advance(30);
  throttle.add('C');
  clock.advance(30);
  throttle.add('D');
  clock.advance(160);
  throttle.add('E');
  clock.advance(500);
  // A passes at 0 and opens a 100 ms window; B and C are replaced by D, which goes out when the
  // window closes. E arrives at 250, after D's window has ended, and passes at once.
  EXPECT_EQ(out, (std::vector<std::pair<qint64, char>>{{0, 'A'}, {100, 'D'}, {250, 'E'}}));

  out.clear();
  throttle.add('F');
  throttle.add('G');
  // Ending delivers the waiting G immediately and closes the window, so H below passes straight
  // away although the clock has not moved. Cancelling drops the waiting I.
  throttle.end();
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(out.back().second, 'G');
  throttle.add('H');
  throttle.add('I');
  throttle.cancel();
  clock.advance(500);
  EXPECT_EQ(out.back().second, 'H');
}

}  // namespace
}  // namespace oklavo
