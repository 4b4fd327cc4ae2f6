/*
 * Turns a product detail cubit's state into values QML can bind to, and user actions into cubit
 * calls. The getters cache nothing: they read the cubit's current state when asked, and one
 * forwarded signal tells QML to read them again. Loading stores the product id, which a retry
 * reuses and a favourite toggle falls back on. The toggle is a coroutine that can outlive the
 * object, so it checks for destruction before touching it again. Failed toggles and refused
 * documents share one error path, which shows a toast and also emits a signal.
 */
#include "feature/sales/view/product_detail_view_model.h"

#include <QDesktopServices>
#include <QPointer>

#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/config/locator.h"
#include "core/utils/unawaited.h"
#include "feature/sales/cubit/product_detail_cubit.h"
#include "feature/sales/view/sales_screen_rules.h"
#include "l10n/sales_screen_texts_tr.h"

namespace oklavo {

namespace st = sales_screen_texts;

namespace {

// A function-local static, so all view models share one opener. While it is empty, documents go to
// the desktop service.
ProductDetailViewModel::Opener& opener() {
  static ProductDetailViewModel::Opener current;
  return current;
}

// Null unless the state is a success whose result carries a detail, so callers need a single
// check. The pointer refers into the cubit's result and must not be kept across a state change.
const ProductDetailItem* detailOf(const ProductDetailCubit& cubit) {
  const auto& state = cubit.state();
  if (!state.isSuccess() || !state.result() || !state.result()->detail) return nullptr;
  return &*state.result()->detail;
}

QVariantMap row(const QString& label, const QString& value, const char* kind) {
  return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value},
          {QStringLiteral("kind"), QString::fromLatin1(kind)}};
}

}  // namespace

ProductDetailViewModel::ProductDetailViewModel(QObject* parent)
    : QObject(parent), cubit_(Locator::instance().get<ProductDetailCubit>()) {
  connect(cubit_.get(), &CubitCore::stateChanged, this, &ProductDetailViewModel::stateChanged);
}

ProductDetailViewModel::~ProductDetailViewModel() {
  *alive_ = false;
  // A suspended toggle holds its own reference to the cubit, so the cubit object may outlast this
  // destructor even though it is closed here.
  cubit_->close();
}

void ProductDetailViewModel::setOpener(Opener next) { opener() = std::move(next); }

QString ProductDetailViewModel::stateKind() const {
  switch (cubit_->state().kind()) {
    case ProductDetailState::Kind::initial: return QStringLiteral("initial");
    case ProductDetailState::Kind::loading: return QStringLiteral("loading");
    case ProductDetailState::Kind::success: return QStringLiteral("success");
    case ProductDetailState::Kind::error: return QStringLiteral("error");
  }
  return {};
}

QString ProductDetailViewModel::errorText() const {
  return cubit_->state().isError() ? st::errorPrefix() + cubit_->state().message() : QString();
}

bool ProductDetailViewModel::detailFound() const { return detailOf(*cubit_) != nullptr; }

QVariantList ProductDetailViewModel::rows() const {
  const ProductDetailItem* d = detailOf(*cubit_);
  if (!d) return {};
  const auto orMissing = [](const std::optional<QString>& v) { return v ? *v : st::notGiven(); };
  // Only the first barcode is shown; a missing list and an empty one both give the "not given"
  // text.
  const QString barcode = d->barcodes && !d->barcodes->empty() ? d->barcodes->front() : st::notGiven();
  // A missing rate, or a rate without a value, is shown as "%0", not as "not given".
  const qint64 vat = d->salesVatRate && d->salesVatRate->value ? *d->salesVatRate->value : 0;
  return {row(st::productName(), orMissing(d->name), "plain"),
          row(st::stockCode(), orMissing(d->stockCode), "plain"),
          row(st::barcode(), barcode, "plain"),
          row(st::purchasePrice(), sales_screen::detailPriceText(d->purchasePrice), "purchase"),
          row(st::salesPrice(), sales_screen::detailPriceText(d->salesPrice), "sales"),
          row(st::vatRate(), QStringLiteral("%") + QString::number(vat), "plain")};
}

QString ProductDetailViewModel::descriptionText() const {
  const ProductDetailItem* d = detailOf(*cubit_);
  return d && d->description ? *d->description : QString();
}

