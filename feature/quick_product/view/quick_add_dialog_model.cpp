/*
 * Holds the state behind the quick product dialog: the typed texts, their errors, the chosen VAT
 * rate and unit, and whether it has closed. The VAT and unit cubits report through stateChanged
 * and lead to preselect; the creation cubit leads to onCreationState. Setters check the name and
 * price as they change, and submit marks what is missing before handleSubmit builds the input and
 * starts the call. The outcome comes back as a cubit state, and success closes the dialog. The
 * links to the sales catalogue are stored here as well.
 */
#include "feature/quick_product/view/quick_add_dialog_model.h"

#include <QRegularExpression>
#include <cmath>

#include "kit/widgets/permission_gate.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/barcode/barcode_input_dispatcher.h"
#include "core/barcode/barcode_scanner_gateway.h"
#include "core/config/locator.h"
#include "core/diagnostics/log_categories.h"
#include "core/router/app_router.h"
#include "core/router/route_args.h"
#include "feature/barcode_scanner/barcode_scanner_routes.h"
#include "feature/quick_product/public/quick_product_links.h"
#include "l10n/app_localizations.h"
#include "l10n/shared_parts_texts_tr.h"

namespace oklavo {

namespace {

constexpr int kMaxNameLength = 100;
constexpr int kMaxPriceLength = 15;

// The function-local static is built on first use, so set and current work whichever comes first.
// Until set is called both functions are empty, and callers must test them before calling.
QuickProductLinks& links() {
  static QuickProductLinks instance;
  return instance;
}

// The scanner screen in return-barcode-only mode on the root router.
QCoro::Task<std::optional<QString>> scanThroughRouter() {
  const std::shared_ptr<AppRouter> router = AppNavigator::router();
  if (!router) co_return std::nullopt;
  BarcodeScannerRouteArgs args;
  args.returnBarcodeOnly = true;
  const QVariant result = co_await router->push(AppRoute(std::move(args)));
  // A screen left without a result gives an empty string here, which is reported as no barcode.
  const QString code = result.toString();
  if (code.isEmpty()) co_return std::nullopt;
  co_return code;
}

}  // namespace

// Replaces both links at once; a link left empty in the new value is switched off.
void QuickProductLinks::set(QuickProductLinks value) { links() = std::move(value); }
const QuickProductLinks& QuickProductLinks::current() { return links(); }

// Reads a price typed with either a comma or a point as decimal sign. "1.234,50" and "1,234.50"
// both give 1234.5, and "12,5" gives 12.5. Gives none for empty text, signs, exponents or more
// than two decimals.
std::optional<double> parseFlexibleDecimal(const QString& text) {
  QString s = text.trimmed();
  s.remove(QStringLiteral("₺"));
  s.remove(u' ');
  // The Arabic decimal and thousands separators become a point and a comma first, so the rules
  // below deal with two signs only.
  s.replace(QChar(0x066B), u'.');
  s.replace(QChar(0x066C), u',');
  if (s.isEmpty()) return std::nullopt;
  const bool comma = s.contains(u',');
  const bool point = s.contains(u'.');
  if (comma && point) {
    // With both signs present, the one that comes last is the decimal sign and the other is
    // dropped as grouping. In "1.234,50" the comma is last, so the points go and the comma becomes
    // a point.
    const QChar decimal = s.lastIndexOf(u',') > s.lastIndexOf(u'.') ? QChar(u',') : QChar(u'.');
    const QChar thousands = decimal == u',' ? QChar(u'.') : QChar(u',');
    s.remove(thousands);
    s.replace(decimal, u'.');
  } else {
    // A single kind of sign is taken as decimal, never as grouping. "1,234,567" becomes
    // "1.234.567" and fails the pattern below.
    s.replace(u',', u'.');
  }
  static const QRegularExpression number(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
  if (!number.match(s).hasMatch()) return std::nullopt;
  const qsizetype dot = s.indexOf(u'.');
  // For "1.234" the size is 5 and the dot is at 1, so 5 - 1 - 1 = 3 decimals and the text is
  // refused. This keeps a grouped thousand from being read as a little over one.
  if (dot >= 0 && s.size() - dot - 1 > 2) return std::nullopt;
  bool ok = false;
  const double value = s.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString vatEntryLabel(const VatItem& vat) {
  if (vat.name) return *vat.name;
  // The percent sign goes in front, as in Turkish: rate 20 gives "%20", a missing rate "%0".
  return QStringLiteral("%") + QString::number(vat.rate.value_or(0));
}

// Cubits that are not registered arrive as null, and the model then works without them. The two
// null pointers fall back to the shared barcode dispatcher and the navigator's toasts.
QuickAddDialogModel::QuickAddDialogModel(QObject* parent)
    : QuickAddDialogModel(Deps{registeredOrNull<VatListCubit>(), registeredOrNull<UnitListCubit>(),
                               registeredOrNull<QuickProductCubit>(), nullptr, nullptr, &scanThroughRouter},
                          parent) {}

QuickAddDialogModel::QuickAddDialogModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
  if (!deps_.barcodes) deps_.barcodes = &BarcodeInputDispatcher::instance();
  QPointer<QuickAddDialogModel> self(this);
  // While the claim is held, scanned codes go to the barcode field. The callback holds a QPointer,
  // so it does nothing once the model is gone.
  claim_ = deps_.barcodes->claim([self](const QString& code) {
    if (self) self->setBarcode(code);
  });
  if (deps_.vats) {
    // Connected before the list is requested, so a state emitted during the request is not missed.
    // preselect runs before listsChanged, so listeners find the selection already made.
    connect(deps_.vats.get(), &CubitCore::stateChanged, this, [this] {
      preselect();
      Q_EMIT listsChanged();
    });
    deps_.vats->getVatList();
  }
  if (deps_.units) {
    connect(deps_.units.get(), &CubitCore::stateChanged, this, [this] {
      preselect();
      Q_EMIT listsChanged();
    });
    deps_.units->getUnitList();
  }
  if (deps_.creation) {
    connect(deps_.creation.get(), &CubitCore::stateChanged, this, &QuickAddDialogModel::onCreationState);
  }
}

QuickAddDialogModel::~QuickAddDialogModel() {
  // The claim must be given back here, or the dispatcher would keep a callback for a dialog that
  // no longer exists.
  if (claim_) deps_.barcodes->release(claim_);
}

// Not a pure check: when the permission is granted it also switches the sales keyboard off. A
// refusal leaves the keyboard as it was.
bool QuickAddDialogModel::mayOpen() {
  if (!Can::guard(QString::fromLatin1(kWriteProductPermission))) return false;
  if (links().disableSalesKeyboard) links().disableSalesKeyboard();
  return true;
}

AppScaffoldMessenger& QuickAddDialogModel::toasts() const {
  return deps_.toasts ? *deps_.toasts : AppNavigator::toasts();
}

void QuickAddDialogModel::setName(const QString& text) {
  // Longer text is cut to the first 100 characters, not refused as a price is.
  const QString next = text.left(kMaxNameLength);
  if (next != name_) {
    name_ = next;
    Q_EMIT textsChanged();
  } else if (next != text) {
    // The field shows the longer text: tell it the kept one.
    Q_EMIT textsChanged();
  }
  validateName();
}

void QuickAddDialogModel::setBarcode(const QString& text) {
  // Stopping on equal text keeps a field that writes back what it was just told from causing
  // another signal.
  if (text == barcode_) return;
  barcode_ = text;
  Q_EMIT textsChanged();
}

void QuickAddDialogModel::setPrice(const QString& text) {
  // Only digits and the four separators may be typed, so the currency sign and spaces that
  // parseFlexibleDecimal tolerates are refused here. Empty text passes, which lets the user clear
  // the field.
  static const QRegularExpression allowed(QStringLiteral("^[0-9.,\\x{066B}\\x{066C}]*$"));
  if (text.size() > kMaxPriceLength || !allowed.match(text).hasMatch()) {
    // Refused: the field goes back to the kept text.
    Q_EMIT textsChanged();
    // Leaves before validatePrice because the kept text, and so its error, has not changed.
    return;
  }
  if (text != price_) {
    price_ = text;
    Q_EMIT textsChanged();
  }
  validatePrice();
}

QString QuickAddDialogModel::barcodeSuffix() const {
  return barcode_.isEmpty() ? QStringLiteral("scan") : QStringLiteral("clear");
}

void QuickAddDialogModel::setTablet(bool tablet) {
  if (tablet == tablet_) return;
  tablet_ = tablet;
  // The other form is a new one: it starts from the beginning.
  resetForm();
}

void QuickAddDialogModel::resetForm() {
  nameError_.reset();
  priceError_.reset();
  vatError_.reset();
  selectedVat_.reset();
  vatIndex_ = -1;
  selectedUnitId_.reset();
  // preselect fills only empty selections, so the index must be -1 and the unit unset before this
  // call. If the lists are already loaded, the defaults return at once.
  preselect();
  Q_EMIT formChanged();
}

// Runs on each state change of either list, so it must not override a choice: a VAT index of 0 or
// more, or a unit already set, is left alone.
void QuickAddDialogModel::preselect() {
  bool changed = false;
  // A VAT list arriving selects its last rate, as if the cashier had chosen it.
  if (deps_.vats && deps_.vats->state().kind() == VatListState::Kind::success && vatIndex_ < 0) {
    const auto& vats = deps_.vats->state().vats();
    if (!vats.empty()) {
      // With three rates this picks index 2. The index and selectedVat_ are set together and must
      // describe the same entry.
      vatIndex_ = int(vats.size()) - 1;
      selectedVat_ = vats.back();
      // A rate without an id cannot be submitted, so it does not clear the error.
      if (selectedVat_->id) vatError_.reset();
      changed = true;
    }
  }
  if (deps_.units && deps_.units->state().kind() == UnitListState::Kind::success && !selectedUnitId_) {
    const auto& units = deps_.units->state().units();
    if (!units.empty()) {
      // For units the first entry is the default, unlike the VAT list, where it is the last.
      selectedUnitId_ = units.front().id;
      changed = true;
    }
  }
  if (changed) Q_EMIT formChanged();
}

// Names the one thing the VAT part of the form shows. Without a VAT cubit it stays at "loading"; a
// list that arrived with no rates gives "empty".
QString QuickAddDialogModel::vatArea() const {
  if (!deps_.vats) return QStringLiteral("loading");
  switch (deps_.vats->state().kind()) {
    case VatListState::Kind::initial:
    case VatListState::Kind::loading:
      return QStringLiteral("loading");
    case VatListState::Kind::error:
      return QStringLiteral("error");
    case VatListState::Kind::success:
      break;
  }
  return deps_.vats->state().vats().empty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QString QuickAddDialogModel::vatFailureText() const {
  if (!deps_.vats || deps_.vats->state().kind() != VatListState::Kind::error) return QString();
  return shared_parts_texts::quickAddVatFailed(deps_.vats->state().message());
}

QStringList QuickAddDialogModel::vatEntries() const {
  QStringList out;
  if (!deps_.vats || deps_.vats->state().kind() != VatListState::Kind::success) return out;
  // Keeps the order of the cubit's list, because selectVat takes a position in it.
  for (const VatItem& vat : deps_.vats->state().vats()) out.append(vatEntryLabel(vat));
  return out;
}

QVariantList QuickAddDialogModel::units() const {
  QVariantList out;
  if (!deps_.units || deps_.units->state().kind() != UnitListState::Kind::success) return out;
  for (const UnitItem& unit : deps_.units->state().units()) {
    out.append(QVariantMap{{QStringLiteral("id"), unit.id}, {QStringLiteral("name"), unit.name}});
  }
  return out;
}

QStringList QuickAddDialogModel::unitNames() const {
  QStringList out;
  if (!deps_.units || deps_.units->state().kind() != UnitListState::Kind::success) return out;
  for (const UnitItem& unit : deps_.units->state().units()) out.append(unit.name);
  return out;
}

// The index is a position in unitNames, which follows the same list order. An index outside the
// list is ignored.
void QuickAddDialogModel::selectUnitAt(int index) {
  if (!deps_.units || deps_.units->state().kind() != UnitListState::Kind::success) return;
  const auto& units = deps_.units->state().units();
  if (index < 0 || index >= int(units.size())) return;
  selectUnit(units[std::size_t(index)].id);
}

// Only the unit's id is stored, so its position is searched for each time. Gives -1 when nothing
// is chosen or the id is not in the current list.
int QuickAddDialogModel::unitIndex() const {
  if (!selectedUnitId_ || !deps_.units || deps_.units->state().kind() != UnitListState::Kind::success) return -1;
  const auto& units = deps_.units->state().units();
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i].id == *selectedUnitId_) return int(i);
  }
  return -1;
}

