// Time from process start to the first frame of the till sign-in screen,
// next to the same for a bare Qt Quick window, measured in the same run.
//
// Each iteration starts both programs once, each in a new home folder (so
// the till has no stored tokens and opens on the till sign-in), and takes
// the time from starting the process to reading its "first-frame" line.
// The till's time includes the splash, which stays at least one second by
// design, so the first frame of the splash is reported too. Counters:
// bare_ms, till_ms, till_over_bare (the ratio), splash_ms and
// splash_over_bare.
//
// BM_RealWindow... takes the same in a real X window (an Xvfb of its own,
// the xcb platform, the software scene graph the till picks there, for the
// bare window too), where the window's map is timed as well (map_bare_ms,
// map_till_ms, map_over_bare): medians of its starts. It is skipped with a
// line saying so where Xvfb is missing.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/support/child_environment.h"
#include "bench/support/sibling_program.h"
#include "bench/support/x_server.h"

namespace {

// An address on this machine where nothing listens.
QString closedLoopbackAddress() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost)) throw std::runtime_error("no loopback port");
  const quint16 port = probe.serverPort();
  probe.close();
  return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

struct FrameTimes {
  double firstFrame = 0;   // to the "first-frame" line
  double splashFrame = 0;  // to the "splash-frame" line, when printed
  double mapped = 0;       // to the "window-mapped" line
};

// Milliseconds from starting `program` to its "first-frame" line, in a new
// home; with a back-end address, the till's settings there name it first.
// On `xServer` when one is given, else offscreen.
FrameTimes timeToFirstFrame(const QString& program, const QString& backEnd = {}, const oklavo::bench::XServer* xServer = nullptr,
                            bool softwareSceneGraph = false) {
  QTemporaryDir home;
  if (!home.isValid()) throw std::runtime_error("no temporary folder");
  QProcessEnvironment environment = oklavo::bench::childEnvironment(home);
  environment.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("basic"));
  if (xServer) xServer->drawOn(environment);
  if (softwareSceneGraph) environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  if (!backEnd.isEmpty()) {
    oklavo::bench::runProgramToEnd(oklavo::bench::siblingProgram(OKLAVO_TILL_SETTINGS_PROGRAM), {backEnd}, environment);
  }

  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::SeparateChannels);
  QElapsedTimer clock;
  clock.start();
  process.start(program, {});
  QByteArray output;
  FrameTimes times;
  while (!output.contains("first-frame")) {
    if (!process.waitForReadyRead(30000)) {
      process.kill();
      process.waitForFinished(5000);
      throw std::runtime_error("no first frame from " + program.toStdString() + ": " +
                               process.readAllStandardError().toStdString());
    }
    output += process.readAllStandardOutput();
    if (times.mapped == 0 && output.contains("window-mapped")) {
      times.mapped = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    if (times.splashFrame == 0 && output.contains("splash-frame")) {
      times.splashFrame = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
  }
  times.firstFrame = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished(5000);
  }
  return times;
}

void BM_TillSignInFirstFrameVsBareWindow(benchmark::State& state) {
  const QString address = closedLoopbackAddress();
  double bareTotal = 0;
  double tillTotal = 0;
  double splashTotal = 0;
  for (auto _ : state) {
    const double bare = timeToFirstFrame(oklavo::bench::siblingProgram(OKLAVO_BARE_WINDOW_PROGRAM)).firstFrame;
    const FrameTimes till = timeToFirstFrame(oklavo::bench::siblingProgram(OKLAVO_TILL_PROBE_PROGRAM), address);
    bareTotal += bare;
    tillTotal += till.firstFrame;
    splashTotal += till.splashFrame;
    state.SetIterationTime(till.firstFrame / 1000.0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = bareTotal / n;
  state.counters["till_ms"] = tillTotal / n;
  state.counters["till_over_bare"] = tillTotal / bareTotal;
  state.counters["splash_ms"] = splashTotal / n;
  state.counters["splash_over_bare"] = splashTotal / bareTotal;
}
BENCHMARK(BM_TillSignInFirstFrameVsBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RealWindowSplashAndMapVsBareWindow(benchmark::State& state) {
  const std::unique_ptr<oklavo::bench::XServer> xServer = oklavo::bench::XServer::startOrSkip(state);
  if (!xServer) return;
  const QString address = closedLoopbackAddress();
  std::vector<double> bareFrame, bareMap, tillFrame, splashFrame, tillMap;
  for (auto _ : state) {
    // The bare window draws with the back-end the till picks on this display.
    const FrameTimes bare = timeToFirstFrame(oklavo::bench::siblingProgram(OKLAVO_BARE_WINDOW_PROGRAM), {}, xServer.get(), true);
    const FrameTimes till = timeToFirstFrame(oklavo::bench::siblingProgram(OKLAVO_TILL_PROBE_PROGRAM), address, xServer.get());
    bareFrame.push_back(bare.firstFrame);
    bareMap.push_back(bare.mapped);
    tillFrame.push_back(till.firstFrame);
    splashFrame.push_back(till.splashFrame);
    tillMap.push_back(till.mapped);
    state.SetIterationTime(till.splashFrame / 1000.0);
  }
  state.counters["bare_ms"] = oklavo::bench::median(bareFrame);
  state.counters["splash_ms"] = oklavo::bench::median(splashFrame);
  state.counters["splash_over_bare"] = oklavo::bench::median(splashFrame) / oklavo::bench::median(bareFrame);
  state.counters["till_ms"] = oklavo::bench::median(tillFrame);
  state.counters["map_bare_ms"] = oklavo::bench::median(bareMap);
  state.counters["map_till_ms"] = oklavo::bench::median(tillMap);
  state.counters["map_over_bare"] = oklavo::bench::median(tillMap) / oklavo::bench::median(bareMap);
}
BENCHMARK(BM_RealWindowSplashAndMapVsBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
