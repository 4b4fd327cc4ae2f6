#pragma once
// Argument records of the routes that take arguments (each declared by the
// feature that owns the route, next to its name). Every record has value
// equality over all its fields, a hash that is the exclusive-or of its
// fields' hashes and a text form "Name{field: value, ...}" in field order.
//
// Callbacks are held in `RouteCallback`, which compares by identity: two
// records are equal only when they carry the same callback object (copies of
// a record share it), as closures compare in the screens that hand them over.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <array>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "core/router/route_name.h"

namespace oklavo {

template <typename Signature>
class RouteCallback;

// A callback carried in route arguments; empty means none.
template <typename R, typename... A>
class RouteCallback<R(A...)> {
 public:
  RouteCallback() = default;
  template <typename F>
    requires(!std::same_as<std::decay_t<F>, RouteCallback> && std::is_invocable_r_v<R, F, A...>)
  RouteCallback(F function)  // NOLINT: implicit on purpose, like a closure parameter
      : function_(std::make_shared<const std::function<R(A...)>>(std::move(function))) {}

  explicit operator bool() const { return function_ != nullptr; }
  R operator()(A... arguments) const { return (*function_)(std::forward<A>(arguments)...); }
  bool operator==(const RouteCallback& other) const { return function_ == other.function_; }
  const void* identity() const { return function_.get(); }

