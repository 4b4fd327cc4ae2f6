/*
 * Keeps the simulated back-end's record of sales: which are completed, how each was committed and
 * which invoice number it got. Sales enter either ready-made through addCompleted or through
 * commit, which books the first request for a sale and only counts later ones. Both write the
 * status map that detailOf and statusOf read, under the bare sale id, so "1001" and "s-1001" meet
 * in one entry.
 */
#include "testing/backend/sim_sales_ledger.h"

namespace oklavo::sim {

namespace {
int sizeOf(const nlohmann::ordered_json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_array() ? int(it->size()) : 0;
}
// A missing key or a non-boolean value such as 1 or "true" counts as false and does not throw.
bool trueFlag(const nlohmann::ordered_json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_boolean() && it->get<bool>();
}
}  // namespace

// Writes no commit record, so a later commit for such a sale is still booked as its first. Adding
// the same sale again replaces its payments and total.
void SimSalesLedger::addCompleted(const QString& saleId, nlohmann::ordered_json payments, double totalPrice) {
  paid_[bare(saleId)] = Paid{std::move(payments), totalPrice};
  statuses_[bare(saleId)] = 2;
}

void SimSalesLedger::seedDemo() {
  using nlohmann::ordered_json;
  addCompleted(QStringLiteral("1001"),
               ordered_json::parse(R"([{"paymentTypeId": 0, "paymentType": "Nakit", "paymentAmount": 125.5}])"), 125.5);
  addCompleted(QStringLiteral("1002"),
               ordered_json::parse(R"([{"paymentTypeId": 3, "paymentType": "Açık Hesap", "paymentAmount": 60.0},
                                       {"paymentTypeId": 0, "paymentType": "Nakit", "paymentAmount": 40.0}])"),
               100.0);
  addCompleted(QStringLiteral("1003"),
               ordered_json::parse(R"([{"paymentTypeId": 1, "paymentType": "Kredi Kartı", "paymentAmount": 89.9,
                                        "providerRefId": "RRN-1003", "transactionReference": "5521"}])"),
               89.9);
  // Their invoices were issued with their numbers as serials.
  for (const qint64 serial : {1001, 1002, 1003}) noteIssuedInvoice(serial);
}

// Payments and total appear only for sales added through addCompleted; others yield just the id
// and status.
std::optional<nlohmann::ordered_json> SimSalesLedger::detailOf(const QString& saleId) const {
  const QString id = bare(saleId);
  std::optional<int> status = statusOf(id);
  // A sale started and not committed yet is still waiting for its payment
  // (status 0), as a real back-end reports it.
  if (!status && !id.isEmpty() && knowsSale && knowsSale(id)) status = 0;
  if (id.isEmpty() || !status) return std::nullopt;
  nlohmann::ordered_json detail = nlohmann::ordered_json::object();
  detail["id"] = (QStringLiteral("s-") + id).toStdString();
  detail["status"] = *status;
  if (const auto it = paid_.find(id); it != paid_.end()) {
    detail["totalPrice"] = it->second.totalPrice;
    detail["payments"] = it->second.payments;
  }
  return detail;
}

// Throws when "saleId" is missing or not a string; the other fields read here are optional.
SimSalesLedger::CommitOutcome SimSalesLedger::commit(const nlohmann::ordered_json& body) {
  const QString saleId = QString::fromStdString(body.at("saleId").get<std::string>());
  const bool paid = trueFlag(body, "isSuccessPayment");
  // The bare id and its "s-" form are one sale.
  const QString key = bare(saleId);
  const auto it = commits_.find(key);
  // A retry leaves the first booking untouched, including its body and invoice number. Only the
  // attempt count grows, and the answer depends on whether the paid flag matches: paid then paid
  // is repeated, paid then unpaid is conflicting.
  if (it != commits_.end()) {
    ++it->second.attempts;
    return it->second.isSuccessPayment == paid ? CommitOutcome::repeated : CommitOutcome::conflicting;
  }
  // Without a knowsSale callback any id is accepted. With one, a sale it does not know still
  // passes if the ledger already holds a status or payments for it.
  if (knowsSale && !knowsSale(key) && !statuses_.count(key) && !paid_.count(key)) return CommitOutcome::unknownSale;
  SimSaleCommit c;
  c.saleId = saleId;
  c.attempts = 1;
  c.isSuccessPayment = paid;
  c.resolvedManually = trueFlag(body, "resolvedManually");
  const auto status = body.find("status");
  if (status != body.end() && status->is_number_integer()) c.status = status->get<int>();
  c.addedPaymentCount = sizeOf(body, "addedPayments");
  c.financialDocumentCount = sizeOf(body, "financialDocuments");
  c.body = body;
  order_.push_back(key);
  // Only a paid commit uses up a serial, so unpaid ones leave no gap in the invoice numbers.
  if (paid) {
    const qint64 n = ++lastInvoiceSerial_;
    c.invoiceNumber = invoiceNumberOf(n);
    c.ettn = QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
  }
  statuses_[bare(saleId)] = paid ? 2 : 1;
  commits_.emplace(key, std::move(c));
  // Iterating over a copy keeps the loop valid if an observer changes onBooked. The record is
  // stored beforehand, so observers can already look the sale up.
  const auto observers = onBooked;
  for (const auto& observer : observers) {
    if (observer) observer(commits_.at(key));
  }
  return CommitOutcome::booked;
}

QString SimSalesLedger::invoiceNumberOf(qint64 serial) {
  // Pads the serial with zeros to nine digits: 1004 gives "OKL2026000001004".
  return QStringLiteral("OKL2026%1").arg(serial, 9, 10, QLatin1Char('0'));
}

// The pointer refers to the ledger's own entry, and is null for a sale without a commit, even one
// added as completed.
const SimSaleCommit* SimSalesLedger::committed(const QString& saleId) const {
  const auto it = commits_.find(bare(saleId));
  return it == commits_.end() ? nullptr : &it->second;
}

// Returns copies in booking order, which the map, sorted by id, would not give.
std::vector<SimSaleCommit> SimSalesLedger::commits() const {
  std::vector<SimSaleCommit> out;
  for (const QString& id : order_) out.push_back(commits_.at(id));
  return out;
}

std::optional<int> SimSalesLedger::statusOf(const QString& saleId) const {
  const auto it = statuses_.find(bare(saleId));
  if (it == statuses_.end()) return std::nullopt;
  return it->second;
}

int SimSalesLedger::cancelCount(const QString& saleId) const {
  const auto it = cancels_.find(saleId);
  return it == cancels_.end() ? 0 : it->second;
}

int SimSalesLedger::suspendedCancelCount(const QString& saleId) const {
  const auto it = suspendedCancels_.find(saleId);
  return it == suspendedCancels_.end() ? 0 : it->second;
}

std::optional<QString> SimSalesLedger::invoiceRefusal(const QString& saleId) const {
  const auto it = invoiceRefusals_.find(saleId);
  if (it == invoiceRefusals_.end()) return std::nullopt;
  return it->second;
}

}  // namespace oklavo::sim
