// What the client diagnostics cost the sale road. One sale, as the till
// goes through it: five basket answers applied one after another (one more
// line each), the payment flow's information lines, and the error-level
// line the take-payment button writes on every press (a different text for
// every press, so each one is a new error: stored in the SQLite queue and
// uploaded at once). With diagnostics on, the error goes to the registered
// client-diagnostics logger, whose queue is a real file and whose upload
// goes over HTTP to the simulated back-end on loopback; an iteration ends
// only when the event has been taken, so the whole of that work is in it.
// The simulated back-end runs in the same thread: what it spends taking the
// upload is counted too, an upper bound on the till's own part.
//
// BM_Sale/0   diagnostics off (no logger registered)
// BM_Sale/1   diagnostics on
// BM_Sale/2   diagnostics on, the upload handed to a sender that takes every
//             batch at once: the queue and the logger without the HTTP part
// BM_IdleWithDiagnostics   the flush coordinator started, nothing to send:
//             the thread's processor time over 3 s of an idle event loop
//             (counter "cpu_percent"), and the timer wake-ups in it

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <time.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "bench/support/basket_reply.h"
#include "core/config/locator.h"
#include "core/diagnostics/client_diagnostic_queue.h"
#include "core/diagnostics/client_diagnostic_uploads.h"
#include "core/diagnostics/log_categories.h"
#include "core/http/http_client.h"
#include "core/service/rest_client.h"
#include "core/utils/project_logger.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/diagnostics_endpoints.h"
#include "testing/backend/sim_sessions.h"

namespace {

using oklavo::Json;

// Sends the till token the simulated back-end issued.
class Bearer : public oklavo::http::Interceptor {
 public:
  explicit Bearer(QString token) : token_(std::move(token)) {}
  QCoro::Task<std::optional<oklavo::http::Response>> onRequest(oklavo::http::RequestOptions& request,
                                                               oklavo::http::HttpClient&) override {
    request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token_);
    co_return std::nullopt;
  }

 private:
  QString token_;
};

// Takes every batch at once, without a request.
class TakingSender : public oklavo::ClientDiagnosticSender {
 public:
  QCoro::Task<oklavo::ClientDiagnosticSendResult> sendBatch(std::vector<oklavo::ClientDiagnosticEvent> events) override {
    taken += events.size();
    co_return oklavo::ClientDiagnosticSendResult{oklavo::ClientDiagnosticSendOutcome::delivered, 200};
  }
  std::size_t taken = 0;
};

// The simulated back-end and the till's diagnostics over it.
struct World {
  World() {
    server.listen();
    inbox = oklavo::sim::registerDiagnosticsEndpoints(server);
    auto client = std::make_shared<oklavo::http::HttpClient>(server.baseUrl());
    client->addInterceptor(std::make_shared<Bearer>(
        oklavo::sim::SimSessions::of(server).issueTillToken(server.data().salesPoint.number)));
    queue = std::make_shared<oklavo::SqliteClientDiagnosticQueue>(dir.filePath(QStringLiteral("diagnostics.db")));
    logger = std::make_shared<oklavo::QueuedClientDiagnosticLogger>(
        queue, std::make_shared<oklavo::HttpClientDiagnosticSender>(std::make_shared<oklavo::RestClient>(client)),
        []() -> QCoro::Task<QString> { co_return QStringLiteral("BENCH-SERIAL"); });
    localQueue = std::make_shared<oklavo::SqliteClientDiagnosticQueue>(dir.filePath(QStringLiteral("local.db")));
    localLogger = std::make_shared<oklavo::QueuedClientDiagnosticLogger>(
        localQueue, taking, []() -> QCoro::Task<QString> { co_return QStringLiteral("BENCH-SERIAL"); });
  }
  // 0 off, 1 over HTTP, 2 to the taking sender.
  void diagnostics(int mode) {
    auto& registry = oklavo::Locator::instance();
    if (registry.isRegistered<oklavo::ClientDiagnosticLogger>()) registry.unregister<oklavo::ClientDiagnosticLogger>();
    if (mode == 1) registry.registerSingleton<oklavo::ClientDiagnosticLogger>([l = logger] { return l; });
    if (mode == 2) registry.registerSingleton<oklavo::ClientDiagnosticLogger>([l = localLogger] { return l; });
  }
  // Events taken so far by the back-end of that mode.
  std::size_t taken(int mode) const { return mode == 1 ? inbox->activities.size() : taking->taken; }
  bool flushing(int mode) const { return mode == 1 ? logger->isFlushing() : localLogger->isFlushing(); }

  QTemporaryDir dir;
  oklavo::sim::BackendServer server;
  std::shared_ptr<oklavo::sim::SimDiagnosticsInbox> inbox;
  std::shared_ptr<oklavo::SqliteClientDiagnosticQueue> queue;
  std::shared_ptr<oklavo::QueuedClientDiagnosticLogger> logger;
  std::shared_ptr<TakingSender> taking = std::make_shared<TakingSender>();
  std::shared_ptr<oklavo::SqliteClientDiagnosticQueue> localQueue;
  std::shared_ptr<oklavo::QueuedClientDiagnosticLogger> localLogger;
};

World& world() {
  static World w;
  return w;
}

const std::vector<std::string>& replies() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    for (int lines = 1; lines <= 5; ++lines) out.push_back(oklavo::bench::basketReply(lines, 1.0));
    return out;
  }();
  return all;
}

void BM_Sale(benchmark::State& state) {
  const int mode = int(state.range(0));
  World& w = world();
  w.diagnostics(mode);
  int press = 0;
  for (auto _ : state) {
    oklavo::BasketCubit basket(nullptr, nullptr, nullptr, nullptr);
    for (const std::string& reply : replies()) {
      basket.updateStateFromResponse(oklavo::BasketResponse::fromJson(Json::parse(reply)));
    }
    const std::size_t taken = w.taken(mode);
    oklavo::ProjectLogger::error(oklavo::lcBasket(), QStringLiteral("[INSTRUMENTATION] OdemeAlButton: click #") +
                                                         QString::number(++press) + QStringLiteral(" at ") +
                                                         QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    oklavo::ProjectLogger::info(oklavo::lcPayments(), QStringLiteral("📤 CommitSale istek gönderiliyor. SaleId: s-1"));
    oklavo::ProjectLogger::info(oklavo::lcPayments(), QStringLiteral("✅ CommitSale yanıtı alındı. SaleId: s-1"));
    // The event loop runs what the sale set off, until the event is taken.
    do {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (mode != 0 && (w.taken(mode) == taken || w.flushing(mode)));
    benchmark::DoNotOptimize(basket.state().items.size());
  }
  w.diagnostics(0);
  state.counters["taken"] = double(w.taken(mode == 0 ? 1 : mode));
}
BENCHMARK(BM_Sale)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

std::int64_t threadCpuMicroseconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::int64_t(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1'000;
}

void BM_IdleWithDiagnostics(benchmark::State& state) {
  World& w = world();
  w.diagnostics(1);
  oklavo::ClientDiagnosticFlushCoordinator coordinator([l = w.logger] { return l; });
  coordinator.start();
  // The start-up purge and flush first.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  double percent = 0;
  for (auto _ : state) {
    const std::int64_t cpu = threadCpuMicroseconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    percent = 100.0 * double(threadCpuMicroseconds() - cpu) / (double(wall.nsecsElapsed()) / 1000.0);
  }
  coordinator.dispose();
  w.diagnostics(0);
  state.counters["cpu_percent"] = percent;
}
BENCHMARK(BM_IdleWithDiagnostics)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
