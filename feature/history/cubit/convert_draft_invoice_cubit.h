#pragma once
// Turns a draft invoice back into the till's one active basket. When the
// active basket holds lines the user first chooses to cancel or park it
// (`needsConflictResolution`); the back-end carries that choice out as part
// of the conversion. One instance for the whole process.

#include <QCoroTask>
#include <QString>
#include <memory>

#include "core/utils/base_cubit.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

class TokenCache;
class BasketCubit;
class TransactionService;
namespace http {
class HttpClient;
}

enum class ConflictResolution { none = 0, cancel = 1, park = 2 };

struct ConvertDraftInvoiceToBasketState {
  enum class Kind { idle, loading, needsConflictResolution, success, retryRequired, error };
  Kind kind = Kind::idle;
  QString invoiceId;  // needsConflictResolution
  QString basketId;   // success
  QString message;    // error
  bool operator==(const ConvertDraftInvoiceToBasketState&) const = default;
};

class ConvertDraftInvoiceToBasketCubit : public BaseCubit<ConvertDraftInvoiceToBasketState> {
 public:
  ConvertDraftInvoiceToBasketCubit(std::shared_ptr<http::HttpClient> client, std::shared_ptr<TransactionService> baskets,
                                   std::shared_ptr<TokenCache> tokens, std::shared_ptr<BasketCubit> basket);
  QString cubitName() const override { return QStringLiteral("ConvertDraftInvoiceToBasketCubit"); }

  QCoro::Task<void> convertDraftInvoiceToBasket(QString invoiceId);
  QCoro::Task<void> resolveConflict(QString invoiceId, ConflictResolution resolution);
  void reset();

 private:
  QCoro::Task<bool> isActiveBasketEmpty(QString authorization);
  QCoro::Task<void> send(QString authorization, QString invoiceId, ConflictResolution resolution);
  void publish(ConvertDraftInvoiceToBasketState::Kind kind, QString text = {});

  std::shared_ptr<http::HttpClient> client_;
  std::shared_ptr<TransactionService> baskets_;
  std::shared_ptr<TokenCache> tokens_;
  std::shared_ptr<BasketCubit> basket_;
};

}  // namespace oklavo
