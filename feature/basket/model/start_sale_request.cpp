#include "feature/basket/model/start_sale_request.h"

#include <nlohmann/json.hpp>

#include "core/model/basket_json.h"

namespace oklavo {

using namespace basketjson;

Json PlannedPayment::toJson() const {
  Json out = Json::object();
  out["paymentType"] = wireValue(paymentType);
  out["amount"] = amount;
  out["foodCard"] = foodCard ? Json(wireValue(*foodCard)) : Json(nullptr);
  if (cashReceivedAmount) out["cashReceivedAmount"] = *cashReceivedAmount;
  return out;
}

QString PlannedPayment::toString() const {
  return TextForm("PlannedPayment")
      .field("paymentType", paymentType)
      .field("amount", amount)
      .field("foodCard", foodCard)
      .field("cashReceivedAmount", cashReceivedAmount)
      .str();
}

Json SaleGroup::toJson() const {
  Json out = Json::object();
  Json itemList = Json::array();
  for (const Json& item : items) itemList.push_back(item);
  out["items"] = std::move(itemList);
  out["plannedPayments"] = recordList(plannedPayments);
  out["lineIds"] = lineIds ? textList(*lineIds) : Json(nullptr);
  return out;
}

QString SaleGroup::toString() const {
  return TextForm("SaleGroup").field("items", items).field("plannedPayments", plannedPayments).field("lineIds", lineIds).str();
}

Json StartSaleRequest::toJson() const {
  Json out = Json::object();
  out["basketId"] = str(basketId);
  out["saleGroup"] = saleGroup.toJson();
  out["customerId"] = orNull(customerId);
  out["correlationId"] = orNull(correlationId);
  return out;
}

QString StartSaleRequest::toString() const {
  return TextForm("StartSaleRequest")
      .field("basketId", basketId)
      .field("saleGroup", saleGroup)
      .field("customerId", customerId)
      .field("correlationId", correlationId)
      .str();
}

}  // namespace oklavo
