/*
 * Connects to nothing itself: control methods note their call in a list or a counter, and only
 * start, forgetSaved and the test's setters change state. Status and active master are separate
 * fields. setStatus stores and emits, while setActive changes the id silently, so a test that
 * needs the two to agree sets both.
 */
#pragma once
// The master link as the pairing flow and the link panel see it, for their
// tests: saved masters come from the real pairing store, and the test sets
// the status. It counts what it was asked to do.

#include <QCoroTask>
#include <QString>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/till_link/slave/slave_link_control.h"
#include "core/till_link/slave/slave_pairing_store.h"

namespace oklavo::testing {

class FakeSlaveLink final : public SlaveLinkControl {
 public:
  explicit FakeSlaveLink(std::shared_ptr<SlavePairingStore> store) : store_(std::move(store)) {}

  SlaveLinkStatus status() const override { return status_; }
  relay::RelayStream<SlaveLinkStatus>& statuses() override { return statuses_; }
  std::optional<QString> activeMasterId() const override { return active_; }
  QCoro::Task<std::vector<SlavePairingRecord>> savedPairings() override {
    std::vector<SlavePairingRecord> records = co_await store_->loadAll();
    // Latest seen first. A record without lastSeenAt counts as the epoch, so it sorts behind later
    // dates, and equal times keep the store's order because the sort is stable.
    std::stable_sort(records.begin(), records.end(), [](const SlavePairingRecord& a, const SlavePairingRecord& b) {
      const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0);
      return a.lastSeenAt.value_or(epoch) > b.lastSeenAt.value_or(epoch);
    });
    co_return records;
  }
  QCoro::Task<void> start() override {
    ++starts;
    // With failStarts at 2, two calls throw before the store is read, leaving status and active id
    // untouched, and the third goes through. starts counts the failed calls too.
    if (failStarts > 0) {
      --failStarts;
      throw std::runtime_error("start failed");
    }
    const auto pairing = co_await store_->load();
    active_ = pairing ? std::optional<QString>(pairing->record.masterId) : std::nullopt;
    setStatus(pairing ? startStatus : SlaveLinkStatus::unpaired);
  }
  QCoro::Task<void> connect() override {
    calls.push_back(QStringLiteral("connect"));
    co_return;
  }
  QCoro::Task<void> disconnect() override {
    calls.push_back(QStringLiteral("disconnect"));
    co_return;
  }
  QCoro::Task<void> switchTo(QString masterId) override {
    calls.push_back(QStringLiteral("switchTo ") + masterId);
    co_return;
  }
  QCoro::Task<void> forgetSaved(QString masterId) override {
    calls.push_back(QStringLiteral("forget ") + masterId);
    // Forgetting a master other than the active one leaves status and active id alone.
    const bool wasActive = active_ == masterId;
    co_await store_->remove(masterId);
    if (wasActive) {
      active_.reset();
      setStatus(SlaveLinkStatus::unpaired);
    }
  }
  void pairingFlowStarted() override { ++flowsRunning; }
  // An end without a matching start stays at 0 instead of going negative.
  void pairingFlowEnded() override { flowsRunning = std::max(0, flowsRunning - 1); }

  void setStatus(SlaveLinkStatus next) {
    if (next == status_) return;
    // Stored before emitting, so a listener that calls status() already sees the new value.
    status_ = next;
    statuses_.emit(next);
  }
  void setActive(std::optional<QString> masterId) { active_ = std::move(masterId); }

  int starts = 0;
  int failStarts = 0;
  int flowsRunning = 0;
  // The status a start with a pairing reaches.
  SlaveLinkStatus startStatus = SlaveLinkStatus::connected;
  std::vector<QString> calls;

 private:
  std::shared_ptr<SlavePairingStore> store_;
  SlaveLinkStatus status_ = SlaveLinkStatus::unpaired;
  std::optional<QString> active_;
  relay::RelayStream<SlaveLinkStatus> statuses_;
};

}  // namespace oklavo::testing
