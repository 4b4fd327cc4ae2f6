// What the client diagnostics cost the sale road.
//
// BM_TillSale: one cash sale of the till as a cashier sees it, from the
// press of pay to the sale booked. The till's registry is configured as at
// start-up against the simulated back-end on loopback (the one HTTP client,
// its interceptors, the real payment flow); each iteration writes the
// error-level line the basket screen writes on every press of pay, hands a
// cash payment of the loaded basket to the payment handler and runs the
// event loop until the back-end has booked the sale and the till has cleared
// the paid basket. With diagnostics on, that line goes to the registered
// client-diagnostics logger as in the till: stored in its SQLite queue and
// uploaded at once, both started off the sale's path and interleaved with
// it on the same event loop, so whatever of them runs while the sale waits
// for its answers is counted. Filling the basket for the next sale (a line
// added on the back-end, the basket reloaded) is outside the timing.
// The simulated back-end runs in the same thread, so its handling of the
// sale's calls (and of the upload) is in the processor time too.
//
// BM_TillSale/0   diagnostics off (no logger registered)
// BM_TillSale/1   diagnostics on (the till's own logger, queue and upload)
// BM_TillSale/2   diagnostics on, the upload handed to a sender that takes
//                 every batch at once: the queue without the HTTP part (and
//                 without the back-end's handling of the upload)
// BM_TillSaleSideBySide   the three cases interleaved, sale by sale, so
//                 that they meet the same state (see there)
//
// The logger on its own, without any of the sale's calls:
// BM_Sale/0   five basket answers applied one after another (one more line
//             each), the payment flow's information lines and the error
//             line of the press of pay; diagnostics off
// BM_Sale/1   the same with diagnostics on; an iteration ends only when the
//             event has been taken by the back-end, so the whole queue and
//             upload work is in it
// BM_Sale/2   diagnostics on, the upload handed to a sender that takes every
//             batch at once: the queue and the logger without the HTTP part
// BM_IdleWithDiagnostics   the flush coordinator started, nothing to send:
//             the thread's processor time over 3 s of an idle event loop
//             (counter "cpu_percent"), and the timer wake-ups in it

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <time.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "bench/support/basket_reply.h"
#include "bench/support/bench_till.h"
#include "core/enum/payment_type.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/service/hub_connection_starter.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/catalogue_endpoints.h"
#include "testing/backend/customer_endpoints.h"
#include "testing/backend/device_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sales_point_endpoints.h"
#include "testing/backend/sim_basket.h"
#include "testing/backend/sim_payment_hubs.h"
#include "testing/backend/sim_sales_ledger.h"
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


std::int64_t processCpuMicroseconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return std::int64_t(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1'000;
}

