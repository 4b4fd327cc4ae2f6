#pragma once
// Argument records of the routes that take arguments. Every record has value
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
#include <tuple>
#include <type_traits>
#include <utility>

namespace oklavo {

// The routes of the application router, in the order of its table.
enum class RouteName {
  HomeRoute,
  LoginRoute,
  SplashRoute,
  PointOfSaleLoginRoute,
  PosWaitingRoute,
  SalesRoute,
  BarcodeScannerRoute,
  BasketRoute,
  ReceiptParkRoute,
  CustomersRoute,
  CustomerDetailRoute,
  AddCustomerRoute,
  TransactionRoute,
  TransactionDetailRoute,
  InvoiceRoute,
  TabletPaymentRouteRoute,
  DashboardRoute,
  WidgetDetailRoute,
  TablePlanRoute,
  ReservationRoute,
  ScaleSettingsRoute,
  ScalePluListRoute,
  PairingScanRoute,
};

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

struct SalesRouteArgs {
  static constexpr RouteName kRoute = RouteName::SalesRoute;
  static constexpr const char* kTypeName = "SalesRouteArgs";
  static constexpr std::array<const char*, 2> kFieldNames{"key", "initialSearchQuery"};
  static constexpr std::array<const char*, 0> kRequiredFields{};

  std::optional<QString> key;
  // Search text placed in the product search when the sales screen opens.
  std::optional<QString> initialSearchQuery;

  auto fields() const { return std::tie(key, initialSearchQuery); }
  auto fields() { return std::tie(key, initialSearchQuery); }
  bool operator==(const SalesRouteArgs&) const = default;
};

struct BarcodeScannerRouteArgs {
  static constexpr RouteName kRoute = RouteName::BarcodeScannerRoute;
  static constexpr const char* kTypeName = "BarcodeScannerRouteArgs";
  static constexpr std::array<const char*, 2> kFieldNames{"key", "returnBarcodeOnly"};
  static constexpr std::array<const char*, 0> kRequiredFields{};

  std::optional<QString> key;
  // The scanner only hands the scanned code back to its caller.
  bool returnBarcodeOnly = false;

  auto fields() const { return std::tie(key, returnBarcodeOnly); }
  auto fields() { return std::tie(key, returnBarcodeOnly); }
  bool operator==(const BarcodeScannerRouteArgs&) const = default;
};

struct BasketRouteArgs {
  static constexpr RouteName kRoute = RouteName::BasketRoute;
  static constexpr const char* kTypeName = "BasketRouteArgs";
  static constexpr std::array<const char*, 7> kFieldNames{
      "key",           "showCheckoutButton",    "initialBasketStatus", "onProductEdit",
      "onDiscountRequested", "autoNavigateToPayment", "handlesSystemBack"};
  static constexpr std::array<const char*, 0> kRequiredFields{};

  std::optional<QString> key;
  bool showCheckoutButton = true;
  // Wire code of the basket's server status (active = 0 ... draftSale = 6).
  std::optional<int> initialBasketStatus;
  // Called with the basket line the cashier wants to edit.
  RouteCallback<void(const QVariant& basketLine)> onProductEdit;
  RouteCallback<void()> onDiscountRequested;
  bool autoNavigateToPayment = false;
  bool handlesSystemBack = true;

  auto fields() const {
    return std::tie(key, showCheckoutButton, initialBasketStatus, onProductEdit,
                    onDiscountRequested, autoNavigateToPayment, handlesSystemBack);
  }
  auto fields() {
    return std::tie(key, showCheckoutButton, initialBasketStatus, onProductEdit,
                    onDiscountRequested, autoNavigateToPayment, handlesSystemBack);
  }
  bool operator==(const BasketRouteArgs&) const = default;
};

struct ReceiptParkRouteArgs {
  static constexpr RouteName kRoute = RouteName::ReceiptParkRoute;
  static constexpr const char* kTypeName = "ReceiptParkRouteArgs";
  static constexpr std::array<const char*, 3> kFieldNames{"key", "hideAppBar",
                                                          "onBasketActivated"};
  static constexpr std::array<const char*, 0> kRequiredFields{};

  std::optional<QString> key;
  bool hideAppBar = false;
  // Called after a parked receipt became the active basket.
  RouteCallback<void()> onBasketActivated;

  auto fields() const { return std::tie(key, hideAppBar, onBasketActivated); }
  auto fields() { return std::tie(key, hideAppBar, onBasketActivated); }
  bool operator==(const ReceiptParkRouteArgs&) const = default;
};

struct CustomerDetailRouteArgs {
  static constexpr RouteName kRoute = RouteName::CustomerDetailRoute;
  static constexpr const char* kTypeName = "CustomerDetailRouteArgs";
  static constexpr std::array<const char*, 2> kFieldNames{"customerId", "key"};
  static constexpr std::array<const char*, 1> kRequiredFields{"customerId"};

