/*
 * Keeps the till's identity as a state and fetches it on request. A load asks the server first and
 * caches the name and number it receives; if the request fails, the cached pair is published as
 * loaded, and an error follows only when no pair can be read. The pair can also be seeded
 * directly, which publishes it at once and caches it in the background. Such short identities
 * count as loaded but have no id, hence the two load calls with different conditions.
 */
#include "feature/point_of_sale_login/public/sales_point_identity_info_cubit.h"

#include <QPointer>
#include <nlohmann/json.hpp>

#include "core/cache/sales_point_identity_cache.h"
#include "core/utils/api_error_handler.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "feature/point_of_sale_login/repository/point_of_sale_repository.h"
#include "l10n/app_localizations.h"

namespace oklavo {

namespace {
// A failure body read as this call's own reply, its meta in the shared form.
std::optional<ApiMeta> readFailureMeta(const Json& body) {
  const SalesPointIdentityInfoResponse reply = SalesPointIdentityInfoResponse::fromJson(body);
  if (!reply.meta) return std::nullopt;
  ApiMeta meta;
  meta.responseDateTime = reply.meta->responseDateTime;
  meta.elapsedTime = reply.meta->elapsedTime;
  meta.statusCode = reply.meta->statusCode;
  std::vector<ApiMessage> messages;
  for (const QString& text : reply.meta->messages) messages.push_back(ApiMessage{std::nullopt, text});
  // Set even when there were no texts, so the shared form then holds an empty list and not an
  // absent one.
  meta.messages = std::move(messages);
  meta.errorCode = reply.meta->errorCode;
  return meta;
}
}  // namespace

QString SalesPointIdentityInfoState::toString() const {
  switch (kind) {
    case Kind::initial:
      return QStringLiteral("SalesPointIdentityInfoState.initial()");
    case Kind::loading:
      return QStringLiteral("SalesPointIdentityInfoState.loading()");
    case Kind::loaded:
      return QStringLiteral("SalesPointIdentityInfoState.loaded(data: ") + (data ? data->toString() : QString()) +
             QLatin1Char(')');
    case Kind::error:
      return QStringLiteral("SalesPointIdentityInfoState.error(message: ") + message + QLatin1Char(')');
  }
  return {};
}

SalesPointIdentityInfoCubit::SalesPointIdentityInfoCubit(std::shared_ptr<PointOfSaleRepository> repository,
                                                         std::shared_ptr<SalesPointIdentityCache> identityCache,
                                                         QObject* parent)
    : BaseCubit(SalesPointIdentityInfoState::initial(), parent),
      repository_(std::move(repository)),
      identityCache_(std::move(identityCache)) {}

// Empty when nothing is loaded, when the reply had no result, or when the result has no name;
// callers cannot tell these apart.
QString SalesPointIdentityInfoCubit::salesPointName() const {
  const auto& s = state();
  return s.isLoaded() && s.data->result ? s.data->result->salesPointName.value_or(QString()) : QString();
}

QString SalesPointIdentityInfoCubit::salesPointNumber() const {
  const auto& s = state();
  // The number shown to users is the salesPointId field; the separate id field is what
  // loadIdentityWithId() looks for.
  return s.isLoaded() && s.data->result ? s.data->result->salesPointId.value_or(QString()) : QString();
}

QCoro::Task<void> SalesPointIdentityInfoCubit::loadIdentityInfo() {
  // A seeded or cached name and number is enough to skip the request here.
  if (state().isLoaded()) co_return;
  try {
    co_await load();
  } catch (...) {
    ProjectLogger::error(lcTillLogin(), QStringLiteral("SalesPointIdentity: ❌ beklenmeyen hata"));
  }
}

QCoro::Task<void> SalesPointIdentityInfoCubit::loadIdentityWithId() {
  const SalesPointIdentityInfoState& now = state();
  // A seeded or cached identity has no id and therefore goes on to the server. The reference is
  // read before load() changes the state and must not be used after it.
  if (now.isLoaded() && now.data && now.data->result && now.data->result->id) co_return;
  try {
    co_await load();
  } catch (...) {
    ProjectLogger::error(lcTillLogin(), QStringLiteral("SalesPointIdentity: ❌ beklenmeyen hata"));
  }
}

QCoro::Task<void> SalesPointIdentityInfoCubit::load() {
  QPointer<SalesPointIdentityInfoCubit> self(this);
  const auto repository = repository_;
  const auto cache = identityCache_;

  // Replaces a loaded state as well, so the name and number getters return empty strings until the
  // load ends.
  emit(SalesPointIdentityInfoState::loading());
  // A catch block cannot contain co_await, so the failure is copied out and handled after the try.
  std::optional<http::HttpFailure> httpFailure;
  try {
    const SalesPointIdentityInfoResponse reply = co_await repository->getSalesPointIdentityInfo();
    // A reply without a result still counts as loaded; the name and number saved below are then
    // both unset.
    if (self) self->emit(SalesPointIdentityInfoState::loaded(reply));
    std::optional<QString> name;
    std::optional<QString> number;
    if (reply.result) {
      name = reply.result->salesPointName;
      number = reply.result->salesPointId;
    }
    try {
      // Needs its own try: an exception from here would otherwise reach the outer handlers and
      // replace the fresh identity with the cached one or an error.
      co_await cache->save(name, number);
    } catch (...) {
      // A failed store does not change what was loaded.
    }
    co_return;
  } catch (const http::HttpFailure& failure) {
    httpFailure = failure;
  } catch (const std::exception& error) {
    ProjectLogger::info(lcTillLogin(), QStringLiteral("SalesPointIdentity: ⚠️ kimlik bilgisi alınamadı: ") +
                        QString::fromUtf8(error.what()));
  }
  if (co_await emitStoredIdentity(self, cache)) co_return;
  QString message;
  if (httpFailure) {
    message = ApiErrorHandler::handleHttpErrorWithMetaReader(*httpFailure, readFailureMeta);
  } else {
    message = AppLocalizationsProvider::current().salesPointIdentityLoadFailed();
  }
  if (self) self->emit(SalesPointIdentityInfoState::error(message));
}

QCoro::Task<bool> SalesPointIdentityInfoCubit::emitStoredIdentity(QPointer<SalesPointIdentityInfoCubit> self,
                                                                  std::shared_ptr<SalesPointIdentityCache> cache) {
  try {
    const std::optional<SalesPointIdentity> stored = co_await cache->load();
    if (!stored) co_return false;
    if (self) {
      self->emit(SalesPointIdentityInfoState::loaded(
          SalesPointIdentityInfoResponse::nameAndNumber(stored->name, stored->number)));
    }
    // True even if the cubit is gone, since a stored pair was found and no error message is
    // needed.
    co_return true;
  } catch (...) {
    co_return false;
  }
}

void SalesPointIdentityInfoCubit::seed(const QString& salesPointNumber, const QString& salesPointName) {
  // Mind the order: seed() takes the number first, while nameAndNumber() and save() take the name
  // first. All are strings, so a swap would compile.
  emit(SalesPointIdentityInfoState::loaded(SalesPointIdentityInfoResponse::nameAndNumber(salesPointName, salesPointNumber)));
  // The lambda takes parameters instead of captures because parameters are copied into the
  // coroutine frame, while captures would die with the temporary lambda. The shared pointer keeps
  // the cache alive without the cubit.
  unawaited([](std::shared_ptr<SalesPointIdentityCache> cache, QString name, QString number) -> QCoro::Task<void> {
    co_await cache->save(name, number);
  }(identityCache_, salesPointName, salesPointNumber));
}

// Makes both load calls ask the server again. The cache is not touched, so a failed request can
// still bring back the stored pair.
void SalesPointIdentityInfoCubit::reset() { emit(SalesPointIdentityInfoState::initial()); }

}  // namespace oklavo