// Read from the creation cubit instead of a flag of its own, so it cannot disagree with the call's
// real state.
bool QuickAddDialogModel::submitting() const {
  return deps_.creation && deps_.creation->state().kind() == QuickProductState::Kind::loading;
}

void QuickAddDialogModel::selectVat(int index) {
  if (!deps_.vats || deps_.vats->state().kind() != VatListState::Kind::success) return;
  const auto& vats = deps_.vats->state().vats();
  if (index < 0 || index >= int(vats.size())) return;
  vatIndex_ = index;
  selectedVat_ = vats[std::size_t(index)];
  if (selectedVat_->id) vatError_.reset();
  Q_EMIT formChanged();
}

// Accepts only an id in the loaded list; an unknown id leaves the selection as it was.
void QuickAddDialogModel::selectUnit(const QString& unitId) {
  const QVariantList list = units();
  for (const QVariant& unit : list) {
    if (unit.toMap().value(QStringLiteral("id")).toString() == unitId) {
      selectedUnitId_ = unitId;
      Q_EMIT formChanged();
      return;
    }
  }
}

void QuickAddDialogModel::validateName() {
  std::optional<QString> next;
  if (name_.trimmed().isEmpty()) next = shared_parts_texts::quickAddNameEmpty();
  // Signals only when the error really changes, not on each key press.
  if (next == nameError_) return;
  nameError_ = next;
  Q_EMIT formChanged();
}

