// What a linked till's request costs the master's de-duplication as the
// number of requests it remembers grows: the database holds N finished
// payment records (one day's worth on a busy master is well below 100,000).
//
// BM_NewPaymentRequest/N    a new payment request through the de-duplicator:
//                           the pending record inserted, the action run, the
//                           result written (two durable writes)
// BM_RepeatLookup/N         the database side of a repeat after a restart:
//                           the insert that finds the record there, then the
//                           read of its stored result
// BM_RepeatFromMemory/N     a repeat within the memory window
//
// The cost should not depend on N (look-ups go by the primary key).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

#include "core/till_link/link_payload_records.h"
#include "core/till_link/master/local_network_database.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/master/request_record_store.h"
#include "core/utils/clock.h"

namespace oklavo {
namespace {

const QString kDevice = QStringLiteral("slave-1");
const QString kKind = QStringLiteral("payment");

// A task that finishes without waiting for the event loop, run to its end.
template <typename T>
T runNow(QCoro::Task<T> task) {
  std::optional<T> out;
  [](QCoro::Task<T> t, std::optional<T>& into) -> QCoro::Task<void> { into = co_await std::move(t); }(std::move(task),
                                                                                                      out);
  while (!out) QCoreApplication::processEvents();
  return *out;
}

struct Filled {
  explicit Filled(int count) {
    database = std::make_shared<LocalNetworkDatabase>(dir.filePath(LocalNetworkDatabase::kFileName));
    store = std::make_shared<SqliteRequestRecordStore>(database);
    const QString result = QString::fromStdString(
        PaymentResultPayload{PaymentOutcome::completed, QStringLiteral("ok"), true}.toJson().dump());
    const qint64 now = systemClock().now().toMSecsSinceEpoch();
    database->transaction([&](sqlite3* db) {
      sqlite::Statement insert(db,
                               "INSERT INTO request_records (kind, device_id, request_id, created_at, result_json) "
                               "VALUES (?,?,?,?,?)");
      for (int i = 0; i < count; ++i) {
        insert.bind(1, kKind);
        insert.bind(2, kDevice);
        insert.bind(3, QStringLiteral("old-%1").arg(i));
        insert.bind(4, now);
        insert.bind(5, result);
        insert.step();
        insert.reset();
      }
    });
    dedup = std::make_shared<MasterRequestDeduplicator>(store);
  }

  QCoro::Task<PaymentResultPayload> pay(const QString& requestId) {
    return dedup->run<PaymentResultPayload>(
        [](const PaymentResultPayload&) { return true; },
        []() -> QCoro::Task<PaymentResultPayload> {
          co_return PaymentResultPayload{PaymentOutcome::completed, QStringLiteral("ok"), true};
        },
        kDevice, kKind, requestId,
        MasterRequestDeduplicator::Persistence<PaymentResultPayload>{
            [](const PaymentResultPayload& r) { return r.toJson(); },
            [](const Json& j) { return PaymentResultPayload::tryParse(j); },
            PaymentResultPayload{PaymentOutcome::failed, QStringLiteral("request_state_unknown"), false}});
  }

  QTemporaryDir dir;
  std::shared_ptr<LocalNetworkDatabase> database;
  std::shared_ptr<SqliteRequestRecordStore> store;
  std::shared_ptr<MasterRequestDeduplicator> dedup;
};

void BM_NewPaymentRequest(benchmark::State& state) {
  Filled filled(int(state.range(0)));
  (void)runNow(filled.pay(QStringLiteral("warm-up")));  // the first run prunes
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(runNow(filled.pay(QStringLiteral("new-%1").arg(i++))));
}

void BM_RepeatLookup(benchmark::State& state) {
  const int count = int(state.range(0));
  Filled filled(count);
  const QDateTime now = systemClock().now();
  int i = 0;
  for (auto _ : state) {
    const QString id = QStringLiteral("old-%1").arg((i++ * 7919) % count);
    benchmark::DoNotOptimize(runNow(filled.store->tryBegin(kKind, kDevice, id, now)));
    benchmark::DoNotOptimize(runNow(filled.store->find(kKind, kDevice, id)));
  }
}

void BM_RepeatFromMemory(benchmark::State& state) {
  Filled filled(int(state.range(0)));
  (void)runNow(filled.pay(QStringLiteral("kept")));
  for (auto _ : state) benchmark::DoNotOptimize(runNow(filled.pay(QStringLiteral("kept"))));
}

BENCHMARK(BM_NewPaymentRequest)->Arg(10)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepeatLookup)->Arg(10)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepeatFromMemory)->Arg(10)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace oklavo
