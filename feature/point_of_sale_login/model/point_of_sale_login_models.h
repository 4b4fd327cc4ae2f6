#pragma once
// Wire records of the till sign-in (LoginWithSalesPointPinCode). The reply's
// readers try each camelCase key first and its PascalCase form second; a key
// holding null counts as missing. A value of the wrong JSON kind makes them
// throw `JsonReadError`.
//
// The text forms list every field, the till token included: never log them.

#include <QString>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"

namespace oklavo {

struct PointOfSaleLoginRequest {
  QString salesPointId;  // the sales point number, trimmed
  QString pinCode;       // the till password, trimmed

  // {"salesPointId", "pinCode"}.
  Json toJson() const;
  bool operator==(const PointOfSaleLoginRequest&) const = default;
};

struct PointOfSaleLoginMessage {
  std::optional<int> type;
  std::optional<QString> message;

  static PointOfSaleLoginMessage fromJson(const Json& json);
  QString toString() const;
  bool operator==(const PointOfSaleLoginMessage&) const = default;
};

struct PointOfSaleLoginMeta {
  std::optional<QString> responseDateTime;
  std::optional<QString> elapsedTime;
  std::optional<int> statusCode;
  // Absent stays absent; an empty list stays empty.
  std::optional<ReadOnlyList<PointOfSaleLoginMessage>> messages;
  std::optional<QString> errorCode;

  static PointOfSaleLoginMeta fromJson(const Json& json);
  QString toString() const;
  bool operator==(const PointOfSaleLoginMeta&) const = default;
};

struct PointOfSaleLoginResult {
  std::optional<QString> token;
  // Any JSON value in its text form: the number 2 becomes "2".
  std::optional<QString> posIntegrationType;
  std::optional<QString> salesPointType;

  static PointOfSaleLoginResult fromJson(const Json& json);
  QString toString() const;
  bool operator==(const PointOfSaleLoginResult&) const = default;
};

struct PointOfSaleLoginResponse {
  std::optional<PointOfSaleLoginResult> result;
  std::optional<PointOfSaleLoginMeta> meta;

  static PointOfSaleLoginResponse fromJson(const Json& json);
  // Meta present with status 200, and a result with a token.
  bool isSignedIn() const { return meta && meta->statusCode == 200 && result && result->token; }
  QString toString() const;
  bool operator==(const PointOfSaleLoginResponse&) const = default;
};

}  // namespace oklavo
