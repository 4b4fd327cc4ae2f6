// The USB serial transport against a scripted native side: the method
// channel records every call and answers from the script, the two event
// channels hand their sinks to the test.

#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include "core/scale/scale_transport_factory.h"
#include "core/scale/usb_serial_transport.h"
#include "core/utils/event_channel.h"
#include "core/utils/method_channel.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// Builds a device entry as the native side would send it. The serial number key is left out when
// there is none, so the transport meets a missing key and not an empty text.
QVariantMap device(const QString& name, qlonglong vendor, qlonglong product, qlonglong id, const QString& serial = {}) {
  QVariantMap m{{QStringLiteral("deviceName"), name},
                {QStringLiteral("vendorId"), vendor},
                {QStringLiteral("productId"), product},
                {QStringLiteral("deviceId"), id}};
  if (!serial.isEmpty()) m.insert(QStringLiteral("serialNumber"), serial);
  return m;
}

// Stands in for the native side by entering itself in the channel registries under the names
// AndroidUsbSerialBackend uses, and leaves them again in its destructor. The registered functions
// point back into this object, so it must stay where it is while they are in use. Tests create it
// before the transport, which is then destroyed first and can still reach the bridge while
// closing.
class FakeUsbBridge {
 public:
  FakeUsbBridge() {
    MethodChannelRegistry::instance().setHandler(QString::fromLatin1(AndroidUsbSerialBackend::kMethodChannel),
                                                 [this](const MethodCall& call) -> QCoro::Task<QVariant> {
                                                   // Recorded before any scripted failure is thrown, so
                                                   // failing calls show up as well. Both lists grow
                                                   // together: arguments[i] belongs to calls[i] until a
                                                   // test clears one of them.
                                                   calls.append(call.method);
                                                   arguments.append(call.arguments.toMap());
                                                   if (const auto f = failures.find(call.method); f != failures.end()) {
                                                     throw PlatformException(f->second.first, f->second.second);
                                                   }
                                                   // Copies: QCoro moves from what co_return names.
                                                   if (call.method == QLatin1String("listDevices")) co_return QVariant(devices);
                                                   if (call.method == QLatin1String("open")) co_return QVariant(openAnswer);
                                                   // Methods without a scripted answer, such as
                                                   // setParameters or close, succeed with an empty
                                                   // result.
                                                   co_return QVariant();
                                                 });
    // Makes an event source that stores each new sink in the given vector and returns the function
    // that cancels it. Cancelling blanks the slot instead of erasing it, because other cancel
    // functions remember their index: with two listeners, erasing slot 0 would leave the second
    // one pointing past the end.
    const auto source = [](std::vector<EventSink>& sinks) {
      return [&sinks](EventSink sink) -> std::function<void()> {
        sinks.push_back(std::move(sink));
        const std::size_t at = sinks.size() - 1;
        return [&sinks, at] { sinks[at] = EventSink{}; };
      };
    };
    EventChannelRegistry::instance().setSource(QString::fromLatin1(AndroidUsbSerialBackend::kInputChannel), source(input));
    EventChannelRegistry::instance().setSource(QString::fromLatin1(AndroidUsbSerialBackend::kHotplugChannel), source(hotplug));
  }
  ~FakeUsbBridge() {
    MethodChannelRegistry::instance().removeHandler(QString::fromLatin1(AndroidUsbSerialBackend::kMethodChannel));
    EventChannelRegistry::instance().removeSource(QString::fromLatin1(AndroidUsbSerialBackend::kInputChannel));
    EventChannelRegistry::instance().removeSource(QString::fromLatin1(AndroidUsbSerialBackend::kHotplugChannel));
  }
  static void send(std::vector<EventSink>& sinks, const QVariant& event) {
    // A listener may cancel its subscription or start another while handling the event, which
    // changes the vector. The loop runs over a copy so that its iterators stay valid.
    const auto copy = sinks;
    for (const EventSink& s : copy) {
      // Cancelled slots hold an empty sink, and calling an empty std::function would throw.
      if (s.event) s.event(event);
    }
  }
  // Counts the slots that have not been cancelled; the size of the vector would count former
  // listeners too.
  static int listening(const std::vector<EventSink>& sinks) {
    return int(std::count_if(sinks.begin(), sinks.end(), [](const EventSink& s) { return bool(s.event); }));
  }
  static QVariantMap plugEvent(const char* kind, const QVariantMap& device) {
    return {{QStringLiteral("event"), QString::fromLatin1(kind)}, {QStringLiteral("device"), device}};
  }

