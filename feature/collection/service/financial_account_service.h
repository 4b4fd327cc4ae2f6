#pragma once
// The cash registers, bank accounts and party accounts a collection or
// payment can go to, and their REST client:
//   GET /App/FinancialAccount/List?SearchTerm=&Type=   header "LanguageCode"
// each left out when none. Reply: the back-end's envelope whose result is
// {"accounts": [{id, name, currency, accountType, balance, iban}]}. An
// account without a text id, with an "accountType" outside 0 to 4 or without
// a numeric "balance" fails the whole list (`JsonReadError`); transport
// failures reach the caller unchanged.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/api_result.h"
#include "core/utils/json_fwd.h"

namespace oklavo {
namespace http {
class HttpClient;
}
}  // namespace oklavo

namespace oklavo::collection {

enum class FinancialAccountType { bankAccount = 0, cashRegister = 1, party = 2, defaultBankCard = 3, defaultDeviceBank = 4 };

struct FinancialAccountItem {
  QString id;
  QString name;
  QString currency;
  FinancialAccountType accountType = FinancialAccountType::bankAccount;
  double balance = 0;
  std::optional<QString> iban;

  static FinancialAccountItem fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const FinancialAccountItem&) const = default;
};

struct ListFinancialAccountsResult {
  std::optional<std::vector<FinancialAccountItem>> accounts;

  static ListFinancialAccountsResult fromJson(const Json& json);
  bool operator==(const ListFinancialAccountsResult&) const = default;
};

class FinancialAccountService {
 public:
  explicit FinancialAccountService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~FinancialAccountService() = default;
  virtual QCoro::Task<ApiResult<ListFinancialAccountsResult>> listFinancialAccounts(
      std::optional<QString> languageCode, std::optional<QString> searchTerm, std::optional<int> type);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo::collection