void QuickAddDialogModel::validatePrice() {
  std::optional<QString> next;
  if (price_.trimmed().isEmpty()) {
    next = shared_parts_texts::quickAddPriceEmpty();
  } else {
    const std::optional<double> value = parseFlexibleDecimal(price_);
    // "0" and "0,00" parse well but are not above 0, so they get the same error as unreadable
    // text.
    if (!value || !(*value > 0)) next = shared_parts_texts::quickAddPriceInvalid();
  }
  if (next == priceError_) return;
  priceError_ = next;
  Q_EMIT formChanged();
}

void QuickAddDialogModel::submit() {
  // A second press while the call is running, or after closing, must not create the product twice.
  if (submitting() || closed_) return;
  // Errors already set stay; nothing is cleared here.
  if (name_.trimmed().isEmpty()) nameError_ = shared_parts_texts::quickAddNameEmpty();
  if (price_.trimmed().isEmpty()) priceError_ = shared_parts_texts::quickAddPriceEmpty();
  if (!selectedVat_ || !selectedVat_->id) vatError_ = shared_parts_texts::quickAddVatRequired();
  Q_EMIT formChanged();
  // Every missing field is marked, but only the first error in the order name, price, VAT is shown
  // as a toast.
  for (const auto* error : {&nameError_, &priceError_, &vatError_}) {
    if (*error) {
      toasts().showErrorSnackBar(**error);
      break;
    }
  }
  // Called even when errors were found. The checks in handleSubmit and quickProductInputFromForm
  // turn down an empty name, a bad price or a missing VAT id, so nothing is sent then.
  handleSubmit();
}

