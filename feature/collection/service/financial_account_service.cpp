#include "feature/collection/service/financial_account_service.h"

#include <nlohmann/json.hpp>

#include "core/http/http_client.h"
#include "core/model/json_read.h"
#include "core/model/reply_body.h"

namespace oklavo::collection {

namespace {

QString optionalText(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return {};
  if (!it->is_string()) throw JsonReadError(std::string("FinancialAccountItem.") + key + " is not a text");
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

FinancialAccountItem FinancialAccountItem::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonReadError("FinancialAccountItem is not an object");
  FinancialAccountItem out;
  const auto id = json.find("id");
  if (id == json.end() || !id->is_string()) throw JsonReadError("FinancialAccountItem.id is missing");
  out.id = QString::fromStdString(id->get<std::string>());
  out.name = optionalText(json, "name");
  out.currency = optionalText(json, "currency");
  const auto type = json.find("accountType");
  if (type == json.end() || !type->is_number_integer()) throw JsonReadError("FinancialAccountItem.accountType is missing");
  const auto code = type->get<long long>();
  if (code < 0 || code > 4) throw JsonReadError("FinancialAccountItem.accountType is out of range");
  out.accountType = static_cast<FinancialAccountType>(code);
  const auto balance = json.find("balance");
  if (balance == json.end() || !balance->is_number()) throw JsonReadError("FinancialAccountItem.balance is missing");
  out.balance = balance->get<double>();
  const auto iban = json.find("iban");
  if (iban != json.end() && !iban->is_null()) {
    if (!iban->is_string()) throw JsonReadError("FinancialAccountItem.iban is not a text");
    out.iban = QString::fromStdString(iban->get<std::string>());
  }
  return out;
}

Json FinancialAccountItem::toJson() const {
  Json out = Json::object();
  out["id"] = id.toStdString();
  out["name"] = name.toStdString();
  out["currency"] = currency.toStdString();
  out["accountType"] = static_cast<int>(accountType);
  out["balance"] = balance;
  out["iban"] = iban ? Json(iban->toStdString()) : Json(nullptr);
  return out;
}

ListFinancialAccountsResult ListFinancialAccountsResult::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonReadError("ListFinancialAccountsResult is not an object");
  ListFinancialAccountsResult out;
  const auto accounts = json.find("accounts");
  if (accounts == json.end() || accounts->is_null()) return out;
  if (!accounts->is_array()) throw JsonReadError("ListFinancialAccountsResult.accounts is not a list");
  std::vector<FinancialAccountItem> list;
  for (const Json& item : *accounts) list.push_back(FinancialAccountItem::fromJson(item));
  out.accounts = std::move(list);
  return out;
}

QCoro::Task<ApiResult<ListFinancialAccountsResult>> FinancialAccountService::listFinancialAccounts(
    std::optional<QString> languageCode, std::optional<QString> searchTerm, std::optional<int> type) {
  http::RequestOptions request;
  request.method = QStringLiteral("GET");
  request.path = QStringLiteral("/App/FinancialAccount/List");
  if (searchTerm) request.query.emplace_back(QStringLiteral("SearchTerm"), *searchTerm);
  if (type) request.query.emplace_back(QStringLiteral("Type"), QString::number(*type));
  if (languageCode) request.headers.set(QStringLiteral("LanguageCode"), *languageCode);
  std::shared_ptr<http::HttpClient> client = client_;
  const http::Response response = co_await client->fetch(std::move(request));
  co_return ApiResult<ListFinancialAccountsResult>::fromJson(replyBody(response), &ListFinancialAccountsResult::fromJson);
}

}  // namespace oklavo::collection
