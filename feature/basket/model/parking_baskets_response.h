/*
 * Holds the parked-receipt answers as plain values. A response wraps a result, the result lists
 * receipts, and a receipt carries its customer and products. Every data member is optional, so
 * callers must test each level before going deeper. Equality goes member by member, and none
 * differs from zero, an empty text or an empty list.
 */
#pragma once
// Answers of the parked-receipt list (GET /App/Basket/ListParkingBaskets) and
// of deleting a parked receipt (DELETE /App/Basket/DeleteParkingBasket).
// Strict reading with camelCase keys; a missing key or null gives none;
// integers drop the fraction; dates are ISO-8601 texts.

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/phone.h"
#include "core/model/read_only_list.h"
#include "feature/basket/model/basket_response.h"

namespace oklavo {

struct ParkingBasketCustomer {
  std::optional<QString> customerId;
  std::optional<QString> name;
  std::optional<QString> surname;
  std::optional<QString> identityNumber;
  std::optional<QString> city;
  std::optional<QString> town;
  // Kept as the bare number from the JSON, with no mapping to an enum.
  std::optional<qint64> customerType;
  std::optional<Phone> phone;
  std::optional<QString> title;

  static ParkingBasketCustomer fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ParkingBasketCustomer&) const = default;
};

struct ParkingBasketProduct {
  std::optional<QString> productId;
  std::optional<QString> productName;
  // Whole units only: 2.5 in the JSON becomes 2, while price keeps its fraction.
  std::optional<qint64> quantity;
  std::optional<double> price;
  std::optional<QString> imageUrl;

  static ParkingBasketProduct fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ParkingBasketProduct&) const = default;
};

struct ParkingBasket {
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<double> totalPrice;
  std::optional<QString> categoryName;
  std::optional<qint64> itemCount;
  std::optional<QDateTime> firstParkDate;
  std::optional<QDateTime> updateParkDate;
  std::optional<QString> parkedByUserId;
  std::optional<QString> parkedByUserName;
  std::optional<ParkingBasketCustomer> customer;
  std::optional<ReadOnlyList<ParkingBasketProduct>> products;

  static ParkingBasket fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  // QDateTime compares instants, so a date of 10:00Z equals one of 13:00+03:00. The totalPrice
  // doubles must match exactly.
  bool operator==(const ParkingBasket&) const = default;
};

struct ParkingBasketsResult {
  std::optional<ReadOnlyList<ParkingBasket>> items;
  // This count and the two below are kept as sent; nothing here checks them against the length of
  // items.
  std::optional<qint64> totalCount;
  std::optional<qint64> totalPageCount;
  std::optional<qint64> currentPage;

  static ParkingBasketsResult fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ParkingBasketsResult&) const = default;
};

struct ParkingBasketsResponse {
  std::optional<ParkingBasketsResult> result;
  std::optional<BasketMeta> meta;

  static ParkingBasketsResponse fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ParkingBasketsResponse&) const = default;
};

struct DeleteParkingBasketResponse {
  // Has three states. Testing the optional alone only tells that an answer came, and it also
  // passes for false; result.value_or(false) tells whether the answer was true.
  std::optional<bool> result;
  std::optional<BasketMeta> meta;

  static DeleteParkingBasketResponse fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const DeleteParkingBasketResponse&) const = default;
};

}  // namespace oklavo
