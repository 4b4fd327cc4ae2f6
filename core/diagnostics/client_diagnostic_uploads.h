#pragma once
// The client-diagnostics intake and its upload. `QueuedClientDiagnosticLogger`
// turns reports into events, stores them in the queue (repeats of an
// application error within 60 s are only counted, then summarised in one
// event) and starts uploads: at once for a logout and every application
// error, else once 10 events are pending. A report costs its caller no disk
// work: the events of one turn of the event loop are held in memory and
// stored at the next turn, all in one transaction (an event is durable from
// that commit on); a flush, a settle before an upload and the logger's end
// store what is held at once. `flush` uploads the 50 oldest
// pending events in one request; a batch the back-end refuses is halved
// until the event it refuses stands alone and is set aside as dead. Every
// event carries the device serial: one that is not known yet is looked up
// before the event is stored (and remembered for the process, so the events
// held when a registry is reset keep it); an event is never stored or sent
// without it (a row of an older version without one is sent with it). One
// upload runs at a time. `ClientDiagnosticFlushCoordinator` flushes at start,
// every 30 s and when the application goes to the background, and purges
// events older than 7 days. Nothing here throws to a caller or makes the
// till wait.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/diagnostics/client_diagnostic_logger.h"
#include "core/diagnostics/client_diagnostic_queue.h"
#include "core/utils/clock.h"
#include "core/utils/upload_flush_coordinator.h"

namespace oklavo {

class RestClient;

enum class ClientDiagnosticSendOutcome { delivered, retryable, rejected };

struct ClientDiagnosticSendResult {
  ClientDiagnosticSendOutcome outcome = ClientDiagnosticSendOutcome::retryable;
  std::optional<int> statusCode;
  bool operator==(const ClientDiagnosticSendResult&) const = default;
};

class ClientDiagnosticSender {
 public:
  virtual ~ClientDiagnosticSender() = default;
  // Never fails: a failure is a retryable result.
  virtual QCoro::Task<ClientDiagnosticSendResult> sendBatch(std::vector<ClientDiagnosticEvent> events) = 0;
  // 200, 201, 204 delivered; 400-499 but 401, 408, 429 rejected; the rest
  // (none, other 2xx, 3xx, 401, 408, 429, 5xx) retryable.
  static ClientDiagnosticSendResult classifyStatusCode(std::optional<int> status);
};

class HttpClientDiagnosticSender : public ClientDiagnosticSender {
 public:
  explicit HttpClientDiagnosticSender(std::shared_ptr<RestClient> client) : client_(std::move(client)) {}
  QCoro::Task<ClientDiagnosticSendResult> sendBatch(std::vector<ClientDiagnosticEvent> events) override;

