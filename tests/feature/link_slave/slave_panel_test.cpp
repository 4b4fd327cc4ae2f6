// The linked till's link panel in a real window, against the real pairing
// flow and a master on loopback: the QR on screen is read back with the
// barcode reader and that text pairs the master; the countdown follows the
// test's clock; the saved master's tile shows its status, and its buttons
// and the forget dialog are used with the mouse. PNGs at the till's sizes.

#include <gtest/gtest.h>

#include <QImage>

#include "core/barcode/barcode_image_decoder.h"
#include "core/config/locator.h"
#include "feature/link_slave/cubit/slave_link_cubit.h"
#include "feature/link_slave/cubit/slave_pairing_cubit.h"
#include "feature/link_slave/view/slave_panel_view_model.h"
#include "tests/core/till_link/slave/slave_pairing_world.h"
#include "tests/feature/link_slave/slave_tile_texts.h"
#include "tests/support/qml_window.h"
#include "tests/support/screenshot.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::PairingTestMaster;
using testing::waitUntil;

// The root counts the panel's linkConnected signals in `entered`, which connectedSignals() reads
// back. In a 400 px window the width is min(360, 400 - 32) = 360, and wider windows give the same
// 360.
const QByteArray kPanelSnippet = R"(
import QtQuick
import Oklavo.Feature.LinkSlave
Rectangle {
    color: "#0B5D45"
    // What the sign-in screen would do on the panel's callback: enter.
    property int entered: 0
    SlavePanel {
        onLinkConnected: parent.entered += 1
        objectName: "panelUnderTest"
        y: 40
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(360, parent.width - 32)
    }
}
)";

// The panel's state holders come from the registry, over the test's world.
struct PanelRegistry {
  // The factories capture the world by reference, so it must outlive this registry and the cubits
  // made from it. The manual clock fills both time arguments of the pairing cubit, which is why
  // advancing it moves the countdown.
  explicit PanelRegistry(testing::PairFlowWorld& world) {
    auto& l = Locator::instance();
    l.registerFactory<SlaveLinkCubit>([&world] { return std::make_shared<SlaveLinkCubit>(world.link); });
    l.registerFactory<SlavePairingCubit>(
        [&world] { return std::make_shared<SlavePairingCubit>(world.flow, &world.clock, &world.clock); });
  }
  // The locator is one instance for the whole process. Factories left behind would refer to a
  // destroyed world and reach into the next test.
  ~PanelRegistry() {
    Locator::instance().unregister<SlaveLinkCubit>();
    Locator::instance().unregister<SlavePairingCubit>();
  }
};

// Member order matters here: the world is built first, then the factories that refer to it, then
// the window whose QML asks for the cubits. Destruction runs the other way, so the window is gone
// before the factories and the world are.
struct PanelScreen {
  testing::PairFlowWorld world;
  // The constructor's initialiser replaces this one. Its comma expression runs `before` when one
  // was given and then yields the world, so the prepared state is in place before the window is
  // built.
  PanelRegistry registry{world};
  testing::QmlSnippetWindow view;

