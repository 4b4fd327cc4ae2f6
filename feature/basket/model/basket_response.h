#pragma once
// The basket as the back-end reports it: the body of every basket REST
// answer, of the sale commit answer and of every basket hub push.
//
// Reading: camelCase keys only (no PascalCase fallback); a missing key or
// null gives none (`hasBasketDiscount` and `isPercentage` then read false);
// numbers accept any JSON number, integers drop the fraction towards zero;
// a value of another JSON kind fails the whole read with `JsonReadError`.
// Writing: every field in declaration order, none as null.

#include <QString>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"

namespace oklavo {

// Written on the wire as its position.
enum class BasketSessionStatus { active, parking, order, completed, cancelled, paymentPending, draftSale };

int wireValue(BasketSessionStatus status);
std::optional<BasketSessionStatus> basketSessionStatusFromWire(qint64 code);
// "BasketSessionStatus.active".
QString toString(BasketSessionStatus status);

struct BasketTax {
  std::optional<qint64> taxType;
  std::optional<double> rate;

  static BasketTax fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const BasketTax&) const = default;
};

struct BasketResultItem {
  std::optional<QString> lineId;
  std::optional<QString> productId;
  std::optional<QString> productName;
  std::optional<QString> unit;
  std::optional<QString> unitId;
  std::optional<double> unitPrice;
  std::optional<double> originalUnitPrice;
  std::optional<bool> isOverriddenPrice;
  std::optional<double> overriddenUnitPrice;
  std::optional<double> quantity;
  std::optional<double> discount;
  std::optional<double> discountPercentage;
  std::optional<double> basketLineDiscount;
  std::optional<QString> imageUrl;
  std::optional<double> lineTotal;
  std::optional<ReadOnlyList<BasketTax>> taxes;
  std::optional<bool> isPaid;
  std::optional<double> taxTotal;
  std::optional<ReadOnlyList<QString>> barcodes;
  std::optional<bool> isComplimentary;
  std::optional<QString> note;

  static BasketResultItem fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const BasketResultItem&) const = default;
};

struct BasketSummary {
  std::optional<double> taxTotal;
  std::optional<double> discountTotal;
  std::optional<double> total;
  std::optional<double> subTotal;
  std::optional<qint64> count;
  std::optional<double> basketDiscountTotal;
  std::optional<double> complimentaryTotal;

  static BasketSummary fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const BasketSummary&) const = default;
};

struct BasketDiscount {
  // An amount in lira, or a percentage when `isPercentage`.
  std::optional<double> value;
  bool isPercentage = false;

  static BasketDiscount fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const BasketDiscount&) const = default;
};

struct BasketCustomerInfo {
  std::optional<QString> customerId;
  std::optional<QString> name;
  std::optional<QString> surname;

  static BasketCustomerInfo fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const BasketCustomerInfo&) const = default;
};

struct BasketMessage {
  std::optional<qint64> type;
  std::optional<QString> message;

  static BasketMessage fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const BasketMessage&) const = default;
};

struct BasketMeta {
  std::optional<QString> responseDateTime;
  std::optional<QString> elapsedTime;
  std::optional<qint64> statusCode;
  std::optional<ReadOnlyList<BasketMessage>> messages;
  std::optional<QString> errorCode;

  static BasketMeta fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const BasketMeta&) const = default;

  bool isSuccess() const { return statusCode == 200; }
  // The `message` of the first message, when there is one.
  std::optional<QString> firstMessage() const;
  // The `message` texts of all messages joined with " | " (missing texts
  // skipped); none when there is no messages list.
  std::optional<QString> joinedMessages() const;
};

struct BasketResult {
  std::optional<QString> id;
  std::optional<QString> currencyCode;
  std::optional<ReadOnlyList<BasketResultItem>> items;
  std::optional<BasketSummary> summary;
  std::optional<BasketDiscount> basketDiscount;
  bool hasBasketDiscount = false;
  std::optional<QString> correlationId;
  std::optional<BasketCustomerInfo> customer;
  std::optional<QString> note;
  std::optional<BasketSessionStatus> status;

  static BasketResult fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const BasketResult&) const = default;
};

struct BasketResponse {
  std::optional<BasketResult> result;
  std::optional<BasketMeta> meta;

  static BasketResponse fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const BasketResponse&) const = default;

  // A meta with status code 200.
  bool isSuccess() const { return meta && meta->isSuccess(); }
  // The fixed answer of a command sent over the basket hub: no result, a
  // meta holding only status code 200.
  static BasketResponse acceptedByHub();
};

}  // namespace oklavo
