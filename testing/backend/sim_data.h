#pragma once
// In-memory state of the simulated back-end, seeded with a small demo sales
// point or from a JSON seed file of the same shape as `toJson` writes:
// {"salesPoint": {"id", "number", "pinCode", "name", "companyName",
//  "businessType"}, "users": [{"id", "name", "pinCode", "permissions": [..]}],
//  "products": [{"id", "name", "barcode", "price", "vatRate", "unit"}]}
// ("products" may be left out of a seed file).

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

#include "testing/backend/sim_http.h"

namespace oklavo::sim {

// A seed that cannot be read or breaks the seed rules.
class SimDataError : public std::runtime_error {
 public:
  explicit SimDataError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

struct SimSalesPoint {
  QString id;
  QString number;   // 7 digits; what the till signs in with
  QString pinCode;  // 4 digits; the sales point's password
  QString name;
  QString companyName;
  QString businessType;  // "Basic", "Retail", "Restaurant", "Service" or "Kiosk"
  // The payment terminal integration the sign-in replies name: 0 none (the
  // partner payment app), 2 PAVO, 3 KPay.
  int posIntegrationType = 0;
};

struct SimUser {
  QString id;
  QString name;
  QString pinCode;  // 4 digits
  QStringList permissions;
};

// A catalogue product of the demo sales point.
struct SimProduct {
  QString id;
  QString name;
  QString barcode;
  double price = 0.0;  // lira, VAT included; 0 for a product priced at the till
  int vatRate = 20;    // percent
  QString unit;        // "ADET", or "KG" for weighed goods
};

class SimData {
 public:
  // "Oklavo Demo Market" with three users.
  static SimData demo();
  // Throws SimDataError for a missing or mistyped field, a sales-point number
  // that is not 7 digits, a PIN that is not 4 digits or a repeated user id.
  static SimData fromJson(const Json& seed);
  static SimData fromFile(const QString& path);
  Json toJson() const;

  const SimUser* findUser(const QString& id) const;
  const SimProduct* findProduct(const QString& id) const;
  const SimProduct* findProductByBarcode(const QString& barcode) const;

  SimSalesPoint salesPoint;
  std::vector<SimUser> users;
  std::vector<SimProduct> products;
};

}  // namespace oklavo::sim
