/*
 * Converts recorded payment events to JSON for upload and to readable text, and maps providers and
 * stages to and from their names. Both toJson() methods write through constexpr field tables,
 * whose converters reuse the same name functions as toString(). A renamed provider or stage
 * therefore changes the JSON, the text and the stage lookup together, but the provider lookup
 * holds its own literals.
 */
#include "core/pos_intent/pos_intent_event.h"

#include <nlohmann/json.hpp>

#include "core/model/json_read.h"
#include "core/model/text_form.h"
#include "core/model/wire_fields.h"

namespace oklavo {

QString posIntentProviderName(PosIntentProvider provider) {
  // Every value other than pavo is named "tesvo", so a third provider would need its own branch
  // here.
  return provider == PosIntentProvider::pavo ? QStringLiteral("pavo") : QStringLiteral("tesvo");
}

QString posIntentStageName(PosIntentStage stage) {
  switch (stage) {
    case PosIntentStage::sent:
      return QStringLiteral("sent");
    case PosIntentStage::received:
      return QStringLiteral("received");
    case PosIntentStage::timeout:
      return QStringLiteral("timeout");
    case PosIntentStage::error:
      return QStringLiteral("error");
  }
  return {};
}

std::optional<PosIntentProvider> posIntentProviderFromName(const QString& name) {
  // Matching is exact and case-sensitive: "pavo" is found, "Pavo" gives nullopt.
  if (name == QLatin1String("pavo")) return PosIntentProvider::pavo;
  if (name == QLatin1String("tesvo")) return PosIntentProvider::tesvo;
  return std::nullopt;
}

std::optional<PosIntentStage> posIntentStageFromName(const QString& name) {
  // Compares against posIntentStageName(), so the spellings live in one place. A new stage must
  // also join this list, or its name would give nullopt.
  for (PosIntentStage s : {PosIntentStage::sent, PosIntentStage::received, PosIntentStage::timeout, PosIntentStage::error}) {
    if (posIntentStageName(s) == name) return s;
  }
  return std::nullopt;
}

qint64 PosIntentEvent::timestampMs() const { return timestamp.toMSecsSinceEpoch(); }

namespace {

using wire::field;

Json providerJson(PosIntentProvider provider) { return basketjson::str(posIntentProviderName(provider)); }
Json stageJson(PosIntentStage stage) { return basketjson::str(posIntentStageName(stage)); }
// A time 1.5 seconds after the epoch is written as the integer 1500.
Json epochMsJson(const QDateTime& time) { return Json(std::int64_t(time.toMSecsSinceEpoch())); }

using Event = PosIntentEvent;
// The order of these entries is the key order toJson() promises. Enums and the time go through
// write-only converters, so this table serves writing, not parsing.
constexpr auto kPosIntentEvent = wire::model<Event>(
    "PosIntentEvent", field("correlationId", &Event::correlationId),
    field("provider", &Event::provider, wire::WriteOnly<providerJson>{}),
    field("stage", &Event::stage, wire::WriteOnly<stageJson>{}), field("elapsedMs", &Event::elapsedMs),
    field("timestamp", &Event::timestamp, wire::WriteOnly<epochMsJson>{}), field("action", &Event::action),
    field("responseCode", &Event::responseCode), field("errorMessage", &Event::errorMessage),
    field("saleId", &Event::saleId), field("orderNo", &Event::orderNo),
    field("requestPayload", &Event::requestPayload), field("responsePayload", &Event::responsePayload));

constexpr auto kEventsBatch = wire::model<PosIntentEventsBatchRequest>(
    "PosIntentEventsBatchRequest", field("events", &PosIntentEventsBatchRequest::events));

}  // namespace

Json PosIntentEvent::toJson() const { return kPosIntentEvent.write(*this); }

// Written by hand: the text form shows the time as an ISO date, the wire as
// epoch milliseconds.
QString PosIntentEvent::toString() const {
  return QStringLiteral("PosIntentEvent(correlationId: %1, provider: %2, stage: %3, elapsedMs: %4, timestamp: %5, "
                        "action: %6, responseCode: %7, errorMessage: %8, saleId: %9, orderNo: %10, "
                        "requestPayload: %11, responsePayload: %12)")
      .arg(correlationId, posIntentProviderName(provider), posIntentStageName(stage), QString::number(elapsedMs),
           timestamp.toString(Qt::ISODateWithMs), textForm(action), textForm(responseCode), textForm(errorMessage),
           textForm(saleId))
      .arg(textForm(orderNo), textForm(requestPayload), textForm(responsePayload));
}

Json PosIntentEventsBatchRequest::toJson() const { return kEventsBatch.write(*this); }

}  // namespace oklavo
