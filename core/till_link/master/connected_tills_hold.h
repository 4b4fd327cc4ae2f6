#pragma once
// The master's "cut the link now" for every till connected to it, shared by
// the instant disconnect button and the account menu: each connected till is
// put on hold in turn (sent DISCONNECT, its session closed, refused until it
// asks to resume).

#include <QCoroTask>
#include <memory>

namespace oklavo {

class LocalMasterServer;

// The running master's active session server when the master runtime is
// registered; null otherwise.
std::shared_ptr<LocalMasterServer> registeredActiveMasterServer();

// Holds each till connected to `server` now, one after the other, after one
// log line naming them. Null does nothing.
QCoro::Task<void> holdConnectedTills(std::shared_ptr<LocalMasterServer> server);

}  // namespace oklavo