  QString customerId;
  std::optional<QString> key;

  auto fields() const { return std::tie(customerId, key); }
  auto fields() { return std::tie(customerId, key); }
  bool operator==(const CustomerDetailRouteArgs&) const = default;
};

struct AddCustomerRouteArgs {
  static constexpr RouteName kRoute = RouteName::AddCustomerRoute;
  static constexpr const char* kTypeName = "AddCustomerRouteArgs";
  static constexpr std::array<const char*, 5> kFieldNames{
      "customer", "skipStateProvider", "isDialog", "requireMandatoryBillingFields", "key"};
  static constexpr std::array<const char*, 0> kRequiredFields{};

  // The customer detail to edit; an invalid value means a new customer.
  QVariant customer;
  // When false the screen sets up its own state holder.
  bool skipStateProvider = false;
  bool isDialog = false;
  bool requireMandatoryBillingFields = false;
  std::optional<QString> key;

  auto fields() const {
    return std::tie(customer, skipStateProvider, isDialog, requireMandatoryBillingFields, key);
  }
  auto fields() {
    return std::tie(customer, skipStateProvider, isDialog, requireMandatoryBillingFields, key);
  }
  bool operator==(const AddCustomerRouteArgs&) const = default;
};

struct TransactionDetailRouteArgs {
  static constexpr RouteName kRoute = RouteName::TransactionDetailRoute;
  static constexpr const char* kTypeName = "TransactionDetailRouteArgs";
  static constexpr std::array<const char*, 4> kFieldNames{"transactionId", "key", "activityType",
                                                          "activityStatus"};
  static constexpr std::array<const char*, 2> kRequiredFields{"transactionId", "activityType"};

  QString transactionId;
  std::optional<QString> key;
  int activityType = 0;
  std::optional<int> activityStatus;

  auto fields() const { return std::tie(transactionId, key, activityType, activityStatus); }
  auto fields() { return std::tie(transactionId, key, activityType, activityStatus); }
  bool operator==(const TransactionDetailRouteArgs&) const = default;
};

struct InvoiceRouteArgs {
  static constexpr RouteName kRoute = RouteName::InvoiceRoute;
  static constexpr const char* kTypeName = "InvoiceRouteArgs";
  static constexpr std::array<const char*, 2> kFieldNames{"invoiceUrl", "key"};
  static constexpr std::array<const char*, 1> kRequiredFields{"invoiceUrl"};

  // The document address to show.
  QString invoiceUrl;
  std::optional<QString> key;

  auto fields() const { return std::tie(invoiceUrl, key); }
  auto fields() { return std::tie(invoiceUrl, key); }
  bool operator==(const InvoiceRouteArgs&) const = default;
};

struct WidgetDetailRouteArgs {
  static constexpr RouteName kRoute = RouteName::WidgetDetailRoute;
  static constexpr const char* kTypeName = "WidgetDetailRouteArgs";
  static constexpr std::array<const char*, 7> kFieldNames{
      "widgetId", "itemKey", "period", "startDate", "endDate", "periodLabel", "key"};
  static constexpr std::array<const char*, 3> kRequiredFields{"widgetId", "itemKey",
                                                              "periodLabel"};

  QString widgetId;
  QString itemKey;
  // None when a date range is given.
  std::optional<int> period;
  std::optional<QDateTime> startDate;
  std::optional<QDateTime> endDate;
  QString periodLabel;
  std::optional<QString> key;

  auto fields() const {
    return std::tie(widgetId, itemKey, period, startDate, endDate, periodLabel, key);
  }
  auto fields() { return std::tie(widgetId, itemKey, period, startDate, endDate, periodLabel, key); }
  bool operator==(const WidgetDetailRouteArgs&) const = default;
};

template <typename T>
concept RouteArgsRecord = requires(const T& args) {
  { T::kRoute } -> std::convertible_to<RouteName>;
  { T::kTypeName } -> std::convertible_to<const char*>;
  args.fields();
};

// ---------------------------------------------------------------- field helpers
namespace route_args_detail {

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
                  QString::fromLatin1(A::kFieldNames[index]) + QStringLiteral(": ") +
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
               if (value.isValid()) map.insert(QString::fromLatin1(A::kFieldNames[index]), value);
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
  for (const char* required : A::kRequiredFields) {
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
               const QString name = QString::fromLatin1(A::kFieldNames[index]);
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

}  // namespace oklavo
