/*
 * Turns records of launched sales into JSON and back, and keeps them as one list in the settings.
 * Adding and clearing both work on the whole list: it is read, changed in memory and stored again
 * in full. The store holds no copy of its own, so lookups go back to the settings on each call.
 * Sale ids are compared in normalized form, so "s-12" and "12" mean the same sale, while the
 * stored id keeps the spelling it was written with.
 */
#include "core/partner_payment/partner_payment_record.h"

#include <nlohmann/json.hpp>

#include "core/model/json_read.h"
#include "core/service/cache_service.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

// These words are stored, and fromJson compares against the same two. Changing one here alone
// would make records already written unreadable.
QString stageName(PartnerPaymentRecord::Stage stage) {
  return stage == PartnerPaymentRecord::Stage::launched ? QStringLiteral("launched") : QStringLiteral("committing");
}

// Refuses a missing key and a value that is not a string alike. An empty string passes, so a field
// that must hold something needs its own test, as saleId has.
QString requiredText(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || !it->is_string()) throw JsonReadError(std::string(key) + " must be a text.");
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

// The keys must stay those that fromJson looks up. It insists on the first six, while basketId and
// amount may be absent.
Json PartnerPaymentRecord::toJson() const {
  return Json{{"saleId", saleId.toStdString()},
              {"action", action.toStdString()},
              {"launchedAt", launchedAt.toString(Qt::ISODateWithMs).toStdString()},
              {"stage", stageName(stage).toStdString()},
              {"isSuccess", isSuccess},
              {"reason", reason.toStdString()},
              {"basketId", basketId.toStdString()},
              {"amount", amount}};
}

PartnerPaymentRecord PartnerPaymentRecord::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonReadError("Partner payment record must be an object.");
  PartnerPaymentRecord record;
  record.saleId = requiredText(json, "saleId");
  // Trimming serves this test alone; the id itself is kept as it was stored.
  if (record.saleId.trimmed().isEmpty()) throw JsonReadError("saleId must not be empty.");
  record.action = requiredText(json, "action");
  record.launchedAt = QDateTime::fromString(requiredText(json, "launchedAt"), Qt::ISODateWithMs);
  const QString stage = requiredText(json, "stage");
  if (stage == QLatin1String("launched")) {
    record.stage = Stage::launched;
  } else if (stage == QLatin1String("committing")) {
    record.stage = Stage::committing;
  } else {
    // An unknown stage is refused instead of falling back to launched, which would hide that a
    // commit may already be under way.
    throw JsonReadError("Unknown stage: " + stage.toStdString());
  }
  const auto success = json.find("isSuccess");
  if (success == json.end() || !success->is_boolean()) throw JsonReadError("isSuccess must be a boolean.");
  record.isSuccess = success->get<bool>();
  record.reason = requiredText(json, "reason");
  // Kept since a later version: absent in older records.
  if (const auto basket = json.find("basketId"); basket != json.end() && basket->is_string()) {
    record.basketId = QString::fromStdString(basket->get<std::string>());
  }
  // A missing amount, or one that is not a number, leaves the default 0 and does not refuse the
  // record.
  if (const auto amount = json.find("amount"); amount != json.end() && amount->is_number()) {
    record.amount = amount->get<double>();
  }
  return record;
}

// " s-123 " becomes "123" and "123" stays as it is. One prefix is removed, so "s-s-1" becomes
// "s-1", and the test is case-sensitive.
QString PartnerPaymentRecordStore::normalizeSaleId(const QString& saleId) {
  const QString trimmed = saleId.trimmed();
  return trimmed.startsWith(QLatin1String("s-")) ? trimmed.mid(2) : trimmed;
}

