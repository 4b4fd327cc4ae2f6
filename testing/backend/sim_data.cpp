/*
 * Turns a JSON seed, built in or read from a file, into the sales point, users and catalogue held
 * in memory, and writes that state back in the same shape. Both demo and fromFile end in fromJson,
 * so the two sources pass the same checks. Those checks run through small helpers that throw
 * SimDataError with the path of the offending field, and the first failure ends the load, so a
 * caller gets a complete SimData or none. The lookups walk the public vectors in seed order and
 * hand out pointers into them.
 */
#include "testing/backend/sim_data.h"

#include <QFile>
#include <QRegularExpression>
#include <set>

namespace oklavo::sim {

namespace {

// The demo seed, in the seed file format.
constexpr const char* kDemoSeed = R"json({
  "salesPoint": {
    "id": "7c1e4f0a-5b2d-4e8a-9f3c-2d6b8a1e0001",
    "number": "4827153",
    "pinCode": "2468",
    "name": "Oklavo Demo Market",
    "companyName": "Oklavo Demo Gıda Ticaret Ltd. Şti.",
    "businessType": "Retail"
  },
  "users": [
    {
      "id": "b3a9d2e1-6c4f-4a7b-8e2d-1f5c9a3b0001",
      "name": "Ayşe Yılmaz",
      "pinCode": "1234",
      "permissions": [
        "SalesModule.Transaction.Sales",
        "SalesModule.Transaction.ReadSales",
        "SalesModule.Transaction.PriceChange",
        "SalesModule.Transaction.DeleteBasketItem",
        "AccountingModule.SalesInvoice.ReadSalesInvoice",
        "AccountingModule.Expense.ReadExpense",
        "AccountingModule.Customer.ReadCustomer",
        "AccountingModule.Customer.WriteCustomer",
        "AccountingModule.Supplier.ReadSupplier",
        "AccountingModule.Supplier.WriteSupplier",
        "ProductModule.Product.WriteProductModule",
        "BusinessInsights.Dashboard.ViewDashboard"
      ]
    },
    {
      "id": "b3a9d2e1-6c4f-4a7b-8e2d-1f5c9a3b0002",
      "name": "Mehmet Demir",
      "pinCode": "5678",
      "permissions": [
        "SalesModule.Transaction.Sales",
        "SalesModule.Transaction.ReadSales",
        "SalesModule.Transaction.DeleteBasketItem"
      ]
    },
    {
      "id": "b3a9d2e1-6c4f-4a7b-8e2d-1f5c9a3b0003",
      "name": "Zeynep Kaya",
      "pinCode": "2580",
      "permissions": ["SalesModule.Transaction.Sales"]
    }
  ],
  "products": [
    {"id": "d1a0c001-0000-4000-8000-000000000001", "name": "Ekmek", "barcode": "8690000000012", "price": 10.0, "vatRate": 1, "unit": "ADET"},
    {"id": "d1a0c001-0000-4000-8000-000000000002", "name": "Ayran 300 ml", "barcode": "8690000000029", "price": 15.5, "vatRate": 10, "unit": "ADET"},
    {"id": "d1a0c001-0000-4000-8000-000000000003", "name": "Türk Kahvesi 100 g", "barcode": "8690000000036", "price": 64.9, "vatRate": 10, "unit": "ADET"},
    {"id": "d1a0c001-0000-4000-8000-000000000004", "name": "Beyaz Peynir", "barcode": "8690000000043", "price": 289.9, "vatRate": 10, "unit": "KG"},
    {"id": "d1a0c001-0000-4000-8000-000000000005", "name": "Domates", "barcode": "8690000000050", "price": 34.95, "vatRate": 1, "unit": "KG"},
    {"id": "d1a0c001-0000-4000-8000-000000000006", "name": "Çamaşır Deterjanı 4 kg", "barcode": "8690000000067", "price": 249.99, "vatRate": 20, "unit": "ADET"},
    {"id": "d1a0c001-0000-4000-8000-000000000007", "name": "Şekerli Lokum", "barcode": "8690000000074", "price": 0.0, "vatRate": 10, "unit": "ADET"}
  ]
})json";

