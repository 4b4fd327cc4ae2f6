#pragma once
// The link panel's mirror of its own pairing flow: the flow's state and the
// whole seconds the shown QR has left, ticked once a second. Closing it
// disposes the flow, which stops any pairing.

#include <memory>

#include "core/till_link/slave/slave_pairing_flow.h"
#include "core/utils/base_cubit.h"
#include "core/utils/clock.h"

namespace oklavo {

struct SlavePairingCubitState {
  SlavePairingState pairing = SlavePairingIdle{};
  int remainingSeconds = 0;
  bool operator==(const SlavePairingCubitState&) const = default;
};

class SlavePairingCubit final : public BaseCubit<SlavePairingCubitState> {
  Q_OBJECT

 public:
  SlavePairingCubit(std::shared_ptr<SlavePairingFlow> flow, Clock* clock = nullptr, TimerSource* timers = nullptr);
  ~SlavePairingCubit() override;

  void initialize();
  void startPairing();

 protected:
  void onClose() override;

 private:
  void onState(const SlavePairingState& state);
  int remaining(const SlavePairingState& state) const;

  std::shared_ptr<SlavePairingFlow> flow_;
  Clock& clock_;
  TimerSource& timers_;
  std::unique_ptr<EventSubscription> states_;
  TimerHandle tick_;
  std::vector<QCoro::Task<void>> running_;
};

}  // namespace oklavo
