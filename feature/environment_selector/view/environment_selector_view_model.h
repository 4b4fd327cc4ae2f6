#pragma once
// The environment selector screen's bridge to QML: the option drop-down,
// the base URL field, "Kaydet" and "Uygulama Bilgisi". Created with the
// screen, it shows the stored choice at once; a save's outcome comes as a
// toast ("Kaydedildi. Değişiklikler uygulandı." for 4 s).

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include "feature/environment_selector/public/environment_selector_cubit.h"

namespace oklavo {

class CacheService;

class EnvironmentSelectorViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "Test", "Production", "Custom", in the order of the option indexes.
  Q_PROPERTY(QStringList optionLabels READ optionLabels CONSTANT)
  Q_PROPERTY(int optionIndex READ optionIndex WRITE setOptionIndex NOTIFY stateChanged)
  Q_PROPERTY(QString baseUrl READ baseUrl WRITE setBaseUrl NOTIFY stateChanged)
  Q_PROPERTY(bool baseUrlEditable READ baseUrlEditable NOTIFY stateChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)

 public:
  // Opens the operating system's settings page of the app; throws when it cannot.
  using AppSettingsOpener = std::function<QCoro::Task<void>()>;

  // Over the registry's settings store and the platform's settings page.
  explicit EnvironmentSelectorViewModel(QObject* parent = nullptr);
  EnvironmentSelectorViewModel(std::shared_ptr<CacheService> cache, AppSettingsOpener openAppSettings,
                               EnvironmentSelectorCubit::DisconnectHubs disconnectHubs = {},
                               QObject* parent = nullptr);
  ~EnvironmentSelectorViewModel() override;

  QStringList optionLabels() const;
  int optionIndex() const;
  void setOptionIndex(int index);
  QString baseUrl() const { return cubit_->state().baseUrl; }
  // Typed text; refused (and the field reset) unless the option is custom.
  void setBaseUrl(const QString& text);
  bool baseUrlEditable() const { return cubit_->state().canEditBaseUrl(); }
  bool saving() const { return cubit_->state().saving; }

  // "Kaydet".
  Q_INVOKABLE void save();
  // "Uygulama Bilgisi": a failure is logged and nothing is shown.
  Q_INVOKABLE void openAppInfo();

  // The same two, for callers that wait for the end.
  QCoro::Task<void> saveAndNotify();
  QCoro::Task<void> openAppInfoAndLog();

  // The stored choice has been read (the screen's opening is done).
  bool loaded() const { return loaded_; }
  const EnvironmentSelectorState& state() const { return cubit_->state(); }

  Q_SIGNAL void stateChanged();

 private:
  QCoro::Task<void> load();

  std::shared_ptr<EnvironmentSelectorCubit> cubit_;
  AppSettingsOpener openAppSettings_;
  bool loaded_ = false;
};

}  // namespace oklavo
