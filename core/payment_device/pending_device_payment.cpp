/*
 * Builds, checks, stores and advances the record of a terminal payment as plain values: the
 * factories and copy methods return a new record and touch no storage. Validity is judged in one
 * place, `validationError`, which `toJson` runs before writing and both readers run after filling
 * the fields. The factories and `withLifecycle` do not run it, so a bad combination made there
 * surfaces when the record is written. Modes, lifecycles and routes pass through the name tables
 * in both directions, and a rule or field found broken here ends in `fail`, which throws.
 */
#include "core/payment_device/pending_device_payment.h"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "core/enum/positional_enum.h"
#include "core/model/json_read.h"

namespace oklavo {

namespace {

// These three tables are indexed by enum value and searched by name, so their order must follow
// the enums: `commitUnknown` is 3 and takes the fourth name. The names are the stored form;
// changing one makes existing records unreadable.
constexpr std::array<const char*, 2> kModeNames = {"standalone", "connected"};
constexpr std::array<const char*, 5> kLifecycleNames = {"deviceLaunchPending", "deviceResultUnknown",
                                                        "deviceTerminalAwaitingCommit", "commitUnknown",
                                                        "finalized"};
constexpr std::array<const char*, 4> kRouteNames = {"saleRest", "salesHub", "collectionRest", "collectionHub"};

// Marked as never returning because callers go on to dereference the value they have just checked.
[[noreturn]] void fail(const std::string& message) { throw JsonReadError(message); }

using commitread::nonEmptyString;

// An absent key and an explicit null both mean none; a value that is present still has to pass
// `nonEmptyString`.
std::optional<QString> optionalNonEmptyText(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  return nonEmptyString(json, key);
}

// A name outside the table throws with the key and the text found, rather than falling back to a
// default member.
template <typename E, std::size_t N>
E enumValue(const Json& json, const char* key, const std::array<const char*, N>& names) {
  const QString text = nonEmptyString(json, key);
  const std::optional<E> value = detail::memberByName<E>(names, text);
  if (!value) fail("Unknown " + std::string(key) + ": " + text.toStdString());
  return *value;
}

// The sign is not judged here: -5 is read and then refused by `validationError`.
double finiteNumber(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || !it->is_number() || !std::isfinite(it->get<double>())) {
    fail(std::string(key) + " must be a finite number");
  }
  return it->get<double>();
}

// Text without a zone is read as local time, the counterpart of what `pendingDateText` writes.
QDateTime dateValue(const Json& value, const char* key) {
  if (!value.is_string()) fail(std::string(key) + " must be a string");
  const QDateTime time = pendingDateFromText(QString::fromStdString(value.get<std::string>()));
  if (!time.isValid()) fail(std::string(key) + " must be a valid date");
  return time;
}

// A missing key gives the same message as a value of the wrong type; null gets it too, through
// `dateValue`.
QDateTime requiredDate(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end()) fail(std::string(key) + " must be a string");
  return dateValue(*it, key);
}

std::optional<QDateTime> optionalDate(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  return dateValue(*it, key);
}

}  // namespace

QString pendingModeName(PendingDevicePaymentMode mode) { return QLatin1String(kModeNames[std::size_t(mode)]); }
QString lifecycleName(PendingDevicePaymentLifecycle lifecycle) {
  return QLatin1String(kLifecycleNames[std::size_t(lifecycle)]);
}
QString finalizationRouteName(PaymentDeviceFinalizationRoute route) {
  return QLatin1String(kRouteNames[std::size_t(route)]);
}
std::optional<PendingDevicePaymentLifecycle> lifecycleFromName(const QString& name) {
  return detail::memberByName<PendingDevicePaymentLifecycle>(kLifecycleNames, name);
}
// Defined by exclusion: a lifecycle added to the enum counts as terminal, and so requires a
// result, unless it is listed here.
bool isTerminalLifecycle(PendingDevicePaymentLifecycle lifecycle) {
  return lifecycle != PendingDevicePaymentLifecycle::deviceLaunchPending &&
         lifecycle != PendingDevicePaymentLifecycle::deviceResultUnknown;
}
QString toString(PendingDevicePaymentLifecycle lifecycle) {
  return QStringLiteral("PendingDevicePaymentLifecycle.") + lifecycleName(lifecycle);
}
QString toString(PendingDevicePaymentMode mode) {
  return QStringLiteral("PendingDevicePaymentMode.") + pendingModeName(mode);
}
QString toString(PaymentDeviceFinalizationRoute route) {
  return QStringLiteral("PaymentDeviceFinalizationRoute.") + finalizationRouteName(route);
}

