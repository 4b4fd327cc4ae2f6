#pragma once
// Request bodies of the basket REST calls and the answer of the draft
// conversion. Keys camelCase, written in field order.

#include <QString>
#include <optional>

#include "core/model/json_read.h"
#include "feature/basket/model/basket_response.h"

namespace oklavo {

// POST /App/Basket/AddBasketItem. All five keys always written, none as
// null; `allowRowMerge` is always true.
struct AddBasketItemRequest {
  double quantity = 1.0;
  std::optional<QString> basketId;
  std::optional<QString> barcode;
  std::optional<QString> productId;
  static constexpr bool allowRowMerge = true;

  Json toJson() const;
  QString toString() const;
  bool operator==(const AddBasketItemRequest&) const = default;
};

// PUT /App/Basket/UpdateQuantity.
struct UpdateQuantityRequest {
  QString basketId;
  QString lineId;
  double quantity = 0.0;

  Json toJson() const;
  QString toString() const;
  bool operator==(const UpdateQuantityRequest&) const = default;
};

// PUT /App/Basket/UpdatePrice; the price in lira.
struct UpdatePriceRequest {
  QString basketId;
  QString lineId;
  double price = 0.0;

  Json toJson() const;
  QString toString() const;
  bool operator==(const UpdatePriceRequest&) const = default;
};

// PUT /App/Basket/ApplyDiscount: a percentage in percent (10 = 10 %) or an
// amount in lira. "basketId" is null when absent.
struct ApplyDiscountRequest {
  std::optional<QString> basketId;
  double discount = 0.0;
  bool isPercentage = false;

  Json toJson() const;
  QString toString() const;
  bool operator==(const ApplyDiscountRequest&) const = default;
};

// PUT /App/Basket/ActivateParkingBasket.
struct ActivateParkingBasketRequest {
  QString parkingBasketId;

  Json toJson() const;
  QString toString() const;
  bool operator==(const ActivateParkingBasketRequest&) const = default;
};

// POST /App/Basket/ConvertBasketToDraft/{basketId}: {"customerId"} when a
// customer is given, else {}.
struct ConvertBasketToDraftRequest {
  std::optional<QString> customerId;

  Json toJson() const;
  QString toString() const;
  bool operator==(const ConvertBasketToDraftRequest&) const = default;
};

// Answer of the draft conversion; success is judged by `meta` alone.
struct ConvertBasketToDraftResponse {
  std::optional<bool> result;
  std::optional<BasketMeta> meta;

  static ConvertBasketToDraftResponse fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ConvertBasketToDraftResponse&) const = default;
};

// PUT /App/Basket/ParkBasket. "customerId" is left out when absent.
struct ParkBasketRequest {
  QString basketId;
  std::optional<QString> basketName;
  std::optional<QString> categoryId;
  std::optional<QString> customerId;

  Json toJson() const;
  QString toString() const;
  bool operator==(const ParkBasketRequest&) const = default;
};

}  // namespace oklavo
