#include "core/router/app_routes.h"

#include <array>

namespace oklavo {
namespace {

constexpr std::array<RouteDefinition, 23> kRoutes{{
    {RouteName::HomeRoute, "HomeRoute", MissingArgs::NotTaken, false},
    {RouteName::LoginRoute, "LoginRoute", MissingArgs::NotTaken, false},
    {RouteName::SplashRoute, "SplashRoute", MissingArgs::NotTaken, true},
    {RouteName::PointOfSaleLoginRoute, "PointOfSaleLoginRoute", MissingArgs::NotTaken, false},
    {RouteName::PosWaitingRoute, "PosWaitingRoute", MissingArgs::NotTaken, false},
    {RouteName::SalesRoute, "SalesRoute", MissingArgs::UseDefaults, false},
    {RouteName::BarcodeScannerRoute, "BarcodeScannerRoute", MissingArgs::UseDefaults, false},
    {RouteName::BasketRoute, "BasketRoute", MissingArgs::UseDefaults, false},
    {RouteName::ReceiptParkRoute, "ReceiptParkRoute", MissingArgs::UseDefaults, false},
    {RouteName::CustomersRoute, "CustomersRoute", MissingArgs::NotTaken, false},
    {RouteName::CustomerDetailRoute, "CustomerDetailRoute", MissingArgs::ReadPathId, false},
    {RouteName::AddCustomerRoute, "AddCustomerRoute", MissingArgs::UseDefaults, false},
    {RouteName::TransactionRoute, "TransactionRoute", MissingArgs::NotTaken, false},
    {RouteName::TransactionDetailRoute, "TransactionDetailRoute", MissingArgs::Fail, false},
    {RouteName::InvoiceRoute, "InvoiceRoute", MissingArgs::Fail, false},
    {RouteName::TabletPaymentRouteRoute, "TabletPaymentRouteRoute", MissingArgs::NotTaken, false},
    {RouteName::DashboardRoute, "DashboardRoute", MissingArgs::NotTaken, false},
    {RouteName::WidgetDetailRoute, "WidgetDetailRoute", MissingArgs::Fail, false},
    {RouteName::TablePlanRoute, "TablePlanRoute", MissingArgs::NotTaken, false},
    {RouteName::ReservationRoute, "ReservationRoute", MissingArgs::NotTaken, false},
    {RouteName::ScaleSettingsRoute, "ScaleSettingsRoute", MissingArgs::NotTaken, false},
    {RouteName::ScalePluListRoute, "ScalePluListRoute", MissingArgs::NotTaken, false},
    {RouteName::PairingScanRoute, "PairingScanRoute", MissingArgs::NotTaken, false},
}};

// The default record of a route that takes arguments; none for the others.
RouteArgs defaultArgs(RouteName route) {
  switch (route) {
    case RouteName::SalesRoute: return SalesRouteArgs{};
    case RouteName::BarcodeScannerRoute: return BarcodeScannerRouteArgs{};
    case RouteName::BasketRoute: return BasketRouteArgs{};
    case RouteName::ReceiptParkRoute: return ReceiptParkRouteArgs{};
    case RouteName::CustomerDetailRoute: return CustomerDetailRouteArgs{};
    case RouteName::AddCustomerRoute: return AddCustomerRouteArgs{};
    case RouteName::TransactionDetailRoute: return TransactionDetailRouteArgs{};
    case RouteName::InvoiceRoute: return InvoiceRouteArgs{};
    case RouteName::WidgetDetailRoute: return WidgetDetailRouteArgs{};
    default: return std::monostate{};
  }
}

}  // namespace

MissingRouteArgumentsError::MissingRouteArgumentsError(RouteName route)
    : RouteBuildError(QStringLiteral("%1 was opened without its required arguments")
                          .arg(routeNameText(route))
                          .toStdString()) {}

MissingPathParameterError::MissingPathParameterError(RouteName route, const QString& parameter)
    : RouteBuildError(QStringLiteral("%1 is missing the required path parameter \"%2\"")
                          .arg(routeNameText(route), parameter)
                          .toStdString()) {}

std::span<const RouteDefinition> appRouteTable() { return kRoutes; }

const RouteDefinition& routeDefinition(RouteName route) { return kRoutes[size_t(route)]; }

QString routeNameText(RouteName route) { return QString::fromLatin1(routeDefinition(route).name); }

std::optional<RouteName> routeNameFromText(const QString& name) {
  for (const RouteDefinition& definition : kRoutes)
    if (name == QLatin1String(definition.name)) return definition.route;
  return std::nullopt;
}

std::optional<AppRoute> AppRoute::fromName(const QString& name, const QVariantMap& args,
                                           QString* error) {
  const std::optional<RouteName> route = routeNameFromText(name);
  if (!route) {
    if (error) *error = QStringLiteral("Unknown route \"%1\"").arg(name);
    return std::nullopt;
  }
  if (args.isEmpty()) return AppRoute(*route);
  return std::visit(
      [&](const auto& defaults) -> std::optional<AppRoute> {
        using A = std::decay_t<decltype(defaults)>;
        if constexpr (std::is_same_v<A, std::monostate>) {
          if (error) *error = QStringLiteral("%1 takes no arguments").arg(name);
          return std::nullopt;
        } else {
          std::optional<A> read = routeArgsFromMap<A>(args, error);
          if (!read) return std::nullopt;
          return AppRoute(std::move(*read));
        }
      },
      defaultArgs(*route));
}

AppRoute& AppRoute::withPathParameter(const QString& name, const QVariant& value) {
  pathParameters_.insert(name, value);
  return *this;
}

QVariantMap RouteEntry::argumentsMap() const {
  return std::visit(
      [](const auto& record) -> QVariantMap {
        if constexpr (std::is_same_v<std::decay_t<decltype(record)>, std::monostate>)
          return {};
        else
          return routeArgsToMap(record);
      },
      args);
}

RouteEntry buildRouteEntry(const AppRoute& request, quint64 id) {
  RouteEntry entry{id, request.route(), request.args(), request.pathParameters()};
  if (request.hasArgs()) return entry;
  switch (routeDefinition(request.route()).missingArgs) {
    case MissingArgs::NotTaken:
      break;
    case MissingArgs::UseDefaults:
      entry.args = defaultArgs(request.route());
      break;
    case MissingArgs::Fail:
      throw MissingRouteArgumentsError(request.route());
    case MissingArgs::ReadPathId: {
      const QString customerId =
          request.pathParameters().value(QStringLiteral("id")).toString();
      if (customerId.isEmpty())
        throw MissingPathParameterError(request.route(), QStringLiteral("id"));
      entry.args = CustomerDetailRouteArgs{.customerId = customerId};
      break;
    }
  }
  return entry;
}

}  // namespace oklavo