// Converts to local time first because the text carries no zone: 09:30:00.250 UTC on a till at
// UTC+3 is stored as 12:30:00.250.
QString pendingDateText(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QDateTime pendingDateFromText(const QString& text) {
  const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  return time.isValid() ? time : QDateTime::fromString(text, Qt::ISODate);
}

// A sale has no order number of its own here, so the sale id serves as both. The route follows the
// mode in the pairs that `validationError` accepts.
PendingDevicePayment PendingDevicePayment::forSale(QString saleId, double amount, QString gatewayId,
                                                   PendingDevicePaymentMode mode, QDateTime now) {
  PendingDevicePayment r;
  // Copied before the next line moves `saleId` away; in the other order the order number could
  // come out empty.
  r.orderNo = saleId;
  r.saleId = std::move(saleId);
  r.operation = QStringLiteral("sale");
  r.amount = amount;
  r.gatewayId = std::move(gatewayId);
  r.mode = mode;
  r.finalizationRoute = mode == PendingDevicePaymentMode::connected ? PaymentDeviceFinalizationRoute::salesHub
                                                                     : PaymentDeviceFinalizationRoute::saleRest;
  r.createdAt = now;
  r.updatedAt = now;
  r.lifecycle = PendingDevicePaymentLifecycle::deviceLaunchPending;
  return r;
}

// The collection id fills both `saleId` and `collectionId`, again copied before it is moved. The
// lifecycle is not set because the default, `deviceLaunchPending`, is the wanted start.
PendingDevicePayment PendingDevicePayment::forCollection(QString collectionId, QString orderNo, double amount,
                                                         QString gatewayId, PendingDevicePaymentMode mode,
                                                         QDateTime now) {
  PendingDevicePayment r;
  r.saleId = collectionId;
  r.collectionId = std::move(collectionId);
  r.operation = QStringLiteral("collection");
  r.orderNo = std::move(orderNo);
  r.amount = amount;
  r.gatewayId = std::move(gatewayId);
  r.mode = mode;
  r.finalizationRoute = mode == PendingDevicePaymentMode::connected
                            ? PaymentDeviceFinalizationRoute::collectionHub
                            : PaymentDeviceFinalizationRoute::collectionRest;
  r.createdAt = now;
  r.updatedAt = now;
  return r;
}

// The amount is not known to this factory and is stored as 0, which the validity rules allow.
// Standalone mode gives the `saleRest` route.
PendingDevicePayment PendingDevicePayment::synthetic(QString saleId, QDateTime now, QString gatewayId) {
  PendingDevicePayment r = forSale(std::move(saleId), 0, std::move(gatewayId),
                                   PendingDevicePaymentMode::standalone, now);
  // Replaces the launch state set by `forSale`: this record starts with an outcome still to be
  // found out, not with a launch to be made.
  r.lifecycle = PendingDevicePaymentLifecycle::deviceResultUnknown;
  r.isSynthetic = true;
  return r;
}

// Checks run from single fields to combinations, and the first failure is returned. `toJson` and
// both readers depend on this, so a tightened rule also refuses records already stored.
std::optional<QString> PendingDevicePayment::validationError() const {
  using Route = PaymentDeviceFinalizationRoute;
  if (saleId.isEmpty()) return QStringLiteral("saleId must not be empty");
  if (orderNo.isEmpty()) return QStringLiteral("orderNo must not be empty");
  if (!std::isfinite(amount) || amount < 0) return QStringLiteral("amount must be a finite non-negative number");
  if (gatewayId.isEmpty()) return QStringLiteral("gatewayId must not be empty");
  // Equal times pass, as in a new record, where both are the same `now`.
  if (updatedAt < createdAt) return QStringLiteral("updatedAt must not be before createdAt");
  const bool collectionRoute = finalizationRoute == Route::collectionRest || finalizationRoute == Route::collectionHub;
  if (operation == QLatin1String("collection")) {
    if (!collectionId || collectionId->isEmpty()) {
      return QStringLiteral("collectionId is required for collection operations");
    }
    if (!collectionRoute) return QStringLiteral("collection operations require collectionRest or collectionHub finalization");
  } else {
    if (operation != QLatin1String("sale")) return QStringLiteral("persisted operation must be sale or collection");
    // Even an empty `collectionId` is refused for a sale; the field has to be unset.
    if (collectionId) return QStringLiteral("collectionId is only valid for collection operations");
    if (collectionRoute) return QStringLiteral("sale operations cannot use collection finalization routes");
  }
  const bool hubRoute = finalizationRoute == Route::salesHub || finalizationRoute == Route::collectionHub;
  if (mode == PendingDevicePaymentMode::standalone && hubRoute) {
    return QStringLiteral("standalone mode cannot use hub finalization");
  }
  // The checks above have matched the route to the operation but still let a connected payment use
  // REST. A connected collection with `collectionRest` gets this far and is refused here, naming
  // `collectionHub`.
  if (mode == PendingDevicePaymentMode::connected) {
    const Route required = isCollection() ? Route::collectionHub : Route::salesHub;
    if (finalizationRoute != required) {
      return QStringLiteral("connected mode requires ") + finalizationRouteName(required) +
             QStringLiteral(" finalization for ") + operation + QStringLiteral(" operations");
    }
  }
  // Result and lifecycle must move together: a terminal state needs a result, and a non-terminal
  // one may hold neither result nor commit data. Commit data stays optional in a terminal state,
  // for a result can come without it.
  if (isTerminalLifecycle(lifecycle) && !result) return QStringLiteral("terminal lifecycle requires result");
  if (!isTerminalLifecycle(lifecycle) && (result || commitData)) {
    return QStringLiteral("result and commitData are only valid in terminal lifecycle");
  }
  if (result && result->status == PaymentDeviceStatus::pending) return QStringLiteral("persisted result must be terminal");
  return std::nullopt;
}

void PendingDevicePayment::validate() const {
  if (const auto error = validationError()) fail(error->toStdString());
}

// Validates before building anything, so a record that breaks a rule throws instead of being
// written. Unset optional fields are left out rather than written as null.
Json PendingDevicePayment::toJson() const {
  validate();
  Json out = Json::object();
  out["schemaVersion"] = kSchemaVersion;
  out["saleId"] = saleId.toStdString();
  if (collectionId) out["collectionId"] = collectionId->toStdString();
  out["operation"] = operation.toStdString();
  out["orderNo"] = orderNo.toStdString();
  out["amount"] = double(amount);
  out["gatewayId"] = gatewayId.toStdString();
  out["mode"] = pendingModeName(mode).toStdString();
  out["finalizationRoute"] = finalizationRouteName(finalizationRoute).toStdString();
  out["createdAt"] = pendingDateText(createdAt).toStdString();
  out["updatedAt"] = pendingDateText(updatedAt).toStdString();
  out["lifecycle"] = lifecycleName(lifecycle).toStdString();
  if (result) out["result"] = result->toJson();
  if (commitData) out["commitData"] = commitData->toJson();
  if (foregroundRequestedAt) out["foregroundRequestedAt"] = pendingDateText(*foregroundRequestedAt).toStdString();
  if (deviceBusyFlaggedAt) out["deviceBusyFlaggedAt"] = pendingDateText(*deviceBusyFlaggedAt).toStdString();
  if (isSynthetic) out["isSynthetic"] = true;
  // Written in any lifecycle, since the validity rules put no condition on it; `result` can
  // therefore be unset while this is present.
  if (anotherApproval) out["anotherApproval"] = anotherApproval->toJson();
  return out;
}

// Accepts versions 1 and 2 with the same required keys, and the record comes out as version 2
// whichever was read. Fields are read one by one first; rules that span several fields wait for
// the final `validate`.
PendingDevicePayment PendingDevicePayment::fromJson(const Json& json) {
  if (!json.is_object()) fail("Persisted record must be a JSON object");
  PendingDevicePayment r;
  const auto version = json.find("schemaVersion");
  if (version == json.end() || !version->is_number_integer()) fail("schemaVersion must be an integer");
  const long long v = version->get<long long>();
  if (v != 1 && v != 2) fail("Unsupported schemaVersion: " + std::to_string(v));
  r.schemaVersion = kSchemaVersion;
  r.saleId = nonEmptyString(json, "saleId");
  r.amount = finiteNumber(json, "amount");
  r.lifecycle = enumValue<PendingDevicePaymentLifecycle>(json, "lifecycle", kLifecycleNames);
  if (const Json* result = commitread::nullableMap(json, "result")) r.result = PaymentDeviceResult::fromJson(*result);
  r.collectionId = optionalNonEmptyText(json, "collectionId");
  r.operation = nonEmptyString(json, "operation");
  r.orderNo = nonEmptyString(json, "orderNo");
  r.gatewayId = nonEmptyString(json, "gatewayId");
  r.mode = enumValue<PendingDevicePaymentMode>(json, "mode", kModeNames);
  r.finalizationRoute = enumValue<PaymentDeviceFinalizationRoute>(json, "finalizationRoute", kRouteNames);
  r.createdAt = requiredDate(json, "createdAt");
  r.updatedAt = requiredDate(json, "updatedAt");
  if (const Json* data = commitread::nullableMap(json, "commitData")) {
    r.commitData = PaymentDeviceCommitData::fromJson(*data);
  }
  r.foregroundRequestedAt = optionalDate(json, "foregroundRequestedAt");
  r.deviceBusyFlaggedAt = optionalDate(json, "deviceBusyFlaggedAt");
  const auto synthetic = json.find("isSynthetic");
  // Lenient, unlike the other fields: a missing key, null, 1 or "true" as text all read as false
  // without an error.
  r.isSynthetic = synthetic != json.end() && synthetic->is_boolean() && synthetic->get<bool>();
  if (const Json* approval = commitread::nullableMap(json, "anotherApproval")) {
    r.anotherApproval = PaymentDeviceResult::fromJson(*approval);
  }
  // Catches fields that are readable alone but wrong together, such as `finalized` without a
  // result.
  r.validate();
  return r;
}

// The old form supplies only the ids, operation, amount, gateway and creation time; the rest is
// derived. The operation is settled first because the route depends on it, and a missing or null
// one means a sale.
PendingDevicePayment PendingDevicePayment::fromLegacyJson(const Json& json) {
  if (!json.is_object()) fail("Persisted record must be a JSON object");
  PendingDevicePayment r;
  const auto op = json.find("operation");
  if (op == json.end() || op->is_null()) {
    r.operation = QStringLiteral("sale");
  } else if (!op->is_string()) {
    fail("Legacy operation must be a string");
  } else {
    r.operation = QString::fromStdString(op->get<std::string>());
    if (r.operation != QLatin1String("sale") && r.operation != QLatin1String("collection")) {
      fail("Unknown legacy operation: " + op->get<std::string>());
    }
  }
  r.saleId = nonEmptyString(json, "saleId");
  r.collectionId = optionalNonEmptyText(json, "collectionId");
  r.createdAt = requiredDate(json, "createdAt");
  r.amount = finiteNumber(json, "amount");
  // Needs `saleId` to have been read already, as it stands in for a missing order number.
  r.orderNo = optionalNonEmptyText(json, "orderNo").value_or(r.saleId);
  r.gatewayId = nonEmptyString(json, "gatewayId");
  // No lifecycle is read from the old form, so the outcome is taken as unknown. That state also
  // fits a record without a result.
  r.lifecycle = PendingDevicePaymentLifecycle::deviceResultUnknown;
  r.mode = PendingDevicePaymentMode::standalone;
  r.finalizationRoute =
      r.isCollection() ? PaymentDeviceFinalizationRoute::collectionRest : PaymentDeviceFinalizationRoute::saleRest;
  // Satisfies the rule that the update time is not before the creation time.
  r.updatedAt = r.createdAt;
  r.validate();
  return r;
}

// Result and commit data are replaced even by none, so a caller that wants to keep them must pass
// them again. The step from one lifecycle to the next is not checked: going to `finalized` without
// a result returns a copy that `toJson` then refuses.
PendingDevicePayment PendingDevicePayment::withLifecycle(PendingDevicePaymentLifecycle next,
                                                         std::optional<PaymentDeviceResult> nextResult,
                                                         std::optional<PaymentDeviceCommitData> nextCommitData,
                                                         QDateTime now, std::optional<QDateTime> foreground,
                                                         std::optional<QDateTime> busy) const {
  PendingDevicePayment copy = *this;
  copy.lifecycle = next;
  copy.result = std::move(nextResult);
  copy.commitData = std::move(nextCommitData);
  copy.updatedAt = std::move(now);
  // None keeps the earlier time, so this method cannot clear either one;
  // `clearForegroundRequested` does that.
  if (foreground) copy.foregroundRequestedAt = foreground;
  if (busy) copy.deviceBusyFlaggedAt = busy;
  return copy;
}

// Clears the busy time along with the foreground time, and leaves lifecycle, result and commit
// data as they were.
PendingDevicePayment PendingDevicePayment::clearForegroundRequested(QDateTime now) const {
  PendingDevicePayment copy = *this;
  copy.updatedAt = std::move(now);
  copy.foregroundRequestedAt.reset();
  copy.deviceBusyFlaggedAt.reset();
  return copy;
}

}  // namespace oklavo
