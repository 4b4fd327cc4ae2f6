#pragma once
// Turns the system's connectivity changes and the app's returns to the
// foreground into a calm stream of signals that the network path may have
// changed. A loss of all connectivity is only counted (and marks the next
// signal suspect); a gain or a resume becomes the pending signal, and the
// pending signal is emitted 300 ms after the first gain of a quiet period
// (later gains inside the window replace it without extending it).

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "core/utils/clock.h"

namespace oklavo {

enum class NetworkPathSource { connectivityChange, appResume };

struct NetworkPathSignal {
  NetworkPathSource source = NetworkPathSource::connectivityChange;
  int epoch = 0;
  bool suspect = false;
  std::optional<QString> networkId;
  std::optional<QString> transport;
};

class NetworkPathMonitor : public QObject {
  Q_OBJECT
 public:
  // Subscribes `onChange` to the platform's connectivity (true: some
  // connectivity, false: none); returns what cancels the subscription.
  using ConnectivitySource = std::function<std::function<void()>(std::function<void(bool connected)> onChange)>;

  static constexpr qint64 kMergeWindowMs = 300;

  // The platform's network information as a connectivity source, and its
  // current answer (true when it cannot tell).
  static ConnectivitySource platformSource();
  static bool platformHasConnection();

  // The platform's network information when no source is given.
  explicit NetworkPathMonitor(ConnectivitySource source = {}, TimerSource* timers = nullptr, QObject* parent = nullptr);
  ~NetworkPathMonitor() override;

  void start();
  void stop();
  void notifyResumed() { gain(NetworkPathSource::appResume); }
  bool isStarted() const { return static_cast<bool>(cancel_); }

  Q_SIGNAL void pathSignal(oklavo::NetworkPathSignal signal);

 private:
  void onConnectivity(bool connected);
  void gain(NetworkPathSource source);

  ConnectivitySource source_;
  TimerSource& timers_;
  std::function<void()> cancel_;
  std::optional<bool> last_;
  std::optional<NetworkPathSignal> pending_;
  TimerHandle mergeTimer_;
  int epoch_ = 0;
  bool lossSeen_ = false;
};

}  // namespace oklavo
