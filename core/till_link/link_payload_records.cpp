/*
 * Turns the payload records of the till link into JSON and back. Writers put null for absent
 * optionals, empty headers and empty bodies. Readers first check that they hold an object, fetch
 * members through one lookup that answers null for a missing one, and pass them to small typed
 * helpers that give none on a wrong type. A required member that fails makes the whole record
 * none, while a wrong type in certain optional members only leaves them absent. Enum words come
 * from two tables that serve both directions, and nothing that changes is kept between calls.
 */
#include "core/till_link/link_payload_records.h"

#include <nlohmann/json.hpp>

namespace oklavo {

namespace {

// The member, or null when it is missing (the readers' shared rule).
const Json& payloadMember(const Json& object, const char* key) {
  // Shared by all calls, so the reference returned for a missing member stays valid; a found
  // member's reference lives only as long as `object` does.
  static const Json null;
  const auto it = object.find(key);
  return it == object.end() ? null : *it;
}

std::optional<QString> payloadString(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return QString::fromStdString(value.get<std::string>());
}

std::optional<double> payloadNumber(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

std::optional<int> payloadInteger(const Json& value) {
  // Unsigned values are tested first because `is_number_integer` is true for them too. Read as
  // signed 64-bit, 18446744073709551615 would turn into -1 and pass the range test below; here it
  // exceeds 2147483647 and gives none.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > std::uint64_t(INT32_MAX)) return std::nullopt;
    return int(v);
  }
  // Parsed negative numbers such as -7 arrive here. 5.0 and 1e3 are held as floating numbers and
  // give none.
  if (!value.is_number_integer()) return std::nullopt;
  const auto v = value.get<std::int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return int(v);
}

Json payloadTextOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }
Json payloadNumberOrNull(const std::optional<double>& number) { return number ? Json(*number) : Json(nullptr); }

Json payloadHeadersJson(const LinkHttpHeaders& headers) {
  // Null is what `payloadHeadersOf` reads back as an empty list, so no headers survive the round
  // trip.
  if (headers.empty()) return nullptr;
  Json out = Json::object();
  for (const auto& [name, values] : headers) {
    Json list = Json::array();
    for (const QString& value : values) list.push_back(value.toStdString());
    out[name.toStdString()] = std::move(list);
  }
  return out;
}

// Null or missing: none. Otherwise every value must be an array of strings.
std::optional<LinkHttpHeaders> payloadHeadersOf(const Json& value) {
  // An empty list and none mean different things to the callers: null gives an empty list and the
  // payload stands, while {"Accept": "text/html"}, a string where an array belongs, gives none and
  // the payload is refused.
  LinkHttpHeaders headers;
  if (value.is_null()) return headers;
  if (!value.is_object()) return std::nullopt;
  for (const auto& [name, values] : value.items()) {
    if (!values.is_array()) return std::nullopt;
    QStringList list;
    for (const Json& item : values) {
      if (!item.is_string()) return std::nullopt;
      list << QString::fromStdString(item.get<std::string>());
    }
    headers.emplace_back(QString::fromStdString(name), std::move(list));
  }
  return headers;
}

Json payloadBodyJson(const QByteArray& body) {
  if (body.isEmpty()) return nullptr;
  return body.toBase64().toStdString();
}

// Padded standard base64 only: the URL-safe alphabet, missing fill
// characters or stray characters make it invalid.
std::optional<QByteArray> payloadBodyOf(const Json& value) {
  if (value.is_null()) return QByteArray();
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  // The length test catches missing fill characters, the abort flag below catches characters
  // outside the alphabet. "TWE=" has four characters and gives the two bytes "Ma"; "TWE" has three
  // and is refused. An empty string passes and gives an empty body, as null does.
  if (text.size() % 4 != 0) return std::nullopt;
  auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return decoded.decoded;
}

// With `dropOthers`, items that are not strings are skipped: ["a", 3, "b"] gives a and b, where
// without it the same array gives none. Anything but an array gives none either way, so a missing
// list stays distinct from an empty one.
std::optional<QStringList> payloadStringsOf(const Json& value, bool dropOthers) {
  if (!value.is_array()) return std::nullopt;
  QStringList out;
  for (const Json& item : value) {
    if (item.is_string()) {
      out << QString::fromStdString(item.get<std::string>());
    } else if (!dropOthers) {
      return std::nullopt;
    }
  }
  return out;
}

// Each outcome needs a row here: one without would be written as the first row's word and could
// not be read back. The words are the wire format, so both tills must agree on them.
constexpr std::pair<PaymentOutcome, const char*> kOutcomeWires[] = {
    {PaymentOutcome::completed, "completed"},
    {PaymentOutcome::failed, "failed"},
    {PaymentOutcome::busy, "busy"},
    {PaymentOutcome::badRequest, "bad_request"},
};

constexpr std::pair<DeviceStatus, const char*> kDeviceStatusWires[] = {
    {DeviceStatus::idle, "idle"},
    {DeviceStatus::awaitingPayment, "awaiting_payment"},
    {DeviceStatus::offline, "offline"},
};

template <typename E, std::size_t N>
QString payloadWire(const std::pair<E, const char*> (&table)[N], E value) {
  for (const auto& [v, wire] : table) {
    if (v == value) return QString::fromLatin1(wire);
  }
  // Reached only by a value that has no row; the first row then stands in, so writing always
  // yields a word.
  return QString::fromLatin1(table[0].second);
}

template <typename E, std::size_t N>
std::optional<E> payloadFromWire(const std::pair<E, const char*> (&table)[N], const QString& text) {
  for (const auto& [v, wire] : table) {
    // The match is exact and minds case: "busy" is found, "Busy" gives none.
    if (text == QLatin1String(wire)) return v;
  }
  return std::nullopt;
}

}  // namespace

