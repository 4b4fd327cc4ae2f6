#pragma once
// The application's modal alerts, usable from any code. The open alerts are a
// list model (bottom first) that the overlay host above every page renders;
// a button press or barrier tap comes back through the invokables.
//
// Message alerts (confirm, success, warning, error) first close the most
// recently opened tracked alert; loading and payment-waiting dialogs open on
// top and close nothing. The blocking loading dialog is outside that
// bookkeeping: only its handle closes it. Without an attached host (nothing
// renders alerts yet) nothing is shown and every operation completes at once.

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QVariantList>
#include <chrono>
#include <optional>
#include <vector>
#include <QtQml/qqmlregistration.h>

#include "kit/overlay/error_report_hooks.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "l10n/app_localizations.h"

namespace oklavo {

class AppAlert;

// Handle of one blocking loading dialog.
class AppAlertLoadingHandle {
 public:
  AppAlertLoadingHandle(AppAlert* alerts, int alertId) : alerts_(alerts), alertId_(alertId) {}
  int alertId() const { return alertId_; }
  // Closes the dialog; never fails, also when it is already gone.
  QCoro::Task<void> close() const;

 private:
  QPointer<AppAlert> alerts_;
  int alertId_;
};

struct ConfirmOptions {
  std::optional<QString> title;  // none: the confirmation title
  QString confirmText = AppLocalizationsProvider::current().alertConfirm();
  QString cancelText = AppLocalizationsProvider::current().alertCancel();
  bool barrierDismissible = true;
};

class AppAlert : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The alerts of the process: AppNavigator::alerts()")
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(bool hostAttached READ hostAttached WRITE setHostAttached NOTIFY hostAttachedChanged)
  Q_PROPERTY(QString paymentProgressLine READ paymentProgressLine NOTIFY paymentProgressLineChanged)
  // The alert whose "Bildir" report is on screen above it (-1: none).
  Q_PROPERTY(int reportCoveredAlertId READ reportCoveredAlertId NOTIFY reportCoveredAlertIdChanged)

 public:
  enum Role {
    AlertIdRole = Qt::UserRole + 1,
    KindRole,
    TitleRole,
    MessageRole,
    ContactLineRole,
    ButtonsRole,
    BarrierDismissibleRole,
  };
  enum class Kind { Confirm, Success, Warning, Error, Loading, BlockingLoading, PaymentWaiting };

  struct Timings {
    std::chrono::milliseconds successAutoClose{2000};
    // Where the automatic close waits; the system timers when null.
    TimerSource* timers = nullptr;
  };

  explicit AppAlert(QObject* parent = nullptr);
  AppAlert(Timings timings, QObject* parent = nullptr);
  ~AppAlert() override;

  void setErrorReportHooks(ErrorReportHooks hooks) { hooks_ = std::move(hooks); }

  // True only when the confirm button was pressed.
  QCoro::Task<bool> showConfirm(QString message, ConfirmOptions options = {});
  // The button pressed: true for confirm, false for cancel; none when the
  // dialog went away without a press (another alert closed it, no host).
  QCoro::Task<std::optional<bool>> showChoice(QString message, ConfirmOptions options = {});
  // A question with buttons of its own ({id, label}, the last one filled),
  // never closed by tapping outside: the id of the pressed button; none when
  // the dialog went away without a press.
  QCoro::Task<std::optional<QString>> showOptions(QString title, QString message,
                                                  std::vector<std::pair<QString, QString>> buttons);
  // Closes itself after two seconds.
  QCoro::Task<void> showSuccess(QString message);
  // Its one button reads "Kapat" unless `buttonText` names it otherwise.
  QCoro::Task<void> showWarning(QString message, std::optional<QString> buttonText = std::nullopt);
  // With "Bildir" and the contact line when a report can be sent.
  QCoro::Task<void> showError(QString message);
  // Not to be awaited by a caller that closes it itself (see shownCount).
  QCoro::Task<void> showLoading(std::optional<QString> title = std::nullopt,
                                std::optional<QString> message = std::nullopt);
  // A loading dialog with one button that lets the user stop waiting
  // (what is waited for goes on): true when the button was pressed, false
  // when the dialog went away otherwise. Closed by its owner like
  // `showLoading` (see shownCount).
  QCoro::Task<bool> showLeavableLoading(std::optional<QString> title, QString message, QString leaveText);
  std::optional<AppAlertLoadingHandle> showBlockingLoading();
  QCoro::Task<void> showPaymentWaiting();

  // Closes the most recently opened tracked alert.
  void dismiss();
  // Closes the alert opened at `shownCount`, only when nothing was shown
  // since it was read and that alert is still open.
  void dismissIfOwned(int shownCount);
  // Raised by one for every tracked alert opened; read right after opening.
  int shownCount() const { return shownCount_; }
  bool hasOpenAlert() const;
  int count() const { return int(alerts_.size()); }

  bool hostAttached() const { return hostAttached_; }
  int reportCoveredAlertId() const { return reportCoveredAlertId_; }
  void setHostAttached(bool attached);

  // The live line under a loading dialog while a payment is in progress.
  void setPaymentInProgress(bool inProgress, const QString& message = QString());
  QString paymentProgressLine() const { return paymentProgressLine_; }
  static QString paymentProgressLineFor(bool inProgress, const QString& message);

  // From the host: a button of an alert was pressed / its barrier was tapped.
  Q_INVOKABLE void pressButton(int alertId, const QString& buttonId);
  Q_INVOKABLE void tapBarrier(int alertId);

  // The open alerts, bottom first (ids), for callers and tests.
  std::vector<int> openAlertIds() const;
  std::optional<Kind> kindOf(int alertId) const;
  bool isOpen(int alertId) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  Q_SIGNAL void countChanged();
  Q_SIGNAL void hostAttachedChanged();
  Q_SIGNAL void paymentProgressLineChanged();
  Q_SIGNAL void reportCoveredAlertIdChanged();

 private:
  struct Button {
    QString id;
    QString label;
    bool filled;
  };
  struct Alert {
    int id = 0;
    Kind kind = Kind::Warning;
    QString title;
    QString message;
    QString contactLine;
    std::vector<Button> buttons;
    bool barrierDismissible = false;
    bool tracked = true;
    QVariant reportContext;
    Completer<QVariant> completion;
  };

  static Alert makeAlert(Kind kind, QString title, QString message,
                         std::vector<Button> buttons = {});
  // Opens a tracked alert; finishes with the pressed button's id, or an
  // invalid value when it went away otherwise.
  QCoro::Task<QVariant> showDialog(Alert alert,
                                   std::optional<std::chrono::milliseconds> autoClose = {});
  int insert(Alert alert);
  void close(int alertId, const QVariant& result = QVariant());
  int rowOf(int alertId) const;

  friend class AppAlertLoadingHandle;

  Timings timings_;
  ErrorReportHooks hooks_;
  std::vector<Alert> alerts_;
  int shownCount_ = 0;
  // The tracked alert opened last (0: none yet).
  int lastShownId_ = 0;
  int nextId_ = 1;
  void setReportCoveredAlert(int alertId);
  bool hostAttached_ = false;
  int reportCoveredAlertId_ = -1;
  QString paymentProgressLine_;
};

}  // namespace oklavo