  // `before` runs on the world before the panel opens.
  explicit PanelScreen(QSize size, const std::function<void(testing::PairFlowWorld&)>& before = {})
      : registry(((before ? before(world) : void()), world)),
        view(kPanelSnippet, size, QStringLiteral("slave_panel_test.qml"), testing::QmlSnippetWindow::withFeatureTypes) {
    // ASSERT macros cannot be used in a constructor, so a snippet that fails to load is recorded
    // here and the test body still runs.
    EXPECT_TRUE(view.error().isEmpty()) << view.error().toStdString();
    EXPECT_TRUE(view.exposed());
  }
  int connectedSignals() const { return view.root()->property("entered").toInt(); }
  // Found by type and object name on each call, and null when the tree holds no such object, so it
  // needs a loaded panel.
  SlavePanelViewModel* model() {
    return view.root()->findChild<SlavePanelViewModel*>(QStringLiteral("slavePanelViewModel"));
  }
  // A missing item gives an empty string, so a comparison with a real text fails instead of
  // crashing.
  QString textOf(const char* name) {
    QQuickItem* item = view.find(name);
    return item ? item->property("text").toString() : QString();
  }
  // What a camera pointed at the screen reads.
  std::vector<ScannedBarcode> scanScreen() {
    // Asks for a frame before grabbing, so that changes made just before are drawn in the picture.
    view.frame();
    const QImage shot = view.window().grabWindow().convertToFormat(QImage::Format_RGB32);
    // With QR as the sole requested format, the size of the result is the number of readable QR
    // codes on screen.
    return decodeBarcodes(shot, {ScanBarcodeFormat::qrCode}).barcodes;
  }
  void shoot(const QString& name) {
    view.frame();
    EXPECT_TRUE(view.window().grabWindow().save(testing::screenshotDir() + QLatin1Char('/') + name +
                                                QStringLiteral(".png")));
  }
  // Finds the tile by its id first and searches inside it, because the child names do not carry a
  // master id. Gives null when either the tile or the child is missing.
  QQuickItem* tileChild(const QString& masterId, const char* name) {
    // Kept in a local variable because constData() points into it for the length of the lookup.
    const QByteArray tileName = (QStringLiteral("slaveTile_") + masterId).toUtf8();
    QQuickItem* tile = view.find(tileName.constData());
    return tile ? testing::firstNamedItem(tile, name) : nullptr;
  }
  // The parts of the tile's subtitle as it shows them.
  QStringList tileTexts(const QString& masterId) {
    // An absent tile and a tile without text both give an empty list, so a caller who must tell
    // them apart has to look for the tile itself.
    const QByteArray tileName = (QStringLiteral("slaveTile_") + masterId).toUtf8();
    QQuickItem* tile = view.find(tileName.constData());
    return tile ? testing::subtitlePartsOf(tile) : QStringList();
  }
};

TEST(SlavePanel, TheQrOnScreenPairsTheMasterThatReadsIt) {
  PanelScreen screen(QSize(400, 800));
  PairingTestMaster& master = screen.world.addMaster("master-1");
  // The panel starts a pairing by itself after its first frame.
  ASSERT_TRUE(waitUntil([&] { return screen.model()->section() == QStringLiteral("qr"); }));
  // The section is a value of the model and can change before the QML has drawn it, so a frame is
  // awaited before the texts are read.
  ASSERT_TRUE(waitUntil([&] { return screen.view.frame(); }));
  EXPECT_EQ(screen.textOf("slaveQrRemaining"), QStringLiteral("Kalan süre: 120 sn"));
  // One full second moves the label from 120 to 119. Draining the events lets the change reach the
  // QML binding before it is read.
  screen.world.clock.advance(1000);
  testing::drainEvents();
  EXPECT_EQ(screen.textOf("slaveQrRemaining"), QStringLiteral("Kalan süre: 119 sn"));

  const std::vector<ScannedBarcode> read = screen.scanScreen();
  ASSERT_EQ(read.size(), 1u);
  // Comparing with the flow's own payload shows that the code on screen belongs to the running
  // pairing and is not merely a valid QR.
  const auto& waiting = std::get<SlavePairingWaiting>(screen.world.flow->state());
  EXPECT_EQ(read.front().rawValue.toStdString(), waiting.qr.encode());
  const auto parsed = PairingQrPayload::tryParse(read.front().rawValue.toStdString());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->name, "bar-kasasi");
  screen.shoot(QStringLiteral("slave_panel_qr_400x800"));

  // The master reads the screen; the next pass pairs.
  master.scan(read.front().rawValue.toStdString());
  // The order counts: the running pass has to end before the clock moves, so that the 2000 ms lead
  // to a new pass that can see the scan.
  screen.world.waitForPassEnd();
  screen.world.clock.advance(2000);
  ASSERT_TRUE(waitUntil([&] { return screen.world.succeeded(); }));
  // Equality with 1, not just a non-zero count, so a panel that had already signalled twice would
  // not pass.
  ASSERT_TRUE(waitUntil([&] { return screen.connectedSignals() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return screen.view.find("slaveTile_master-1") != nullptr; }));
  EXPECT_EQ(screen.model()->section(), QStringLiteral("none"));
  QQuickItem* title = screen.tileChild(QStringLiteral("master-1"), "slaveTileTitle");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->property("text").toString(), QStringLiteral("Ana Kasa"));
  // A connected master shows two parts, its number and its status. The last-seen part belongs to a
  // master that is not found, as in the long subtitle test.
  EXPECT_EQ(screen.tileTexts(QStringLiteral("master-1")), (QStringList{QStringLiteral("0001234"), QStringLiteral("Bağlı")}));
  QQuickItem* forget = screen.tileChild(QStringLiteral("master-1"), "slaveTileForget");
  ASSERT_TRUE(forget);
  // The forget button exists in the connected tile but is hidden; the next test expects it visible
  // for an unreachable master.
  EXPECT_FALSE(forget->isVisible());
  QQuickItem* button = screen.tileChild(QStringLiteral("master-1"), "slaveTileButton");
  ASSERT_TRUE(button);
  screen.shoot(QStringLiteral("slave_panel_connected_400x800"));
  // The same button acts by status: on a connected master it disconnects, and on an unreachable
  // one it connects, as the next test checks.
  screen.view.click(button);
  ASSERT_TRUE(waitUntil([&] { return !screen.world.link->calls.empty(); }));
  EXPECT_EQ(screen.world.link->calls.back(), QStringLiteral("disconnect"));
  EXPECT_TRUE(screen.view.warnings().isEmpty()) << screen.view.warnings().join('\n').toStdString();
}

