#include "feature/history/view/transaction_view_model.h"

#include <QVariantMap>

#include "kit/navigation/app_navigator.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/router/route_args.h"
#include "core/utils/unawaited.h"
#include "feature/history/history_routes.h"
#include "feature/history/widget/activity_labels.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"
#include "l10n/history_texts_tr.h"

namespace oklavo {

namespace {

std::optional<std::vector<QString>> orNone(const ReadOnlyList<QString>& list) {
  if (list.empty()) return std::nullopt;
  return list.toVector();
}

std::optional<QString> termOf(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

QString dayText(const QDate& d) {
  return QString::number(d.day()) + QLatin1Char(' ') + texts::history::monthName(d.month()) + QLatin1Char(' ') +
         QString::number(d.year());
}

}  // namespace

TransactionViewModel::TransactionViewModel(QObject* parent)
    : TransactionViewModel(registeredOrNull<TransactionCubit>(), registeredOrNull<CancelSaleCubit>(), nullptr, parent) {}

TransactionViewModel::TransactionViewModel(std::shared_ptr<TransactionCubit> list,
                                           std::shared_ptr<CancelSaleCubit> cancels, TimerSource* timers,
                                           QObject* parent)
    : QObject(parent), list_(std::move(list)), cancels_(std::move(cancels)), debounce_(timers) {
  if (list_) listConnection_ = connect(list_.get(), &CubitCore::stateChanged, this, [this] { onState(); });
  if (cancels_) {
    wasCancelled_ = std::holds_alternative<CancelSaleCancelled>(cancels_->state());
    cancelConnection_ = connect(cancels_.get(), &CubitCore::stateChanged, this, [this] {
      const bool cancelled = std::holds_alternative<CancelSaleCancelled>(cancels_->state());
      // A refund committed anywhere while the list is open: page 1 again.
      if (cancelled && !wasCancelled_ && shown_ && list_) {
        currentPage_ = 1;
        unawaitedKeeping(list_, list_->reloadCurrentFilters());
      }
      wasCancelled_ = cancelled;
    });
  }
}

TransactionViewModel::~TransactionViewModel() { teardown(); }

void TransactionViewModel::teardown() {
  if (!shown_) return;
  shown_ = false;
  debounce_.cancelAllDebounces();
  disconnect(listConnection_);
  disconnect(cancelConnection_);
  if (list_) list_->close();
}

void TransactionViewModel::onState() {
  const TransactionState& s = list_->state();
  if (s.isLoaded()) {
    const auto& result = s.data ? s.data->result : std::nullopt;
    currentPage_ = int(result && result->currentPage ? *result->currentPage : 1);
    totalPageCount_ = int(result && result->totalPageCount ? *result->totalPageCount : 1);
  }
  Q_EMIT changed();
}

QString TransactionViewModel::listState() const {
  if (!list_) return QStringLiteral("error");
  const TransactionState& s = list_->state();
  switch (s.kind) {
    case TransactionState::Kind::initial: return QStringLiteral("initial");
    case TransactionState::Kind::loading: return s.items.empty() ? QStringLiteral("loading") : QStringLiteral("loaded");
    case TransactionState::Kind::error: return QStringLiteral("error");
    case TransactionState::Kind::loaded: return s.items.empty() ? QStringLiteral("empty") : QStringLiteral("loaded");
  }
  return QStringLiteral("initial");
}

bool TransactionViewModel::loadingMore() const {
  return list_ && list_->state().isLoading() && !list_->state().items.empty();
}

QString TransactionViewModel::errorText() const {
  if (!list_) return texts::history::loadFailed();
  return list_->state().isError() ? list_->state().message : QString();
}

QVariantList TransactionViewModel::rows() const {
  QVariantList out;
  if (!list_) return out;
  const std::vector<TransactionItem>& items = list_->state().items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    using namespace activity_labels;
    const TransactionItem& item = items[i];
    QVariantMap row;
    row[QStringLiteral("id")] = item.id.value_or(QString());
    row[QStringLiteral("typeLabel")] = activityTypeCellLabel(item);
    row[QStringLiteral("struck")] = item.activityStatus == activity_status::cancelled;
    row[QStringLiteral("groupBadge")] = basketGroupBadgeLabel(items, i).value_or(QString());
    row[QStringLiteral("tableBadge")] = tableInfoLabel(item).value_or(QString());
    row[QStringLiteral("dateText")] = item.date ? activityTimeText(*item.date) : QString();
    const QString customer = item.customer ? item.customer->name.value_or(QString()).trimmed() : QString();
    row[QStringLiteral("customer")] = customer.isEmpty() ? QStringLiteral("-") : customer;
    row[QStringLiteral("phoneAmount")] = amountText(item.totalAmount, true);
    row[QStringLiteral("tabletAmount")] = amountText(item.totalAmount, false);
    row[QStringLiteral("paymentText")] = paymentTypeColumnText(item.paymentType);
    const auto status = activityStatusStyle(item.activityStatus);
    row[QStringLiteral("statusLabel")] = status ? status->label : QString();
    row[QStringLiteral("statusColor")] = status ? status->textColor : QStringLiteral("#6B7280");
    row[QStringLiteral("statusBackground")] = status ? status->background : QStringLiteral("#F3F4F6");
    const auto invoice = paymentStatusStyle(item.paymentStatus);
    row[QStringLiteral("invoiceLabel")] = invoice ? invoice->label : QString();
    row[QStringLiteral("invoiceColor")] = invoice ? invoice->textColor : QString();
    row[QStringLiteral("invoiceBackground")] = invoice ? invoice->background : QString();
    row[QStringLiteral("invoiceNumber")] =
        item.invoice && item.invoice->invoiceNumber ? *item.invoice->invoiceNumber : QString();
    out << row;
  }
  return out;
}

bool TransactionViewModel::hasDateRange() const {
  return list_ && list_->state().startDate && list_->state().endDate;
}

QDateTime TransactionViewModel::rangeStart() const {
  return list_ && list_->state().startDate ? *list_->state().startDate : QDateTime();
}

QDateTime TransactionViewModel::rangeEnd() const {
  return list_ && list_->state().endDate ? *list_->state().endDate : QDateTime();
}

QString TransactionViewModel::dateRangeText() const {
  if (!hasDateRange()) return texts::history::pickDate();
  return dayText(rangeStart().date()) + QStringLiteral(" - ") + dayText(rangeEnd().date());
}

void TransactionViewModel::start() {
  if (!list_ || !shown_) return;
  auto list = list_;
  unawaited([](std::shared_ptr<TransactionCubit> cubit) -> QCoro::Task<void> {
    co_await cubit->loadEmployees();
    co_await cubit->loadSalesPointNames();
    if (cubit->isClosed()) co_return;
    co_await cubit->loadSales(TransactionCubit::kPageSize, std::nullopt, std::nullopt, {.page = 1});
  }(list));
}

void TransactionViewModel::loadFirstPage(const QString& text, int page) {
  if (!list_ || !shown_) return;
  currentPage_ = page;
  Q_EMIT changed();
  TransactionLoadOptions options = list_->selectionsOfState();
  options.searchTerm = termOf(text);
  options.page = page;
  const TransactionState& s = list_->state();
  if (s.startDate && s.endDate) {
    unawaitedKeeping(list_, list_->searchByDateRange(*s.startDate, *s.endDate, TransactionCubit::kPageSize,
                                                     std::move(options)));
    return;
  }
  std::optional<QString> start = s.startDate ? std::optional<QString>(TransactionCubit::dateText(*s.startDate)) : std::nullopt;
  std::optional<QString> end = s.endDate ? std::optional<QString>(TransactionCubit::dateText(*s.endDate)) : std::nullopt;
  unawaitedKeeping(list_, list_->loadSales(TransactionCubit::kPageSize, start, end, std::move(options)));
}

void TransactionViewModel::searchChanged(const QString& text, bool tablet) {
  search_ = text;
  const QString key = tablet ? QStringLiteral("transaction_tablet_search") : QStringLiteral("transaction_search");
  debounce_.debounceWithParam(key, std::chrono::milliseconds(kSearchDebounceMs),
                              [this](const QString& t) { loadFirstPage(t, 1); }, text);
}

void TransactionViewModel::submitSearch(const QString& text, bool tablet) {
  search_ = text;
  // The tablet drops the pending search; the phone lets it run once more.
  if (tablet) debounce_.cancelDebounce(QStringLiteral("transaction_tablet_search"));
  loadFirstPage(text, 1);
}

void TransactionViewModel::refresh(bool tablet) { loadFirstPage(search_, tablet ? currentPage_ : 1); }

void TransactionViewModel::loadPage(int page) { loadFirstPage(search_, page); }

void TransactionViewModel::loadMore() {
  if (!list_ || !shown_) return;
  const TransactionState& s = list_->state();
  if (s.isLoading() || !s.hasMore) return;
  unawaitedKeeping(list_, list_->loadMore(orNone(s.selectedEmployeeIds), orNone(s.selectedPaymentTypes),
                                          orNone(s.selectedSalesPointIds), termOf(search_)));
}

void TransactionViewModel::pickDateRange(const QDateTime& first, const QDateTime& last) {
  if (!list_ || !shown_ || !first.isValid()) return;
  // The calendar days as picked (the picker hands local midnights over).
  const QDate start = first.toLocalTime().date();
  const QDate end = last.isValid() ? last.toLocalTime().date() : start;
  currentPage_ = 1;
  unawaitedKeeping(list_, list_->searchByDateRange(QDateTime(start, QTime(0, 0)), QDateTime(end, QTime(0, 0)),
                                                   TransactionCubit::kPageSize));
}

void TransactionViewModel::clearDateRange() {
  if (!list_ || !shown_) return;
  currentPage_ = 1;
  unawaitedKeeping(list_, list_->clearDateFilter());
}

QVariant TransactionViewModel::activityArguments(int index) const {
  const QVariantMap args = argumentsOf(index);
  return args.isEmpty() ? QVariant() : QVariant(args);
}

QVariantMap TransactionViewModel::argumentsOf(int index) const {
  if (!list_ || index < 0 || std::size_t(index) >= list_->state().items.size()) return {};
  const TransactionItem& item = list_->state().items[std::size_t(index)];
  // The detail is asked for by the activity's own record id when the row
  // has one, else by the row's id; an empty one opens nothing.
  const QString id = item.originalId ? *item.originalId : item.id.value_or(QString());
  if (id.trimmed().isEmpty()) return {};
  QVariantMap args;
  args[QStringLiteral("transactionId")] = id;
  args[QStringLiteral("activityType")] = int(item.activityType.value_or(0));
  if (item.activityStatus) args[QStringLiteral("activityStatus")] = int(*item.activityStatus);
  return args;
}

void TransactionViewModel::openActivity(int index) {
  const QVariantMap args = argumentsOf(index);
  if (args.isEmpty()) return;
  if (auto router = AppNavigator::router()) router->pushNamed(kTransactionDetailRoute.text(), args);
}

void TransactionViewModel::replaceRoute(const QString& name) {
  if (auto router = AppNavigator::router()) router->replaceNamed(name);
}

}  // namespace oklavo

#include "moc_transaction_view_model.cpp"
