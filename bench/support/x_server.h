#pragma once
// A real X server for the benchmarks that measure the till where a user sees
// it: an Xvfb of this run's own, on the display it picks itself
// (`-displayfd`), so runs beside each other never share one. The programs a
// benchmark starts draw through the xcb platform on it, and choose their
// scene-graph back-end as they do on a shop's display.

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace oklavo::bench {

class XServer {
 public:
  // Started, or null with `why` set (no Xvfb on this machine, or it did not
  // come up). The screen is a till's 1280×800, which the till fills and the
  // bare window is given too.
  static std::unique_ptr<XServer> start(QString& why, int width = 1280, int height = 800) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
      why = QStringLiteral("Xvfb is missing: the real-window figures are skipped (Debian: apt-get install xvfb)");
      return nullptr;
    }
    auto server = std::unique_ptr<XServer>(new XServer);
    // The display number arrives on the server's standard output once it
    // accepts clients.
    server->process_.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                     QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                                     QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray output;
    while (!output.contains('\n')) {
      if (!server->process_.waitForReadyRead(20000)) {
        why = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(server->process_.readAllStandardError());
        return nullptr;
      }
      output += server->process_.readAllStandardOutput();
    }
    bool ok = false;
    const int display = output.trimmed().toInt(&ok);
    if (!ok) {
      why = QStringLiteral("Xvfb named no display: ") + QString::fromLocal8Bit(output);
      return nullptr;
    }
    server->display_ = QStringLiteral(":%1").arg(display);
    return server;
  }

  // Started, or null after `state` was told why and the line went to stderr.
  static std::unique_ptr<XServer> startOrSkip(benchmark::State& state) {
    QString why;
    std::unique_ptr<XServer> server = start(why);
    if (!server) {
      std::fprintf(stderr, "%s\n", qPrintable(why));
      state.SkipWithError(why.toStdString().c_str());
    }
    return server;
  }

  ~XServer() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const QString& display() const { return display_; }

  // `environment` drawing on this server with the xcb platform.
  void drawOn(QProcessEnvironment& environment) const {
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.remove(QStringLiteral("XAUTHORITY"));
  }

 private:
  XServer() = default;
  QProcess process_;
  QString display_;
};

// The middle one of `values` (the mean of the middle two when their number
// is even), 0 for none.
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

}  // namespace oklavo::bench