TEST(SlavePanel, AnUnreachableMasterIsForgottenThroughTheDialogAndANewQrFollows) {
  PanelScreen screen(QSize(1280, 800));
  PairingTestMaster& master = screen.world.addMaster("master-1");
  master.masterName = nullptr;  // listed and named "POS"
  // Set before the pairing succeeds, because the checks below expect the link to come up
  // unreachable instead of connected.
  screen.world.link->startStatus = SlaveLinkStatus::masterNotFound;
  ASSERT_TRUE(waitUntil([&] { return screen.model()->section() == QStringLiteral("qr"); }));
  // Kept as a string of its own, so it can still be compared after the flow has moved on to
  // another QR.
  const std::string firstQr = std::get<SlavePairingWaiting>(screen.world.flow->state()).qr.encode();
  master.scan(firstQr);
  screen.world.waitForPassEnd();
  screen.world.clock.advance(2000);
  ASSERT_TRUE(waitUntil([&] { return screen.view.find("slaveTile_master-1") != nullptr; }));
  // The pairing succeeded but the master cannot be reached: a new QR is shown.
  ASSERT_TRUE(waitUntil([&] { return screen.model()->section() == QStringLiteral("qr"); }));
  EXPECT_NE(std::get<SlavePairingWaiting>(screen.world.flow->state()).qr.encode(), firstQr);
  // A successful pairing alone does not let the user in; linkConnected waits for a working
  // connection.
  EXPECT_EQ(screen.connectedSignals(), 0);
  ASSERT_TRUE(waitUntil([&] { return screen.tileTexts(QStringLiteral("master-1")).contains(QStringLiteral("Ulaşılamıyor")); }));
  QQuickItem* title = screen.tileChild(QStringLiteral("master-1"), "slaveTileTitle");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->property("text").toString(), QStringLiteral("POS"));
  screen.shoot(QStringLiteral("slave_panel_unreachable_1280x800"));

  // "Bağlan" on the active, unreachable master reconnects.
  QQuickItem* button = screen.tileChild(QStringLiteral("master-1"), "slaveTileButton");
  ASSERT_TRUE(button);
  screen.view.click(button);
  ASSERT_TRUE(waitUntil([&] { return !screen.world.link->calls.empty(); }));
  EXPECT_EQ(screen.world.link->calls.back(), QStringLiteral("connect"));

  // The bin opens the dialog; "Vazgeç" changes nothing.
  QQuickItem* forget = screen.tileChild(QStringLiteral("master-1"), "slaveTileForget");
  ASSERT_TRUE(forget && forget->isVisible());
  screen.view.click(forget);
  // The search starts at the window's content item and not at the tile, since the dialog is not
  // part of the tile. The item may exist before it is shown, so visibility is awaited too.
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* text = testing::firstNamedItem(screen.view.window().contentItem(), "slaveForgetText");
    return text && text->isVisible();
  }));
  QQuickItem* text = testing::firstNamedItem(screen.view.window().contentItem(), "slaveForgetText");
  EXPECT_EQ(text->property("text").toString(),
            QStringLiteral("POS eşleşmesi silinecek. Tekrar bağlanmak için QR okutmanız gerekecek."));
  screen.shoot(QStringLiteral("slave_panel_forget_dialog_1280x800"));
  // Looks the item up again for each click, so no pointer is kept while the dialog closes and
  // reopens.
  auto dialogItem = [&](const char* name) {
    return testing::firstNamedItem(screen.view.window().contentItem(), name);
  };
  screen.view.click(dialogItem("slaveForgetCancel"));
  ASSERT_TRUE(waitUntil([&] { return !screen.model()->forgetDialogOpen(); }));
  // The model's flag only says the dialog closed; the store shows that the saved pairing is still
  // there.
  EXPECT_EQ(awaitTask(screen.world.store->loadAll()).size(), 1u);

  // "Kaldır" forgets the master: the list empties and the link is unpaired.
  screen.view.click(forget);
  ASSERT_TRUE(waitUntil([&] { return screen.model()->forgetDialogOpen(); }));
  // The model's flag can turn before the dialog is laid out, and a mouse click needs the button in
  // its place.
  ASSERT_TRUE(screen.view.frame());
  screen.view.click(dialogItem("slaveForgetConfirm"));
  // The tile's disappearance is the signal that forgetting has gone through, so the store and the
  // link are checked after it.
  ASSERT_TRUE(waitUntil([&] { return screen.view.find("slaveTile_master-1") == nullptr; }));
  EXPECT_TRUE(awaitTask(screen.world.store->loadAll()).empty());
  EXPECT_EQ(screen.world.link->calls.back(), QStringLiteral("forget master-1"));
  EXPECT_EQ(screen.world.link->status(), SlaveLinkStatus::unpaired);
  EXPECT_EQ(screen.model()->section(), QStringLiteral("qr"));
  EXPECT_TRUE(screen.view.warnings().isEmpty()) << screen.view.warnings().join('\n').toStdString();
}

