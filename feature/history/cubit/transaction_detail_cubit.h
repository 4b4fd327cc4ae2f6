#pragma once
// The state holder of one activity detail screen: asks the back-end for the
// detail with the signed-in user's token (the till's token when no user is
// signed in) and publishes it, or the text to show when it cannot.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "core/utils/base_cubit.h"
#include "feature/history/model/transaction_model.h"
#include "feature/history/service/transaction_detail.h"

namespace oklavo {

class TokenCache;

struct TransactionDetailState {
  enum class Kind { initial, loading, loaded, error };
  Kind kind = Kind::initial;
  std::optional<TransactionDetailResult> data;
  // The reply re-encoded as indented JSON (for support; not shown).
  QString rawJson;
  QString message;

  bool isLoading() const { return kind == Kind::loading; }
  bool isLoaded() const { return kind == Kind::loaded; }
  bool isError() const { return kind == Kind::error; }
  bool operator==(const TransactionDetailState&) const = default;
};

class TransactionDetailCubit : public BaseCubit<TransactionDetailState> {
 public:
  TransactionDetailCubit(std::shared_ptr<TransactionDetailService> service, std::shared_ptr<TokenCache> tokens);
  QString cubitName() const override { return QStringLiteral("TransactionDetailCubit"); }

  QCoro::Task<void> getActivityDetail(QString id);

 private:
  std::shared_ptr<TransactionDetailService> service_;
  std::shared_ptr<TokenCache> tokens_;
  quint64 requests_ = 0;
};

}  // namespace oklavo
