#include "feature/unit/cubit/unit_list_cubit.h"

#include <QPointer>

#include "core/utils/list_http_error.h"
#include "l10n/sales_texts_tr.h"

namespace oklavo {

QCoro::Task<void> UnitListCubit::getUnitList() {
  QPointer<UnitListCubit> self(this);
  emit(UnitListState::loading());
  const std::optional<QString> authorization = tokens_->userAuthorizationHeader();
  if (!authorization) {
    emit(UnitListState::error(sales_texts::sessionMissing()));
    co_return;
  }
  try {
    const ApiResult<UnitListResult> reply = co_await repository_->listUnit(authorization);
    if (!self) co_return;
    const bool ok = reply.meta && reply.meta->statusCode == 200;
    // An empty list is a success only together with status 200: a refusal
    // with an empty list must not look like a sales point without units.
    if (ok && reply.result && reply.result->units) {
      emit(UnitListState::success(*reply.result->units));
      co_return;
    }
    if (reply.meta && !reply.meta->messages.empty()) {
      emit(UnitListState::error(reply.meta->messages.front().message.value_or(sales_texts::unknownError())));
      co_return;
    }
    emit(UnitListState::error(sales_texts::unitListFailed()));
  } catch (const http::HttpFailure& failure) {
    if (self) emit(UnitListState::error(listHttpErrorMessage(failure)));
  } catch (const std::exception& e) {
    if (self) emit(UnitListState::error(sales_texts::unexpectedErrorPrefix() + QString::fromUtf8(e.what())));
  }
}

}  // namespace oklavo
