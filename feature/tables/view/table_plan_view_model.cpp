/*
 * Turns the table plan held by a shared state holder into the strings, flags and lists that QML
 * binds to, and passes the screen's taps back to that holder, the table opener and the router. The
 * free functions in table_views format single tables, location chips and amounts; the view model's
 * getters read the holder's current state on each call and keep no copy of the plan. A state
 * change in either holder emits `changed`, which makes the bindings read the getters again.
 * start() has to run when the plan is shown, since it begins loading both the identity and the
 * plan.
 */
#include "feature/tables/view/table_plan_view_model.h"

#include <QRegularExpression>
#include <cmath>

#include "kit/navigation/app_navigator.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/utils/formatters.h"
#include "core/utils/unawaited.h"
#include "feature/home/home_routes.h"
#include "feature/point_of_sale_login/public/sales_point_identity_info_cubit.h"
#include "feature/sales/public/sales_table_links.h"
#include "feature/tables/cubit/table_opening.h"
#include "feature/tables/cubit/table_plan_cubit.h"
#include "feature/tables/tables_routes.h"
#include "l10n/app_localizations.h"
#include "l10n/currency_texts_tr.h"
#include "l10n/table_texts_tr.h"

namespace oklavo {

namespace T = texts::tables;

namespace {

// `money` stays false unless passed; both summaries set it for the open revenue cell alone.
QVariantMap cell(const QString& label, const QString& value, bool money = false) {
  return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("money"), money}};
}

}  // namespace

namespace table_views {

// The available case breaks out to the last return, so a value outside the enum also reads as
// "available" and the function always returns a key.
QString statusKey(TableStatus status) {
  switch (status) {
    case TableStatus::occupied: return QStringLiteral("occupied");
    case TableStatus::reserved: return QStringLiteral("reserved");
    case TableStatus::available: break;
  }
  return QStringLiteral("available");
}

QString statusLabel(TableStatus status) {
  switch (status) {
    case TableStatus::occupied: return T::statusOccupied();
    case TableStatus::reserved: return T::statusReserved();
    case TableStatus::available: break;
  }
  return T::statusAvailable();
}

QString money(double lira) { return QString::fromUtf16(currency_texts::kLira) + formatLiraAmount(lira); }

// Takes the first letters of the first and the last word, so "first middle last" gives "FL". One
// word gives one letter, and a blank name gives an empty string.
QString waiterInitials(const QString& name) {
  const QStringList parts = name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return {};
  if (parts.size() == 1) return parts.front().left(1).toUpper();
  return (parts.front().left(1) + parts.back().left(1)).toUpper();
}

// One map serves both the grid card and the list row. The card's keys are empty when there is
// nothing to show, while the row keys (`rowTotal`, `rowGuests`, `rowDetails`) fall back to a dash
// so that no column is blank.
QVariantMap tableItem(const TablePlanTable& t) {
  const auto& l10n = AppLocalizationsProvider::current();
  const bool occupied = t.status == TableStatus::occupied;
  const bool reserved = t.status == TableStatus::reserved;
  const QString reservedText = l10n.tableReservedAt(t.reservationTime.value_or(QString()));
  // An occupied table lists its open time and then its waiter if it has one; a reserved table
  // lists only the reservation text; an available one stays empty and ends up as the dash.
  QStringList details;
  if (occupied) {
    details << T::formatOpenMinutes(t.openMinutes);
    if (t.waiterName) details << *t.waiterName;
  } else if (reserved) {
    details << reservedText;
  }
  const QString dash = QStringLiteral("—");
  // `guests`, `openTime` and `longOpen` are filled whatever the status, so a reader has to check
  // `status` before showing them. `longOpen` includes its limit: 59 minutes is false, 60 is true.
  return {
      {QStringLiteral("id"), t.id},
      {QStringLiteral("name"), t.name},
      {QStringLiteral("capacity"), t.capacity ? l10n.tableCapacitySuffix(*t.capacity) : QString()},
      {QStringLiteral("status"), statusKey(t.status)},
      {QStringLiteral("statusLabel"), statusLabel(t.status)},
      {QStringLiteral("total"), occupied && t.total ? money(*t.total) : QString()},
      {QStringLiteral("guests"), l10n.tableGuestsSuffix(t.guests)},
      {QStringLiteral("openTime"), T::formatOpenMinutes(t.openMinutes)},
      {QStringLiteral("longOpen"), t.openMinutes >= 60},
      {QStringLiteral("hasWaiter"), t.waiterName.has_value()},
      {QStringLiteral("waiterInitials"), waiterInitials(t.waiterName.value_or(QString()))},
      {QStringLiteral("reservedAt"), reserved ? reservedText : QString()},
      {QStringLiteral("rowTotal"), occupied && t.total ? money(*t.total) : dash},
      {QStringLiteral("rowGuests"), occupied ? QString::number(t.guests) : dash},
      {QStringLiteral("rowDetails"), details.isEmpty() ? dash : details.join(QStringLiteral(" · "))},
  };
}

// Puts an "all" chip in front of one chip per location. Each count is occupied tables over all
// tables, and reserved ones do not count as occupied: locations with 3 of 8 and 1 of 4 give "3/8"
// and "1/4", and the first chip gives "4/12".
QVariantList locationChips(const std::vector<TablePlanLocation>& locations, const QString& selectedId) {
  auto counts = [](const std::vector<TablePlanTable>& tables) {
    int busy = 0;
    for (const TablePlanTable& t : tables) busy += t.status == TableStatus::occupied ? 1 : 0;
    return QStringLiteral("%1/%2").arg(busy).arg(tables.size());
  };
  std::vector<TablePlanTable> all;
  for (const TablePlanLocation& location : locations) all.insert(all.end(), location.tables.begin(), location.tables.end());
  // This id has to match the selected id the holder uses for no location filter, or the first chip
  // would never show as selected.
  const QString allId = QStringLiteral("all");
  QVariantList out{QVariantMap{{QStringLiteral("id"), allId},
                               {QStringLiteral("name"), T::allLocations()},
                               {QStringLiteral("counts"), counts(all)},
                               {QStringLiteral("selected"), selectedId == allId}}};
  for (const TablePlanLocation& location : locations) {
    out.append(QVariantMap{{QStringLiteral("id"), location.id},
                           {QStringLiteral("name"), location.name},
                           {QStringLiteral("counts"), counts(location.tables)},
                           {QStringLiteral("selected"), selectedId == location.id}});
  }
  return out;
}

// One column for each full 260 of width, kept between 4 and 9: 1400 gives 5, 800 would give 3 and
// is raised to 4, 2600 would give 10 and is cut to 9.
int tabletColumns(double width) { return std::clamp(static_cast<int>(std::floor(width / 260.0)), 4, 9); }

}  // namespace table_views