bool ProductDetailViewModel::favorite() const {
  const ProductDetailItem* d = detailOf(*cubit_);
  return d && d->isFavorite.value_or(false);
}

QString ProductDetailViewModel::favoriteText() const {
  return favorite() ? st::removeFromFavourites() : st::addToFavourites();
}

QVariantList ProductDetailViewModel::documents() const {
  QVariantList out;
  const ProductDetailItem* d = detailOf(*cubit_);
  if (!d) return out;
  for (const ProductDetailFile& f : d->files) {
    out.append(QVariantMap{{QStringLiteral("name"), sales_screen::fileDisplayName(f.name, f.url)},
                           {QStringLiteral("url"), f.url.value_or(QString())}});
  }
  return out;
}

QVariantMap ProductDetailViewModel::texts() const {
  return {{QStringLiteral("title"), st::detailTitle()},       {QStringLiteral("ready"), st::detailReady()},
          {QStringLiteral("missing"), st::detailMissing()},   {QStringLiteral("retry"), st::retry()},
          {QStringLiteral("description"), st::description()}, {QStringLiteral("readMore"), st::readMore()},
          {QStringLiteral("showLess"), st::showLess()}};
}

void ProductDetailViewModel::load(const QString& productId) {
  // Stored before the request starts, so a retry after a failed load asks for the same product.
  productId_ = productId;
  unawaited(cubit_->getProductDetail(productId));
}

void ProductDetailViewModel::retry() { unawaited(cubit_->getProductDetail(productId_)); }

void ProductDetailViewModel::toggleFavorite() { unawaited(runToggle()); }

QCoro::Task<void> ProductDetailViewModel::runToggle() {
  const std::weak_ptr<bool> alive = alive_;
  QPointer<ProductDetailViewModel> self(this);
  auto cubit = cubit_;
  // A second tap while a toggle is running ends here, as does a tap before the detail has loaded.
  if (!cubit->state().isSuccess() || cubit->isTogglingFavorite()) co_return;
  const bool shown = favorite();
  const ProductDetailItem* d = detailOf(*cubit);
  // The id and the shown flag are copied before the await, because the detail pointer may not
  // survive the state changes of the toggle.
  const QString id = d && d->id && !d->id->isEmpty() ? *d->id : productId_;
  QString failure;
  try {
    co_await cubit->toggleFavorite();
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
    // An empty failure text means success below, so an exception without a message is marked with
    // a space.
    if (failure.isEmpty()) failure = QStringLiteral(" ");
  }
  // The object may have been destroyed during the await; from here on it is reached only through
  // the guarded pointer.
  if (alive.expired() || !self) co_return;
  if (!failure.isEmpty()) {
    const int at = failure.indexOf(QLatin1String("Exception: "));
    // Drops the 11 characters of the prefix: "Exception: no stock" is shown as "no stock".
    if (at >= 0) failure.remove(at, 11);
    self->showError(failure.trimmed());
    co_return;
  }
  if (!id.isEmpty()) Q_EMIT self->favoriteChanged(id, !shown);
}

void ProductDetailViewModel::showError(const QString& text) {
  AppNavigator::toasts().showErrorSnackBar(text);
  Q_EMIT messageShown(text);
}

void ProductDetailViewModel::openDocument(int index) {
  // Built by the same getter QML reads, so the index counts the documents in the same order.
  const QVariantList docs = documents();
  if (index < 0 || index >= docs.size()) return;
  const QString address = docs.at(index).toMap().value(QStringLiteral("url")).toString();
  if (address.isEmpty()) {
    showError(st::fileUrlMissing());
    return;
  }
  try {
    const QUrl url(address, QUrl::StrictMode);
    // Thrown so that a malformed address reaches the handler below, which shows the parser's
    // reason after the prefix.
    if (!url.isValid()) throw std::runtime_error(url.errorString().toStdString());
    // Only web documents: https anywhere, http only on this machine.
    if (!sales_screen::isOpenableDocumentUrl(url)) {
      showError(st::fileCannotOpen());
      return;
    }
    const bool opened = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (!opened) showError(st::fileCannotOpen());
  } catch (const std::exception& error) {
    showError(st::fileOpenFailedPrefix() + QString::fromUtf8(error.what()));
  }
}

}  // namespace oklavo

#include "moc_product_detail_view_model.cpp"
