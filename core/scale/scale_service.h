#pragma once
// The one link between the till and its weighing scale. Opens the link with a
// scale profile through the transport of the device's kind, runs every
// received byte through the pipeline (frames, parser, stability), publishes
// the status, the frames and the readings, polls scales that answer only when
// asked, and reconnects a lost link after 1 s, 2 s, 5 s, then every 10 s.
//
// Every attempt, `disconnect` and `dispose` advance a generation; an attempt
// that finds after a wait that the generation has moved on stops without
// publishing anything.

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/cache/scale_profile_cache.h"
#include "core/scale/scale_frame.h"
#include "core/scale/scale_parser.h"
#include "core/scale/scale_stability.h"
#include "core/scale/scale_state.h"
#include "core/scale/scale_transport.h"
#include "core/utils/clock.h"

namespace oklavo {

namespace ScaleDeviceMatcher {
// The listed device that is the stored one: for tcp the first of its kind;
// otherwise by serial number, then vendor and product id, then port name.
std::optional<ScaleDeviceInfo> match(const ScaleDeviceRef& stored, const std::vector<ScaleDeviceInfo>& listed);
}  // namespace ScaleDeviceMatcher

// Emits `changed` for every device event of any platform kind while it lives.
class ScaleDeviceWatch : public QObject {
  Q_OBJECT
 public:
  ~ScaleDeviceWatch() override;
  Q_SIGNAL void changed();

 private:
  friend class ScaleService;
  std::vector<QPointer<ScaleTransport>> watched_;
};

class ScaleService : public QObject {
  Q_OBJECT

 public:
  using TransportMaker = std::function<std::unique_ptr<ScaleTransport>(ScaleTransportKind)>;
  static constexpr qint64 kReconnectDelaysMs[] = {1000, 2000, 5000, 10000};

  // `maker` builds a transport for a kind (the factory when none is given).
  ScaleService(std::vector<ScaleTransportKind> kinds, std::shared_ptr<ScaleProfileCache> cache,
               TransportMaker maker = {}, Clock* clock = nullptr, TimerSource* timers = nullptr);
  ~ScaleService() override;
  static std::shared_ptr<ScaleService> forPlatform(std::shared_ptr<ScaleProfileCache> cache);

  const ScaleConnectionStatus& status() const { return status_; }
  const std::optional<ScaleProfile>& activeProfile() const { return activeProfile_; }
  const std::optional<ScaleProfile>& connectedProfile() const { return connectedProfile_; }
  bool isDisposed() const { return disposed_; }

  // The kind's transport, made on first request; throws when it cannot be made.
  ScaleTransport& transportFor(ScaleTransportKind kind);
  QCoro::Task<std::vector<ScaleDeviceInfo>> listDevices();
  std::unique_ptr<ScaleDeviceWatch> watchDeviceChanges();

  // A connection the user asked for: a failure ends in `ScaleFailed`.
  QCoro::Task<void> connect(ScaleProfile profile);
  QCoro::Task<void> disconnect();
  // A saved profile: keeps the link when device and line settings are the same.
  QCoro::Task<void> activate(ScaleProfile profile);
  // New parsing, framing and polling on the open link.
  void updateParsing(const ScaleProfile& profile);
  // While the link is reconnecting: the next attempts go to this profile's
  // device and line settings, the first one at once (a failure keeps the
  // schedule). Does nothing in any other status.
  QCoro::Task<void> reconnectWith(ScaleProfile profile);
  // The stored profile, retried on the schedule while it fails; false when
  // none with a device is stored.
  QCoro::Task<bool> autoConnect();
  QCoro::Task<void> dispose();

  Q_SIGNAL void statusChanged(const oklavo::ScaleConnectionStatus& status);
  Q_SIGNAL void frameReceived(const oklavo::ScaleFrame& frame);
  Q_SIGNAL void readingReceived(const oklavo::ScaleReading& reading);

 private:
  struct Failure {
    ScaleConnectionFailure reason;
    std::optional<QString> detail;
  };

  QCoro::Task<void> attempt(ScaleProfile profile, bool forReconnect);
  QCoro::Task<void> tearDown();
  QCoro::Task<void> linkLost(int generation);
  void scheduleReconnect(const ScaleProfile& profile);
  void rebuildPipeline(const ScaleProfile& profile);
  void startPolling();
  void handleBytes(const QByteArray& chunk);
  void publish(ScaleConnectionStatus status);
  bool stale(int generation) const { return disposed_ || generation != generation_; }

  std::vector<ScaleTransportKind> kinds_;
  std::shared_ptr<ScaleProfileCache> cache_;
  TransportMaker maker_;
  Clock* clock_;
  TimerSource* timers_;
  std::map<ScaleTransportKind, std::unique_ptr<ScaleTransport>> transports_;

  ScaleConnectionStatus status_ = ScaleDisconnected{};
  std::optional<ScaleProfile> activeProfile_;
  std::optional<ScaleProfile> connectedProfile_;
  ScaleTransport* linkTransport_ = nullptr;
  std::shared_ptr<ScaleByteChannel> linkChannel_;
  std::vector<QMetaObject::Connection> linkSubscription_;
  TimerHandle pollTimer_;
  TimerHandle reconnectTimer_;
  std::unique_ptr<ScaleFrameDecoder> decoder_;
  std::unique_ptr<ScaleParser> parser_;
  std::unique_ptr<ScaleStabilityDetector> stability_;
  int generation_ = 0;
  int reconnectAttempts_ = 0;
  bool disposed_ = false;
};

}  // namespace oklavo