// Either holder and the opener may be unregistered and so null, which is why the other methods
// test them before use. Passing `this` as the connection's context ends the connections when the
// view model is destroyed.
TablePlanViewModel::TablePlanViewModel(QObject* parent) : QObject(parent), pull_([this] { Q_EMIT pullRefreshingChanged(); }) {
  cubit_ = registeredOrNull<TablePlanCubit>();
  opening_ = registeredOrNull<TableOpening>();
  if (cubit_) connect(cubit_.get(), &CubitCore::stateChanged, this, &TablePlanViewModel::changed);
  identity_ = registeredOrNull<SalesPointIdentityInfoCubit>();
  if (identity_) {
    connect(identity_.get(), &CubitCore::stateChanged, this, [this] {
      // Put back to initial while the plan is shown (the sign-in page that
      // goes after the plan has opened does so): asked for again.
      if (started_ && identity_->state().kind == SalesPointIdentityInfoState::Kind::initial) {
        // `started_` keeps this from loading before start() has run, and the test for the initial
        // kind keeps the loading and loaded states that follow from asking again.
        unawaited(identity_->loadIdentityInfo());
      }
      Q_EMIT changed();
    });
  }
}

// Gives the company name and then the sales point name, trimmed, leaving out missing or blank
// ones. The list is empty until the identity is loaded with a result, so it holds zero, one or two
// parts.
QStringList tablePlanIdentityParts(const SalesPointIdentityInfoState& state) {
  if (!state.isLoaded() || !state.data || !state.data->result) return {};
  QStringList parts;
  for (const std::optional<QString>& text : {state.data->result->companyName, state.data->result->salesPointName}) {
    if (text && !text->trimmed().isEmpty()) parts << text->trimmed();
  }
  return parts;
}

