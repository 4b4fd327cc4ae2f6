/*
 * Keeps a ledger of signed cent amounts per customer, with the open invoices that collections
 * settle. An account is made on first access by account(), which seeds a past that matches the
 * customer's balance. A movement goes through check and then book, which settles invoices, appends
 * the line, copies the new balance to SimCustomers and calls the hooks; remove undoes such a line.
 * The balance is the sum of the lines, so each change to them ends in syncBalance. Lines and
 * invoices are kept oldest first, an order that settling, running balances and paging depend on.
 */
#include "testing/backend/sim_accounts.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <algorithm>

namespace oklavo::sim {

namespace {

// Transaction type ids of the back-end.
constexpr int kSupplierPayment = 1;
constexpr int kCustomerCollection = 2;
constexpr int kSalesInvoice = 3;
constexpr int kOpeningBalance = 7;
constexpr int kCollection = 8;
constexpr int kAdvanceCollection = 14;

QString typeName(int id) {
  switch (id) {
    case kSupplierPayment: return QStringLiteral("Tedarikçi Ödemesi");
    case kCustomerCollection: return QStringLiteral("Müşteri Tahsilatı");
    case kSalesInvoice: return QStringLiteral("Satış Faturası");
    case kOpeningBalance: return QStringLiteral("Açılış Bakiyesi");
    case kCollection: return QStringLiteral("Tahsilat");
    case kAdvanceCollection: return QStringLiteral("Avans Tahsilatı");
  }
  // An id without a name of its own gets a general label instead of an empty one.
  return QStringLiteral("İşlem");
}

Json typeJson(int id) {
  // The three collection types count as income and a supplier payment as expense. Invoices and
  // opening balances are neither: they change what is owed but move no cash.
  const bool income = id == kCustomerCollection || id == kCollection || id == kAdvanceCollection;
  return Json{{"id", id},
              {"name", toJson(typeName(id))},
              {"category", income ? "Income" : (id == kSupplierPayment ? "Expense" : "Account")},
              {"isExpense", id == kSupplierPayment},
              {"isIncome", income},
              {"affectsCashFlow", income || id == kSupplierPayment}};
}

// Amounts stay whole cents inside the ledger and become a decimal number only here and in
// moneyJson, so sums gather no rounding error.
Json balanceJson(qint64 cents) {
  return Json{{"value", double(cents) / 100.0}, {"formattedValue", toJson(SimAccounts::formatted(cents))}};
}

Json moneyJson(qint64 cents) {
  return Json{{"value", double(cents) / 100.0}, {"currency", "TRY"}, {"formattedValue", toJson(SimAccounts::formatted(cents))}};
}

// A small deterministic generator seeded from a party id.
struct Stream {
  quint64 state;
  // Takes the first eight bytes of the SHA-1 as the state, so the same party id gives the same
  // sequence in each run.
  explicit Stream(const QString& seed) {
    const QByteArray hash = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha1);
    state = 0;
    for (int i = 0; i < 8; ++i) state = (state << 8) | quint8(hash.at(i));
    // Zero would stay zero under the shifts and xors of next(), making each draw 0.
    if (state == 0) state = 1;
  }
  // Each draw advances the shared state. Adding, dropping or reordering a draw in seed() therefore
  // changes all later values of the demo accounts.
  quint32 next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return quint32(state >> 16);
  }
  // Gives 0 to n - 1, so below(3) is 0, 1 or 2. n must be positive, as it is the divisor.
  int below(int n) { return int(next() % quint32(n)); }
};

// Counts from 5 January 2026, 09:00 UTC: isoDay(1, 90) is 2026-01-06T10:30:00Z.
QString isoDay(int dayOffset, int minutes) {
  const QDateTime base(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
  return base.addDays(dayOffset).addSecs(qint64(minutes) * 60).toString(Qt::ISODate);
}

SimCustomerRefusal refusal(const char* message, int status = 400) {
  return SimCustomerRefusal{status, QString::fromUtf8(message)};
}

}  // namespace

// Invoices add and collections subtract, so a positive balance is what the customer owes.
qint64 SimAccount::balanceCents() const {
  qint64 sum = 0;
  for (const SimStatementLine& line : lines) sum += line.amountCents;
  return sum;
}

