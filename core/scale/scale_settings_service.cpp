/*
 * Reads and writes a sales point's scale settings over HTTP. The repository gets the id from the
 * provider, asks its factory for a service, sends the request and turns a reply without a result
 * into a nearly empty document. The provider answers from the loaded identity or starts one load
 * that waiting callers share. The coroutines copy what they need into locals before they first
 * wait, so they do not depend on their object still being there afterwards.
 */
#include "core/scale/scale_settings_service.h"

#include <nlohmann/json.hpp>

#include "core/model/reply_body.h"
#include "core/utils/completer.h"
#include "core/utils/unawaited.h"

namespace oklavo {

namespace {
// The calls this source makes.
const RestCalls kScaleSettingsCalls{
    {QStringLiteral("GET"), QStringLiteral("/App/Product/ScaleSettings/{salesPointId}")},
    {QStringLiteral("PUT"), QStringLiteral("/App/Product/ScaleSettings/{salesPointId}")},
};
}  // namespace

namespace {

QString pathOf(const QString& salesPointId) { return QStringLiteral("/App/Product/ScaleSettings/") + salesPointId; }

ScaleSettingsDocument readDocument(const Json& json) { return ScaleSettingsDocument::fromJson(json); }

// A reply without a result counts as "nothing stored yet", not as an error. The id is filled in so
// that the caller still knows which sales point the empty document belongs to.
ScaleSettingsDocument orEmpty(const ApiResult<ScaleSettingsDocument>& reply, const QString& salesPointId) {
  if (reply.result) return *reply.result;
  ScaleSettingsDocument empty;
  empty.salesPointId = salesPointId;
  return empty;
}

}  // namespace

// The local pointer keeps the client alive while the request is under way, even if this service is
// destroyed meanwhile. The id is taken by value for the same reason: it then lives in the
// coroutine's frame.
QCoro::Task<ApiResult<ScaleSettingsDocument>> ScaleSettingsService::get(QString salesPointId) {
  std::shared_ptr<http::HttpClient> client = client_;
  const http::Response response = co_await client->get(pathOf(salesPointId));
  co_return ApiResult<ScaleSettingsDocument>::fromJson(replyBody(response), &readDocument);
}

QCoro::Task<ApiResult<ScaleSettingsDocument>> ScaleSettingsService::update(QString salesPointId, Json body) {
  std::shared_ptr<http::HttpClient> client = client_;
  const http::Response response = co_await client->put(pathOf(salesPointId), std::move(body));
  co_return ApiResult<ScaleSettingsDocument>::fromJson(replyBody(response), &readDocument);
}

// ---- sales point id

struct SalesPointIdProvider::Load {
  // The id, or empty when the load ended without one.
  Completer<QString> done;
};

SalesPointIdProvider::SalesPointIdProvider(SalesPointIdentitySource source) : source_(std::move(source)) {}

QCoro::Task<QString> SalesPointIdProvider::resolve() {
  // Holds its own copy of the source, so it still works after the provider is gone. No id and an
  // empty id both come out as an empty string, the single sign of failure below.
  auto current = [source = source_]() -> QString {
    const std::optional<QString> id = source.currentId ? source.currentId() : std::nullopt;
    return id ? *id : QString();
  };
  if (const QString id = current(); !id.isEmpty()) co_return id;
  // The slot outlives this provider while a caller waits.
  std::shared_ptr<std::shared_ptr<Load>> slot = running_;
  std::shared_ptr<Load> load = *slot;
  // Only the first caller finds the slot empty and starts a load; later ones wait on the same
  // completer.
  if (!load) {
    load = std::make_shared<Load>();
    *slot = load;
    // Everything is passed as a parameter, because a coroutine lambda's captures would vanish with
    // the temporary lambda, while its parameters live in the frame.
    unawaited([](SalesPointIdentitySource source, std::shared_ptr<Load> load,
                 std::function<QString()> current) -> QCoro::Task<void> {
      // A load that throws must still reach complete, or the callers waiting on it would never
      // resume.
      try {
        if (source.load) co_await source.load();
      } catch (...) {
      }
      load->done.complete(current());
    }(source_, load, current));
  }
  const QString id = co_await load->done.task();
  // The first caller to resume clears the slot, so a failed load can be tried again by the next
  // call. The comparison stops a slower caller from clearing a newer load that has since taken the
  // slot.
  if (*slot == load) slot->reset();
  if (id.isEmpty()) throw SalesPointIdUnavailable();
  co_return id;
}

// ---- repository

ScaleSettingsRepository::ScaleSettingsRepository(std::function<std::shared_ptr<ScaleSettingsService>()> service,
                                                 std::shared_ptr<SalesPointIdProvider> ids)
    : service_(std::move(service)), ids_(std::move(ids)) {}

QCoro::Task<ScaleSettingsDocument> ScaleSettingsRepository::get(QString salesPointId) {
  const std::shared_ptr<ScaleSettingsService> service = service_();
  const ApiResult<ScaleSettingsDocument> reply = co_await service->get(salesPointId);
  co_return orEmpty(reply, salesPointId);
}

QCoro::Task<ScaleSettingsDocument> ScaleSettingsRepository::updateSerial(ScaleSerialSection section) {
  Json body = Json::object();
  body["serial"] = section.toJson();
  co_return co_await put(std::move(body));
}

// An absent brand or model is sent as an explicit null, so both keys are in every body of this
// kind.
QCoro::Task<ScaleSettingsDocument> ScaleSettingsRepository::updatePlu(std::optional<QString> brand,
                                                                      std::optional<QString> model, Json plu) {
  Json body = Json::object();
  body["brand"] = brand ? Json(brand->toStdString()) : Json(nullptr);
  body["model"] = model ? Json(model->toStdString()) : Json(nullptr);
  body["plu"] = std::move(plu);
  co_return co_await put(std::move(body));
}

QCoro::Task<QString> ScaleSettingsRepository::salesPointId() {
  std::shared_ptr<SalesPointIdProvider> ids = ids_;
  co_return co_await ids->resolve();
}

// The factory is copied before the first wait and called only once the id is known. If the id
// cannot be had, resolve throws and nothing is sent.
QCoro::Task<ScaleSettingsDocument> ScaleSettingsRepository::put(Json body) {
  std::shared_ptr<SalesPointIdProvider> ids = ids_;
  auto makeService = service_;
  const QString id = co_await ids->resolve();
  const std::shared_ptr<ScaleSettingsService> service = makeService();
  const ApiResult<ScaleSettingsDocument> reply = co_await service->update(id, std::move(body));
  co_return orEmpty(reply, id);
}

}  // namespace oklavo
