#pragma once
// The camera barcode scanner: a source of camera frames, a controller that
// reads the codes in them (ZXing-cpp, core/barcode/barcode_image_decoder.h)
// and keeps the newest frame for the preview, the service the scanner screen
// creates controllers with, and the preview item that paints the frames.
//
// The real frames come from Qt Multimedia's default camera (the media module,
// core/media/media_module.h, loaded on the first start); tests install a
// source of their own pictures (BarcodeScannerService::setFrameSourceFactory).

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

#include "core/barcode/barcode_image_decoder.h"
#include "core/media/media_module.h"

namespace oklavo {

// Frames of one camera. `frameArrived` for every picture while started,
// `failed` when the camera or its analysis stops working.
class CameraFrameSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual void start() = 0;
  virtual void stop() = 0;
  Q_SIGNAL void frameArrived(const QImage& frame);
  Q_SIGNAL void failed(const QString& error);
};

using CameraFrameSourceFactory = std::function<std::unique_ptr<CameraFrameSource>()>;

// The system's default camera through Qt Multimedia. Frames reach the
// analysis at most every 100 ms: reading a frame runs on the UI thread.
// `module` in place of the loaded media module (tests: none); without one,
// `failed` follows the start (after it returned).
std::unique_ptr<CameraFrameSource> makeSystemCameraFrameSource(MediaModuleSource module = &mediaModule);
// True when the system offers at least one camera (false without the media
// module).
bool systemHasCamera();

// Reads the codes of every frame its source delivers. Owned by the screen that
// created it, which disposes it.
class CameraScannerController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Created by BarcodeScannerService")
  Q_PROPERTY(bool running READ running NOTIFY runningChanged)

 public:
  CameraScannerController(std::unique_ptr<CameraFrameSource> source, std::vector<ScanBarcodeFormat> formats,
                          bool autoStart, QObject* parent = nullptr);
  ~CameraScannerController() override;

  void start();
  void stop();
  // Stops the camera and lets it go; the controller delivers nothing after.
  QCoro::Task<void> dispose();
  bool running() const { return running_; }
  bool disposed() const { return disposed_; }
  // The newest frame, for the preview (null before the first).
  const QImage& lastFrame() const { return lastFrame_; }

  Q_SIGNAL void runningChanged();
  Q_SIGNAL void frameChanged();
  // A frame in which at least one code of the wanted formats was read.
  Q_SIGNAL void detected(const oklavo::BarcodeCapture& capture);
  Q_SIGNAL void analysisError(const QString& error);

 private:
  void onFrame(const QImage& frame);

  std::unique_ptr<CameraFrameSource> source_;
  std::vector<ScanBarcodeFormat> formats_;
  QImage lastFrame_;
  bool running_ = false;
  bool disposed_ = false;
};

class BarcodeScannerService {
 public:
  static constexpr const char* kCameraChannel = "oklavo/camera_availability";

  static BarcodeScannerService& instance();

  // A new controller over a new camera source; the caller owns and disposes it.
  std::unique_ptr<CameraScannerController> createController(
      bool autoStart = true, std::vector<ScanBarcodeFormat> formats = defaultScanBarcodeFormats());
  // Asked once through the camera-availability channel, then kept for the
  // process; true when the channel is missing or fails.
  QCoro::Task<bool> hasCameraHardware();
  static QString getFirstBarcodeValue(const BarcodeCapture& capture) { return firstBarcodeValue(capture); }

  // Where the controllers' frames come from (the system camera unless set).
  void setFrameSourceFactory(CameraFrameSourceFactory factory);
  void resetForTests();

 private:
  CameraFrameSourceFactory factory_;
  std::optional<bool> hasCamera_;
};

// The native side of the camera-availability channel on this platform:
// answers "hasCamera" from the system's list of cameras.
void installCameraAvailabilityChannel();

// Paints a controller's newest frame over its whole box, scaled to cover and
// centred, on black; plain black without a controller or frame.
class CameraPreviewItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  // QObject in QML: the screens' modules see the controller as an object.
  Q_PROPERTY(QObject* controller READ controller WRITE setControllerObject NOTIFY controllerChanged)
  Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)

 public:
  explicit CameraPreviewItem(QQuickItem* parent = nullptr);
  CameraScannerController* controller() const { return controller_; }
  void setController(CameraScannerController* controller);
  void setControllerObject(QObject* controller) { setController(qobject_cast<CameraScannerController*>(controller)); }
  bool hasFrame() const { return controller_ && !controller_->lastFrame().isNull(); }
  void paint(QPainter* painter) override;

  Q_SIGNAL void controllerChanged();
  Q_SIGNAL void hasFrameChanged();

 private:
  QPointer<CameraScannerController> controller_;
  QMetaObject::Connection frames_;
  bool hadFrame_ = false;
};

}  // namespace oklavo