SimAccounts::SimAccounts(std::shared_ptr<SimCustomers> customers) : customers_(std::move(customers)) {}

// Groups thousands with dots and puts a comma before two cent digits. For 123456789 the whole part
// "1234567" gets dots at 4 and then 1, giving "1.234.567,89". The sign is added separately because
// -5 / 100 is 0 and would lose it; -5 gives "-0,05".
QString SimAccounts::formatted(qint64 cents) {
  const qint64 absCents = cents < 0 ? -cents : cents;
  QString whole = QString::number(absCents / 100);
  for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, u'.');
  return (cents < 0 ? QStringLiteral("-") : QString()) + whole + u',' +
         QStringLiteral("%1").arg(absCents % 100, 2, 10, QLatin1Char('0'));
}

// One counter serves all accounts, which keeps the ids unique across them. The twelve digits at
// the end are reused as the tail of invoice ids, so their width must stay the same.
QString SimAccounts::nextTransactionId() {
  return QStringLiteral("a17c0000-0000-4000-8000-%1").arg(nextSerial_++, 12, 10, QLatin1Char('0'));
}

// Returns the account, seeding it on first use, or null for an unknown party. Reading methods that
// call it can thus create lines and use up serial numbers.
SimAccount* SimAccounts::account(const QString& partyId) {
  auto it = accounts_.find(partyId);
  if (it != accounts_.end()) return &it->second;
  const SimCustomer* customer = customers_ ? customers_->find(partyId) : nullptr;
  if (!customer) return nullptr;
  // The entry is made only after the customer was found; an unknown id leaves no empty account
  // behind.
  SimAccount& made = accounts_[partyId];
  seed(partyId, *customer, made);
  return &made;
}

void SimAccounts::seed(const QString& partyId, const SimCustomer& customer, SimAccount& into) {
  if (!customer.demo) {
    // A customer made at the till has no past: at most the opening balance
    // entered with it.
    const qint64 opening = qRound64(customer.balance * 100);
    // No line is written for a zero balance, so such an account starts with an empty statement.
    if (opening == 0) return;
    SimStatementLine line;
    line.transactionId = nextTransactionId();
    QString date;
    if (customer.openingBalance && customer.openingBalance->is_object()) {
      date = toQString(customer.openingBalance->value("date", Json("")));
    }
    line.date = date.isEmpty() ? QDateTime::currentDateTimeUtc().toString(Qt::ISODate) : date;
    line.typeId = kOpeningBalance;
    line.amountCents = opening;
    line.description = QStringLiteral("Açılış bakiyesi");
    into.lines.push_back(std::move(line));
    return;
  }
  Stream rng(partyId);
  const qint64 target = qRound64(customer.balance * 100);
  // Between 4 and 43 lines, followed by one opening balance that makes the total fit.
  const int count = 4 + rng.below(40);
  std::vector<SimStatementLine> later;
  qint64 sum = 0;
  for (int i = 0; i < count; ++i) {
    SimStatementLine line;
    line.transactionId = nextTransactionId();
    // Lines are three days apart and at most 599 minutes after 09:00, so each stays within its day
    // and the dates rise with i.
    line.date = isoDay(i * 3 + 1, rng.below(600));
    // Two of the three possible draws make an invoice, the third a collection.
    const bool invoice = rng.below(3) != 0;
    if (invoice) {
      line.typeId = kSalesInvoice;
      line.amountCents = 5000 + rng.below(400000);
      line.description = QStringLiteral("Satış faturası");
      line.printable = true;
    } else {
      line.typeId = kCollection;
      line.amountCents = -(2000 + rng.below(200000));
      line.description = QStringLiteral("Nakit tahsilat");
      line.printable = true;
      if (rng.below(3) == 0) {
        // The card part is a third rounded down and cash takes the rest, so the parts add up
        // exactly: 10000 cents become 3333 by card and 6667 in cash.
        const qint64 card = -line.amountCents / 3;
        line.breakdowns.push_back({0, -line.amountCents - card, {}});
        line.breakdowns.push_back({1, card, QStringLiteral("**** **** **** 4242")});
      } else {
        line.breakdowns.push_back({0, -line.amountCents, {}});
      }
    }
    sum += line.amountCents;
    later.push_back(std::move(line));
  }
  SimStatementLine opening;
  opening.transactionId = nextTransactionId();
  opening.date = isoDay(0, 0);
  opening.typeId = kOpeningBalance;
  // The opening balance absorbs the difference, which is why the other lines are generated first
  // and held back. With a target of 10000 and lines that sum to 25000 it is -15000, and the
  // account ends at 10000.
  opening.amountCents = target - sum;
  opening.description = QStringLiteral("Açılış bakiyesi");
  into.lines.push_back(std::move(opening));
  for (SimStatementLine& line : later) into.lines.push_back(std::move(line));
  // The newest sales invoices stay open for what the balance holds.
  qint64 open = target;
  int number = 1;
  // Walks from the newest line back and spreads the balance over the invoices. With 70000 owed, a
  // newest invoice of 50000 stays fully open and the next one, of 30000, keeps 20000. A zero or
  // negative balance opens none; what exceeds all invoices belongs to no invoice.
  for (auto it = into.lines.rbegin(); it != into.lines.rend() && open > 0; ++it) {
    if (it->typeId != kSalesInvoice) continue;
    SimInvoice invoice;
    invoice.id = QStringLiteral("1e5f0000-0000-4000-8000-%1").arg(QString(it->transactionId.right(12)));
    invoice.number = QStringLiteral("OKL2026%1").arg(nextSerial_ * 10 + number++, 9, 10, QLatin1Char('0'));
    invoice.amountCents = it->amountCents;
    invoice.remainingCents = std::min(open, it->amountCents);
    invoice.date = it->date;
    invoice.transactionId = it->transactionId;
    invoice.description = it->description;
    open -= invoice.remainingCents;
    // Inserting at the front turns the backward walk into an oldest-first list, the order in which
    // book() settles.
    into.invoices.insert(into.invoices.begin(), std::move(invoice));
  }
}

