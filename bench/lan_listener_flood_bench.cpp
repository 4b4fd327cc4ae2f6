// What a flood on the master's LAN listener costs the master: 10,000 idle web
// sockets from another process (at most a few thousand open at once), and
// one 23.9 MiB text frame. The master side is the listener with a stand-in
// of the session server's first-frame bound (a socket without a first frame
// is closed after 10 s). Reported: the master's resident memory before and
// after the burst (after its memory was given back) and, for the frame, the
// peak while it came.
//
// The flood comes from this same program started again with
// OKLAVO_FLOOD=<port>:<sockets> (or <port>:frame), so that the clients'
// memory is not the master's.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWebSocket>
#include <memory>
#include <set>

#include "core/till_link/lan_web_socket_transport.h"
#include "core/till_link/master/master_lan_listener.h"
#include "core/utils/unawaited.h"

namespace {

using namespace oklavo;

qint64 statusKb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
  }
  return -1;
}

void resetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

void runFor(qint64 ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The master: the listener, and transports held until their first frame is
// late, as the session server holds them.
struct Master {
  std::set<std::shared_ptr<LinkTransport>> waiting;
  std::unique_ptr<MasterLanListener> listener;
  Master() {
    MasterLanListener::Handlers handlers;
    handlers.serve = [this](std::shared_ptr<LinkTransport> transport) {
      waiting.insert(transport);
      std::weak_ptr<LinkTransport> weak = transport;
      transport->listen({[](const LinkFrame&) {}, {}, [this, weak] {
                           if (auto t = weak.lock()) waiting.erase(t);
                         }});
      QTimer::singleShot(10000, [weak] {
        if (auto t = weak.lock()) unawaited(t->close(4408));
      });
    };
    handlers.waitingForAuth = [this] { return waiting.size(); };
    listener = std::make_unique<MasterLanListener>(std::move(handlers));
    listener->listen(QHostAddress::LocalHost, 0);
  }
};

// Starts the flood in a child process and waits for it to end.
void flood(const Master& master, const QString& what) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("OKLAVO_FLOOD"), QStringLiteral("%1:%2").arg(master.listener->port()).arg(what));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {});
  child.waitForStarted();
  while (child.state() != QProcess::NotRunning) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void BM_TenThousandIdleWebSockets(benchmark::State& state) {
  for (auto _ : state) {
    Master master;
    runFor(500);
    const qint64 fresh = statusKb("VmRSS:");
    // A master that has served connections before (what a first web socket
    // sets up once is not the flood's).
    flood(master, QStringLiteral("100"));
    runFor(12500);
    const qint64 before = statusKb("VmRSS:");
    flood(master, QStringLiteral("10000"));
    // The waiting ones are closed when their first frame is late (10 s);
    // the listener then gives the burst's memory back.
    runFor(12500);
    state.counters["master_rss_fresh_mb"] = double(fresh) / 1024;
    state.counters["master_rss_before_mb"] = double(before) / 1024;
    state.counters["master_rss_after_mb"] = double(statusKb("VmRSS:")) / 1024;
    state.counters["waiting_after"] = double(master.waiting.size());
  }
}
BENCHMARK(BM_TenThousandIdleWebSockets)->Iterations(1)->Unit(benchmark::kSecond);

void BM_OneFrameOf24MiB(benchmark::State& state) {
  for (auto _ : state) {
    Master master;
    runFor(500);
    const qint64 before = statusKb("VmRSS:");
    resetPeak();
    flood(master, QStringLiteral("frame"));
    runFor(1500);
    state.counters["master_rss_before_mb"] = double(before) / 1024;
    state.counters["master_peak_mb"] = double(statusKb("VmHWM:")) / 1024;
    state.counters["master_rss_after_mb"] = double(statusKb("VmRSS:")) / 1024;
  }
}
BENCHMARK(BM_OneFrameOf24MiB)->Iterations(1)->Unit(benchmark::kSecond);

// ---- the flooding process

// Opens `total` web sockets that send nothing, at most `atOnce` open or
// opening at a time; ends when every one has ended.
int floodSockets(quint16 port, int total) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  const int atOnce = int(std::min<rlim_t>(4000, files.rlim_cur > 200 ? files.rlim_cur - 100 : 100));
  const QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port));
  int started = 0;
  int live = 0;
  std::function<void()> openOne = [&] {
    auto* socket = new QWebSocket;
    ++started;
    ++live;
    QObject::connect(socket, &QWebSocket::disconnected, socket, [&, socket] {
      socket->deleteLater();
      --live;
      if (started < total) openOne();
    });
    socket->open(url);
  };
  while (started < total && live < atOnce) openOne();
  while (live > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return 0;
}

int floodFrame(quint16 port) {
  QWebSocket socket;
  bool ended = false;
  QObject::connect(&socket, &QWebSocket::disconnected, [&] { ended = true; });
  QObject::connect(&socket, &QWebSocket::connected, [&] {
    socket.sendTextMessage(QString(qsizetype(23.9 * 1024 * 1024), QLatin1Char('x')));
  });
  socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
  QElapsedTimer t;
  t.start();
  while (!ended && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList flood = qEnvironmentVariable("OKLAVO_FLOOD").split(QLatin1Char(':'));
  if (flood.size() == 2) {
    const quint16 port = quint16(flood[0].toUInt());
    return flood[1] == QLatin1String("frame") ? floodFrame(port) : floodSockets(port, flood[1].toInt());
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
