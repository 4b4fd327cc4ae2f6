#include "core/customer/customer_detail.h"

#include <nlohmann/json.hpp>

#include "core/http/http_client.h"
#include "core/model/reply_body.h"

namespace oklavo {

namespace {

std::optional<CustomerLocation> location(const Json& json, const char* key) {
  const Json* value = jsonread::optObject(json, {key}, "CustomerLocation");
  if (!value) return std::nullopt;
  return CustomerLocation{jsonread::optTruncatedInt(*value, {"id"}), jsonread::optText(*value, {"name"})};
}

Json locationJson(const std::optional<CustomerLocation>& l) {
  if (!l) return nullptr;
  return Json{{"id", jsonwrite::orNull(l->id)}, {"name", jsonwrite::orNull(l->name)}};
}

}  // namespace

CustomerDetail CustomerDetail::fromJson(const Json& json) {
  jsonread::requireObject(json, "CustomerDetail");
  CustomerDetail out;
  out.id = jsonread::optText(json, {"id"});
  out.name = jsonread::optText(json, {"name"});
  out.personType = jsonread::optTruncatedInt(json, {"personType"});
  out.commercialTitle = jsonread::optText(json, {"commercialTitle"});
  if (const Json* phone = jsonread::optObject(json, {"phone"}, "Phone")) out.phone = Phone::fromJson(*phone);
  out.email = jsonread::optText(json, {"email"});
  if (const Json* tax = jsonread::optObject(json, {"taxInfo"}, "TaxInfo")) out.taxInfo = TaxInfo::fromJson(*tax);
  out.address = jsonread::optText(json, {"address"});
  out.city = location(json, "city");
  out.district = location(json, "district");
  if (const Json* balance = jsonread::optObject(json, {"openingBalance"}, "OpeningBalance")) {
    CustomerOpeningBalance b;
    b.amount = jsonread::optNumber(*balance, {"amount"});
    b.date = jsonread::optText(*balance, {"date"});
    if (const std::optional<int> side = jsonread::optTruncatedInt(*balance, {"type"})) {
      if (*side == 0 || *side == 1) b.type = TransactionSide(*side);
    }
    out.openingBalance = b;
  }
  return out;
}

Json CustomerDetail::toJson() const {
  Json out = Json::object();
  out["id"] = jsonwrite::orNull(id);
  out["name"] = jsonwrite::orNull(name);
  out["personType"] = jsonwrite::orNull(personType);
  out["commercialTitle"] = jsonwrite::orNull(commercialTitle);
  out["phone"] = phone ? phone->toJson() : Json(nullptr);
  out["email"] = jsonwrite::orNull(email);
  out["taxInfo"] = taxInfo ? taxInfo->toJson() : Json(nullptr);
  out["address"] = jsonwrite::orNull(address);
  out["city"] = locationJson(city);
  out["district"] = locationJson(district);
  if (openingBalance) {
    out["openingBalance"] = Json{{"amount", openingBalance->amount ? Json(*openingBalance->amount) : Json(nullptr)},
                                 {"date", jsonwrite::orNull(openingBalance->date)},
                                 {"type", openingBalance->type ? Json(int(*openingBalance->type)) : Json(nullptr)}};
  } else {
    out["openingBalance"] = nullptr;
  }
  return out;
}

QCoro::Task<std::optional<CustomerDetail>> CustomerDetailService::getCustomerDetail(QString partyId,
                                                                                   std::optional<int> page,
                                                                                   std::optional<int> pageSize) {
  std::shared_ptr<http::HttpClient> client = client_;
  http::HttpClient::Query query{{QStringLiteral("Id"), partyId}};
  if (page) query.emplace_back(QStringLiteral("Page"), QString::number(*page));
  if (pageSize) query.emplace_back(QStringLiteral("PageSize"), QString::number(*pageSize));
  const QString path = QStringLiteral("/App/Party/GetDetail");
  const http::Response response = co_await client->get(path, std::move(query));
  const int status = response.statusCode.value_or(0);
  if (status < 200 || status > 299) {
    throw http::HttpFailure(http::FailureKind::BadResponse, response.request, response,
                            QStringLiteral("GET /App/Party/GetDetail answered %1").arg(status));
  }
  const Json body = replyBody(response);
  if (!body.is_object()) throw JsonReadError("CustomerDetailResponse is not a JSON object");
  const Json* result = jsonread::optObject(body, {"result"}, "CustomerDetailResult");
  if (!result) co_return std::nullopt;
  const Json* detail = jsonread::optObject(*result, {"detail"}, "CustomerDetail");
  if (!detail) co_return std::nullopt;
  co_return CustomerDetail::fromJson(*detail);
}

}  // namespace oklavo
