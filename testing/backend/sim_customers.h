#pragma once
// The simulated back-end's customers: a few thousand Turkish persons and
// companies (generated the same way every time) with their provinces and
// districts, searched and paged as the back-end does, and created and
// changed as real state. Checks what a real back-end checks: the person
// type, the name, identity and tax numbers (11 or 10 digits), e-mail and
// phone formats, province and district ids that exist and belong together,
// the length of every text, a tax number used by another customer.

#include <QString>
#include <optional>
#include <vector>

#include "testing/backend/sim_http.h"

namespace oklavo::sim {

struct SimPlace {
  int id = 0;
  QString name;
};

struct SimCustomer {
  QString id;
  QString name;
  int personType = 1;  // 0 company, 1 individual
  int partyType = 1;   // 0 unknown, 1 customer, 2 supplier, 3 both
  QString commercialTitle;
  QString taxNumber;
  QString taxOffice;
  QString phoneNumber;
  QString phonePrefix = QStringLiteral("+90");
  QString email;
  std::optional<int> cityId;
  std::optional<int> districtId;
  QString address;
  double balance = 0;
  std::optional<Json> openingBalance;
  // One of the generated demo customers, who come with an account history;
  // a customer created through the endpoints starts with none.
  bool demo = false;
};

// A refusal: HTTP status, a message for the cashier (may be empty).
struct SimCustomerRefusal {
  int status = 400;
  QString message;
};

class SimCustomers {
 public:
  static constexpr int kGenerated = 3000;
  // The longest text any customer field takes.
  static constexpr int kMaxText = 250;

  SimCustomers();

  const std::vector<SimPlace>& cities() const { return cities_; }
  std::vector<SimPlace> districtsOf(int cityId) const;
  const SimPlace* city(int id) const;
  const SimPlace* district(int id) const;
  // The province a district belongs to.
  std::optional<int> cityOfDistrict(int districtId) const;

  const std::vector<SimCustomer>& all() const { return customers_; }
  const SimCustomer* find(const QString& id) const;
  // The balance the account ledger (sim_accounts.h) arrived at.
  void setBalance(const QString& id, double balance);
  // Newest first; `term` matches the name, title, tax number, phone or
  // e-mail, without regard to letter case (Turkish rules).
  std::vector<const SimCustomer*> search(const QString& term) const;

  // The CustomerModel and CustomerDetail records.
  Json listItem(const SimCustomer& customer) const;
  Json detail(const SimCustomer& customer) const;

  // A valid create or update body, else the refusal. `id` for an update.
  std::optional<SimCustomerRefusal> create(const Json& body, QString* newId);
  std::optional<SimCustomerRefusal> update(const Json& body);

  // Turkish lower case ("İ" -> "i", "I" -> "ı").
  static QString foldCase(const QString& text);

 private:
  std::optional<SimCustomerRefusal> read(const Json& body, SimCustomer& into, const QString& selfId) const;

  std::vector<SimPlace> cities_;
  std::vector<std::pair<int, SimPlace>> districts_;  // (city id, district)
  std::vector<SimCustomer> customers_;
  int nextSerial_ = kGenerated + 1;
};

}  // namespace oklavo::sim
