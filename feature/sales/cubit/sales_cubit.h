#pragma once
// The process-wide state behind the sales screens: category tabs, the paged
// product grid (at most three pages), the server search by name or barcode
// (a barcode goes straight into the basket), the marks of products that are
// in the basket, favourite marks and the barcode feedback records.
//
// Stale answers: full loads carry a request number and an answer is applied
// only while it is the latest; identical full loads running at once share
// one request. Name searches are numbered the same way, and `clearSearch`
// or a newer search makes an earlier answer stale, so a late answer never
// puts old hits back under an emptied search field. Tab loads and next pages
// apply their answer on top of the state they started from.

#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/utils/base_cubit.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "feature/basket/public/sales_basket_sync.h"
#include "feature/sales/cubit/sales_state.h"
#include "feature/sales/public/sales_basket_port.h"
#include "feature/sales/repository/product_repository.h"

namespace oklavo {

enum class SearchType { barcode, productName };
QString searchTypeName(SearchType type);

namespace SearchUtils {
// Trimmed and without spaces: at least 8 characters, and either only digits
// and hyphens, or more than 80 % digits with at least 10 characters.
bool isBarcode(const QString& text);
SearchType analyzeInput(const QString& text);
}  // namespace SearchUtils

// The arguments of a full load; two loads with equal keys share one request.
struct SalesLoadRequest {
  std::optional<QString> categoryId;
  bool forceReload = false;
  bool isRefresh = false;
  std::optional<int> preserveSelectedCategoryIndex;

  bool operator==(const SalesLoadRequest&) const = default;
  QString toString() const;
};

// A full load that did not finish within its time limit; the load goes on.
class SalesLoadTimeout : public std::runtime_error {
 public:
  SalesLoadTimeout(const QString& message, std::chrono::milliseconds limit)
      : std::runtime_error(message.toStdString()), limit(limit) {}
  std::chrono::milliseconds limit;
};

struct SalesCubitTimings {
  std::chrono::milliseconds searchDebounce{500};
  std::chrono::milliseconds fullLoadLimit{15000};
  Clock* clock = nullptr;
  TimerSource* timers = nullptr;
};

class SalesCubit : public BaseCubit<SalesState>, public SalesBasketSync {
 public:
  static constexpr int kPageSize = 30;
  static constexpr int kMaxPages = 3;
  using BasketLookup = std::function<std::shared_ptr<SalesBasketPort>()>;

  // `basket` resolves the basket engine at each use (none: not there).
  SalesCubit(std::shared_ptr<ProductRepository> products, std::shared_ptr<ProductSearchRepository> search,
             BasketLookup basket, SalesCubitTimings timings = {});
  ~SalesCubit() override;

  QString cubitName() const override { return QStringLiteral("SalesCubit"); }

  // Categories and the first page (see the header comment on sharing and
  // staleness). Fails with SalesLoadTimeout after the time limit.
  QCoro::Task<void> loadProductsByCategory(SalesLoadRequest request = {});
  void selectCategory(int index);
  QCoro::Task<void> loadProductsForCategory(QString categoryId);
  QCoro::Task<void> loadMoreProductsByCategory();
  QCoro::Task<void> refreshProductsOrSearch();
  // Debounced; a blank text clears the search at once.
  void searchProducts(const QString& text);
  // Whether a debounced search is waiting for its quiet time.
  bool isSearchPending() const { return debounceTimer_.isActive(); }
  // Runs the search for `text` now, without the debounce (a code the
  // cashier ended with Enter); the pending debounced search is dropped.
  QCoro::Task<void> searchNow(QString text);
  void clearSearch();
  // True when the product was handed to the basket engine.
  QCoro::Task<bool> addToBasketById(QString productId, double quantity = 1.0);
  void addToSelection(const QString& productId);
  void removeFromSelection(const QString& productId);
  void clearSelection() override;
  void syncWithBasket() override;
  void setProductFavoriteStatus(const QString& productId, bool isFavorite);

  // Requests that are waiting for their full load (for diagnostics and tests).
  std::size_t inFlightLoadCount() const { return inFlight_.size(); }

 protected:
  void onClose() override;

 private:
  // How a full load ended: no error, or the error its callers see.
  struct LoadOutcome {
    std::exception_ptr error;
  };
  struct Flight {
    SalesLoadRequest key;
    quint64 id = 0;
    std::shared_ptr<Completer<LoadOutcome>> done;
    TimerHandle limit;
  };

  QCoro::Task<void> runFullLoad(SalesLoadRequest request, quint64 requestNumber, quint64 flightId);
  QCoro::Task<void> runSearch(QString text, bool refresh);
  void endFlight(quint64 flightId, std::exception_ptr error, bool byTimeLimit = false);
  static QCoro::Task<void> awaitFlight(std::shared_ptr<Completer<LoadOutcome>> done);
  void emitLoaded(SalesLoaded value) { emit(SalesState::loaded(std::move(value))); }
  // Re-derives the marks on `value` from the basket; false when nothing changes.
  bool deriveSelection(SalesLoaded& value) const;
  std::shared_ptr<SalesBasketPort> basket() const;
  static QString userMessage(const std::exception& error);
  static std::optional<QString> firstMetaMessage(const std::optional<ApiMeta>& meta);

  std::shared_ptr<ProductRepository> products_;
  std::shared_ptr<ProductSearchRepository> search_;
  BasketLookup basket_;
  SalesCubitTimings timings_;
  Timer debounceTimer_;
  int feedbackSequence_ = 0;
  std::vector<Flight> inFlight_;
  quint64 loadRequestCounter_ = 0;
  quint64 flightCounter_ = 0;
  // Number of the latest name search; clearing or a newer search makes an
  // earlier answer stale.
  quint64 searchRequestCounter_ = 0;
};

}  // namespace oklavo
