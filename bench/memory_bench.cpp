// Resident memory of the till after the sign-in, next to a bare Qt Quick
// window drawn by the same scene graph (the software renderer, which the till
// chooses where no hardware renderer is found, and which it uses offscreen),
// in the same run.
//
// Each iteration starts the simulated back-end (its demo sales point), then
// the bare window and the till, each in a new home folder; the till signs in
// to the sales point and as its first user, and each program reports its
// resident memory after settling for the same time (home on screen for the
// till). Counters: bare_mb, till_mb, till_minus_bare_mb and till_over_bare.
//
// BM_RealWindow... does the same in a real X window (an Xvfb of its own, the
// xcb platform, the software scene graph the till picks there, for the bare
// window too), and goes on where a user goes: the till's processor time over
// ten idle seconds on home (idle_cpu_pct), then the sales screen
// (sales_minus_bare_mb) and the same after scrolling the product grid through
// the whole catalogue (scrolled_minus_bare_mb). Medians of its runs; skipped
// with a line saying so where Xvfb is missing.

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/support/child_environment.h"
#include "bench/support/sibling_program.h"
#include "bench/support/x_server.h"

namespace {

constexpr int kSettleMs = 3000;

// Waits for a line of `process` matching `pattern`; the first capture.
QString awaitLine(QProcess& process, const QRegularExpression& pattern, int ms) {
  QByteArray output;
  for (;;) {
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(output));
    if (match.hasMatch()) return match.captured(1);
    if (!process.waitForReadyRead(ms)) {
      process.kill();
      process.waitForFinished(5000);
      throw std::runtime_error("no '" + pattern.pattern().toStdString() + "' from " + process.program().toStdString() +
                               ": " + process.readAllStandardError().toStdString());
    }
    output += process.readAllStandardOutput();
  }
}

// The simulated back-end with its demo sales point, in `home`; its address.
QString startBackEnd(QProcess& backend, const QTemporaryDir& home) {
  backend.setProcessEnvironment(oklavo::bench::childEnvironment(home));
  backend.start(oklavo::bench::siblingProgram(OKLAVO_BACKEND_SIM_PROGRAM), {QStringLiteral("--port"), QStringLiteral("0")});
  static const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
  return awaitLine(backend, listening, 30000);
}

void stopBackEnd(QProcess& backend) {
  backend.terminate();
  if (!backend.waitForFinished(5000)) backend.kill();
  backend.waitForFinished(5000);
}

// The figures `program` prints as "NAME VALUE" lines for `names`, in a new
// home, drawn on `xServer` (offscreen without one). With a back-end address,
// the new home's settings point the till at it first.
std::map<QString, double> figuresOf(const QString& program, const QStringList& arguments, const QStringList& names,
                                    const oklavo::bench::XServer* xServer, bool softwareSceneGraph,
                                    const QString& backEndUrl = {}) {
  QTemporaryDir home;
  if (!home.isValid()) throw std::runtime_error("no temporary folder");
  QProcessEnvironment environment = oklavo::bench::childEnvironment(home);
  if (xServer) xServer->drawOn(environment);
  if (softwareSceneGraph) environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  if (!backEndUrl.isEmpty()) {
    oklavo::bench::runProgramToEnd(oklavo::bench::siblingProgram(OKLAVO_TILL_SETTINGS_PROGRAM), {backEndUrl}, environment);
  }
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  std::map<QString, double> figures;
  QByteArray output;
  for (const QString& name : names) {
    const QRegularExpression line(QStringLiteral("(?:^|\\n)") + name + QStringLiteral(" ([0-9.]+)\\n"));
    for (;;) {
      const QRegularExpressionMatch match = line.match(QString::fromUtf8(output));
      if (match.hasMatch()) {
        figures[name] = match.captured(1).toDouble();
        break;
      }
      if (!process.waitForReadyRead(180000)) {
        process.kill();
        process.waitForFinished(5000);
        throw std::runtime_error("no '" + name.toStdString() + "' from " + program.toStdString() + ": " +
                                 process.readAllStandardError().toStdString());
      }
      output += process.readAllStandardOutput();
    }
  }
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished(5000);
  }
  return figures;
}

