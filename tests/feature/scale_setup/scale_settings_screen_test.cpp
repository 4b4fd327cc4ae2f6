/*
 * Drives the scale wizard's real QML view in a window with clicks, drags and typed keys, and
 * compares what is drawn with the view model, the service, the profile cache and the requests the
 * simulated back-end received. A test plugs or serves a scale and stores a profile if it needs
 * one, then opens the window; the helpers look up drawn items by object name, scroll to them, act
 * on them and render a frame. Work that finishes later is polled for with a time limit, since
 * connecting, frames and replies arrive through the event loop. The window, the scale and the
 * registry's scale link are shared within a test, so a profile must be stored before the window
 * opens. Texts are compared in Turkish, as the user sees them.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include <QQuickItem>
#include <QTcpServer>
#include <QTest>
#include <nlohmann/json.hpp>

#include "core/cache/scale_profile_cache.h"
#include "core/scale/scale_service.h"
#include "feature/scale_setup/view/scale_settings_view_model.h"
#include "tests/support/async.h"
#include "tests/support/qml_items.h"
#include "tests/support/qml_window.h"
#include "tests/support/real_input.h"
#include "tests/feature/scale_setup/scale_wizard_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

// Reads the simulated scale's default frames, such as "ST,GS,+  1.250kg", which the wizard's
// starting preset does not match.
const QString kCounterPattern = ScaleParserConfig::kDefaultPattern;

// The wizard in a window, driven by clicks and typed keys, against the
// simulated back-end and a simulated scale on a pseudo-terminal or over TCP.
class ScaleSettingsScreen : public testing::ScaleWizardSession {
 protected:
  // The window goes first, so the view and its view model are gone before the base class takes the
  // session down.
  void TearDown() override {
    view.reset();
    ScaleWizardSession::TearDown();
  }
  // Returns null after recording a failure when the QML does not load, so callers assert on the
  // result before they use vm or view. A second call replaces the window.
  ScaleSettingsViewModel* open(QSize size) {
    view = std::make_unique<testing::QmlSnippetWindow>(
        "import QtQuick\nimport Oklavo.Feature.ScaleSetup\nScaleSettingsView {}", size,
        QStringLiteral("qrc:/test/ScaleSettingsScreen.qml"), testing::QmlSnippetWindow::withFeatureTypes);
    if (!view->root()) {
      ADD_FAILURE() << view->error().toStdString();
      return nullptr;
    }
    vm = view->root()->property("viewModel").value<ScaleSettingsViewModel*>();
    EXPECT_NE(vm, nullptr);
    // The device list is filled after the view is built. Waiting for it here lets a test pick a
    // device straight away; the check on vm keeps the poll from dereferencing null.
    EXPECT_TRUE(waitUntil([&] { return vm && !vm->deviceLabels().isEmpty(); }, 10s));
    view->frame();
    return vm;
  }
  QQuickItem* top() { return view->window().contentItem(); }
  // Several items may carry one object name, so the first one that is really drawn is taken. Null
  // therefore means "not on display", which tests use to check that a card or note is hidden.
  QQuickItem* shown(const char* name) {
    QList<QObject*> named;
    testing::collectNamed(top(), QString::fromLatin1(name), named);
    for (QObject* object : named) {
      auto* item = qobject_cast<QQuickItem*>(object);
      if (item && testing::isDrawn(item)) return item;
    }
    return nullptr;
  }
  // An item that is not drawn gives an empty string, so this can be polled while a text is still
  // to appear.
  QString shownText(const char* name) {
    QQuickItem* item = shown(name);
    return item ? item->property("text").toString() : QString();
  }
  // Scrolls the step's area by dragging until the item is inside the window.
  void reveal(QQuickItem* item) {
    // Without a drawn scroller the loop does not run and the item is used where it is. Twelve
    // drags are the limit, so an item that cannot be reached does not hang the test.
    QQuickItem* scroller = shown("scaleStepScroller");
    for (int i = 0; i < 12 && scroller; ++i) {
      // This is the item's bottom edge. With a scroller from y 100 to 600 and an item 40 high, the
      // item is fully inside when its bottom lies between 140 and 600.
      const QPointF at = item->mapToScene(QPointF(0, item->height()));
      const QPointF scrollerTop = scroller->mapToScene(QPointF(0, 0));
      if (at.y() <= scrollerTop.y() + scroller->height() && at.y() - item->height() >= scrollerTop.y()) return;
      const QPoint middle = testing::centreOf(scroller);
      // An item below the area needs the content pulled up, hence the negative distance; one above
      // it needs the opposite. The position is measured again after each drag.
      const int by = at.y() > scrollerTop.y() + scroller->height() ? -250 : 250;
      testing::mouseDrag(&view->window(), middle, middle + QPoint(0, by));
      view->frame();
    }
  }
  void click(const char* name) {
    QQuickItem* item = shown(name);
    // A fatal assertion in a helper leaves the helper but not the calling test, so the name is
    // added to tell which item was absent.
    ASSERT_NE(item, nullptr) << name;
    reveal(item);
    view->click(item);
    view->frame();
  }
  void typeInto(const char* name, const QString& text) {
    QQuickItem* field = shown(name);
    ASSERT_NE(field, nullptr) << name;
    reveal(field);
    view->click(field);
    // Selecting everything first makes the typed text replace the old one instead of being added
    // to it.
    QTest::keyClick(&view->window(), Qt::Key_A, Qt::ControlModifier);
    // With nothing to type, the selection would stay in place, so it is deleted explicitly.
    if (text.isEmpty()) QTest::keyClick(&view->window(), Qt::Key_Backspace);
    testing::typeText(&view->window(), text);
    view->frame();
  }
  // Opens the dropdown and clicks the entry that reads `label`.
  void choose(const char* dropdown, const QString& label) {
    click(dropdown);
    QQuickItem* entry = nullptr;
    // The entry appears some time after the click. The pointer is set inside the condition, so
    // after the wait it points to the button that was found.
    ASSERT_TRUE(waitUntil([&] { return (entry = testing::visibleButton(top(), label)) != nullptr; }, 5s)) << label.toStdString();
    view->frame();
    view->click(entry);
    view->frame();
  }
  // Steps count from 0. The wait is for the view model to take the step, and the frame after it
  // draws the new page before items are looked up.
  void goTo(int step) {
    const QByteArray name = "scaleStepChip" + QByteArray::number(step);
    QQuickItem* chip = shown(name.constData());
    ASSERT_NE(chip, nullptr);
    view->click(chip);
    ASSERT_TRUE(waitUntil([&] { return vm->step() == step; }, 2s));
    view->frame();
  }
  // With OKLAVO_SCREENSHOT_DIR set, the window as it is now, for a person
  // to look at.
  void keepPicture(const QString& name) {
    const QString dir = qEnvironmentVariable("OKLAVO_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    view->frame();
    view->window().grabWindow().save(dir + u'/' + name + QStringLiteral(".png"));
  }
  // The item is looked up again on each poll, so a text may move to a newly created item
  // meanwhile. Returns false when the time runs out, which callers turn into a failure.
  bool showsText(const char* name, const QString& text, std::chrono::milliseconds within = 10s) {
    return waitUntil([&] { return shownText(name) == text; }, within);
  }

  std::unique_ptr<testing::QmlSnippetWindow> view;
  // Borrowed from the QML root, so it must not be used after the window is reset.
  ScaleSettingsViewModel* vm = nullptr;
};

// Walks all four steps on the narrow layout: connect, look at the raw frames, make the parser fit
// the scale, save. Later parts rely on the values left by earlier ones.
TEST_F(ScaleSettingsScreen, FromAnEmptySetupToASavedOneWithAScaleOnAPty) {
  const QString port =
      ports->plug(SerialPortDescriptor{0x0403, 0x6001, QStringLiteral("A9X1"), QStringLiteral("USB Serial"), {}});
  // The adapter is plugged before this, so it is already in the list when the wizard opens.
  ASSERT_NE(open(QSize(400, 800)), nullptr);
  EXPECT_FALSE(view->root()->property("wide").toBool());
  EXPECT_EQ(shownText("scaleStatusText"), QStringLiteral("Bağlı değil"));
  EXPECT_FALSE(shown("scaleBack")->isEnabled());

  // Connecting without a device: the service's own refusal.
  click("scaleConnect");
  ASSERT_TRUE(showsText("scaleStatusText", QStringLiteral("Cihaz seçilmedi")));

  choose("scaleDevice", port + QStringLiteral(" - USB Serial"));
  // The draft keeps the adapter's serial number as well as its port, and the stored profile is
  // checked for it at the end.
  EXPECT_EQ(vm->cubit().state().draft.deviceRef->serialNumber, QStringLiteral("A9X1"));
  EXPECT_EQ(shown("scaleNoSerialNote"), nullptr);
  choose("scaleBaudRate", QStringLiteral("19200"));
  EXPECT_EQ(vm->cubit().state().draft.serial.baudRate, 19200);
  click("scaleConnect");
  ASSERT_TRUE(showsText("scaleStatusText", QStringLiteral("Bağlandı"))) << shownText("scaleStatusText").toStdString();
  EXPECT_FALSE(shown("scaleConnect")->isEnabled());
  EXPECT_TRUE(shown("scaleDisconnect")->isEnabled());

  // The raw frames, as text and as hex.
  click("scaleNext");
  ASSERT_EQ(vm->step(), 1);
  // The terminal writes control characters as visible escapes, so the expected ending is a
  // backslash and a letter for each, not a real CR and LF.
  ASSERT_TRUE(waitUntil([&] { return shownText("scaleTerminalText").endsWith(QStringLiteral("ST,GS,+  1.250kg\\r\\n")); }, 10s))
      << shownText("scaleTerminalText").toStdString();
  click("scaleTerminalMode1");
  // The same frame ending in hex: 6B 67 is "kg", and 0D 0A is the terminator.
  ASSERT_TRUE(waitUntil([&] { return shownText("scaleTerminalText").endsWith(QStringLiteral("6B 67 0D 0A")); }, 5s))
      << shownText("scaleTerminalText").right(40).toStdString();
  click("scaleClearTerminal");
  // Read straight after the click, before the event loop has had a longer wait in which the
  // scale's next frame could fill the terminal again.
  EXPECT_EQ(shownText("scaleTerminalEmpty"), QStringLiteral("Henüz veri gelmedi"));

  // The preset does not read this scale; the typed pattern does, at once.
  goTo(2);
  ASSERT_TRUE(showsText("scaleLiveError", QStringLiteral("Desenle eşleşmedi")));
  // A lone opening bracket is no valid regular expression; the flag must fall while the user is
  // still typing, without a save.
  typeInto("scaleField-regexPattern", QStringLiteral("("));
  EXPECT_FALSE(vm->cubit().state().regexValid);
  typeInto("scaleField-regexPattern", kCounterPattern);
  EXPECT_EQ(vm->cubit().state().draft.parser.regexPattern, kCounterPattern);
  // The weight is shown with three decimals and a Turkish decimal comma, so 1.250 in the frame
  // becomes "1,250 kg".
  ASSERT_TRUE(showsText("scaleLiveWeight", QStringLiteral("1,250 kg")));
  // The frames begin with "ST", so this value makes the same kind of frame count as stable.
  typeInto("scaleField-stableValue", QStringLiteral("ST"));
  ASSERT_TRUE(showsText("scaleLiveStability", QStringLiteral("Stabil")));
  // A changed weight proves that the live value follows new frames and is not just the last one
  // parsed again.
  scale.setWeight(2.0);
  ASSERT_TRUE(showsText("scaleLiveWeight", QStringLiteral("2,000 kg")));
  keepPicture(QStringLiteral("scale_settings_400x800_live"));
  EXPECT_EQ(shownText("scaleLiveRaw"), QStringLiteral("ST,GS,+  2.000kg"));

  // Hex and number fields.
  typeInto("scaleField-terminatorHex", QStringLiteral("0D0"));
  EXPECT_FALSE(vm->cubit().state().terminatorValid);
  typeInto("scaleField-terminatorHex", QStringLiteral("0D0A"));
  typeInto("scaleField-multiplier", QStringLiteral("-1,5"));
  // The minus and the comma are filtered out as they are typed, which leaves "15".
  EXPECT_EQ(vm->cubit().state().draft.parser.multiplier, 15.0) << "neither sign nor comma can be typed";
  // "1." is already a number but also a half-typed one. If the field were rewritten from the
  // parsed value, the user could not go on to type "1.5". It also puts the multiplier back to 1
  // for the weights that follow.
  typeInto("scaleField-multiplier", QStringLiteral("1."));
  EXPECT_EQ(vm->cubit().state().draft.parser.multiplier, 1.0);
  EXPECT_EQ(shown("scaleField-multiplier")->property("text").toString(), QStringLiteral("1.")) << "the typed text stays";
  typeInto("scaleField-pollIntervalMs", QStringLiteral("007"));
  // Leading zeros do not matter: "007" is taken as 7.
  EXPECT_EQ(vm->cubit().state().draft.pollIntervalMs, 7);
  // Lines are cut at CR LF again.
  scale.setWeight(2.5);
  ASSERT_TRUE(showsText("scaleLiveWeight", QStringLiteral("2,500 kg")));
  // The raw text ends at "kg", so the terminator is cut off again after the edits above.
  ASSERT_TRUE(waitUntil([&] { return shownText("scaleLiveRaw") == QStringLiteral("ST,GS,+  2.500kg"); }, 5s));

  // Saved: stored, active, sent with the last frame.
  goTo(3);
  EXPECT_EQ(shownText("scaleSaveMessage"), QStringLiteral("Henüz kaydedilmedi"));
  EXPECT_FALSE(shown("scaleNext")->isEnabled());
  // The last frame received before this click is the one sent as the sample.
  click("scaleSave");
  ASSERT_TRUE(showsText("scaleSaveMessage", QStringLiteral("Terazi ayarları kaydedildi")));
  const QString path = QStringLiteral("/App/Product/ScaleSettings/") + server.data().salesPoint.id;
  ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(path).empty(); }, 10s));
  // The request is recorded before its reply has been handled. The pause gives a refusal time to
  // replace the message, so the unchanged text means none arrived.
  QTest::qWait(200);
  EXPECT_EQ(shownText("scaleSaveMessage"), QStringLiteral("Terazi ayarları kaydedildi"));
  // The last request to the path is the save.
  const Json serial = (*server.requestsTo(path).back().json)["serial"];
  EXPECT_EQ(serial["parser"]["regexPattern"], kCounterPattern.toStdString());
  EXPECT_EQ(serial["port"]["baudRate"], 19200);
  EXPECT_EQ(serial["rawSample"]["text"], "ST,GS,+  2.500kg");
  // Read back through the cache and parsed from JSON, so this also covers what a restart would
  // load.
  const auto stored =
      awaitTask(Locator::instance().get<ScaleProfileCache>()->load<ScaleProfile>(&ScaleProfile::fromJson));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->deviceRef->serialNumber, QStringLiteral("A9X1"));
  // Any QML warning raised during the walk fails the test, even when the drawn result looks right.
  EXPECT_EQ(view->warnings(), QStringList{});
}

// The wide layout with a network scale, up to a save that the back-end turns down.
TEST_F(ScaleSettingsScreen, ATcpScaleOnTheTabletLayoutAndARefusedSend) {
  // The server serves the fixture's own scale, so setWeight changes what the network client
  // receives.
  scale_sim::TcpScaleServer tcp(scale);
  ASSERT_TRUE(tcp.listen());
  // A stored profile that reads the simulated scale, with no device yet.
  ScaleProfile stored;
  // Without a stored profile the wizard would start from the preset, whose pattern does not match
  // these frames.
  ASSERT_TRUE(awaitTask(Locator::instance().get<ScaleProfileCache>()->save(stored.toJson())));
  ASSERT_NE(open(QSize(1280, 800)), nullptr);
  EXPECT_TRUE(view->root()->property("wide").toBool());

  choose("scaleDevice", QStringLiteral("Ağ (TCP)"));
  ASSERT_NE(shown("scaleTcpHost"), nullptr) << "the network card replaces the serial one";
  EXPECT_EQ(shown("scaleBaudRate"), nullptr);
  // The listed device's built-in endpoint, and the hint naming the address
  // at which an Android emulator reaches the computer it runs on.
  EXPECT_EQ(shownText("scaleTcpHost"), QStringLiteral("10.0.2.2"));
  EXPECT_EQ(shownText("scaleTcpPort"), QStringLiteral("5000"));
  EXPECT_EQ(shownText("scaleTcpHostNote"),
            QStringLiteral("Android emülatöründe bilgisayara erişmek için 10.0.2.2 kullanın. Örnek: 10.0.2.2:5000"));
  typeInto("scaleTcpHost", QStringLiteral("127.0.0.1"));
  // Above 65535, the highest TCP port, though all its characters can be typed.
  typeInto("scaleTcpPort", QStringLiteral("70000"));
  EXPECT_FALSE(vm->endpointValid());
  // Only the digits get through: "7a0" ends up as "70".
  typeInto("scaleTcpPort", QStringLiteral("7a0"));
  EXPECT_EQ(vm->tcpPort(), QStringLiteral("70")) << "letters cannot be typed";
  typeInto("scaleTcpPort", QString::number(tcp.port()));
  EXPECT_TRUE(vm->endpointValid());
  click("scaleConnect");
  ASSERT_TRUE(showsText("scaleStatusText", QStringLiteral("Bağlandı")));
  // The side column shows the live weight, and follows the scale.
  ASSERT_TRUE(showsText("scaleLiveWeight", QStringLiteral("1,250 kg")))
      << shownText("scaleLiveWeight").toStdString() << " / " << vm->cubit().state().toString().toStdString();
  scale.setWeight(0.75);
  ASSERT_TRUE(showsText("scaleLiveWeight", QStringLiteral("0,750 kg")));
  // No wait is needed: weight and stability belong to the same reading, and the weight has just
  // been seen.
  EXPECT_EQ(shownText("scaleLiveStability"), QStringLiteral("Stabil"));
  keepPicture(QStringLiteral("scale_settings_1280x800_tcp"));

  // A terminator the back-end refuses: saved here, refused there, and the
  // form keeps what was typed.
  goTo(2);
  // A blank between bytes is accepted by the form's own check, so the save is not stopped before
  // it is sent.
  typeInto("scaleField-terminatorHex", QStringLiteral("0D 0A"));
  goTo(3);
  // The message comes from the profile stored before the wizard opened, not from a save made here.
  EXPECT_EQ(shownText("scaleSaveMessage"), QStringLiteral("Kayıtlı bir terazi profili var"));
  click("scaleSave");
  // The local save succeeds first, so the success text may show for a moment; the poll goes on
  // until the server's message takes its place.
  ASSERT_TRUE(showsText("scaleSaveMessage", QStringLiteral("Geçersiz değer: serial.terminatorHex")))
      << shownText("scaleSaveMessage").toStdString();
  EXPECT_EQ(vm->saveTone(), QStringLiteral("error"));
  keepPicture(QStringLiteral("scale_settings_1280x800_refused"));
  goTo(2);
  EXPECT_EQ(shown("scaleField-terminatorHex")->property("text").toString(), QStringLiteral("0D 0A"));
  EXPECT_EQ(view->warnings(), QStringList{});
}

// Opens the wizard at widths on both sides of the breakpoint and visits each step.
TEST_F(ScaleSettingsScreen, LayoutsByWidthAndTheStepsAWalkShows) {
  struct Case {
    QSize size;
    bool wide;
  };
  // The layout turns wide at 900, so 899 and 900 pin the edge from both sides.
  for (const Case& c : {Case{{400, 800}, false}, Case{{899, 800}, false}, Case{{900, 800}, true},
                        Case{{1024, 768}, true}, Case{{1280, 800}, true}}) {
    SCOPED_TRACE(c.size.width());
    ASSERT_NE(open(c.size), nullptr);
    EXPECT_EQ(view->root()->property("wide").toBool(), c.wide);
    EXPECT_NE(shown("scaleNoSerialNote"), nullptr) << "no serial port is plugged in";
    for (int step = 0; step < 4; ++step) {
      goTo(step);
      keepPicture(QStringLiteral("scale_settings_%1x%2_step%3").arg(c.size.width()).arg(c.size.height()).arg(step));
      std::vector<QQuickItem*> terminals;
      for (QQuickItem* item : testing::visibleItems(top())) {
        if (item->objectName() == QStringLiteral("scaleTerminalEmpty") && testing::isDrawn(item)) terminals.push_back(item);
      }
      // The wide layout keeps a terminal in its side column at each step, and step 1 must not draw
      // a second one. The narrow layout has it on step 1 alone.
      const std::size_t expected = c.wide ? 1 : (step == 1 ? 1 : 0);
      EXPECT_EQ(terminals.size(), expected) << "step " << step;
    }
    // The loop ends on step 3, the last, so there is nowhere further to go.
    EXPECT_FALSE(shown("scaleNext")->isEnabled());
    click("scaleSave");
    ASSERT_TRUE(showsText("scaleSaveMessage", QStringLiteral("Önce bir cihaz seçin")));
    EXPECT_EQ(vm->summaryRows().front().toMap().value(QStringLiteral("value")).toString(), QStringLiteral("Seçilmedi"));
    // The row reads baud rate, data bits, parity and stop bits, then the flow control, here
    // "none".
    EXPECT_EQ(vm->summaryRows().at(1).toMap().value(QStringLiteral("value")).toString(), QStringLiteral("9600 8N1  Yok"));
    EXPECT_EQ(view->warnings(), QStringList{});
    // Each width gets a new window and view model; vm is stale from here until the next open.
    view.reset();
  }
}

// The stored network scale is not there and the link keeps retrying; the
// port typed into the wizard is the one the next attempts go to, without
// "Bağlantıyı kes" and "Bağlan".
TEST_F(ScaleSettingsScreen, APortTypedWhileReconnectingIsTriedAtOnce) {
  // Binding a listener and closing it at the end of the block yields a port number on which
  // nothing listens any more.
  quint16 gone = 0;
  {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    gone = closed.serverPort();
  }
  ScaleProfile stored;
  // A network device has no USB ids or serial number; its endpoint is kept as host:port in the
  // port name.
  stored.deviceRef = ScaleDeviceRef{ScaleTransportKind::tcp, 0, 0, std::nullopt, QStringLiteral("127.0.0.1:%1").arg(gone)};
  ASSERT_TRUE(awaitTask(Locator::instance().get<ScaleProfileCache>()->save(stored.toJson())));
  auto service = Locator::instance().get<ScaleService>();
  // The result is true although nothing answers yet.
  EXPECT_TRUE(awaitTask(service->autoConnect()));
  // The typed port must meet a link that is already retrying; without this wait the test could run
  // into the first attempt instead.
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<ScaleReconnecting>(service->status()); }, 10s));

  scale_sim::TcpScaleServer tcp(scale);
  ASSERT_TRUE(tcp.listen());
  ASSERT_NE(open(QSize(400, 800)), nullptr);
  EXPECT_EQ(vm->tcpPort(), QString::number(gone));
  // The keys arrive one at a time, so the endpoint passes through shorter port numbers before it
  // names the listening server.
  typeInto("scaleTcpPort", QString::number(tcp.port()));
  ASSERT_TRUE(showsText("scaleStatusText", QStringLiteral("Bağlandı")))
      << shownText("scaleStatusText").toStdString() << " / " << toString(service->status()).toStdString();
  // The connected profile carries the new endpoint although nothing was saved in the wizard.
  EXPECT_EQ(service->connectedProfile()->deviceRef->portName, QStringLiteral("127.0.0.1:%1").arg(tcp.port()));
  keepPicture(QStringLiteral("scale_settings_400x800_port_typed_while_reconnecting"));
  goTo(2);
  ASSERT_TRUE(showsText("scaleLiveWeight", QStringLiteral("1,250 kg")));
  EXPECT_EQ(view->warnings(), QStringList{});
}

// As in a try-out of the till with the simulated network scale: the stored
// profile already connected at start-up; the wizard shows the live weight
// at once and leaves the scale connected when it closes unchanged.
TEST_F(ScaleSettingsScreen, TheStoredScaleIsLiveWhenTheWizardOpens) {
  scale_sim::TcpScaleServer tcp(scale);
  ASSERT_TRUE(tcp.listen());
  ScaleProfile stored;
  // Here the stored endpoint is a live one, so the link is up before the window exists.
  stored.deviceRef = ScaleDeviceRef{ScaleTransportKind::tcp, 0, 0, std::nullopt, QStringLiteral("127.0.0.1:%1").arg(tcp.port())};
  ASSERT_TRUE(awaitTask(Locator::instance().get<ScaleProfileCache>()->save(stored.toJson())));
  auto service = Locator::instance().get<ScaleService>();
  EXPECT_TRUE(awaitTask(service->autoConnect()));
  ASSERT_TRUE(waitUntil([&] { return isScaleConnected(service->status()); }, 10s));

  ASSERT_NE(open(QSize(1024, 768)), nullptr);
  EXPECT_EQ(shownText("scaleStatusText"), QStringLiteral("Bağlandı"));
  // The chosen entry comes from the stored profile; the test does not touch the dropdown.
  EXPECT_EQ(vm->deviceLabels().value(vm->deviceIndex()), QStringLiteral("Ağ (TCP)"));
  EXPECT_EQ(vm->tcpPort(), QString::number(tcp.port()));
  ASSERT_TRUE(showsText("scaleLiveWeight", QStringLiteral("1,250 kg")));
  // Set before the weight, so a frame with 3.100 is already an unstable one and the stability can
  // be checked as soon as that weight shows.
  scale.setCondition(scale_sim::ScaleCondition::moving);
  scale.setWeight(3.1);
  ASSERT_TRUE(showsText("scaleLiveWeight", QStringLiteral("3,100 kg")));
  EXPECT_EQ(shownText("scaleLiveStability"), QStringLiteral("Stabil değil"));
  goTo(3);
  EXPECT_EQ(shownText("scaleSaveMessage"), QStringLiteral("Kayıtlı bir terazi profili var"));
  EXPECT_EQ(view->warnings(), QStringList{});
  view.reset();
  // A disconnect caused by closing would come through the event loop, so it is given time to
  // happen before the link is checked.
  QTest::qWait(300);
  EXPECT_TRUE(isScaleConnected(service->status()));
}

}  // namespace
}  // namespace oklavo
