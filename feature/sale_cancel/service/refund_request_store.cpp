/*
 * Keeps the refund requests as one list, stored as a single JSON object in the settings, or in
 * memory when there is no settings service. Every change reads the whole list, edits the copy and
 * hands it to writeAll, which trims it and writes it back. Sales are matched by key(), not by the
 * raw reference, so "12-abc" and "abc" mean the same sale. New and changed records go to the end
 * of the list, and the trimming relies on that order.
 */
#include "feature/sale_cancel/service/refund_request_store.h"

#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/model/json_read.h"
#include "core/service/cache_service.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

// These words are the stored form. fromJson throws on any other, so renaming one makes the records
// already stored unreadable.
QString stateName(RefundRequest::State state) {
  return state == RefundRequest::State::sent ? QStringLiteral("sent") : QStringLiteral("refunded");
}

Json toJson(const RefundRequest& r) {
  return Json{{"saleRef", r.saleRef.toStdString()},
              {"saleId", r.saleId.toStdString()},
              {"sentAt", r.sentAt.toString(Qt::ISODateWithMs).toStdString()},
              {"state", stateName(r.state).toStdString()}};
}

RefundRequest fromJson(const Json& json) {
  if (!json.is_object()) throw JsonReadError("A refund request must be an object.");
  RefundRequest r;
  r.saleRef = jsonread::requiredText(json, "saleRef");
  // A blank reference has an empty key, which find never matches, so such a record could not be
  // reached again.
  if (RefundRequestStore::key(r.saleRef).isEmpty()) throw JsonReadError("saleRef must not be empty.");
  r.saleId = jsonread::requiredText(json, "saleId");
  r.sentAt = QDateTime::fromString(jsonread::requiredText(json, "sentAt"), Qt::ISODateWithMs);
  const QString state = jsonread::requiredText(json, "state");
  if (state == QLatin1String("sent")) {
    r.state = RefundRequest::State::sent;
  } else if (state == QLatin1String("refunded")) {
    r.state = RefundRequest::State::refunded;
  } else {
    throw JsonReadError("Unknown state: " + state.toStdString());
  }
  return r;
}

}  // namespace

RefundRequestStore::RefundRequestStore(std::shared_ptr<CacheService> settings) : settings_(std::move(settings)) {}

// Drops the prefix up to the first dash only: "12-abc" gives "abc" and "a-b-c" gives "b-c". A dash
// at either end separates nothing, so "-abc" and "abc-" stay whole.
QString RefundRequestStore::key(const QString& saleRef) {
  const QString trimmed = saleRef.trimmed();
  const auto dash = trimmed.indexOf(QLatin1Char('-'));
  if (dash > 0 && dash < trimmed.size() - 1) return trimmed.mid(dash + 1);
  return trimmed;
}

std::vector<RefundRequest> RefundRequestStore::readAll() const {
  if (!settings_) return memory_;
  // Tells an unreadable record from one that was never stored: only the first sets it and is
  // logged, and both give an empty list.
  std::optional<QString> problem;
  auto records = settings_->getObject<std::vector<RefundRequest>>(QString::fromLatin1(kKey), [&problem](const Json& json) {
    try {
      const auto list = json.find("requests");
      if (list == json.end() || !list->is_array()) throw JsonReadError("requests must be a list.");
      std::vector<RefundRequest> out;
      // One bad entry throws and so fails the whole list, not just itself.
      for (const Json& item : *list) out.push_back(fromJson(item));
      return out;
    } catch (const JsonReadError& e) {
      problem = QString::fromStdString(e.what());
      throw;
    }
  });
  if (!records && problem) {
    ProjectLogger::error(lcSaleCancel(), QStringLiteral("⚠️ İade talepleri kaydı okunamadı: ") + *problem);
  }
  return records.value_or(std::vector<RefundRequest>{});
}

std::optional<RefundRequest> RefundRequestStore::find(const QString& saleRef) const {
  const QString wanted = key(saleRef);
  if (wanted.isEmpty()) return std::nullopt;
  for (const RefundRequest& r : readAll()) {
    if (key(r.saleRef) == wanted) return r;
  }
  return std::nullopt;
}

QCoro::Task<bool> RefundRequestStore::writeAll(std::vector<RefundRequest> records) {
  // Holds the store alive across the awaits below. Unlike shared_from_this, this gives null and
  // does not throw when no shared_ptr owns the store.
  const std::shared_ptr<RefundRequestStore> keep = weak_from_this().lock();
  while (int(records.size()) > kMaxRecords) {
    // Refunded records go first, from the front, as nothing is awaited for them any more. With
    // sent A, refunded B and refunded C and one too many, B is dropped; only when all are still
    // open does the front one go.
    auto oldest = std::find_if(records.begin(), records.end(),
                               [](const RefundRequest& r) { return r.state == RefundRequest::State::refunded; });
    records.erase(oldest == records.end() ? records.begin() : oldest);
  }
  if (!settings_) {
    memory_ = std::move(records);
    co_return true;
  }
  auto settings = settings_;
  // An empty list removes the settings entry instead of storing an empty array.
  if (records.empty()) co_return co_await settings->remove(QString::fromLatin1(kKey));
  Json stored = Json::object();
  stored["requests"] = Json::array();
  for (const RefundRequest& r : records) stored["requests"].push_back(toJson(r));
  const bool written = co_await settings->cacheObject(QString::fromLatin1(kKey), std::move(stored));
  if (!written) ProjectLogger::error(lcSaleCancel(), QStringLiteral("❌ İade talepleri kaydı yazılamadı"));
  co_return written;
}

QCoro::Task<bool> RefundRequestStore::put(RefundRequest request) {
  std::vector<RefundRequest> records = readAll();
  const QString wanted = key(request.saleRef);
  // Any earlier record of the sale is replaced, which keeps one per key and moves the sale to the
  // end, farthest from being trimmed.
  std::erase_if(records, [&](const RefundRequest& r) { return key(r.saleRef) == wanted; });
  records.push_back(std::move(request));
  co_return co_await writeAll(std::move(records));
}

QCoro::Task<bool> RefundRequestStore::markRefunded(QString saleRef) {
  // A known record keeps its own reference, sale id and send time. For an unknown sale one is made
  // up, with the given reference also serving as the sale id.
  RefundRequest record = find(saleRef).value_or(RefundRequest{saleRef, saleRef, {}, RefundRequest::State::sent});
  record.state = RefundRequest::State::refunded;
  co_return co_await put(std::move(record));
}

QCoro::Task<bool> RefundRequestStore::remove(QString saleRef) {
  std::vector<RefundRequest> records = readAll();
  const QString wanted = key(saleRef);
  const auto before = records.size();
  std::erase_if(records, [&](const RefundRequest& r) { return key(r.saleRef) == wanted; });
  // Nothing to remove counts as success and skips the write, so true means that no record of the
  // sale is left, not that there was one.
  if (records.size() == before) co_return true;
  co_return co_await writeAll(std::move(records));
}

}  // namespace oklavo
