/*
 * Fetches the accounts a collection or payment can be booked to and turns the reply into typed
 * values. Two field tables pair each wire key with a struct member and the functions that read and
 * write it; the fromJson readers first make sure they hold an object, then let the table do the
 * rest. The list reads its items back through FinancialAccountItem::fromJson, so a single bad
 * account throws out of the whole read. The service call builds the request, awaits the reply and
 * gives its body to the envelope reader together with the list's own reader.
 */
#include "feature/collection/service/financial_account_service.h"

#include "core/http/http_client.h"
#include "core/model/reply_body.h"
#include "core/model/wire_fields.h"

namespace oklavo::collection {

namespace {
// The calls this source makes.
const RestCalls kFinancialAccountCalls{
    {QStringLiteral("GET"), QStringLiteral("/App/FinancialAccount/List")},
};
}  // namespace

namespace {

using wire::field;

// Every refusal names the field: "FinancialAccountItem.<key> is missing".
[[noreturn]] void refuse(const char* key, const char* why) {
  // The parts are joined as they are, so `why` has to start with its own space: ("balance", " is
  // missing") gives "FinancialAccountItem.balance is missing".
  throw JsonReadError(std::string("FinancialAccountItem.") + key + why);
}

std::optional<QString> optionalText(const Json& json, const char* key) {
  const Json* value = basketjson::present(json, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) refuse(key, " is not a text");
  return QString::fromStdString(value->get<std::string>());
}

// Comes back with a value or throws, never empty. A JSON null is refused as missing too, since it
// is not a string; an empty string passes.
std::optional<QString> requiredText(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || !it->is_string()) refuse(key, " is missing");
  return QString::fromStdString(it->get<std::string>());
}

std::optional<FinancialAccountType> accountType(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || !it->is_number_integer()) refuse(key, " is missing");
  const auto code = it->get<long long>();
  // Checked on the wide integer before the cast, so the enum only holds named values: 4 becomes
  // defaultDeviceBank, 5 throws. A new account type needs an enumerator and a higher bound here.
  if (code < 0 || code > 4) refuse(key, " is out of range");
  return static_cast<FinancialAccountType>(code);
}
Json accountTypeCode(FinancialAccountType type) { return static_cast<int>(type); }

std::optional<double> requiredNumber(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || !it->is_number()) refuse(key, " is missing");
  return it->get<double>();
}
Json numberJson(double value) { return value; }

using Text = wire::Keyed<optionalText, basketjson::str>;

constexpr auto kAccount = wire::model<FinancialAccountItem>(
    "FinancialAccountItem", field("id", &FinancialAccountItem::id, wire::Keyed<requiredText, basketjson::str>{}),
    field("name", &FinancialAccountItem::name, wire::Shown<Text>{}), field("currency", &FinancialAccountItem::currency, Text{}),
    field("accountType", &FinancialAccountItem::accountType, wire::Keyed<accountType, accountTypeCode>{}),
    field("balance", &FinancialAccountItem::balance, wire::Keyed<requiredNumber, numberJson>{}),
    field("iban", &FinancialAccountItem::iban, Text{}));

// The accounts: a list (null or missing is none); another kind throws.
struct Accounts {
  std::optional<std::vector<FinancialAccountItem>> read(const Json& json, const char* key) const {
    const Json* accounts = basketjson::present(json, key);
    // No list and an empty list stay apart: null gives nullopt, [] gives an empty vector.
    if (!accounts) return std::nullopt;
    if (!accounts->is_array()) throw JsonReadError("ListFinancialAccountsResult.accounts is not a list");
    std::vector<FinancialAccountItem> list;
    for (const Json& item : *accounts) list.push_back(FinancialAccountItem::fromJson(item));
    return list;
  }
};

constexpr auto kAccountList = wire::model<ListFinancialAccountsResult>(
    "ListFinancialAccountsResult", field("accounts", &ListFinancialAccountsResult::accounts, Accounts{}));

}  // namespace

// Both readers refuse anything but an object in their own words before the
// table reads the fields.
FinancialAccountItem FinancialAccountItem::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonReadError("FinancialAccountItem is not an object");
  return kAccount.read(json);
}

Json FinancialAccountItem::toJson() const { return kAccount.write(*this); }

ListFinancialAccountsResult ListFinancialAccountsResult::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonReadError("ListFinancialAccountsResult is not an object");
  return kAccountList.read(json);
}

QCoro::Task<ApiResult<ListFinancialAccountsResult>> FinancialAccountService::listFinancialAccounts(
    std::optional<QString> languageCode, std::optional<QString> searchTerm, std::optional<int> type) {
  http::RequestOptions request;
  request.method = QStringLiteral("GET");
  request.path = QStringLiteral("/App/FinancialAccount/List");
  // A filter is sent only when the caller gave one; a type of 1 goes out as Type=1.
  if (searchTerm) request.query.emplace_back(QStringLiteral("SearchTerm"), *searchTerm);
  if (type) request.query.emplace_back(QStringLiteral("Type"), QString::number(*type));
  if (languageCode) request.headers.set(QStringLiteral("LanguageCode"), *languageCode);
  // The coroutine holds its own reference, so the client outlives the request even if this service
  // is destroyed during the await. No member is used after it.
  std::shared_ptr<http::HttpClient> client = client_;
  const http::Response response = co_await client->fetch(std::move(request));
  co_return ApiResult<ListFinancialAccountsResult>::fromJson(replyBody(response), &ListFinancialAccountsResult::fromJson);
}

}  // namespace oklavo::collection
