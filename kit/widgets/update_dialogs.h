#pragma once
// The self-update's and the patch restart's screens: the toasts, the dialog
// that offers an update, the progress dialog with its bar, the error dialog
// and the restart prompt. The dialogs go where the page-level dialogs of the
// window the cashier works in go (DialogLayer).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>
#include <optional>

#include "core/update/patch_update_service.h"
#include "core/update/windows_update_service.h"
#include "l10n/update_texts_tr.h"

namespace oklavo {

// What the progress dialog shows; it follows the values as they change.
class UpdateProgressModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the update dialogs")
  Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)
  Q_PROPERTY(double value READ value NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
 public:
  using QObject::QObject;
  bool hasValue() const { return value_.has_value(); }
  double value() const { return value_.value_or(0.0); }
  QString message() const { return message_; }
  // The value times 100 without decimals and "%"; empty without a value.
  QString percentText() const;
  void set(std::optional<double> value, const QString& message);
  Q_SIGNAL void changed();

 private:
  std::optional<double> value_;
  QString message_;
};

// The texts of the dialogs, as the QML singleton `UpdateTexts`.
class UpdateTextsObject : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(UpdateTexts)
  QML_SINGLETON
  Q_PROPERTY(QString mandatoryLine READ mandatoryLine CONSTANT)
  Q_PROPERTY(QString later READ later CONSTANT)
  Q_PROPERTY(QString updateNow READ updateNow CONSTANT)
  Q_PROPERTY(QString failedTitle READ failedTitle CONSTANT)
  Q_PROPERTY(QString ok READ ok CONSTANT)
  Q_PROPERTY(QString patchTitle READ patchTitle CONSTANT)
  Q_PROPERTY(QString patchMessage READ patchMessage CONSTANT)
 public:
  using QObject::QObject;
  static QString mandatoryLine() { return update_texts::mandatoryLine(); }
  static QString later() { return update_texts::later(); }
  static QString updateNow() { return update_texts::updateNow(); }
  static QString failedTitle() { return update_texts::failedTitle(); }
  static QString ok() { return update_texts::ok(); }
  static QString patchTitle() { return update_texts::patchTitle(); }
  static QString patchMessage() { return update_texts::patchMessage(); }
  Q_INVOKABLE QString availableTitle(const QString& version) const { return update_texts::availableTitle(version); }
};

class UpdateDialogs : public WindowsUpdatePresenter, public PatchUpdatePresenter {
 public:
  UpdateDialogs();
  ~UpdateDialogs() override;

  bool navigatorOnScreen() const override;
  void showInfoToast(const QString& message) override;
  void showErrorToast(const QString& message) override;
  QCoro::Task<bool> showAvailable(const QString& version, const QString& releaseNotes, bool mandatory) override;
  void showProgress(std::optional<double> value, const QString& message) override;
  void closeProgress() override;
  void showError(const QString& message) override;
  QCoro::Task<bool> showRestartPrompt() override;

  // The progress dialog's values (alive while the presenter is).
  UpdateProgressModel* progress() const { return progress_; }

 private:
  UpdateProgressModel* progress_;
  QPointer<QObject> progressDialog_;
};

}  // namespace oklavo
