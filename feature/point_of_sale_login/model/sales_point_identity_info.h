#pragma once
// Reply of GetSalesPointIdentityInfo. Its readers take the camelCase keys
// only; a present value of the wrong JSON kind throws `JsonReadError`.

#include <QString>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"

namespace oklavo {

struct SalesPointIdentityInfoResult {
  std::optional<QString> customerNumber;
  std::optional<QString> salesPointName;
  // The back-end's identifier of the sales point, for requests naming it.
  std::optional<QString> id;
  // The sales point number typed at the till sign-in.
  std::optional<QString> salesPointId;
  std::optional<QString> companyName;
  std::optional<QString> logoUrl;
  std::optional<QString> commercialTitle;
  std::optional<QString> address;
  std::optional<QString> phone;
  std::optional<QString> email;
  std::optional<QString> taxNumber;
  std::optional<QString> taxOffice;

  // Every value text or null.
  static SalesPointIdentityInfoResult fromJson(const Json& json);
  Json toJson() const;  // all twelve keys, nulls included
  QString toString() const;
  bool operator==(const SalesPointIdentityInfoResult&) const = default;
};

struct SalesPointIdentityInfoMeta {
  std::optional<QString> responseDateTime;
  std::optional<QString> elapsedTime;
  std::optional<int> statusCode;  // any number, cut to a whole number
  ReadOnlyList<QString> messages;  // plain texts; absent or null gives none
  std::optional<QString> errorCode;

  static SalesPointIdentityInfoMeta fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const SalesPointIdentityInfoMeta&) const = default;
};

struct SalesPointIdentityInfoResponse {
  std::optional<SalesPointIdentityInfoResult> result;
  std::optional<SalesPointIdentityInfoMeta> meta;

  static SalesPointIdentityInfoResponse fromJson(const Json& json);
  // A response of just a name and a number, as stored or seeded.
  static SalesPointIdentityInfoResponse nameAndNumber(std::optional<QString> name, std::optional<QString> number);
  Json toJson() const;  // {"result", "meta"}
  QString toString() const;
  bool operator==(const SalesPointIdentityInfoResponse&) const = default;
};

}  // namespace oklavo