QString tablePlanIdentityLine(const SalesPointIdentityInfoState& state) {
  return tablePlanIdentityParts(state).join(QStringLiteral(" · "));
}

QString TablePlanViewModel::identityLine() const { return identity_ ? tablePlanIdentityLine(identity_->state()) : QString(); }
QStringList TablePlanViewModel::identityParts() const {
  return identity_ ? tablePlanIdentityParts(identity_->state()) : QStringList();
}

// A missing holder and any state other than error, empty or loaded both read as "loading".
QString TablePlanViewModel::kind() const {
  if (!cubit_) return QStringLiteral("loading");
  const TablePlanState& s = cubit_->state();
  if (std::holds_alternative<TablePlanError>(s)) return QStringLiteral("error");
  if (std::holds_alternative<TablePlanEmpty>(s)) return QStringLiteral("empty");
  if (std::holds_alternative<TablePlanLoaded>(s)) return QStringLiteral("loaded");
  return QStringLiteral("loading");
}

QString TablePlanViewModel::errorMessage() const {
  const auto* error = cubit_ ? std::get_if<TablePlanError>(&cubit_->state()) : nullptr;
  return error ? error->message : QString();
}

QVariantList TablePlanViewModel::chips() const {
  const TablePlanLoaded* loaded = cubit_ ? cubit_->loaded() : nullptr;
  return loaded ? table_views::locationChips(loaded->locations, loaded->selectedLocationId) : QVariantList{};
}

// Only the tables the holder counts as visible are listed, the same set tapTable() searches.
QVariantList TablePlanViewModel::tables() const {
  QVariantList out;
  const TablePlanLoaded* loaded = cubit_ ? cubit_->loaded() : nullptr;
  if (!loaded) return out;
  for (const TablePlanTable& t : loaded->visibleTables()) out.append(table_views::tableItem(t));
  return out;
}

bool TablePlanViewModel::listMode() const {
  const TablePlanLoaded* loaded = cubit_ ? cubit_->loaded() : nullptr;
  return loaded && loaded->viewMode == TablePlanViewMode::list;
}

// Leaves out a figure the summary lacks, so the list has zero to three cells; tabletSummary()
// keeps all three and shows a dash instead. The rate is rounded to a whole number with the percent
// sign in front: 66.5 becomes "%67".
QVariantList TablePlanViewModel::phoneSummary() const {
  QVariantList out;
  const TablePlanLoaded* loaded = cubit_ ? cubit_->loaded() : nullptr;
  if (!loaded || !loaded->summary) return out;
  const TablePlanSummary& s = *loaded->summary;
  if (s.openTableCount) out.append(cell(T::openTables(), QString::number(*s.openTableCount)));
  if (s.openTotal) out.append(cell(T::openRevenue(), table_views::money(*s.openTotal), true));
  if (s.occupancyRate) out.append(cell(T::occupancy(), QStringLiteral("%") + QString::number(std::lround(*s.occupancyRate))));
  return out;
}

// The three cells keep their order and places even before the plan is loaded. Here the percent
// sign follows the number, unlike in phoneSummary().
QVariantList TablePlanViewModel::tabletSummary() const {
  const TablePlanLoaded* loaded = cubit_ ? cubit_->loaded() : nullptr;
  const TablePlanSummary* s = loaded && loaded->summary ? &*loaded->summary : nullptr;
  const QString dash = QStringLiteral("-");
  QString count = dash;
  QString revenue = dash;
  QString rate = dash;
  if (s && s->openTableCount) count = QString::number(*s->openTableCount);
  if (s && s->openTotal) revenue = table_views::money(*s->openTotal);
  if (s && s->occupancyRate) rate = QString::number(std::lround(*s->occupancyRate)) + QStringLiteral("%");
  return {cell(T::openTables(), count), cell(T::openRevenue(), revenue, true), cell(T::occupancy(), rate)};
}

