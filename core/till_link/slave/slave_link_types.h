#pragma once
// The words of the slave link that the rest of the till sees: its status,
// the path a session runs on, and the link's time limits.

#include <QString>
#include <chrono>

#include "core/till_link/slave/slave_link_status.h"

namespace oklavo {

enum class SlaveLinkTransport { local, relay };
QString slaveLinkTransportName(SlaveLinkTransport transport);

struct SlaveLinkTimings {
  using ms = std::chrono::milliseconds;
  ms pingInterval{5000};
  ms authTimeout{10000};
  ms connectTimeout{5000};
  ms pongTimeoutLocal{4000};
  ms pongTimeoutRelay{11000};
  ms backoffBase{1000};
  ms backoffMax{30000};
  ms pairTimeout{10000};
  ms pairingPollInterval{2000};
  ms pairingQrLifetime{120000};
  ms localReturnInterval{20000};
  ms lossGrace{10000};
  ms lossHardLimit{130000};
  ms networkDebounce{400};
  ms wakeProbeTimeout{3000};
  ms wakePollInterval{4000};
  int maxConsecutiveRejects = 3;
};

}  // namespace oklavo