// Must run after the lines were changed, since it copies their sum to the customer record.
void SimAccounts::syncBalance(const QString& partyId) {
  const SimAccount* a = account(partyId);
  if (a && customers_) customers_->setBalance(partyId, double(a->balanceCents()) / 100.0);
}

// Tests a movement without booking it; empty means it may be booked. Apart from seeding the
// account on first use it changes nothing, so book and bookCharged can call it freely.
std::optional<SimCustomerRefusal> SimAccounts::check(const SimMovement& m) {
  SimAccount* a = account(m.partyId);
  if (!a) return refusal("Cari hesap bulunamadı.", 404);
  if (m.cents <= 0) return refusal("Tutar sıfırdan büyük olmalıdır.");
  if (m.cents > kMaxCents) return refusal("Tutar üst sınırı aşıyor.");
  // A supplier payment settles no invoices, so collection type, targets and the open-balance limit
  // do not apply.
  if (m.kind == SimMovement::Kind::supplierPayment) return std::nullopt;
  if (m.collectionType != 1 && m.collectionType != 2) return refusal("Geçersiz tahsilat türü.");
  qint64 open = 0;
  QStringList seen;
  for (const QString& id : m.targetInvoiceIds) {
    // A repeated id would add its remaining amount to the limit twice.
    if (seen.contains(id)) return refusal("Aynı fatura birden fazla kez seçilemez.");
    seen << id;
    const auto invoice = std::find_if(a->invoices.begin(), a->invoices.end(),
                                      [&](const SimInvoice& i) { return i.id == id && i.remainingCents > 0; });
    if (invoice == a->invoices.end()) return refusal("Açık fatura bulunamadı.");
    open += invoice->remainingCents;
  }
  // Type 1 may not exceed what is open: the named invoices, or the whole balance when none is
  // named. Invoices with 30000 and 20000 left allow 50000 and refuse 50001. Type 2, booked as an
  // advance, has no such limit.
  if (m.collectionType == 1) {
    const qint64 limit = m.targetInvoiceIds.isEmpty() ? a->balanceCents() : open;
    if (m.cents > limit) return refusal("Tahsilat tutarı açık bakiyeden büyük olamaz.");
  }
  return std::nullopt;
}