  QVariantList devices;
  // Tests replace this with false or an empty QVariant to let open fail by its answer, without an
  // exception.
  QVariant openAnswer = true;
  std::map<QString, std::pair<QString, QString>> failures;  // method -> (code, message)
  QStringList calls;
  QList<QVariantMap> arguments;
  std::vector<EventSink> input;
  std::vector<EventSink> hotplug;
};

ScaleDeviceRef usbRef(qlonglong vendor, qlonglong product, std::optional<QString> serial, const QString& name) {
  return ScaleDeviceRef{ScaleTransportKind::usbSerial, vendor, product, std::move(serial), name};
}

TEST(UsbSerialTransportTest, OnlySupportedAdaptersAreListedWithTheirNamesAndDescriptions) {
  FakeUsbBridge bridge;
  QVariantMap ftdi = device(QStringLiteral("/dev/bus/usb/001/002"), 0x0403, 0x6001, 2, QStringLiteral("A1"));
  QVariantMap named = device(QStringLiteral("/dev/bus/usb/001/003"), 0x0403, 0x6001, 3);
  named.insert(QStringLiteral("productName"), QStringLiteral("FT232R"));
  named.insert(QStringLiteral("manufacturerName"), QStringLiteral("FTDI"));
  // Two of the five entries have to go: the board with ids 0x2341 and 0x0043, and the text that is
  // not a map. The other three keep their order.
  bridge.devices = {ftdi, named, device(QStringLiteral("/dev/bus/usb/001/004"), 0x2341, 0x0043, 4), QStringLiteral("not a map"),
                    device(QStringLiteral("/dev/bus/usb/001/005"), 0x10C4, 0xEA60, 5)};
  UsbSerialTransport transport(std::make_shared<AndroidUsbSerialBackend>());
  const auto listed = awaitTask(transport.listDevices());
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].ref, usbRef(0x0403, 0x6001, QStringLiteral("A1"), QStringLiteral("/dev/bus/usb/001/002")));
  // This entry has no product name, so a general one takes its place.
  EXPECT_EQ(listed[0].name, "USB Serial");
  EXPECT_EQ(listed[0].description, "VID 0x0403 PID 0x6001");
  EXPECT_EQ(listed[1].name, "FT232R");
  // The ids are written as four hexadecimal digits with leading zeros, and the manufacturer goes
  // in front when it is known.
  EXPECT_EQ(listed[1].description, "FTDI - VID 0x0403 PID 0x6001");
  EXPECT_EQ(listed[2].description, "VID 0x10C4 PID 0xEA60");

  // The unsupported board is not opened even when named exactly.
  try {
    awaitTask(transport.open(usbRef(0x2341, 0x0043, std::nullopt, QStringLiteral("/dev/bus/usb/001/004")), {}));
    FAIL() << "expected a failure";
  } catch (const ScaleTransportException& e) {
    EXPECT_EQ(e.message(), "usb device not found");
    EXPECT_EQ(e.code(), ScaleTransportErrorCode::deviceNotFound);
  }
  // The refusal has to come from the transport's own choice of devices, before the native side is
  // asked to open anything.
  EXPECT_FALSE(bridge.calls.contains(QStringLiteral("open")));
}