void QuickAddDialogModel::handleSubmit() {
  if (!deps_.creation || !selectedVat_ || !selectedVat_->id) return;
  const std::optional<double> gross = parseFlexibleDecimal(price_);
  if (!gross || !(*gross > 0)) return;
  const std::optional<QuickProductInput> input =
      quickProductInputFromForm(name_, QString::number(*gross, 'g', 17), selectedVat_->id, selectedVat_->rate,
                                barcode_, stockQuantity_, minStockLevel_, selectedUnitId_);
  if (!input) return;
  std::shared_ptr<QuickProductCubit> creation = deps_.creation;
  // The lambda captures nothing and takes the cubit and input as parameters, which live in the
  // coroutine frame. The cubit thus stays alive until the call ends, even if the dialog goes
  // first; captures would be lost with the temporary lambda.
  [](std::shared_ptr<QuickProductCubit> cubit, QuickProductInput in) -> QCoro::Task<void> {
    co_await cubit->createQuickProduct(std::move(in));
  }(creation, *input);
}

void QuickAddDialogModel::onCreationState() {
  // Sent before the closed_ check, so the busy display follows the call even after the dialog has
  // closed.
  Q_EMIT submittingChanged();
  if (closed_) return;
  const QuickProductState& state = deps_.creation->state();
  if (state.kind() == QuickProductState::Kind::error) {
    toasts().showErrorSnackBar(state.message());
    return;
  }
  if (state.kind() != QuickProductState::Kind::success) return;
  std::optional<QString> createdName;
  if (state.response() && state.response()->result) createdName = state.response()->result->name;
  // Prefers the name the server returned and falls back to the typed one when the reply has no
  // result or no name.
  const QString shownName = createdName.value_or(name_.trimmed());
  const bool phone = !tablet_;
  // Set before the signal, so a close() call made in response does not ask for closing a second
  // time.
  closed_ = true;
  Q_EMIT closeRequested();
  // The phone form refreshes the sales list; the tablet form does not.
  if (phone && links().refreshSalesProducts) {
    // The link is passed as a parameter so that the coroutine owns its own function object while
    // the refresh runs. Nothing waits for it here.
    [](std::function<QCoro::Task<void>()> refresh) -> QCoro::Task<void> { co_await refresh(); }(
        links().refreshSalesProducts);
  }
  toasts().showSuccessSnackBar(AppLocalizationsProvider::current().productAddedSuccessfully(shownName));
}