// The method is written as it is held; only `tryParse` puts it in upper case. A record made with
// "get" therefore comes back as "GET" and no longer equals the first.
Json ApiRequestPayload::toJson() const {
  return Json{{"method", method.toStdString()},
              {"path", path.toStdString()},
              {"headers", payloadHeadersJson(headers)},
              {"body", payloadBodyJson(body)}};
}

std::optional<ApiRequestPayload> ApiRequestPayload::tryParse(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto method = payloadString(payloadMember(payload, "method"));
  const auto path = payloadString(payloadMember(payload, "path"));
  // Each optional is tested before it is dereferenced. "/sales?id=4" passes as a path, while
  // "sales" or a full URL is refused because it does not begin with a slash.
  if (!method || method->isEmpty() || !path || !path->startsWith(QLatin1Char('/'))) return std::nullopt;
  auto headers = payloadHeadersOf(payloadMember(payload, "headers"));
  auto body = payloadBodyOf(payloadMember(payload, "body"));
  if (!headers || !body) return std::nullopt;
  return ApiRequestPayload{method->toUpper(), *path, std::move(*headers), std::move(*body)};
}

Json ApiResponsePayload::toJson() const {
  return Json{{"status", status ? Json(*status) : Json(nullptr)},
              {"headers", payloadHeadersJson(headers)},
              {"body", payloadBodyJson(body)},
              {"error", error ? Json(apiGatewayWireCode(*error).toStdString()) : Json(nullptr)}};
}

std::optional<ApiResponsePayload> ApiResponsePayload::tryParse(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  // Looked at before the other members, because an error-only response carries a null status that
  // would fail the test further down. An error that is not a string, or a code this till does not
  // know, refuses the payload even when a valid status stands beside it.
  const Json& error = payloadMember(payload, "error");
  if (!error.is_null()) {
    const auto wire = payloadString(error);
    if (!wire) return std::nullopt;
    const auto code = apiGatewayErrorCodeFromWire(*wire);
    if (!code) return std::nullopt;
    return errorOnly(*code);
  }
  const auto status = payloadInteger(payloadMember(payload, "status"));
  auto headers = payloadHeadersOf(payloadMember(payload, "headers"));
  auto body = payloadBodyOf(payloadMember(payload, "body"));
  // Without an error the status is required, so {"error": null} alone gives none, whereas missing
  // headers or a missing body only read as empty.
  if (!status || !headers || !body) return std::nullopt;
  return ApiResponsePayload{*status, std::move(*headers), std::move(*body), std::nullopt};
}

Json PaymentPartPayload::toJson() const {
  return Json{{"amount", amount}, {"method", method}, {"given_amount", payloadNumberOrNull(givenAmount)}};
}

std::optional<PaymentPartPayload> PaymentPartPayload::tryParse(const Json& part) {
  if (!part.is_object()) return std::nullopt;
  const auto amount = payloadNumber(payloadMember(part, "amount"));
  const auto method = payloadInteger(payloadMember(part, "method"));
  if (!amount || !method) return std::nullopt;
  // `given_amount` may be absent or of a wrong type without harm to the part: "20" as text reads
  // as none. The same mistake in `amount` or `method` loses the part.
  return PaymentPartPayload{*amount, *method, payloadNumber(payloadMember(part, "given_amount"))};
}

Json PaymentRequestPayload::toJson() const {
  // An absent list is written as null and an empty one as [], and `tryParse` keeps the two apart.
  Json lines = nullptr;
  if (lineIds) {
    lines = Json::array();
    for (const QString& id : *lineIds) lines.push_back(id.toStdString());
  }
  Json partList = Json::array();
  for (const PaymentPartPayload& part : parts) partList.push_back(part.toJson());
  return Json{{"basket_id", basketId.toStdString()},
              {"payment_type", paymentType},
              {"total_amount", totalAmount},
              {"customer_id", payloadTextOrNull(customerId)},
              {"cash_amount", payloadNumberOrNull(cashAmount)},
              {"change_amount", payloadNumberOrNull(changeAmount)},
              {"line_ids", lines},
              {"parts", partList}};
}