// The rules run from the serial number, through name with ids and ids alone, down to the name
// alone. The first three cases set rules against each other: for serial S2 with name /a, the name
// points to /a but the serial number wins with /b.
TEST(UsbSerialTransportTest, TheStoredAdapterIsFoundByTheFirstRuleThatMatches) {
  const auto d = [](const char* name, qlonglong vendor, qlonglong product, const char* serial) {
    UsbSerialDevice u;
    u.deviceName = QString::fromLatin1(name);
    u.vendorId = vendor;
    u.productId = product;
    // Left unset when there is none, so that a device without a serial number differs from one
    // that reports a text.
    if (*serial) u.serialNumber = QString::fromLatin1(serial);
    return u;
  };
  const std::vector<UsbSerialDevice> devices = {d("/a", 0x0403, 0x6001, ""), d("/b", 0x0403, 0x6001, "S2"),
                                                d("/c", 0x1A86, 0x7523, "")};
  struct Case {
    const char* what;
    ScaleDeviceRef ref;
    const char* found;  // "" for none
  };
  // In the second case /a and /b share their ids, so ids alone would stop at /a; only trying name
  // and ids together first leads to /b. In the third, the ids lead to /c although the name /a
  // exists.
  const Case cases[] = {
      {"serial number, though moved", usbRef(0, 0, QStringLiteral("S2"), QStringLiteral("/a")), "/b"},
      {"name and ids before ids alone", usbRef(0x0403, 0x6001, std::nullopt, QStringLiteral("/b")), "/b"},
      {"ids before the name alone", usbRef(0x1A86, 0x7523, std::nullopt, QStringLiteral("/a")), "/c"},
      {"the name alone", usbRef(0, 0, std::nullopt, QStringLiteral("/c")), "/c"},
      {"an unknown serial falls back to the name", usbRef(0, 0, QStringLiteral("S9"), QStringLiteral("/a")), "/a"},
      {"nothing matches", usbRef(0x067B, 0x2303, std::nullopt, QStringLiteral("/z")), ""},
  };
  for (const Case& c : cases) {
    const auto found = UsbSerialTransport::findDevice(c.ref, devices);
    EXPECT_EQ(found ? found->deviceName : QString(), QString::fromLatin1(c.found)) << c.what;
  }
}

TEST(UsbSerialTransportTest, OpeningConfiguresThePortInOrderAndDeliversItsInput) {
  FakeUsbBridge bridge;
  bridge.devices = {device(QStringLiteral("/dev/bus/usb/001/002"), 0x0403, 0x6001, 2, QStringLiteral("A1"))};
  UsbSerialTransport transport(std::make_shared<AndroidUsbSerialBackend>());
  SerialPortSettings settings;
  settings.baudRate = 4800;
  settings.dataBits = 9;  // cannot be sent: 8
  settings.stopBits = 3;  // 1.5 cannot be expressed: 1
  settings.parity = SerialParity::mark;
  settings.dtr = true;
  awaitTask(transport.open(usbRef(0x0403, 0x6001, QStringLiteral("A1"), QString()), settings));
  // The device is looked up in a fresh list first, and the port has to be open before it can be
  // configured. The same order gives the indexes used below: arguments[1] belongs to open,
  // arguments[2] to setParameters, and so on.
  EXPECT_EQ(bridge.calls, (QStringList{"listDevices", "open", "setParameters", "setFlowControl", "setDtr", "setRts"}));
  // The id comes from the list entry, since the stored reference has no place for it.
  EXPECT_EQ(bridge.arguments[1].value("deviceId").toLongLong(), 2);
  // The two values that cannot be sent arrive as their replacements, and mark parity travels as
  // the number 3.
  EXPECT_EQ(bridge.arguments[2], (QVariantMap{{"baudRate", 4800}, {"dataBits", 8}, {"stopBits", 1}, {"parity", 3}}));
  EXPECT_EQ(bridge.arguments[3].value("flowControl").toInt(), 0);
  EXPECT_TRUE(bridge.arguments[4].value("enabled").toBool());
  // The settings switched on DTR only; RTS is still sent, as false, so that both lines are put
  // into a known state.
  EXPECT_FALSE(bridge.arguments[5].value("enabled").toBool());

  QByteArray received;
  auto channel = transport.bytes();
  QObject::connect(channel.get(), &ScaleByteChannel::chunkReceived, [&](const QByteArray& c) { received += c; });
  FakeUsbBridge::send(bridge.input, QByteArray("ST,GS,"));
  // Input may arrive as a byte array or as a list of numbers. These four are a plus sign, the
  // digit 1, CR and LF, which complete the frame begun above.
  FakeUsbBridge::send(bridge.input, QVariantList{0x2B, 0x31, 0x0D, 0x0A});
  // An event of another type is dropped and neither ends the link nor adds to the received bytes.
  FakeUsbBridge::send(bridge.input, QStringLiteral("text is no bytes"));
  EXPECT_EQ(received, "ST,GS,+1\r\n");

  awaitTask(transport.write("\x05"));
  EXPECT_EQ(bridge.arguments.back().value("data").toByteArray(), "\x05");
  // With no message in the failure, its code has to serve as the message, so the caller sees io.
  bridge.failures[QStringLiteral("write")] = {QStringLiteral("io"), QString()};
  try {
    awaitTask(transport.write("\x05"));
    FAIL() << "expected a failure";
  } catch (const ScaleTransportException& e) {
    EXPECT_EQ(e.message(), "io");
    EXPECT_EQ(e.code(), ScaleTransportErrorCode::generic);
  }

  // With flow control the modem lines are left to it.
  bridge.calls.clear();
  bridge.failures.clear();
  settings.flowControl = SerialFlowControl::rtsCts;
  // Opening while a link is up closes the old one first, hence the leading close. DTR is still
  // true in the settings, yet neither setDtr nor setRts may be called now.
  awaitTask(transport.open(usbRef(0x0403, 0x6001, QStringLiteral("A1"), QString()), settings));
  EXPECT_EQ(bridge.calls, (QStringList{"close", "listDevices", "open", "setParameters", "setFlowControl"}));
  // Only the calls were cleared, not the arguments, so the latest entry is read from the back.
  EXPECT_EQ(bridge.arguments.back().value("flowControl").toInt(), 1);
}

