/*
 * Keeps the list of activities and renders each one as JSON, either as a short row or as a full
 * detail record. Activities are stored in the order they are added; all() works on a copy, where
 * it applies the statuses from statusOf and sorts by time. The reference from add and the pointer
 * from find lead to the stored entries themselves, so changes made through them show up in later
 * output.
 */
#include "testing/backend/sim_history.h"

#include <algorithm>

namespace oklavo::sim {

namespace {
using Json = nlohmann::ordered_json;
// Absent texts are stored as empty strings, and this writes them as JSON null instead of "".
Json historyText(const QString& value) { return value.isEmpty() ? Json(nullptr) : Json(value.toStdString()); }
}  // namespace

QString historyPaymentName(int type) {
  switch (type) {
    case 0: return QStringLiteral("Nakit");
    case 1: return QStringLiteral("Kredi Kartı");
    case 2: return QStringLiteral("Yemek Kartı");
    case 3: return QStringLiteral("Açık Hesap");
    default: return QString::number(type);
  }
}

// For 09:15 at +03:00, `offset` gives "09:15:00+03:00", `utc` gives "06:15:00.000Z" and `none`
// gives "06:15:00", which is still UTC time but without a mark. The offset form relies on `at`
// itself carrying an offset.
QString SimActivity::dateText() const {
  switch (zone) {
    case Zone::utc: return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    case Zone::none: return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case Zone::offset: break;
  }
  return at.toString(Qt::ISODate);
}

Json SimActivity::rowJson(const QString& salesPointId, const QString& salesPointName) const {
  Json row = Json::object();
  row["id"] = id.toStdString();
  row["date"] = dateText().toStdString();
  row["operationId"] = historyText(originalId);
  row["cashierId"] = historyText(employeeId);
  row["employee"] = employeeId.isEmpty() ? Json(nullptr)
                                         : Json{{"id", employeeId.toStdString()}, {"name", employeeName.toStdString()}};
  row["totalAmount"] = {{"value", total}, {"formattedValue", nullptr}, {"originalValue", total},
                        {"discountAmount", 0.0}, {"discountPercentage", 0.0}};
  // Tests whether a type is present, not its value, so cash (0) is written as 0 and only a missing
  // type becomes null.
  row["paymentType"] = paymentType ? Json(*paymentType) : Json(nullptr);
  row["salesPoint"] = {{"id", salesPointId.toStdString()}, {"name", salesPointName.toStdString()}};
  row["customer"] = customerId.isEmpty() ? Json(nullptr)
                                         : Json{{"id", customerId.toStdString()}, {"name", historyText(customerName)}};
  row["invoice"] = invoiceNumber.isEmpty() ? Json(nullptr)
                                           : Json{{"invoiceNumber", invoiceNumber.toStdString()}, {"url", historyText(invoiceUrl)}};
  row["activityType"] = activityType;
  // The stored value goes out unchanged: a draft is 5 here, but 0 in detailJson.
  row["activityStatus"] = status;
  row["originalId"] = historyText(originalId);
  row["basketId"] = historyText(basketId);
  row["description"] = historyText(description);
  return row;
}

Json SimActivity::detailJson(const QString& salesPointName) const {
  Json d = Json::object();
  d["id"] = id.toStdString();
  d["originalId"] = historyText(originalId);
  d["operationId"] = historyText(originalId);
  d["items"] = items;
  d["payments"] = payments;
  d["customer"] = customerId.isEmpty() ? Json(nullptr)
                                       : Json{{"id", customerId.toStdString()}, {"name", historyText(customerName)}};
  d["customerName"] = historyText(customerName);
  d["employeeName"] = historyText(employeeName);
  d["salesPointName"] = salesPointName.toStdString();
  d["invoiceNumber"] = historyText(invoiceNumber);
  d["invoiceUrl"] = historyText(invoiceUrl);
  d["discountedTotal"] = {{"value", total}, {"currency", "TRY"}};
  d["originalTotal"] = {{"value", total}, {"currency", "TRY"}};
  d["operationDate"] = dateText().toStdString();
  d["activityType"] = activityType;
  // A detail's sale status has no draft or suspended value: those read as
  // waiting for payment.
  d["status"] = status <= 3 ? status : 0;
  return d;
}

// The reference is good only until the next add or remove, since the vector may reallocate or
// shift its elements.
SimActivity& SimHistory::add(SimActivity activity) {
  activities_.push_back(std::move(activity));
  return activities_.back();
}

void SimHistory::addMany(int count, const QDateTime& newest) {
  activities_.reserve(activities_.size() + std::size_t(count));
  for (int i = 0; i < count; ++i) {
    SimActivity a;
    a.id = QStringLiteral("bulk-%1").arg(i + 1);
    a.originalId = QString::number(500000 + i);
    // The LL suffix makes the product 64-bit, so large counts do not overflow int. For i = 51 the
    // entry is "bulk-52", 51 hours before `newest`, with total 11.0 and payment type 1.
    a.at = newest.addSecs(-3600LL * i);
    a.total = 10.0 + (i % 50);
    a.paymentType = i % 2;
    add(std::move(a));
  }
}

// Gives the stored entry, whose status may differ from the one all() reports.
SimActivity* SimHistory::find(const QString& id) {
  for (auto& a : activities_) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

void SimHistory::remove(const QString& id) {
  activities_.erase(std::remove_if(activities_.begin(), activities_.end(), [&](const SimActivity& a) { return a.id == id; }),
                    activities_.end());
}

void SimHistory::nameCustomers(const std::function<QString(const QString& customerId)>& nameOf) {
  for (SimActivity& a : activities_) {
    // Names already set are kept, and an empty answer leaves the entry eligible for the next call.
    if (!a.customerId.isEmpty() && a.customerName.isEmpty()) a.customerName = nameOf(a.customerId);
  }
}

std::vector<SimActivity> SimHistory::all() const {
  std::vector<SimActivity> out = activities_;
  if (statusOf) {
    for (auto& a : out) {
      // Drafts keep their status without statusOf being asked; for the others, an empty answer
      // leaves the stored status.
      if (a.status == 5) continue;
      if (const auto s = statusOf(a.id)) a.status = *s;
    }
  }
  // Compares instants, so 09:15+03:00 and 06:15Z are equal, and equal times stay in the order they
  // were added.
  std::stable_sort(out.begin(), out.end(), [](const SimActivity& a, const SimActivity& b) { return a.at > b.at; });
  return out;
}

}  // namespace oklavo::sim
