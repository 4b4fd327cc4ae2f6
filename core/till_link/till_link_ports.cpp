/*
 * Sorts sales requests by type and builds the event that reports a failed one. Type names are
 * compared exactly, letter case included.
 */
#include "core/till_link/till_link_ports.h"

#include "core/hub/hub_messages.h"
#include "core/model/json_read.h"
#include "l10n/hub_texts_tr.h"

namespace oklavo {

namespace {

// The request's member under the key, or its PascalCase twin, as text.
QString memberText(const Json& payload, const char* key) {
  // A payload that is no object, a missing member and a null one all give empty text, so a failure
  // event can be built even from a malformed request.
  if (!payload.is_object()) return {};
  const Json* value = hub::camelOrPascal(payload, key, false);
  return value && !value->is_null() ? jsonread::textForm(*value) : QString();
}

}  // namespace

bool SalesRequestPolicy::isSideEffecting(const QString& type) {
  return type == QLatin1String("CancelSale") || type == QLatin1String("SelectSuspendedSale") ||
         type == QLatin1String("CancelSuspendedSale");
}

SalesRelayMessage SalesRequestPolicy::failureEvent(const SalesRelayMessage& request) {
  if (request.type == QLatin1String("CancelSale")) {
    // A bare sale reference names no member: the empty text.
    return {QStringLiteral("CommittedCancelSale"),
            Json{{"saleId", memberText(request.payload, "saleRefId").toStdString()}, {"isSuccess", false}}};
  }
  if (request.type == QLatin1String("CancelSuspendedSale")) {
    return {QStringLiteral("CommittedCancelSuspendedSale"),
            Json{{"saleId", memberText(request.payload, "saleId").toStdString()}, {"isSuccess", false}}};
  }
  // Other types, SelectSuspendedSale and unknown ones included, end here and carry an error text,
  // not a sale id.
  return {QStringLiteral("SaleSuspended"), Json{{"error", hub_texts::relayedResultUnverified().toStdString()}}};
}

}  // namespace oklavo