// Whatever goes wrong during open, by answer or by exception, the transport must tidy up in the
// same way and leave no half-open link behind.
TEST(UsbSerialTransportTest, FailuresWhileOpeningEndTheLinkWithTheirCodes) {
  struct Case {
    const char* what;
    QVariant openAnswer;
    const char* failingMethod;  // "" for none
    QString code, message;
    const char* expected;
    ScaleTransportErrorCode expectedCode;
  };
  // In the permission case the code E1 gives no hint of the cause, so permissionDenied has to be
  // derived from the message, here with the word in capitals. The last case has no message and
  // falls back to its code.
  const Case cases[] = {
      {"open answers false", false, "", {}, {}, "usb port open failed", ScaleTransportErrorCode::generic},
      {"open answers nothing", QVariant(), "", {}, {}, "usb port open failed", ScaleTransportErrorCode::generic},
      {"refused permission", true, "open", "E1", "User has not given PERMISSION", "User has not given PERMISSION",
       ScaleTransportErrorCode::permissionDenied},
      {"a configuration failure without message", true, "setParameters", "bad_params", {}, "bad_params",
       ScaleTransportErrorCode::generic},
  };
  for (const Case& c : cases) {
    // A new bridge for each case keeps calls, failures and listeners of one case out of the next.
    FakeUsbBridge bridge;
    bridge.devices = {device(QStringLiteral("/dev/u"), 0x067B, 0x2303, 7)};
    bridge.openAnswer = c.openAnswer;
    if (*c.failingMethod) bridge.failures[QString::fromLatin1(c.failingMethod)] = {c.code, c.message};
    UsbSerialTransport transport(std::make_shared<AndroidUsbSerialBackend>());
    try {
      awaitTask(transport.open(usbRef(0, 0, std::nullopt, QStringLiteral("/dev/u")), {}));
      ADD_FAILURE() << c.what << ": expected a failure";
    } catch (const ScaleTransportException& e) {
      EXPECT_EQ(e.message(), c.expected) << c.what;
      EXPECT_EQ(e.code(), c.expectedCode) << c.what;
    }
    // close is sent even when open itself was refused, so the native side is left with nothing
    // open in any of the cases.
    EXPECT_EQ(bridge.calls.last(), "close") << c.what;
    // The subscription to the input has to be cancelled too, or a dead link would go on receiving
    // events.
    EXPECT_EQ(FakeUsbBridge::listening(bridge.input), 0) << c.what;
    EXPECT_THROW(transport.bytes(), ScaleTransportException) << c.what;
  }

  // A device the bridge lists without an id cannot be opened.
  FakeUsbBridge bridge;
  QVariantMap noId = device(QStringLiteral("/dev/u"), 0x0403, 0x6015, 0);
  // The key is removed, not set to 0, because a missing id is the case in question. The ids are
  // those of a supported adapter, so the device is found and the failure comes only when the port
  // is to be created.
  noId.remove(QStringLiteral("deviceId"));
  bridge.devices = {noId};
  UsbSerialTransport transport(std::make_shared<AndroidUsbSerialBackend>());
  try {
    awaitTask(transport.open(usbRef(0x0403, 0x6015, std::nullopt, QString()), {}));
    FAIL() << "expected a failure";
  } catch (const ScaleTransportException& e) {
    EXPECT_EQ(e.message(), "usb port could not be created");
  }
}