std::optional<SimCustomerRefusal> SimAccounts::book(const SimMovement& m, QString* transactionId) {
  // A refusal returns before a serial number is drawn or a line is made, so a refused movement
  // leaves no trace and calls no hook.
  if (auto refused = check(m)) return refused;
  SimAccount* a = account(m.partyId);
  SimStatementLine line;
  line.transactionId = nextTransactionId();
  line.date = m.date.isEmpty() ? QDateTime::currentDateTimeUtc().toString(Qt::ISODate) : m.date;
  line.description = m.description;
  line.deletable = true;
  line.printable = true;
  switch (m.kind) {
    case SimMovement::Kind::supplierPayment:
      line.typeId = kSupplierPayment;
      // Positive, so a supplier payment raises the balance, while the collections below are stored
      // negative and lower it.
      line.amountCents = m.cents;
      break;
    case SimMovement::Kind::cashCollection:
      line.typeId = m.collectionType == 2 ? kAdvanceCollection : kCollection;
      line.amountCents = -m.cents;
      line.breakdowns.push_back({0, m.cents, {}});
      break;
    case SimMovement::Kind::transferCollection:
      // A transfer has its own type id, whereas cash and card share kCollection and differ only in
      // the payment type of their breakdown.
      line.typeId = m.collectionType == 2 ? kAdvanceCollection : kCustomerCollection;
      line.amountCents = -m.cents;
      line.breakdowns.push_back({5, m.cents, {}});
      break;
    case SimMovement::Kind::cardCollection:
      line.typeId = m.collectionType == 2 ? kAdvanceCollection : kCollection;
      line.amountCents = -m.cents;
      line.breakdowns.push_back({1, m.cents, QStringLiteral("**** **** **** 4242")});
      break;
  }
  // An advance lowers the balance but leaves the invoices open.
  if (m.kind != SimMovement::Kind::supplierPayment && m.collectionType == 1) {
    // The named invoices in order, else the oldest open ones.
    std::vector<SimInvoice*> targets;
    if (m.targetInvoiceIds.isEmpty()) {
      for (SimInvoice& i : a->invoices) targets.push_back(&i);
    } else {
      for (const QString& id : m.targetInvoiceIds)
        for (SimInvoice& i : a->invoices)
          if (i.id == id) targets.push_back(&i);
    }
    qint64 left = m.cents;
    for (SimInvoice* i : targets) {
      // Each invoice takes what it can and passes the rest on: 50000 against 30000 and 40000
      // closes the first and leaves 20000 on the second. Without named invoices the balance can
      // exceed what they hold; such a rest only lowers the balance.
      const qint64 take = std::min(left, i->remainingCents);
      if (take <= 0) continue;
      i->remainingCents -= take;
      // Records the share taken from each invoice, which remove() needs to give it back.
      line.settled.emplace_back(i->id, take);
      left -= take;
    }
  }
  // Copied before the line is moved into the account, because the hooks still need the id.
  const QString bookedId = line.transactionId;
  if (transactionId) *transactionId = bookedId;
  a->lines.push_back(std::move(line));
  syncBalance(m.partyId);
  // Iterates over a copy, so a hook that changes the list does not disturb the loop. The line, the
  // invoices and the customer's balance are already updated when the hooks run.
  const auto hooks = onMovementBooked;
  for (const auto& hook : hooks) hook(m, bookedId);
  return std::nullopt;
}

QString SimAccounts::partyName(const QString& partyId) const {
  const SimCustomer* customer = customers_ ? customers_->find(partyId) : nullptr;
  return customer ? customer->name : QString();
}

// Books a movement that check() may refuse by loosening it in steps: as given, then with only the
// named invoices that are still open, then as an advance without targets. If A is paid and B has
// 20000 left, 30000 for both fails twice and the whole 30000 becomes an advance, not just the
// excess.
void SimAccounts::bookCharged(const SimMovement& movement) {
  SimMovement m = movement;
  if (!account(m.partyId) || m.cents <= 0) return;
  if (check(m)) {
    // Settle what is still open; the rest is an advance.
    QStringList open;
    for (const SimInvoice& i : account(m.partyId)->invoices)
      if (m.targetInvoiceIds.contains(i.id) && i.remainingCents > 0) open << i.id;
    // Rebuilding the list from the account's invoices also drops repeated and unknown ids. If none
    // is left, the next check measures against the whole balance.
    m.targetInvoiceIds = open;
    if (check(m)) {
      m.targetInvoiceIds.clear();
      m.collectionType = 2;
    }
  }
  book(m, nullptr);
}

