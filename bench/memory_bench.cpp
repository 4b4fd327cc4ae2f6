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

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <stdexcept>

#include "bench/support/child_environment.h"
#include "bench/support/sibling_program.h"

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

// Resident memory in MB that `program` reports. With a back-end address, the
// new home's settings point the till at it first.
double residentMbOf(const QString& program, const QStringList& arguments, bool softwareSceneGraph,
                    const QString& backEndUrl = {}) {
  QTemporaryDir home;
  if (!home.isValid()) throw std::runtime_error("no temporary folder");
  QProcessEnvironment environment = oklavo::bench::childEnvironment(home);
  if (softwareSceneGraph) environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
  if (!backEndUrl.isEmpty()) {
    oklavo::bench::runProgramToEnd(oklavo::bench::siblingProgram(OKLAVO_TILL_SETTINGS_PROGRAM), {backEndUrl}, environment);
  }
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  static const QRegularExpression rss(QStringLiteral("rss-kb (\\d+)"));
  const double kb = awaitLine(process, rss, 60000).toDouble();
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished(5000);
  }
  return kb / 1024.0;
}

void BM_TillSignedInMemoryVsBareWindow(benchmark::State& state) {
  double bareTotal = 0;
  double tillTotal = 0;
  for (auto _ : state) {
    QTemporaryDir simHome;
    QProcess backend;
    backend.setProcessEnvironment(oklavo::bench::childEnvironment(simHome));
    backend.start(oklavo::bench::siblingProgram(OKLAVO_BACKEND_SIM_PROGRAM), {QStringLiteral("--port"), QStringLiteral("0")});
    static const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
    const QString url = awaitLine(backend, listening, 30000);
    const double bare = residentMbOf(oklavo::bench::siblingProgram(OKLAVO_BARE_WINDOW_PROGRAM),
                                     {QStringLiteral("--rss-after-ms"), QString::number(kSettleMs)}, true);
    const double till = residentMbOf(oklavo::bench::siblingProgram(OKLAVO_TILL_MEMORY_PROBE_PROGRAM),
                                     {QString::number(kSettleMs)}, false, url);
    backend.terminate();
    if (!backend.waitForFinished(5000)) backend.kill();
    backend.waitForFinished(5000);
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

}  // namespace
