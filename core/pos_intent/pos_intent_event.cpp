#include "core/pos_intent/pos_intent_event.h"

#include <nlohmann/json.hpp>

#include "core/model/json_read.h"
#include "core/model/text_form.h"

namespace oklavo {

QString posIntentProviderName(PosIntentProvider provider) {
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
  if (name == QLatin1String("pavo")) return PosIntentProvider::pavo;
  if (name == QLatin1String("tesvo")) return PosIntentProvider::tesvo;
  return std::nullopt;
}

std::optional<PosIntentStage> posIntentStageFromName(const QString& name) {
  for (PosIntentStage s : {PosIntentStage::sent, PosIntentStage::received, PosIntentStage::timeout, PosIntentStage::error}) {
    if (posIntentStageName(s) == name) return s;
  }
  return std::nullopt;
}

qint64 PosIntentEvent::timestampMs() const { return timestamp.toMSecsSinceEpoch(); }

Json PosIntentEvent::toJson() const {
  Json out = Json::object();
  out["correlationId"] = correlationId.toStdString();
  out["provider"] = posIntentProviderName(provider).toStdString();
  out["stage"] = posIntentStageName(stage).toStdString();
  out["elapsedMs"] = elapsedMs;
  out["timestamp"] = timestampMs();
  out["action"] = jsonwrite::orNull(action);
  out["responseCode"] = jsonwrite::orNull(responseCode);
  out["errorMessage"] = jsonwrite::orNull(errorMessage);
  out["saleId"] = jsonwrite::orNull(saleId);
  out["orderNo"] = jsonwrite::orNull(orderNo);
  out["requestPayload"] = jsonwrite::orNull(requestPayload);
  out["responsePayload"] = jsonwrite::orNull(responsePayload);
  return out;
}

QString PosIntentEvent::toString() const {
  return QStringLiteral("PosIntentEvent(correlationId: %1, provider: %2, stage: %3, elapsedMs: %4, timestamp: %5, "
                        "action: %6, responseCode: %7, errorMessage: %8, saleId: %9, orderNo: %10, "
                        "requestPayload: %11, responsePayload: %12)")
      .arg(correlationId, posIntentProviderName(provider), posIntentStageName(stage), QString::number(elapsedMs),
           timestamp.toString(Qt::ISODateWithMs), textForm(action), textForm(responseCode), textForm(errorMessage),
           textForm(saleId))
      .arg(textForm(orderNo), textForm(requestPayload), textForm(responsePayload));
}

Json PosIntentEventsBatchRequest::toJson() const {
  Json list = Json::array();
  for (const PosIntentEvent& e : events) list.push_back(e.toJson());
  Json out = Json::object();
  out["events"] = std::move(list);
  return out;
}

}  // namespace oklavo
