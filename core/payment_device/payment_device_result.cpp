/*
 * Builds terminal results, converts them to and from their stored JSON, and works out from a
 * result's payments how much the terminal approved. Reading and writing share one field table per
 * type, so the two directions cannot drift apart. The factories set the status themselves and move
 * the optional extras into the result. The amount functions work in whole kurus, and
 * approvedAnotherAmount builds on approvedAmount to tell an approval that differs from the amount
 * asked for.
 */
#include "core/payment_device/payment_device_result.h"

#include <nlohmann/json.hpp>
#include <cmath>
#include <string>

#include "core/model/json_read.h"
#include "core/payment_device/stored_fields.h"

namespace oklavo {

namespace {

using wire::field;
using wire::omitWhenAbsent;

// A list of records, empty when missing or null; every element must be an
// object before any is read.
template <typename T>
std::optional<std::vector<T>> recordListAt(const Json& json, const char* key) {
  const auto it = json.find(key);
  std::vector<T> out;
  if (it == json.end() || it->is_null()) return out;
  if (!it->is_array()) throw JsonReadError(std::string(key) + " must be a list");
  // A separate pass, so that a wrong element at the end of the list is reported before T::fromJson
  // can fail on an earlier one.
  for (const Json& item : *it) {
    if (!item.is_object()) throw JsonReadError(std::string(key) + " items must be objects");
  }
  out.reserve(it->size());
  for (const Json& item : *it) out.push_back(T::fromJson(item));
  return out;
}

// An empty vector becomes an empty array rather than null; recordListAt reads either back as an
// empty vector.
template <typename T>
Json recordListJson(const std::vector<T>& items) {
  Json out = Json::array();
  for (const T& item : items) out.push_back(item.toJson());
  return out;
}

template <typename T>
using RecordList = wire::Keyed<recordListAt<T>, recordListJson<T>>;

// A member name that must be there and be known: "<key> must be a string",
// "Unknown <key>: <text>" otherwise.
template <typename E, std::optional<E> (*FromName)(const QString&)>
std::optional<E> nameAt(const Json& json, const char* key) {
  // The returned optional is never empty, because a missing, non-text or unknown name throws. A
  // record whose status or operation cannot be told is therefore rejected instead of getting a
  // default.
  const auto it = json.find(key);
  if (it == json.end() || !it->is_string()) throw JsonReadError(std::string(key) + " must be a string");
  const std::string text = it->get<std::string>();
  const std::optional<E> value = FromName(QString::fromStdString(text));
  if (!value) throw JsonReadError("Unknown " + std::string(key) + ": " + text);
  return value;
}

Json statusNameJson(PaymentDeviceStatus status) { return basketjson::str(paymentDeviceStatusName(status)); }
Json operationNameJson(PaymentDeviceOperation operation) {
  return basketjson::str(paymentDeviceOperationName(operation));
}

// The commit status code; a code outside 1..23 reads as none.
std::optional<CommitSaleStatus> commitStatusAt(const Json& json, const char* key) {
  // Unlike an unknown status name, an unknown code does not make the whole result unreadable.
  return commitSaleStatusFromValue(commitread::nullableInt(json, key));
}

using DeviceCommitData = PaymentDeviceCommitData;
constexpr auto kCommitData = wire::model<DeviceCommitData>(
    "commitData", field("addedPayments", &DeviceCommitData::addedPayments, RecordList<CommitSaleAddedPayment>{}),
    field("financialDocuments", &DeviceCommitData::financialDocuments, RecordList<CommitSaleFinancialDocument>{}));

using DeviceResult = PaymentDeviceResult;
constexpr storedfields::Text kResultText{};
// A new member of the result needs an entry here, or it is lost when the result is stored and read
// back. The quoted keys are the stored form, so renaming one cuts off records written under the
// old key. Fields marked omitWhenAbsent leave no key when they hold nothing; the others are
// written every time.
constexpr auto kDeviceResult = wire::model<DeviceResult>(
    "result",
    field("status", &DeviceResult::status,
          wire::Keyed<nameAt<PaymentDeviceStatus, &paymentDeviceStatusFromName>, statusNameJson>{}),
    field("operation", &DeviceResult::operation,
          wire::Keyed<nameAt<PaymentDeviceOperation, &paymentDeviceOperationFromName>, operationNameJson>{}),
    field("transactionId", &DeviceResult::transactionId, kResultText, omitWhenAbsent),
    field("saleId", &DeviceResult::saleId, kResultText, omitWhenAbsent),
    field("orderNo", &DeviceResult::orderNo, kResultText, omitWhenAbsent),
    field("message", &DeviceResult::message, kResultText, omitWhenAbsent),
    field("rawCode", &DeviceResult::rawCode, kResultText, omitWhenAbsent),
    field("rawError", &DeviceResult::rawError, kResultText, omitWhenAbsent),
    field("commitData", &DeviceResult::commitData, storedfields::Record<DeviceCommitData>{}, omitWhenAbsent),
    field("commitStatusCode", &DeviceResult::commitStatusCode, wire::Keyed<commitStatusAt, commitSaleStatusValue>{},
          omitWhenAbsent),
    field("resolvedManually", &DeviceResult::resolvedManually, storedfields::Boolean{}),
    field("foreignSale", &DeviceResult::foreignSale, storedfields::Record<PaymentDeviceForeignSale>{}, omitWhenAbsent));

}  // namespace

Json PaymentDeviceCommitData::toJson() const { return kCommitData.write(*this); }

PaymentDeviceCommitData PaymentDeviceCommitData::fromJson(const Json& json) {
  return storedfields::readStored(kCommitData, json);
}

namespace {

// The terminal's raw code and what the commit of the sale needs, as the
// answer's extras carry them.
template <typename Extras>
void takeCommitExtras(PaymentDeviceResult& r, Extras& extras) {
  // Moves out of the caller's extras, which are spent for these members afterwards. The members
  // not named here stay intact, so success can still take transactionId and failed can still take
  // rawError.
  r.rawCode = std::move(extras.rawCode);
  r.commitData = std::move(extras.commitData);
  r.commitStatusCode = extras.commitStatusCode;
}

// A final answer that is not a success, with its message.
PaymentDeviceResult unsuccessful(PaymentDeviceStatus status, QString message, PaymentDeviceOperation operation,
                                 PaymentDeviceFailureExtras& extras) {
  PaymentDeviceResult r;
  r.status = status;
  r.operation = operation;
  r.message = std::move(message);
  takeCommitExtras(r, extras);
  return r;
}

}  // namespace

PaymentDeviceResult PaymentDeviceResult::success(PaymentDeviceOperation operation,
                                                 std::optional<QString> orderNo,
                                                 std::optional<QString> saleId,
                                                 std::optional<QString> message, SuccessExtras extras) {
  PaymentDeviceResult r;
  r.status = PaymentDeviceStatus::success;
  r.operation = operation;
  r.orderNo = std::move(orderNo);
  r.saleId = std::move(saleId);
  r.message = std::move(message);
  r.transactionId = std::move(extras.transactionId);
  takeCommitExtras(r, extras);
  r.resolvedManually = extras.resolvedManually;
  return r;
}

PaymentDeviceResult PaymentDeviceResult::failed(QString message, PaymentDeviceOperation operation,
                                                FailureExtras extras) {
  // `extras` goes in by reference and loses only its raw code and commit data there, which is why
  // rawError can still be moved from it on the next line.
  PaymentDeviceResult r = unsuccessful(PaymentDeviceStatus::failed, std::move(message), operation, extras);
  r.rawError = std::move(extras.rawError);
  r.resolvedManually = extras.resolvedManually;
  return r;
}

PaymentDeviceResult PaymentDeviceResult::cancelled(QString message, PaymentDeviceOperation operation,
                                                   FailureExtras extras) {
  return unsuccessful(PaymentDeviceStatus::cancelled, std::move(message), operation, extras);
}

PaymentDeviceResult PaymentDeviceResult::unsupported(QString message, PaymentDeviceOperation operation) {
  PaymentDeviceResult r;
  r.status = PaymentDeviceStatus::unsupported;
  r.operation = operation;
  r.message = std::move(message);
  return r;
}

Json PaymentDeviceResult::toJson() const { return kDeviceResult.write(*this); }

PaymentDeviceResult PaymentDeviceResult::fromJson(const Json& json) {
  // The kinds of the nested records are judged before any other field (a
  // value that is not an object has no keys: readStored names it).
  commitread::nullableMap(json, "commitData");
  // Called only for the error it raises; the returned value is dropped and the table reads the
  // field again. Without these calls, a bad field listed earlier in the table could be reported
  // first.
  commitread::nullableMap(json, "foreignSale");
  return storedfields::readStored(kDeviceResult, json);
}

// Sums the completed payments of the commit data. None means that no payment names an approved
// amount, which callers must not take for an approval of zero.
std::optional<double> approvedAmount(const PaymentDeviceResult& result) {
  if (!result.commitData) return std::nullopt;
  long long kurus = 0;
  bool any = false;
  for (const CommitSaleAddedPayment& p : result.commitData->addedPayments) {
    const bool completed = p.statusId == static_cast<long long>(CommitSalePaymentStatus::completed) ||
                           p.statusId == static_cast<long long>(CommitSalePaymentStatus::completePayment);
    // An amount of nothing (a look-up answer of some terminals) names none.
    if (!completed || !p.paymentAmount || *p.paymentAmount <= 0) continue;
    any = true;
    // Each payment is rounded to kurus before adding, so binary fractions do not build up: 0.1 and
    // 0.2 lira become 10 + 20 = 30 kurus and return as 0.3, where adding the doubles would give
    // 0.30000000000000004.
    kurus += std::llround(*p.paymentAmount * 100.0);
  }
  if (!any) return std::nullopt;
  return double(kurus) / 100.0;
}

// None does not prove that the amounts agree: it also stands for a result that is no success, one
// resolved by hand, or one that names no amount. With 100 requested and 60 approved, 6000 differs
// from 10000 kurus and 60 is returned; an approval above the request is returned in the same way.
std::optional<double> approvedAnotherAmount(const PaymentDeviceResult& result, double requested) {
  if (result.status != PaymentDeviceStatus::success || result.resolvedManually) return std::nullopt;
  const std::optional<double> approved = approvedAmount(result);
  if (!approved) return std::nullopt;
  // Compared in whole kurus because `requested` may carry rounding noise: 99.999999 becomes 10000
  // and matches an approval of 100. An exact comparison of the doubles would report such a payment
  // as another amount.
  if (std::llround(*approved * 100.0) == std::llround(requested * 100.0)) return std::nullopt;
  return approved;
}

}  // namespace oklavo
