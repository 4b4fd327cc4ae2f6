/*
 * Keeps the stack of open pages and publishes it to QML as a list model. A navigation is first
 * turned into entries, then shown to the guards, and only then applied to the stack; after that
 * stackChanged is emitted, the observers are told, and the tasks of pages that left are completed.
 * The stack and the completers are parallel vectors, so an index means the same page in both and
 * they must change together. Failures to build or pass a guard end before the requested change is
 * made.
 */
#include "core/router/app_router.h"

#include <algorithm>

#include "core/router/navigation_log.h"
#include "core/utils/unawaited.h"

namespace oklavo {
namespace {

// Gives refused navigations a task that can be awaited like that of a page that opened.
QCoro::Task<QVariant> finished(QVariant value) { co_return value; }

// The pointer is into the optional passed in, so it must not outlive it; null stands for no entry.
const RouteEntry* pointer(const std::optional<RouteEntry>& entry) {
  return entry ? &*entry : nullptr;
}

}  // namespace

// Delegates first, so that routes_ is set, and never null, before the guards look up their
// redirect targets in it. The order of the two push_back calls is the order in which the guards
// are asked.
AppRouter::AppRouter(std::shared_ptr<const RouteTable> routes, AppRouterQueries queries, QObject* parent)
    : AppRouter(std::move(routes), std::vector<std::unique_ptr<RouteGuard>>(), parent) {
  guards_.push_back(std::make_unique<PosTokenGuard>(std::move(queries.isPosAuthenticated),
                                                    routes_->routeOf(RouteRole::tillSignIn)));
  guards_.push_back(std::make_unique<SalesPointModuleGuard>(std::move(queries.isRestaurant),
                                                            routes_->routeOf(RouteRole::home)));
}

AppRouter::AppRouter(std::shared_ptr<const RouteTable> routes, std::vector<std::unique_ptr<RouteGuard>> guards,
                     QObject* parent)
    : QAbstractListModel(parent),
      routes_(routes ? std::move(routes) : std::make_shared<const RouteTable>()),
      guards_(std::move(guards)) {}

// The order of the role list becomes the order of the reduced table. A null table gives an empty
// one, with which start() only logs an error.
ProdRouter::ProdRouter(const std::shared_ptr<const RouteTable>& routes, QObject* parent)
    : AppRouter(std::make_shared<const RouteTable>(
                    routes ? routes->withRoles({RouteRole::home, RouteRole::userSignIn, RouteRole::initial})
                           : RouteTable()),
                std::vector<std::unique_ptr<RouteGuard>>(), parent) {}

DevRouter::DevRouter(std::shared_ptr<const RouteTable> routes, QObject* parent)
    : AppRouter(std::move(routes), std::vector<std::unique_ptr<RouteGuard>>(), parent) {}

AppRouter::~AppRouter() {
  // Pages still on the stack never come back with a result.
  for (Completer<QVariant>& completion : completions_) completion.complete(QVariant());
}

void AppRouter::addObserver(std::shared_ptr<RouteObserver> observer) {
  if (observer) observers_.push_back(std::move(observer));
}

void AppRouter::removeObserver(const RouteObserver* observer) {
  std::erase_if(observers_, [observer](const auto& held) { return held.get() == observer; });
}

template <typename F>
void AppRouter::notify(const F& call) {
  // The copy also holds shared ownership, so an observer that unregisters itself stays alive until
  // its call returns.
  const auto observers = observers_;  // an observer may navigate or unregister
  for (const auto& observer : observers) call(*observer);
}

void AppRouter::start() {
  if (!stack_.empty()) return;
  const RouteName initial = routeOf(RouteRole::initial);
  if (initial.empty()) {
    navigation_log::error(QStringLiteral("AppRouter: no initial route to start with"));
    return;
  }
  replaceAll({AppRoute(initial)});
}

// All names are checked before the first entry is made, so an unknown route yields no entries at
// all. buildRouteEntry may still throw, which passes through to the caller with the stack
// untouched. Ids rise with each entry and are not reused, so a refused navigation leaves a gap.
std::optional<std::vector<RouteEntry>> AppRouter::build(std::span<const AppRoute> routes) {
  for (const AppRoute& route : routes) {
    if (routes_->find(route.route())) continue;
    navigation_log::error(QStringLiteral("AppRouter: navigation failed: Unknown route \"%1\"").arg(route.name()));
    return std::nullopt;
  }
  std::vector<RouteEntry> entries;
  entries.reserve(routes.size());
  for (const AppRoute& route : routes) entries.push_back(buildRouteEntry(*routes_, route, nextId_++));
  return entries;
}

// The first refusal settles the whole request, and later entries and guards are not asked. If the
// redirect names an unknown route, build() logs it and the stack stays as it was, but the
// navigation is still refused.
bool AppRouter::passGuards(std::span<const RouteEntry> entries) {
  for (const RouteEntry& entry : entries) {
    for (const auto& guard : guards_) {
      GuardVerdict verdict = guard->check(entry);
      if (verdict.allowed) continue;
      // Redirect targets are never guarded routes, so they go in directly.
      if (std::optional<std::vector<RouteEntry>> redirect = build(verdict.redirect)) resetStack(std::move(*redirect));
      return false;
    }
  }
  return true;
}

QCoro::Task<QVariant> AppRouter::insertTop(RouteEntry entry) {
  const int row = count();
  beginInsertRows(QModelIndex(), row, row);
  stack_.push_back(std::move(entry));
  completions_.emplace_back();
  // Taken before endInsertRows(), whose signal can run slots that navigate again, after which
  // completions_.back() could belong to another page.
  QCoro::Task<QVariant> result = completions_.back().task();
  endInsertRows();
  return result;
}

// The stack must not be empty. The completer is handed out uncompleted, so the caller can tell the
// observers before it answers whoever awaits the page.
std::pair<RouteEntry, Completer<QVariant>> AppRouter::takeTop() {
  const int row = count() - 1;
  beginRemoveRows(QModelIndex(), row, row);
  std::pair<RouteEntry, Completer<QVariant>> top{std::move(stack_.back()),
                                                 std::move(completions_.back())};
  stack_.pop_back();
  completions_.pop_back();
  endRemoveRows();
  return top;
}

// A plain function, not a coroutine: the stack has changed by the time it returns, and a
// RouteBuildError reaches the caller at the call itself instead of when the task is awaited.
// navigateNamed() relies on this for its catch.
QCoro::Task<QVariant> AppRouter::push(AppRoute route) {
  std::optional<std::vector<RouteEntry>> entries = build({&route, 1});
  if (!entries || !passGuards(*entries)) return finished(QVariant());
  return pushEntry(std::move(entries->front()));
}

QCoro::Task<QVariant> AppRouter::pushEntry(RouteEntry entry) {
  // Both entries are copied, because slots on stackChanged and observers may change stack_ and
  // leave references into it dangling.
  const std::optional<RouteEntry> previous =
      stack_.empty() ? std::nullopt : std::optional<RouteEntry>(stack_.back());
  const RouteEntry pushed = entry;
  QCoro::Task<QVariant> result = insertTop(std::move(entry));
  Q_EMIT stackChanged();
  notify([&](RouteObserver& observer) { observer.didPush(pushed, pointer(previous)); });
  return result;
}

QCoro::Task<QVariant> AppRouter::replace(AppRoute route) {
  std::optional<std::vector<RouteEntry>> entries = build({&route, 1});
  if (!entries || !passGuards(*entries)) return finished(QVariant());
  // With nothing to replace this is a push, so observers get didPush and not didReplace.
  if (stack_.empty()) return pushEntry(std::move(entries->front()));
  auto [old, oldCompletion] = takeTop();
  const RouteEntry added = entries->front();
  QCoro::Task<QVariant> result = insertTop(std::move(entries->front()));
  Q_EMIT stackChanged();
  notify([&](RouteObserver& observer) { observer.didReplace(added, old); });
  // The replaced page is answered with an invalid value, after the new page is in place and the
  // observers know of it.
  oldCompletion.complete(QVariant());
  return result;
}

// The guards see every entry before anything changes, so one refusal drops the whole list and not
// just the route concerned.
void AppRouter::replaceAll(std::vector<AppRoute> routes) {
  if (routes.empty()) return;
  std::optional<std::vector<RouteEntry>> entries = build(routes);
  if (!entries || !passGuards(*entries)) return;
  resetStack(std::move(*entries));
}

// Runs no guards itself, which lets passGuards() use it for redirects without being called again.
// Observers hear the old pages leave from the top down and the new ones arrive from the bottom up:
// going from A, B to C, D reports B removed above A, A above nothing, C pushed above nothing, D
// pushed above C.
void AppRouter::resetStack(std::vector<RouteEntry> entries) {
  beginResetModel();
  const std::vector<RouteEntry> removed = std::move(stack_);
  std::vector<Completer<QVariant>> removedCompletions = std::move(completions_);
  stack_ = std::move(entries);
  completions_ = std::vector<Completer<QVariant>>(stack_.size());
  endResetModel();
  Q_EMIT stackChanged();

  // A copy, so an observer that navigates during the loops does not disturb the entries still to
  // be reported.
  const std::vector<RouteEntry> added = stack_;
  for (size_t i = removed.size(); i-- > 0;) {
    const RouteEntry* below = i > 0 ? &removed[i - 1] : nullptr;
    notify([&](RouteObserver& observer) { observer.didRemove(removed[i], below); });
  }
  for (size_t i = 0; i < added.size(); ++i) {
    const RouteEntry* below = i > 0 ? &added[i - 1] : nullptr;
    notify([&](RouteObserver& observer) { observer.didPush(added[i], below); });
  }
  for (Completer<QVariant>& completion : removedCompletions) completion.complete(QVariant());
}

bool AppRouter::pop(const QVariant& result) {
  // The bottom page cannot be popped, which leaves an entry for stack_.back() below.
  if (!canPop()) return false;
  auto [popped, completion] = takeTop();
  Q_EMIT stackChanged();
  const RouteEntry below = stack_.back();
  notify([&](RouteObserver& observer) { observer.didPop(popped, &below); });
  completion.complete(result);
  return true;
}

// Each step is a full pop() with its own signal and notifications, and the pages left on the way
// are answered with an invalid value. If the route is not on the stack, everything above the
// bottom page goes.
void AppRouter::popUntil(RouteName route) {
  while (canPop() && stack_.back().route != route) pop();
}

// Observers get didRemove even when the entry was on top, and the page's task ends with an invalid
// value, unlike pop(). For row 0 the entry below is reported as null.
bool AppRouter::remove(quint64 entryId) {
  const auto found = std::find_if(stack_.begin(), stack_.end(),
                                  [entryId](const RouteEntry& entry) { return entry.id == entryId; });
  if (found == stack_.end() || stack_.size() == 1) return false;
  const int row = int(found - stack_.begin());
  beginRemoveRows(QModelIndex(), row, row);
  const RouteEntry removed = std::move(stack_[size_t(row)]);
  Completer<QVariant> completion = std::move(completions_[size_t(row)]);
  stack_.erase(stack_.begin() + row);
  completions_.erase(completions_.begin() + row);
  endRemoveRows();
  Q_EMIT stackChanged();
  const std::optional<RouteEntry> below =
      row > 0 ? std::optional<RouteEntry>(stack_[size_t(row - 1)]) : std::nullopt;
  notify([&](RouteObserver& observer) { observer.didRemove(removed, pointer(below)); });
  completion.complete(QVariant());
  return true;
}

QStringList AppRouter::stackNames() const {
  QStringList names;
  for (const RouteEntry& entry : stack_) names.append(entry.name());
  return names;
}

QString AppRouter::topRouteName() const { return stack_.empty() ? QString() : stack_.back().name(); }

bool AppRouter::pushNamed(const QString& name, const QVariantMap& args) {
  return navigateNamed(name, args, false);
}

bool AppRouter::replaceNamed(const QString& name, const QVariantMap& args) {
  return navigateNamed(name, args, true);
}

// True means the request could be built, not that the page is showing: a guard that refuses or
// redirects still gives true. Errors from reading the map and from building the entry end in the
// same log line.
bool AppRouter::navigateNamed(const QString& name, const QVariantMap& args, bool replaceTop) {
  QString error;
  std::optional<AppRoute> route = AppRoute::fromName(*routes_, name, args, &error);
  try {
    if (route) {
      // Nobody awaits a page opened from QML; its result is dropped.
      replaceTop ? replace(std::move(*route)) : push(std::move(*route));
      return true;
    }
  } catch (const RouteBuildError& failure) {
    error = QString::fromStdString(failure.what());
  }
  navigation_log::error(QStringLiteral("AppRouter: navigation failed: ") + error);
  return false;
}

int AppRouter::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a valid parent, which would be one of the rows, has no children.
  return parent.isValid() ? 0 : count();
}

QVariant AppRouter::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const RouteEntry& entry = stack_[size_t(index.row())];
  switch (role) {
    case RouteNameRole: return entry.name();
    case RouteArgumentsRole: return entry.argumentsMap();
    case EntryIdRole: return QVariant::fromValue<qulonglong>(entry.id);
    default: return {};
  }
}

// QML delegates read the roles under these strings, so renaming one breaks them without a compile
// error.
QHash<int, QByteArray> AppRouter::roleNames() const {
  return {{RouteNameRole, "routeName"},
          {RouteArgumentsRole, "routeArguments"},
          {EntryIdRole, "entryId"}};
}

void pushUnawaited(std::shared_ptr<AppRouter> router, AppRoute route) {
  // The router and route are parameters and not captures: parameters are moved into the coroutine
  // frame, whereas captures would live in the temporary lambda, which is gone at the end of this
  // statement while the coroutine still waits.
  unawaited([](std::shared_ptr<AppRouter> r, AppRoute pushed) -> QCoro::Task<void> {
    co_await r->push(std::move(pushed));
  }(std::move(router), std::move(route)));
}

}  // namespace oklavo

#include "moc_app_router.cpp"
