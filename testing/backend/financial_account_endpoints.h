#pragma once
// The cash registers and bank accounts of the simulated back-end's sales
// point, which collections and payments go to:
//   GET /App/FinancialAccount/List?SearchTerm=&Type=   ({result: {accounts}, meta})
// "Type" 1 lists what a collection may go to (cash registers and bank
// accounts); without it every account is listed (a payment may also go to a
// party account). Every call needs a signed-in user.

#include <QString>
#include <vector>

#include "testing/backend/backend_server.h"

namespace oklavo::sim {

struct SimFinancialAccount {
  QString id;
  QString name;
  QString currency;
  int accountType = 0;  // 0 bank, 1 cash register, 2 party, 3 default bank card, 4 default device bank
  double balance = 0;
  QString iban;
};

std::vector<SimFinancialAccount> demoFinancialAccounts();
void registerFinancialAccountEndpoints(BackendServer& server,
                                       std::vector<SimFinancialAccount> accounts = demoFinancialAccounts());

}  // namespace oklavo::sim
