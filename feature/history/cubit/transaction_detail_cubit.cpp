#include "feature/history/cubit/transaction_detail_cubit.h"

#include <QPointer>
#include <nlohmann/json.hpp>

#include "core/cache/token_cache.h"
#include "core/utils/project_logger.h"
#include "l10n/history_texts_tr.h"

namespace oklavo {

TransactionDetailCubit::TransactionDetailCubit(std::shared_ptr<TransactionDetailService> service,
                                               std::shared_ptr<TokenCache> tokens)
    : BaseCubit(TransactionDetailState{}), service_(std::move(service)), tokens_(std::move(tokens)) {}

QCoro::Task<void> TransactionDetailCubit::getActivityDetail(QString id) {
  // The page may close while the request runs, and a later request
  // overtakes this one: either way its answer is dropped.
  const quint64 request = ++requests_;
  QPointer<TransactionDetailCubit> self(this);
  const auto current = [&self, request] { return self && self->requests_ == request; };
  emit(TransactionDetailState{TransactionDetailState::Kind::loading, {}, {}, {}});
  // The user's token; the till's only when no user token is stored at all.
  // A stored but empty user token is a broken session, not a till one: it
  // does not borrow the till's rights.
  std::optional<QString> token = tokens_->userToken();
  if (!token) token = tokens_->posToken();
  if (!token || token->isEmpty()) {
    emit(TransactionDetailState{TransactionDetailState::Kind::error, {}, {}, texts::history::sessionMissing()});
    co_return;
  }
  std::shared_ptr<TransactionDetailService> service = service_;
  try {
    const TransactionDetailResponse reply =
        co_await service->getActivityDetail(QStringLiteral("Bearer ") + *token, std::move(id));
    if (!current()) co_return;
    Json raw = Json::object();
    raw["result"] = reply.result ? reply.result->toJson() : Json(nullptr);
    raw["meta"] = reply.meta ? reply.meta->toJson() : Json(nullptr);
    const QString rawJson = QString::fromStdString(raw.dump(2));
    if (!reply.result) {
      emit(TransactionDetailState{TransactionDetailState::Kind::error, {}, {}, texts::history::detailNotFound()});
      co_return;
    }
    emit(TransactionDetailState{TransactionDetailState::Kind::loaded, reply.result, rawJson, {}});
  } catch (const std::exception& e) {
    if (!current()) co_return;
    ProjectLogger::error(QStringLiteral("Transaction detail could not be loaded"), ProjectLogger::scrub(QString::fromUtf8(e.what())));
    emit(TransactionDetailState{TransactionDetailState::Kind::error, {}, {}, texts::history::detailFailed()});
  }
}

}  // namespace oklavo
