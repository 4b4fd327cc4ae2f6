#pragma once
// Short non-modal messages ("toasts") at the bottom of the window, from any
// code. One toast at a time: a new one replaces the one showing at once,
// except that an error toast does not replace a notice that explains the
// failures around it (`showExplainingWarning`) while it shows. A
// toast closes itself when its duration has passed; a tap or a horizontal
// drag closes it with its closing animation, `hideCurrentSnackBar` at once.
// The overlay host renders the current toast from the properties below.
// Without an attached host toasts are dropped.

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "kit/overlay/error_report_hooks.h"

#include "core/utils/clock.h"

namespace oklavo {

class AppScaffoldMessenger : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The toasts of the process: AppNavigator::toasts()")
  Q_PROPERTY(bool hostAttached READ hostAttached WRITE setHostAttached NOTIFY hostAttachedChanged)
  Q_PROPERTY(bool hasToast READ hasToast NOTIFY toastChanged)
  Q_PROPERTY(int toastId READ toastId NOTIFY toastChanged)
  Q_PROPERTY(QString message READ message NOTIFY toastChanged)
  Q_PROPERTY(QString kind READ kindName NOTIFY toastChanged)
  Q_PROPERTY(bool reportStyle READ reportStyle NOTIFY toastChanged)
  Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY toastChanged)
  Q_PROPERTY(QString contactLine READ contactLine NOTIFY toastChanged)
  Q_PROPERTY(bool closing READ closing NOTIFY toastChanged)

 public:
  enum class Kind { Success, Error, Warning, Info };

  struct Timings {
    // How long the closing animation runs before the toast is gone.
    std::chrono::milliseconds closeAnimation{220};
    // Where the toast's timers run; the system timers when null.
    TimerSource* timers = nullptr;
  };

  // The toast now showing.
  struct Toast {
    int id = 0;
    QString message;
    Kind kind = Kind::Info;
    std::chrono::milliseconds duration{0};
    bool reportStyle = false;
    QString actionLabel;
    std::function<void()> action;
    QString contactLine;
    bool closing = false;
    // Not replaced by an error toast while it shows.
    bool explains = false;
  };

  explicit AppScaffoldMessenger(QObject* parent = nullptr);
  AppScaffoldMessenger(Timings timings, QObject* parent = nullptr);

  void setErrorReportHooks(ErrorReportHooks hooks) { hooks_ = std::move(hooks); }

  void showSuccessSnackBar(const QString& message,
                           std::chrono::milliseconds duration = std::chrono::seconds(3));
  void showWarningSnackBar(const QString& message,
                           std::chrono::milliseconds duration = std::chrono::seconds(3));
  void showInfoSnackBar(const QString& message);
  // A warning that explains the failures that come with it, such as the
  // back-end refusing calls for a while: the callers' own error toasts for
  // those failures ("Bir hata oluştu…") do not replace it while it shows.
  void showExplainingWarning(const QString& message, std::chrono::milliseconds duration);
  // 4 s plain, or 10 s with "Bildir" when a report context exists for the message.
  void showErrorSnackBar(const QString& message, bool offerReport = false);
  // Removes the toast now showing, without its closing animation.
  Q_INVOKABLE void hideCurrentSnackBar();

  // From the host: the toast was tapped or dragged away (closes with animation).
  Q_INVOKABLE void dismissToast(int toastId);
  // From the host: the toast's action button was pressed.
  Q_INVOKABLE void triggerAction(int toastId);

  // Distance from the window's bottom edge to the toast box's bottom edge.
  Q_INVOKABLE static double bottomOffset(double viewInset, double safeAreaInset);

  const std::optional<Toast>& current() const { return current_; }
  bool hostAttached() const { return hostAttached_; }
  void setHostAttached(bool attached);
  bool hasToast() const { return current_.has_value(); }
  int toastId() const { return current_ ? current_->id : 0; }
  QString message() const { return current_ ? current_->message : QString(); }
  QString kindName() const;
  bool reportStyle() const { return current_ && current_->reportStyle; }
  QString actionLabel() const { return current_ ? current_->actionLabel : QString(); }
  QString contactLine() const { return current_ ? current_->contactLine : QString(); }
  bool closing() const { return current_ && current_->closing; }

  Q_SIGNAL void hostAttachedChanged();
  Q_SIGNAL void toastChanged();

 private:
  void show(const QString& message, std::chrono::milliseconds duration, Kind kind,
            QString actionLabel = {}, std::function<void()> action = {}, bool reportStyle = false,
            bool explains = false);
  // An explaining notice is showing, so an error toast is not shown over it.
  bool heldAgainstErrors() const;
  void closeAnimated(int toastId);
  void finishClose();

  Timings timings_;
  ErrorReportHooks hooks_;
  std::optional<Toast> current_;
  TimerHandle durationTimer_;
  TimerHandle closeTimer_;
  int nextId_ = 1;
  bool hostAttached_ = false;
};

}  // namespace oklavo
