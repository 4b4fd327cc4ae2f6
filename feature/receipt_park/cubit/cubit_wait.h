#pragma once
// Waiting for a state holder to reach a condition, with an upper bound on
// the waiting time (read from a timer source, so tests move it forward).

#include <QCoroTask>
#include <chrono>
#include <functional>

#include "core/utils/base_cubit.h"
#include "core/utils/clock.h"

namespace oklavo::receipt_park {

// True as soon as `reached()` holds (checked now and after every state the
// cubit publishes); false when `limit` passes first or the cubit goes away.
QCoro::Task<bool> waitForCubit(CubitCore& cubit, std::function<bool()> reached, TimerSource& timers,
                               std::chrono::milliseconds limit);

}  // namespace oklavo::receipt_park
