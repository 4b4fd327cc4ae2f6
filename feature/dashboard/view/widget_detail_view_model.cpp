/*
 * Connects the drill-down screen to its cubit. Opening stores the route's arguments and asks for
 * page 1; the cubit's state changes then run rebuild, which turns columns and rows into headers,
 * cell texts and list-model rows. Scrolling asks for the page after the one in the state, and a
 * completed refund asks for page 1 again. The variant rows and the row model hold the same rows
 * and must be updated together.
 */
#include "feature/dashboard/view/widget_detail_view_model.h"

#include "kit/navigation/app_navigator.h"
#include "core/config/locator.h"
#include "core/utils/project_logger.h"
#include "core/router/app_router.h"
#include "core/utils/unawaited.h"
#include "feature/dashboard/cubit/widget_detail_cubit.h"
#include "feature/dashboard/dashboard_routes.h"
#include "feature/dashboard/view/chart_views.h"
#include "feature/dashboard/view/widget_detail_table.h"
#include "feature/history/history_routes.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"
#include "l10n/home_texts_tr.h"

namespace oklavo {

namespace {

// The ellipsis comes on top of the limit, so a shortened text is one character longer than
// kShownTextLimit.
QString cut(const QString& text) {
  return text.size() > kShownTextLimit ? text.left(kShownTextLimit) + QChar(0x2026) : text;
}

}  // namespace

// A valid parent means a question about a row's children, and a flat list has none.
int WidgetDetailRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant WidgetDetailRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const QVariantMap row = rows_.at(index.row()).toMap();
  if (role == RowIdRole) return row.value(QStringLiteral("id"));
  if (role == CellsRole) return row.value(QStringLiteral("cells"));
  return {};
}

QHash<int, QByteArray> WidgetDetailRowModel::roleNames() const { return {{RowIdRole, "rowId"}, {CellsRole, "cells"}}; }

void WidgetDetailRowModel::reset(const QVariantList& rows) {
  // The swap has to sit between begin and end so that attached views drop what they held about the
  // old rows.
  beginResetModel();
  rows_ = rows;
  endResetModel();
}

void WidgetDetailRowModel::append(const QVariantList& rows, qsizetype from) {
  if (from >= rows.size()) return;
  // The last argument is the index of the last new row, not a count. With 20 rows held, 35 passed
  // and from at 20, the range is 20 to 34.
  beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size() + rows.size() - from - 1));
  for (qsizetype i = from; i < rows.size(); ++i) rows_.push_back(rows.at(i));
  endInsertRows();
}

WidgetDetailViewModel::WidgetDetailViewModel(QObject* parent)
    : WidgetDetailViewModel(Locator::instance().get<WidgetDetailCubit>(), [] { return AppNavigator::router(); }, parent) {
  followRefunds(registeredOrNull<CancelSaleCubit>());
}

void WidgetDetailViewModel::followRefunds(const std::shared_ptr<CancelSaleCubit>& cancels) {
  if (!cancels) return;
  onSaleRefunded(*cancels, this, [this] {
    // Before the screen is opened there is no widget id, so a refund has nothing to reload.
    if (!args_.widgetId.isEmpty()) loadPage(1);
  });
}

WidgetDetailViewModel::WidgetDetailViewModel(std::shared_ptr<WidgetDetailCubit> cubit,
                                             std::function<std::shared_ptr<AppRouter>()> router, QObject* parent)
    : QObject(parent), cubit_(std::move(cubit)), router_(std::move(router)) {
  connect(cubit_.get(), &WidgetDetailCubit::stateChanged, this, &WidgetDetailViewModel::rebuild);
  // Takes in the state the cubit already has, as the connection reports later changes only.
  rebuild();
}

WidgetDetailViewModel::~WidgetDetailViewModel() = default;

QString WidgetDetailViewModel::kind() const {
  const WidgetDetailState& s = cubit_->state();
  switch (s.kind) {
    case WidgetDetailState::Kind::initial:
    // The initial state also reads as "loading", so the screen has no separate look before its
    // first request.
    case WidgetDetailState::Kind::loading: return QStringLiteral("loading");
    case WidgetDetailState::Kind::error: return QStringLiteral("error");
    case WidgetDetailState::Kind::loaded: break;
  }
  return s.rows.empty() ? QStringLiteral("empty") : QStringLiteral("loaded");
}

QString WidgetDetailViewModel::title() const {
  const WidgetDetailState& s = cubit_->state();
  // While loading or after an error the default title is shown, even if the state carries one.
  return s.isLoaded() && !s.title.isEmpty() ? cut(s.title) : dashboard_texts::detailTitle();
}

QString WidgetDetailViewModel::message() const {
  const WidgetDetailState& s = cubit_->state();
  if (s.kind == WidgetDetailState::Kind::error) return s.message;
  if (s.isLoaded() && s.rows.empty()) return dashboard_texts::noRecords();
  return {};
}

