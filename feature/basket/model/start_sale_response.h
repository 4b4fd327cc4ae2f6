#pragma once
// The answer of POST "/App/Sale/StartSale". Strict reading: camelCase keys
// only, a missing key or null gives none, integers drop the fraction, a value
// of another JSON kind fails the whole read.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"

namespace oklavo {

struct StartSaleResult {
  // The started sale's id.
  std::optional<QString> id;
  std::optional<qint64> paymentProvider;
  // Handed unchanged to the terminal flow.
  std::optional<Json> saleExportDto;
  // An earlier sale whose terminal payment is still open on this till.
  std::optional<QString> pendingPaymentSaleId;

  static StartSaleResult fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const StartSaleResult&) const = default;
};

struct StartSaleMessage {
  std::optional<qint64> type;
  std::optional<QString> message;

  static StartSaleMessage fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const StartSaleMessage&) const = default;
};

struct StartSaleMeta {
  std::optional<QString> responseDateTime;
  std::optional<QString> elapsedTime;
  std::optional<qint64> statusCode;
  std::optional<ReadOnlyList<StartSaleMessage>> messages;
  std::optional<QString> errorCode;

  static StartSaleMeta fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const StartSaleMeta&) const = default;
};

struct StartSaleResponse {
  std::optional<StartSaleResult> result;
  std::optional<StartSaleMeta> meta;

  static StartSaleResponse fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const StartSaleResponse&) const = default;

  bool isSuccess() const { return meta && meta->statusCode == 200; }
};

}  // namespace oklavo