// Starts the scan without waiting; the result arrives through setBarcode and the scanning signals.
void QuickAddDialogModel::scanPressed() { scanTask(); }

QCoro::Task<void> QuickAddDialogModel::scanTask() {
  QPointer<QuickAddDialogModel> self(this);
  // Does nothing without a camera function, or while an earlier scan is still open.
  if (!deps_.scanWithCamera || scanning_) co_return;
  auto scan = deps_.scanWithCamera;
  scanning_ = true;
  Q_EMIT scanningChanged();
  // Built before the await: a temporary in an awaited call expression is not
  // safe with this compiler.
  std::function<QCoro::Task<void>()> action = [self, scan]() -> QCoro::Task<void> {
    const std::optional<QString> code = co_await scan();
    // The model may have been destroyed or closed while the camera was open; a late code is then
    // dropped.
    if (!self || self->closed_) co_return;
    if (code && !code->isEmpty()) self->setBarcode(*code);
  };
  co_await triggerBarcodeScan(std::move(action));
  // Must come before scanning_ is touched, since the model may not have outlived the scan.
  if (!self) co_return;
  scanning_ = false;
  Q_EMIT scanningChanged();
}

void QuickAddDialogModel::close() {
  // Closing twice sends only one closeRequested, also when a successful creation closed the dialog
  // first.
  if (closed_) return;
  closed_ = true;
  Q_EMIT closeRequested();
}

}  // namespace oklavo

#include "moc_quick_add_dialog_model.cpp"
