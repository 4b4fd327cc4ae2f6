/*
 * Feeds codes from the camera, the hardware reader and the text field into handleCode() and on to
 * the cubit, whose state changes come back through onState(). That method compares each state with
 * last_ to switch the camera with the scanning phase and to close the screen. start() has to be
 * called for the hardware claim and the camera to exist; dispose() gives both back, closes the
 * cubit and blocks later codes through disposed_. The hardware callback and the awaited camera
 * answer hold a QPointer, since the screen may be gone when they arrive.
 */
#include "feature/link_master/view/pairing_scan_view_model.h"

#include <algorithm>

#include "core/barcode/barcode_input_dispatcher.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/router/app_router.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "feature/link_master/link_master_routes.h"
#include "kit/platform/camera_barcode_scanner.h"
#include "l10n/link_master_texts_tr.h"

namespace oklavo {

PairingScanViewModel::PairingScanViewModel(QObject* parent)
    : QObject(parent), cubit_(registered<PairingScanCubit>()), router_(registeredOrNull<AppRouter>()) {
  connect(cubit_.get(), &CubitCore::stateChanged, this, &PairingScanViewModel::onState);
  last_ = cubit_->state();
}

PairingScanViewModel::~PairingScanViewModel() { dispose(); }

QString PairingScanViewModel::phase() const { return pairingScanPhaseName(cubit_->state().phase); }

QString PairingScanViewModel::message() const {
  const PairingScanState& state = cubit_->state();
  switch (state.phase) {
    case PairingScanPhase::scanning:
      return link_master_texts::scanning();
    case PairingScanPhase::waiting:
      return link_master_texts::waiting();
    case PairingScanPhase::completed:
      return (state.payload ? QString::fromStdString(state.payload->name) : QString()) +
             link_master_texts::completedSuffix();
    case PairingScanPhase::expired:
      return link_master_texts::expired();
    case PairingScanPhase::invalid:
      return link_master_texts::invalid();
    case PairingScanPhase::failed:
      return link_master_texts::failed();
  }
  return {};
}

QObject* PairingScanViewModel::controllerObject() const { return camera_.get(); }

QString PairingScanViewModel::text(const QString& name) const {
  if (name == QLatin1String("cancel")) return link_master_texts::cancel();
  if (name == QLatin1String("rescan")) return link_master_texts::rescan();
  if (name == QLatin1String("noCamera")) return link_master_texts::noCamera();
  if (name == QLatin1String("retry")) return link_master_texts::retry();
  if (name == QLatin1String("pasteHint")) return link_master_texts::pasteHint();
  if (name == QLatin1String("pair")) return link_master_texts::pair();
  return {};
}

// The side is the smallest of a share of the width, 42 % of the height and a fixed cap, but at
// least 180. At 1000 by 800 that is min(500, 336, 440) = 336; at 360 by 640 it is min(259.2,
// 268.8, 320) = 259.2; a width of 200 gives at most 144, raised to 180.
double PairingScanViewModel::windowSide(double width, double height) {
  const bool tablet = width >= 900;
  const double factor = tablet ? 0.5 : 0.72;
  const double maxSide = tablet ? 440 : 320;
  return std::max(180.0, std::min({width * factor, 0.42 * height, maxSide}));
}

void PairingScanViewModel::start() {
  if (disposed_) return;
  if (!claim_) {
    QPointer<PairingScanViewModel> self(this);
    claim_ = BarcodeInputDispatcher::instance().claim([self](const QString& code) {
      if (!self) return;
      ProjectLogger::info(lcTillLink(), QStringLiteral("PairingScan: donanım okuyucudan kod len%1").arg(code.size()));
      self->handleCode(code, "hardware");
    });
  }
  QPointer<PairingScanViewModel> self(this);
  // The pointer is a parameter, not a capture: the closure is a temporary that does not outlive
  // this statement, while parameters are copied into the coroutine's frame.
  unawaited([](QPointer<PairingScanViewModel> self) -> QCoro::Task<void> {
    const bool hasCamera = co_await BarcodeScannerService::instance().hasCameraHardware();
    if (!self || self->disposed_) co_return;
    if (hasCamera) {
      self->camera_ = BarcodeScannerService::instance().createController(false, {ScanBarcodeFormat::qrCode});
      connect(self->camera_.get(), &CameraScannerController::detected, self.data(),
              &PairingScanViewModel::onCameraDetected);
      connect(self->camera_.get(), &CameraScannerController::analysisError, self.data(),
              &PairingScanViewModel::onCameraError);
      self->reader_ = QStringLiteral("camera");
      // A hardware code may have come in while the camera question was open; the camera then stays
      // off until onState() sees the scanning phase return.
      if (self->cubit_->state().phase == PairingScanPhase::scanning) self->camera_->start();
    } else {
      ProjectLogger::info(lcTillLink(), QStringLiteral("PairingScanner: cihazda kamera donanımı yok, kamera başlatılmadı"));
      self->reader_ = QStringLiteral("none");
    }
    Q_EMIT self->readerChanged();
  }(self));
}

void PairingScanViewModel::onCameraDetected(const BarcodeCapture& capture) {
  const QString code = BarcodeScannerService::getFirstBarcodeValue(capture);
  // The log gets the length of the code, not its text.
  ProjectLogger::info(lcTillLink(), QStringLiteral("PairingScan: onDetect barcodes=%1 value=%2")
                                        .arg(capture.barcodes.size())
                                        .arg(code.isEmpty() ? QStringLiteral("null") : QStringLiteral("len %1").arg(code.size())));
  if (!code.isEmpty()) handleCode(code, "camera");
}

void PairingScanViewModel::onCameraError(const QString&) {
  cameraError_ = link_master_texts::cameraFailed();
  Q_EMIT readerChanged();
}

void PairingScanViewModel::retryCamera() {
  if (!camera_) return;
  cameraError_.clear();
  Q_EMIT readerChanged();
  // A failed camera still counts as started: stopped first, it starts again.
  camera_->stop();
  camera_->start();
}

void PairingScanViewModel::submitCode(const QString& code) {
  const QString trimmed = code.trimmed();
  if (trimmed.isEmpty()) return;
  handleCode(trimmed, "pasted");
}

void PairingScanViewModel::handleCode(const QString& code, const char*) {
  if (disposed_) return;
  unawaited(cubit_->onCode(code));
}

void PairingScanViewModel::restart() { cubit_->restart(); }

void PairingScanViewModel::cancel() {
  // Pops only while the scan screen is on top, so that a late press cannot close another screen.
  if (router_ && router_->topRouteName() == kPairingScanRoute.text()) router_->pop();
}

void PairingScanViewModel::onState() {
  const PairingScanState next = cubit_->state();
  const PairingScanState previous = last_;
  // Updated before the camera and the signal are touched, so that a change raised from within them
  // is compared with this state and not an older one.
  last_ = next;
  if (camera_) {
    if (previous.phase == PairingScanPhase::scanning && next.phase != PairingScanPhase::scanning) camera_->stop();
    if (previous.phase != PairingScanPhase::scanning && next.phase == PairingScanPhase::scanning) camera_->start();
  }
  Q_EMIT stateChanged();
  // The waiting phase first comes without a payload while the code is inspected; the payload
  // appears once the code proved valid, and that step closes the screen.
  const bool approved = !previous.payload && next.payload;
  const bool completed = next.phase == PairingScanPhase::completed && previous.phase != PairingScanPhase::completed;
  if (approved || completed) closeScreen();
}

void PairingScanViewModel::closeScreen() {
  if (!router_) return;
  // The ids are collected first, so that nothing is removed while the stack is being walked.
  std::vector<quint64> ids;
  for (const RouteEntry& entry : router_->stack()) {
    if (entry.name() == kPairingScanRoute.text()) ids.push_back(entry.id);
  }
  // The router keeps at least one route.
  for (quint64 id : ids) router_->remove(id);
}

void PairingScanViewModel::dispose() {
  if (disposed_) return;
  // Set first, so that a code or camera answer arriving during the steps below is ignored; the
  // destructor's own call returns early if the screen was disposed before.
  disposed_ = true;
  if (claim_) BarcodeInputDispatcher::instance().release(claim_);
  claim_.reset();
  if (camera_) camera_->stop();
  camera_.reset();
  cubit_->close();
}

}  // namespace oklavo
