/*
 * Holds the state of the collection and payment form and applies its rules to what the cashier
 * enters. The setters filter their input and report through the one `changed` signal that the
 * bound properties share. A press goes through the primary button's check to submit(), which hands
 * a snapshot to the submission port and asks for closing if the port says so. Both coroutines keep
 * a weak reference to alive_ and test it after their await, because the form may be destroyed in
 * between. closed_ lets closeRequested go out once at most, from a submission or from cancel().
 */
#include "feature/collection/view/collection_form_model.h"

#include <QLocale>

#include "core/diagnostics/log_categories.h"
#include "core/utils/exception_text.h"
#include "core/utils/formatters.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "l10n/collection_texts_tr.h"

namespace oklavo {

namespace texts = collection_texts;
using collection::FinancialAccountItem;
using collection::PaymentMethod;
using collection::ReceiptTransactionType;

CollectionFormModel::CollectionFormModel(collection::CollectionFormArgs args, collection::CollectionFormPorts ports,
                                         QObject* parent)
    : QObject(parent), args_(std::move(args)), ports_(std::move(ports)) {
  collectionType_ = collection::initialCollectionType(args_);
  selectedDate_ = clockOr(ports_.clock).now();
  // A preset amount is also a fixed one: amountEditable() is false whenever the arguments carry
  // it, so setAmountText() leaves this text alone.
  if (args_.collectionAmount) amountText_ = formatLiraAmount(*args_.collectionAmount);
  if (args_.collectionDescription) description_ = *args_.collectionDescription;
}

CollectionFormModel::~CollectionFormModel() = default;

QVariantMap CollectionFormModel::labels() {
  return {{QStringLiteral("close"), texts::close()},
          {QStringLiteral("cash"), texts::methodCash()},
          {QStringLiteral("card"), texts::methodCard()},
          {QStringLiteral("eft"), texts::methodEft()},
          {QStringLiteral("advance"), texts::typeAdvance()},
          {QStringLiteral("invoice"), texts::typeInvoice()},
          {QStringLiteral("account"), texts::accountLabel()},
          {QStringLiteral("date"), texts::dateLabel()},
          {QStringLiteral("dateHint"), texts::dateHint()},
          {QStringLiteral("amount"), texts::amountLabel()},
          {QStringLiteral("amountHint"), texts::amountHint()},
          {QStringLiteral("description"), texts::descriptionLabel()},
          {QStringLiteral("descriptionHint"), texts::descriptionHint()},
          {QStringLiteral("cancel"), texts::cancel()},
          {QStringLiteral("pickAccount"), texts::pickAccount()},
          {QStringLiteral("accountSearchHint"), texts::accountSearchHint()},
          {QStringLiteral("noMatchingAccount"), texts::noMatchingAccount()},
          {QStringLiteral("accountsFailed"), texts::accountsFailed()},
          {QStringLiteral("accountsFailedPrefix"), texts::accountsFailedPrefix()},
          {QStringLiteral("currency"), QStringLiteral("₺")}};
}

QString CollectionFormModel::title() const {
  return paymentMode() ? texts::titlePayment() : texts::titleCollection();
}

void CollectionFormModel::start() {
  // Later calls do nothing, even after a failed load; loadAccounts() itself can be called to read
  // the accounts again.
  if (started_) return;
  started_ = true;
  unawaited(loadAccounts());
}

QCoro::Task<void> CollectionFormModel::loadAccounts() {
  std::weak_ptr<int> alive = alive_;
  accountsLoading_ = true;
  accountsError_.clear();
  Q_EMIT changed();
  std::vector<FinancialAccountItem> accounts;
  QString failure;
  try {
    // Thrown inside the try so that an unset port ends like a failed request, with its text in
    // accountsError_.
    if (!ports_.listAccounts) throw std::runtime_error("financial accounts are not available");
    // A collection asks only for type 1, the cash registers; a payment sends no type and so sets
    // no limit.
    const std::optional<int> type = paymentMode() ? std::nullopt : std::optional<int>(1);
    accounts = co_await ports_.listAccounts(type);
  } catch (...) {
    failure = exceptionText(std::current_exception());
    // An empty `failure` means success below, so an exception without text needs the standard one.
    // Otherwise it would pass for a till without accounts.
    if (failure.isEmpty()) failure = texts::accountsFailed();
  }
  // Has to come before any member is touched: after the await `this` may no longer exist.
  if (alive.expired()) co_return;
  if (!failure.isEmpty()) {
    ProjectLogger::error(lcPayments(), QStringLiteral("Financial account list failed: ") + failure.left(200));
    accounts_.clear();
    accountsLoading_ = false;
    accountsError_ = failure;
    Q_EMIT changed();
    co_return;
  }
  accounts_ = std::move(accounts);
  accountsLoading_ = false;
  // Preselects the first account only while none is chosen, so loading again does not replace the
  // cashier's pick.
  if (!accounts_.empty() && !selectedAccountId_) selectedAccountId_ = accounts_.front().id;
  Q_EMIT changed();
}

void CollectionFormModel::setMethod(int method) {
  // The range is checked before the cast because the property takes any int. In payment mode the
  // method stays at its initial cash.
  if (paymentMode() || method < 0 || method > 2 || method == int(method_)) return;
  method_ = PaymentMethod(method);
  Q_EMIT changed();
}

void CollectionFormModel::setCollectionType(int type) {
  const auto value = collectionTypeFromWire(type);
  if (paymentMode() || !value || *value == collectionType_) return;
  collectionType_ = *value;
  Q_EMIT changed();
}

void CollectionFormModel::setAmountText(const QString& text) {
  if (!amountEditable() || text == amountText_) return;
  // Only what the amount field takes: digits and the separators.
  QString kept;
  for (const QChar c : text) {
    // U+066B and U+066C are the Arabic decimal and thousands separators. Everything else is
    // dropped, so "1.250,50 TL" is kept as "1.250,50"; reading it as a number is left to the
    // submission.
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char(',') ||
        c == QChar(0x066B) || c == QChar(0x066C)) {
      kept.append(c);
    }
  }
  amountText_ = kept;
  Q_EMIT changed();
}

