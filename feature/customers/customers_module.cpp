/*
 * Connects the customer accounts to the application: it registers their services and state
 * holders, declares their two routes and implements the dialogs and checks around a customer's
 * invoice data. The editing paths meet in showEditDialog, which hands the detail to a QML form and
 * waits for its result. The check before a payment only gathers its dependencies here and leaves
 * the decision to the guard. Objects are looked up when a function or creator runs, so
 * registerServices has to come before their first use.
 */
#include "feature/customers/customers_module.h"

#include "feature/customers/public/customer_form.h"

#include <QJsonDocument>
#include <nlohmann/json.hpp>

#include "kit/widgets/dialog_layer.h"
#include "kit/widgets/select_customer_dialog.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/customer/customer_detail_service.h"
#include "core/customer/customers_cubit.h"
#include "core/customer/customers_service.h"
#include "core/customer/selected_customer_cubit.h"
#include "core/diagnostics/log_categories.h"
#include "core/http/http_client.h"
#include "core/http/http_types.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "core/config/error_message_config.h"
#include "feature/customers/cubit/customer_write_cubits.h"
#include "feature/customers/customers_routes.h"
#include "feature/customers/guard/invoice_info_guard.h"
#include "feature/customers/public/invoice_info_check.h"
#include "feature/customers/service/customer_api_services.h"
#include "l10n/customer_texts_tr.h"

namespace oklavo {

namespace {

// The form takes Qt values while the detail serialises to nlohmann JSON, so it travels as JSON
// text between the two. The keys the form sees are those written by toJson().
QVariant detailVariant(const CustomerDetail& detail) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(detail.toJson().dump())).toVariant();
}

// The customer form in a dialog, the billing fields mandatory; true when saved.
QCoro::Task<bool> showEditDialog(CustomerDetail detail, double horizontalInset, bool mandatoryBilling = true) {
  QVariantMap properties;
  properties.insert(QStringLiteral("customer"), detailVariant(detail));
  properties.insert(QStringLiteral("requireMandatoryBillingFields"), mandatoryBilling);
  properties.insert(QStringLiteral("horizontalInset"), horizontalInset);
  const QUrl url(QStringLiteral("qrc:/Oklavo/Feature/Customers/CustomerFormDialog.qml"));
  const QByteArray show("show");
  const QVariant result = co_await DialogLayer::openAndWait(url, std::move(properties), show);
  // An invalid result converts to false, so a form closed without a value counts as not saved.
  co_return result.toBool();
}

class InvoiceInfoEditor final : public CustomerInvoiceInfoEditor {
 public:
  QCoro::Task<bool> editCustomer(QString customerId) override {
    auto details = registeredOrNull<CustomerDetailService>();
    if (!details) co_return false;
    std::optional<CustomerDetail> detail = co_await details->detailOf(std::move(customerId));
    if (!detail) co_return false;
    // The dialog's answer is not used: true means that the form was shown and closed, saved or
    // not. False means that there was no service or no detail. An exception from detailOf passes
    // on to the caller.
    co_await showEditDialog(std::move(*detail), 20);
    co_return true;
  }
};

}  // namespace

namespace invoice_info_check {

QCoro::Task<bool> ensureComplete(std::function<double()> basketTotal, std::function<bool()> mounted, double inset) {
  InvoiceGuardDeps deps;
  // Either look-up may give null, and the guard copes with both. Without the selection it goes by
  // the basket total; without the detail service it lets a sale with a customer through.
  deps.selected = registeredOrNull<SelectedCustomerCubit>();
  deps.details = registeredOrNull<CustomerDetailService>();
  deps.basketTotal = std::move(basketTotal);
  deps.mounted = std::move(mounted);
  // "Uyarı" with one "Tamam"; a tap beside it does not close it.
  deps.showWarning = [](QString message) -> QCoro::Task<void> {
    co_await AppNavigator::alerts().showWarning(std::move(message), customer_texts::ok());
  };
  deps.editDetail = [](CustomerDetail detail, double horizontalInset) -> QCoro::Task<bool> {
    const bool saved = co_await showEditDialog(std::move(detail), horizontalInset);
    co_return saved;
  };
  deps.pickCustomer = []() -> QCoro::Task<std::optional<CustomerModel>> {
    std::optional<CustomerModel> picked = co_await pickCustomerOverWindow();
    co_return picked;
  };
  // An HttpFailure from the detail request is already turned into true inside the guard, so it
  // does not reach the handler below.
  try {
    const bool ok = co_await ensureSelectedCustomerInvoiceInfoComplete(std::move(deps), inset);
    co_return ok;
  } catch (const std::exception& error) {
    // A reply of the wrong shape: the payment does not go ahead on it.
    ProjectLogger::error(lcPayments(), QStringLiteral("InvoiceInfoGuard: okunamayan müşteri detayı: ") +
                                           QString::fromUtf8(error.what()).left(200));
    // The alert is not awaited, so the caller gets its false at once and not only after the alert
    // is closed.
    unawaited(AppNavigator::alerts().showError(ErrorMessageConfig::genericMessage()));
    co_return false;
  }
}

// None means that nothing is missing, but also that it could not be determined: no service, an
// empty id, no detail or a failed request. Callers cannot tell these apart. A returned text names
// at least one missing field.
QCoro::Task<std::optional<QString>> incompleteMessage(QString customerId) {
  auto details = registeredOrNull<CustomerDetailService>();
  if (!details || customerId.isEmpty()) co_return std::nullopt;
  try {
    std::optional<CustomerDetail> detail = co_await details->detailOf(std::move(customerId));
    if (!detail || !InvoiceInfoValidator::isIncomplete(*detail)) co_return std::nullopt;
    co_return InvoiceInfoValidator::warningMessage(*detail);
  } catch (const std::exception& error) {
    ProjectLogger::info(lcPayments(), QStringLiteral("Müşteri detayı alınamadı: ") + QString::fromUtf8(error.what()).left(200));
    co_return std::nullopt;
  }
}

// True only when the form reports a save, unlike InvoiceInfoEditor::editCustomer. A failed fetch
// is logged and becomes false.
QCoro::Task<bool> editInvoiceInfo(QString customerId, double inset) {
  auto details = registeredOrNull<CustomerDetailService>();
  if (!details || customerId.isEmpty()) co_return false;
  // Declared before the try block so that the dialog can run after it; an exception from the
  // dialog is then not logged as a failed detail request.
  std::optional<CustomerDetail> detail;
  try {
    detail = co_await details->detailOf(std::move(customerId));
  } catch (const std::exception& error) {
    ProjectLogger::info(lcPayments(), QStringLiteral("Müşteri detayı alınamadı: ") + QString::fromUtf8(error.what()).left(200));
    co_return false;
  }
  if (!detail) co_return false;
  const bool saved = co_await showEditDialog(std::move(*detail), inset);
  co_return saved;
}

}  // namespace invoice_info_check

