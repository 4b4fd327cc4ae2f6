#pragma once
// The sign-in drawer's bridge to QML: the sales-point identity as the drawer
// shows it (company line, identity rows or the error message, shimmer flag).
// `open` is called each time the drawer opens, after its first frame.

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include "feature/login/widget/sign_in_drawer_rules.h"

namespace oklavo {

class SalesPointIdentityInfoCubit;

class SignInDrawerViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString companyLine READ companyLine NOTIFY contentChanged)
  // One map per row: {label, value, icon, loading}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY contentChanged)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY contentChanged)
  Q_PROPERTY(bool showsRows READ showsRows NOTIFY contentChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY contentChanged)

 public:
  explicit SignInDrawerViewModel(QObject* parent = nullptr);
  ~SignInDrawerViewModel() override;

  const SignInDrawerContent& content() const { return content_; }
  QString companyLine() const { return content_.companyLine; }
  QVariantList rows() const;
  QString errorMessage() const { return content_.errorMessage; }
  bool showsRows() const { return content_.showsRows; }
  bool loading() const { return content_.loading; }

  // Takes the app-wide identity holder of the current registry (a new one
  // after a reset) and loads the identity unless it is loaded already.
  Q_INVOKABLE void open();

  Q_SIGNAL void contentChanged();

 private:
  void refresh();

  std::shared_ptr<SalesPointIdentityInfoCubit> identity_;
  QMetaObject::Connection connection_;
  SignInDrawerContent content_;
};

}  // namespace oklavo
