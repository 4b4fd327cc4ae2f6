/*
 * Fetches the users of the sales point and publishes them, or an error text. loadSalesPointUsers
 * wraps load so that no exception reaches the caller. load checks for the till token, publishes
 * `loading`, awaits the service and turns its reply or exception into one final state.
 */
#include "feature/login/cubit/sales_point_users_cubit.h"

#include <QPointer>
#include <nlohmann/json.hpp>

#include "core/cache/token_cache.h"
#include "core/utils/api_error_handler.h"
#include "core/utils/project_logger.h"
#include "feature/login/service/sales_point_user_service.h"
#include "l10n/app_localizations.h"

namespace oklavo {

SalesPointUsersCubit::SalesPointUsersCubit(std::shared_ptr<SalesPointUserService> service,
                                           std::shared_ptr<TokenCache> tokenCache, QObject* parent)
    : BaseCubit(SalesPointUsersState::initial(), parent),
      service_(std::move(service)),
      tokenCache_(std::move(tokenCache)) {}

QCoro::Task<void> SalesPointUsersCubit::loadSalesPointUsers() {
  try {
    co_await load();
  } catch (...) {
    ProjectLogger::error(lcLogin(), QStringLiteral("SalesPointUsers: ❌ beklenmeyen hata"));
  }
}

QCoro::Task<void> SalesPointUsersCubit::load() {
  const std::optional<QString> token = tokenCache_->posToken();
  // Going back to `initial` also drops a user list published earlier.
  if (!token || token->isEmpty()) {
    emit(SalesPointUsersState::initial());
    co_return;
  }
  // The guard and the service copy are taken before the await, since the members may be gone after
  // it.
  QPointer<SalesPointUsersCubit> self(this);
  const auto service = service_;
  emit(SalesPointUsersState::loading());
  SalesPointUsersState next;
  try {
    const ApiResult<SalesPointUsersResult> reply = co_await service->getSalesPointUsers();
    next = reply.isSuccess() ? SalesPointUsersState::loaded(reply.result->users)
                             : SalesPointUsersState::error(ApiErrorHandler::getErrorMessage(reply));
  } catch (const http::HttpFailure& failure) {
    next = SalesPointUsersState::error(ApiErrorHandler::handleHttpError<SalesPointUsersResult>(
        failure, [](const Json& payload) { return SalesPointUsersResult::fromJson(payload); }));
  } catch (const std::exception& error) {
    ProjectLogger::info(lcLogin(), QStringLiteral("SalesPointUsers: ❌ liste okunamadı: ") + QString::fromUtf8(error.what()));
    next = SalesPointUsersState::error(AppLocalizationsProvider::current().salesPointUsersLoadFailed());
  }
  // The success and failure paths meet here, so one check covers them all.
  if (self) self->emit(std::move(next));
}

}  // namespace oklavo
