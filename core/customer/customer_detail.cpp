#include "core/customer/customer_detail.h"

#include <nlohmann/json.hpp>

#include "core/model/basket_json.h"
#include "core/model/reply_meta_json.h"

namespace oklavo {

using namespace basketjson;

CustomerOpeningBalance CustomerOpeningBalance::fromJson(const Json& json) {
  jsonread::requireObject(json, "CustomerOpeningBalance");
  CustomerOpeningBalance out;
  out.amount = number(json, "amount");
  out.date = text(json, "date");
  if (const auto it = json.find("type"); it != json.end()) out.type = transactionSideFromJson(*it);
  return out;
}

Json CustomerOpeningBalance::toJson() const {
  Json out = Json::object();
  out["amount"] = orNull(amount);
  out["date"] = orNull(date);
  out["type"] = type ? Json(wireValue(*type)) : Json(nullptr);
  return out;
}

QString CustomerOpeningBalance::toString() const {
  return TextForm("OpeningBalance").field("amount", amount).field("date", date).field("type", type).str();
}

CustomerDetail CustomerDetail::fromJson(const Json& json) {
  jsonread::requireObject(json, "CustomerDetail");
  CustomerDetail out;
  out.id = text(json, "id");
  out.name = text(json, "name");
  out.balance = record<BalanceInfo>(json, "balance", &BalanceInfo::fromJson);
  out.personType = jsonread::optTruncatedInt(json, {"personType"});
  out.commercialTitle = text(json, "commercialTitle");
  out.phone = record<Phone>(json, "phone", &Phone::fromJson);
  out.email = text(json, "email");
  out.taxInfo = record<TaxInfo>(json, "taxInfo", &TaxInfo::fromJson);
  out.address = text(json, "address");
  out.district = record<LocationInfo>(json, "district", &LocationInfo::fromJson);
  out.city = record<LocationInfo>(json, "city", &LocationInfo::fromJson);
  out.openingBalance = record<CustomerOpeningBalance>(json, "openingBalance", &CustomerOpeningBalance::fromJson);
  out.openInvoices = records<OpenInvoiceItem>(json, "openInvoices", &OpenInvoiceItem::fromJson);
  return out;
}

Json CustomerDetail::toJson() const {
  Json out = Json::object();
  out["id"] = orNull(id);
  out["name"] = orNull(name);
  out["balance"] = orNullRecord(balance);
  out["personType"] = personType ? Json(*personType) : Json(nullptr);
  out["commercialTitle"] = orNull(commercialTitle);
  out["phone"] = orNullRecord(phone);
  out["email"] = orNull(email);
  out["taxInfo"] = orNullRecord(taxInfo);
  out["address"] = orNull(address);
  out["district"] = orNullRecord(district);
  out["city"] = orNullRecord(city);
  out["openingBalance"] = orNullRecord(openingBalance);
  out["openInvoices"] = orNullRecords(openInvoices);
  return out;
}

QString CustomerDetail::toString() const {
  return TextForm("CustomerDetail")
      .field("id", id)
      .field("name", name)
      .field("balance", balance)
      .field("personType", personType)
      .field("commercialTitle", commercialTitle)
      .field("phone", phone)
      .field("email", email)
      .field("taxInfo", taxInfo)
      .field("address", address)
      .field("district", district)
      .field("city", city)
      .field("openingBalance", openingBalance)
      .field("openInvoices", openInvoices)
      .str();
}

CustomerDetailResult CustomerDetailResult::copyWith(std::optional<CustomerDetail> newDetail,
                                                    std::optional<ReadOnlyList<CustomerTransaction>> newItems) const {
  CustomerDetailResult out = *this;
  out.detail = std::move(newDetail);
  out.items = std::move(newItems);
  return out;
}

CustomerDetailResult CustomerDetailResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "CustomerDetailResult");
  CustomerDetailResult out;
  out.detail = record<CustomerDetail>(json, "detail", &CustomerDetail::fromJson);
  out.items = records<CustomerTransaction>(json, "items", &CustomerTransaction::fromJson);
  out.totalCount = jsonread::optTruncatedInt(json, {"totalCount"});
  out.totalPageCount = jsonread::optTruncatedInt(json, {"totalPageCount"});
  out.currentPage = jsonread::optTruncatedInt(json, {"currentPage"});
  return out;
}

Json CustomerDetailResult::toJson() const {
  Json out = Json::object();
  out["detail"] = orNullRecord(detail);
  out["items"] = orNullRecords(items);
  out["totalCount"] = jsonwrite::orNull(totalCount);
  out["totalPageCount"] = jsonwrite::orNull(totalPageCount);
  out["currentPage"] = jsonwrite::orNull(currentPage);
  return out;
}

QString CustomerDetailResult::toString() const {
  return TextForm("CustomerDetailResult")
      .field("detail", detail)
      .field("items", items)
      .field("totalCount", totalCount)
      .field("totalPageCount", totalPageCount)
      .field("currentPage", currentPage)
      .str();
}

CustomerDetailResponse CustomerDetailResponse::fromJson(const Json& json) {
  return readReply<CustomerDetailResponse>(json, "CustomerDetailResponse");
}
Json CustomerDetailResponse::toJson() const { return replyJson(*this); }
QString CustomerDetailResponse::toString() const { return replyTextForm("CustomerDetailResponse", *this); }

}  // namespace oklavo