TEST(UsbSerialTransportTest, UnpluggingTheOpenAdapterEndsTheLinkAndOtherAdaptersLeaveItOpen) {
  FakeUsbBridge bridge;
  const QVariantMap open = device(QStringLiteral("/dev/u1"), 0x1A86, 0x7523, 11);
  // Same vendor and product as the open adapter, so the ids cannot tell which of the two was
  // pulled; the transport has to compare what identifies the single device.
  const QVariantMap other = device(QStringLiteral("/dev/u2"), 0x1A86, 0x7523, 12);
  bridge.devices = {open, other};
  UsbSerialTransport transport(std::make_shared<AndroidUsbSerialBackend>());
  int changes = 0;
  QObject::connect(&transport, &ScaleTransport::deviceListMayHaveChanged, [&] { ++changes; });
  // Watching and the open link both depend on hotplug events, so one detach can count as a change
  // of the list and also end the link.
  transport.watchDevices();
  awaitTask(transport.open(usbRef(0, 0, std::nullopt, QStringLiteral("/dev/u1")), {}));
  bool done = false;
  QObject::connect(transport.bytes().get(), &ScaleByteChannel::done, [&] { done = true; });

  FakeUsbBridge::send(bridge.hotplug, FakeUsbBridge::plugEvent("detached", other));
  FakeUsbBridge::send(bridge.hotplug, FakeUsbBridge::plugEvent("unplugged", open));  // not an event
  EXPECT_FALSE(done);
  // Of the two events only the first counts: detaching the other adapter changes the list, while
  // the unknown kind is ignored even though it names the open device.
  EXPECT_EQ(changes, 1);
  FakeUsbBridge::send(bridge.hotplug, FakeUsbBridge::plugEvent("detached", open));
  // The link ends through the event loop, so the test waits for done before looking at the calls.
  ASSERT_TRUE(testing::waitUntil([&] { return done; }));
  // The native port is closed even though the adapter is gone, so that its side of the link is
  // released as well.
  EXPECT_EQ(bridge.calls.last(), "close");
  try {
    (void)transport.bytes();
    FAIL() << "expected a failure";
  } catch (const ScaleTransportException& e) {
    EXPECT_EQ(e.code(), ScaleTransportErrorCode::notOpen);
  }
  EXPECT_EQ(changes, 2);
  transport.unwatchDevices();
  FakeUsbBridge::send(bridge.hotplug, FakeUsbBridge::plugEvent("attached", open));
  // After unwatchDevices() an attached adapter is no longer announced, and the count stays at 2.
  EXPECT_EQ(changes, 2);
}

// No FakeUsbBridge exists here, so nothing answers on the method channel. MissingPluginException
// must pass through unchanged and not be turned into a ScaleTransportException, so a caller can
// tell a missing native side from a failing adapter.
TEST(UsbSerialTransportTest, WithoutANativeSideTheFailureReachesTheCallerAsItIs) {
  auto transport = ScaleTransportFactory::forKind(ScaleTransportKind::usbSerial);
  auto second = ScaleTransportFactory::forKind(ScaleTransportKind::usbSerial);
  // The factory makes a new transport for each request, so two users do not share one link.
  EXPECT_NE(transport.get(), second.get());
  EXPECT_THROW(awaitTask(transport->listDevices()), MissingPluginException);
  EXPECT_THROW(awaitTask(transport->open(usbRef(0x0403, 0x6001, std::nullopt, QStringLiteral("/dev/u")), {})),
               MissingPluginException);
  try {
    // write() checks for an open port before it uses the channel, so this failure is the
    // transport's own and not the missing plugin.
    awaitTask(transport->write("x"));
    FAIL() << "expected a failure";
  } catch (const ScaleTransportException& e) {
    EXPECT_EQ(e.message(), "usb port not open");
    EXPECT_EQ(e.code(), ScaleTransportErrorCode::notOpen);
  }
  transport->watchDevices();  // nothing to watch, and no failure
  transport->unwatchDevices();
}

}  // namespace
}  // namespace oklavo
