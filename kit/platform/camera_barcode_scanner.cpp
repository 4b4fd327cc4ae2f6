/*
 * Reads barcodes from camera frames and shows the frames in a preview. A frame source feeds
 * `CameraScannerController`, which keeps the newest frame, announces it, decodes it and signals
 * what was found; `CameraPreviewItem` paints that same kept frame. `BarcodeScannerService` builds
 * controllers on the system camera or on a factory's source, and remembers whether the device has
 * a camera, which it asks over a method channel. A controller can be started and stopped
 * repeatedly, but not started again after `dispose`.
 */
#include "kit/platform/camera_barcode_scanner.h"

#include <QPainter>
#include <exception>

#include "core/media/media_module.h"
#include "core/utils/clock.h"
#include "core/utils/method_channel.h"

namespace oklavo {

namespace {

// The least time between two accepted frames, which limits the work to about ten frames a second.
constexpr qint64 kAnalysisGapMs = 100;

// The camera of the media module, made on the first start; without the
// module the start fails like a camera that cannot start.
class SystemCameraFrameSource : public CameraFrameSource {
 public:
  explicit SystemCameraFrameSource(MediaModuleSource module) : module_(std::move(module)) {}
  void start() override {
    // The feed is made once and kept over `stop`. When the module was missing nothing is kept, so
    // the next start tries to load it again.
    if (!feed_) {
      media::MediaFunctions* module = module_ ? module_() : nullptr;
      if (!module) {
        // After the caller's start returned: the controller starts its
        // source while it is made, before anyone listens to it.
        const QString why = QStringLiteral("the camera cannot start: the media module cannot be loaded");
        QMetaObject::invokeMethod(this, [this, why] { Q_EMIT failed(why); }, Qt::QueuedConnection);
        return;
      }
      QPointer<SystemCameraFrameSource> self(this);
      feed_ = module->makeCameraFeed(
          [this] {
            const qint64 now = systemClock().steadyMs();
            // After a frame accepted at 1000, one at 1060 is refused and one at 1100 is taken. The
            // initial -1 lets the first frame through.
            if (lastMs_ >= 0 && now - lastMs_ < kAnalysisGapMs) return false;
            lastMs_ = now;
            return true;
          },
          [self](const QImage& image) {
            // The feed holds these callbacks, so they go through a guarded pointer that is null
            // once the source is gone.
            if (self) Q_EMIT self->frameArrived(image);
          },
          [self](const QString& error) {
            if (self) Q_EMIT self->failed(error);
          });
    }
    feed_->start();
  }
  void stop() override {
    if (feed_) feed_->stop();
  }

