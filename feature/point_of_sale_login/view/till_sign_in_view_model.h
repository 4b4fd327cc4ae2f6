#pragma once
// The till sign-in screen's bridge to QML: the password form's texts and
// field messages, the sign-in state, and "Giriş Yap". Success replaces the
// screen with the user sign-in; a failure shows the error toast.

#include <QObject>
#include <QString>
#include <memory>

namespace oklavo {

class PointOfSaleLoginCubit;

class TillSignInViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString salesPointNumber READ salesPointNumber WRITE setSalesPointNumber NOTIFY formChanged)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
  Q_PROPERTY(QString numberError READ numberError NOTIFY formChanged)
  Q_PROPERTY(QString passwordError READ passwordError NOTIFY formChanged)
  // "initial", "loading", "success" or "error".
  Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)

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

  Q_SIGNAL void formChanged();
  Q_SIGNAL void stateChanged();

 private:
  void onState();

  std::shared_ptr<PointOfSaleLoginCubit> cubit_;
  QString number_;
  QString password_;
  QString numberError_;
  QString passwordError_;
};

}  // namespace oklavo