std::vector<PartnerPaymentRecord> PartnerPaymentRecordStore::readAll() const {
  // Filled when the stored JSON has the wrong shape. This lets the code below tell an unreadable
  // list, which is logged, from a key without a value, which is normal and stays silent.
  std::optional<QString> problem;
  auto records = settings_->getObject<std::vector<PartnerPaymentRecord>>(kKey, [&problem](const Json& json) {
    try {
      const auto list = json.find("records");
      if (list == json.end() || !list->is_array()) throw JsonReadError("records must be a list.");
      std::vector<PartnerPaymentRecord> out;
      // One item that fromJson refuses throws out of the loop, so the list is taken as a whole or
      // not at all.
      for (const Json& item : *list) out.push_back(PartnerPaymentRecord::fromJson(item));
      return out;
    } catch (const JsonReadError& e) {
      problem = QString::fromStdString(e.what());
      throw;
    }
  });
  if (!records && problem) {
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ Tesvo bekleyen ödeme kaydı okunamadı: ") + *problem);
  }
  return records.value_or(std::vector<PartnerPaymentRecord>{});
}

std::optional<PartnerPaymentRecord> PartnerPaymentRecordStore::read() const {
  const auto records = readAll();
  if (records.empty()) return std::nullopt;
  // The last element is the record added last. Rewriting an older sale does not move it here,
  // because write replaces it in place.
  return records.back();
}

std::optional<PartnerPaymentRecord> PartnerPaymentRecordStore::find(const QString& saleId) const {
  for (const auto& record : readAll()) {
    // Both sides are normalized, so callers may pass the id with or without its prefix.
    if (normalizeSaleId(record.saleId) == normalizeSaleId(saleId)) return record;
  }
  return std::nullopt;
}

QCoro::Task<bool> PartnerPaymentRecordStore::write(PartnerPaymentRecord record) {
  // The coroutine holds its own reference, so the settings service outlives the suspension below
  // even if this store is destroyed meanwhile.
  auto settings = settings_;
  std::vector<PartnerPaymentRecord> records = readAll();
  bool replaced = false;
  for (auto& existing : records) {
    if (normalizeSaleId(existing.saleId) == normalizeSaleId(record.saleId)) {
      // The whole record is replaced, including launchedAt and the basket, but its place in the
      // list stays, so its age for the limit below does not change.
      existing = record;
      replaced = true;
    }
  }
  if (!replaced) records.push_back(record);
  // Only an added record can push a full list over the limit: with 10 stored, an eleventh sale
  // makes 11 and the front one, the oldest, is dropped and logged.
  while (int(records.size()) > kMaxRecords) {
    ProjectLogger::error(lcPartnerPayment(),
                         QStringLiteral("⚠️ Çok sayıda sonuçlanmamış Tesvo satışı; en eski kayıt bırakıldı. SaleId: ") +
                             records.front().saleId);
    records.erase(records.begin());
  }
  Json stored = Json::object();
  stored["records"] = Json::array();
  for (const auto& item : records) stored["records"].push_back(item.toJson());
  // The result is handed back as well as logged, since a launch must not go ahead on a record that
  // was not stored.
  const bool written = co_await settings->cacheObject(kKey, std::move(stored));
  if (!written) {
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("❌ Tesvo bekleyen ödeme kaydı yazılamadı. SaleId: ") + record.saleId);
  }
  co_return written;
}

QCoro::Task<bool> PartnerPaymentRecordStore::clear(QString saleId) {
  auto settings = settings_;
  std::vector<PartnerPaymentRecord> records = readAll();
  // An id with no match removes nothing, and the remaining list is then stored again unchanged.
  std::erase_if(records, [&](const PartnerPaymentRecord& r) { return normalizeSaleId(r.saleId) == normalizeSaleId(saleId); });
  // When the last record goes, the key itself is removed instead of storing an empty list.
  if (records.empty()) {
    const bool removed = co_await settings->remove(kKey);
    co_return removed;
  }
  Json stored = Json::object();
  stored["records"] = Json::array();
  for (const auto& item : records) stored["records"].push_back(item.toJson());
  const bool written = co_await settings->cacheObject(kKey, std::move(stored));
  co_return written;
}

}  // namespace oklavo