// Resident memory in MB that `program` reports, offscreen.
double residentMbOf(const QString& program, const QStringList& arguments, bool softwareSceneGraph,
                    const QString& backEndUrl = {}) {
  const QString rss = QStringLiteral("rss-kb");
  return figuresOf(program, arguments, {rss}, nullptr, softwareSceneGraph, backEndUrl).at(rss) / 1024.0;
}

void BM_TillSignedInMemoryVsBareWindow(benchmark::State& state) {
  double bareTotal = 0;
  double tillTotal = 0;
  for (auto _ : state) {
    QTemporaryDir simHome;
    QProcess backend;
    const QString url = startBackEnd(backend, simHome);
    const double bare = residentMbOf(oklavo::bench::siblingProgram(OKLAVO_BARE_WINDOW_PROGRAM),
                                     {QStringLiteral("--rss-after-ms"), QString::number(kSettleMs)}, true);
    const double till = residentMbOf(oklavo::bench::siblingProgram(OKLAVO_TILL_MEMORY_PROBE_PROGRAM),
                                     {QString::number(kSettleMs)}, false, url);
    stopBackEnd(backend);
    bareTotal += bare;
    tillTotal += till;
    state.SetIterationTime(till / 1000.0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_mb"] = bareTotal / n;
  state.counters["till_mb"] = tillTotal / n;
  state.counters["till_minus_bare_mb"] = (tillTotal - bareTotal) / n;
  state.counters["till_over_bare"] = tillTotal / bareTotal;
}
BENCHMARK(BM_TillSignedInMemoryVsBareWindow)->UseManualTime()->Iterations(3);


void BM_RealWindowTillMemoryAndIdleVsBareWindow(benchmark::State& state) {
  const std::unique_ptr<oklavo::bench::XServer> xServer = oklavo::bench::XServer::startOrSkip(state);
  if (!xServer) return;
  std::vector<double> bare, home, idle, sales, scrolled;
  for (auto _ : state) {
    QTemporaryDir simHome;
    QProcess backend;
    const QString url = startBackEnd(backend, simHome);
    const auto bareFigures = figuresOf(oklavo::bench::siblingProgram(OKLAVO_BARE_WINDOW_PROGRAM),
                                       {QStringLiteral("--rss-after-ms"), QString::number(kSettleMs)},
                                       {QStringLiteral("rss-kb")}, xServer.get(), true);
    const auto till = figuresOf(oklavo::bench::siblingProgram(OKLAVO_TILL_MEMORY_PROBE_PROGRAM),
                                {QString::number(kSettleMs), QStringLiteral("--idle-ms"), QStringLiteral("10000"),
                                 QStringLiteral("--sales")},
                                {QStringLiteral("rss-kb"), QStringLiteral("idle-cpu-pct"), QStringLiteral("sales-rss-kb"),
                                 QStringLiteral("scrolled-rss-kb")},
                                xServer.get(), false, url);
    stopBackEnd(backend);
    bare.push_back(bareFigures.at(QStringLiteral("rss-kb")) / 1024.0);
    home.push_back(till.at(QStringLiteral("rss-kb")) / 1024.0);
    idle.push_back(till.at(QStringLiteral("idle-cpu-pct")));
    sales.push_back(till.at(QStringLiteral("sales-rss-kb")) / 1024.0);
    scrolled.push_back(till.at(QStringLiteral("scrolled-rss-kb")) / 1024.0);
    state.SetIterationTime(home.back() / 1000.0);
  }
  const double bareMb = oklavo::bench::median(bare);
  state.counters["bare_mb"] = bareMb;
  state.counters["till_mb"] = oklavo::bench::median(home);
  state.counters["till_minus_bare_mb"] = oklavo::bench::median(home) - bareMb;
  state.counters["idle_cpu_pct"] = oklavo::bench::median(idle);
  state.counters["sales_mb"] = oklavo::bench::median(sales);
  state.counters["sales_minus_bare_mb"] = oklavo::bench::median(sales) - bareMb;
  state.counters["scrolled_mb"] = oklavo::bench::median(scrolled);
  state.counters["scrolled_minus_bare_mb"] = oklavo::bench::median(scrolled) - bareMb;
}
BENCHMARK(BM_RealWindowTillMemoryAndIdleVsBareWindow)->UseManualTime()->Iterations(3);

}  // namespace