 private:
  std::shared_ptr<RestClient> client_;
};

class QueuedClientDiagnosticLogger : public ClientDiagnosticLogger,
                                     public ScheduledUploader,
                                     public std::enable_shared_from_this<QueuedClientDiagnosticLogger> {
 public:
  static constexpr int kFlushAtPending = 10;
  static constexpr int kMaxReasonChars = 500;
  static constexpr int kMaxStackTraceChars = 4000;
  static constexpr int kFingerprintChars = 120;
  static constexpr int kMaxDedupEntries = 50;
  static constexpr qint64 kDedupWindowMs = 60 * 1000;
  static constexpr qint64 kMaxElapsedMs = 300000;
  static constexpr int kMaxTraceLines = 8;
  static constexpr int kMaxForeignTraceLines = 3;
  static constexpr std::chrono::hours kKeepFor{24 * 7};
  // Events held for the next turn past this many are dropped (a caller
  // logging in a loop cannot fill the memory).
  static constexpr int kMaxHeldEvents = 1000;

  using DeviceSerial = std::function<QCoro::Task<QString>()>;

  QueuedClientDiagnosticLogger(std::shared_ptr<ClientDiagnosticQueue> queue,
                               std::shared_ptr<ClientDiagnosticSender> sender, DeviceSerial deviceSerial,
                               Clock* clock = nullptr);
  ~QueuedClientDiagnosticLogger() override;

  void log(const QString& reason, ClientDiagnosticStage stage, qint64 elapsedMs = 0) override;
  void logError(const QString& message, const std::optional<QString>& stackTrace) override;
  // Closes every de-duplication window quiet for 60 s or more.
  void flushDedupWindow();
  void settleHeldEvents() override;
  // One upload pass; returns at once while another runs.
  QCoro::Task<void> flush() override;
  QCoro::Task<void> purgeOldEvents() override;

  bool isFlushing() const { return flushing_; }
  // Events reported but not yet handed to the queue.
  int heldCount() const { return int(held_.size()); }
  // The device serial the events of this profile carry; empty until read.
  static QString knownDeviceId();
  static void forgetKnownDeviceIdForTesting();

  // At most 8 non-blank lines: the frames of our own code first, then up to
  // 3 others, each in trace order.
  static std::optional<QString> condenseStackTrace(const std::optional<QString>& trace);

 private:
  struct DedupEntry {
    QString reason;
    qint64 lastMs = 0;
    int count = 1;
  };
  struct Pending {
    ClientActivityType type;
    ClientDiagnosticStage stage;
    qint64 elapsedMs;
    std::optional<QString> reason;
    std::optional<QString> stackTrace;
    int count;
    QDateTime timestamp;
    // The device the event belongs to, when known as it was reported.
    QString deviceId;
  };

  void store(Pending pending);
  // Hands what is held to the queue now.
  void storeHeld();
  // The events of `held`, each with the device id it was reported under, or
  // else `deviceId`; those still without one are left in `held`.
  static std::vector<ClientDiagnosticEvent> eventsOf(std::vector<Pending>& held, const QString& deviceId);
  static ClientDiagnosticEvent eventOf(Pending pending, const QString& deviceId);
  // All of `held`, without a device id yet.
  static std::vector<ClientDiagnosticEvent> eventsWithout(std::vector<Pending> held);
  // The device serial, remembered for the whole process once read; empty
  // when it cannot be read.
  static QCoro::Task<QString> resolveDeviceId(const DeviceSerial& serial);
  void startResolvingDeviceId();
  static QCoro::Task<void> storeSafely(std::shared_ptr<QueuedClientDiagnosticLogger> self, std::vector<Pending> held,
                                       bool startUpload);
  static QCoro::Task<void> runFlush(std::shared_ptr<QueuedClientDiagnosticLogger> self);
  QCoro::Task<bool> deliver(std::vector<ClientDiagnosticQueuedEvent> events);
  void closeExpired(qint64 nowMs);
  void closeWindow(const DedupEntry& entry);

  std::shared_ptr<ClientDiagnosticQueue> queue_;
  std::shared_ptr<ClientDiagnosticSender> sender_;
  DeviceSerial deviceSerial_;
  Clock* clock_;
  bool flushing_ = false;
  std::vector<Pending> held_;
  bool storeScheduled_ = false;
  bool heldOverflowReported_ = false;
  // A serial look-up runs (started when an event comes while none is known).
  bool resolvingDeviceId_ = false;
  // Insertion order: the fingerprints in the order their entries came.
  std::vector<uint> order_;
  std::map<uint, DedupEntry> entries_;
};

// Flushes at start, every 30 s (closing quiet de-duplication windows first)
// and when the application goes to the background; purges hourly.
class ClientDiagnosticFlushCoordinator : public UploadFlushCoordinator {
 public:
  static constexpr std::chrono::seconds kFlushPeriod{30};
  static constexpr std::chrono::seconds kPurgePeriod{3600};
  // The logger of the registry of the moment (none: that step is skipped);
  // the coordinator lives for the whole process, across registry resets.
  using LoggerSource = std::function<std::shared_ptr<QueuedClientDiagnosticLogger>()>;

  explicit ClientDiagnosticFlushCoordinator(LoggerSource source, TimerSource* timers = nullptr)
      : UploadFlushCoordinator({kFlushPeriod, kPurgePeriod},
                               [source = std::move(source)]() -> std::shared_ptr<ScheduledUploader> { return source(); },
                               timers) {}
};

}  // namespace oklavo
