#pragma once
// The simulated back-end's transaction history: every sale the ledger books
// becomes an activity (with its lines, payments, cashier, invoice and the
// time it was booked), the demo sales of the day before (the ones to refund)
// are listed too, the collections and payments booked on a customer's
// account are (history_endpoints.h), and a basket
// turned into a draft invoice is listed as a draft sale until it is turned
// back into a basket. A sale's status follows the ledger, so a cancelled
// sale shows as cancelled.
//
// Times are written as the shop's clock shows them, with their offset
// ("2026-03-29T09:15:00+03:00"); the demo sales use "Z" and no zone at all,
// as older records of a real back-end do.

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace oklavo::sim {

// The name of one means of payment in a sale's payments ("Nakit", "Kredi
// Kartı", "Yemek Kartı", "Açık Hesap"); another type by its number.
QString historyPaymentName(int type);

struct SimActivity {
  QString id;
  QString originalId;
  // The instant of the activity, and how its text is written.
  QDateTime at;
  enum class Zone { offset, utc, none } zone = Zone::offset;
  int activityType = 1;
  // 0 payment, 1 failed, 2 completed, 3 cancelled, 4 suspended, 5 draft.
  int status = 2;
  double total = 0.0;
  // The shared payment type index of the first payment (cash 0 ...).
  std::optional<int> paymentType;
  QString employeeId;
  QString employeeName;
  QString customerId;
  QString customerName;
  QString invoiceNumber;
  QString invoiceUrl;
  QString basketId;
  QString description;
  // Detail: "items" (SaleItem objects) and "payments" (PaymentAttempt objects).
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  nlohmann::ordered_json payments = nlohmann::ordered_json::array();

  nlohmann::ordered_json rowJson(const QString& salesPointId, const QString& salesPointName) const;
  nlohmann::ordered_json detailJson(const QString& salesPointName) const;
  QString dateText() const;
};

class SimHistory {
 public:
  // The shop's offset from UTC, in seconds: the machine's own, as it is
  // now. The till under try-out runs on this machine and takes the shop's
  // day from its own clock, so the shop's "today" (the dashboard's, the
  // demo's "yesterday") is that day too.
  int shopOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
  // The clock activities are stamped with; tests may set their own.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
  // The status the ledger holds for a sale, when it holds one.
  std::function<std::optional<int>(const QString& id)> statusOf;

  SimActivity& add(SimActivity activity);
  // Many sales at once, for tests of long lists: `count` completed sales an
  // hour apart, the newest `newest`.
  void addMany(int count, const QDateTime& newest);
  SimActivity* find(const QString& id);
  void remove(const QString& id);
  // Newest first, with the ledger's status applied.
  std::vector<SimActivity> all() const;
  // Gives the activities of a customer whose name is not known yet the name
  // `nameOf` knows (empty: still unknown).
  void nameCustomers(const std::function<QString(const QString& customerId)>& nameOf);

 private:
  std::vector<SimActivity> activities_;
};

}  // namespace oklavo::sim
