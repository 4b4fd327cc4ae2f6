#pragma once
// The state of the linked till's link to its master, as the rest of the
// program sees it. The names are also the words of log lines.

#include <QString>

namespace oklavo {

enum class SlaveLinkStatus {
  unpaired,            // no active pairing
  connecting,          // resolving the master, connecting, or waiting to retry
  connected,           // a session is authenticated
  masterNotFound,      // the master was found neither on the LAN nor through the relay
  removed,             // the master removed this till; the pairing was dropped
  disconnectedByUser,  // the user disconnected; the link waits for a wake
};

inline QString slaveLinkStatusName(SlaveLinkStatus status) {
  switch (status) {
    case SlaveLinkStatus::unpaired: return QStringLiteral("unpaired");
    case SlaveLinkStatus::connecting: return QStringLiteral("connecting");
    case SlaveLinkStatus::connected: return QStringLiteral("connected");
    case SlaveLinkStatus::masterNotFound: return QStringLiteral("masterNotFound");
    case SlaveLinkStatus::removed: return QStringLiteral("removed");
    case SlaveLinkStatus::disconnectedByUser: return QStringLiteral("disconnectedByUser");
  }
  return QStringLiteral("unpaired");
}

}  // namespace oklavo
