#pragma once
// The payloads of the link envelopes that carry the tills' work: HTTP calls
// forwarded through the master, payments on its terminal, the sales-screen
// relay, the linked till's device status and the master's session snapshot
// (card collections: card_collection_records.h).
//
// Each record writes itself (`toJson`, members in wire order) and has a
// strict reader (`tryParse`) that never throws and gives none for anything
// it cannot accept; the caller answers with its own failure. Reading rules
// shared by all: "string" is a JSON string only (a number is never turned
// into text unless said), "number" is an integer or floating JSON number
// read as a double, "integer" is a JSON integer (5.0 is not one), and a
// missing member reads as null.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "core/local_network/api_gateway_error_code.h"
#include "core/till_link/till_link_ports.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

// Header name and its values, in the order they came.
using LinkHttpHeaders = std::vector<std::pair<QString, QStringList>>;

struct ApiRequestPayload {
  QString method;  // upper case
  QString path;    // path and query, beginning with "/"
  LinkHttpHeaders headers;
  QByteArray body;

  Json toJson() const;
  static std::optional<ApiRequestPayload> tryParse(const Json& payload);
  bool operator==(const ApiRequestPayload&) const = default;
};

struct ApiResponsePayload {
  std::optional<int> status;  // none in an error-only response
  LinkHttpHeaders headers;
  QByteArray body;
  std::optional<ApiGatewayErrorCode> error;

  static ApiResponsePayload errorOnly(ApiGatewayErrorCode code) { return {std::nullopt, {}, {}, code}; }
  Json toJson() const;
  // A known `error` makes it error-only, whatever else the payload holds.
  static std::optional<ApiResponsePayload> tryParse(const Json& payload);
  bool operator==(const ApiResponsePayload&) const = default;
};

struct PaymentPartPayload {
  double amount = 0;
  int method = 0;  // the PaymentType wire number of this part
  std::optional<double> givenAmount;

  Json toJson() const;
  static std::optional<PaymentPartPayload> tryParse(const Json& part);
  bool operator==(const PaymentPartPayload&) const = default;
};

struct PaymentRequestPayload {
  QString basketId;
  int paymentType = 0;  // the PaymentType wire number
  double totalAmount = 0;
  std::optional<QString> customerId;
  std::optional<double> cashAmount;
  std::optional<double> changeAmount;
  std::optional<QStringList> lineIds;
  std::vector<PaymentPartPayload> parts;

  Json toJson() const;
  static std::optional<PaymentRequestPayload> tryParse(const Json& payload);
  bool operator==(const PaymentRequestPayload&) const = default;
};

enum class PaymentOutcome { completed, failed, busy, badRequest };
QString paymentOutcomeWire(PaymentOutcome outcome);
std::optional<PaymentOutcome> paymentOutcomeFromWire(const QString& wire);

struct PaymentResultPayload {
  PaymentOutcome outcome = PaymentOutcome::failed;
  std::optional<QString> message;
  bool isSuccessful = false;

  // The master cannot tell whether an earlier attempt of the request ran.
  bool stateUnknown() const {
    return outcome == PaymentOutcome::failed && message == QStringLiteral("request_state_unknown");
  }
  Json toJson() const;
  static std::optional<PaymentResultPayload> tryParse(const Json& payload);
  bool operator==(const PaymentResultPayload&) const = default;
};

// SALES_REQUEST and SALES_EVENT: {type, payload}; the record is the one the
// sales hub uses (till_link_ports.h).
Json salesRelayMessageToJson(const SalesRelayMessage& message);
std::optional<SalesRelayMessage> tryParseSalesRelayMessage(const Json& payload);

enum class DeviceStatus { idle, awaitingPayment, offline };
QString deviceStatusWire(DeviceStatus status);
std::optional<DeviceStatus> deviceStatusFromWire(const QString& wire);
// DEVICE_STATUS: {"status": <wire name>}.
Json deviceStatusPayload(DeviceStatus status);
std::optional<DeviceStatus> tryParseDeviceStatus(const Json& payload);

// The signed-in user of the master that a LAN-linked till adopts.
struct SlaveSessionSnapshot {
  QStringList permissions;
  std::optional<QString> salesPointType;
  std::optional<QString> businessType;
  std::optional<QString> userId;
  std::optional<QString> userName;
  std::optional<QString> userImageUrl;

  Json toJson() const;
  // None unless `value` is an object whose `permissions` is an array.
  static std::optional<SlaveSessionSnapshot> tryParse(const Json& value);
  bool operator==(const SlaveSessionSnapshot&) const = default;
};

}  // namespace oklavo
