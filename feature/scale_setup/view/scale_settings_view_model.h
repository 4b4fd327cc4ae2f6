#pragma once
// The "Terazi Ayarları" wizard's bridge to its state holder: what each step's
// cards show and the user's picks, typing and taps forwarded. Number fields
// send a value only when their text reads as one; a field with focus keeps its
// own text (the QML side). Live readings and terminal lines have their own
// change signals, so that scale traffic redraws only the result panel and the
// terminal.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "feature/scale_setup/cubit/scale_settings_cubit.h"

namespace oklavo {

class ScaleSettingsViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int step READ step NOTIFY changed)
  Q_PROPERTY(QStringList stepLabels READ stepLabels CONSTANT)
  // Connection step.
  Q_PROPERTY(QStringList deviceLabels READ deviceLabels NOTIFY changed)
  Q_PROPERTY(int deviceIndex READ deviceIndex NOTIFY changed)
  Q_PROPERTY(bool noSerialDevice READ noSerialDevice NOTIFY changed)
  Q_PROPERTY(bool savedDeviceMissing READ savedDeviceMissing NOTIFY changed)
  Q_PROPERTY(bool tcp READ tcp NOTIFY changed)
  Q_PROPERTY(QString tcpHost READ tcpHost NOTIFY changed)
  Q_PROPERTY(QString tcpPort READ tcpPort NOTIFY changed)
  Q_PROPERTY(bool endpointValid READ endpointValid NOTIFY changed)
  Q_PROPERTY(QString hostHint READ hostHint CONSTANT)
  Q_PROPERTY(QStringList baudRates READ baudRates CONSTANT)
  Q_PROPERTY(QStringList dataBitsItems READ dataBitsItems CONSTANT)
  Q_PROPERTY(QStringList stopBitsItems READ stopBitsItems CONSTANT)
  Q_PROPERTY(QStringList parityItems READ parityItems CONSTANT)
  Q_PROPERTY(QStringList flowItems READ flowItems CONSTANT)
  Q_PROPERTY(int baudIndex READ baudIndex NOTIFY changed)
  Q_PROPERTY(int dataBitsIndex READ dataBitsIndex NOTIFY changed)
  Q_PROPERTY(int stopBitsIndex READ stopBitsIndex NOTIFY changed)
  Q_PROPERTY(int parityIndex READ parityIndex NOTIFY changed)
  Q_PROPERTY(int flowIndex READ flowIndex NOTIFY changed)
  Q_PROPERTY(bool dtr READ dtr NOTIFY changed)
  Q_PROPERTY(bool rts READ rts NOTIFY changed)
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  // "failed", "busy", "connected" or "disconnected".
  Q_PROPERTY(QString statusTone READ statusTone NOTIFY changed)
  Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
  Q_PROPERTY(bool canConnect READ canConnect NOTIFY changed)
  Q_PROPERTY(bool canDisconnect READ canDisconnect NOTIFY changed)
  // Parsing step.
  Q_PROPERTY(QStringList presetLabels READ presetLabels CONSTANT)
  Q_PROPERTY(QStringList parserKinds READ parserKinds CONSTANT)
  Q_PROPERTY(int parserKindIndex READ parserKindIndex NOTIFY changed)
  Q_PROPERTY(QStringList decimalSeparators READ decimalSeparators CONSTANT)
  Q_PROPERTY(int decimalSeparatorIndex READ decimalSeparatorIndex NOTIFY changed)
  // Text of a parser, framing or stability field by its key ("regexPattern",
  // "weightIndex", "multiplier", "terminatorHex", "tolerance", …).
  Q_PROPERTY(QVariantMap fields READ fields NOTIFY changed)
  Q_PROPERTY(bool regexValid READ regexValid NOTIFY changed)
  Q_PROPERTY(bool terminatorValid READ terminatorValid NOTIFY changed)
  Q_PROPERTY(bool pollCommandValid READ pollCommandValid NOTIFY changed)
  Q_PROPERTY(bool autoReconnect READ autoReconnect NOTIFY changed)
  // Live result.
  Q_PROPERTY(bool hasReading READ hasReading NOTIFY readingChanged)
  Q_PROPERTY(QString readingWeight READ readingWeight NOTIFY readingChanged)
  // "stable", "unstable" or "unknown".
  Q_PROPERTY(QString readingStability READ readingStability NOTIFY readingChanged)
  Q_PROPERTY(QString readingStabilityText READ readingStabilityText NOTIFY readingChanged)
  Q_PROPERTY(QString readingError READ readingError NOTIFY readingChanged)
  Q_PROPERTY(QString readingRaw READ readingRaw NOTIFY readingChanged)
  // Raw-data terminal: 0 text, 1 hex.
  Q_PROPERTY(int terminalMode READ terminalMode NOTIFY changed)
  Q_PROPERTY(QStringList terminalLines READ terminalLines NOTIFY terminalChanged)
  // The lines joined, one a row; empty without lines.
  Q_PROPERTY(QString terminalText READ terminalText NOTIFY terminalChanged)
  // Save step: rows of {label, value}.
  Q_PROPERTY(QVariantList summaryRows READ summaryRows NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(QString saveMessage READ saveMessage NOTIFY changed)
  // "error", "primary" or "normal".
  Q_PROPERTY(QString saveTone READ saveTone NOTIFY changed)

 public:
  // Over a new state holder of the registry; `initialize` starts at once.
  explicit ScaleSettingsViewModel(QObject* parent = nullptr);
  explicit ScaleSettingsViewModel(std::shared_ptr<ScaleSettingsCubit> cubit, QObject* parent = nullptr);
  ~ScaleSettingsViewModel() override;

  ScaleSettingsCubit& cubit() const { return *cubit_; }

  static const std::vector<std::int64_t>& baudRateValues();
  // The text form of a decimal field: shortest, always with a point (1.0).
  static QString decimalText(double value);
  // A line of the terminal in the mode: the frame with its terminator.
  static QString terminalLine(const ScaleFrame& frame, ScaleTerminalMode mode);
  // The device's entry in the device list.
  static QString deviceLabel(const ScaleDeviceInfo& device);

  int step() const { return state().step; }
  QStringList stepLabels() const;
  QStringList deviceLabels() const;
  int deviceIndex() const;
  bool noSerialDevice() const;
  bool savedDeviceMissing() const;
  bool tcp() const;
  QString tcpHost() const;
  QString tcpPort() const;
  bool endpointValid() const;
  QString hostHint() const;
  QStringList baudRates() const;
  QStringList dataBitsItems() const { return {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")}; }
  QStringList stopBitsItems() const { return {QStringLiteral("1"), QStringLiteral("2")}; }
  QStringList parityItems() const;
  QStringList flowItems() const;
  int baudIndex() const;
  int dataBitsIndex() const;
  int stopBitsIndex() const;
  int parityIndex() const { return int(state().draft.serial.parity); }
  int flowIndex() const { return int(state().draft.serial.flowControl); }
  bool dtr() const { return state().draft.serial.dtr; }
  bool rts() const { return state().draft.serial.rts; }
  QString statusText() const;
  QString statusTone() const;
  bool connecting() const { return std::holds_alternative<ScaleConnecting>(state().status); }
  bool canConnect() const;
  bool canDisconnect() const { return !canConnect(); }
  QStringList presetLabels() const;
  QStringList parserKinds() const;
  int parserKindIndex() const { return int(state().draft.parser.kind); }
  QStringList decimalSeparators() const;
  int decimalSeparatorIndex() const { return int(state().draft.parser.decimalSeparator); }
  QVariantMap fields() const;
  bool regexValid() const { return state().regexValid; }
  bool terminatorValid() const { return state().terminatorValid; }
  bool pollCommandValid() const { return state().pollCommandValid; }
  bool autoReconnect() const { return state().draft.autoReconnect; }
  bool hasReading() const { return state().liveReading.has_value(); }
  QString readingWeight() const;
  QString readingStability() const;
  QString readingStabilityText() const;
  QString readingError() const;
  QString readingRaw() const;
  int terminalMode() const { return int(state().terminalMode); }
  QStringList terminalLines() const;
  QString terminalText() const { return terminalLines().join(u'\n'); }
  QVariantList summaryRows() const;
  bool saving() const { return state().saveStatus == ScaleSaveStatus::saving; }
  QString saveMessage() const;
  QString saveTone() const;

  Q_INVOKABLE void goToStep(int step) { cubit_->goToStep(step); }
  Q_INVOKABLE void previousStep() { cubit_->previousStep(); }
  Q_INVOKABLE void nextStep() { cubit_->nextStep(); }
  Q_INVOKABLE void refreshDevices();
  Q_INVOKABLE void selectDevice(int index);
  Q_INVOKABLE void setTcpHost(const QString& host) { cubit_->updateTcpEndpoint(host, tcpPort()); }
  Q_INVOKABLE void setTcpPort(const QString& port) { cubit_->updateTcpEndpoint(tcpHost(), port); }
  // A serial field by key ("baudRate", "dataBits", "stopBits", "parity",
  // "flowControl") set to the item at that index.
  Q_INVOKABLE void setSerialIndex(const QString& key, int index);
  Q_INVOKABLE void setDtr(bool on);
  Q_INVOKABLE void setRts(bool on);
  Q_INVOKABLE void connectScale();
  Q_INVOKABLE void disconnectScale();
  Q_INVOKABLE void applyPreset(int index);
  Q_INVOKABLE void setParserKind(int index);
  Q_INVOKABLE void setDecimalSeparator(int index);
  // A text field by key; a number field's text that reads as no number sends
  // nothing.
  Q_INVOKABLE void setField(const QString& key, const QString& text);
  Q_INVOKABLE void setAutoReconnect(bool on) { cubit_->updateAutoReconnect(on); }
  Q_INVOKABLE void setTerminalMode(int mode);
  Q_INVOKABLE void clearTerminal() { cubit_->clearTerminal(); }
  Q_INVOKABLE void save();

 Q_SIGNALS:
  void changed();
  void readingChanged();
  void terminalChanged();

 private:
  const ScaleSettingsState& state() const { return cubit_->state(); }
  void onState();

  std::shared_ptr<ScaleSettingsCubit> cubit_;
  ScaleSettingsState shown_;
};

}  // namespace oklavo
