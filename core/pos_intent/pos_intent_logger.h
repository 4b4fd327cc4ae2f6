#pragma once
// Records POS-intent events and uploads them. `log` stores an event (card
// and identity data masked first) and returns at once; answers of stage
// timeout or error, and every tenth pending answer, start an upload.
// Nothing here throws to a caller or makes a payment wait.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/pos_intent/pos_intent_queue.h"
#include "core/utils/clock.h"
#include "core/utils/json_fwd.h"
#include "core/utils/upload_flush_coordinator.h"

namespace oklavo {

class RestClient;

class PosIntentSender {
 public:
  virtual ~PosIntentSender() = default;
  // True when the back-end took the batch.
  virtual QCoro::Task<bool> sendBatch(std::vector<PosIntentEvent> events) = 0;
};

// Uploads through `RestClient::sendPosIntentEvents`; a reply of status 200,
// 201 or 204 is taken, anything else (a failure included) is not.
class HttpPosIntentSender : public PosIntentSender {
 public:
  explicit HttpPosIntentSender(std::shared_ptr<RestClient> client) : client_(std::move(client)) {}
  QCoro::Task<bool> sendBatch(std::vector<PosIntentEvent> events) override;

 private:
  std::shared_ptr<RestClient> client_;
};

class PosIntentLogger : public ScheduledUploader, public std::enable_shared_from_this<PosIntentLogger> {
 public:
  static constexpr int kFlushAtPending = 10;
  static constexpr std::chrono::hours kKeepFor{24 * 7};

  // `correlationId`: the current basket's correlation id, for decisions.
  PosIntentLogger(std::shared_ptr<PosIntentQueue> queue, std::shared_ptr<PosIntentSender> sender,
                  std::function<std::optional<QString>()> correlationId = {}, Clock* clock = nullptr);

  void log(PosIntentEvent event);
  // Uploads what is pending; callers during a run share it (one more pass).
  QCoro::Task<void> flush() override;
  QCoro::Task<void> purgeOldEvents() override;

  std::optional<QString> currentCorrelationId() const;
  QDateTime now() const { return clockOr(clock_).now(); }

  // The masked copy that is stored: payloads and messages pass the log scrubber.
  static PosIntentEvent masked(PosIntentEvent event);

 private:
  struct Running;
  static QCoro::Task<void> logSafely(std::shared_ptr<PosIntentLogger> self, PosIntentEvent event);
  static QCoro::Task<void> runFlush(std::shared_ptr<PosIntentLogger> self, std::shared_ptr<Running> running);
  QCoro::Task<void> flushOnce();

  std::shared_ptr<PosIntentQueue> queue_;
  std::shared_ptr<PosIntentSender> sender_;
  std::function<std::optional<QString>()> correlationId_;
  Clock* clock_;
  std::shared_ptr<Running> running_;
};

// Payment decisions as POS-intent events ("decision." actions).
class PosIntentDecisionLogger {
 public:
  // Details with a null value are dropped; none left: no payload. The error
  // message is cut to 500 characters. Uses the registry's logger; never fails.
  static void log(const QString& action, const std::vector<std::pair<QString, Json>>& details,
                  const std::optional<QString>& orderNo, const std::optional<QString>& saleId,
                  const std::optional<QString>& errorMessage = {}, const std::optional<QString>& responseCode = {},
                  PosIntentStage stage = PosIntentStage::error);
  // The same onto a given logger.
  static void logTo(PosIntentLogger& logger, const QString& action,
                    const std::vector<std::pair<QString, Json>>& details, const std::optional<QString>& orderNo,
                    const std::optional<QString>& saleId, const std::optional<QString>& errorMessage = {},
                    const std::optional<QString>& responseCode = {}, PosIntentStage stage = PosIntentStage::error);
};

// Uploads on a schedule: at start (after purging old events), every 180 s and
// when the application goes to the background.
class PosIntentFlushCoordinator : public UploadFlushCoordinator {
 public:
  static constexpr std::chrono::seconds kPeriod{180};
  // The logger each upload goes through, asked at every upload (none: that
  // upload is skipped).
  using LoggerSource = std::function<std::shared_ptr<PosIntentLogger>()>;

  explicit PosIntentFlushCoordinator(std::shared_ptr<PosIntentLogger> logger, TimerSource* timers = nullptr)
      : PosIntentFlushCoordinator(LoggerSource([logger = std::move(logger)] { return logger; }), timers) {}
  explicit PosIntentFlushCoordinator(LoggerSource source, TimerSource* timers = nullptr)
      : UploadFlushCoordinator({kPeriod, std::nullopt},
                               [source = std::move(source)]() -> std::shared_ptr<ScheduledUploader> { return source(); },
                               timers) {}
};

}  // namespace oklavo