// Only the JSON type is checked, so an empty text passes while null or a number is refused. The
// `where` prefix becomes part of the message, for example "users[0].name: text expected".
QString requiredText(const Json& object, const char* key, const QString& where) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) {
    throw SimDataError(QStringLiteral("%1.%2: text expected").arg(where, QLatin1String(key)));
  }
  return toQString(*it);
}

// Numbers and PINs must be JSON strings and stay text, so leading zeros survive: "0042" keeps its
// four characters, while an unquoted 4242 is already refused by requiredText.
QString digits(const Json& object, const char* key, int count, const QString& where) {
  QString value = requiredText(object, key, where);
  static const QRegularExpression onlyDigits(QStringLiteral("^[0-9]+$"));
  if (value.size() != count || !onlyDigits.match(value).hasMatch()) {
    throw SimDataError(QStringLiteral("%1.%2: %3 digits expected").arg(where, QLatin1String(key)).arg(count));
  }
  return value;
}

// Returns a reference into `parent`, not a copy, so the parent document must outlive the use of
// the result.
const Json& object(const Json& parent, const char* key, const QString& where) {
  auto it = parent.find(key);
  if (it == parent.end() || !it->is_object()) {
    throw SimDataError(QStringLiteral("%1.%2: object expected").arg(where, QLatin1String(key)));
  }
  return *it;
}

}  // namespace

// The parsed temporary lives until fromJson returns, and the result keeps its own strings, so
// nothing points back into the JSON. A syntax error in the literal would surface as the JSON
// library's own parse exception, not as SimDataError.
SimData SimData::demo() { return fromJson(Json::parse(kDemoSeed)); }

// Checks the sales point first, then the users, then the products, so a seed with several mistakes
// reports the earliest in that order. Keys it does not look up are ignored.
SimData SimData::fromJson(const Json& seed) {
  if (!seed.is_object()) throw SimDataError(QStringLiteral("seed: object expected"));
  SimData data;
  const Json& point = object(seed, "salesPoint", QStringLiteral("seed"));
  const QString where = QStringLiteral("salesPoint");
  // Braced initialisers are evaluated left to right, so the arguments must follow the member order
  // of SimSalesPoint, and a missing id is reported before a bad number. posIntegrationType is not
  // read from a seed and keeps its default of 0.
  data.salesPoint = SimSalesPoint{requiredText(point, "id", where), digits(point, "number", 7, where),
                                  digits(point, "pinCode", 4, where), requiredText(point, "name", where),
                                  requiredText(point, "companyName", where),
                                  requiredText(point, "businessType", where)};

  auto users = seed.find("users");
  // The list must be present but may be empty.
  if (users == seed.end() || !users->is_array()) throw SimDataError(QStringLiteral("seed.users: list expected"));
  std::set<QString> ids;
  for (std::size_t i = 0; i < users->size(); ++i) {
    const Json& user = (*users)[i];
    // The zero-based index goes into every message about this entry: a bad PIN of the second user
    // reads "users[1].pinCode: 4 digits expected".
    const QString at = QStringLiteral("users[%1]").arg(i);
    if (!user.is_object()) throw SimDataError(at + QStringLiteral(": object expected"));
    SimUser out{requiredText(user, "id", at), requiredText(user, "name", at), digits(user, "pinCode", 4, at), {}};
    auto permissions = user.find("permissions");
    if (permissions == user.end() || !permissions->is_array()) {
      throw SimDataError(at + QStringLiteral(".permissions: list expected"));
    }
    // Keys are kept in seed order and not compared with any list of known permissions; a single
    // entry that is not text refuses the whole seed.
    for (const Json& key : *permissions) {
      if (!key.is_string()) throw SimDataError(at + QStringLiteral(".permissions: texts expected"));
      out.permissions << toQString(key);
    }
    // insert reports false in `second` when the id is already in the set. This has to come before
    // the push_back, which moves `out` away.
    if (!ids.insert(out.id).second) throw SimDataError(at + QStringLiteral(".id: repeated"));
    data.users.push_back(std::move(out));
  }
  auto products = seed.find("products");
  // A missing key leaves the catalogue empty, but a key that is present must hold a list, so
  // "products": null is refused.
  if (products != seed.end()) {
    if (!products->is_array()) throw SimDataError(QStringLiteral("seed.products: list expected"));
    std::set<QString> productIds;
    for (std::size_t i = 0; i < products->size(); ++i) {
      const Json& product = (*products)[i];
      const QString at = QStringLiteral("products[%1]").arg(i);
      if (!product.is_object()) throw SimDataError(at + QStringLiteral(": object expected"));
      auto price = product.find("price");
      auto vat = product.find("vatRate");
      // Whole and fractional numbers both pass, and so does 0, which the demo seed uses for one
      // product. The end() test must come first, because the iterator may not be dereferenced
      // otherwise.
      if (price == product.end() || !price->is_number() || price->get<double>() < 0) {
        throw SimDataError(at + QStringLiteral(".price: number of at least 0 expected"));
      }
      // The JSON type decides, not the value: 10 is accepted, while 10.0 is parsed as a
      // floating-point number and refused.
      if (vat == product.end() || !vat->is_number_integer() || vat->get<int>() < 0) {
        throw SimDataError(at + QStringLiteral(".vatRate: whole number of at least 0 expected"));
      }
      SimProduct out{requiredText(product, "id", at), requiredText(product, "name", at),
                     requiredText(product, "barcode", at), price->get<double>(), vat->get<int>(),
                     requiredText(product, "unit", at)};
      // Only ids have to be unique; a repeated barcode is accepted.
      if (!productIds.insert(out.id).second) throw SimDataError(at + QStringLiteral(".id: repeated"));
      data.products.push_back(std::move(out));
    }
  }
  return data;
}