// The till's registry as at start-up, signed in against the simulated
// back-end with every endpoint a sale and its diagnostics use.
struct TillWorld {
  TillWorld() {
    oklavo::bench::clearStoredState(QStringLiteral("oklavo_diagnostics_bench"));
    oklavo::sim::registerLoginEndpoints(server);
    oklavo::sim::registerSalesPointEndpoints(server);
    oklavo::sim::registerDeviceEndpoints(server);
    inbox = oklavo::sim::registerDiagnosticsEndpoints(server);
    baskets = oklavo::sim::registerBasketEndpoints(server);
    oklavo::sim::registerCatalogueEndpoints(server, baskets);
    hubs = &oklavo::sim::registerHubEndpoints(server, baskets);
    ledger = oklavo::sim::registerSaleEndpoints(server);
    oklavo::sim::registerPaymentHubs(server, *hubs, baskets, ledger);
    oklavo::sim::registerCustomerEndpoints(server);
    const QString user = server.data().users.at(0).id;
    const oklavo::sim::SimUserSession session = oklavo::sim::SimSessions::of(server).issueUserSession(user);
    owner = QStringLiteral("Bearer ") + session.token;
    oklavo::bench::startSignedIn(server, session.token);
    auto& registry = oklavo::Locator::instance();
    auto tokens = registry.get<oklavo::TokenCache>();
    oklavo::bench::runToEnd(tokens->setRefreshToken(session.refreshToken));
    oklavo::bench::runToEnd(tokens->setTokenExpiresAt(QDateTime::currentDateTime().addSecs(3600)));
    // The hubs the till opens after sign-in; this build's sales go over the
    // sales hub.
    oklavo::bench::runToEnd(oklavo::startAllPersistentHubs(registry.get<oklavo::HubConnectionStarter>(),
                                                            oklavo::HubStartOrigin::login));
    if (!runUntil([this] { return hubs->connectionCount(oklavo::sim::SimHub::sales) == 1; }, 10'000)) {
      qFatal("the sales hub did not connect");
    }
    payments = registry.get<oklavo::PaymentHandlerService>();
    basket = registry.get<oklavo::BasketCubit>();
    logger = registry.get<oklavo::QueuedClientDiagnosticLogger>();
    localLogger = std::make_shared<oklavo::QueuedClientDiagnosticLogger>(
        std::make_shared<oklavo::SqliteClientDiagnosticQueue>(dir.filePath(QStringLiteral("local.db"))), taking,
        []() -> QCoro::Task<QString> { co_return QStringLiteral("BENCH-SERIAL"); });
  }

  // 0 off, 1 the till's own logger, 2 a logger on a queue of its own whose
  // batches are taken at once, without a request.
  void diagnostics(int mode) {
    auto& registry = oklavo::Locator::instance();
    if (registry.isRegistered<oklavo::ClientDiagnosticLogger>()) registry.unregister<oklavo::ClientDiagnosticLogger>();
    if (mode == 1) registry.registerSingleton<oklavo::ClientDiagnosticLogger>([l = logger] { return l; });
    if (mode == 2) registry.registerSingleton<oklavo::ClientDiagnosticLogger>([l = localLogger] { return l; });
  }
  std::size_t taken(int mode) const { return mode == 2 ? taking->taken : inbox->activities.size(); }
  bool flushing(int mode) const { return mode == 2 ? localLogger->isFlushing() : logger->isFlushing(); }
  // Nothing of the diagnostics left to do: no event held for the next turn,
  // no upload out.
  bool settled(int mode) const {
    if (mode == 0) return true;
    const auto& l = mode == 2 ? localLogger : logger;
    return l->heldCount() == 0 && !l->isFlushing();
  }

  // Runs the event loop until `done` holds or `limitMs` have passed; false
  // on the limit. Blocks while nothing is due, so waiting costs no
  // processor time of its own.
  static bool runUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(50);
    while (!done()) {
      if (clock.elapsed() > limitMs) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
  }

  // One line on the back-end's basket of the signed-in user, loaded by the till.
  bool fillBasket() {
    oklavo::sim::SimBasket& open = baskets->activeBasketOf(owner);
    if (baskets->addLine(open, baskets->catalogue().at(0), 1, true)) return false;
    oklavo::bench::runToEnd(basket->getActiveBasket());
    return basket->state().totalAmount() > 0;
  }

  QTemporaryDir dir;
  oklavo::sim::BackendServer server;
  QString owner;
  std::shared_ptr<oklavo::sim::SimDiagnosticsInbox> inbox;
  std::shared_ptr<oklavo::sim::SimBasketBook> baskets;
  oklavo::sim::SimHubs* hubs = nullptr;
  std::shared_ptr<oklavo::sim::SimSalesLedger> ledger;
  std::shared_ptr<oklavo::PaymentHandlerService> payments;
  std::shared_ptr<oklavo::BasketCubit> basket;
  std::shared_ptr<oklavo::QueuedClientDiagnosticLogger> logger;
  std::shared_ptr<TakingSender> taking = std::make_shared<TakingSender>();
  std::shared_ptr<oklavo::QueuedClientDiagnosticLogger> localLogger;
};

TillWorld& tillWorld() {
  static TillWorld w;
  return w;
}

QCoro::Task<void> pay(std::shared_ptr<oklavo::PaymentHandlerService> payments, oklavo::PaymentRequest request,
                      bool* finished, bool* started) {
  *started = co_await payments->handlePayment({}, std::move(request));
  *finished = true;
}

void BM_TillSale(benchmark::State& state) {
  const int mode = int(state.range(0));
  TillWorld& w = tillWorld();
  w.diagnostics(mode);
  const std::size_t takenBefore = w.taken(mode);
  // Every press writes a new line, across the cases too.
  static int press = 0;
  std::int64_t processCpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!w.fillBasket()) {
      state.SkipWithError("the basket did not load");
      break;
    }
    const int booked = w.ledger->bookedCount();
    oklavo::PaymentRequest request{.paymentType = oklavo::PaymentType::cash,
                                   .totalAmount = w.basket->state().totalAmount(),
                                   .cashAmount = w.basket->state().totalAmount(),
                                   .changeAmount = 0.0};
    bool finished = false;
    bool started = false;
    const std::int64_t cpuBefore = processCpuMicroseconds();
    state.ResumeTiming();
    // What the basket screen writes on the press of pay, then the payment.
    oklavo::ProjectLogger::error(oklavo::lcBasket(), QStringLiteral("[INSTRUMENTATION] OdemeAlButton: click #") +
                                                         QString::number(++press) + QStringLiteral(" at ") +
                                                         QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    oklavo::bench::runToEnd(pay(w.payments, request, &finished, &started));
    const bool done = TillWorld::runUntil(
        [&] { return finished && w.ledger->bookedCount() > booked && w.basket->state().items.empty(); }, 20'000);
    state.PauseTiming();
    processCpu += processCpuMicroseconds() - cpuBefore;
    state.ResumeTiming();
    if (!done || !started) {
      state.SkipWithError("the sale was not booked");
      break;
    }
  }
  // What the last sales left running (an upload in flight) ends before the
  // next case starts.
  TillWorld::runUntil([&] { return !w.flushing(mode); }, 10'000);
  w.diagnostics(0);
  state.counters["process_cpu_us"] =
      benchmark::Counter(double(processCpu), benchmark::Counter::kAvgIterations);
  state.counters["events_taken"] = double(w.taken(mode) - takenBefore);
}
BENCHMARK(BM_TillSale)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The three cases of BM_TillSale side by side: each iteration makes three
// sales, one per case, in an order that turns with every iteration, so every
// case meets the same state of the till and the back-end (a sale costs a
// little more with every sale made before it, whatever the case: the run of
// BM_TillSale's cases one after another gives the later ones more to carry).
// Counters per case (off, on, queue), averaged over the sales:
//   <case>_wall_us      press of pay to sale booked and basket cleared
//   <case>_thread_us    the till thread's processor time over the same span
//   <case>_settled_us   the thread's processor time until the diagnostics
//                       work the sale set off has ended too (events stored
//                       and the upload back), the whole cost of the event
// Before each sale the previous one's diagnostics work has ended.
void BM_TillSaleSideBySide(benchmark::State& state) {
  TillWorld& w = tillWorld();
  static int press = 100000;
  struct Totals {
    double wall = 0;
    double thread = 0;
    double settled = 0;
    int sales = 0;
  };
  Totals totals[3];
  int round = 0;
  bool failed = false;
  for (auto _ : state) {
    for (int k = 0; k < 3 && !failed; ++k) {
      const int mode = (round + k) % 3;
      w.diagnostics(mode);
      if (!w.fillBasket()) {
        state.SkipWithError("the basket did not load");
        failed = true;
        break;
      }
      const int booked = w.ledger->bookedCount();
      oklavo::PaymentRequest request{.paymentType = oklavo::PaymentType::cash,
                                     .totalAmount = w.basket->state().totalAmount(),
                                     .cashAmount = w.basket->state().totalAmount(),
                                     .changeAmount = 0.0};
      bool finished = false;
      bool started = false;
      QElapsedTimer wall;
      const std::int64_t cpuBefore = threadCpuMicroseconds();
      wall.start();
      oklavo::ProjectLogger::error(oklavo::lcBasket(), QStringLiteral("[INSTRUMENTATION] OdemeAlButton: click #") +
                                                           QString::number(++press) + QStringLiteral(" at ") +
                                                           QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
      oklavo::bench::runToEnd(pay(w.payments, request, &finished, &started));
      const bool done = TillWorld::runUntil(
          [&] { return finished && w.ledger->bookedCount() > booked && w.basket->state().items.empty(); }, 20'000);
      const double wallUs = double(wall.nsecsElapsed()) / 1000.0;
      const std::int64_t cpuBooked = threadCpuMicroseconds();
      const bool settled = TillWorld::runUntil([&] { return w.settled(mode); }, 20'000);
      const std::int64_t cpuSettled = threadCpuMicroseconds();
      if (!done || !started || !settled) {
        state.SkipWithError("the sale was not booked");
        failed = true;
        break;
      }
      Totals& t = totals[mode];
      t.wall += wallUs;
      t.thread += double(cpuBooked - cpuBefore);
      t.settled += double(cpuSettled - cpuBefore);
      t.sales += 1;
    }
    ++round;
  }
  w.diagnostics(0);
  const char* names[] = {"off", "on", "queue"};
  for (int mode = 0; mode < 3; ++mode) {
    const Totals& t = totals[mode];
    if (t.sales == 0) continue;
    const std::string name = names[mode];
    state.counters[name + "_wall_us"] = t.wall / t.sales;
    state.counters[name + "_thread_us"] = t.thread / t.sales;
    state.counters[name + "_settled_us"] = t.settled / t.sales;
  }
}
BENCHMARK(BM_TillSaleSideBySide)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
