#pragma once
// The waiting screen of a POS client whose sales point is Connected: sales
// run on a connected device and reach this till through the hubs, so the
// screen only shows an animated logo, a rotating line of messages and the
// errors of cancellations that run on this till.
//
// Rotating messages: each message takes 38 s (9 s sliding in from the right
// while fading in, 10 s still, 9 s sliding out to the left while fading out,
// 10 s blank); the eight messages repeat every 304 s. The cycle is counted
// from one process-wide instant, fixed at its first use, so leaving and
// re-entering the screen continues where it was.

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

#include "core/utils/base_cubit.h"
#include "core/utils/clock.h"

namespace oklavo {

class AppScaffoldMessenger;

// The ease-in-out sine curve: the cubic Bézier easing through (0.37, 0) and
// (0.63, 1). Input outside [0, 1] is clamped.
double easeInOutSine(double t);

struct RotatingMessageFrame {
  int index = 0;
  // Horizontal shift as a fraction of the text box's width (+ right, - left).
  double offset = 0;
  double opacity = 0;
  // Nothing is drawn at an opacity of 0 or less.
  bool visible() const { return opacity > 0; }
  bool operator==(const RotatingMessageFrame&) const = default;
};

// The frame `seconds` after the reference instant.
RotatingMessageFrame rotatingMessageFrame(double seconds);

// The eight messages, in order.
QStringList posWaitingMessages();

// 70 % of the screen width, at most 420 logical pixels.
double waitingLogoWidth(double screenWidth);

struct PosWaitingState {
  RotatingMessageFrame frame;
  QString message;
  bool operator==(const PosWaitingState&) const = default;
};

class PosWaitingCubit : public BaseCubit<PosWaitingState> {
  Q_OBJECT
  Q_PROPERTY(QString message READ message NOTIFY stateChanged)
  Q_PROPERTY(double messageOffset READ messageOffset NOTIFY stateChanged)
  Q_PROPERTY(double messageOpacity READ messageOpacity NOTIFY stateChanged)
  Q_PROPERTY(bool messageVisible READ messageVisible NOTIFY stateChanged)
  Q_PROPERTY(QColor gradientStart READ gradientStart CONSTANT)
  Q_PROPERTY(QColor gradientEnd READ gradientEnd CONSTANT)

 public:
  // `resetCancelSale` puts the cancellation state back to idle; `toasts`
  // shows the error toasts (the process-wide messenger when null); `clock`
  // the current time (the system clock when null). The message cycle counts
  // from the clock's origin, for the system clock one instant of the process.
  explicit PosWaitingCubit(std::function<void()> resetCancelSale, AppScaffoldMessenger* toasts = nullptr,
                           Clock* clock = nullptr, QObject* parent = nullptr);

  QString cubitName() const override { return QStringLiteral("PosWaitingCubit"); }

  QString message() const { return state().message; }
  double messageOffset() const { return state().frame.offset; }
  double messageOpacity() const { return state().frame.opacity; }
  bool messageVisible() const { return state().frame.visible(); }
  static QColor gradientStart() { return QColor::fromRgba(0xFF7CF785); }
  static QColor gradientEnd() { return QColor::fromRgba(0xFF46E050); }

  // Recomputes the message line for now; the screen calls it every frame.
  Q_INVOKABLE void tick();
  Q_INVOKABLE double logoWidth(double screenWidth) const { return waitingLogoWidth(screenWidth); }

  // A new state of the cancellation holder: `errorMessage` is set when it is
  // the error state. An error is shown as an error toast offering an error
  // report while the screen is open (not closed); the cancellation state is
  // then reset in any case. Other states do nothing.
  void onCancelSaleStateChanged(const std::optional<QString>& errorMessage);

 private:
  std::function<void()> resetCancelSale_;
  AppScaffoldMessenger* toasts_;
  Clock& clock_;
};

}  // namespace oklavo