namespace customer_form {

QCoro::Task<bool> editInDialog(CustomerDetail detail) {
  // The one caller that passes false: here the billing fields may stay empty, while the other
  // paths keep the default and require them.
  const bool saved = co_await showEditDialog(std::move(detail), 40, false);
  co_return saved;
}

}  // namespace customer_form

namespace customers_module {

// Each creator resolves its own dependencies when it runs, so a type may be used by a line above
// its registration. The HTTP client comes from elsewhere and must be registered before the first
// creator that needs it runs.
void registerServices(Locator& l) {
  l.registerFactory<CustomersService>([] { return std::make_shared<CustomersService>(registered<http::HttpClient>()); });
  l.registerFactory<CustomersCubit>([] { return std::make_shared<CustomersCubit>(registered<CustomersService>()); });
  l.registerLazySingleton<CustomerDetailService>(
      [] { return std::make_shared<CustomerDetailService>(registered<http::HttpClient>()); });
  l.registerLazySingleton<AddCustomerApiService>(
      [] { return std::make_shared<AddCustomerApiService>(registered<http::HttpClient>()); });
  l.registerLazySingleton<UpdateCustomerApiService>(
      [] { return std::make_shared<UpdateCustomerApiService>(registered<http::HttpClient>()); });
  l.registerFactory<GeoLocationApiService>(
      [] { return std::make_shared<GeoLocationApiService>(registered<http::HttpClient>()); });
  // A factory, because the cubit holds the state of one form: a shared instance would carry the
  // error or success of one form into the next.
  l.registerFactory<AddCustomerCubit>([] { return std::make_shared<AddCustomerCubit>(registered<AddCustomerApiService>()); });
  l.registerFactory<UpdateCustomerCubit>(
      [] { return std::make_shared<UpdateCustomerCubit>(registered<UpdateCustomerApiService>()); });
  // Separate instances also keep the search counters apart, so a search in one sheet cannot make
  // another sheet's answer stale.
  l.registerFactory<CitySearchCubit>([] { return std::make_shared<CitySearchCubit>(registered<GeoLocationApiService>()); });
  l.registerFactory<DistrictSearchCubit>(
      [] { return std::make_shared<DistrictSearchCubit>(registered<GeoLocationApiService>()); });
  // Registered under the interface, since InvoiceInfoEditor is local to this file and cannot be
  // named outside it.
  l.registerLazySingleton<CustomerInvoiceInfoEditor>([] { return std::make_shared<InvoiceInfoEditor>(); });
}

}  // namespace customers_module

}  // namespace oklavo

namespace oklavo {

std::vector<ServiceRegistration> CustomersModule::services() const {
  // Only the address of registerServices is handed over; nothing is registered until the receiver
  // calls it.
  return {
      {{171, 5}, QStringLiteral("the customer accounts"), &customers_module::registerServices},
  };
}

std::vector<RouteDefinition> CustomersModule::routes() const {
  RouteDefinition customers = routeShowing(kCustomersRoute, QStringLiteral("qrc:/Oklavo/Feature/Customers/CustomersView.qml"));
  // UseDefaults lets the page open without arguments. The default record holds an invalid
  // customer, which stands for a new one.
  RouteDefinition addCustomer = routeTaking<AddCustomerRouteArgs>(MissingArgs::UseDefaults, QStringLiteral("qrc:/Oklavo/Feature/Customers/AddCustomerView.qml"));
  addCustomer.role = RouteRole::newCustomer;
  return {customers, addCustomer};
}

}  // namespace oklavo
