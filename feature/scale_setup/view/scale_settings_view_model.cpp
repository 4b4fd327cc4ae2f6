/*
 * Presents the scale wizard's state to QML and turns its index and text inputs into updates of the
 * draft profile. State changes arrive in onState(), which compares them with the copy last shown
 * and splits them into separate signals, so a stream of readings does not refresh the form. The
 * getters read the cubit's present state, not that copy. A setter typically checks its input,
 * copies one part of the draft, changes a member and hands the part to the cubit; input that fails
 * the check leaves the draft as it was.
 */
#include "feature/scale_setup/view/scale_settings_view_model.h"

#include <QLocale>

#include "core/config/locator.h"
#include "core/scale/scale_service.h"
#include "core/scale/scale_transport_factory.h"
#include "core/utils/unawaited.h"
#include "feature/scale_setup/view/scale_labels.h"
#include "kit/widgets/scale_live_weight_bar.h"
#include "l10n/dialog_texts_tr.h"
#include "l10n/scale_settings_texts_tr.h"

namespace oklavo {

namespace wt = texts::scale_settings;

namespace {

// A server's message is shown as at most this many characters.
constexpr int kMaxShownMessage = 300;

// Blanks the reading in a copy, so that comparing whole states tells whether anything else moved.
// A new state field is covered as soon as the state's own equality includes it.
ScaleSettingsState withoutReading(ScaleSettingsState s) {
  s.liveReading.reset();
  return s;
}

// An empty text, a fraction or a number beyond 64 bits gives nothing. A minus sign is accepted, so
// callers that need a number from 0 up test for that themselves.
std::optional<std::int64_t> integerOf(const QString& text) {
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

// Digits with at most one point; "1." reads as 1, a lone point as nothing.
std::optional<double> decimalOf(const QString& text) {
  if (text.isEmpty() || text.count(u'.') > 1) return std::nullopt;
  for (QChar c : text) {
    if (!c.isDigit() && c != u'.') return std::nullopt;
  }
  bool ok = false;
  const double value = QLocale::c().toDouble(text.endsWith(u'.') ? text.chopped(1) : text, &ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

ScaleSettingsViewModel::ScaleSettingsViewModel(QObject* parent)
    : ScaleSettingsViewModel(Locator::instance().get<ScaleSettingsCubit>(), parent) {}

// The present state counts as already shown, so the first signals report just what changes from
// here on. Both connections are made before the load starts, so none of its changes is missed.
ScaleSettingsViewModel::ScaleSettingsViewModel(std::shared_ptr<ScaleSettingsCubit> cubit, QObject* parent)
    : QObject(parent), cubit_(std::move(cubit)), shown_(cubit_->state()) {
  connect(cubit_.get(), &CubitCore::stateChanged, this, &ScaleSettingsViewModel::onState);
  // The terminal's lines live in a buffer outside the state, so their changes bypass onState().
  connect(&cubit_->terminal(), &ScaleTerminalLineBuffer::linesChanged, this, &ScaleSettingsViewModel::terminalChanged);
  unawaited(cubit_->initialize());
}

// The cubit may have other owners, but it is closed together with this view model.
ScaleSettingsViewModel::~ScaleSettingsViewModel() { cubit_->close(); }

void ScaleSettingsViewModel::onState() {
  const ScaleSettingsState& s = state();
  // A state that differs only in its reading emits readingChanged() alone. A switch of the
  // terminal mode also counts as a change of the rest, so it emits both changed() and
  // terminalChanged().
  const bool readingMoved = s.liveReading != shown_.liveReading;
  const bool restMoved = !(withoutReading(s) == withoutReading(shown_));
  const bool modeMoved = s.terminalMode != shown_.terminalMode;
  // The comparisons above need the old copy, and the signals below come after the update, so a
  // slot that causes a further state change is compared with the right one.
  shown_ = s;
  if (restMoved) Q_EMIT changed();
  if (readingMoved) Q_EMIT readingChanged();
  if (modeMoved) Q_EMIT terminalChanged();
}

// The items and the indexes of the baud rate box both come from this list, so its order gives an
// index its meaning: index 3 is 9600.
const std::vector<std::int64_t>& ScaleSettingsViewModel::baudRateValues() {
  static const std::vector<std::int64_t> rates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  return rates;
}

QString ScaleSettingsViewModel::decimalText(double value) {
  // Uses the shortest text that reads back as the same double, so 0.1 stays "0.1". A whole number
  // gets a decimal, turning 1 into "1.0", while a form with an exponent is left as it is.
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
  return text;
}

// Puts the terminator back behind the frame's bytes, so the terminal also shows which characters
// ended the frame.
QString ScaleSettingsViewModel::terminalLine(const ScaleFrame& frame, ScaleTerminalMode mode) {
  const QByteArray bytes = frame.bytes + frame.terminator;
  return mode == ScaleTerminalMode::hex ? ScaleHex::format(bytes) : ScaleHex::visibleText(bytes);
}

QString ScaleSettingsViewModel::deviceLabel(const ScaleDeviceInfo& device) {
  if (device.ref.kind == ScaleTransportKind::tcp) return wt::tcpDevice();
  // The separator is added only with a description that has text; otherwise the name stands alone.
  if (device.description && !device.description->isEmpty()) return device.name + QStringLiteral(" - ") + *device.description;
  return device.name;
}

QStringList ScaleSettingsViewModel::stepLabels() const {
  return {wt::stepConnection(), wt::stepRawData(), wt::stepParsing(), wt::stepSave()};
}

QStringList ScaleSettingsViewModel::deviceLabels() const {
  QStringList labels;
  for (const ScaleDeviceInfo& device : state().devices) labels << deviceLabel(device);
  return labels;
}

// Finds the device that matches the draft's reference and then its position in the present list.
// The result is -1 both when no device is chosen and when the chosen one is not listed;
// savedDeviceMissing() tells the two apart.
int ScaleSettingsViewModel::deviceIndex() const {
  const ScaleSettingsState& s = state();
  if (!s.draft.deviceRef) return -1;
  const std::optional<ScaleDeviceInfo> matched = ScaleDeviceMatcher::match(*s.draft.deviceRef, s.devices);
  if (!matched) return -1;
  for (std::size_t i = 0; i < s.devices.size(); ++i) {
    if (s.devices[i] == *matched) return int(i);
  }
  return -1;
}

// An empty device list counts as having no serial device too.
bool ScaleSettingsViewModel::noSerialDevice() const {
  for (const ScaleDeviceInfo& device : state().devices) {
    if (device.ref.kind != ScaleTransportKind::tcp) return false;
  }
  return true;
}

bool ScaleSettingsViewModel::savedDeviceMissing() const { return state().draft.deviceRef && deviceIndex() < 0; }

bool ScaleSettingsViewModel::tcp() const {
  return state().draft.deviceRef && state().draft.deviceRef->kind == ScaleTransportKind::tcp;
}

// Host and port are kept as one text in portName. split gives the host here and the port in
// tcpPort(), while endpointValid() asks tryParse whether the whole can be used.
QString ScaleSettingsViewModel::tcpHost() const {
  return state().draft.deviceRef ? ScaleTcpEndpoint::split(state().draft.deviceRef->portName).first : QString();
}

QString ScaleSettingsViewModel::tcpPort() const {
  return state().draft.deviceRef ? ScaleTcpEndpoint::split(state().draft.deviceRef->portName).second : QString();
}

bool ScaleSettingsViewModel::endpointValid() const {
  return state().draft.deviceRef && ScaleTcpEndpoint::tryParse(state().draft.deviceRef->portName).has_value();
}

QString ScaleSettingsViewModel::hostHint() const { return wt::hostHint(ScaleTransportFactory::defaultTcpHost()); }

QStringList ScaleSettingsViewModel::baudRates() const {
  QStringList items;
  for (std::int64_t rate : baudRateValues()) items << QString::number(rate);
  return items;
}

QStringList ScaleSettingsViewModel::parityItems() const {
  QStringList items;
  // The order has to follow the enum's numbers, because setSerialIndex() casts the chosen position
  // straight to SerialParity.
  for (SerialParity p : {SerialParity::none, SerialParity::odd, SerialParity::even, SerialParity::mark, SerialParity::space}) {
    items << ScaleLabels::parity(p);
  }
  return items;
}

QStringList ScaleSettingsViewModel::flowItems() const {
  QStringList items;
  // These positions are cast back as well, so a reordered list would store another flow control
  // than the one chosen.
  for (SerialFlowControl f : {SerialFlowControl::none, SerialFlowControl::xonXoff, SerialFlowControl::rtsCts,
                              SerialFlowControl::dtrDsr}) {
    items << ScaleLabels::flowControl(f);
  }
  return items;
}

// A rate that is not in the list gives -1, so the box shows no choice while the draft keeps its
// rate.
int ScaleSettingsViewModel::baudIndex() const {
  const auto& rates = baudRateValues();
  const auto it = std::find(rates.begin(), rates.end(), state().draft.serial.baudRate);
  return it == rates.end() ? -1 : int(it - rates.begin());
}

// Data bits 5 to 8 sit at indexes 0 to 3, so 8 gives 3, and setSerialIndex() adds the 5 again.
int ScaleSettingsViewModel::dataBitsIndex() const {
  const std::int64_t bits = state().draft.serial.dataBits;
  return bits >= 5 && bits <= 8 ? int(bits - 5) : -1;
}

int ScaleSettingsViewModel::stopBitsIndex() const {
  const std::int64_t bits = state().draft.serial.stopBits;
  // One stop bit gives index 0 and two give 1; another number gives -1.
  return bits == 1 || bits == 2 ? int(bits - 1) : -1;
}

QString ScaleSettingsViewModel::statusText() const { return ScaleLabels::status(state().status); }

// Reduces five statuses to four keys: connecting and reconnecting share "busy", and what is left
// after the tests is "disconnected".
QString ScaleSettingsViewModel::statusTone() const {
  const ScaleConnectionStatus& status = state().status;
  if (std::holds_alternative<ScaleFailed>(status)) return QStringLiteral("failed");
  if (std::holds_alternative<ScaleConnecting>(status) || std::holds_alternative<ScaleReconnecting>(status)) {
    return QStringLiteral("busy");
  }
  if (std::holds_alternative<ScaleConnected>(status)) return QStringLiteral("connected");
  return QStringLiteral("disconnected");
}

// False while connecting, reconnecting or connected, so a second attempt is not offered on top of
// a running one.
bool ScaleSettingsViewModel::canConnect() const {
  return std::holds_alternative<ScaleDisconnected>(state().status) || std::holds_alternative<ScaleFailed>(state().status);
}

// Keeps the order of ScalePreset::all(), since applyPreset() uses the position as an index into
// that same list.
QStringList ScaleSettingsViewModel::presetLabels() const {
  QStringList labels;
  for (const ScalePreset& preset : ScalePreset::all()) labels << preset.label;
  return labels;
}

// The positions have to equal the enum's numbers, since setParserKind() casts an index back to the
// kind; the same holds for decimalSeparators() and its setter.
QStringList ScaleSettingsViewModel::parserKinds() const {
  return {ScaleLabels::parserKind(ScaleParserKind::regex), ScaleLabels::parserKind(ScaleParserKind::delimiter),
          ScaleLabels::parserKind(ScaleParserKind::substring)};
}

QStringList ScaleSettingsViewModel::decimalSeparators() const {
  return {ScaleLabels::decimalSeparator(ScaleDecimalSeparator::dot),
          ScaleLabels::decimalSeparator(ScaleDecimalSeparator::comma)};
}

// The keys are those that setField() accepts, so a form field reads and writes under one name.
// Whole numbers go out as plain digits, and the multiplier and the tolerance with the decimal
// point that decimalOf() expects back.
QVariantMap ScaleSettingsViewModel::fields() const {
  const ScaleProfile& d = state().draft;
  const ScaleParserConfig& p = d.parser;
  const auto n = [](std::int64_t v) { return QString::number(v); };
  return {
      {QStringLiteral("regexPattern"), p.regexPattern},
      {QStringLiteral("weightGroup"), p.weightGroup},
      {QStringLiteral("statusGroup"), p.statusGroup},
      {QStringLiteral("unitGroup"), p.unitGroup},
      {QStringLiteral("delimiter"), p.delimiter},
      {QStringLiteral("weightIndex"), n(p.weightIndex)},
      {QStringLiteral("statusIndex"), n(p.statusIndex)},
      {QStringLiteral("unitIndex"), n(p.unitIndex)},
      {QStringLiteral("weightStart"), n(p.weightStart)},
      {QStringLiteral("weightLength"), n(p.weightLength)},
      {QStringLiteral("statusStart"), n(p.statusStart)},
      {QStringLiteral("statusLength"), n(p.statusLength)},
      {QStringLiteral("unitStart"), n(p.unitStart)},
      {QStringLiteral("unitLength"), n(p.unitLength)},
      {QStringLiteral("stableValue"), p.stableValue},
      {QStringLiteral("defaultUnit"), p.defaultUnit},
      {QStringLiteral("multiplier"), decimalText(p.multiplier)},
      {QStringLiteral("terminatorHex"), d.terminatorHex},
      {QStringLiteral("pollCommandHex"), d.pollCommandHex},
      {QStringLiteral("pollIntervalMs"), n(d.pollIntervalMs)},
      {QStringLiteral("tolerance"), decimalText(d.stability.tolerance)},
      {QStringLiteral("minimumSamples"), n(d.stability.minimumSamples)},
      {QStringLiteral("stableForMs"), n(d.stability.stableForMs)},
  };
}

QString ScaleSettingsViewModel::readingWeight() const {
  const auto& r = state().liveReading;
  if (!r) return {};
  return scaleReadingWeightText(*r);
}

QString ScaleSettingsViewModel::readingStability() const {
  const auto& r = state().liveReading;
  // The stable flag is optional, so a missing reading and a reading without the flag both give
  // "unknown", not "unstable".
  if (!r || !r->stable) return QStringLiteral("unknown");
  return *r->stable ? QStringLiteral("stable") : QStringLiteral("unstable");
}

QString ScaleSettingsViewModel::readingStabilityText() const {
  // Derived from the key, so the text and the key cannot disagree.
  const QString kind = readingStability();
  if (kind == QStringLiteral("stable")) return dialog_texts::scaleStable();
  if (kind == QStringLiteral("unstable")) return dialog_texts::scaleUnstable();
  return dialog_texts::scaleUnknown();
}

QString ScaleSettingsViewModel::readingError() const {
  const auto& r = state().liveReading;
  return r && r->error ? ScaleLabels::readingError(*r->error) : QString();
}

QString ScaleSettingsViewModel::readingRaw() const {
  const auto& r = state().liveReading;
  return r ? r->raw : QString();
}

// Formats the buffered lines anew in the present mode, which is why onState() emits
// terminalChanged() when only the mode moves.
QStringList ScaleSettingsViewModel::terminalLines() const {
  QStringList lines;
  const ScaleTerminalMode mode = state().terminalMode;
  for (const ScaleTerminalLine& line : cubit_->terminal().lines()) lines << terminalLine(line.frame, mode);
  return lines;
}

QVariantList ScaleSettingsViewModel::summaryRows() const {
  const ScaleSettingsState& s = state();
  const ScaleProfile& d = s.draft;
  QString device = wt::notChosen();
  // A TCP device is described from the draft alone, without a look at the device list. trimmed()
  // drops the space that is left when it has no endpoint yet.
  if (d.deviceRef && d.deviceRef->kind == ScaleTransportKind::tcp) {
    device = (wt::tcpDevice() + u' ' + d.deviceRef->portName.value_or(QString())).trimmed();
  } else if (d.deviceRef) {
    // A listed device appears under its present name. One that is not listed falls back to its
    // saved port name, and without that the row keeps the text for no choice.
    if (const auto matched = ScaleDeviceMatcher::match(*d.deviceRef, s.devices)) {
      device = matched->name;
    } else if (d.deviceRef->portName) {
      device = *d.deviceRef->portName;
    }
  }
  // The parity shrinks to its capital first letter between data and stop bits: 9600 baud, 8 bits,
  // a parity whose name starts with n and 1 stop bit read "9600 8N1", followed by the flow
  // control.
  const QString parity = toString(d.serial.parity).left(1).toUpper();
  const QString serial = QStringLiteral("%1 %2%3%4  %5")
                             .arg(d.serial.baudRate)
                             .arg(d.serial.dataBits)
                             .arg(parity)
                             .arg(d.serial.stopBits)
                             .arg(ScaleLabels::flowControl(d.serial.flowControl));
  const auto row = [](const QString& label, const QString& value) {
    return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
  };
  return {
      row(wt::deviceLabel(), device),
      row(wt::serialCard(), serial),
      row(wt::parserKindRow(), ScaleLabels::parserKind(d.parser.kind)),
      row(wt::terminatorHex(), d.terminatorHex),
      row(wt::multiplier(), decimalText(d.parser.multiplier) + u' ' + d.parser.defaultUnit),
      row(wt::autoReconnect(), d.autoReconnect ? wt::yes() : wt::no()),
  };
}

QString ScaleSettingsViewModel::saveMessage() const {
  const ScaleSettingsState& s = state();
  // Tested before the plain success, because a failed remote save also has the status saved and
  // would otherwise be reported as complete. A server message is cut to the limit; without one a
  // fixed text says that the save is local only.
  if (s.saveStatus == ScaleSaveStatus::saved && s.remoteSaveFailed) {
    return s.remoteSaveMessage ? s.remoteSaveMessage->left(kMaxShownMessage) : wt::savedLocallyOnly();
  }
  if (s.saveStatus == ScaleSaveStatus::saved) return wt::saved();
  // Names the issue when the state carries one, and otherwise falls back to a general text.
  if (s.saveStatus == ScaleSaveStatus::failed) return s.saveIssue ? ScaleLabels::saveIssue(*s.saveIssue) : wt::saveFailed();
  return s.hasSavedProfile ? wt::hasSavedProfile() : wt::notSavedYet();
}

// Goes with saveMessage(): a save that failed remotely keeps the status saved but takes the error
// tone.
QString ScaleSettingsViewModel::saveTone() const {
  const ScaleSettingsState& s = state();
  if (s.saveStatus == ScaleSaveStatus::saved) return s.remoteSaveFailed ? QStringLiteral("error") : QStringLiteral("primary");
  if (s.saveStatus == ScaleSaveStatus::failed) return QStringLiteral("error");
  return QStringLiteral("normal");
}

void ScaleSettingsViewModel::refreshDevices() { unawaited(cubit_->refreshDevices()); }

void ScaleSettingsViewModel::selectDevice(int index) {
  const auto& devices = state().devices;
  // The index comes from QML, so it is tested against the present list; -1, an empty choice, is
  // dropped as well.
  if (index < 0 || index >= int(devices.size())) return;
  cubit_->selectDevice(devices[std::size_t(index)]);
}

// Applies one choice to a copy of the serial settings and hands over the whole copy, so the other
// settings keep their values. An unknown key or an index out of range returns before
// updateSerial().
void ScaleSettingsViewModel::setSerialIndex(const QString& key, int index) {
  if (index < 0) return;
  SerialPortSettings serial = state().draft.serial;
  if (key == QStringLiteral("baudRate")) {
    if (index >= int(baudRateValues().size())) return;
    serial.baudRate = baudRateValues()[std::size_t(index)];
  } else if (key == QStringLiteral("dataBits")) {
    if (index > 3) return;
    serial.dataBits = 5 + index;
  } else if (key == QStringLiteral("stopBits")) {
    if (index > 1) return;
    serial.stopBits = 1 + index;
  } else if (key == QStringLiteral("parity")) {
    // Takes space as the last enumerator, so the cast cannot give a number beyond it. A parity
    // added after it needs a new bound here, and the flow control's test works the same way.
    if (index > int(SerialParity::space)) return;
    serial.parity = SerialParity(index);
  } else if (key == QStringLiteral("flowControl")) {
    if (index > int(SerialFlowControl::dtrDsr)) return;
    serial.flowControl = SerialFlowControl(index);
  } else {
    return;
  }
  cubit_->updateSerial(serial);
}

void ScaleSettingsViewModel::setDtr(bool on) {
  SerialPortSettings serial = state().draft.serial;
  serial.dtr = on;
  cubit_->updateSerial(serial);
}

void ScaleSettingsViewModel::setRts(bool on) {
  SerialPortSettings serial = state().draft.serial;
  serial.rts = on;
  cubit_->updateSerial(serial);
}

// The longer name keeps clear of QObject::connect, which a method named connect would hide in this
// class; disconnectScale() does the same for disconnect. The outcome arrives as a new status.
void ScaleSettingsViewModel::connectScale() { unawaited(cubit_->connect()); }
void ScaleSettingsViewModel::disconnectScale() { unawaited(cubit_->disconnect()); }

void ScaleSettingsViewModel::applyPreset(int index) {
  const auto& presets = ScalePreset::all();
  if (index < 0 || index >= int(presets.size())) return;
  cubit_->applyPreset(presets[std::size_t(index)]);
}

// Only the kind changes in the copy, so the pattern, delimiter and positions entered for the other
// kinds are passed on as they were.
void ScaleSettingsViewModel::setParserKind(int index) {
  if (index < 0 || index > int(ScaleParserKind::substring)) return;
  ScaleParserConfig parser = state().draft.parser;
  parser.kind = ScaleParserKind(index);
  cubit_->updateParser(parser);
}

void ScaleSettingsViewModel::setDecimalSeparator(int index) {
  if (index < 0 || index > int(ScaleDecimalSeparator::comma)) return;
  ScaleParserConfig parser = state().draft.parser;
  parser.decimalSeparator = ScaleDecimalSeparator(index);
  cubit_->updateParser(parser);
}

// Routes an edited text by its key, trying the parser's texts, then its whole numbers, then the
// remaining fields. A number that cannot be read is ignored, so the draft keeps its last good
// value while the user is still typing. An unknown key matches nothing and has no effect.
void ScaleSettingsViewModel::setField(const QString& key, const QString& text) {
  ScaleParserConfig parser = state().draft.parser;
  ScaleStabilityConfig stability = state().draft.stability;
  // Text fields of the parser.
  const std::pair<const char*, QString ScaleParserConfig::*> texts[] = {
      {"regexPattern", &ScaleParserConfig::regexPattern}, {"weightGroup", &ScaleParserConfig::weightGroup},
      {"statusGroup", &ScaleParserConfig::statusGroup},   {"unitGroup", &ScaleParserConfig::unitGroup},
      {"delimiter", &ScaleParserConfig::delimiter},       {"stableValue", &ScaleParserConfig::stableValue},
      {"defaultUnit", &ScaleParserConfig::defaultUnit},
  };
  // Member pointers let one loop serve these fields. The text is taken without a check, so an
  // empty or half-typed pattern reaches the draft too.
  for (const auto& [name, member] : texts) {
    if (key == QLatin1String(name)) {
      parser.*member = text;
      cubit_->updateParser(parser);
      return;
    }
  }
  // Whole numbers of the parser; the negative ones where a negative position
  // means "none".
  const std::tuple<const char*, std::int64_t ScaleParserConfig::*, bool> integers[] = {
      {"weightIndex", &ScaleParserConfig::weightIndex, false}, {"statusIndex", &ScaleParserConfig::statusIndex, true},
      {"unitIndex", &ScaleParserConfig::unitIndex, true},      {"weightStart", &ScaleParserConfig::weightStart, false},
      {"weightLength", &ScaleParserConfig::weightLength, false}, {"statusStart", &ScaleParserConfig::statusStart, true},
      {"statusLength", &ScaleParserConfig::statusLength, false}, {"unitStart", &ScaleParserConfig::unitStart, true},
      {"unitLength", &ScaleParserConfig::unitLength, false},
  };
  for (const auto& [name, member, negatives] : integers) {
    if (key == QLatin1String(name)) {
      const std::optional<std::int64_t> value = integerOf(text);
      // For statusIndex "-1" passes, while weightIndex refuses it; an empty text is refused for
      // both, and the old number stays.
      if (!value || (!negatives && *value < 0)) return;
      parser.*member = *value;
      cubit_->updateParser(parser);
      return;
    }
  }
  if (key == QStringLiteral("multiplier")) {
    // The multiplier and the tolerance take a point only: "0.5" is stored, while "0,5" is ignored.
    if (const auto value = decimalOf(text)) {
      parser.multiplier = *value;
      cubit_->updateParser(parser);
    }
  } else if (key == QStringLiteral("tolerance")) {
    if (const auto value = decimalOf(text)) {
      stability.tolerance = *value;
      cubit_->updateStability(stability);
    }
  } else if (key == QStringLiteral("minimumSamples") || key == QStringLiteral("stableForMs")) {
    const std::optional<std::int64_t> value = integerOf(text);
    // Zero is allowed for both fields; the conditional below picks which of the two members is
    // written.
    if (!value || *value < 0) return;
    (key == QStringLiteral("minimumSamples") ? stability.minimumSamples : stability.stableForMs) = *value;
    cubit_->updateStability(stability);
  } else if (key == QStringLiteral("terminatorHex")) {
    // The terminator and the poll settings belong to the profile itself and not to the parser or
    // stability parts copied above, so each has its own update call.
    cubit_->updateTerminatorHex(text);
  } else if (key == QStringLiteral("pollCommandHex")) {
    cubit_->updatePollCommandHex(text);
  } else if (key == QStringLiteral("pollIntervalMs")) {
    const std::optional<std::int64_t> value = integerOf(text);
    // An interval of 0 is passed on, while a negative or unreadable one is dropped.
    if (value && *value >= 0) cubit_->updatePollIntervalMs(*value);
  }
}

void ScaleSettingsViewModel::setTerminalMode(int mode) {
  // The test comes before the cast, so a number other than 0 or 1 leaves the mode as it is.
  if (mode == 0 || mode == 1) cubit_->setTerminalMode(ScaleTerminalMode(mode));
}

// Returns before the save is done; the outcome shows in saveMessage() and saveTone() once the
// state changes.
void ScaleSettingsViewModel::save() { unawaited(cubit_->save()); }

}  // namespace oklavo
