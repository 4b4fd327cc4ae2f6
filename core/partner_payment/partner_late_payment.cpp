/*
 * Keeps the late payments as one JSON document in the settings cache and converts each entry to
 * and from its object form. A change is a read-modify-write of the whole list: readAll parses it,
 * write or clear edits that copy, and store puts it back or drops the key once nothing is left.
 * The store object holds no list of its own, so each lookup parses the settings again. Sale ids
 * are compared in normalized form, so write replaces a sale's entry even when its id is spelled
 * differently.
 */
#include "core/partner_payment/partner_late_payment.h"

#include <nlohmann/json.hpp>

#include "core/model/json_read.h"
#include "core/partner_payment/partner_payment_record.h"
#include "core/service/cache_service.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

using Stage = PartnerLatePayment::Stage;

// Both directions use this table, so a stage added to the enum needs a row here. Without one,
// toJson would fall back to "watching" and the entry would no longer count as taken after a
// restart.
const std::pair<Stage, const char*> kStageNames[] = {
    {Stage::watching, "watching"}, {Stage::paid, "paid"}, {Stage::refunding, "refunding"}, {Stage::booking, "booking"}};

// With required false, a missing key and a value of another type both read as an empty string;
// with required true both throw.
QString text(const Json& json, const char* key, bool required) {
  const auto it = json.find(key);
  if (it != json.end() && it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (required) throw JsonReadError(std::string(key) + " must be a text.");
  return {};
}

// An invalid time becomes an empty text, which fromJson reads back as an invalid time, so a moment
// that is not set survives the round trip.
QString isoText(const QDateTime& at) { return at.isValid() ? at.toString(Qt::ISODateWithMs) : QString(); }

bool sameSale(const QString& a, const QString& b) {
  return PartnerPaymentRecordStore::normalizeSaleId(a) == PartnerPaymentRecordStore::normalizeSaleId(b);
}

}  // namespace

Json PartnerLatePayment::toJson() const {
  const char* stageName = "watching";
  for (const auto& [value, name] : kStageNames) {
    if (value == stage) stageName = name;
  }
  return Json{{"saleId", saleId.toStdString()},
              {"basketId", basketId.toStdString()},
              {"amount", amount},
              {"launchedAt", isoText(launchedAt).toStdString()},
              {"bookedUnpaidAt", isoText(bookedUnpaidAt).toStdString()},
              {"stage", stageName},
              {"paidAt", isoText(paidAt).toStdString()},
              {"bookingSaleId", bookingSaleId.toStdString()}};
}

PartnerLatePayment PartnerLatePayment::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonReadError("Late partner payment must be an object.");
  PartnerLatePayment entry;
  entry.saleId = text(json, "saleId", true);
  if (entry.saleId.trimmed().isEmpty()) throw JsonReadError("saleId must not be empty.");
  entry.basketId = text(json, "basketId", false);
  // A missing or non-numeric amount keeps the default 0 and does not reject the entry, unlike a
  // missing saleId or stage.
  if (const auto amount = json.find("amount"); amount != json.end() && amount->is_number()) {
    entry.amount = amount->get<double>();
  }
  entry.launchedAt = QDateTime::fromString(text(json, "launchedAt", false), Qt::ISODateWithMs);
  entry.bookedUnpaidAt = QDateTime::fromString(text(json, "bookedUnpaidAt", false), Qt::ISODateWithMs);
  entry.paidAt = QDateTime::fromString(text(json, "paidAt", false), Qt::ISODateWithMs);
  entry.bookingSaleId = text(json, "bookingSaleId", false);
  const QString stage = text(json, "stage", true);
  bool known = false;
  for (const auto& [value, name] : kStageNames) {
    if (stage == QLatin1String(name)) {
      entry.stage = value;
      known = true;
    }
  }
  if (!known) throw JsonReadError("Unknown stage: " + stage.toStdString());
  return entry;
}

std::vector<PartnerLatePayment> PartnerLatePaymentStore::readAll() const {
  std::optional<QString> problem;
  auto entries = settings_->getObject<std::vector<PartnerLatePayment>>(kKey, [&problem](const Json& json) {
    try {
      const auto list = json.find("entries");
      if (list == json.end() || !list->is_array()) throw JsonReadError("entries must be a list.");
      std::vector<PartnerLatePayment> out;
      // One malformed item rejects the whole list, so the items read before it are dropped too.
      for (const Json& item : *list) out.push_back(PartnerLatePayment::fromJson(item));
      return out;
    } catch (const JsonReadError& e) {
      // Saved outside the lambda before rethrowing, since the empty optional tested below carries
      // no reason.
      problem = QString::fromStdString(e.what());
      throw;
    }
  });
  if (!entries && problem) {
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ Geç gelen Tesvo ödemesi kaydı okunamadı: ") + *problem);
  }
  return entries.value_or(std::vector<PartnerLatePayment>{});
}

std::optional<PartnerLatePayment> PartnerLatePaymentStore::find(const QString& saleId) const {
  for (const auto& entry : readAll()) {
    if (sameSale(entry.saleId, saleId)) return entry;
  }
  return std::nullopt;
}

QCoro::Task<bool> PartnerLatePaymentStore::write(PartnerLatePayment entry) {
  std::vector<PartnerLatePayment> entries = readAll();
  bool replaced = false;
  for (auto& existing : entries) {
    if (sameSale(existing.saleId, entry.saleId)) {
      // Replacing in place keeps the entry's position, so a change of stage does not turn an old
      // sale into the newest.
      existing = entry;
      replaced = true;
    }
  }
  if (!replaced) entries.push_back(entry);
  // Example: a new sale added to 20 entries makes 21, so one pass drops one watched entry and the
  // loop stops at 20.
  while (int(entries.size()) > kMaxEntries) {
    const auto oldestWatched = std::find_if(entries.begin(), entries.end(), [](const PartnerLatePayment& e) { return !e.isTaken(); });
    // With nothing but taken entries the list is left above the bound.
    if (oldestWatched == entries.end()) break;
    ProjectLogger::error(lcPartnerPayment(),
                         QStringLiteral("⚠️ Çok sayıda izlenen Tesvo satışı; en eskisi artık izlenmiyor. SaleId: ") +
                             oldestWatched->saleId);
    entries.erase(oldestWatched);
  }
  const bool written = co_await store(std::move(entries));
  if (!written) {
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("❌ Geç gelen Tesvo ödemesi kaydı yazılamadı. SaleId: ") + entry.saleId);
  }
  co_return written;
}

QCoro::Task<bool> PartnerLatePaymentStore::clear(QString saleId) {
  std::vector<PartnerLatePayment> entries = readAll();
  // Clearing an unknown sale leaves the list as it was and still stores it. The result is that of
  // the storing, not whether an entry was found.
  std::erase_if(entries, [&](const PartnerLatePayment& e) { return sameSale(e.saleId, saleId); });
  const bool written = co_await store(std::move(entries));
  co_return written;
}

QCoro::Task<bool> PartnerLatePaymentStore::store(std::vector<PartnerLatePayment> entries) {
  // The local shared pointer keeps the cache service alive across the awaits, even if this store
  // is destroyed meanwhile.
  auto settings = settings_;
  if (entries.empty()) {
    const bool removed = co_await settings->remove(kKey);
    co_return removed;
  }
  Json stored = Json::object();
  stored["entries"] = Json::array();
  for (const auto& item : entries) stored["entries"].push_back(item.toJson());
  const bool written = co_await settings->cacheObject(kKey, std::move(stored));
  co_return written;
}

}  // namespace oklavo