// The status is set through `before`, so the panel finds a connected link when it opens and does
// not see a change to it later.
TEST(SlavePanel, OpenedWhileConnectedItEntersAtOnceAndStartsNoPairing) {
  PanelScreen screen(QSize(400, 800), [](testing::PairFlowWorld& world) {
    world.link->setStatus(SlaveLinkStatus::connected);
  });
  ASSERT_TRUE(waitUntil([&] { return screen.connectedSignals() == 1; }));
  // A panel normally starts pairing after its first frame. Drawing one and draining the events
  // gives an unwanted pairing the chance to show up before the checks for none.
  ASSERT_TRUE(screen.view.frame());
  testing::drainEvents();
  EXPECT_EQ(screen.model()->section(), QStringLiteral("progress"));
  EXPECT_TRUE(screen.world.seen.empty());
  EXPECT_EQ(screen.world.link->flowsRunning, 0);
  EXPECT_EQ(screen.model()->qrSide(), 120);
  EXPECT_TRUE(screen.view.warnings().isEmpty()) << screen.view.warnings().join('\n').toStdString();
}

TEST(SlavePanel, ARemovedPairingShowsItsMessageAndTheQr) {
  PanelScreen screen(QSize(400, 800));
  ASSERT_TRUE(waitUntil([&] { return screen.model()->section() == QStringLiteral("qr"); }));
  QQuickItem* message = screen.view.find("slaveRemovedMessage");
  ASSERT_TRUE(message);
  // The item is present from the start and only its visibility follows the link status, so the
  // same pointer serves both checks.
  EXPECT_FALSE(message->isVisible());
  screen.world.link->setStatus(SlaveLinkStatus::removed);
  ASSERT_TRUE(waitUntil([&] { return message->isVisible(); }));
  // The message must leave room for the QR: the code still has to be readable from the screen, not
  // merely present.
  EXPECT_TRUE(screen.scanScreen().size() == 1u);
  screen.shoot(QStringLiteral("slave_panel_removed_400x800"));
}

