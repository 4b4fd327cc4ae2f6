#pragma once
// The till sign-in screen's bridge to QML: the password form's texts and
// field messages, the sign-in state, and "Giriş Yap". Success replaces the
// screen with the user sign-in; a failure shows the error toast.
//
// The form's logo is also the hidden developer entrance: every fifth tap
// opens the password dialog, and the exact developer password opens the
// environment selector above this screen (a plain page, not a route).

#include <QObject>
#include <QString>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include "feature/environment_selector/public/environment_selector_cubit.h"
#include "feature/point_of_sale_login/public/linked_till_side.h"
#include "feature/point_of_sale_login/widget/linked_till_entry.h"
#include "feature/point_of_sale_login/widget/till_sign_in_rules.h"

namespace oklavo {

class PointOfSaleLoginCubit;

class TillSignInViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString salesPointNumber READ salesPointNumber WRITE setSalesPointNumber NOTIFY formChanged)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
  Q_PROPERTY(QString numberError READ numberError NOTIFY formChanged)
  Q_PROPERTY(QString passwordError READ passwordError NOTIFY formChanged)
  // "initial", "loading", "success" or "error".
  Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(bool developerDialogOpen READ developerDialogOpen NOTIFY developerEntranceChanged)
  Q_PROPERTY(bool environmentSelectorOpen READ environmentSelectorOpen NOTIFY developerEntranceChanged)
  // The way in: 0 QR (a linked till, chosen when the screen opens), 1 the password form
  // (chosen when the screen opens on a till that cannot pair by QR).
  Q_PROPERTY(int method READ method NOTIFY methodChanged)
  Q_PROPERTY(QString qrMethodLabel READ qrMethodLabel CONSTANT)
  Q_PROPERTY(QString passwordMethodLabel READ passwordMethodLabel CONSTANT)
  // The QR way: "unavailable" (no linked-till side on this till), "waiting"
  // (the link is not connected) or "connected"; with its text.
  Q_PROPERTY(QString qrState READ qrState NOTIFY linkChanged)
  Q_PROPERTY(QString qrStateText READ qrStateText NOTIFY linkChanged)
  // The linked-till session notice ("" when none) and whether it offers "Tekrar Dene".
  Q_PROPERTY(QString sessionNotice READ sessionNotice NOTIFY linkChanged)
  Q_PROPERTY(bool noticeOffersRetry READ noticeOffersRetry NOTIFY linkChanged)
  Q_PROPERTY(QString retryLabel READ retryLabel CONSTANT)

 public:
  explicit TillSignInViewModel(QObject* parent = nullptr);
  ~TillSignInViewModel() override;

  QString salesPointNumber() const { return number_; }
  QString password() const { return password_; }
  // Typed text goes through the field's input filter.
  void setSalesPointNumber(const QString& typed);
  void setPassword(const QString& typed);
  QString numberError() const { return numberError_; }
  QString passwordError() const { return passwordError_; }
  QString stateName() const;
  QString errorMessage() const;
  bool loading() const;

  // The field rules for QML's `validation` functions: the message, or "".
  Q_INVOKABLE QString validateNumber(const QString& text) const;
  Q_INVOKABLE QString validatePassword(const QString& text) const;
  // "Giriş Yap": shows the field messages, and signs in when both are valid.
  Q_INVOKABLE void submit();

  // A tap on the form's logo; true when it opens the password dialog.
  Q_INVOKABLE bool tapLogo();
  // "Giriş" of the password dialog with the text as typed: closes the dialog
  // and, for the exact developer password, opens the selector (true).
  Q_INVOKABLE bool checkDeveloperPassword(const QString& typed);
  // "İptal" (or a tap beside the dialog): closes it, nothing else.
  Q_INVOKABLE void cancelDeveloperPassword();
  // The selector's back action: the sign-in shows again.
  Q_INVOKABLE void closeEnvironmentSelector();

  bool developerDialogOpen() const { return developerDialogOpen_; }
  bool environmentSelectorOpen() const { return environmentSelectorOpen_; }
  int logoTapCount() const { return entrance_.tapCount(); }

  int method() const { return int(method_); }
  Q_INVOKABLE void selectMethod(int method);
  QString qrMethodLabel() const;
  QString passwordMethodLabel() const;
  QString qrState() const;
  QString qrStateText() const;
  QString sessionNotice() const;
  bool noticeOffersRetry() const;
  QString retryLabel() const;
  // After the screen's first frame: a link that is connected already enters.
  Q_INVOKABLE void start();
  // "Tekrar Dene" of the notice.
  Q_INVOKABLE void retryAfterIssue();
  // The link panel saw the link come up (or found it up at its first frame).
  Q_INVOKABLE void panelConnected();
  // The linked-till entry the screen runs; none without the linked-till side.
  LinkedTillEntry* linkedTillEntry() const { return entry_.get(); }

  Q_SIGNAL void methodChanged();
  Q_SIGNAL void linkChanged();
  Q_SIGNAL void formChanged();
  Q_SIGNAL void stateChanged();
  Q_SIGNAL void developerEntranceChanged();

 private:
  void onState();
  void connectLinkedTillSide();

  std::shared_ptr<PointOfSaleLoginCubit> cubit_;
  QString number_;
  QString password_;
  QString numberError_;
  QString passwordError_;
  // Lives as long as the form, so the taps count across its layouts.
  DeveloperEntrance entrance_;
  bool developerDialogOpen_ = false;
  bool environmentSelectorOpen_ = false;
  LoginMethod method_ = LoginMethod::qr;
  std::shared_ptr<LinkedTillSide> side_;
  std::unique_ptr<LinkedTillEntry> entry_;
  bool started_ = false;
};

}  // namespace oklavo
