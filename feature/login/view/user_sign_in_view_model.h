#pragma once
// The user sign-in screen's bridge to QML: the users for the picker, the
// selected user, the PIN with its keypad, the sign-in button's look, the
// rate-limit notice, "Giriş Yap", and the drawer's till sign-out.

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "feature/login/cubit/login_state.h"
#include "feature/login/model/sales_point_user.h"
#include "feature/login/widget/user_sign_in_rules.h"

namespace oklavo {

class LoginCubit;
class SalesPointUsersCubit;

class UserSignInViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // One map per user: {id, name, title, imageUrl}.
  Q_PROPERTY(QVariantList users READ users NOTIFY usersChanged)
  Q_PROPERTY(bool usersLoading READ usersLoading NOTIFY usersChanged)
  Q_PROPERTY(QVariant selectedUser READ selectedUser NOTIFY selectedUserChanged)
  Q_PROPERTY(QString pin READ pin WRITE setPin NOTIFY pinChanged)
  Q_PROPERTY(QString pinError READ pinError NOTIFY pinChanged)
  // "initial", "loading", "loaded", "error" or "rateLimited".
  Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY stateChanged)
  Q_PROPERTY(bool rateLimited READ rateLimited NOTIFY stateChanged)
  Q_PROPERTY(QString rateLimitPrimary READ rateLimitPrimary NOTIFY stateChanged)
  Q_PROPERTY(QString rateLimitNote READ rateLimitNote NOTIFY stateChanged)

 public:
  explicit UserSignInViewModel(QObject* parent = nullptr);
  ~UserSignInViewModel() override;

  QVariantList users() const;
  bool usersLoading() const;
  QVariant selectedUser() const;
  QString pin() const { return pin_.text(); }
  void setPin(const QString& typed);
  QString pinError() const { return pinError_; }
  QString stateName() const;
  bool busy() const { return button().busy; }
  bool buttonEnabled() const { return button().enabled; }
  bool rateLimited() const;
  QString rateLimitPrimary() const;
  QString rateLimitNote() const;

  // Loads the users the first time it is called.
  Q_INVOKABLE void start();
  Q_INVOKABLE void refreshUsers();
  // Picks the user with this id (from `users`); an unknown id does nothing.
  Q_INVOKABLE void selectUser(const QVariant& user);
  Q_INVOKABLE void pressKey(const QString& key);
  Q_INVOKABLE void deleteLast();
  // The PIN field's validation: the message, or "".
  Q_INVOKABLE QString validatePin(const QString& text) const;
  // "Giriş Yap".
  Q_INVOKABLE void submit();
  // The drawer's "Çıkış Yap": resets the registry, forgets every token and
  // shows the till sign-in.
  Q_INVOKABLE void signOutTill();

  Q_SIGNAL void usersChanged();
  Q_SIGNAL void selectedUserChanged();
  Q_SIGNAL void pinChanged();
  Q_SIGNAL void stateChanged();

 private:
  SignInButtonState button() const;
  void onLoginState();
  void keypadChanged();

  std::shared_ptr<LoginCubit> login_;
  std::shared_ptr<SalesPointUsersCubit> users_;
  LoginState previous_;
  PinEntry pin_;
  QString pinError_;
  std::optional<SalesPointUser> selected_;
  bool usersRequested_ = false;
};

}  // namespace oklavo
