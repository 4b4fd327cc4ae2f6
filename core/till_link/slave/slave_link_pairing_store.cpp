/*
 * Passes pairing-store calls of the master link on to the wrapped `SlavePairingStore` and waits
 * for their results. Each method first copies the shared pointer into its own coroutine frame, so
 * the store stays alive until the operation ends, even if this object is destroyed while the call
 * is suspended. Nothing is cached, reordered or caught here: a failure of the store reaches the
 * caller as it is.
 */
#include "core/till_link/slave/slave_link_pairing_store.h"

#include "core/till_link/slave/slave_pairing_store.h"

namespace oklavo {

QCoro::Task<std::optional<SlavePairing>> StoredSlaveLinkPairings::load() {
  auto store = store_;
  co_return co_await store->load();
}
QCoro::Task<std::vector<SlavePairingRecord>> StoredSlaveLinkPairings::loadAll() {
  auto store = store_;
  co_return co_await store->loadAll();
}
QCoro::Task<void> StoredSlaveLinkPairings::save(SlavePairing pairing) {
  auto store = store_;
  co_await store->save(std::move(pairing));
}
QCoro::Task<void> StoredSlaveLinkPairings::saveRecord(SlavePairingRecord record) {
  auto store = store_;
  co_await store->saveRecord(std::move(record));
}
QCoro::Task<std::optional<SlavePairing>> StoredSlaveLinkPairings::activate(QString masterId) {
  auto store = store_;
  co_return co_await store->activate(std::move(masterId));
}
QCoro::Task<void> StoredSlaveLinkPairings::remove(QString masterId) {
  auto store = store_;
  co_await store->remove(std::move(masterId));
}
QCoro::Task<void> StoredSlaveLinkPairings::saveOutboundCounterFloor(qint64 floor) {
  auto store = store_;
  co_await store->saveOutboundCounterFloor(floor);
}
QCoro::Task<qint64> StoredSlaveLinkPairings::loadOutboundCounterFloor() {
  auto store = store_;
  co_return co_await store->loadOutboundCounterFloor();
}

}  // namespace oklavo
