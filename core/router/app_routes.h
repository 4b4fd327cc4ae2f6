#pragma once
// The route table of the application router, navigation requests
// (`AppRoute`) and the stacked pages they turn into (`RouteEntry`).

#include <QString>
#include <QVariantMap>
#include <optional>
#include <span>
#include <stdexcept>
#include <variant>

#include "core/router/route_args.h"

namespace oklavo {

using RouteArgs =
    std::variant<std::monostate, SalesRouteArgs, BarcodeScannerRouteArgs, BasketRouteArgs,
                 ReceiptParkRouteArgs, CustomerDetailRouteArgs, AddCustomerRouteArgs,
                 TransactionDetailRouteArgs, InvoiceRouteArgs, WidgetDetailRouteArgs>;

// What a route does when it is opened without arguments.
enum class MissingArgs {
  NotTaken,        // the route takes no arguments
  UseDefaults,     // the default record is used
  Fail,            // a programming error of the caller
  ReadPathId,      // the customer id comes from the path parameter "id"
};

struct RouteDefinition {
  RouteName route;
  const char* name;
  MissingArgs missingArgs;
  bool initial;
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

// The 23 routes in table order; SplashRoute is the initial one.
std::span<const RouteDefinition> appRouteTable();
const RouteDefinition& routeDefinition(RouteName route);
QString routeNameText(RouteName route);
std::optional<RouteName> routeNameFromText(const QString& name);

// A navigation request: a route, its arguments when given, and path parameters.
class AppRoute {
 public:
  // The route without arguments.
  AppRoute(RouteName route) : route_(route) {}  // NOLINT: implicit on purpose
  // The route of the record, with these arguments.
  template <RouteArgsRecord A>
  AppRoute(A args)  // NOLINT: implicit on purpose
      : route_(A::kRoute), args_(std::move(args)) {
    if constexpr (std::is_same_v<A, CustomerDetailRouteArgs>)
      pathParameters_.insert(QStringLiteral("id"), std::get<A>(args_).customerId);
  }

  // Reads a request given by name and argument map (from QML). An empty map
  // means no arguments. Fails with `error` set for an unknown route or
  // arguments that cannot be read.
  static std::optional<AppRoute> fromName(const QString& name, const QVariantMap& args,
                                          QString* error = nullptr);

  AppRoute& withPathParameter(const QString& name, const QVariant& value);

  RouteName route() const { return route_; }
  QString name() const { return routeNameText(route_); }
  const RouteArgs& args() const { return args_; }
  bool hasArgs() const { return !std::holds_alternative<std::monostate>(args_); }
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
  RouteName route = RouteName::SplashRoute;
  // The arguments the page is built with (defaults filled in); none for
  // routes that take no arguments.
  RouteArgs args;
  QVariantMap pathParameters;

  QString name() const { return routeNameText(route); }
  template <RouteArgsRecord A>
  const A* argsAs() const {
    return std::get_if<A>(&args);
  }
  // The arguments as a map for QML (see routeArgsToMap).
  QVariantMap argumentsMap() const;
};

// Builds the page of a request: the arguments it will show with. Throws a
// RouteBuildError when required arguments or parameters are missing.
RouteEntry buildRouteEntry(const AppRoute& request, quint64 id);

}  // namespace oklavo
