#pragma once
// The route table of the application router, navigation requests
// (`AppRoute`) and the stacked pages they turn into (`RouteEntry`). The
// features declare their routes (their names, argument records and pages);
// the table is assembled from those declarations at start-up.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "core/router/route_args.h"

namespace oklavo {

// What a route does when it is opened without arguments.
enum class MissingArgs {
  NotTaken,           // the route takes no arguments
  UseDefaults,        // the default record is used
  Fail,               // a programming error of the caller
  ReadPathParameter,  // the record is read from its path parameter
};

// The few routes that code outside their feature leads to by itself (the
// guards' redirects, the start, the sign-outs, the kit's buttons). Each role
// is held by exactly one route of the table.
enum class RouteRole {
  none,
  initial,         // shown first
  tillSignIn,      // the till's sign-in to the back-end
  userSignIn,      // the user's sign-in with a PIN
  home,            // the home screen
  parkedReceipts,  // the parked receipts
  newCustomer,     // the form of a new customer
};

// What the router's guards and observers and the kit know of a route.
struct RouteTraits {
  // Refused without a till token (PosTokenGuard).
  bool needsTillSignIn = false;
  // Refused unless the sales point is a restaurant (SalesPointModuleGuard).
  bool restaurantOnly = false;
  // A screen that sells: the sales or the basket screen (VisibleRouteTracker).
  bool saleScreen = false;
  // A step of signing in (splash, till and user sign-in).
  bool signInScreen = false;

  bool operator==(const RouteTraits&) const = default;
};

// How the routes of one argument record build their arguments.
struct RouteArgsKind {
  RouteName route;
  const char* typeName;
  const std::type_info* type;
  RouteArgs (*defaults)();
  std::optional<RouteArgs> (*fromMap)(const QVariantMap& map, QString* error);
  // The path parameter a record is read from; null when it reads none.
  const char* pathParameter;
  RouteArgs (*fromPathParameter)(const QString& value);
  // The path parameter's value a record of this kind gives.
  QString (*pathParameterValue)(const RouteArgs& args);
};

// A record read from a path parameter declares its name, the value it
// gives and how it is built from one.
template <typename A>
concept PathParameterRecord = requires(const A& args, const QString& value) {
  { A::kPathParameter } -> std::convertible_to<const char*>;
  { args.pathParameterValue() } -> std::convertible_to<QString>;
  { A::fromPathParameter(value) } -> std::same_as<A>;
};

template <RouteArgsRecord A>
const RouteArgsKind& routeArgsKind() {
  static const RouteArgsKind kind{
      A::kRoute,
      A::kTypeName,
      &typeid(A),
      [] { return RouteArgs(A{}); },
      [](const QVariantMap& map, QString* error) -> std::optional<RouteArgs> {
        std::optional<A> read = routeArgsFromMap<A>(map, error);
        if (!read) return std::nullopt;
        return RouteArgs(std::move(*read));
      },
      [] {
        if constexpr (PathParameterRecord<A>)
          return static_cast<const char*>(A::kPathParameter);
        else
          return static_cast<const char*>(nullptr);
      }(),
      [](const QString& value) {
        if constexpr (PathParameterRecord<A>)
          return RouteArgs(A::fromPathParameter(value));
        else
          return (void)value, RouteArgs();
      },
      [](const RouteArgs& args) {
        if constexpr (PathParameterRecord<A>) {
          const A* record = args.get<A>();
          return record ? QString(record->pathParameterValue()) : QString();
        } else {
          return (void)args, QString();
        }
      },
  };
  return kind;
}

struct RouteDefinition {
  RouteName route;
  MissingArgs missingArgs = MissingArgs::NotTaken;
  // How its arguments are built; null for a route that takes none.
  const RouteArgsKind* args = nullptr;
  RouteRole role = RouteRole::none;
  RouteTraits traits;
  // The compiled QML file it shows (qrc:/Oklavo/Feature/<Name>/<File>.qml).
  QString page;
  // The route has no screen yet and shows the placeholder page with its title.
  bool placeholder = false;

