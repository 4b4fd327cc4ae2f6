#pragma once
// The list of parked receipts behind the "Bekleyen Fişler" screen: 20 a page,
// searched by a term, further pages appended, a receipt deleted; and, for the
// screen's activation flow, a receipt taken out of the shown list, made the
// current basket, or the current basket emptied first.
//
// Each list or delete request goes over the basket hub when it is ready, and
// its answer then arrives later as a push; otherwise (or when the send
// fails) it goes to the REST endpoint and is applied at once. A first-page
// load makes every earlier REST answer stale. A hub request that gets no
// answer within `Timings::hubAnswer` ends with the error text, so the list
// never stays loading for ever.
//
// One instance per screen (a registry factory). Its hub handlers are
// installed in slots that remember their owner: closing clears only what
// this instance still holds, so a newer screen that took over keeps
// receiving its pushes.

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "core/cache/token_cache.h"
#include "core/utils/base_cubit.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "feature/basket/public/basket_engine.h"

namespace oklavo {

struct ParkingBasketsState {
  ReadOnlyList<ParkingBasket> baskets;
  bool isLoading = false;
  std::optional<QString> errorMessage;
  bool hasInitialLoadError = false;
  bool isLoadingMore = false;
  int currentPage = 1;
  int totalPageCount = 1;
  std::optional<QString> searchTerm;

  QString toString() const;
  bool operator==(const ParkingBasketsState&) const = default;
};

struct ParkingBasketsTimings {
  // How long a list, delete or activation sent over the hub waits for its push.
  std::chrono::milliseconds hubAnswer{10000};
  TimerSource* timers = nullptr;
};

class ParkingBasketsCubit : public BaseCubit<ParkingBasketsState> {
 public:
  using Timings = ParkingBasketsTimings;
  static constexpr int kPageSize = 20;

  ParkingBasketsCubit(std::shared_ptr<TransactionService> transactions, std::shared_ptr<TokenCache> tokens,
                      std::shared_ptr<BasketCubit> basket, std::shared_ptr<BasketPersistentHubEvents> hub,
                      Timings timings = Timings());
  ~ParkingBasketsCubit() override;

  QString cubitName() const override { return QStringLiteral("ParkingBasketsCubit"); }

  // Over the hub these complete once the request is sent; over REST once the
  // answer is applied.
  QCoro::Task<void> loadParkingBaskets();
  // Trimmed; a blank term lists without a term.
  QCoro::Task<void> searchParkingBaskets(QString term);
  // The next page of the current search, when there is one and nothing loads.
  QCoro::Task<void> loadNextPage();
  // A "ParkingBasketsLoaded" payload: {items, totalPageCount, currentPage},
  // the same inside "result", or a bare list of receipts.
  void updateFromPersistentHubPayload(const Json& payload);

  // Completes once the outcome is known: over REST after the answer (and the
  // reload it triggers), over the hub after the "DeletedParkingBasket" push
  // or the waiting time. The outcome is `errorMessage`: none on success.
  QCoro::Task<void> deleteParkingBasket(QString basketId);
  void removeBasketOptimistically(const QString& basketId);
  // Makes the receipt the current basket. Over the hub it waits for the
  // basket push that settles the activation (or the waiting time); fails
  // with the basket engine's error, which is also stored in `errorMessage`.
  QCoro::Task<void> activateParkingBasket(QString basketId);
  // Cancels the current basket and waits for the cancellation to settle (at
  // most the waiting time); the engine's error lands in `errorMessage`.
  QCoro::Task<void> clearActiveBasket();
  bool hasActiveBasketItems() const;

 protected:
  void onClose() override;

 private:
  QCoro::Task<void> loadInternal(std::optional<QString> searchTerm, int page);
  void installListHandler();
  void armHubAnswerTimer();
  void onHubListUnanswered();
  void onHubDeleteAnswered();
  void onHubDeleteUnanswered();
  template <typename Change>
  void publish(Change change) {
    ParkingBasketsState next = state();
    change(next);
    emit(std::move(next));
  }

  std::shared_ptr<TransactionService> transactions_;
  std::shared_ptr<TokenCache> tokens_;
  std::shared_ptr<BasketCubit> basket_;
  std::shared_ptr<BasketPersistentHubEvents> hub_;
  Timings timings_;

  int loadRequestId_ = 0;
  bool appendNextHubPage_ = false;
  TimerHandle hubListTimer_;
  TimerHandle hubDeleteTimer_;
  std::optional<Completer<bool>> pendingHubDelete_;
};

}  // namespace oklavo
