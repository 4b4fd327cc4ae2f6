/*
 * Checks the routes that features declare, collects the accepted ones in a table, and turns
 * navigation requests into stack entries with the help of that table. Declarations that break a
 * rule are left out and recorded as problems, so assembly itself does not stop. A request made by
 * name has its argument map read into a typed record first; building the entry then checks that
 * record or fills in a missing one as the definition says. That last step relies on the assembly
 * checks for which definitions have a record.
 */
#include "core/router/app_routes.h"

#include <algorithm>

#include <QFile>

namespace oklavo {
namespace {

QString roleText(RouteRole role) {
  switch (role) {
    case RouteRole::none: return QStringLiteral("none");
    case RouteRole::initial: return QStringLiteral("initial");
    case RouteRole::tillSignIn: return QStringLiteral("tillSignIn");
    case RouteRole::userSignIn: return QStringLiteral("userSignIn");
    case RouteRole::home: return QStringLiteral("home");
    case RouteRole::parkedReceipts: return QStringLiteral("parkedReceipts");
    case RouteRole::newCustomer: return QStringLiteral("newCustomer");
  }
  return QString();
}

// The roles that assemble() expects to be held by some route. A role added to the enum is checked
// there only once it is listed here too.
constexpr RouteRole kRoles[] = {RouteRole::initial,        RouteRole::tillSignIn, RouteRole::userSignIn,
                                RouteRole::home,           RouteRole::parkedReceipts,
                                RouteRole::newCustomer};

// The resource folder of a QML module: qrc:/Oklavo/Feature/Sales/ for Oklavo.Feature.Sales.
QString qmlModulePrefix(const QString& uri) {
  // Works on a copy because replace() edits in place. The closing slash keeps a module from
  // matching another whose name merely starts the same, such as Sales and SalesPoint.
  return QStringLiteral("qrc:/") + QString(uri).replace(QLatin1Char('.'), QLatin1Char('/')) + QLatin1Char('/');
}

// Why the route cannot join the table; empty when it can.
QString refusal(const DeclaredRoute& declared, const std::vector<RouteDefinition>& taken) {
  // The checks run in order and the first that fails gives the reason. `taken` holds the routes
  // accepted so far, so a clash is charged to the later declaration.
  const RouteDefinition& d = declared.definition;
  const QString name = d.name();
  if (d.route.empty()) return QStringLiteral("a route without a name");
  for (const RouteDefinition& other : taken) {
    if (other.route == d.route) return QStringLiteral("the route \"%1\" is declared twice").arg(name);
    // Any number of routes may have no role, but each real role belongs to one route at most,
    // which makes routeOf() unambiguous.
    if (d.role != RouteRole::none && other.role == d.role)
      return QStringLiteral("the route \"%1\" takes the role %2 of \"%3\"").arg(name, roleText(d.role), other.name());
  }
  // Catches a record wired to the wrong route, since every record names the route it was made for.
  if (d.args && d.args->route != d.route)
    return QStringLiteral("the route \"%1\" takes %2, the record of \"%3\"")
        .arg(name, QString::fromLatin1(d.args->typeName), d.args->route.text());
  // NotTaken and a null record must go together. Either one alone is refused, so every other
  // setting is known to have a record and buildRouteEntry() can use it without a null check.
  if ((d.missingArgs == MissingArgs::NotTaken) != (d.args == nullptr))
    return QStringLiteral("the route \"%1\" has arguments that do not match what it does without them").arg(name);
  if (d.missingArgs == MissingArgs::ReadPathParameter && (!d.args || !d.args->pathParameter))
    return QStringLiteral("the route \"%1\" reads a path parameter its record does not have").arg(name);
  // A route without a screen is done here, as the checks below all need a page.
  if (d.placeholder) {
    if (!d.page.isEmpty()) return QStringLiteral("the route \"%1\" has a page and says it has none").arg(name);
    return QString();
  }
  if (d.page.isEmpty()) return QStringLiteral("the route \"%1\" has no page").arg(name);
  if (declared.qmlModule.isEmpty() || !d.page.startsWith(qmlModulePrefix(declared.qmlModule)))
    return QStringLiteral("the page %1 of \"%2\" is not in the module %3 of %4")
        .arg(d.page, name, declared.qmlModule.isEmpty() ? QStringLiteral("(none)") : declared.qmlModule, declared.owner);
  if (!QFile::exists(d.page.mid(3)))  // "qrc:/x" is the resource ":/x"
    return QStringLiteral("the page %1 of \"%2\" is no compiled file").arg(d.page, name);
  return QString();
}

}  // namespace

// The other fields keep their defaults, and the caller sets role, arguments and traits on the
// result where needed.
RouteDefinition routeShowing(RouteName route, QString page) {
  RouteDefinition definition;
  definition.route = route;
  definition.page = std::move(page);
  return definition;
}

// The placeholder mark is what lets the empty page pass the checks of assemble().
RouteDefinition routeWithoutScreen(RouteName route) {
  RouteDefinition definition;
  definition.route = route;
  definition.placeholder = true;
  return definition;
}

// Accepted routes keep the order of declaration. One bad declaration does not stop the rest; it
// only adds a line to problems_.
RouteTable RouteTable::assemble(const std::vector<DeclaredRoute>& declared) {
  RouteTable table;
  for (const DeclaredRoute& route : declared) {
    const QString refused = refusal(route, table.routes_);
    if (refused.isEmpty()) {
      table.routes_.push_back(route.definition);
    } else {
      table.problems_.append(QStringLiteral("RouteTable: %1 refused: %2").arg(route.owner, refused));
    }
  }
  // Looked up after all routes are in, so a role whose only holder was refused is reported as
  // missing as well.
  for (RouteRole role : kRoles)
    if (table.routeOf(role).empty())
      table.problems_.append(QStringLiteral("RouteTable: no route has the role %1").arg(roleText(role)));
  return table;
}

// The result points into the table and is valid only as long as the table is; null means the route
// is unknown.
const RouteDefinition* RouteTable::find(RouteName route) const {
  for (const RouteDefinition& definition : routes_)
    if (definition.route == route) return &definition;
  return nullptr;
}

const RouteDefinition* RouteTable::find(const QString& name) const {
  for (const RouteDefinition& definition : routes_)
    if (name == QLatin1String(definition.route.view().data(), qsizetype(definition.route.view().size())))
      return &definition;
  return nullptr;
}

RouteName RouteTable::routeOf(RouteRole role) const {
  // Without this check the first route that has no role would be returned as if it held one.
  if (role == RouteRole::none) return RouteName();
  for (const RouteDefinition& definition : routes_)
    if (definition.role == role) return definition.route;
  return RouteName();
}

// The result follows the order of `roles`, not that of this table. Roles nobody holds are skipped
// without a problem line, and the problems of this table are not carried over.
RouteTable RouteTable::withRoles(std::initializer_list<RouteRole> roles) const {
  RouteTable table;
  for (RouteRole role : roles) {
    const auto found = std::find_if(routes_.begin(), routes_.end(),
                                    [role](const RouteDefinition& definition) { return definition.role == role; });
    if (role != RouteRole::none && found != routes_.end()) table.routes_.push_back(*found);
  }
  return table;
}

// The message is stored as UTF-8, which navigateNamed() turns back into a QString for its log
// line.
MissingRouteArgumentsError::MissingRouteArgumentsError(RouteName route)
    : RouteBuildError(QStringLiteral("%1 was opened without its required arguments")
                          .arg(route.text())
                          .toStdString()) {}

MissingPathParameterError::MissingPathParameterError(RouteName route, const QString& parameter)
    : RouteBuildError(QStringLiteral("%1 is missing the required path parameter \"%2\"")
                          .arg(route.text(), parameter)
                          .toStdString()) {}

// On failure nothing is returned and the reason goes to `error`, which may be null.
std::optional<AppRoute> AppRoute::fromName(const RouteTable& table, const QString& name,
                                           const QVariantMap& args, QString* error) {
  const RouteDefinition* definition = table.find(name);
  if (!definition) {
    if (error) *error = QStringLiteral("Unknown route \"%1\"").arg(name);
    return std::nullopt;
  }
  AppRoute route(definition->route);
  // An empty map counts as no arguments, not as an error. Whether the route can open that way is
  // decided later, in buildRouteEntry().
  if (args.isEmpty()) return route;
  if (!definition->args) {
    if (error) *error = QStringLiteral("%1 takes no arguments").arg(name);
    return std::nullopt;
  }
  std::optional<RouteArgs> read = definition->args->fromMap(args, error);
  // The record's reader was given `error`, so no further text is set here.
  if (!read) return std::nullopt;
  route.args_ = std::move(*read);
  // The same path parameter a typed request carries.
  if (const char* parameter = definition->args->pathParameter)
    route.pathParameters_.insert(QString::fromLatin1(parameter), definition->args->pathParameterValue(route.args_));
  return route;
}

AppRoute& AppRoute::withPathParameter(const QString& name, const QVariant& value) {
  pathParameters_.insert(name, value);
  return *this;
}

// Changes nothing outside the entry it returns, so a throw leaves the caller's stack as it was.
RouteEntry buildRouteEntry(const RouteTable& table, const AppRoute& request, quint64 id) {
  const RouteDefinition* definition = table.find(request.route());
  if (!definition) throw UnknownRouteError(QStringLiteral("Unknown route \"%1\"").arg(request.name()).toStdString());
  RouteEntry entry{id, request.route(), request.args(), request.pathParameters(), definition->traits};
  if (request.hasArgs()) {
    // The record must be of exactly the type the route declares. The message keeps only the text
    // before the first brace, so the argument values stay out of it.
    if (!definition->args || request.args().type() != definition->args->type)
      throw UnknownRouteError(QStringLiteral("%1 does not take %2")
                                  .arg(request.name(), request.args().text().section(QLatin1Char('{'), 0, 0))
                                  .toStdString());
    // Arguments that were given win: missingArgs is not looked at, and path parameters are only
    // passed along.
    return entry;
  }
  switch (definition->missingArgs) {
    case MissingArgs::NotTaken:
      break;
    case MissingArgs::UseDefaults:
      entry.args = definition->args->defaults();
      break;
    case MissingArgs::Fail:
      // Thrown while the entry is being built, before the guards run or the stack changes.
      throw MissingRouteArgumentsError(request.route());
    case MissingArgs::ReadPathParameter: {
      const QString parameter = QString::fromLatin1(definition->args->pathParameter);
      // The parameter is read as text, so a number 42 arrives as "42". One that is absent or has
      // no text form becomes an empty string and is treated as missing.
      const QString value = request.pathParameters().value(parameter).toString();
      if (value.isEmpty()) throw MissingPathParameterError(request.route(), parameter);
      entry.args = definition->args->fromPathParameter(value);
      break;
    }
  }
  return entry;
}

}  // namespace oklavo