  QString name() const { return route.text(); }
  bool initial() const { return role == RouteRole::initial; }
};

// A route without arguments that shows `page`.
RouteDefinition routeShowing(RouteName route, QString page);
// A route whose arguments are an `A`, showing `page`.
template <RouteArgsRecord A>
RouteDefinition routeTaking(MissingArgs missing, QString page) {
  RouteDefinition definition = routeShowing(A::kRoute, std::move(page));
  definition.missingArgs = missing;
  definition.args = &routeArgsKind<A>();
  return definition;
}
// A route without arguments that has no screen yet.
RouteDefinition routeWithoutScreen(RouteName route);

// A route as a feature declared it.
struct DeclaredRoute {
  // The feature, for the problem lines.
  QString owner;
  // The feature's QML module (Oklavo.Feature.<Name>); its pages lie in it.
  QString qmlModule;
  RouteDefinition definition;
};

// The routes of the router, in the order they were declared. Assembling
// refuses a route, with a problem line, when its name is empty or already
// taken, when it has no page and does not say it has no screen, when its page
// is not a compiled file of its feature's QML module, when its argument
// record belongs to another route, or when its role is held already; a role
// no route holds is a problem too.
class RouteTable {
 public:
  RouteTable() = default;
  static RouteTable assemble(const std::vector<DeclaredRoute>& declared);

  std::span<const RouteDefinition> routes() const { return routes_; }
  size_t size() const { return routes_.size(); }
  const RouteDefinition* find(RouteName route) const;
  const RouteDefinition* find(const QString& name) const;
  // The route holding `role`; an empty name when none does.
  RouteName routeOf(RouteRole role) const;
  // The routes holding `roles`, in that order.
  RouteTable withRoles(std::initializer_list<RouteRole> roles) const;
  // Why routes were refused, one line each; empty for a sound table.
  const QStringList& problems() const { return problems_; }

 private:
  std::vector<RouteDefinition> routes_;
  QStringList problems_;
};

// Building the page of a route failed.
class RouteBuildError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A route whose arguments are required was opened without them.
class MissingRouteArgumentsError : public RouteBuildError {
 public:
  explicit MissingRouteArgumentsError(RouteName route);
};

// A route that reads a path parameter was opened without it.
class MissingPathParameterError : public RouteBuildError {
 public:
  MissingPathParameterError(RouteName route, const QString& parameter);
};

// A route the table does not hold, or arguments it does not take.
class UnknownRouteError : public RouteBuildError {
 public:
  using RouteBuildError::RouteBuildError;
};

// A navigation request: a route, its arguments when given, and path parameters.
class AppRoute {
 public:
  // The route without arguments.
  AppRoute(RouteName route) : route_(route) {}  // NOLINT: implicit on purpose
  // The route of the record, with these arguments.
  template <RouteArgsRecord A>
  AppRoute(A args)  // NOLINT: implicit on purpose
      : route_(A::kRoute) {
    if constexpr (PathParameterRecord<A>)
      pathParameters_.insert(QString::fromLatin1(A::kPathParameter), args.pathParameterValue());
    args_ = RouteArgs(std::move(args));
  }

  // Reads a request given by name and argument map (from QML). An empty map
  // means no arguments. Fails with `error` set for a route the table does
  // not hold or arguments that cannot be read.
  static std::optional<AppRoute> fromName(const RouteTable& table, const QString& name,
                                          const QVariantMap& args, QString* error = nullptr);

  AppRoute& withPathParameter(const QString& name, const QVariant& value);

  RouteName route() const { return route_; }
  QString name() const { return route_.text(); }
  const RouteArgs& args() const { return args_; }
  bool hasArgs() const { return !args_.empty(); }
  const QVariantMap& pathParameters() const { return pathParameters_; }

  bool operator==(const AppRoute&) const = default;

 private:
  RouteName route_;
  RouteArgs args_;
  QVariantMap pathParameters_;
};

// One page on the router's stack. `id` is unique for the router's lifetime.
struct RouteEntry {
  quint64 id = 0;
  RouteName route;
  // The arguments the page is built with (defaults filled in); none for
  // routes that take no arguments.
  RouteArgs args;
  QVariantMap pathParameters;
  RouteTraits traits;

  QString name() const { return route.text(); }
  template <RouteArgsRecord A>
  const A* argsAs() const {
    return args.get<A>();
  }
  // The arguments as a map for QML (see routeArgsToMap).
  QVariantMap argumentsMap() const { return args.toMap(); }
};

// Builds the page of a request: the arguments it will show with. Throws a
// RouteBuildError when the table does not hold the route or required
// arguments or parameters are missing.
RouteEntry buildRouteEntry(const RouteTable& table, const AppRoute& request, quint64 id);

}  // namespace oklavo
