#pragma once
// One recorded call to a payment terminal app or the partner payment app, or
// one noteworthy payment decision: what the till asked, what came back and
// how long it took. Events are queued locally and uploaded in batches.

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "core/model/read_only_list.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

enum class PosIntentProvider { pavo, tesvo };
enum class PosIntentStage { sent, received, timeout, error };

QString posIntentProviderName(PosIntentProvider provider);
QString posIntentStageName(PosIntentStage stage);
std::optional<PosIntentProvider> posIntentProviderFromName(const QString& name);
std::optional<PosIntentStage> posIntentStageFromName(const QString& name);

struct PosIntentEvent {
  QString correlationId;
  PosIntentProvider provider = PosIntentProvider::pavo;
  PosIntentStage stage = PosIntentStage::sent;
  qint64 elapsedMs = 0;
  QDateTime timestamp;
  std::optional<QString> action;
  std::optional<QString> responseCode;
  std::optional<QString> errorMessage;
  std::optional<QString> saleId;
  std::optional<QString> orderNo;
  std::optional<QString> requestPayload;
  std::optional<QString> responsePayload;

  // All twelve keys in field order, nulls included; the time as epoch milliseconds.
  Json toJson() const;
  // "PosIntentEvent(correlationId: ..., provider: ..., ...)".
  QString toString() const;
  // Milliseconds since the epoch, floored.
  qint64 timestampMs() const;
  bool operator==(const PosIntentEvent&) const = default;
};

struct PosIntentQueuedEvent {
  qint64 id = 0;
  PosIntentEvent event;
  bool operator==(const PosIntentQueuedEvent&) const = default;
};

struct PosIntentEventsBatchRequest {
  ReadOnlyList<PosIntentEvent> events;
  // {"events": [...]}.
  Json toJson() const;
  bool operator==(const PosIntentEventsBatchRequest&) const = default;
};

}  // namespace oklavo
