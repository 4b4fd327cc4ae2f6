#include "feature/sale_cancel/service/sale_cancel_rest_backend.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/diagnostics/log_categories.h"
#include "core/http/http_client.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {
const QString kCommitPath = QStringLiteral("/App/Sale/CommitCancelSale");
const QString kDetailPath = QStringLiteral("/App/Sale/GetSaleDetail");

// The answer's "result" object, else its "Result" object.
std::optional<Json> resultObject(const Json& answer) {
  for (const char* key : {"result", "Result"}) {
    const auto it = answer.find(key);
    if (it != answer.end() && it->is_object()) return *it;
  }
  return std::nullopt;
}
}  // namespace

SaleCancelRestBackend::SaleCancelRestBackend(ClientSource client, TimerSource* timers)
    : client_(std::move(client)), timers_(timers) {}

QCoro::Task<void> SaleCancelRestBackend::commitCancelSale(QString saleId) {
  auto client = client_();
  TimerSource& timers = timersOr(timers_);
  for (int attempt = 1; attempt <= kCommitTries; ++attempt) {
    if (attempt > 1) co_await sleepFor(timers, kRetryDelayMs);
    const QString tryText = QStringLiteral(", deneme: %1/%2").arg(attempt).arg(kCommitTries);
    ProjectLogger::info(lcSaleCancel(), QStringLiteral("📤 CommitCancelSale (REST) gönderiliyor... SaleId: ") + saleId + tryText);
    QString failure;
    bool succeeded = false;
    try {
      Json body = Json::object();
      body["saleId"] = saleId.toStdString();
      auto posting = client->post(kCommitPath, std::move(body));
      const http::Response response = co_await std::move(posting);
      const auto json = response.json();
      succeeded = response.statusCode == 200 && !(json && json->is_boolean() && !json->get<bool>());
      if (!succeeded)
        ProjectLogger::info(lcSaleCancel(), QStringLiteral("⚠️ CommitCancelSale false döndü. SaleId: ") + saleId + tryText);
    } catch (...) {
      failure = currentExceptionText();
    }
    if (succeeded) {
      ProjectLogger::info(lcSaleCancel(), QStringLiteral("✅ CommitCancelSale başarılı. SaleId: ") + saleId);
      co_return;
    }
    if (!failure.isEmpty()) {
      ProjectLogger::info(lcSaleCancel(), QStringLiteral("⚠️ CommitCancelSale hata: ") + failure + QStringLiteral(". SaleId: ") +
                                              saleId + tryText);
      if (attempt == kCommitTries) {
        ProjectLogger::error(lcSaleCancel(),
                             QStringLiteral("❌ CommitCancelSale %1 denemede başarısız. SaleId: ").arg(kCommitTries) + saleId);
        throw std::runtime_error((QStringLiteral("CommitCancelSale başarısız: ") + failure).toStdString());
      }
    }
  }
  throw std::runtime_error(
      (QStringLiteral("CommitCancelSale %1 denemede başarısız. SaleId: ").arg(kCommitTries) + saleId).toStdString());
}

QCoro::Task<std::optional<Json>> SaleCancelRestBackend::fetchSaleDetail(QString saleId) {
  QString bare = saleId.trimmed();
  if (bare.startsWith(QLatin1String("s-"))) bare = bare.mid(2);
  if (bare.isEmpty()) co_return std::nullopt;
  try {
    http::HttpClient::Query query;
    query.emplace_back(QStringLiteral("id"), bare);
    auto getting = client_()->get(kDetailPath, std::move(query));
    const http::Response response = co_await std::move(getting);
    const auto json = response.json();
    if (!json || !json->is_object()) co_return std::nullopt;
    co_return resultObject(*json);
  } catch (...) {
    ProjectLogger::info(lcSaleCancel(),
                        QStringLiteral("GetSaleDetail alınamadı. SaleId: ") + saleId + QStringLiteral(": ") + currentExceptionText());
    co_return std::nullopt;
  }
}

}  // namespace oklavo