// Searches the accounts made so far, which is enough because a transaction id exists only once its
// account does.
std::optional<SimCustomerRefusal> SimAccounts::remove(const QString& transactionId) {
  for (auto& [partyId, a] : accounts_) {
    for (auto line = a.lines.begin(); line != a.lines.end(); ++line) {
      if (line->transactionId != transactionId) continue;
      // Only lines made by book() are deletable; seeded and added ones are refused.
      if (!line->deletable) return refusal("Bu işlem silinemez.");
      // Gives each invoice back what this line took. It has to come before the erase, which
      // destroys the settled list.
      for (const auto& [invoiceId, cents] : line->settled)
        for (SimInvoice& i : a.invoices)
          if (i.id == invoiceId) i.remainingCents += cents;
      a.lines.erase(line);
      syncBalance(partyId);
      // Returning at once matters: the erase has invalidated the iterator that the loop would go
      // on using.
      return std::nullopt;
    }
  }
  return refusal("İşlem bulunamadı.", 404);
}

bool SimAccounts::findLine(const QString& transactionId, QString* partyId, const SimStatementLine** line) {
  for (const auto& [id, a] : accounts_) {
    for (const SimStatementLine& l : a.lines) {
      if (l.transactionId != transactionId) continue;
      if (partyId) *partyId = id;
      // Points into the account's own lines, so it must be used before those lines change.
      if (line) *line = &l;
      return true;
    }
  }
  return false;
}

// Adds an invoice and its statement line together and returns the invoice id, or an empty string
// for an unknown party. The invoice goes to the end of the list and so is settled last when none
// is named, whatever its date.
QString SimAccounts::addInvoice(const QString& partyId, qint64 cents, const QString& date, const QString& description) {
  SimAccount* a = account(partyId);
  if (!a) return {};
  SimStatementLine line;
  line.transactionId = nextTransactionId();
  line.date = date;
  line.typeId = kSalesInvoice;
  line.amountCents = cents;
  line.description = description.isEmpty() ? QStringLiteral("Satış faturası") : description;
  line.printable = true;
  SimInvoice invoice;
  invoice.id = QStringLiteral("1e5f0000-0000-4000-8000-%1").arg(QString(line.transactionId.right(12)));
  // Read after nextTransactionId() advanced the counter: transaction 5 gives the invoice number
  // OKL2026000000006.
  invoice.number = QStringLiteral("OKL2026%1").arg(nextSerial_, 9, 10, QLatin1Char('0'));
  invoice.amountCents = cents;
  invoice.remainingCents = cents;
  invoice.date = date;
  invoice.transactionId = line.transactionId;
  invoice.description = line.description;
  a->lines.push_back(std::move(line));
  a->invoices.push_back(invoice);
  syncBalance(partyId);
  return invoice.id;
}

// Lengthens the statement for paging. The sales lines get no SimInvoice, so they do not show up as
// open invoices.
void SimAccounts::addHistory(const QString& partyId, int count) {
  SimAccount* a = account(partyId);
  if (!a) return;
  for (int i = 0; i < count; ++i) {
    SimStatementLine line;
    line.transactionId = nextTransactionId();
    line.date = isoDay(200 + i / 50, i % 600);
    // Pairs that cancel out: the balance stays as it was.
    line.typeId = i % 2 == 0 ? kSalesInvoice : kCollection;
    line.amountCents = i % 2 == 0 ? 1000 : -1000;
    line.description = QStringLiteral("Hareket %1").arg(i + 1);
    if (line.typeId == kCollection) line.breakdowns.push_back({0, 1000, {}});
    a->lines.push_back(std::move(line));
  }
  // An odd count leaves one +1000 unmatched, so one extra line cancels it; a count of 3 adds four
  // lines.
  if (count % 2 == 1) {
    SimStatementLine even;
    even.transactionId = nextTransactionId();
    even.date = isoDay(200 + count / 50, 0);
    even.typeId = kCollection;
    even.amountCents = -1000;
    even.description = QStringLiteral("Hareket %1").arg(count + 1);
    a->lines.push_back(std::move(even));
  }
  syncBalance(partyId);
}