std::optional<PaymentRequestPayload> PaymentRequestPayload::tryParse(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  PaymentRequestPayload out;
  const auto basketId = payloadString(payloadMember(payload, "basket_id"));
  const auto paymentType = payloadInteger(payloadMember(payload, "payment_type"));
  const auto total = payloadNumber(payloadMember(payload, "total_amount"));
  // `!total` asks whether a number was read, not whether it is zero, so a total of 0 passes; so
  // does a payment type of 0.
  if (!basketId || basketId->isEmpty() || !paymentType || !total) return std::nullopt;
  out.basketId = *basketId;
  out.paymentType = *paymentType;
  out.totalAmount = *total;
  // From here to `line_ids` a wrong type counts as absent: a `customer_id` of 17 gives no customer
  // and the request still stands. In `line_ids` only the strings are kept.
  out.customerId = payloadString(payloadMember(payload, "customer_id"));
  out.cashAmount = payloadNumber(payloadMember(payload, "cash_amount"));
  out.changeAmount = payloadNumber(payloadMember(payload, "change_amount"));
  out.lineIds = payloadStringsOf(payloadMember(payload, "line_ids"), true);
  // A `parts` that is missing or not an array leaves the list empty. Inside an array one bad item
  // refuses the whole request: of two parts, the second without its method, neither is delivered.
  if (const Json& parts = payloadMember(payload, "parts"); parts.is_array()) {
    for (const Json& item : parts) {
      auto part = PaymentPartPayload::tryParse(item);
      if (!part) return std::nullopt;
      out.parts.push_back(*part);
    }
  }
  return out;
}

QString paymentOutcomeWire(PaymentOutcome outcome) { return payloadWire(kOutcomeWires, outcome); }
std::optional<PaymentOutcome> paymentOutcomeFromWire(const QString& wire) { return payloadFromWire(kOutcomeWires, wire); }

Json PaymentResultPayload::toJson() const {
  return Json{{"outcome", paymentOutcomeWire(outcome).toStdString()},
              {"message", payloadTextOrNull(message)},
              {"is_successful", isSuccessful}};
}

std::optional<PaymentResultPayload> PaymentResultPayload::tryParse(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto wire = payloadString(payloadMember(payload, "outcome"));
  if (!wire) return std::nullopt;
  const auto outcome = paymentOutcomeFromWire(*wire);
  if (!outcome) return std::nullopt;
  const Json& successful = payloadMember(payload, "is_successful");
  return PaymentResultPayload{*outcome, payloadString(payloadMember(payload, "message")),
                              successful.is_boolean() && successful.get<bool>()};
}

Json salesRelayMessageToJson(const SalesRelayMessage& message) {
  return Json{{"type", message.type.toStdString()}, {"payload", message.payload}};
}

std::optional<SalesRelayMessage> tryParseSalesRelayMessage(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto type = payloadString(payloadMember(payload, "type"));
  if (!type || type->isEmpty()) return std::nullopt;
  // The inner payload is passed on unexamined, and a missing one becomes null; only the type is
  // required here.
  return SalesRelayMessage{*type, payloadMember(payload, "payload")};
}

QString deviceStatusWire(DeviceStatus status) { return payloadWire(kDeviceStatusWires, status); }
std::optional<DeviceStatus> deviceStatusFromWire(const QString& wire) { return payloadFromWire(kDeviceStatusWires, wire); }

Json deviceStatusPayload(DeviceStatus status) { return Json{{"status", deviceStatusWire(status).toStdString()}}; }

// A status word without a row in the table gives none and is never taken for idle.
std::optional<DeviceStatus> tryParseDeviceStatus(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto wire = payloadString(payloadMember(payload, "status"));
  if (!wire) return std::nullopt;
  return deviceStatusFromWire(*wire);
}

Json SlaveSessionSnapshot::toJson() const {
  // Written as an array even when empty, because `tryParse` refuses a snapshot whose permissions
  // are null.
  Json list = Json::array();
  for (const QString& permission : permissions) list.push_back(permission.toStdString());
  return Json{{"permissions", list},
              {"salesPointType", payloadTextOrNull(salesPointType)},
              {"businessType", payloadTextOrNull(businessType)},
              {"userId", payloadTextOrNull(userId)},
              {"userName", payloadTextOrNull(userName)},
              {"userImageUrl", payloadTextOrNull(userImageUrl)}};
}

std::optional<SlaveSessionSnapshot> SlaveSessionSnapshot::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto permissions = payloadStringsOf(payloadMember(value, "permissions"), true);
  if (!permissions) return std::nullopt;
  // The values must follow the order in which the struct declares its members: the last five share
  // one type, so the compiler would not notice two that were swapped.
  return SlaveSessionSnapshot{std::move(*permissions),
                              payloadString(payloadMember(value, "salesPointType")),
                              payloadString(payloadMember(value, "businessType")),
                              payloadString(payloadMember(value, "userId")),
                              payloadString(payloadMember(value, "userName")),
                              payloadString(payloadMember(value, "userImageUrl"))};
}

}  // namespace oklavo
