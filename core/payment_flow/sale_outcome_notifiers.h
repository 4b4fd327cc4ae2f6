#pragma once
// How sale outcomes reach the screens: six process-wide observable values.
// A writer sets a value; readers add listeners and read the current value.
// Setting notifies every listener synchronously, in the order they were
// added, and only when the value changed: records are compared by identity
// (each newly published record notifies, the same record twice notifies
// once), texts and flags by value.
//
// `SaleConfirmedNotifier` also keeps the ids of the sales a reader already
// handled, so a second confirmation of the same sale (the hub's message after
// the till's own commit) is dropped, and runs the steps after a successful
// sale.

#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/utils/clock.h"

namespace oklavo {

// One observable value. Listeners may add or remove listeners while they run;
// a listener removed during a notification is not called afterwards.
template <typename T>
class ObservableValue {
 public:
  using Listener = std::function<void(const T&)>;

  explicit ObservableValue(T initial = T()) : value_(std::move(initial)) {}

  const T& value() const { return value_; }
  void set(T next) {
    if (next == value_) return;
    value_ = std::move(next);
    const T snapshot = value_;
    const auto ids = listenerIds();
    for (int id : ids) {
      auto it = listeners_.find(id);
      if (it != listeners_.end() && it->second) {
        const Listener copy = it->second;
        copy(snapshot);
      }
    }
  }
  int addListener(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
  }
  void removeListener(int id) { listeners_.erase(id); }
  int listenerCount() const { return int(listeners_.size()); }
  // Back to `initial` without notifying, for tests of the process state.
  void resetForTesting(T initial = T()) {
    value_ = std::move(initial);
    listeners_.clear();
  }

 private:
  std::vector<int> listenerIds() const {
    std::vector<int> ids;
    for (const auto& [id, listener] : listeners_) ids.push_back(id);
    return ids;
  }

  T value_;
  std::map<int, Listener> listeners_;
  int nextId_ = 1;
};

enum class SaleConfirmedOrigin { hub, local, relay };
QString toString(SaleConfirmedOrigin origin);

// What a writer says about a confirmed sale besides whether it is completed.
struct SaleConfirmedFields {
  std::optional<bool> isSuccessPayment;
  // As the writer gave it (not normalised).
  std::optional<QString> saleId;
  std::optional<QString> operationId;
  std::optional<QString> messageId;
  std::optional<QString> outcome;
  std::optional<bool> isTerminal;
  std::optional<int> status;
  // None: `relay` inside a relayed request, else `local`. Always set in a
  // published record.
  std::optional<SaleConfirmedOrigin> origin;
};

// The published record: the writer's fields and the completed flag.
struct SaleConfirmedData : SaleConfirmedFields {
  std::optional<bool> isCompletedSale;

  // A reader's reading: the payment flag, else the completed flag.
  bool succeeded() const { return isSuccessPayment.value_or(isCompletedSale.value_or(false)); }
};
using SaleConfirmedRecord = std::shared_ptr<const SaleConfirmedData>;

// What follows every successful sale; the composition root fills it in.
struct SaleSuccessSteps {
  std::function<void()> clearCustomer;
  std::function<void(const std::optional<QString>& saleId)> commitPurchasedLines;
  // Returns to the table plan when the table's bill is fully paid; its
  // failures are swallowed.
  std::function<void()> maybeReturnToTablePlan;
};

class SaleConfirmedNotifier {
 public:
  static constexpr int kConsumedLimit = 20;
  static constexpr qint64 kSkipReloadMs = 3000;

  static ObservableValue<SaleConfirmedRecord>& value();
  static void notifySaleConfirmed(bool isCompletedSale, SaleConfirmedFields fields = {});
  static void clear(const std::optional<QString>& consumedSaleId = std::nullopt);
  static void markConsumed(const QString& saleId);
  static bool isConsumed(const QString& saleId);
  // A completed sale was published less than 3 s ago.
  static bool shouldSkipGetActiveBasketAfterSale();
  static void runOnSaleSuccess(const std::optional<QString>& saleId = std::nullopt);

  // Trimmed; empty or "null" in any letter case gives none; one leading
  // lower-case "s-" removed.
  static std::optional<QString> normalizeSaleId(const std::optional<QString>& saleId);

  static void setSuccessSteps(SaleSuccessSteps steps);
  // Where the skip window reads the time; the process default when null.
  static void setClock(Clock* clock);
  static void resetForTesting();
};

// Trimmed, one leading "s-" removed.
QString shortNormalizedSaleId(const QString& saleId);

struct PaymentInProgressData {
  QString saleId;
  std::optional<QString> message;
};
using PaymentInProgressRecord = std::shared_ptr<const PaymentInProgressData>;

class PaymentInProgressNotifier {
 public:
  static ObservableValue<PaymentInProgressRecord>& value();
  static void notify(const std::optional<QString>& message, const QString& saleId);
  // Only when no sale id is given or it is the stored sale.
  static void clear(const std::optional<QString>& saleId = std::nullopt);
};

class ActiveSaleIdHolder {
 public:
  static ObservableValue<std::optional<QString>>& value();
  static void set(const QString& saleId);
  static void clear(const std::optional<QString>& saleId = std::nullopt);
};

struct StartSaleFailedData {
  std::optional<QString> saleId;
  std::optional<QString> basketId;
  std::optional<QString> orderNo;
  std::optional<QString> reasonCode;
  std::optional<QString> message;
};
using StartSaleFailedRecord = std::shared_ptr<const StartSaleFailedData>;

class StartSaleFailedNotifier {
 public:
  static ObservableValue<StartSaleFailedRecord>& value();
  static void notify(StartSaleFailedData data);
};

// What the back-end's confirmation of a collection names: the outcome, the
// collection and the message id of the hub message that started it (each
// none when the confirmation does not carry it).
struct CollectionConfirmedData {
  std::optional<bool> success;
  std::optional<QString> collectionId;
  std::optional<QString> requestMessageId;
};
using CollectionConfirmedRecord = std::shared_ptr<const CollectionConfirmedData>;

class CollectionConfirmedNotifier {
 public:
  static constexpr qint64 kPulseMs = 100;
  static ObservableValue<CollectionConfirmedRecord>& value();
  // A new marker, set back to none 100 ms after the first of a burst.
  static void notifyCollectionConfirmed(CollectionConfirmedData data = {});
  // Where the pulse's reset waits; the process default when null.
  static void setTimers(TimerSource* timers);
};

// What the tablet payment loading overlay shows.
struct TabletPaymentLoadingModal {
  enum class Mode { processing, unresolved, noResponse };
  Mode mode = Mode::processing;
  std::optional<QString> saleId;
  std::optional<QString> message;
};
using TabletPaymentLoadingModalRecord = std::shared_ptr<const TabletPaymentLoadingModal>;

class TabletPaymentLoadingNotifier {
 public:
  static ObservableValue<bool>& visible();
  static ObservableValue<TabletPaymentLoadingModalRecord>& modal();
};

// Every value back to its start, listeners removed; for tests.
void resetSaleOutcomeNotifiersForTesting();

}  // namespace oklavo
