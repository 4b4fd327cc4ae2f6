/*
 * Turns the cubit's dashboard state into the row and card maps that QML draws, and sends the
 * user's choices back as loads or navigation. Each state change, and each change of width class or
 * orientation, runs `rebuild`, which makes the rows anew and emits `changed`. Choices made on a
 * card live in hashes keyed by widget id, outside the rows, so they survive a rebuild. Loads are
 * started without waiting; their results come back through the cubit's state signal.
 */
#include "feature/dashboard/view/dashboard_view_model.h"

#include <QVariantMap>

#include "kit/navigation/app_navigator.h"
#include "core/config/locator.h"
#include "core/model/json_read.h"
#include "core/router/app_router.h"
#include "core/utils/unawaited.h"
#include "feature/dashboard/cubit/dashboard_cubit.h"
#include "feature/dashboard/dashboard_routes.h"
#include "feature/dashboard/view/chart_views.h"
#include "feature/dashboard/view/dashboard_grid.h"
#include "feature/dashboard/view/dashboard_periods.h"
#include "feature/dashboard/view/kpi_card.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"
#include "l10n/home_texts_tr.h"

namespace oklavo {

namespace {

const QColor kDefaultTileColor(0xF4, 0xF4, 0xF4);

// Options without a code are dropped because `rebuild` takes the first entry's value as the card's
// fallback period. An absent list gives an empty one.
QVariantList optionsForQml(const std::optional<std::vector<PeriodOption>>& options) {
  QVariantList out;
  if (!options) return out;
  for (const PeriodOption& o : *options) {
    if (!o.value) continue;
    out.push_back(QVariantMap{{QStringLiteral("text"), o.text.value_or(QString())},
                              {QStringLiteral("value"), *o.value}});
  }
  return out;
}

// The "periodLists" of a payload's configuration.
std::optional<std::vector<PeriodOption>> payloadPeriods(const std::optional<Json>& payload) {
  // No payload or no configuration simply means no period options. A JsonReadError raised while
  // reading is left to the handler in `rebuild`.
  if (!payload) return std::nullopt;
  const Json* configuration = jsonread::optObject(*payload, {"configuration"}, "configuration");
  if (!configuration) return std::nullopt;
  return readPeriodOptions(*configuration, "periodLists");
}

// A missing trend and an empty one both become an empty text, so `hasTrend` keeps them apart. When
// the icon is a URL, the asset is looked up under "dashboard" instead of the URL.
QVariantMap kpiForQml(const DashboardWidget& widget) {
  QVariantList tiles;
  for (const KpiTile& t : kpiTiles(widget.kpiCard, kDefaultTileColor)) {
    tiles.push_back(QVariantMap{
        {QStringLiteral("itemKey"), t.itemKey},
        {QStringLiteral("label"), t.label},
        {QStringLiteral("value"), t.value},
        {QStringLiteral("trend"), t.trend.value_or(QString())},
        {QStringLiteral("hasTrend"), t.trend.has_value()},
        {QStringLiteral("trendDirection"), t.trendDirection},
        {QStringLiteral("color"), t.color},
        {QStringLiteral("icon"), t.icon},
        {QStringLiteral("iconAsset"), kpiIconAsset(t.iconIsUrl ? QStringLiteral("dashboard") : t.icon)},
        {QStringLiteral("iconIsUrl"), t.iconIsUrl},
        {QStringLiteral("clickable"), t.clickable},
    });
  }
  return {{QStringLiteral("tiles"), tiles}};
}

}  // namespace

// Only this constructor subscribes to refunds by itself; whoever passes in the cubit has to call
// `followRefunds`. Without a registered CancelSaleCubit the call does nothing.
DashboardViewModel::DashboardViewModel(QObject* parent)
    : DashboardViewModel(Locator::instance().get<DashboardCubit>(), [] { return AppNavigator::router(); },
                         defaultClock(), parent) {
  followRefunds(registeredOrNull<CancelSaleCubit>());
}

void DashboardViewModel::followRefunds(const std::shared_ptr<CancelSaleCubit>& cancels) {
  if (!cancels) return;
  onSaleRefunded(*cancels, this, [this] {
    // A refund that arrives before the widgets are loaded, or while the state is an error, starts
    // no reload.
    if (!cubit_->state().isLoaded()) return;
    // Each card for the period it shows.
    unawaited(cubit_->reloadWidgets());
  });
}

// The clock is kept as a plain pointer and must outlive this object. The router is kept as a
// function, so it is looked up at the moment of each navigation.
DashboardViewModel::DashboardViewModel(std::shared_ptr<DashboardCubit> cubit,
                                       std::function<std::shared_ptr<AppRouter>()> router, Clock& clock,
                                       QObject* parent)
    : QObject(parent), cubit_(std::move(cubit)), router_(std::move(router)), clock_(&clock) {
  connect(cubit_.get(), &DashboardCubit::stateChanged, this, &DashboardViewModel::rebuild);
  // The cubit may already hold a loaded state that sends no further signal, so the rows are built
  // once here.
  rebuild();
}

DashboardViewModel::~DashboardViewModel() = default;

// A state that has not started loading reads as "loading", and a loaded one without widgets as
// "empty", so "loaded" implies at least one widget.
QString DashboardViewModel::kind() const {
  const DashboardState& s = cubit_->state();
  switch (s.kind) {
    case DashboardState::Kind::initial:
    case DashboardState::Kind::loading: return QStringLiteral("loading");
    case DashboardState::Kind::error: return QStringLiteral("error");
    case DashboardState::Kind::loaded: break;
  }
  return s.widgets.empty() ? QStringLiteral("empty") : QStringLiteral("loaded");
}

QString DashboardViewModel::message() const {
  const DashboardState& s = cubit_->state();
  if (s.kind == DashboardState::Kind::error) return s.message;
  if (s.isLoaded() && s.widgets.empty()) return dashboard_texts::noWidgets();
  return {};
}

QVariantList DashboardViewModel::globalPeriodOptions() const {
  QVariantList out;
  // The time is read once for the whole list, so the hints agree even when midnight passes during
  // the loop.
  const QDateTime now = clock_->now();
  for (const PeriodOption& o : globalPeriodChoices(cubit_->state().globalPeriodOptions)) {
    out.push_back(QVariantMap{{QStringLiteral("text"), o.text.value_or(QString())},
                              {QStringLiteral("value"), *o.value},
                              {QStringLiteral("hint"), resolveWidgetPeriodHint(*o.value, now).value_or(QString())}});
  }
  return out;
}

int DashboardViewModel::selectedGlobalPeriod() const { return cubit_->state().selectedGlobalPeriod; }

void DashboardViewModel::setWidthClass(const QString& widthClass) {
  if (widthClass_ == widthClass) return;
  widthClass_ = widthClass;
  rebuild();
}

void DashboardViewModel::setLandscape(bool landscape) {
  if (landscape_ == landscape) return;
  landscape_ = landscape;
  rebuild();
}

// Uses the same class mapping as the spans, so "4K" gets 0 like a phone. Orientation matters on
// tablets only: 5 tiles in landscape, 3 in portrait.
int DashboardViewModel::kpiColumns() const {
  switch (dashboardScreenClassOf(widthClass_)) {
    case DashboardScreenClass::phone: return 0;
    case DashboardScreenClass::tablet: return landscape_ ? 5 : 3;
    case DashboardScreenClass::desktop: return 5;
  }
  return 0;
}

void DashboardViewModel::load() { unawaited(cubit_->loadWidgets()); }

void DashboardViewModel::chooseGlobalPeriod(int code) {
  if (code == cubit_->state().selectedGlobalPeriod) return;
  unawaited(cubit_->loadWidgetsWithGlobalPeriod(code));
}

void DashboardViewModel::chooseWidgetPeriod(const QString& widgetId, int code) {
  // The code the card shows already (its own choice or its first option).
  const auto shown = shownPeriods_.constFind(widgetId);
  // This must come before `rebuild`, which clears `shownPeriods_` and so ends the iterator's
  // validity.
  if (shown != shownPeriods_.constEnd() && *shown == code) return;
  // The choice is stored and drawn before the request starts, so the header does not wait for the
  // reply.
  chosenPeriods_.insert(widgetId, code);
  rebuild();
  unawaited(cubit_->loadWidgetsWithPeriod(widgetId, code));
}

void DashboardViewModel::chooseMetric(const QString& widgetId, const QString& metric) {
  // Other values are dropped here, so `rebuild` can copy a stored metric into the card without
  // checking it.
  if (metric != QLatin1String("amount") && metric != QLatin1String("qty")) return;
  // The card shows the choice already; the next rebuild carries it.
  chosenMetrics_.insert(widgetId, metric);
}

void DashboardViewModel::openRoute(const QString& routeName) {
  auto router = router_ ? router_() : nullptr;
  if (!router) return;
  router->replaceNamed(routeName);
}

namespace {

// Tries the form with milliseconds, then the one without. Missing or unreadable text gives no
// value, and `openTaskDetail` then falls back to a period.
std::optional<QDateTime> isoDateTime(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QDateTime at = QDateTime::fromString(*text, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(*text, Qt::ISODate);
  return at.isValid() ? std::optional<QDateTime>(at) : std::nullopt;
}

}  // namespace

// `widgetId` serves only to find the card's period in the cubit's state; it is not the id sent on.
// A card without a period there opens for today.
void DashboardViewModel::openKpiDetail(const QString& widgetId, const QString& itemKey, const QString& label) {
  if (!kpiIsClickable(itemKey)) return;
  auto router = router_ ? router_() : nullptr;
  if (!router) return;
  // Every KPI card's figures are asked for under the same widget id.
  WidgetDetailRouteArgs args{.widgetId = QStringLiteral("current-status-kpi-card"),
                             .itemKey = itemKey,
                             .period = cubit_->state().periodOf(widgetId).value_or(int(WidgetQueryPeriod::today)),
                             .periodLabel = label};
  pushUnawaited(std::move(router), AppRoute(std::move(args)));
}

void DashboardViewModel::openTaskDetail(const QString& widgetId, const QString& taskKey, const QString& label) {
  static const QStringList known{QStringLiteral("draft-invoice"), QStringLiteral("critical-stock"),
                                 QStringLiteral("failed-transaction"), QStringLiteral("parked-receipt"),
                                 QStringLiteral("unprocessed-incoming-einvoice"),
                                 QStringLiteral("today-refund-cancellation")};
  if (!known.contains(taskKey)) return;
  auto router = router_ ? router_() : nullptr;
  if (!router) return;
  // The range the task list's figures cover, when it names both ends.
  std::optional<QDateTime> start;
  std::optional<QDateTime> end;
  for (const DashboardWidget& w : cubit_->state().widgets) {
    // The loop ends at the first widget that has both this id and a task list, whether or not its
    // dates can be read.
    if (w.id != widgetId || !w.taskList) continue;
    try {
      if (const Json* data = jsonread::optObject(*w.taskList, {"data"}, "data")) {
        start = isoDateTime(jsonread::optText(*data, {"startDate"}));
        end = isoDateTime(jsonread::optText(*data, {"endDate"}));
      }
    } catch (const JsonReadError&) {
    }
    break;
  }
  WidgetDetailRouteArgs args{.widgetId = QStringLiteral("summary-task-list"), .itemKey = taskKey, .periodLabel = label};
  // Both ends are needed: a start date alone, or a read that fails after the start was set, leads
  // to the period instead of a half-open range.
  if (start && end) {
    args.startDate = start;
    args.endDate = end;
  } else {
    args.period = cubit_->state().periodOf(widgetId).value_or(int(WidgetQueryPeriod::today));
  }
  pushUnawaited(std::move(router), AppRoute(std::move(args)));
}

void DashboardViewModel::rebuild() {
  const DashboardState& s = cubit_->state();
  QVariantList rows;
  // Codes of cards that are no longer shown must go, or `chooseWidgetPeriod` would compare a new
  // choice with a stale one.
  shownPeriods_.clear();
  if (s.isLoaded()) {
    const DashboardScreenClass screen = dashboardScreenClassOf(widthClass_);
    std::vector<int> spans;
    spans.reserve(s.widgets.size());
    // One span per widget in the same order, because `item.index` below is used as a position in
    // `s.widgets`.
    for (const DashboardWidget& w : s.widgets) spans.push_back(widgetSpan(w.layout, screen));
    for (const std::vector<DashboardRowItem>& row : groupIntoRows(spans)) {
      QVariantList items;
      for (const DashboardRowItem& item : row) {
        const DashboardWidget& w = s.widgets[size_t(item.index)];
        const std::optional<WidgetType> type = widgetTypeFromValue(w.type);
        QVariantMap card{
            {QStringLiteral("id"), w.id.value_or(QString())},
            {QStringLiteral("type"), w.type.value_or(0)},
            {QStringLiteral("span"), item.span},
            {QStringLiteral("title"), w.title.value_or(QString())},
            {QStringLiteral("subTitle"), w.subTitle.value_or(QString())},
            {QStringLiteral("updating"), bool(w.id && s.updatingWidgetId == w.id)},
        };
        std::optional<std::vector<PeriodOption>> periods;
        QString view = QStringLiteral("unknown");
        // Reading is guarded per card, so one bad payload leaves the others intact. The error can
        // come after the card was partly filled, for example from the period lists; the handler
        // therefore overwrites `tiles`, or sets `view` and `empty`.
        try {
          if (type == WidgetType::kpiCard) {
            view = QStringLiteral("kpi");
            card.insert(kpiForQml(w));
            periods = payloadPeriods(w.kpiCard);
          } else {
            std::optional<Json> source;
            QVariantMap content = widgetContentView(w, &source);
            if (!content.isEmpty()) {
              view = content.value(QStringLiteral("view")).toString();
              card.insert(content);
              // This comes after the content is inserted, so that the user's stored metric
              // replaces the one from the payload.
              if (w.id && chosenMetrics_.contains(*w.id)) card.insert(QStringLiteral("metric"), chosenMetrics_.value(*w.id));
              periods = payloadPeriods(source);
            }
          }
        } catch (const JsonReadError&) {
          // A payload that cannot be read shows the card's empty state.
          if (type == WidgetType::kpiCard) {
            view = QStringLiteral("kpi");
            card.insert(QStringLiteral("tiles"), QVariantList{});
          } else {
            view = QStringLiteral("broken");
            card.insert(QStringLiteral("empty"), true);
          }
        }
        if (view == QLatin1String("unknown")) {
          card.insert(QStringLiteral("unknownText"), dashboard_texts::unknownWidgetType(w.type.value_or(0)));
        }
        card.insert(QStringLiteral("view"), view);
        // A view's own empty text is kept; the general one only fills the gap.
        if (card.value(QStringLiteral("emptyText")).toString().isEmpty()) {
          card.insert(QStringLiteral("emptyText"), dashboard_texts::noData());
        }
        const QVariantList options = optionsForQml(periods);
        card.insert(QStringLiteral("periodOptions"), options);
        // The header's chosen code: the state's entry when it changes, else
        // the user's last choice, else the first option.
        int chosen = -1;
        if (w.id) {
          const std::optional<int> entry = s.periodOf(w.id);
          // The state's entry wins only when it differs from the one last followed. If entry 1 was
          // followed and the user picks 1002, a rebuild with the entry still at 1 keeps 1002; once
          // the entry becomes 1002 it is recorded as followed too.
          if (entry && followedEntries_.value(*w.id, -1) != *entry) {
            followedEntries_.insert(*w.id, *entry);
            chosenPeriods_.insert(*w.id, *entry);
          }
          chosen = chosenPeriods_.value(*w.id, -1);
        }
        // The fallback is not stored in `chosenPeriods_`, so it follows the first option if the
        // list changes. Without options the code stays -1.
        if (chosen < 0 && !options.isEmpty()) chosen = options.front().toMap().value(QStringLiteral("value")).toInt();
        card.insert(QStringLiteral("selectedPeriod"), chosen);
        // The fallback is recorded here as well, so picking the option a card already shows by
        // default sends no request.
        if (w.id) shownPeriods_.insert(*w.id, chosen);
        items.push_back(card);
      }
      rows.push_back(QVariantMap{{QStringLiteral("items"), items}});
    }
  }
  // The new rows are in place before the signal, since QML reads the properties again on
  // `changed`. That one signal serves them all, so it is sent even when no rows were built.
  rows_ = std::move(rows);
  Q_EMIT changed();
}

}  // namespace oklavo

#include "moc_dashboard_view_model.cpp"
