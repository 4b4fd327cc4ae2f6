#pragma once
// The pairing scan screen: reads the QR code a linked till shows, with the
// till's camera (the shared camera scanner, QR codes only), with a hardware
// barcode reader (keyboard wedge; the most recent claim gets its codes), or
// as text pasted into the screen's field where there is no camera, and hands
// it to `PairingScanCubit`. Once a valid code is approved, or the pairing
// completed, the screen takes itself off the router's stack; the rest of the
// pairing goes on in the pairing service.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "feature/link_master/cubit/pairing_scan_cubit.h"

namespace oklavo {

class AppRouter;
class BarcodeInputClaim;
class CameraScannerController;
struct BarcodeCapture;

class PairingScanViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "scanning", "waiting", "completed", "expired", "invalid", "failed".
  Q_PROPERTY(QString phase READ phase NOTIFY stateChanged)
  Q_PROPERTY(QString message READ message NOTIFY stateChanged)
  // "" before the camera question is answered, "camera" or "none".
  Q_PROPERTY(QString reader READ reader NOTIFY readerChanged)
  // The camera failed to start: the text to show, else "".
  Q_PROPERTY(QString cameraError READ cameraError NOTIFY readerChanged)
  Q_PROPERTY(QObject* controller READ controllerObject NOTIFY readerChanged)

 public:
  explicit PairingScanViewModel(QObject* parent = nullptr);
  ~PairingScanViewModel() override;

  QString phase() const;
  QString message() const;
  QString reader() const { return reader_; }
  QString cameraError() const { return cameraError_; }
  QObject* controllerObject() const;

  // The screen's fixed texts by name ("cancel", "rescan", "noCamera",
  // "retry", "pasteHint", "pair").
  Q_INVOKABLE QString text(const QString& name) const;
  // Claims the hardware reader and asks whether there is a camera.
  Q_INVOKABLE void start();
  // A code typed or pasted into the field.
  Q_INVOKABLE void submitCode(const QString& code);
  Q_INVOKABLE void restart();
  Q_INVOKABLE void retryCamera();
  // "Vazgeç" and the close button: back to where the cashier came from.
  Q_INVOKABLE void cancel();
  Q_INVOKABLE void dispose();

  // The scan window's side for the available size (tablet layout from
  // 900 wide).
  Q_INVOKABLE double scanWindowSide(double width, double height) const { return windowSide(width, height); }
  static double windowSide(double width, double height);

  PairingScanCubit* cubit() const { return cubit_.get(); }

  Q_SIGNAL void stateChanged();
  Q_SIGNAL void readerChanged();

 private:
  void onState();
  void onCameraDetected(const BarcodeCapture& capture);
  void onCameraError(const QString& error);
  void handleCode(const QString& code, const char* source);
  void closeScreen();

  std::shared_ptr<PairingScanCubit> cubit_;
  std::shared_ptr<AppRouter> router_;
  std::shared_ptr<BarcodeInputClaim> claim_;
  std::unique_ptr<CameraScannerController> camera_;
  PairingScanState last_;
  QString reader_;
  QString cameraError_;
  bool disposed_ = false;
};

}  // namespace oklavo
