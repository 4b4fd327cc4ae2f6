/*
 * Picks one source of barcodes and carries a code to its end. Gateway codes arrive through a claim
 * on the dispatcher, camera codes through the controller's signal, and both meet in
 * handleScannedCode. In return-only mode the code goes back with the pop; otherwise it goes to the
 * basket, whose next state either closes the page or opens the not-found dialog. The mode has to
 * be set before start(), which reads it to decide whether to listen to the basket. Coroutines
 * check a QPointer after their waits, since the page may close meanwhile.
 */
#include "feature/barcode_scanner/view/barcode_scanner_view_model.h"

#include <QUrl>

#include "kit/widgets/dialog_layer.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "kit/platform/sound_service.h"
#include "core/barcode/barcode_input_dispatcher.h"
#include "core/config/locator.h"
#include "core/diagnostics/log_categories.h"
#include "core/router/app_router.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "feature/barcode_scanner/cubit/barcode_scanner_cubit.h"
#include "l10n/barcode_scanner_texts_tr.h"

namespace oklavo {

namespace {

// Counted from the basket's outcome, not from the scan: until it has passed, further codes are
// ignored.
constexpr qint64 kRescanMs = 2000;
constexpr qint64 kCameraRestartMs = 300;
constexpr int kCameraRestartLimit = 2;
constexpr qsizetype kLoggedErrorLength = 300;

void info(const QString& line) { ProjectLogger::info(lcSales(), line); }

void openQuickAddDialog(const QString& barcode) {
  // The code is a parameter, not a capture: parameters are kept in the coroutine's frame, while
  // captures would end with the temporary lambda at the first suspension.
  unawaited([](QString code) -> QCoro::Task<void> {
    const QUrl page(QStringLiteral("qrc:/Oklavo/Feature/QuickProduct/QuickAddDialog.qml"));
    QVariantMap properties;
    properties.insert(QStringLiteral("initialBarcode"), code);
    co_await DialogLayer::openAndWait(page, properties, "showWithInitialBarcode");
  }(barcode));
}

}  // namespace

BarcodeScannerViewModel::BarcodeScannerViewModel(QObject* parent) : BarcodeScannerViewModel(BarcodeScannerDeps{}, parent) {}

// Dependencies that were passed in are kept; the empty ones are filled from the application. The
// basket may still be null afterwards, and codes in adding mode are then ignored.
BarcodeScannerViewModel::BarcodeScannerViewModel(BarcodeScannerDeps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), cubit_(std::make_unique<BarcodeScannerCubit>()) {
  if (!deps_.basket) deps_.basket = registeredOrNull<BasketCubit>();
  if (!deps_.sound) deps_.sound = registeredOrNull<SoundService>();
  // A function rather than a router, so the router is looked up when the page is closed.
  if (!deps_.router) deps_.router = [] { return AppNavigator::router(); };
  if (!deps_.openQuickAdd) deps_.openQuickAdd = openQuickAddDialog;
}

BarcodeScannerViewModel::~BarcodeScannerViewModel() { dispose(); }

void BarcodeScannerViewModel::setReturnBarcodeOnly(bool value) {
  if (returnBarcodeOnly_ == value) return;
  returnBarcodeOnly_ = value;
  Q_EMIT returnBarcodeOnlyChanged();
}

// A running preview wins over the vendor's screen, and that over the camera. Empty while the
// choice is still open, during a camera restart and when the device has no camera.
QString BarcodeScannerViewModel::source() const {
  if (preview_) return QStringLiteral("preview");
  if (vendorMode_) return QStringLiteral("vendor");
  if (controller_) return QStringLiteral("camera");
  return {};
}

QString BarcodeScannerViewModel::instructionText() const {
  return returnBarcodeOnly_ ? barcode_scanner_texts::instructionReturnOnly() : barcode_scanner_texts::instructionAdding();
}

// An unknown name gives an empty string.
QString BarcodeScannerViewModel::text(const QString& name) const {
  namespace texts = barcode_scanner_texts;
  if (name == QLatin1String("cancel")) return texts::cancel();
  if (name == QLatin1String("scanning")) return texts::scanning();
  if (name == QLatin1String("notFoundTitle")) return texts::notFoundTitle();
  if (name == QLatin1String("notFoundMessage")) return texts::notFoundMessage();
  if (name == QLatin1String("addProduct")) return texts::addProduct();
  return {};
}

AppScaffoldMessenger& BarcodeScannerViewModel::toasts() const {
  return deps_.toasts ? *deps_.toasts : AppNavigator::toasts();
}

void BarcodeScannerViewModel::start() {
  if (started_ || disposed_) return;
  started_ = true;
  if (!returnBarcodeOnly_ && deps_.basket) {
    // The state found at the start is the baseline, so the result of an earlier scan is not taken
    // for a change.
    lastScanState_ = deps_.basket->state().scanBarcodeState;
    connect(deps_.basket.get(), &CubitCore::stateChanged, this, &BarcodeScannerViewModel::onBasketState);
  }
  unawaited(chooseSource());
}

// The gateway comes first, with its preview or else the vendor's own screen; the camera is tried
// only when there is no gateway.
QCoro::Task<void> BarcodeScannerViewModel::chooseSource() {
  QPointer<BarcodeScannerViewModel> self(this);
  std::shared_ptr<BarcodeScannerGateway> gateway = co_await BarcodeScannerGatewayFactory::resolve();
  if (!self || self->gone()) co_return;
  if (gateway) {
    const std::optional<BarcodeScanSession> preview = co_await gateway->startPreview();
    if (!self || self->gone()) {
      // gateway_ is not set yet, so dispose() could not have stopped this gateway; it is stopped
      // here instead.
      unawaited([](std::shared_ptr<BarcodeScannerGateway> g) -> QCoro::Task<void> {
        try {
          co_await g->stop();
        } catch (...) {
        }
      }(gateway));
      co_return;
    }
    // Kept even when the preview failed: the vendor's screen runs on the same gateway, and
    // dispose() must stop it.
    self->gateway_ = gateway;
    if (preview) {
      self->preview_ = preview;
      self->claimCodes();
      Q_EMIT self->sourceChanged();
      co_return;
    }
    info(QStringLiteral("BarcodeScannerView: gateway önizlemesi kurulamadı, vendor-UI/kamera fallback deneniyor"));
    self->vendorMode_ = true;
    // The claim comes before the vendor's scan starts, so that its first code already finds this
    // screen as the receiver.
    self->claimCodes();
    Q_EMIT self->sourceChanged();
    unawaited([](std::shared_ptr<BarcodeScannerGateway> g) -> QCoro::Task<void> {
      try {
        co_await g->startVendorUiScan();
      } catch (const std::exception& e) {
        ProjectLogger::error(lcSales(), QStringLiteral("BarcodeScannerView: vendor-UI taraması başlatılamadı: ") +
                                            ProjectLogger::scrub(QString::fromUtf8(e.what()).left(kLoggedErrorLength)));
      }
    }(gateway));
    co_return;
  }
  const bool hasCamera = co_await BarcodeScannerService::instance().hasCameraHardware();
  // finished_ counts too: a page cancelled during the wait must not switch the camera on.
  if (!self || self->gone() || self->finished_) co_return;
  if (hasCamera) {
    self->createCamera();
    co_return;
  }
  info(QStringLiteral("BarcodeScannerView: cihazda kamera donanımı yok, kamera başlatma atlandı"));
  self->toasts().showErrorSnackBar(barcode_scanner_texts::noCamera());
}

void BarcodeScannerViewModel::createCamera() {
  controller_ = BarcodeScannerService::instance().createController();
  connect(controller_.get(), &CameraScannerController::detected, this, &BarcodeScannerViewModel::onCameraDetected);
  connect(controller_.get(), &CameraScannerController::analysisError, this, &BarcodeScannerViewModel::onCameraError);
  Q_EMIT sourceChanged();
}

// Takes the claim at most once; after dispose() has released it, claimReleased_ keeps it from
// being taken again.
void BarcodeScannerViewModel::claimCodes() {
  if (claim_ || claimReleased_) return;
  QPointer<BarcodeScannerViewModel> self(this);
  claim_ = BarcodeInputDispatcher::instance().claim([self](const QString& code) {
    if (self) self->handleScannedCode(code);
  });
}

void BarcodeScannerViewModel::onCameraDetected(const BarcodeCapture& capture) {
  const QString code = BarcodeScannerService::getFirstBarcodeValue(capture);
  if (!code.isEmpty()) handleScannedCode(code);
}

// Return-only mode ends with the first code. In adding mode one code is under way at a time:
// addingGuard_ stays set from here until the rescan timer fires.
void BarcodeScannerViewModel::handleScannedCode(const QString& code) {
  if (finished_ || disposed_ || code.isEmpty()) return;
  if (returnBarcodeOnly_) {
    finish(code);
    return;
  }
  if (addingGuard_ || cubit_->state().isAdding || !deps_.basket) return;
  addingGuard_ = true;
  // Both this flag and the cubit's isAdding are set before the basket is called: a task runs at
  // once up to its first suspension, and onBasketState drops an outcome that comes while either is
  // unset.
  awaitingOutcome_ = true;
  cubit_->startAdding(code);
  takeNotFoundGuard();
  unawaited(deps_.basket->addProductByBarcode(code));
}

// Sets the basket's dialog flag only when nobody else has. holdsNotFoundGuard_ records that it was
// set here, so the release never clears a flag that belongs to another holder.
void BarcodeScannerViewModel::takeNotFoundGuard() {
  if (holdsNotFoundGuard_ || !deps_.basket || deps_.basket->isBarcodeNotFoundDialogOpen()) return;
  holdsNotFoundGuard_ = true;
  deps_.basket->setBarcodeNotFoundDialogOpen(true);
}

void BarcodeScannerViewModel::releaseNotFoundGuard() {
  if (!holdsNotFoundGuard_) return;
  holdsNotFoundGuard_ = false;
  if (deps_.basket) deps_.basket->setBarcodeNotFoundDialogOpen(false);
}

// Called for each change of the basket, so it filters in steps: the loading flag is passed on, an
// unchanged scan state is dropped, and what is left counts only as the awaited outcome.
void BarcodeScannerViewModel::onBasketState() {
  if (disposed_ || !deps_.basket) return;
  const BasketOperationState& now = deps_.basket->state().scanBarcodeState;
  const bool loading = now.isLoading();
  if (loading_ != loading) {
    loading_ = loading;
    Q_EMIT loadingChanged();
  }
  if (lastScanState_ && *lastScanState_ == now) return;
  lastScanState_ = now;
  // Only the outcome of a code this screen sent counts, and only once: a
  // later change of the basket (a reload after the refusal) is no second
  // outcome that would close the not-found dialog as if the code was added.
  if (loading || !cubit_->state().isAdding || !awaitingOutcome_) return;
  awaitingOutcome_ = false;
  QPointer<BarcodeScannerViewModel> self(this);
  // The pause runs after a success and after an error alike. finishAdding keeps the last code, so
  // the not-found dialog can still use it when the pause is over.
  rescanTimer_ = timers().singleShot(kRescanMs, [self] {
    if (!self || self->disposed_) return;
    self->rescanTimer_ = TimerHandle();
    self->addingGuard_ = false;
    self->cubit_->finishAdding();
  });
  if (now.isError()) {
    showProductNotFound();
  } else {
    releaseNotFoundGuard();
    finish();
  }
}

// The beep runs unawaited and its failure is swallowed, so the dialog opens with or without sound.
void BarcodeScannerViewModel::showProductNotFound() {
  if (disposed_ || finished_ || notFoundOpen_) return;
  notFoundOpen_ = true;
  if (deps_.sound) {
    unawaited([](std::shared_ptr<SoundService> sound) -> QCoro::Task<void> {
      try {
        co_await sound->playBeep();
      } catch (...) {
      }
    }(deps_.sound));
  }
  Q_EMIT notFoundOpenChanged();
}

void BarcodeScannerViewModel::closeNotFound() {
  if (!notFoundOpen_) return;
  notFoundOpen_ = false;
  releaseNotFoundGuard();
  Q_EMIT notFoundOpenChanged();
}

void BarcodeScannerViewModel::notFoundCancel() {
  closeNotFound();
  finish();
}

void BarcodeScannerViewModel::notFoundAddProduct() {
  // wasFinished is read before finish() sets finished_. The quick-add dialog thus opens after the
  // page was popped, and not when the page had already finished by another way.
  const QString code = cubit_->state().lastScannedValue.value_or(QString());
  closeNotFound();
  const bool wasFinished = finished_;
  finish();
  if (!wasFinished && deps_.openQuickAdd) deps_.openQuickAdd(code);
}

void BarcodeScannerViewModel::onCameraError(const QString& error) {
  ProjectLogger::error(lcSales(), QStringLiteral("BarcodeScannerView: kamera tarama hatası: ") +
                                      ProjectLogger::scrub(error.left(kLoggedErrorLength)));
  // While a restart is pending, further errors are logged but neither counted nor reported.
  if (preview_ || vendorMode_ || disposed_ || finished_ || restartPending_) return;
  // With the limit of 2, the first and second errors each bring a restart (1/2, 2/2); the third
  // shows the error toast, and limitReported_ keeps later ones quiet. The count is not set back
  // after a restart that worked.
  if (restartCount_ < kCameraRestartLimit) {
    restartPending_ = true;
    ++restartCount_;
    info(QStringLiteral("BarcodeScannerView: kamera analyzer takıldı, yeniden başlatılıyor (deneme %1/%2)")
             .arg(restartCount_)
             .arg(kCameraRestartLimit));
    QPointer<BarcodeScannerViewModel> self(this);
    restartTimer_ = timers().singleShot(kCameraRestartMs, [self] {
      if (self) unawaited(self->restartCamera());
    });
    return;
  }
  if (limitReported_) return;
  limitReported_ = true;
  info(QStringLiteral("BarcodeScannerView: kamera yeniden başlatma limiti (2) aşıldı, vazgeçiliyor"));
  toasts().showErrorSnackBar(barcode_scanner_texts::scannerFailed());
}

QCoro::Task<void> BarcodeScannerViewModel::restartCamera() {
  QPointer<BarcodeScannerViewModel> self(this);
  restartTimer_ = TimerHandle();
  if (disposed_ || finished_ || preview_ || vendorMode_) {
    restartPending_ = false;
    co_return;
  }
  // Moved out before the wait: source() turns empty for the page, and a dispose() during the wait
  // finds no controller to dispose of a second time.
  std::unique_ptr<CameraScannerController> old = std::move(controller_);
  Q_EMIT sourceChanged();
  if (old) {
    // Late detections and errors of the old controller no longer reach this object.
    old->disconnect(this);
    co_await old->dispose();
  }
  // The old controller is destroyed before a new one is created, also when this object is already
  // gone.
  old.reset();
  if (!self) co_return;
  if (!self->disposed_ && !self->finished_) self->createCamera();
  self->restartPending_ = false;
}

void BarcodeScannerViewModel::cancel() { finish(); }

void BarcodeScannerViewModel::deactivated() {
  if (started_) toasts().hideCurrentSnackBar();
}

// Pops the page at most once. finished_ is set before the pop, so a call that comes back in
// through the router does nothing.
void BarcodeScannerViewModel::finish(const QVariant& result) {
  if (finished_ || disposed_) return;
  finished_ = true;
  const std::shared_ptr<AppRouter> router = deps_.router ? deps_.router() : nullptr;
  if (router) router->pop(result);
}

// Also run by the destructor; a second call does nothing. disposed_ is set first, so whatever the
// steps below set off finds the screen closed.
void BarcodeScannerViewModel::dispose() {
  if (disposed_) return;
  disposed_ = true;
  rescanTimer_.cancel();
  restartTimer_.cancel();
  restartPending_ = false;
  if (deps_.basket) disconnect(deps_.basket.get(), nullptr, this, nullptr);
  releaseNotFoundGuard();
  if (claim_ && !claimReleased_) {
    claimReleased_ = true;
    BarcodeInputDispatcher::instance().release(claim_);
    claim_.reset();
  }
  if (gateway_) {
    // The stop goes on after this object is gone, so the coroutine holds the gateway itself;
    // moving it out leaves gateway_ empty.
    unawaited([](std::shared_ptr<BarcodeScannerGateway> g) -> QCoro::Task<void> {
      try {
        co_await g->stop();
      } catch (...) {
      }
    }(std::move(gateway_)));
  }
  if (controller_) {
    std::unique_ptr<CameraScannerController> old = std::move(controller_);
    old->disconnect(this);
    // The coroutine owns the controller until its dispose() has ended; destroying it here would
    // cut that short.
    unawaited([](std::unique_ptr<CameraScannerController> c) -> QCoro::Task<void> { co_await c->dispose(); }(
        std::move(old)));
  }
  cubit_->close();
}

}  // namespace oklavo

#include "moc_barcode_scanner_view_model.cpp"
