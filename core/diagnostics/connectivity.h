#pragma once
// The platform's connectivity information: the kinds of connection the
// device has now, and an event each time they change. A list whose every
// kind is `none` (or an empty list) means no connection at all. The process
// has one platform; test programs put a stand-in of their own in its place
// before the registry is built.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace oklavo {

enum class ConnectionKind { none, wifi, ethernet, mobile, vpn, bluetooth, other };
using ConnectionKinds = std::vector<ConnectionKind>;

// "none", "wifi", ...
QString connectionKindName(ConnectionKind kind);
// True when the list names no connection (empty, or every kind `none`).
bool hasNoConnection(const ConnectionKinds& kinds);

class ConnectivityPlatform {
 public:
  struct Listener {
    std::function<void(const ConnectionKinds&)> onChange;
    // The platform could not tell (its event stream failed).
    std::function<void()> onError;
  };

  virtual ~ConnectivityPlatform() = default;
  // The kinds the device has now; may fail.
  virtual QCoro::Task<ConnectionKinds> checkConnectivity() = 0;
  // Every event of the platform as it comes, repeats included; returns what
  // ends the subscription.
  virtual std::function<void()> listen(Listener listener) = 0;

  // The process's platform: the system's network information unless a
  // stand-in was put in its place.
  static std::shared_ptr<ConnectivityPlatform> current();
  // Null puts the system's back.
  static void setCurrent(std::shared_ptr<ConnectivityPlatform> platform);
};

// `listen` with consecutive equal lists passed on once.
std::function<void()> listenForChanges(ConnectivityPlatform& platform, ConnectivityPlatform::Listener listener);

}  // namespace oklavo
