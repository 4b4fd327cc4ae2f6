#pragma once
// What the simulated back-end knows about the end of a sale's life: which
// sales were committed (how often, with which outcome and invoice), which
// were cancelled, and the detail a sale read reports (its status, and for
// the completed sales it holds, their total and payments). A commit books a
// sale once; a repeat of the same outcome answers the first invoice again
// and only counts the attempt.

#include <QString>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace oklavo::sim {

struct SimSaleCommit {
  QString saleId;
  // Requests received for the sale, the first one included.
  int attempts = 0;
  bool isSuccessPayment = false;
  bool resolvedManually = false;
  std::optional<int> status;
  int addedPaymentCount = 0;
  int financialDocumentCount = 0;
  // The body of the commit that booked the sale.
  nlohmann::ordered_json body;
  // Empty for a failed payment.
  QString invoiceNumber;
  QString ettn;
};

class SimSalesLedger {
 public:
  enum class CommitOutcome { booked, repeated, conflicting, unknownSale };

  // Whether a sale id was ever started; when set, a commit of another sale
  // is refused (`unknownSale`), as a real back-end refuses it. Sales added
  // as completed or with a status are known.
  std::function<bool(const QString& bareSaleId)> knowsSale;

  // A completed sale (status 2) with the detail's "payments" list as the
  // back-end writes it, and its total.
  void addCompleted(const QString& saleId, nlohmann::ordered_json payments, double totalPrice);
  // The payments and total the detail of a booked sale reports.
  void recordPayments(const QString& saleId, nlohmann::ordered_json payments, double totalPrice) {
    paid_[bare(saleId)] = Paid{std::move(payments), totalPrice};
  }
  // A few paid sales to refund: "1001" in cash, "1002" on open account and
  // in cash, "1003" by credit card.
  void seedDemo();
  // The sale detail object: "id" in the "s-" form, "status" (0, waiting for
  // payment, for a sale started and not committed), and "totalPrice" and
  // "payments" for a sale added as completed; none for an unknown sale.
  std::optional<nlohmann::ordered_json> detailOf(const QString& saleId) const;

  // Books the commit in `body` (its "saleId" must be a text) or counts a
  // repeat; a sale id and its "s-" form are the same sale.
  CommitOutcome commit(const nlohmann::ordered_json& body);
  // Told of every sale booked (not of repeats), after it was booked.
  std::vector<std::function<void(const SimSaleCommit&)>> onBooked;
  const SimSaleCommit* committed(const QString& saleId) const;
  // Sales booked, in booking order.
  std::vector<SimSaleCommit> commits() const;
  int bookedCount() const { return int(order_.size()); }

  // The back-end status code a sale detail shows (0 payment ... 5
  // suspendedCancelled); a committed sale shows 2 or 1, a cancelled one 3.
  void setStatus(const QString& saleId, int status) { statuses_[bare(saleId)] = status; }
  std::optional<int> statusOf(const QString& saleId) const;

  void cancel(const QString& saleId) { ++cancels_[saleId]; }
  int cancelCount(const QString& saleId) const;
  void cancelSuspended(const QString& saleId) { ++suspendedCancels_[saleId]; }
  int suspendedCancelCount(const QString& saleId) const;

  // Sales whose invoice check fails with this error code.
  void refuseInvoice(const QString& saleId, QString errorCode) { invoiceRefusals_[saleId] = std::move(errorCode); }
  std::optional<QString> invoiceRefusal(const QString& saleId) const;

  static QString bare(const QString& saleId) { return saleId.startsWith(QLatin1String("s-")) ? saleId.mid(2) : saleId; }

  // The invoice number of a serial ("OKL2026" and nine digits). Invoices
  // issued before this run (the demo data's) are noted, so a commit's
  // invoice continues after the highest of them.
  static QString invoiceNumberOf(qint64 serial);
  void noteIssuedInvoice(qint64 serial) { lastInvoiceSerial_ = std::max(lastInvoiceSerial_, serial); }

 private:
  std::map<QString, SimSaleCommit> commits_;
  std::vector<QString> order_;
  std::map<QString, int> statuses_;
  struct Paid {
    nlohmann::ordered_json payments;
    double totalPrice = 0.0;
  };
  std::map<QString, Paid> paid_;
  std::map<QString, int> cancels_;
  std::map<QString, int> suspendedCancels_;
  std::map<QString, QString> invoiceRefusals_;
  qint64 lastInvoiceSerial_ = 0;
};

}  // namespace oklavo::sim
