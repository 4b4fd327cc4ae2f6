#pragma once
// What every basket operation works with: the cubit whose state it changes,
// the services it sends through, the session and the waiting timers, and the
// steps operations share (authorisation, correlation id, hub-or-REST sending,
// error texts, telling the neighbours of a change).

#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/config/locator.h"
#include "core/utils/project_logger.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/basket/cubit/basket_session.h"

namespace oklavo {

class AppLocalizations;
class BasketTimers;

// Small helpers of the basket's operation classes.
namespace basket {
const AppLocalizations& l10n();
QString generic();
QString newUuid();
QString errorText(const std::exception& e);
QString number(double value);
bool emptyId(const std::optional<QString>& id);
// A refusal's text: the first message's (empty when it has none), or
// `fallback` when the answer carries no messages.
QString firstMessageOr(const std::optional<BasketMeta>& meta, const QString& fallback);
// The gateway reports the master unreachable and the request certainly did
// not arrive.
bool masterUnreachable(const std::exception& e);
}  // namespace basket

class BasketContext {
 public:
  enum class Lookup { found, notFound, failed };
  struct LookupResult {
    Lookup outcome = Lookup::notFound;
    QString failureText;
  };

  BasketContext(BasketCubit& cubit, BasketSession& session, std::shared_ptr<TransactionService> transactions,
                std::shared_ptr<TokenCache> tokens, std::shared_ptr<SoundService> sound,
                std::shared_ptr<BasketPersistentHubEvents> hub, BasketCubitTimings timings);
  ~BasketContext();
  BasketContext(const BasketContext&) = delete;
  BasketContext& operator=(const BasketContext&) = delete;

  BasketCubit& cubit() const { return cubit_; }
  // Checked after every await: an operation whose cubit is gone ends there.
  QPointer<BasketCubit> guard() const { return QPointer<BasketCubit>(&cubit_); }
  const BasketState& state() const { return cubit_.state(); }
  BasketSession& session() const { return session_; }
  const std::shared_ptr<TransactionService>& transactions() const { return transactions_; }
  TokenCache* tokens() const { return tokens_.get(); }
  SoundService* sound() const { return sound_.get(); }
  BasketPersistentHubEvents* hub() const { return hub_.get(); }
  const BasketCubitTimings& timings() const { return timings_; }
  BasketTimers& timers() const { return *timers_; }

  // Publishes the current state as `change` leaves it.
  template <typename Change>
  void publish(Change change) {
    BasketState next = state();
    change(next);
    cubit_.emit(std::move(next));
  }
  void setOp(BasketOpField field, BasketOperationState value);

  std::optional<QString> userAuthorization() const;
  // The user's bearer header; without one the operation's state shows the
  // missing-authorisation error and BasketOperationError is thrown.
  std::optional<QString> requireAuthorization(BasketOpField field);
  QString ensureCorrelationId();
  // The active basket when the state knows none (applied when found).
  QCoro::Task<LookupResult> resolveBasketId();

  QString errorFromMeta(const std::optional<QString>& errorCode, const QString& fallback,
                        const std::optional<QString>& serverMessage);
  // `errorFromMeta` with the answer's error code and first message.
  QString errorFromAnswer(const BasketResponse& answer, const QString& fallback);
  static QString handleError(const std::exception& error);

  // Sends one command over the basket hub when it is ready. True once the hub
  // took it; false when the hub is not ready or the send failed (logged), and
  // the caller then goes on over REST. The caller checks its guard
  // afterwards.
  QCoro::Task<bool> sendOverHub(const char* command, const std::function<QCoro::Task<void>()>& send);

  void syncSelectedCustomer(const std::optional<BasketCustomerInfo>& customer, bool clear);
  void notifySalesCubitBasketCleared();

  // A neighbour from the service registry; none when it is not registered or
  // cannot be built (logged).
  template <typename T>
  static std::shared_ptr<T> neighbour() {
    Locator& locator = Locator::instance();
    if (!locator.isRegistered<T>()) return nullptr;
    try {
      return locator.get<T>();
    } catch (const std::exception& e) {
      logMissingNeighbour(demangledTypeName(typeid(T)), e);
      return nullptr;
    }
  }

 private:
  static void logMissingNeighbour(const QString& type, const std::exception& e);

  BasketCubit& cubit_;
  BasketSession& session_;
  std::shared_ptr<TransactionService> transactions_;
  std::shared_ptr<TokenCache> tokens_;
  std::shared_ptr<SoundService> sound_;
  std::shared_ptr<BasketPersistentHubEvents> hub_;
  BasketCubitTimings timings_;
  std::unique_ptr<BasketTimers> timers_;
};

}  // namespace oklavo