bool WidgetDetailViewModel::loadingMore() const { return cubit_->state().isLoadingMore; }

bool WidgetDetailViewModel::rowsClickable() const { return isItemKeyRowClickable(args_.itemKey); }

void WidgetDetailViewModel::open(const QVariantMap& routeArguments) {
  // The page is made before the router hands its arguments over: until
  // then there is nothing to open.
  if (routeArguments.isEmpty()) return;
  QString error;
  const std::optional<WidgetDetailRouteArgs> args = routeArgsFromMap<WidgetDetailRouteArgs>(routeArguments, &error);
  if (!args) {
    // The earlier arguments stay in place and no page is requested.
    ProjectLogger::info(QStringLiteral("Widget detail opened with unreadable arguments: %1").arg(error));
    return;
  }
  open(*args);
}

void WidgetDetailViewModel::open(WidgetDetailRouteArgs args) {
  args_ = std::move(args);
  // rowsClickable reads args_ rather than the cubit's state, so the new arguments need their own
  // signal.
  Q_EMIT changed();
  loadPage(1);
}

void WidgetDetailViewModel::loadPage(int page) {
  // The arguments hold an empty text for "no item key", while the cubit takes an absent value.
  const std::optional<QString> itemKey =
      args_.itemKey.isEmpty() ? std::nullopt : std::optional<QString>(args_.itemKey);
  // The result is not awaited here; it comes back through stateChanged and rebuild.
  unawaited(cubit_->loadDetail(args_.widgetId, itemKey, args_.period, args_.startDate, args_.endDate, page));
}

void WidgetDetailViewModel::scrolled(double distanceToEnd) {
  if (distanceToEnd > kNextPageDistance) return;
  const WidgetDetailState& s = cubit_->state();
  // Scrolling near the end can call this many times, so the state decides whether a further page
  // may be asked for.
  if (!s.mayLoadMore()) return;
  loadPage(s.page + 1);
}

void WidgetDetailViewModel::tapRow(int index) {
  const WidgetDetailState& s = cubit_->state();
  // The negative test must precede the cast, since -1 as size_t would be a huge index. The tapped
  // index fits s.rows because rebuild makes one row per state row, in the same order.
  if (!s.isLoaded() || index < 0 || size_t(index) >= s.rows.size()) return;
  const std::optional<TransactionDetailRouteArgs> route = buildItemKeyDetailRoute(args_.itemKey, s.rows[size_t(index)].id);
  if (!route) return;
  // Calling an empty std::function would throw, so it is tested before the call.
  auto router = router_ ? router_() : nullptr;
  if (!router) return;
  pushUnawaited(std::move(router), AppRoute(*route));
}

void WidgetDetailViewModel::rebuild() {
  const WidgetDetailState& s = cubit_->state();
  if (!s.isLoaded()) {
    // Clearing the headers along with the rows makes the next loaded state with visible columns
    // start over.
    headers_.clear();
    rows_.clear();
    builtRows_ = 0;
    if (rowModel_.rowCount() > 0) rowModel_.reset({});
    Q_EMIT changed();
    return;
  }
  // These pointers refer to the state's columns, so they are valid just while that state stands
  // and must not be kept.
  std::vector<const DataTableColumn*> shown;
  QStringList headers;
  for (const DataTableColumn& c : s.columns) {
    if (isHiddenDetailColumn(c)) continue;
    shown.push_back(&c);
    headers << cut(detailColumnHeader(c));
  }
  // A page appended under the same columns only adds its rows.
  bool restart = false;
  // Fewer rows or other headers mean a new list. Otherwise the rows already built are taken as
  // unchanged, so new contents for them show only after a restart or a state that is not loaded.
  if (headers != headers_ || s.rows.size() < builtRows_) {
    rows_.clear();
    builtRows_ = 0;
    restart = true;
  }
  const qsizetype from = rows_.size();
  headers_ = headers;
  for (size_t i = builtRows_; i < s.rows.size(); ++i) {
    const DataTableRow& row = s.rows[i];
    QStringList cells;
    // Cells follow the order of the shown columns, so cell i belongs under header i.
    for (const DataTableColumn* c : shown) cells << cut(detailCellValue(row, c->key, c->type));
    rows_.push_back(QVariantMap{{QStringLiteral("id"), row.id.value_or(QString())}, {QStringLiteral("cells"), cells}});
  }
  builtRows_ = s.rows.size();
  // The model can append only if it holds no more than the first "from" rows. If no row was added,
  // append returns without a signal.
  if (restart || rowModel_.rowCount() > from) {
    rowModel_.reset(rows_);
  } else {
    rowModel_.append(rows_, from);
  }
  Q_EMIT changed();
}

}  // namespace oklavo

#include "moc_widget_detail_view_model.cpp"