void CollectionFormModel::setDescription(const QString& text) {
  if (text == description_) return;
  description_ = text;
  Q_EMIT changed();
}

void CollectionFormModel::setSelectedDate(const QDate& date) {
  if (!date.isValid() || date == selectedDate_.date()) return;
  // Only the day changes. The time stays the one taken when the form was made: opened at 14:05, a
  // form moved to yesterday says yesterday 14:05.
  selectedDate_ = QDateTime(date, selectedDate_.time());
  Q_EMIT changed();
}

QString CollectionFormModel::dateText() const {
  return QLocale(QLocale::Turkish, QLocale::Turkey).toString(selectedDate_.date(), QStringLiteral("d MMMM yyyy"));
}

QString CollectionFormModel::accountFieldText() const {
  if (accounts_.empty()) return texts::noAccount();
  for (const FinancialAccountItem& account : accounts_) {
    if (selectedAccountId_ && account.id == *selectedAccountId_) return account.currency + QStringLiteral(" - ") + account.name;
  }
  return texts::pickAccount();
}

void CollectionFormModel::setAccountSearch(const QString& text) {
  if (text == accountSearch_) return;
  accountSearch_ = text;
  Q_EMIT changed();
}

QVariantList CollectionFormModel::visibleAccounts() const {
  const QString term = accountSearch_.trimmed().toLower();
  QVariantList out;
  for (const FinancialAccountItem& account : accounts_) {
    // A term matches anywhere in the name or the currency, ignoring case; a blank one keeps every
    // account.
    if (!term.isEmpty() && !account.name.toLower().contains(term) && !account.currency.toLower().contains(term)) continue;
    out.append(QVariantMap{{QStringLiteral("id"), account.id},
                           {QStringLiteral("name"), account.name},
                           {QStringLiteral("currency"), account.currency},
                           {QStringLiteral("selected"), selectedAccountId_ && *selectedAccountId_ == account.id}});
  }
  return out;
}

void CollectionFormModel::pickAccount(const QString& id) {
  // The id is looked up among the loaded accounts, so an unknown one changes nothing. A pick also
  // clears the search, which brings the whole list back.
  for (const FinancialAccountItem& account : accounts_) {
    if (account.id == id) {
      selectedAccountId_ = id;
      accountSearch_.clear();
      Q_EMIT changed();
      return;
    }
  }
}

bool CollectionFormModel::primaryEnabled() const {
  if (submitting_) return false;
  // The tooltip doubles as the reason for blocking: an empty one means that nothing but a running
  // submission holds the button back.
  return primaryTooltip().isEmpty();
}

QString CollectionFormModel::primaryTooltip() const {
  // An unset port counts as "no". With card chosen, external true and connected false the button
  // is blocked; cash and bank transfer pass in the same situation.
  const bool external = ports_.isExternalDevice && ports_.isExternalDevice();
  const bool connected = ports_.cardChannelConnected && ports_.cardChannelConnected();
  if (method_ == PaymentMethod::creditCard && external && !connected) return texts::cardNeedsDevice();
  return {};
}

collection::CollectionFormSnapshot CollectionFormModel::snapshot() const {
  collection::CollectionFormSnapshot s;
  s.args = args_;
  // A payment is handed over as cash whatever method_ holds. The other fields are copies, so edits
  // made during the submission do not reach it.
  s.method = paymentMode() ? PaymentMethod::cash : method_;
  s.collectionType = collectionType_;
  s.selectedDate = selectedDate_;
  s.selectedAccountId = selectedAccountId_;
  s.accounts = accounts_;
  s.amountText = amountText_;
  s.description = description_;
  return s;
}

void CollectionFormModel::press() {
  if (!primaryEnabled()) return;
  unawaited(submit());
}

QCoro::Task<void> CollectionFormModel::submit() {
  if (submitting_ || closed_ || !ports_.submit) co_return;
  std::weak_ptr<int> alive = alive_;
  // The submission may call this after the form is gone, so the weak reference is tested before
  // any member is read. Repeating the current value emits nothing.
  auto setSubmitting = [this, alive](bool on) {
    if (alive.expired() || submitting_ == on) return;
    submitting_ = on;
    Q_EMIT changed();
  };
  collection::SubmissionEnd end;
  std::exception_ptr failure;
  try {
    collection::CollectionFormSnapshot now = snapshot();
    end = co_await ports_.submit(std::move(now), setSubmitting);
  } catch (...) {
    // Kept for later instead of handled here, so that success and failure both pass the lifetime
    // check and the reset of the busy state.
    failure = std::current_exception();
  }
  if (alive.expired()) co_return;
  // Clears the busy state whatever the submission did, since one that throws may have left it set
  // and the button would stay disabled.
  setSubmitting(false);
  if (failure) {
    ProjectLogger::error(lcPayments(), QStringLiteral("Tahsilat gönderilemedi: ") + exceptionText(failure).left(200));
    // A submission that throws leaves the form open with its entries intact.
    co_return;
  }
  // cancel() may have closed the form while the submission ran; closed_ then keeps a second
  // closeRequested from going out.
  if (end.close && !closed_) {
    closed_ = true;
    Q_EMIT closeRequested(end.result);
  }
}

void CollectionFormModel::cancel() {
  if (closed_) return;
  closed_ = true;
  Q_EMIT closeRequested(false);
}

}  // namespace oklavo

#include "moc_collection_form_model.cpp"
