/*
 * Turns the account card's cubit state into strings, maps and lists for QML, and turns taps into
 * loads, dialogs and navigation. start() or a new customer id asks the cubit to load; its
 * stateChanged signal runs onState(), which keeps the page numbers and the last result and emits
 * changed(), so QML reads the getters again. The getters compute their values from the cubit's
 * current state on each read. Dialogs and the edit page run in coroutines that own copies of their
 * data and check alive_ and shown_ after waiting, because the screen may be gone by then.
 */
#include "feature/customer_detail/view/customer_detail_view_model.h"

#include <QJsonDocument>
#include <nlohmann/json.hpp>

#include "kit/widgets/permission_gate.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "core/customer/selected_customer_cubit.h"
#include "core/enum/transaction_type.h"
#include "core/hub/persistent_hub_service.h"
#include "core/router/app_router.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/till_link/slave_collection_gateway.h"
#include "core/utils/date_time_helper.h"
#include "core/utils/formatters.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "feature/customer_detail/public/account_card_dialogs.h"
#include "feature/customers/customers_routes.h"
#include "feature/customers/public/customer_form.h"
#include "feature/sales/sales_routes.h"
#include "l10n/customer_detail_texts_tr.h"

namespace oklavo {

namespace {

namespace t = texts::customer_detail;

const QString kWriteCustomer = QStringLiteral("AccountingModule.Customer.WriteCustomer");
const QString kWriteSupplier = QStringLiteral("AccountingModule.Supplier.WriteSupplier");

// A missing type, or one that maps to no known kind, gets the general transaction text, so the
// column is not left blank.
QString typeLabelOf(const std::optional<TransactionTypeDto>& type) {
  if (type) {
    if (const auto kind = type->transactionType()) return label(*kind);
  }
  return t::transaction();
}

QString iconOf(const std::optional<TransactionTypeDto>& type) {
  // A missing type and a type without an id both become -1, which matches no case and ends in the
  // empty icon path.
  switch (type ? type->id.value_or(-1) : -1) {
    case 1: return QStringLiteral("assets/icons/basic_credit_card.svg");
    case 2: return QStringLiteral("assets/icons/ic_collection.svg");
    case 3: return QStringLiteral("assets/icons/ic_transaction_minus.svg");
    case 8: return QStringLiteral("assets/icons/ic_wallet.svg");
  }
  return QString();
}

QString paymentTypeName(const std::optional<int>& type) {
  static const char* names[] = {"Nakit", "Kredi Kartı", "Yemek Kartı", "Cari Hesap", "Parçalı Ödeme", "Havale/EFT",
                                "Link Ödeme"};
  // The bound 6 belongs to the seven names above and has to change with them: type 1 gives "Kredi
  // Kartı", while 7, a negative number or none gives the unknown-payment text. The names hold
  // Turkish letters, hence fromUtf8.
  if (type && *type >= 0 && *type <= 6) return QString::fromUtf8(names[*type]);
  return t::unknownPayment();
}

QString currency(double value) {
  // The formatter gets the magnitude and the minus goes before the lira sign, so -5 becomes "-₺"
  // followed by the text for 5.
  return value < 0 ? QStringLiteral("-₺") + formatLiraAmount(-value) : QStringLiteral("₺") + formatLiraAmount(value);
}

// A missing balance or a balance without a value counts as not negative.
bool negative(const std::optional<BalanceInfo>& b) { return b && b->value && *b->value < 0; }

QString textOrDash(const std::optional<QString>& text) {
  return text && !text->isEmpty() ? *text : QStringLiteral("-");
}

}  // namespace

CustomerDetailViewModel::CustomerDetailViewModel(QObject* parent)
    : CustomerDetailViewModel(registeredOrNull<CustomerDetailCubit>(), parent) {}

CustomerDetailViewModel::CustomerDetailViewModel(std::shared_ptr<CustomerDetailCubit> cubit, QObject* parent)
    : QObject(parent), cubit_(std::move(cubit)) {
  // The connection is kept so that teardown() can cut it. The cubit may be null when none is
  // registered, and the getters then report an error state or empty data.
  if (cubit_) connection_ = connect(cubit_.get(), &CubitCore::stateChanged, this, [this] { onState(); });
}

CustomerDetailViewModel::~CustomerDetailViewModel() { teardown(); }

void CustomerDetailViewModel::teardown() {
  // QML may call teardown() before the destructor does; shown_ lets the second call return at
  // once. Clearing it also stops waiting coroutines from reloading, and disconnecting before
  // close() keeps signals sent during closing away from onState().
  if (!shown_) return;
  shown_ = false;
  disconnect(connection_);
  if (cubit_) cubit_->close();
}

void CustomerDetailViewModel::setCustomerId(const QString& id) {
  // Setting the same id again does not trigger another load.
  if (id == customerId_) return;
  customerId_ = id;
  Q_EMIT changed();
  // The page's arguments may arrive after its layout came up.
  if (started_) start(tablet_);
}

void CustomerDetailViewModel::onState() {
  // The cubit is not null here, because the connection to this method is made only when there is
  // one.
  const CustomerDetailState& s = cubit_->state();
  // Only a loaded state replaces the page numbers and the last result; loading and error leave
  // them alone, which lets the tablet keep its header. A result without numbers counts as page 1
  // of 1, and a page number of 0 is raised to 1.
  if (s.isLoaded() && tablet_) {
    currentPage_ = std::max(1, s.data->currentPage.value_or(1));
    totalPages_ = s.data->totalPageCount.value_or(1);
    lastResult_ = s.data;
  } else if (s.isLoaded()) {
    lastResult_ = s.data;
  }
  Q_EMIT changed();
}

QString CustomerDetailViewModel::stateName() const {
  // No cubit reads as an error, and errorText() supplies the matching message, so the page has
  // something to show.
  if (!cubit_) return QStringLiteral("error");
  switch (cubit_->state().kind) {
    case CustomerDetailState::Kind::initial: return QStringLiteral("initial");
    case CustomerDetailState::Kind::loading: return QStringLiteral("loading");
    case CustomerDetailState::Kind::loaded: return QStringLiteral("loaded");
    case CustomerDetailState::Kind::error: return QStringLiteral("error");
  }
  return QString();
}

QString CustomerDetailViewModel::errorText() const {
  if (!cubit_) return t::loadFailed();
  return cubit_->state().kind == CustomerDetailState::Kind::error ? cubit_->state().message : QString();
}

// The pointer reaches into the cubit's state and is good only until that state changes. Callers
// use it at once or copy the party; it must not be held across a co_await.
const CustomerDetail* CustomerDetailViewModel::loadedDetail() const {
  if (!cubit_ || !cubit_->state().isLoaded() || !cubit_->state().data->detail) return nullptr;
  return &*cubit_->state().data->detail;
}

// The loaded party, else (on the tablet) the one of the last page drawn.
const CustomerDetail* CustomerDetailViewModel::shownDetail() const {
  if (const CustomerDetail* d = loadedDetail()) return d;
  if (tablet_ && lastResult_ && lastResult_->detail) return &*lastResult_->detail;
  return nullptr;
}

double CustomerDetailViewModel::balanceValue() const {
  const CustomerDetail* d = loadedDetail();
  // The 0.0 for an unknown balance satisfies both showPay() and showCollect(), so both buttons are
  // offered until a balance is loaded. After that, 80 leaves only collecting and -5 only paying.
  return d && d->balance && d->balance->value ? *d->balance->value : 0.0;
}

bool CustomerDetailViewModel::hasHeader() const { return shownDetail() != nullptr; }

QString CustomerDetailViewModel::partyName() const {
  const CustomerDetail* d = shownDetail();
  if (!d) return QString();
  // An empty name is treated like a missing one and gives way to the commercial title.
  if (d->name && !d->name->isEmpty()) return *d->name;
  return d->commercialTitle.value_or(QString());
}

QString CustomerDetailViewModel::headerBalance(const std::optional<QString>& formatted) {
  if (!formatted) return QStringLiteral("₺0,00");
  // The sign is read from the text, not from the number: mid(1) drops the leading minus so that it
  // can be put before the lira sign. Other texts get a plus, so "0,00" becomes "+₺0,00", while a
  // missing value gives "₺0,00" without one.
  if (formatted->startsWith(QLatin1Char('-'))) return QStringLiteral("-₺") + formatted->mid(1);
  return QStringLiteral("+₺") + *formatted;
}

QString CustomerDetailViewModel::phoneBalance(const std::optional<QString>& formatted) {
  if (!formatted) return QStringLiteral("₺0,00");
  if (formatted->startsWith(QLatin1Char('-'))) return QStringLiteral("- ₺") + formatted->mid(1);
  return QStringLiteral("+ ₺") + *formatted;
}

QString CustomerDetailViewModel::tableAmount(const std::optional<QString>& formatted) {
  if (!formatted) return QStringLiteral("₺0,00");
  if (formatted->startsWith(QLatin1Char('-'))) return QStringLiteral("-₺") + formatted->mid(1);
  return QStringLiteral("₺") + *formatted;
}

QString CustomerDetailViewModel::openAmount(const std::optional<QString>& formatted) {
  if (!formatted) return QStringLiteral("₺0,00");
  if (formatted->startsWith(QLatin1Char('-'))) return QStringLiteral("- ₺") + formatted->mid(1);
  return QStringLiteral("₺") + *formatted;
}

QString CustomerDetailViewModel::breakdownLine(const ReadOnlyList<CustomerPaymentBreakdown>& breakdowns) {
  QStringList parts;
  // A part without an amount is written as zero rather than left out, so the line has as many
  // parts as the list.
  for (const CustomerPaymentBreakdown& b : breakdowns)
    parts << paymentTypeName(b.paymentType) + QLatin1Char(' ') + currency(b.amount.value_or(0));
  return parts.join(QStringLiteral(" + "));
}

QString CustomerDetailViewModel::fullAddress(const CustomerDetail& d) {
  const QString address = d.address.value_or(QString());
  const QString district = d.district ? d.district->name.value_or(QString()) : QString();
  const QString city = d.city ? d.city->name.value_or(QString()) : QString();
  if (address.isEmpty() && district.isEmpty() && city.isEmpty()) return QStringLiteral("-");
  // With both names present this gives "Kadıköy, İstanbul". If one is empty, joining the two
  // simply yields the other, without a stray comma.
  const QString locality = !district.isEmpty() && !city.isEmpty() ? district + QStringLiteral(", ") + city : district + city;
  QStringList lines;
  if (!address.isEmpty()) lines << address;
  // The form stores the street with its district and province after it: an
  // address that already ends with them does not get them again below.
  const QString stored = address.trimmed();
  // For the locality "Kadıköy, İstanbul", the address "Moda Cad. 1, Kadıköy, İstanbul" matches the
  // ending and gets no second line. The ", " in the test keeps a longer word that merely ends in
  // the same letters from matching; the equality covers an address that is nothing but the
  // locality.
  const bool named = stored == locality || stored.endsWith(QStringLiteral(", ") + locality);
  if (!locality.isEmpty() && !named) lines << locality;
  return lines.join(QLatin1Char('\n'));
}

QString CustomerDetailViewModel::taxText(const CustomerDetail& d) {
  const QString office = d.taxInfo ? d.taxInfo->taxOffice.value_or(QString()) : QString();
  const QString number = d.taxInfo ? d.taxInfo->number.value_or(QString()) : QString();
  // The slash appears only between two filled parts; one part stands alone, and none gives a dash.
  if (office.isEmpty() && number.isEmpty()) return QStringLiteral("-");
  if (office.isEmpty()) return number;
  if (number.isEmpty()) return office;
  return office + QStringLiteral(" / ") + number;
}

QVariantMap CustomerDetailViewModel::header() const {
  QVariantMap out;
  const CustomerDetail* d = shownDetail();
  // Without a party the map holds only isCompany, so the page has to check hasHeader before it
  // uses the other keys.
  if (!d) {
    out.insert(QStringLiteral("isCompany"), false);
    return out;
  }
  out.insert(QStringLiteral("name"), partyName());
  out.insert(QStringLiteral("isCompany"), d->personType == 0);
  out.insert(QStringLiteral("email"), textOrDash(d->email));
  out.insert(QStringLiteral("phone"), d->phone ? d->phone->formattedPhoneNumber() : QStringLiteral("-"));
  out.insert(QStringLiteral("address"), fullAddress(*d));
  out.insert(QStringLiteral("taxInfo"), taxText(*d));
  out.insert(QStringLiteral("commercialTitle"), textOrDash(d->commercialTitle));
  const std::optional<QString> formatted = d->balance ? d->balance->formattedValue : std::nullopt;
  out.insert(QStringLiteral("balanceText"), headerBalance(formatted));
  out.insert(QStringLiteral("phoneBalanceText"), phoneBalance(formatted));
  out.insert(QStringLiteral("balanceNegative"), negative(d->balance));
  // Lets the page tell an unknown balance from a real zero, as the text for a missing one is
  // "₺0,00" too.
  out.insert(QStringLiteral("balanceKnown"), d->balance.has_value());
  return out;
}

QVariantList CustomerDetailViewModel::openInvoices() const {
  QVariantList out;
  // Reads the loaded state only, not the tablet's last page, so the lines are empty while a page
  // loads. One row is made per invoice in list order, because collectInvoice() takes the row's
  // index back into the same list.
  const CustomerDetail* d = loadedDetail();
  if (!d || !d->openInvoices) return out;
  const bool hasParty = d->id && !d->id->isEmpty();
  for (const OpenInvoiceItem& i : *d->openInvoices) {
    QVariantMap row;
    QString type;
    if (i.type && i.type->transactionType())
      type = label(*i.type->transactionType());
    else if (i.type && i.type->name)
      type = *i.type->name;
    else
      type = t::transaction();
    // The amount still open goes before the full one: an invoice of 100 with 40 remaining shows
    // 40. collectInvoice() makes the same choice, so the form starts from the amount on the line.
    const std::optional<MoneyDto>& open = i.remainingAmount ? i.remainingAmount : i.amount;
    row.insert(QStringLiteral("typeLabel"), type);
    row.insert(QStringLiteral("amountText"), openAmount(open ? open->formattedValue : std::nullopt));
    row.insert(QStringLiteral("isNegative"), open && open->value.value_or(0) < 0);
    // The transaction date stands in when there is no invoice date.
    row.insert(QStringLiteral("dateText"),
               DateTimeHelper::formatUtcStringToLocalDate(i.invoiceDate ? i.invoiceDate : i.transactionDate));
    row.insert(QStringLiteral("balanceText"), openAmount(i.balance ? i.balance->formattedValue : std::nullopt));
    row.insert(QStringLiteral("invoiceNumber"), i.invoiceNumber.value_or(QString()));
    row.insert(QStringLiteral("hasButton"), hasParty);
    out << row;
  }
  return out;
}

QVariantList CustomerDetailViewModel::rows() const {
  QVariantList out;
  if (!cubit_ || !cubit_->state().isLoaded() || !cubit_->state().data->items) return out;
  // No item is skipped or reordered, since openRow() uses the row's index to find the transaction
  // again.
  for (const CustomerTransaction& r : *cubit_->state().data->items) {
    QVariantMap row;
    row.insert(QStringLiteral("icon"), iconOf(r.type));
    row.insert(QStringLiteral("typeLabel"), typeLabelOf(r.type));
    row.insert(QStringLiteral("description"), textOrDash(r.description));
    row.insert(QStringLiteral("dateText"), DateTimeHelper::formatUtcStringToLocalDate(r.transactionDate));
    row.insert(QStringLiteral("amountText"), tableAmount(r.amount ? r.amount->formattedValue : std::nullopt));
    // A single breakdown gives an empty text; the split is spelled out from two payments on.
    row.insert(QStringLiteral("breakdownText"),
               r.paymentBreakdowns && r.paymentBreakdowns->size() >= 2 ? breakdownLine(*r.paymentBreakdowns) : QString());
    row.insert(QStringLiteral("balanceText"), tableAmount(r.balance ? r.balance->formattedValue : std::nullopt));
    row.insert(QStringLiteral("balanceNegative"), negative(r.balance));
    out << row;
  }
  return out;
}

QVariantList CustomerDetailViewModel::phoneRows() const {
  QVariantList out;
  if (!cubit_ || !cubit_->state().isLoaded() || !cubit_->state().data->items) return out;
  // Keeps the same order as rows(), so openRow() works with an index from either layout.
  for (const CustomerTransaction& r : *cubit_->state().data->items) {
    QVariantMap row;
    row.insert(QStringLiteral("typeLabel"), typeLabelOf(r.type));
    row.insert(QStringLiteral("amountText"), phoneBalance(r.amount ? r.amount->formattedValue : std::nullopt));
    row.insert(QStringLiteral("dateText"), DateTimeHelper::formatUtcStringToLocalDate(r.transactionDate));
    row.insert(QStringLiteral("balanceText"), phoneBalance(r.balance ? r.balance->formattedValue : std::nullopt));
    // The colour follows the sign of the row's amount.
    row.insert(QStringLiteral("balanceNegative"), negative(r.amount));
    row.insert(QStringLiteral("breakdownText"),
               r.paymentBreakdowns && r.paymentBreakdowns->size() > 1 ? breakdownLine(*r.paymentBreakdowns) : QString());
    out << row;
  }
  return out;
}

bool CustomerDetailViewModel::hasMore() const { return cubit_ && cubit_->hasMore(); }

bool CustomerDetailViewModel::collectEnabled() const {
  // The connection matters only to an external device; other clients, and a run with no
  // environment set, may collect at any time.
  if (!AppEnvironment::isSet() || AppEnvironment::current().clientType() != ClientType::ExternalDevice) return true;
  const auto modes = registeredOrNull<SessionModeController>();
  // A linked till collects through its master, while the link is up.
  if (modes && modes->isSlave()) {
    const auto gateway = registeredOrNull<SlaveCollectionGateway>();
    return gateway && gateway->isConnected();
  }
  // An external device that is not a slave depends on its own collection hub; an unregistered hub
  // counts as not connected.
  const auto hub = registeredOrNull<hub::CollectionPersistentHubService>();
  return hub && hub->isConnected();
}

QString CustomerDetailViewModel::collectDisabledHint() { return t::collectNeedsTerminal(); }

void CustomerDetailViewModel::start(bool tablet) {
  tablet_ = tablet;
  // Both flags are stored before the early return. If the id is still empty, setCustomerId() later
  // sees started_ and calls start() again with the right layout.
  started_ = true;
  if (!cubit_ || customerId_.isEmpty()) return;
  if (tablet)
    unawaited(cubit_->loadCustomerDetailPage(customerId_, 1));
  else
    unawaited(cubit_->getCustomerDetail(customerId_));
}

void CustomerDetailViewModel::loadPage(int page) {
  if (!cubit_ || !shown_) return;
  // The page bar moves at once, before the answer arrives; onState() then replaces the number with
  // the one in the result. A request for page 0 loads page 1.
  currentPage_ = std::max(1, page);
  Q_EMIT changed();
  unawaited(cubit_->loadCustomerDetailPage(customerId_, currentPage_));
}

void CustomerDetailViewModel::loadMore() {
  if (cubit_ && shown_) unawaited(cubit_->loadMoreTransactions());
}

void CustomerDetailViewModel::collect(int mode) {
  const bool pay = mode == 1;
  // Paying needs the supplier permission and collecting the customer permission. A mode other than
  // 1 counts as collecting.
  if (!Can::guard(pay ? kWriteSupplier : kWriteCustomer)) return;
  CollectionFormRequest request;
  request.mode = pay ? ReceiptTransactionType::payment : ReceiptTransactionType::collection;
  // Before the first load the form opens with the customer id alone. The party and its invoices
  // are copied, because the form stays open while the cubit's state may change.
  if (const CustomerDetail* d = loadedDetail()) {
    request.customerDetail = *d;
    request.openInvoices = d->openInvoices;
  }
  request.customerId = customerId_;
  unawaited(openForm(std::move(request)));
}

void CustomerDetailViewModel::collectInvoice(int index) {
  const CustomerDetail* d = loadedDetail();
  // The index comes from QML, and the list may have become shorter since the row was drawn. The
  // negative test has to come before the cast, which would turn -1 into a huge number.
  if (!d || !d->openInvoices || index < 0 || size_t(index) >= d->openInvoices->size()) return;
  // Checked again at the tap, since the link may have dropped after QML last read the property.
  if (!collectEnabled()) return;
  if (!Can::guard(kWriteCustomer)) return;
  const OpenInvoiceItem& i = (*d->openInvoices)[size_t(index)];
  CollectionFormRequest request;
  request.mode = ReceiptTransactionType::collection;
  request.customerDetail = *d;
  request.openInvoices = d->openInvoices;
  request.customerId = d->id.value_or(customerId_);
  // The transaction id stands in when the line has no id of its own. An empty string is not passed
  // on as an id.
  const std::optional<QString> id = i.id ? i.id : i.transactionId;
  if (id && !id->isEmpty()) request.transactionIds = QStringList{*id};
  const std::optional<MoneyDto>& open = i.remainingAmount ? i.remainingAmount : i.amount;
  if (open) request.collectionAmount = open->value;
  request.collectionDescription = i.description;
  unawaited(openForm(std::move(request)));
}

QCoro::Task<void> CustomerDetailViewModel::openForm(CollectionFormRequest request) {
  auto dialogs = registeredOrNull<AccountCardDialogs>();
  if (!dialogs) co_return;
  // alive_ holds the only strong reference to its flag, so this weak pointer expires when the view
  // model is destroyed.
  std::weak_ptr<bool> alive = alive_;
  std::optional<bool> recorded;
  // The callers do not wait for this coroutine, so a failure of the form is logged here and
  // treated as nothing recorded.
  try {
    recorded = co_await dialogs->showCollectionForm(std::move(request));
  } catch (const std::exception& e) {
    ProjectLogger::error(QStringLiteral("UserAction[MusteriIslemSec] hata: ") + ProjectLogger::scrub(QString::fromUtf8(e.what())));
    co_return;
  }
  // The expiry test must stay first: after the wait the object may be gone, and reading shown_
  // would then touch freed memory. A cancel, a failure and a dismissal all end here without a
  // reload.
  if (alive.expired() || !shown_ || recorded != true) co_return;
  // Page 1 of 20 after a recorded collection or payment, on both layouts.
  unawaited(cubit_->getCustomerDetail(customerId_));
}

void CustomerDetailViewModel::openRow(int index) {
  if (!cubit_ || !cubit_->state().isLoaded() || !cubit_->state().data->items) return;
  const auto& items = *cubit_->state().data->items;
  if (index < 0 || size_t(index) >= items.size()) return;
  // The coroutine takes the row by value, so its receipt is unaffected if a reload replaces the
  // list meanwhile.
  unawaited(openReceipt(items[size_t(index)]));
}

QCoro::Task<void> CustomerDetailViewModel::openReceipt(CustomerTransaction row) {
  auto dialogs = registeredOrNull<AccountCardDialogs>();
  // The receipt needs a party name, so nothing opens until there is a party to show.
  if (!dialogs || !shownDetail()) co_return;
  std::weak_ptr<bool> alive = alive_;
  const bool deleted = co_await dialogs->showReceipt(partyName(), std::move(row));
  if (alive.expired() || !shown_ || !deleted) co_return;
  reloadAfterChange();
}

// Has no null check for the cubit: both callers come here after shownDetail() gave a party, which
// cannot happen without one. The tablet stays on its current page, while the phone starts its list
// again.
void CustomerDetailViewModel::reloadAfterChange() {
  if (tablet_)
    unawaited(cubit_->loadCustomerDetailPage(customerId_, std::max(1, currentPage_)));
  else
    unawaited(cubit_->getCustomerDetail(customerId_));
}

void CustomerDetailViewModel::edit() {
  if (!Can::guard(kWriteCustomer)) return;
  // On the tablet this may be the party of the last page drawn, so editing still works while
  // another page loads or after a failed load. With nothing to edit, the tablet shows a warning
  // and the phone does nothing.
  const CustomerDetail* d = shownDetail();
  if (!d) {
    if (tablet_) AppNavigator::toasts().showWarningSnackBar(t::detailsMissing());
    return;
  }
  unawaited(editDetail(*d));
}

// Owns its copy of the party, since the cubit may load a new state while the form is open.
QCoro::Task<void> CustomerDetailViewModel::editDetail(CustomerDetail detail) {
  std::weak_ptr<bool> alive = alive_;
  if (tablet_) {
    const bool saved = co_await customer_form::editInDialog(std::move(detail));
    if (alive.expired() || !shown_ || !saved) co_return;
    reloadAfterChange();
    co_return;
  }
  std::shared_ptr<AppRouter> router = AppNavigator::router();
  if (!router) co_return;
  AddCustomerRouteArgs args;
  // The party goes through JSON text because its own JSON type and Qt's differ; the form's route
  // takes the result as a QVariant.
  args.customer = QJsonDocument::fromJson(QByteArray::fromStdString(detail.toJson().dump())).toVariant();
  co_await router->push(AppRoute(std::move(args)));
  if (alive.expired() || !shown_) co_return;
  // The phone reloads whatever the form's result.
  unawaited(cubit_->getCustomerDetail(customerId_));
}

void CustomerDetailViewModel::startSale() {
  try {
    // Without a loaded party the sale still opens, and the customer selected before stays as it
    // was.
    if (const CustomerDetail* d = loadedDetail()) {
      if (auto selected = registeredOrNull<SelectedCustomerCubit>()) {
        CustomerModel model;
        model.id = d->id;
        model.name = d->name;
        if (d->balance) model.balance = BalanceModel{d->balance->value, d->balance->formattedValue};
        model.commercialTitle = d->commercialTitle;
        model.taxInfo = d->taxInfo;
        model.phone = d->phone;
        // The customer is selected before the stack is replaced, so the sales screen finds it when
        // it opens.
        selected->selectCustomer(std::move(model));
      }
    }
    // Replacing the stack removes this screen too, so it comes last and no member is used after
    // it.
    if (std::shared_ptr<AppRouter> router = AppNavigator::router(); router && shown_)
      router->replaceAll({AppRoute(kSalesRoute)});
  } catch (const std::exception& e) {
    ProjectLogger::error(QStringLiteral("UserAction[MusteriIleYeniSatis] hata: ") + ProjectLogger::scrub(QString::fromUtf8(e.what())));
  }
}

}  // namespace oklavo

#include "moc_customer_detail_view_model.cpp"