SimData SimData::fromFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw SimDataError(QStringLiteral("%1: %2").arg(path, file.errorString()));
  }
  const QByteArray bytes = file.readAll();
  // The last argument turns parse exceptions off, so bad input, an empty file included, comes back
  // as a discarded value that the next line turns into a SimDataError naming the file.
  Json seed = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
  if (seed.is_discarded()) throw SimDataError(path + QStringLiteral(": not JSON"));
  return fromJson(seed);
}

Json SimData::toJson() const {
  Json out = Json::object();
  // The `sim::` qualifier is needed because inside this member the name toJson finds
  // SimData::toJson, which hides the free function.
  out["salesPoint"] = {{"id", sim::toJson(salesPoint.id)},
                       {"number", sim::toJson(salesPoint.number)},
                       {"pinCode", sim::toJson(salesPoint.pinCode)},
                       {"name", sim::toJson(salesPoint.name)},
                       {"companyName", sim::toJson(salesPoint.companyName)},
                       {"businessType", sim::toJson(salesPoint.businessType)}};
  // Starting from an explicit array makes an empty user list come out as [], which fromJson
  // accepts; a default-constructed value would be null and be refused.
  Json list = Json::array();
  for (const auto& user : users) {
    Json permissions = Json::array();
    for (const auto& key : user.permissions) permissions.push_back(sim::toJson(key));
    list.push_back({{"id", sim::toJson(user.id)},
                    {"name", sim::toJson(user.name)},
                    {"pinCode", sim::toJson(user.pinCode)},
                    {"permissions", std::move(permissions)}});
  }
  out["users"] = std::move(list);
  Json catalogue = Json::array();
  for (const auto& product : products) {
    catalogue.push_back({{"id", sim::toJson(product.id)},
                         {"name", sim::toJson(product.name)},
                         {"barcode", sim::toJson(product.barcode)},
                         {"price", product.price},
                         {"vatRate", product.vatRate},
                         {"unit", sim::toJson(product.unit)}});
  }
  out["products"] = std::move(catalogue);
  return out;
}

// The pointer refers to an element of `users` and stops being valid once that vector grows or is
// replaced. An unknown id gives null.
const SimUser* SimData::findUser(const QString& id) const {
  for (const auto& user : users) {
    if (user.id == id) return &user;
  }
  return nullptr;
}

const SimProduct* SimData::findProduct(const QString& id) const {
  for (const auto& product : products) {
    if (product.id == id) return &product;
  }
  return nullptr;
}

// When several products share a barcode, the first in catalogue order is returned.
const SimProduct* SimData::findProductByBarcode(const QString& barcode) const {
  for (const auto& product : products) {
    if (product.barcode == barcode) return &product;
  }
  return nullptr;
}

}  // namespace oklavo::sim
