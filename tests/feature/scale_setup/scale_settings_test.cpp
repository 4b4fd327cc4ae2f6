/*
 * Tests the wizard's logic without a window: first the pure rules for drafts, samples and labels,
 * then a cubit working on the registry's scale link. The rule tests run tables of inputs through
 * static functions. The wizard tests open a cubit, edit its draft, and follow the effects from the
 * state to the shared service, the profile cache and the requests at the simulated back-end. A
 * save is stored locally first and sent afterwards, so tests check the two outcomes separately.
 * The link outlives a cubit, which is why several tests close the cubit and then look at the
 * service.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include <QTcpServer>
#include <QTimeZone>
#include <QTcpSocket>
#include <nlohmann/json.hpp>

#include "core/cache/key_value_store.h"
#include "core/scale/scale_service.h"
#include "core/scale/scale_settings_service.h"
#include "feature/scale_setup/cubit/scale_settings_cubit.h"
#include "feature/scale_setup/view/scale_labels.h"
#include "feature/scale_setup/view/scale_settings_view_model.h"
#include "tests/support/async.h"
#include "tests/feature/scale_setup/scale_wizard_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

// The endpoint goes into the port name as host:port. It is not checked here, so tests can build
// broken ones too.
ScaleDeviceRef tcpRef(const QString& endpoint) {
  return ScaleDeviceRef{ScaleTransportKind::tcp, 0, 0, std::nullopt, endpoint};
}

// Zero ids and no serial number leave the port name as the only thing that tells this device from
// another.
ScaleDeviceRef serialRef(const QString& port) {
  return ScaleDeviceRef{ScaleTransportKind::libSerial, 0, 0, std::nullopt, port};
}

// Checks which issue is reported when a draft has one fault or several: the device comes first,
// then the endpoint, then the pattern.
TEST(ScaleSettingsRules, TheFirstSaveIssueOfADraft) {
  struct Case {
    const char* what;
    std::function<void(ScaleProfile&)> edit;
    // Empty when the draft may be saved.
    std::optional<ScaleSaveIssue> issue;
  };
  // Gives a draft a sound device, so that the check under test is reached and not hidden by the
  // missing device.
  const auto withDevice = [](ScaleProfile& p) { p.deviceRef = serialRef(QStringLiteral("/dev/ttyUSB0")); };
  const Case cases[] = {
      {"no device", [](ScaleProfile&) {}, ScaleSaveIssue::noDevice},
      {"no device before a bad regex", [](ScaleProfile& p) { p.parser.regexPattern = QStringLiteral("("); },
       ScaleSaveIssue::noDevice},
      {"a serial device, the rest sound", withDevice, std::nullopt},
      {"port 0", [](ScaleProfile& p) { p.deviceRef = tcpRef(QStringLiteral("10.0.0.5:0")); }, ScaleSaveIssue::invalidEndpoint},
      {"port 65536", [](ScaleProfile& p) { p.deviceRef = tcpRef(QStringLiteral("10.0.0.5:65536")); },
       ScaleSaveIssue::invalidEndpoint},
      {"empty host", [](ScaleProfile& p) { p.deviceRef = tcpRef(QStringLiteral(":5000")); }, ScaleSaveIssue::invalidEndpoint},
      {"host with a blank", [](ScaleProfile& p) { p.deviceRef = tcpRef(QStringLiteral("my host:5000")); },
       ScaleSaveIssue::invalidEndpoint},
      {"no endpoint at all", [](ScaleProfile& p) { p.deviceRef = tcpRef(QString()); p.deviceRef->portName.reset(); },
       ScaleSaveIssue::invalidEndpoint},
      {"the endpoint is checked before the regex",
       [](ScaleProfile& p) {
         // Both the port and the pattern are wrong here; the endpoint must win.
         p.deviceRef = tcpRef(QStringLiteral("h:0"));
         p.parser.regexPattern = QStringLiteral("(");
       },
       ScaleSaveIssue::invalidEndpoint},
      {"a bracketed IPv6 endpoint", [](ScaleProfile& p) { p.deviceRef = tcpRef(QStringLiteral("[fe80::1]:5000")); },
       std::nullopt},
      {"an unbalanced regex",
       [&](ScaleProfile& p) {
         // The named group is never closed, so the pattern does not compile.
         withDevice(p);
         p.parser.regexPattern = QStringLiteral("(?<weight>\\d+");
       },
       ScaleSaveIssue::invalidRegex},
      {"an empty regex",
       [&](ScaleProfile& p) {
         // An empty pattern compiles as a regular expression but could yield no weight, so it has
         // to be refused separately.
         withDevice(p);
         p.parser.regexPattern.clear();
       },
       ScaleSaveIssue::invalidRegex},
      {"a bad regex does not matter to the delimiter parser",
       [&](ScaleProfile& p) {
         withDevice(p);
         p.parser.regexPattern = QStringLiteral("(");
         // The pattern is used by the regex parser alone, so with another kind a broken one left
         // in the draft does not block the save.
         p.parser.kind = ScaleParserKind::delimiter;
       },
       std::nullopt},
      {"a bad regex does not matter to the substring parser",
       [&](ScaleProfile& p) {
         withDevice(p);
         p.parser.regexPattern.clear();
         p.parser.kind = ScaleParserKind::substring;
       },
       std::nullopt},
      {"an odd terminator",
       [&](ScaleProfile& p) {
         withDevice(p);
         // Three digits leave half a byte.
         p.terminatorHex = QStringLiteral("0D0");
       },
       ScaleSaveIssue::invalidTerminator},
      {"a terminator with a letter that is no hex digit",
       [&](ScaleProfile& p) {
         withDevice(p);
         // The length is even, so it is the digit check that refuses this one.
         p.terminatorHex = QStringLiteral("0G");
       },
       ScaleSaveIssue::invalidTerminator},
      {"an empty terminator and an empty poll command",
       [&](ScaleProfile& p) {
         withDevice(p);
         // Both fields may be empty. Empty hex is valid, not half-typed.
         p.terminatorHex.clear();
         p.pollCommandHex.clear();
       },
       std::nullopt},
      {"separators and 0x prefixes in hex",
       [&](ScaleProfile& p) {
         withDevice(p);
         // A prefix, a comma and a blank are all skipped, which leaves the bytes 0D and 0A; the
         // next value covers the dash and lower-case digits.
         p.terminatorHex = QStringLiteral("0x0D, 0x0A");
         p.pollCommandHex = QStringLiteral("05-0d");
       },
       std::nullopt},
      {"a poll command that is no hex",
       [&](ScaleProfile& p) {
         withDevice(p);
         // N and Q are not hex digits: a command must be given by its byte values, not by its
         // ASCII name.
         p.pollCommandHex = QStringLiteral("ENQ");
       },
       ScaleSaveIssue::invalidPoll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh preset for each case keeps edits from adding up. It has no device, so the first case
    // needs no edit at all.
    ScaleProfile draft = ScalePreset::casErJr().profile;
    c.edit(draft);
    EXPECT_EQ(ScaleSettingsCubit::firstSaveIssue(draft), c.issue);
  }
}

// The sample sent with a save holds the frame as hex and as text. Empty and oversized frames give
// none.
TEST(ScaleSettingsRules, TheRawSampleOfTheLastFrame) {
  // 14:03:07.045 at three hours ahead of UTC, so the sample must say 11:03:07.045Z.
  const QDateTime at(QDate(2026, 12, 19), QTime(14, 3, 7, 45), QTimeZone(3 * 3600));
  struct Case {
    QByteArray bytes;
    bool sent;
  };
  // The limits are pinned from both sides: 0 bytes give no sample, 2048 do, 2049 do not.
  const Case cases[] = {{QByteArray(), false}, {QByteArray(2048, 'A'), true}, {QByteArray(2049, 'A'), false},
                        {QByteArray("ST,GS,+  1.250kg"), true}, {QByteArray("\x02\xE7\xFF", 3), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    // The frame carries a terminator to show that it is left out of the length, the hex and the
    // text.
    const auto sample = ScaleSettingsCubit::rawSampleOf(ScaleFrame{c.bytes, QByteArray("\r\n"), at});
    ASSERT_EQ(sample.has_value(), c.sent);
    if (!sample) continue;
    EXPECT_EQ(sample->byteLength, c.bytes.size());
    EXPECT_EQ(sample->hexData, QString::fromLatin1(c.bytes.toHex().toUpper())) << "no separator, no terminator";
    // Latin-1 turns each byte into exactly one character, so no byte is lost even where the data
    // is not valid UTF-8.
    EXPECT_EQ(sample->text, QString::fromLatin1(c.bytes));
    EXPECT_EQ(sample->capturedAt, QStringLiteral("2026-12-19T11:03:07.045Z"));
  }
  // The same odd bytes with the expected values written out, so the check does not lean on the
  // conversions used in the loop.
  const auto odd = ScaleSettingsCubit::rawSampleOf(ScaleFrame{QByteArray("\x02\xE7\xFF", 3), {}, at});
  EXPECT_EQ(odd->hexData, QStringLiteral("02E7FF"));
  EXPECT_EQ(odd->text, QString(QChar(0x02)) + QChar(0xE7) + QChar(0xFF));
}

// The preset may change the parser and nothing else, because applying it must not bring in a
// device or other line settings.
TEST(ScaleSettingsRules, ThePresetDiffersFromTheDefaultProfileOnlyInItsParser) {
  ScaleProfile preset = ScalePreset::casErJr().profile;
  EXPECT_FALSE(preset.deviceRef.has_value());
  EXPECT_EQ(preset.parser.stableValue, QStringLiteral("S"));
  EXPECT_EQ(preset.terminatorHex, QStringLiteral("0D0A"));
  EXPECT_TRUE(RegexScaleParser::isValidPattern(preset.parser.regexPattern));
  // "S" at the start matches the preset's stable value, and "1.500" gives the weight.
  const ScaleReading reading =
      RegexScaleParser(preset.parser).parse(ScaleFrame{QByteArray("S   1.500kg"), {}, QDateTime::currentDateTime()});
  EXPECT_EQ(reading.weight, 1.5);
  EXPECT_EQ(reading.stable, true);
  // With the default parser copied over it, the preset must equal a default profile; a difference
  // in any compared field would show here.
  preset.parser = ScaleProfile().parser;
  EXPECT_EQ(preset, ScaleProfile());
}

TEST(ScaleSettingsRules, StatusAndNumberTexts) {
  // A failure's detail is put in brackets. Both an empty detail and an absent one must leave the
  // brackets out.
  const std::pair<ScaleConnectionStatus, const char*> statuses[] = {
      {ScaleDisconnected{}, "Bağlı değil"},
      {ScaleConnecting{}, "Bağlanıyor..."},
      {ScaleConnected{}, "Bağlandı"},
      {ScaleReconnecting{2}, "Yeniden bağlanılıyor (deneme 2)"},
      {ScaleFailed{ScaleConnectionFailure::openFailed, QStringLiteral("Permission denied")}, "Port açılamadı (Permission denied)"},
      {ScaleFailed{ScaleConnectionFailure::deviceNotFound, QString()}, "Cihaz bulunamadı"},
      {ScaleFailed{ScaleConnectionFailure::noDeviceSelected, std::nullopt}, "Cihaz seçilmedi"},
      {ScaleFailed{ScaleConnectionFailure::permissionDenied, std::nullopt}, "USB izni verilmedi"},
      {ScaleFailed{ScaleConnectionFailure::unsupported, std::nullopt}, "Bu platformda seri port desteklenmiyor"},
  };
  for (const auto& [status, text] : statuses) EXPECT_EQ(ScaleLabels::status(status), QString::fromUtf8(text));

  // At least one decimal is kept, so 1 reads "1.0", while 0.25 keeps both of its digits and 1000
  // is not shortened to an exponent.
  const std::pair<double, const char*> decimals[] = {{1.0, "1.0"}, {0.0, "0.0"}, {0.25, "0.25"}, {12.5, "12.5"}, {1000.0, "1000.0"}};
  for (const auto& [value, text] : decimals) EXPECT_EQ(ScaleSettingsViewModel::decimalText(value), QString::fromLatin1(text));

  // Text mode names the leading control byte and escapes the terminator; hex mode lists the bytes
  // and the terminator in one row.
  const ScaleFrame frame{QByteArray("\x02ST 1.5kg"), QByteArray("\r\n"), QDateTime::currentDateTime()};
  EXPECT_EQ(ScaleSettingsViewModel::terminalLine(frame, ScaleTerminalMode::text), QStringLiteral("<STX>ST 1.5kg\\r\\n"));
  EXPECT_EQ(ScaleSettingsViewModel::terminalLine(frame, ScaleTerminalMode::hex), QStringLiteral("02 53 54 20 31 2E 35 6B 67 0D 0A"));

  // A network device is labelled by its kind, whatever its name. A serial one shows its name, and
  // the dash appears only with a non-empty description.
  const std::pair<ScaleDeviceInfo, const char*> devices[] = {
      {{tcpRef(QStringLiteral("10.0.2.2:5000")), QStringLiteral("TCP 10.0.2.2:5000"), {}}, "Ağ (TCP)"},
      {{serialRef(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R")}, "/dev/ttyUSB0 - FT232R"},
      {{serialRef(QStringLiteral("/dev/ttyS0")), QStringLiteral("/dev/ttyS0"), QString()}, "/dev/ttyS0"},
  };
  for (const auto& [device, label] : devices) EXPECT_EQ(ScaleSettingsViewModel::deviceLabel(device), QString::fromUtf8(label));
}

// The wizard over the registry's one scale link, against the simulated
// back-end and a simulated scale on a pseudo-terminal or on loopback TCP.
class ScaleSettingsWizard : public testing::ScaleWizardSession {
 protected:
  void TearDown() override {
    // Closing tells the cubit to let go of the link while the session is still up. Tests that fail
    // before they open a cubit leave it null.
    if (cubit) cubit->close();
    cubit.reset();
    ScaleWizardSession::TearDown();
  }
  // When this returns, the stored profile or the preset is in the draft and the first device list
  // is there. A test that opens again closes the earlier cubit first.
  std::shared_ptr<ScaleSettingsCubit> open() {
    cubit = Locator::instance().get<ScaleSettingsCubit>();
    awaitTask(cubit->initialize());
    return cubit;
  }
  // The link shared by the whole registry, so it can be inspected after the wizard has been
  // closed.
  static std::shared_ptr<ScaleService> service() { return Locator::instance().get<ScaleService>(); }
  const ScaleSettingsState& state() const { return cubit->state(); }
  // Empty both when there is no reading and when a reading has no weight, for example one that did
  // not match.
  std::optional<double> liveWeight() const {
    return state().liveReading ? state().liveReading->weight : std::nullopt;
  }
  // The default frame format of the simulated scale.
  void readCounterFrames() {
    // Starts from the draft's parser, so the fields not set here keep their values.
    ScaleParserConfig parser = state().draft.parser;
    parser.regexPattern = ScaleParserConfig::kDefaultPattern;
    parser.stableValue = QStringLiteral("ST");
    cubit->updateParser(parser);
  }
  std::vector<sim::SimRequest> puts() {
    std::vector<sim::SimRequest> out;
    // The path can also be asked for with other methods, so only the writes are kept.
    for (const auto& r : server.requestsTo(QStringLiteral("/App/Product/ScaleSettings/") + server.data().salesPoint.id)) {
      if (r.method == QStringLiteral("PUT")) out.push_back(r);
    }
    return out;
  }

  std::shared_ptr<ScaleSettingsCubit> cubit;
};

TEST_F(ScaleSettingsWizard, StartsFromThePresetListsDevicesAndKeepsStepsInRange) {
  const QString port = ports->plug(SerialPortDescriptor{0x0403, 0x6001, QStringLiteral("A9X1"), QStringLiteral("USB Serial"), {}});
  open();
  // With nothing stored, the preset is the start, and it must not pass for a saved profile.
  EXPECT_EQ(state().draft, ScalePreset::casErJr().profile);
  EXPECT_FALSE(state().hasSavedProfile);
  EXPECT_EQ(state().status, ScaleConnectionStatus(ScaleDisconnected{}));
  // Serial ports come before the network entry. Other tests rely on this when they take the front
  // or the back of the list.
  ASSERT_EQ(state().devices.size(), 2u) << "the pty and the network entry";
  EXPECT_EQ(state().devices[0].ref.portName, port);
  EXPECT_EQ(state().devices[1].ref.kind, ScaleTransportKind::tcp);

  // 4 is one past the last step and -1 one before the first; both are ignored, not clamped, so the
  // step stays 0.
  for (int step : {4, -1}) {
    cubit->goToStep(step);
    EXPECT_EQ(state().step, 0);
  }
  cubit->goToStep(3);
  // Already on the last step, so this changes nothing and the step back then lands on 2.
  cubit->nextStep();
  EXPECT_EQ(state().step, 3);
  cubit->previousStep();
  EXPECT_EQ(state().step, 2);

  // A second adapter appears: the list follows without a refresh.
  ports->plug(SerialPortDescriptor{});
  ASSERT_TRUE(waitUntil([&] { return state().devices.size() == 3; }, 10s));
}

// Each edit changes its own part of the draft, and the validity flags follow without stopping the
// user from typing.
TEST_F(ScaleSettingsWizard, EditsKeepTheirOwnPartsAndTellWhatIsInvalid) {
  open();
  // No device: the endpoint cannot be typed.
  cubit->updateTcpEndpoint(QStringLiteral("10.0.0.5"), QStringLiteral("5000"));
  EXPECT_FALSE(state().draft.deviceRef.has_value());
  cubit->selectDevice(ScaleDeviceInfo{serialRef(QStringLiteral("/dev/ttyS0")), QStringLiteral("ttyS0"), {}});
  cubit->updateTcpEndpoint(QStringLiteral("10.0.0.5"), QStringLiteral("5000"));
  EXPECT_EQ(state().draft.deviceRef->portName, QStringLiteral("/dev/ttyS0")) << "a serial device keeps its port";

  // A copy from before the edits below; its device is what the preset must leave alone.
  ScaleProfile before = state().draft;
  before.autoReconnect = false;
  cubit->updateAutoReconnect(false);
  SerialPortSettings serial = before.serial;
  serial.baudRate = 2400;
  cubit->updateSerial(serial);
  // The preset takes the line settings back from 2400 to 9600 baud but keeps the device and the
  // reconnect choice.
  cubit->applyPreset(ScalePreset::casErJr());
  EXPECT_EQ(state().draft.deviceRef, before.deviceRef);
  EXPECT_FALSE(state().draft.autoReconnect);
  EXPECT_EQ(state().draft.serial.baudRate, 9600);

  cubit->selectDevice(ScaleDeviceInfo{tcpRef(QStringLiteral("10.0.2.2:5000")), QStringLiteral("TCP"), {}});
  // Blanks around the host are trimmed, and a host with colons gets brackets so that the port can
  // still be told apart.
  cubit->updateTcpEndpoint(QStringLiteral(" fe80::1 "), QStringLiteral("5001"));
  EXPECT_EQ(state().draft.deviceRef->portName, QStringLiteral("[fe80::1]:5001"));

  struct Flags {
    bool regex, terminator, poll;
  };
  // The edits add up, so the order of the rows matters. The second row still has the bad
  // terminator from the first, and the third repairs it while the poll command stays bad.
  const std::pair<std::function<void()>, Flags> steps[] = {
      {[&] { cubit->updateTerminatorHex(QStringLiteral("0D0")); }, {true, false, true}},
      {[&] { cubit->updatePollCommandHex(QStringLiteral("XY")); }, {true, false, false}},
      {[&] { cubit->updateTerminatorHex(QString()); }, {true, true, false}},
      {[&] {
         ScaleParserConfig p = state().draft.parser;
         p.regexPattern = QStringLiteral("(");
         // The flag speaks about the pattern itself and falls even for the substring parser,
         // although the check before a save would let that draft through.
         p.kind = ScaleParserKind::substring;
         cubit->updateParser(p);
       },
       {false, true, false}},
      {[&] { cubit->updatePollCommandHex(QStringLiteral("0x05")); }, {false, true, true}},
  };
  for (const auto& [edit, flags] : steps) {
    edit();
    EXPECT_EQ(state().regexValid, flags.regex);
    EXPECT_EQ(state().terminatorValid, flags.terminator);
    EXPECT_EQ(state().pollCommandValid, flags.poll);
  }
  // The values are not normalised: the prefix of the poll command is still there.
  EXPECT_EQ(state().draft.terminatorHex, QString()) << "kept as typed";
  EXPECT_EQ(state().draft.pollCommandHex, QStringLiteral("0x05"));
}

// One connection is kept through several edits to show that parsing and framing change live, with
// no reconnect.
TEST_F(ScaleSettingsWizard, ASerialScaleOnAPtyGivesFramesAndAReadingThatFollowsEachEdit) {
  const QString port = ports->plug(SerialPortDescriptor{});
  open();
  // The plugged pseudo-terminal is the front entry, ahead of the network one.
  cubit->selectDevice(state().devices.front());
  awaitTask(cubit->connect());
  ASSERT_TRUE(waitUntil([&] { return isScaleConnected(state().status); }, 10s)) << toString(state().status).toStdString();
  ASSERT_TRUE(waitUntil([&] { return !cubit->terminal().lines().isEmpty(); }, 10s));
  EXPECT_EQ(cubit->terminal().lines().back().frame.bytes, QByteArray("ST,GS,+  1.250kg"));
  ASSERT_TRUE(waitUntil([&] { return state().liveReading.has_value(); }, 10s));
  // A frame that cannot be parsed still gives a reading, one with an error and no weight, so the
  // user can see that data arrives.
  EXPECT_EQ(state().liveReading->error, ScaleReadingError::noMatch) << "the preset does not read this scale";

  // The default pattern reads it, at once from the last frame.
  readCounterFrames();
  // Checked without a wait: the edit parses the last frame again before the call returns.
  EXPECT_EQ(liveWeight(), 1.25);
  scale.setWeight(2.5);
  ASSERT_TRUE(waitUntil([&] { return liveWeight() == 2.5; }, 10s));

  // A terminator the scale never sends: the frames stop being cut, without
  // reconnecting.
  cubit->updateTerminatorHex(QStringLiteral("FF"));
  // Taken before the clearing, and used only in the failure message below.
  const auto shown = cubit->terminal().lines().size();
  cubit->clearTerminal();
  // Clearing drops the live reading too, so a weight seen later must come from a newly cut frame.
  EXPECT_FALSE(state().liveReading.has_value());
  scale.setWeight(3.0);
  // That nothing appears cannot be waited for, so the scale gets a fixed time in which to send.
  QTest::qWait(400);
  EXPECT_TRUE(cubit->terminal().lines().isEmpty()) << shown;
  EXPECT_TRUE(isScaleConnected(state().status));
  // Frames are cut again on the same connection, and the new weight shows that the reading is not
  // the old one.
  cubit->updateTerminatorHex(QStringLiteral("0D0A"));
  ASSERT_TRUE(waitUntil([&] { return liveWeight() == 3.0; }, 10s));

  // Pulled out mid-reading: the status says so, the last reading stays.
  ports->unplug(port);
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<ScaleReconnecting>(state().status); }, 10s))
      << toString(state().status).toStdString();
  // The pattern and the last frame outlive the link, so the weight remains on show while the
  // status tells that it is no longer live.
  EXPECT_EQ(liveWeight(), 3.0);
}

TEST_F(ScaleSettingsWizard, ATcpScaleThatSendsGarbageOrNothing) {
  // Nothing: connected, no reading.
  scale_sim::TcpScaleServer silent(scale);
  // The server accepts the connection but sends no data, so being connected must not depend on
  // frames.
  silent.setSilent(true);
  ASSERT_TRUE(silent.listen());
  open();
  // The network entry is last in the list.
  cubit->selectDevice(state().devices.back());
  cubit->updateTcpEndpoint(QStringLiteral("127.0.0.1"), QString::number(silent.port()));
  awaitTask(cubit->connect());
  ASSERT_TRUE(waitUntil([&] { return isScaleConnected(state().status); }, 10s)) << toString(state().status).toStdString();
  // Time for a frame to arrive, if one were wrongly made up or sent.
  QTest::qWait(300);
  EXPECT_FALSE(state().liveReading.has_value());
  EXPECT_TRUE(cubit->terminal().lines().isEmpty());

  // Garbage: bytes that are no frame of any scale, then a line of them.
  QTcpServer garbage;
  ASSERT_TRUE(garbage.listen(QHostAddress::LocalHost));
  QObject::connect(&garbage, &QTcpServer::newConnection, [&] {
    // The socket belongs to the server that accepted it, so it stays alive as long as the server
    // does and is not deleted here.
    QTcpSocket* peer = garbage.nextPendingConnection();
    // The length is given because the first byte is NUL, which would end a plain C string. The
    // first line is 11 + 600 = 611 bytes before its CR LF, the second is 4.
    peer->write(QByteArray("\x00\xFF\x13\x37garbage", 11) + QByteArray(600, '\xAA') + "\r\n" + "\x01\x02zz\r\n");
  });
  // The endpoint moves from the silent server to this one while connected.
  cubit->updateTcpEndpoint(QStringLiteral("127.0.0.1"), QString::number(garbage.serverPort()));
  awaitTask(cubit->connect());
  // "zz" ends the second line, so both lines have been handled by the time this holds.
  ASSERT_TRUE(waitUntil([&] { return state().liveReading && state().liveReading->raw.endsWith(QStringLiteral("zz")); }, 10s));
  EXPECT_EQ(state().liveReading->error, ScaleReadingError::noMatch);
  EXPECT_FALSE(state().liveReading->weight.has_value());
  ASSERT_TRUE(waitUntil([&] { return !cubit->terminal().lines().isEmpty(); }, 5s));
  QTest::qWait(200);
  // The 611-byte line leaves no entry, and the short one after it is cut correctly, so the framing
  // has recovered.
  ASSERT_EQ(cubit->terminal().lines().size(), 1) << "the overlong frame is dropped";
  EXPECT_EQ(cubit->terminal().lines().front().frame.bytes, QByteArray("\x01\x02zz"));
  EXPECT_TRUE(isScaleConnected(state().status));
}

// Follows a save through its stages: refused without a device, then stored, made active and sent.
TEST_F(ScaleSettingsWizard, SavingStoresActivatesAndSendsTheSerialSection) {
  scale_sim::TcpScaleServer tcp(scale);
  ASSERT_TRUE(tcp.listen());
  open();
  // The refusal is in the state as soon as the call returns, so there is nothing to await.
  cubit->save();
  EXPECT_EQ(state().saveStatus, ScaleSaveStatus::failed);
  EXPECT_EQ(state().saveIssue, ScaleSaveIssue::noDevice);
  // Any edit would do to clear the refusal; this value is looked for again in the sent body.
  cubit->updatePollIntervalMs(400);
  EXPECT_EQ(state().saveStatus, ScaleSaveStatus::idle) << "an edit clears a refusal";
  EXPECT_FALSE(state().saveIssue.has_value());

  cubit->selectDevice(state().devices.back());
  cubit->updateTcpEndpoint(QStringLiteral("127.0.0.1"), QString::number(tcp.port()));
  awaitTask(cubit->connect());
  readCounterFrames();
  // A frame must have been read before the save, because the sample is taken from the last one.
  ASSERT_TRUE(waitUntil([&] { return liveWeight() == 1.25; }, 10s));
  awaitTask(cubit->save());
  // Saved means stored on the till; the send is still under way, so the request is waited for
  // separately.
  EXPECT_EQ(state().saveStatus, ScaleSaveStatus::saved);
  EXPECT_TRUE(state().hasSavedProfile);
  ASSERT_TRUE(waitUntil([&] { return !puts().empty(); }, 10s));
  // Leaves time for the reply, so the flag below speaks about a finished send.
  QTest::qWait(200);
  EXPECT_FALSE(state().remoteSaveFailed);

  const Json body = *puts().back().json;
  // The body holds the serial section and nothing else, so no other section is sent along.
  ASSERT_EQ(body.size(), 1u) << body.dump();
  const ScaleSerialSection sent = ScaleSerialSection::fromJson(body["serial"]);
  EXPECT_EQ(sent.device, state().draft.deviceRef);
  EXPECT_EQ(sent.parser, state().draft.parser);
  EXPECT_EQ(sent.pollIntervalMs, 400);
  ASSERT_TRUE(sent.rawSample.has_value());
  EXPECT_EQ(sent.rawSample->text, QStringLiteral("ST,GS,+  1.250kg"));
  // Sixteen bytes give 32 digits: "ST," is 53542C, and the final "kg" is 6B67. The CR LF is not
  // included.
  EXPECT_EQ(sent.rawSample->hexData, QStringLiteral("53542C47532C2B2020312E3235306B67"));

  const auto stored = awaitTask(Locator::instance().get<ScaleProfileCache>()->load<ScaleProfile>(&ScaleProfile::fromJson));
  // The draft, the stored profile and the service's active one must all agree after a save.
  EXPECT_EQ(stored, state().draft);
  EXPECT_EQ(service()->activeProfile(), state().draft);

  // Reopened: the stored profile is the start, and leaving with it unchanged
  // leaves the scale connected.
  cubit->close();
  open();
  EXPECT_TRUE(state().hasSavedProfile);
  EXPECT_EQ(state().draft, *stored);
  cubit->close();
  QTest::qWait(200);
  // Checked on the service, because the cubit's own state is no longer updated after it was
  // closed.
  EXPECT_TRUE(isScaleConnected(service()->status()));
}

TEST_F(ScaleSettingsWizard, ARefusedSendKeepsTheLocalSaveAndShowsTheServersMessage) {
  open();
  // This port is not plugged in. A save needs a device in the draft, not a connection.
  cubit->selectDevice(ScaleDeviceInfo{serialRef(QStringLiteral("/dev/ttyUSB9")), QStringLiteral("ttyUSB9"), {}});
  // Valid on the till, refused by the back-end, which takes bare hex only.
  cubit->updateTerminatorHex(QStringLiteral("0D 0A"));
  const ScaleProfile draft = state().draft;
  // This ends with the local save; the server's refusal comes later and is waited for.
  awaitTask(cubit->save());
  EXPECT_EQ(state().saveStatus, ScaleSaveStatus::saved);
  ASSERT_TRUE(waitUntil([&] { return state().remoteSaveFailed; }, 10s));
  EXPECT_EQ(state().remoteSaveMessage, QStringLiteral("Geçersiz değer: serial.terminatorHex"));
  EXPECT_EQ(state().draft, draft) << "the form keeps its values";
  // The refusal is reported beside the local result and does not turn it into a failure.
  EXPECT_EQ(state().saveStatus, ScaleSaveStatus::saved);

  // Another refusal without a message of the server's own.
  server.script(QStringLiteral("/App/Product/ScaleSettings/") + server.data().salesPoint.id,
                sim::ScriptedReply::respond(sim::SimResponse::raw(409, QByteArray(), "text/plain")));
  // The terminator is now one the back-end takes, so the next refusal comes from the scripted
  // reply with its empty body.
  cubit->updateTerminatorHex(QStringLiteral("0D0A"));
  EXPECT_TRUE(state().remoteSaveFailed) << "edits keep the last send's outcome";
  awaitTask(cubit->save());
  // The flag is cleared when the save starts, and the new reply has not been handled yet.
  EXPECT_FALSE(state().remoteSaveFailed) << "a new save starts clean";
  ASSERT_TRUE(waitUntil([&] { return state().remoteSaveFailed; }, 10s));
  const auto stored = awaitTask(Locator::instance().get<ScaleProfileCache>()->load<ScaleProfile>(&ScaleProfile::fromJson));
  // The second refusal does not undo the local save either: the new terminator is stored.
  EXPECT_EQ(stored->terminatorHex, QStringLiteral("0D0A"));
}

// An unsaved try-out must not change how the till weighs after the wizard is left.
TEST_F(ScaleSettingsWizard, LeavingPutsTheScaleBackOnTheStoredProfileOrDisconnectsIt) {
  scale_sim::TcpScaleServer tcp(scale);
  ASSERT_TRUE(tcp.listen());
  open();
  cubit->selectDevice(state().devices.back());
  cubit->updateTcpEndpoint(QStringLiteral("127.0.0.1"), QString::number(tcp.port()));
  awaitTask(cubit->connect());
  ASSERT_TRUE(waitUntil([&] { return isScaleConnected(service()->status()); }, 10s));
  // Nothing stored: leaving disconnects.
  cubit->close();
  // Closing returns before the link is down, so the end state is polled for.
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<ScaleDisconnected>(service()->status()); }, 10s));

  // Stored, then edited: leaving puts the stored parsing back.
  open();
  cubit->selectDevice(state().devices.back());
  cubit->updateTcpEndpoint(QStringLiteral("127.0.0.1"), QString::number(tcp.port()));
  readCounterFrames();
  awaitTask(cubit->save());
  // No connect call was made in this second visit: the save activates the profile and brings the
  // link up.
  ASSERT_TRUE(waitUntil([&] { return isScaleConnected(service()->status()); }, 10s));
  const ScaleProfile saved = state().draft;
  // The service takes the edit at once, without a save, while the cache keeps the stored
  // terminator.
  cubit->updateTerminatorHex(QString());
  EXPECT_EQ(service()->activeProfile()->terminatorHex, QString()) << "the edit is live";
  cubit->close();
  // The whole profile is compared, so any part left over from the edit would show. The link itself
  // stays connected.
  ASSERT_TRUE(waitUntil([&] { return service()->activeProfile() == saved; }, 10s));
  EXPECT_TRUE(isScaleConnected(service()->status()));
}

TEST_F(ScaleSettingsWizard, AStoreThatCannotBeWrittenFailsTheSaveAndTouchesNothingElse) {
  auto store = std::make_shared<InMemoryKeyValueStore>();
  // Each write to this store fails, while the registry's own cache is untouched.
  store->setFailWrites(true);
  auto settings = std::make_shared<CacheService>([store]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return store; });
  // Built by hand so that only the cache differs; the link and the repository are the registry's,
  // and the checks on them below still hold.
  cubit = std::make_shared<ScaleSettingsCubit>(service(), std::make_shared<ScaleProfileCache>(settings),
                                               Locator::instance().get<ScaleSettingsRepository>());
  awaitTask(cubit->initialize());
  cubit->selectDevice(ScaleDeviceInfo{serialRef(QStringLiteral("/dev/ttyUSB9")), QStringLiteral("ttyUSB9"), {}});
  const auto before = service()->activeProfile();
  awaitTask(cubit->save());
  EXPECT_EQ(state().saveStatus, ScaleSaveStatus::failed);
  // An issue stands for a fault in the draft. Here the draft is sound and the store failed, so
  // none is given.
  EXPECT_FALSE(state().saveIssue.has_value());
  EXPECT_FALSE(state().hasSavedProfile);
  QTest::qWait(200);
  // The profile is sent only after it has been stored, so a failed write must leave no request
  // behind.
  EXPECT_TRUE(puts().empty());
  // Nor is the profile activated: the link has not tried to reach the device.
  EXPECT_TRUE(std::holds_alternative<ScaleDisconnected>(service()->status()));
}

TEST_F(ScaleSettingsWizard, AStoredProfileOfTheWrongShapeIsNotTakenAsSaved) {
  // Each of these is valid JSON that cannot be read as a profile of the expected schema.
  const std::pair<const char*, Json> stored[] = {
      {"a section of the wrong kind", Json{{"schemaVersion", 1}, {"serial", "9600"}}},
      {"a number as text", Json{{"schemaVersion", 1}, {"pollIntervalMs", "fast"}}},
      {"another schema", Json{{"schemaVersion", 2}}},
      {"a device of an unknown kind", Json{{"schemaVersion", 1}, {"deviceRef", {{"kind", "bluetooth"}}}}},
  };
  for (const auto& [what, json] : stored) {
    SCOPED_TRACE(what);
    // Written under the cache's key directly, because saving a real profile could not produce
    // these shapes.
    ASSERT_TRUE(awaitTask(Locator::instance().get<CacheService>()->cacheObject(ScaleProfileCache::kKey, json)));
    open();
    EXPECT_FALSE(state().hasSavedProfile);
    // The whole preset is taken; no readable part of the stored object is mixed into it.
    EXPECT_EQ(state().draft, ScalePreset::casErJr().profile);
    cubit->close();
  }
}

TEST_F(ScaleSettingsWizard, TheSummaryNamesTheDeviceAndTheLine) {
  ports->plug(SerialPortDescriptor{0x0403, 0x6001, QStringLiteral("A9X1"), QStringLiteral("USB Serial"), {}});
  open();
  // A view model can work on a cubit without any QML, so its texts are read directly.
  ScaleSettingsViewModel vm(cubit);
  // Row 0 is the device and row 1 the serial line. Both are read again on each call, so they
  // follow the edits below.
  const auto deviceRow = [&] { return vm.summaryRows().front().toMap().value(QStringLiteral("value")).toString(); };
  const auto serialRow = [&] { return vm.summaryRows().at(1).toMap().value(QStringLiteral("value")).toString(); };
  EXPECT_EQ(deviceRow(), QStringLiteral("Seçilmedi"));
  EXPECT_EQ(serialRow(), QStringLiteral("9600 8N1  Yok"));
  ScaleDeviceRef tcp = tcpRef(QString());
  // A network device with no endpoint yet is shown by its kind alone; the address is added once
  // there is one.
  tcp.portName.reset();
  cubit->selectDevice(ScaleDeviceInfo{tcp, QStringLiteral("TCP"), {}});
  EXPECT_EQ(deviceRow(), QStringLiteral("Ağ (TCP)"));
  cubit->updateTcpEndpoint(QStringLiteral("10.0.0.5"), QStringLiteral("5001"));
  EXPECT_EQ(deviceRow(), QStringLiteral("Ağ (TCP) 10.0.0.5:5001"));
  // The plugged adapter by its listed name, even under another port name.
  cubit->selectDevice(ScaleDeviceInfo{ScaleDeviceRef{ScaleTransportKind::libSerial, 0x0403, 0x6001, QStringLiteral("A9X1"),
                                                     QStringLiteral("/dev/ttyUSB7")},
                                      QStringLiteral("stale"), {}});
  // Ids and serial number identify the adapter, so the listed name wins over both the old port and
  // the name "stale".
  EXPECT_EQ(deviceRow(), state().devices.front().name);
  EXPECT_FALSE(vm.savedDeviceMissing());
  // An adapter that is not plugged in: its port name, and the red note.
  cubit->selectDevice(ScaleDeviceInfo{serialRef(QStringLiteral("/dev/ttyUSB9")), QStringLiteral("ttyUSB9"), {}});
  EXPECT_EQ(deviceRow(), QStringLiteral("/dev/ttyUSB9"));
  EXPECT_TRUE(vm.savedDeviceMissing());
  // Nothing in the list matches, so no entry is selected.
  EXPECT_EQ(vm.deviceIndex(), -1);
  SerialPortSettings serial = state().draft.serial;
  serial.baudRate = 600;
  serial.parity = SerialParity::even;
  serial.stopBits = 2;
  serial.dataBits = 7;
  serial.flowControl = SerialFlowControl::rtsCts;
  cubit->updateSerial(serial);
  // Data bits 7, parity even and stop bits 2 read as "7E2".
  EXPECT_EQ(serialRow(), QStringLiteral("600 7E2  RTS/CTS"));
  EXPECT_EQ(vm.baudIndex(), -1) << "a rate not offered shows no selection";
  // A first attempt on a device that is not there ends as failed, not as reconnecting, and the
  // user may try again.
  awaitTask(cubit->connect());
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<ScaleFailed>(state().status); }, 10s));
  EXPECT_EQ(vm.statusText(), QStringLiteral("Cihaz bulunamadı"));
  EXPECT_TRUE(vm.canConnect());
}

}  // namespace
}  // namespace oklavo