// Gives the customer's detail, the open invoices and one page of the statement, or null for an
// unknown party. Pages count from 1 and pageSize must be positive, as it is a divisor and sets the
// first index.
Json SimAccounts::detailResult(const QString& partyId, int page, int pageSize) {
  SimAccount* a = account(partyId);
  const SimCustomer* customer = customers_ ? customers_->find(partyId) : nullptr;
  if (!a || !customer) return nullptr;
  Json detail = customers_->detail(*customer);
  // Replaces the balance of the customer record with the one computed from the lines.
  detail["balance"] = balanceJson(a->balanceCents());
  Json invoices = Json::array();
  // Running balance by line, oldest first.
  std::map<QString, qint64> after;
  qint64 running = 0;
  // Built over all lines, not just the requested page, because each balance depends on everything
  // before it.
  for (const SimStatementLine& l : a->lines) after[l.transactionId] = (running += l.amountCents);
  for (const SimInvoice& i : a->invoices) {
    if (i.remainingCents <= 0) continue;
    invoices.push_back(Json{{"id", toJson(i.id)},
                            {"invoiceNumber", toJson(i.number)},
                            {"amount", moneyJson(i.amountCents)},
                            {"remainingAmount", moneyJson(i.remainingCents)},
                            {"invoiceDate", toJson(i.date)},
                            {"balance", moneyJson(after.count(i.transactionId) ? after[i.transactionId] : 0)},
                            {"transactionId", toJson(i.transactionId)},
                            {"transactionDate", toJson(i.date)},
                            {"description", toJson(i.description)},
                            {"relatedAccountInfo", nullptr},
                            {"type", typeJson(kSalesInvoice)},
                            {"accountType", 2},
                            {"deletable", false},
                            {"printable", true},
                            {"isPaid", false},
                            {"paymentDate", nullptr}});
  }
  detail["openInvoices"] = invoices;
  const int total = int(a->lines.size());
  // Rounds up: 45 lines at 20 a page give (45 + 19) / 20 = 3 pages.
  const int pages = (total + pageSize - 1) / pageSize;
  Json items = Json::array();
  // Newest first.
  for (int i = (page - 1) * pageSize; i < std::min(total, page * pageSize); ++i) {
    // Turns the newest-first position into an index of the oldest-first list. With 45 lines, page
    // 2 of 20 covers positions 20 to 39, which are indexes 24 down to 5. A page past the end stays
    // empty.
    const SimStatementLine& l = a->lines[size_t(total - 1 - i)];
    Json breakdowns = Json::array();
    for (const auto& b : l.breakdowns)
      breakdowns.push_back(Json{{"paymentType", b.paymentType},
                                {"amount", double(b.cents) / 100.0},
                                {"maskedCardNumber", b.maskedCardNumber.isEmpty() ? Json(nullptr) : toJson(b.maskedCardNumber)}});
    items.push_back(Json{{"accountType", 2},
                         {"deletable", l.deletable},
                         {"printable", l.printable},
                         {"transactionId", toJson(l.transactionId)},
                         {"transactionDate", toJson(l.date)},
                         {"amount", balanceJson(l.amountCents)},
                         {"balance", balanceJson(after[l.transactionId])},
                         {"description", l.description.isEmpty() ? Json(nullptr) : toJson(l.description)},
                         {"relatedAccountInfo", nullptr},
                         {"type", typeJson(l.typeId)},
                         {"paymentBreakdowns", breakdowns}});
  }
  return Json{{"detail", detail}, {"items", items}, {"totalCount", total}, {"totalPageCount", pages}, {"currentPage", page}};
}

// Here the balance is that of the account now, not the one right after the line as in
// detailResult, and the type is its plain name. An unknown party or transaction gives null.
Json SimAccounts::movementResult(const QString& partyId, const QString& transactionId) {
  SimAccount* a = account(partyId);
  if (!a) return nullptr;
  for (const SimStatementLine& l : a->lines) {
    if (l.transactionId != transactionId) continue;
    return Json{{"transactionId", toJson(l.transactionId)},
                {"transactionDate", toJson(l.date)},
                {"amount", balanceJson(l.amountCents)},
                {"balance", balanceJson(a->balanceCents())},
                {"description", toJson(l.description)},
                {"relatedAccountInfo", nullptr},
                {"type", toJson(typeName(l.typeId))}};
  }
  return nullptr;
}

}  // namespace oklavo::sim