 private:
  std::shared_ptr<const std::function<R(A...)>> function_;
};

// Declares what every argument record has besides its route, its required
// fields (`kRequiredFields`, left out when none is) and the fields
// themselves, from the record's type and its fields in order (the order of
// the text form):
//   kTypeName    the type's name;
//   kFieldNames  the fields' names, as the members are named;
//   fields()     the fields tied, to read (const) and to write;
//   operator==   equality over all fields.
// For example:
//   struct InvoiceRouteArgs {
//     static constexpr RouteName kRoute = kInvoiceRoute;
//     static constexpr std::array<const char*, 1> kRequiredFields{"invoiceUrl"};
//     QString invoiceUrl;
//     std::optional<QString> key;
//     OKLAVO_ROUTE_ARGS_FIELDS(InvoiceRouteArgs, invoiceUrl, key);
//   };
#define OKLAVO_ROUTE_ARGS_FIELDS(Type, ...)                                                     \
  static constexpr const char* kTypeName = #Type;                                               \
  static constexpr auto kFieldNames =                                                           \
      ::oklavo::route_args_detail::fieldNames<::oklavo::route_args_detail::fieldCount(          \
          #__VA_ARGS__)>(#__VA_ARGS__);                                                         \
  auto fields() const { return std::tie(__VA_ARGS__); }                                         \
  auto fields() { return std::tie(__VA_ARGS__); }                                               \
  bool operator==(const Type&) const = default

template <typename T>
concept RouteArgsRecord = requires(const T& args) {
  { T::kRoute } -> std::convertible_to<RouteName>;
  { T::kTypeName } -> std::convertible_to<const char*>;
  args.fields();
};

// ---------------------------------------------------------------- field helpers
namespace route_args_detail {

// The number of names in a field list spelled "a, b, c" (as the preprocessor
// spells a macro's arguments).
constexpr size_t fieldCount(std::string_view list) {
  size_t count = 1;
  for (char c : list) count += c == ',';
  return count;
}

// The names of such a field list, in order, without the spaces around them.
template <size_t N>
constexpr std::array<std::string_view, N> fieldNames(std::string_view list) {
  std::array<std::string_view, N> names{};
  for (size_t i = 0; i < N; ++i) {
    const size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    names[i] = name;
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return names;
}

inline QString nameText(std::string_view name) {
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// The names of the fields a record requires; none when it declares none.
template <typename A>
constexpr auto requiredFields() {
  if constexpr (requires { A::kRequiredFields; })
    return A::kRequiredFields;
  else
    return std::array<const char*, 0>{};
}

QString valueText(const QString& value);
QString valueText(bool value);
QString valueText(int value);
QString valueText(const QDateTime& value);
QString valueText(const QVariant& value);
template <typename T>
QString valueText(const std::optional<T>& value) {
  return value ? valueText(*value) : QStringLiteral("null");
}
template <typename S>
QString valueText(const RouteCallback<S>& value) {
  return value ? QStringLiteral("Closure") : QStringLiteral("null");
}

size_t valueHash(const QString& value);
size_t valueHash(bool value);
size_t valueHash(int value);
size_t valueHash(const QDateTime& value);
size_t valueHash(const QVariant& value);
template <typename T>
size_t valueHash(const std::optional<T>& value) {
  return value ? valueHash(*value) : 0;
}
template <typename S>
size_t valueHash(const RouteCallback<S>& value) {
  return std::hash<const void*>{}(value.identity());
}

// Conversion to the plain values QML sees; callbacks and absent values give
// an invalid variant (left out of the map).
QVariant toVariant(const QString& value);
QVariant toVariant(bool value);
QVariant toVariant(int value);
QVariant toVariant(const QDateTime& value);
QVariant toVariant(const QVariant& value);
template <typename T>
QVariant toVariant(const std::optional<T>& value) {
  return value ? toVariant(*value) : QVariant();
}
template <typename S>
QVariant toVariant(const RouteCallback<S>&) {
  return {};
}

// Reads a value given from QML; false when it cannot be read as the type.
bool fromVariant(const QVariant& in, QString& out);
bool fromVariant(const QVariant& in, bool& out);
bool fromVariant(const QVariant& in, int& out);
bool fromVariant(const QVariant& in, QDateTime& out);
bool fromVariant(const QVariant& in, QVariant& out);
template <typename T>
bool fromVariant(const QVariant& in, std::optional<T>& out) {
  if (!in.isValid() || in.isNull()) {
    out.reset();
    return true;
  }
  T value{};
  if (!fromVariant(in, value)) return false;
  out = std::move(value);
  return true;
}
template <typename S>
bool fromVariant(const QVariant&, RouteCallback<S>&) {
  return false;  // callbacks cannot come from QML
}

}  // namespace route_args_detail

// "InvoiceRouteArgs{invoiceUrl: https://..., key: null}".
template <RouteArgsRecord A>
QString routeArgsText(const A& args) {
  QString text = QString::fromLatin1(A::kTypeName) + QLatin1Char('{');
  size_t index = 0;
  std::apply(
      [&](const auto&... field) {
        ((text += (index ? QStringLiteral(", ") : QString()) +
                  route_args_detail::nameText(A::kFieldNames[index]) + QStringLiteral(": ") +
                  route_args_detail::valueText(field),
          ++index),
         ...);
      },
      args.fields());
  return text + QLatin1Char('}');
}

// Exclusive-or of the fields' hashes.
template <RouteArgsRecord A>
size_t qHash(const A& args, size_t seed = 0) {
  size_t hash = 0;
  std::apply([&](const auto&... field) { ((hash ^= route_args_detail::valueHash(field)), ...); },
             args.fields());
  return hash ^ seed;
}

// The fields as a map for QML, by field name; absent values and callbacks are left out.
template <RouteArgsRecord A>
QVariantMap routeArgsToMap(const A& args) {
  QVariantMap map;
  size_t index = 0;
  std::apply(
      [&](const auto&... field) {
        ((
             [&] {
               const QVariant value = route_args_detail::toVariant(field);
               if (value.isValid())
                 map.insert(route_args_detail::nameText(A::kFieldNames[index]), value);
             }(),
             ++index),
         ...);
      },
      args.fields());
  return map;
}

// Builds a record from a map given by QML. Fields not in the map keep their
// defaults. Fails (returns none, `error` says why) when a required field is
// missing or a value has the wrong type.
template <RouteArgsRecord A>
std::optional<A> routeArgsFromMap(const QVariantMap& map, QString* error = nullptr) {
  for (const char* required : route_args_detail::requiredFields<A>()) {
    if (!map.contains(QString::fromLatin1(required))) {
      if (error) *error = QStringLiteral("%1.%2 is required").arg(A::kTypeName, required);
      return std::nullopt;
    }
  }
  A args{};
  bool ok = true;
  size_t index = 0;
  std::apply(
      [&](auto&... field) {
        ((
             [&] {
               const QString name = route_args_detail::nameText(A::kFieldNames[index]);
               if (ok && map.contains(name) && !route_args_detail::fromVariant(map[name], field)) {
                 ok = false;
                 if (error) *error = QStringLiteral("%1.%2 cannot be read").arg(A::kTypeName, name);
               }
             }(),
             ++index),
         ...);
      },
      args.fields());
  if (!ok) return std::nullopt;
  return args;
}

// The arguments of a route: one record of any route, or none. Copies share
// the record; equality is that of the records (none equals none).
class RouteArgs {
 public:
  RouteArgs() = default;
  template <RouteArgsRecord A>
  RouteArgs(A record)  // NOLINT: implicit on purpose, like the record itself
      : held_(std::make_shared<const Held<A>>(std::move(record))) {}

  bool empty() const { return !held_; }
  // The route the record belongs to; empty without a record.
  RouteName route() const { return held_ ? held_->route() : RouteName(); }
  // The type of the record; null without a record.
  const std::type_info* type() const { return held_ ? &held_->type() : nullptr; }
  // The record when it is an `A`, else null.
  template <RouteArgsRecord A>
  const A* get() const {
    if (!held_ || held_->type() != typeid(A)) return nullptr;
    return &static_cast<const Held<A>&>(*held_).record;
  }
  // The fields as a map for QML (routeArgsToMap); empty without a record.
  QVariantMap toMap() const { return held_ ? held_->toMap() : QVariantMap(); }
  // The text form (routeArgsText); "null" without a record.
  QString text() const { return held_ ? held_->text() : QStringLiteral("null"); }

  bool operator==(const RouteArgs& other) const {
    if (held_ == other.held_) return true;
    if (!held_ || !other.held_) return false;
    return held_->equals(*other.held_);
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual const std::type_info& type() const = 0;
    virtual RouteName route() const = 0;
    virtual bool equals(const Base& other) const = 0;
    virtual QVariantMap toMap() const = 0;
    virtual QString text() const = 0;
  };
  template <typename A>
  struct Held final : Base {
    explicit Held(A value) : record(std::move(value)) {}
    const std::type_info& type() const override { return typeid(A); }
    RouteName route() const override { return A::kRoute; }
    bool equals(const Base& other) const override {
      return other.type() == typeid(A) && static_cast<const Held&>(other).record == record;
    }
    QVariantMap toMap() const override { return routeArgsToMap(record); }
    QString text() const override { return routeArgsText(record); }
    A record;
  };

  std::shared_ptr<const Base> held_;
};

}  // namespace oklavo
