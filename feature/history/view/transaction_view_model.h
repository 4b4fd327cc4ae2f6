#pragma once
// The activity list screen ("İşlemler") for both layouts: the phone list that
// grows while scrolling and the tablet table of one page with its page bar,
// the search (400 ms after the last keystroke, at once on submit), the date
// range, and the row tap that opens the activity's detail. It owns the
// screen's `TransactionCubit` and reloads it when a refund committed.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "core/utils/debounce_mixin.h"
#include "feature/history/cubit/transaction_cubit.h"

namespace oklavo {

class CancelSaleCubit;

class TransactionViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "initial", "loading" (placeholders), "error", "empty" or "loaded".
  Q_PROPERTY(QString listState READ listState NOTIFY changed)
  // {id, typeLabel, struck, groupBadge, tableBadge, dateText, customer,
  //  phoneAmount, tabletAmount, paymentText, statusLabel, statusColor,
  //  statusBackground, invoiceLabel, invoiceColor, invoiceBackground, invoiceNumber}
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(int currentPage READ currentPage NOTIFY changed)
  Q_PROPERTY(int totalPageCount READ totalPageCount NOTIFY changed)
  Q_PROPERTY(bool hasDateRange READ hasDateRange NOTIFY changed)
  Q_PROPERTY(QString dateRangeText READ dateRangeText NOTIFY changed)
  Q_PROPERTY(QDateTime rangeStart READ rangeStart NOTIFY changed)
  Q_PROPERTY(QDateTime rangeEnd READ rangeEnd NOTIFY changed)

 public:
  static constexpr int kSearchDebounceMs = 400;

  explicit TransactionViewModel(QObject* parent = nullptr);
  TransactionViewModel(std::shared_ptr<TransactionCubit> list, std::shared_ptr<CancelSaleCubit> cancels,
                       TimerSource* timers, QObject* parent = nullptr);
  ~TransactionViewModel() override;

  QString listState() const;
  QVariantList rows() const;
  bool loadingMore() const;
  QString errorText() const;
  int currentPage() const { return currentPage_; }
  int totalPageCount() const { return totalPageCount_; }
  bool hasDateRange() const;
  QString dateRangeText() const;
  QDateTime rangeStart() const;
  QDateTime rangeEnd() const;
  TransactionCubit* list() const { return list_.get(); }

  // Staff, sales point names, then page 1.
  Q_INVOKABLE void start();
  Q_INVOKABLE void searchChanged(const QString& text, bool tablet);
  Q_INVOKABLE void submitSearch(const QString& text, bool tablet);
  // Pull to refresh (phone) or the table's refresh: the page on show.
  Q_INVOKABLE void refresh(bool tablet);
  // The phone list scrolled to within 100 px of its end.
  Q_INVOKABLE void loadMore();
  // The page bar, "Tekrar Dene" (page 1).
  Q_INVOKABLE void loadPage(int page);
  // A day, or a range of days, picked in the date dialog.
  Q_INVOKABLE void pickDateRange(const QDateTime& first, const QDateTime& last);
  Q_INVOKABLE void clearDateRange();
  // The detail page of the row (nothing for a row without id).
  Q_INVOKABLE void openActivity(int index);
  // The detail's arguments of a row: {transactionId (the row's originalId,
  // else its id), activityType, activityStatus}; empty for a row without id.
  QVariantMap argumentsOf(int index) const;
  // The same for QML: undefined for a row without id.
  Q_INVOKABLE QVariant activityArguments(int index) const;
  Q_INVOKABLE void replaceRoute(const QString& name);
  Q_INVOKABLE void teardown();

  Q_SIGNAL void changed();

 private:
  void onState();
  void loadFirstPage(const QString& text, int page);

  std::shared_ptr<TransactionCubit> list_;
  std::shared_ptr<CancelSaleCubit> cancels_;
  DebounceMixin debounce_;
  QString search_;
  int currentPage_ = 1;
  int totalPageCount_ = 1;
  bool shown_ = true;
  QMetaObject::Connection listConnection_;
  QMetaObject::Connection cancelConnection_;
  bool wasCancelled_ = false;
};

}  // namespace oklavo
