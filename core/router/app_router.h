#pragma once
// The application router: one stack of pages over the route table the
// features declare, the initial route first, and the global guards
// PosTokenGuard then SalesPointModuleGuard on every push, replacement and
// stack reset. QML renders the stack through the list model this class is;
// it changes the stack only through the invokables.

#include <QAbstractListModel>
#include <QCoroTask>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <span>
#include <vector>

#include "core/router/app_routes.h"
#include "core/router/route_guards.h"
#include "core/router/route_observers.h"
#include "core/utils/completer.h"

namespace oklavo {

struct AppRouterQueries {
  // A till token is stored and not empty.
  SessionQuery isPosAuthenticated;
  // The sales point is a restaurant.
  SessionQuery isRestaurant;
};

class AppRouter : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY stackChanged)
  Q_PROPERTY(QString topRouteName READ topRouteName NOTIFY stackChanged)
  Q_PROPERTY(bool canPop READ canPop NOTIFY stackChanged)

 public:
  enum Role { RouteNameRole = Qt::UserRole + 1, RouteArgumentsRole, EntryIdRole };

  AppRouter(std::shared_ptr<const RouteTable> routes, AppRouterQueries queries, QObject* parent = nullptr);
  ~AppRouter() override;

  // The route table, in order.
  const RouteTable& routes() const { return *routes_; }
  // The route that holds `role` (see RouteRole); an empty name when none does.
  RouteName routeOf(RouteRole role) const { return routes_->routeOf(role); }

  // Observers see every later change; the router keeps them alive.
  void addObserver(std::shared_ptr<RouteObserver> observer);
  void removeObserver(const RouteObserver* observer);

  // Shows the initial route (through the guards) when the stack is empty.
  // The application root calls it once its observers are in place.
  void start();

  // Pushes a route. The task finishes with the result the route is popped
  // with, or an invalid value when it leaves the stack another way or the
  // navigation was refused. A route the table does not hold is refused with
  // an error line. Throws RouteBuildError (before any change) when the
  // route's required arguments are missing.
  QCoro::Task<QVariant> push(AppRoute route);
  // Replaces the top route; the task is that of the new route.
  QCoro::Task<QVariant> replace(AppRoute route);
  // Replaces the whole stack, bottom first. An empty list changes nothing.
  void replaceAll(std::vector<AppRoute> routes);
  // Pops the top route with `result`; false when only one route is left.
  Q_INVOKABLE bool pop(const QVariant& result = QVariant());
  // Pops until a route of that name is on top (or one route is left).
  void popUntil(RouteName route);
  // Removes the entry with this id, wherever it is; false when unknown or the only one.
  bool remove(quint64 entryId);

  const std::vector<RouteEntry>& stack() const { return stack_; }
  QStringList stackNames() const;
  int count() const { return int(stack_.size()); }
  QString topRouteName() const;
  bool canPop() const { return stack_.size() > 1; }

  // For QML: push / replace by name with an argument map. False (and an
  // error line) for an unknown route or unusable arguments.
  Q_INVOKABLE bool pushNamed(const QString& name, const QVariantMap& args = {});
  Q_INVOKABLE bool replaceNamed(const QString& name, const QVariantMap& args = {});

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  Q_SIGNAL void stackChanged();

 protected:
  // A router with these guards alone.
  AppRouter(std::shared_ptr<const RouteTable> routes, std::vector<std::unique_ptr<RouteGuard>> guards,
            QObject* parent);

 private:
  // The entries of the routes; none (and an error line) when the table
  // does not hold one of them.
  std::optional<std::vector<RouteEntry>> build(std::span<const AppRoute> routes);
  // Runs the guards for every route; on a refusal resets the stack to the
  // redirect and returns false.
  bool passGuards(std::span<const RouteEntry> entries);
  // Model-level changes of the top; observers are told by the callers.
  QCoro::Task<QVariant> insertTop(RouteEntry entry);
  QCoro::Task<QVariant> pushEntry(RouteEntry entry);
  bool navigateNamed(const QString& name, const QVariantMap& args, bool replaceTop);
  std::pair<RouteEntry, Completer<QVariant>> takeTop();
  void resetStack(std::vector<RouteEntry> entries);
  template <typename F>
  void notify(const F& call);

  std::shared_ptr<const RouteTable> routes_;
  std::vector<std::unique_ptr<RouteGuard>> guards_;
  std::vector<std::shared_ptr<RouteObserver>> observers_;
  std::vector<RouteEntry> stack_;
  std::vector<Completer<QVariant>> completions_;
  quint64 nextId_ = 1;
};

// The production set of routes alone (the home screen, the user sign-in and
// the initial route), without guards.
class ProdRouter : public AppRouter {
  Q_OBJECT
 public:
  // `routes`: the full table, whose routes of those roles it takes.
  explicit ProdRouter(const std::shared_ptr<const RouteTable>& routes, QObject* parent = nullptr);
};

// Every route of the table, without guards.
class DevRouter : public AppRouter {
  Q_OBJECT
 public:
  explicit DevRouter(std::shared_ptr<const RouteTable> routes, QObject* parent = nullptr);
};

// Pushes `route` without waiting for it to leave the stack; `router` is kept
// alive until it does. What the push throws is reported as an unhandled
// asynchronous error.
void pushUnawaited(std::shared_ptr<AppRouter> router, AppRoute route);

}  // namespace oklavo