// The map is built on the first call and kept for the life of the process. An unknown key comes
// back as its own text.
QString TablePlanViewModel::label(const QString& key) const {
  static const QVariantMap texts{{QStringLiteral("title"), T::screenTitle()},
          {QStringLiteral("brand"), T::brandTitle()},
          {QStringLiteral("reservations"), T::reservations()},
          {QStringLiteral("grid"), T::gridMode()},
          {QStringLiteral("list"), T::listMode()},
          {QStringLiteral("emptyTitle"), T::emptyTitle()},
          {QStringLiteral("emptyText"), T::emptyText()},
          {QStringLiteral("available"), T::availableHint()},
          {QStringLiteral("colTable"), T::columnTable()},
          {QStringLiteral("colStatus"), T::columnStatus()},
          {QStringLiteral("colBill"), T::columnBill()},
          {QStringLiteral("colGuests"), T::columnGuests()},
          {QStringLiteral("colDetails"), T::columnDetails()}};
  return texts.value(key, key).toString();
}

void TablePlanViewModel::start() {
  if (auto table = registeredOrNull<SalesTableContext>(); table && table->tableModeTableId()) {
    // The context is a coroutine parameter and not a capture: parameters are copied into the
    // coroutine's frame, while captures would be gone with the temporary lambda at the first
    // suspension. The session link is cleared only after table mode has been left. The loads below
    // do not wait for either.
    unawaited([](std::shared_ptr<SalesTableContext> context) -> QCoro::Task<void> {
      co_await context->exitTableMode();
      if (auto session = registeredOrNull<TableSessionLink>()) session->clear();
    }(table));
  }
  // The holder skips the call when the identity is loaded already.
  started_ = true;
  if (identity_) unawaited(identity_->loadIdentityInfo());
  load();
}

void TablePlanViewModel::load() {
  if (cubit_) unawaited(cubit_->load());
}

void TablePlanViewModel::refresh() {
  if (cubit_) unawaited(cubit_->refresh());
}

void TablePlanViewModel::pullRefresh() {
  if (!cubit_) return;
  // The closure holds its own reference to the holder and hands back the refresh task itself, so
  // `pull_` can follow that task to its end.
  pull_.start([cubit = cubit_]() -> QCoro::Task<void> { return cubit->refresh(); });
}

void TablePlanViewModel::selectLocation(const QString& id) {
  if (cubit_) cubit_->selectLocation(id);
}

void TablePlanViewModel::showList(bool list) {
  if (cubit_) cubit_->setViewMode(list ? TablePlanViewMode::list : TablePlanViewMode::grid);
}

// Does nothing when the plan is not loaded, the opener is missing or the id is not among the
// visible tables.
void TablePlanViewModel::tapTable(const QString& tableId, bool phone) {
  const TablePlanLoaded* loaded = cubit_ ? cubit_->loaded() : nullptr;
  if (!loaded || !opening_) return;
  for (const TablePlanTable& t : loaded->visibleTables()) {
    if (t.id != tableId) continue;
    QPointer<TablePlanViewModel> self(this);
    // The wrapper turns the bool task into a void one for unawaited() and drops the answer. The
    // callback lets the opener ask whether this view model still exists, since the tap may outlast
    // it.
    unawaited([](QCoro::Task<bool> tap) -> QCoro::Task<void> { co_await std::move(tap); }(
        opening_->handleTableTap(t, std::nullopt, [self] { return !self.isNull(); }, phone)));
    return;
  }
}

void TablePlanViewModel::openReservations(bool refreshAfter) {
  std::shared_ptr<AppRouter> router = AppNavigator::router();
  if (!router) return;
  // The plan's holder is passed weakly so that waiting on the pushed route does not keep it alive.
  // After the wait it is refreshed only if the caller asked for it and the holder still exists and
  // is not closed.
  unawaited([](std::shared_ptr<AppRouter> r, std::weak_ptr<TablePlanCubit> weak, bool again) -> QCoro::Task<void> {
    const AppRoute route(kReservationRoute);
    co_await r->push(route);
    auto cubit = weak.lock();
    if (again && cubit && !cubit->isClosed()) co_await cubit->refresh();
  }(router, cubit_, refreshAfter));
}

void TablePlanViewModel::goHome() {
  if (std::shared_ptr<AppRouter> router = AppNavigator::router()) unawaited([](std::shared_ptr<AppRouter> r) -> QCoro::Task<void> {
      // The route is a local of the coroutine, so it stays valid until replace() has finished.
      const AppRoute route(kHomeRoute);
      co_await r->replace(route);
    }(router));
}

}  // namespace oklavo

#include "moc_table_plan_view_model.cpp"
