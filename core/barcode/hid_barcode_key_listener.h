#pragma once
// Tells keyboard-wedge scanner bursts from typing among all key presses of
// the application: characters less than 40 ms apart ended by Enter are a
// scanned code (at least 3 characters after trimming); a gap over 40 ms marks
// the burst as typed by hand, a pause over 500 ms starts afresh. Key events
// are only watched, never consumed: the focused field still gets them.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QKeyEvent;

namespace oklavo {

class Clock;

class HidBarcodeKeyListener : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kInterKeyLimitMs = 40;
  static constexpr qint64 kRestartGapMs = 500;
  static constexpr int kMinimumLength = 3;

  using CodeSink = std::function<void(const QString& code)>;
  explicit HidBarcodeKeyListener(CodeSink sink, Clock* clock = nullptr, QObject* parent = nullptr);

  // Watches the application's key events from now on; a second call does nothing.
  void start();
  // One key-down (the application's filter calls it for every window key event).
  void onKeyEvent(const QKeyEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void flushOnEnter();
  void reset();

  CodeSink sink_;
  Clock* clock_;
  QString buffer_;
  std::optional<qint64> lastKeyMs_;
  bool typedByHand_ = false;
  bool started_ = false;
};

}  // namespace oklavo
