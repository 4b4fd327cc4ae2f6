#pragma once
// The simulated back-end's party accounts: each party's account history
// (statement lines), its open invoices and its balance, kept as real state.
//
// A party's account is made on first use. A generated demo customer's, the
// same way every time from its id: an opening balance, sales invoices and
// collections whose sum is the party's generated balance; the newest sales
// invoices are open for what the balance still holds. A customer created
// through the endpoints has no history but the opening balance entered with
// it; what is sold to it on its account and collected from it is booked as
// it happens. Amounts are kept in kuruş. The balance is the sum
// of the lines: a sales invoice raises it, a collection lowers it, a payment
// to a supplier raises a negative balance towards zero; deleting a line
// undoes it, the invoices it settled open again.
//
// Refuses what a real back-end refuses: an unknown party or invoice, an
// amount that is not positive, has more than two decimals or is above the
// limit, a collection against invoices above what they still hold (or,
// without target invoices, above the balance), an invoice named twice, a
// line that may not be deleted.

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "testing/backend/sim_customers.h"
#include "testing/backend/sim_http.h"

namespace oklavo::sim {

struct SimStatementLine {
  QString transactionId;
  // ISO-8601, as the back-end sends it.
  QString date;
  // The back-end's transaction type id (3 sales invoice, 8 collection, ...).
  int typeId = 0;
  QString description;
  // Signed, in kuruş: positive raises the balance.
  qint64 amountCents = 0;
  // (payment type index, kuruş, masked card number).
  struct Breakdown {
    int paymentType = 0;
    qint64 cents = 0;
    QString maskedCardNumber;
  };
  std::vector<Breakdown> breakdowns;
  bool deletable = false;
  bool printable = false;
  // The invoices a collection settled and by how much, for its deletion.
  std::vector<std::pair<QString, qint64>> settled;
};

struct SimInvoice {
  QString id;
  QString number;
  qint64 amountCents = 0;
  qint64 remainingCents = 0;
  QString date;
  QString transactionId;
  QString description;
};

struct SimAccount {
  // Oldest first.
  std::vector<SimStatementLine> lines;
  std::vector<SimInvoice> invoices;
  qint64 balanceCents() const;
};

// What a recorded collection or payment was.
struct SimMovement {
  enum class Kind { cashCollection, transferCollection, cardCollection, supplierPayment };
  Kind kind = Kind::cashCollection;
  QString partyId;
  qint64 cents = 0;
  // 1 against invoices, 2 advance.
  int collectionType = 1;
  QStringList targetInvoiceIds;
  QString description;
  QString date;
  QString accountId;
  // The Authorization value of the request that booked it (empty: none).
  QString owner;
};

class SimAccounts {
 public:
  static constexpr qint64 kMaxCents = 100'000'000'00;  // 100 million lira

  explicit SimAccounts(std::shared_ptr<SimCustomers> customers);

  // The party's account, made on first use; nullptr for an unknown party.
  SimAccount* account(const QString& partyId);
  // The party's name; empty for an unknown party.
  QString partyName(const QString& partyId) const;
  // Called after every collection, advance or payment booked, with its
  // transaction id.
  std::vector<std::function<void(const SimMovement&, const QString& transactionId)>> onMovementBooked;

  // Checks a collection or payment without booking it; the refusal or none.
  std::optional<SimCustomerRefusal> check(const SimMovement& movement);
  // Books it; the new line's transaction id in `transactionId`.
  std::optional<SimCustomerRefusal> book(const SimMovement& movement, QString* transactionId);
  // Books a card collection the terminal has already charged: the money is
  // booked even when its invoices were settled meanwhile (what is left over
  // lowers the balance as an advance would).
  void bookCharged(const SimMovement& movement);
  // Deletes a deletable line and undoes it.
  std::optional<SimCustomerRefusal> remove(const QString& transactionId);
  // The party and the line of a transaction id; false when none has it.
  bool findLine(const QString& transactionId, QString* partyId, const SimStatementLine** line);

  // Test fixtures: a sales invoice (open for its whole amount) and `count`
  // further history lines that leave the balance unchanged.
  QString addInvoice(const QString& partyId, qint64 cents, const QString& date, const QString& description = {});
  void addHistory(const QString& partyId, int count);

  // The reply objects of GetDetail and of a recorded movement.
  Json detailResult(const QString& partyId, int page, int pageSize);
  Json movementResult(const QString& partyId, const QString& transactionId);

  static QString formatted(qint64 cents);

 private:
  void seed(const QString& partyId, const SimCustomer& customer, SimAccount& into);
  void syncBalance(const QString& partyId);
  QString nextTransactionId();

  std::shared_ptr<SimCustomers> customers_;
  std::map<QString, SimAccount> accounts_;
  int nextSerial_ = 1;
};

}  // namespace oklavo::sim