 private:
  MediaModuleSource module_;
  std::unique_ptr<media::CameraFeed> feed_;
  qint64 lastMs_ = -1;
};

}  // namespace

std::unique_ptr<CameraFrameSource> makeSystemCameraFrameSource(MediaModuleSource module) {
  return std::make_unique<SystemCameraFrameSource>(std::move(module));
}

bool systemHasCamera() {
  media::MediaFunctions* module = mediaModule();
  return module && module->hasCamera();
}

CameraScannerController::CameraScannerController(std::unique_ptr<CameraFrameSource> source,
                                                 std::vector<ScanBarcodeFormat> formats, bool autoStart,
                                                 QObject* parent)
    : QObject(parent), source_(std::move(source)), formats_(std::move(formats)) {
  // Connected before the automatic start below, so the controller misses no frame or failure of
  // its source.
  if (source_) {
    connect(source_.get(), &CameraFrameSource::frameArrived, this, &CameraScannerController::onFrame);
    connect(source_.get(), &CameraFrameSource::failed, this, [this](const QString& error) {
      if (!disposed_) Q_EMIT analysisError(error);
    });
  }
  if (autoStart) start();
}

CameraScannerController::~CameraScannerController() {
  // Stops the source directly and not through `stop`, so no `runningChanged` is sent from an
  // object being destroyed.
  if (source_ && running_) source_->stop();
}

void CameraScannerController::start() {
  if (disposed_ || running_ || !source_) return;
  // Set before the source starts: `onFrame` drops frames while this is false, and a source may
  // deliver one from within its `start`.
  running_ = true;
  source_->start();
  Q_EMIT runningChanged();
}

void CameraScannerController::stop() {
  if (!running_) return;
  // Cleared first, so a frame that arrives while the source is stopping is ignored.
  running_ = false;
  if (source_) source_->stop();
  Q_EMIT runningChanged();
}

QCoro::Task<void> CameraScannerController::dispose() {
  if (disposed_) co_return;
  // Stopping comes first because it needs the source and tells listeners that the scan has ended.
  // The last frame is kept, so a preview can go on painting it.
  stop();
  disposed_ = true;
  if (source_) source_->disconnect(this);
  source_.reset();
  co_return;
}

void CameraScannerController::onFrame(const QImage& frame) {
  if (disposed_ || !running_) return;
  lastFrame_ = frame;
  // Announced before decoding, so the preview moves on even when the decoder throws or finds
  // nothing.
  Q_EMIT frameChanged();
  BarcodeCapture capture;
  try {
    capture = decodeBarcodes(frame, formats_);
  } catch (const std::exception& e) {
    // An error costs only this frame; the controller keeps running and decodes the next one.
    Q_EMIT analysisError(QString::fromUtf8(e.what()));
    return;
  }
  if (!capture.barcodes.empty()) Q_EMIT detected(capture);
}

BarcodeScannerService& BarcodeScannerService::instance() {
  static BarcodeScannerService service;
  return service;
}

std::unique_ptr<CameraScannerController> BarcodeScannerService::createController(
    bool autoStart, std::vector<ScanBarcodeFormat> formats) {
  // If a factory is set and returns null, the controller is still made, but its `start` does
  // nothing.
  std::unique_ptr<CameraFrameSource> source = factory_ ? factory_() : makeSystemCameraFrameSource();
  return std::make_unique<CameraScannerController>(std::move(source), std::move(formats), autoStart);
}

QCoro::Task<bool> BarcodeScannerService::hasCameraHardware() {
  if (hasCamera_) co_return *hasCamera_;
  // Only a clear "no" counts as no camera: a failed call or an answer that is not a bool gives
  // true. That fallback is remembered like a real answer.
  bool answer = true;
  try {
    const QVariant value =
        co_await MethodChannel(QString::fromLatin1(kCameraChannel)).invokeMethod(QStringLiteral("hasCamera"));
    answer = value.typeId() == QMetaType::Bool ? value.toBool() : true;
  } catch (...) {
    answer = true;
  }
  // Another call may have stored its answer during the wait; the first one stored stays, so all
  // callers get the same.
  if (!hasCamera_) hasCamera_ = answer;
  co_return *hasCamera_;
}

void BarcodeScannerService::setFrameSourceFactory(CameraFrameSourceFactory factory) { factory_ = std::move(factory); }

void BarcodeScannerService::resetForTests() {
  factory_ = nullptr;
  hasCamera_.reset();
}

// Answers the question that `hasCameraHardware` sends over the channel; any other method name ends
// in an exception.
void installCameraAvailabilityChannel() {
  MethodChannelRegistry::instance().setHandler(QString::fromLatin1(BarcodeScannerService::kCameraChannel),
                                               [](const MethodCall& call) -> QCoro::Task<QVariant> {
                                                 if (call.method == QStringLiteral("hasCamera"))
                                                   co_return QVariant(systemHasCamera());
                                                 throw PlatformException(QStringLiteral("unimplemented"),
                                                                         call.method);
                                               });
}

CameraPreviewItem::CameraPreviewItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setFillColor(Qt::black);
  setOpaquePainting(true);
}

void CameraPreviewItem::setController(CameraScannerController* controller) {
  if (controller_ == controller) return;
  if (frames_) disconnect(frames_);
  controller_ = controller;
  if (controller_) {
    frames_ = connect(controller_, &CameraScannerController::frameChanged, this, [this] {
      update();
      if (!hadFrame_) {
        // Signals only the change from no frame to a first frame; later frames just repaint.
        hadFrame_ = true;
        Q_EMIT hasFrameChanged();
      }
    });
  }
  const bool had = hadFrame_;
  // The new controller may already hold a frame, or have none where the old one had, so the flag
  // is worked out again.
  hadFrame_ = hasFrame();
  if (had != hadFrame_) Q_EMIT hasFrameChanged();
  update();
  Q_EMIT controllerChanged();
}

void CameraPreviewItem::paint(QPainter* painter) {
  if (!controller_) return;
  const QImage& frame = controller_->lastFrame();
  if (frame.isNull() || width() <= 0 || height() <= 0) return;
  const QSizeF box(width(), height());
  // Fills the whole box and cuts off what sticks out: a 640 by 480 frame in a 300 by 300 box
  // becomes 400 by 300, drawn from x = -50, so 50 is lost on each side.
  QSizeF size = QSizeF(frame.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
  const QRectF target((box.width() - size.width()) / 2, (box.height() - size.height()) / 2, size.width(),
                      size.height());
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(target, frame);
}

}  // namespace oklavo

#include "moc_camera_barcode_scanner.cpp"
