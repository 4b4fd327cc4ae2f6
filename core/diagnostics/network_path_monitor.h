#pragma once
// Turns the system's connectivity changes and the app's returns to the
// foreground into a calm stream of signals that the network path may have
// changed. Repeats of the same list of connection kinds are not changes; a
// loss of all connectivity is only counted (and marks the next
// signal suspect); a gain or a resume becomes the pending signal, and the
// pending signal is emitted 300 ms after the first gain of a quiet period
// (later gains inside the window replace it without extending it).

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "core/diagnostics/connectivity.h"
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
  static constexpr qint64 kMergeWindowMs = 300;

  // The process's connectivity platform when none is given.
  explicit NetworkPathMonitor(std::shared_ptr<ConnectivityPlatform> platform = {}, TimerSource* timers = nullptr,
                              QObject* parent = nullptr);
  ~NetworkPathMonitor() override;

  void start();
  void stop();
  void notifyResumed() { gain(NetworkPathSource::appResume); }
  bool isStarted() const { return static_cast<bool>(cancel_); }

  Q_SIGNAL void pathSignal(oklavo::NetworkPathSignal signal);

 private:
  void onConnectivity(const ConnectionKinds& kinds);
  void gain(NetworkPathSource source);

  std::shared_ptr<ConnectivityPlatform> platform_;
  TimerSource& timers_;
  std::function<void()> cancel_;
  std::optional<NetworkPathSignal> pending_;
  TimerHandle mergeTimer_;
  int epoch_ = 0;
  bool lossSeen_ = false;
};

}  // namespace oklavo
