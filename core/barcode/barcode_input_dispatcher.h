#pragma once
// The one process-wide dispatcher of scanned barcodes. A screen or dialog
// that wants the codes claims them; the most recently added claim that is
// still held receives every code; with no claim the fallback (the sales and
// basket screens' handler, while its predicate holds) gets it, and without
// one the code is dropped. A burst nobody takes may be a password typed
// fast, so its characters never reach the log (only its length), and while
// a sign-in or PIN screen shows (`setQuietWhile`) it is not logged at all.
// The keyboard-wedge listener feeds it.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace oklavo {

class Clock;
class HidBarcodeKeyListener;

using BarcodeHandler = std::function<void(const QString& code)>;

// One holder's claim on scanned barcodes.
class BarcodeInputClaim {
 public:
  explicit BarcodeInputClaim(BarcodeHandler handler) : handler_(std::move(handler)) {}
  void deliver(const QString& code) const {
    if (handler_) handler_(code);
  }

 private:
  BarcodeHandler handler_;
};

// True only while a detected code is being handed to its consumer.
class BarcodeBusyFlag : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

 public:
  bool busy() const { return busy_; }
  void set(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    Q_EMIT busyChanged();
  }
  Q_SIGNAL void busyChanged();

 private:
  bool busy_ = false;
};

class BarcodeInputDispatcher {
 public:
  BarcodeInputDispatcher();
  ~BarcodeInputDispatcher();
  static BarcodeInputDispatcher& instance();

  // A new claim, appended to the claim list.
  std::shared_ptr<BarcodeInputClaim> claim(BarcodeHandler handler);
  // Removes that claim (nothing when it is not there).
  void release(const std::shared_ptr<BarcodeInputClaim>& claim);
  // The consumer when nobody claims: `handler` while `isActive` holds.
  void registerFallback(std::function<bool()> isActive, BarcodeHandler handler);
  void setFallback(BarcodeHandler fallback) {
    registerFallback([] { return true; }, std::move(fallback));
  }
  // While `isSecretEntry` holds (a sign-in or PIN screen shows), a burst
  // that no claim takes leaves no log line.
  void setQuietWhile(std::function<bool()> isSecretEntry) { quietWhile_ = std::move(isSecretEntry); }
  // Starts the keyboard-wedge listener on the application's key events, once.
  void ensureListening(Clock* clock = nullptr);
  bool isListening() const { return listener_ != nullptr; }

  // A scanned code: to the newest claim, else the fallback, else dropped. A
  // handler's exception is logged and the code counts as consumed.
  void dispatch(const QString& code);
  std::size_t claimCount() const { return claims_.size(); }
  BarcodeBusyFlag& busy() { return busy_; }

 private:
  std::vector<std::shared_ptr<BarcodeInputClaim>> claims_;
  std::function<bool()> fallbackActive_;
  BarcodeHandler fallback_;
  std::function<bool()> quietWhile_;
  BarcodeBusyFlag busy_;
  std::unique_ptr<HidBarcodeKeyListener> listener_;
};

}  // namespace oklavo