// A saved master whose subtitle does not fit its tile: the line ends in an
// ellipsis inside the tile at every size, never cut off mid-letter.
TEST(SlavePanel, ASubtitleTooLongForItsTileEndsInAnEllipsisInsideIt) {
  // Each size gets its own world and window. They are destroyed at the end of the pass, which also
  // unregisters the factories before the next ones are added.
  for (const QSize size : {QSize(400, 800), QSize(1024, 768), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    PanelScreen screen(size, [](testing::PairFlowWorld& world) {
      SlavePairingRecord record;
      record.masterId = QStringLiteral("master-9");
      record.host = QStringLiteral("10.0.0.9");
      record.port = 4040;
      record.masterName = QStringLiteral("Ana Kasa");
      record.masterNumber = QStringLiteral("Merkez Şube Kasa 1234567890");
      record.lastSeenAt = QDateTime::currentDateTime().addSecs(-30);
      // The pairing is saved under this world's own device id, read from the same identity that
      // the world provides.
      const QString deviceId = awaitTask(world.identity->load()).deviceId;
      // Awaited to its end, so the record is in the store before the panel is built.
      awaitTask(world.store->save(SlavePairing{deviceId, record, QStringLiteral("token-of-master-9")}));
      world.link->setActive(QStringLiteral("master-9"));
      world.link->setStatus(SlaveLinkStatus::masterNotFound);
    });
    // Its number, its status and when it was last seen.
    ASSERT_TRUE(waitUntil([&] {
      // The tile may appear before its last part does. Measuring earlier would test a shorter
      // subtitle that could fit.
      const QVariantList tiles = screen.model()->tiles();
      return tiles.size() == 1 && tiles[0].toMap().value(QStringLiteral("parts")).toList().size() == 3;
    }));
    ASSERT_TRUE(screen.view.frame());
    QQuickItem* subtitle = screen.tileChild(QStringLiteral("master-9"), "slaveTileSubtitle");
    ASSERT_TRUE(subtitle);
    // Edges are compared in scene coordinates, because the subtitle and its lines each have their
    // own local origin.
    const qreal right = subtitle->mapToScene(QPointF(subtitle->width(), 0)).x();
    std::vector<QQuickItem*> shown;
    for (QQuickItem* child : subtitle->childItems()) {
      if (child->isVisible() && child->objectName() == QStringLiteral("slaveTileLine")) shown.push_back(child);
    }
    // Without a visible line the loop below would check nothing and back() would be undefined.
    ASSERT_FALSE(shown.empty());
    for (QQuickItem* line : shown) {
      // Half a pixel of tolerance allows for fractional positions in the layout.
      EXPECT_LE(line->mapToScene(QPointF(line->width(), 0)).x(), right + 0.5)
          << line->property("text").toString().toStdString() << " runs past its tile";
    }
    // Staying inside the tile would also hold for clipped text. QML's `truncated` is true when the
    // text was elided, and it must be the last line that is.
    EXPECT_TRUE(shown.back()->property("truncated").toBool())
        << "the cut line shows no ellipsis: " << shown.back()->property("text").toString().toStdString();
    // What it shows starts as the model has it.
    EXPECT_EQ(screen.tileTexts(QStringLiteral("master-9")).value(0), QStringLiteral("Merkez Şube Kasa 1234567890"));
    screen.shoot(QStringLiteral("slave_panel_long_subtitle_%1x%2").arg(size.width()).arg(size.height()));
    EXPECT_TRUE(screen.view.warnings().isEmpty()) << screen.view.warnings().join('\n').toStdString();
  }
}

// The cases sit at the edges of the units: 59 s is still "just now" and 60 s is one minute, 3599 /
// 60 gives 59 minutes, 86399 / 3600 gives 23 hours, and 25 hours give one day. No case rounds up.
TEST(SlavePanelLabels, LastSeenInWholeUnitsCutTowardZero) {
  // The present is passed in as a fixed time, so the labels do not depend on when the test runs.
  const QDateTime now(QDate(2026, 12, 19), QTime(12, 0), Qt::LocalTime);
  struct Case {
    qint64 secondsAgo;
    const char* expected;
  };
  const Case cases[] = {{59, "Az önce"},        {-30, "Az önce"},       {60, "1 dk önce"},   {3599, "59 dk önce"},
                        {90 * 60, "1 sa önce"}, {25 * 3600, "1 gün önce"}, {86399, "23 sa önce"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondsAgo);
    // The sign is turned around, so -30 puts the last contact 30 seconds after `now`; such a
    // future time also reads as "just now".
    EXPECT_EQ(slaveLastSeenLabel(now.addSecs(-c.secondsAgo), now), QString::fromUtf8(c.expected));
  }
}

}  // namespace
}  // namespace oklavo
