/*
 * Passes each state of the pairing flow on with its remaining seconds, and while the state is
 * waiting, a timer emits it again with a new count. Call initialize before startPairing, or the
 * first states go unheard.
 */
#include "feature/link_slave/cubit/slave_pairing_cubit.h"

namespace oklavo {

SlavePairingCubit::SlavePairingCubit(std::shared_ptr<SlavePairingFlow> flow, Clock* clock, TimerSource* timers)
    : BaseCubit(SlavePairingCubitState{}), flow_(std::move(flow)), clock_(clockOr(clock)), timers_(timersOr(timers)) {}

SlavePairingCubit::~SlavePairingCubit() {
  tick_.cancel();
  states_.reset();
  // Covers a holder destroyed without being closed; after a close, the flow is disposed a second
  // time here.
  if (flow_) flow_->dispose();
}

void SlavePairingCubit::initialize() {
  states_.reset();
  states_ = flow_->states().listen([this](const SlavePairingState& state) { onState(state); });
}

void SlavePairingCubit::startPairing() {
  std::erase_if(running_, [](const QCoro::Task<void>& t) { return t.isReady(); });
  running_.push_back(flow_->start());
}

void SlavePairingCubit::onState(const SlavePairingState& state) {
  // Cancelled first, so a countdown never outlives the waiting state that began it.
  tick_.cancel();
  emit(SlavePairingCubitState{state, remaining(state)});
  if (std::holds_alternative<SlavePairingWaiting>(state)) {
    tick_ = timers_.repeating(1000, [this] {
      const SlavePairingState current = this->state().pairing;
      emit(SlavePairingCubitState{current, remaining(current)});
    });
  }
}

int SlavePairingCubit::remaining(const SlavePairingState& state) const {
  const auto* waiting = std::get_if<SlavePairingWaiting>(&state);
  if (!waiting) return 0;
  // Rounds down: 2999 ms shows 2 and 999 ms shows 0. Reaching 0 does not end the waiting here;
  // only a new flow state does.
  const qint64 ms = clock_.now().msecsTo(waiting->expiresAt);
  return ms <= 0 ? 0 : int(ms / 1000);
}

void SlavePairingCubit::onClose() {
  tick_.cancel();
  states_.reset();
  flow_->dispose();
}

}  // namespace oklavo

#include "moc_slave_pairing_cubit.cpp"
