/*
 * Drives the scale product page the way a cashier would, with a QML window, simulated mouse and
 * keyboard input, and a simulated back-end that answers its requests. The fixture registers the
 * endpoints and stores a till token; a test then opens the page, finds items by object name, acts
 * on them, and compares the view model, the drawn texts and the requests the server recorded.
 * Toasts go through a messenger shared by the whole application, so it outlives a window and has
 * to be cleaned up separately. Every test ends a visit to the page by requiring that QML gave no
 * warnings.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

#include "feature/scale_setup/view/scale_plu_list_view_model.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "kit/platform/qt_turkish_texts.h"
#include "testing/backend/sales_point_endpoints.h"
#include "testing/backend/scale_settings_endpoints.h"
#include "testing/backend/sim_scale_plu.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/async.h"
#include "tests/support/qml_items.h"
#include "tests/support/qml_window.h"
#include "tests/support/real_input.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

// Holds one window at a time. The view model that the helpers hand out is read from that window's
// root object, so a test must not use it after the window has been reset.
class ScalePluScreen : public testing::SimSessionTest {
 protected:
  // The base class goes first because the server and the token store used below come from its
  // session. The token has to be stored before a window is opened, since the page starts loading
  // as soon as it is created.
  void SetUp() override {
    SimSessionTest::SetUp();
    sim::registerSalesPointEndpoints(server);
    // The products are moved away here. A test class that wants others has to replace them before
    // this runs, and a test that needs the list afterwards asks for defaultScaleProducts() again.
    sim::registerScaleSettingsEndpoints(server, std::move(scaleProducts));
    ASSERT_TRUE(testing::awaitTask(
        tokens()->setPosToken(sim::SimSessions::of(server).issueTillToken(QStringLiteral("4827153")))));
    // As the application's overlay does when it is shown.
    AppNavigator::toasts().setHostAttached(true);
  }
  // Takes things down in the reverse order: the window first, while the session it talks to still
  // exists, then the shared toast state, so that no message or attached host is carried into the
  // next test, and the session last.
  void TearDown() override {
    view.reset();
    AppNavigator::toasts().hideCurrentSnackBar();
    AppNavigator::toasts().setHostAttached(false);
    SimSessionTest::TearDown();
  }
  // The page in a window of that size, loaded.
  ScalePluListViewModel* open(QSize size, std::chrono::milliseconds loading = 10s) {
    // The root has to be checked before use: when the snippet does not load there is no root
    // object, and the error text is the only clue to the reason.
    view = std::make_unique<testing::QmlSnippetWindow>(
        "import QtQuick\nimport Oklavo.Feature.ScaleSetup\nScalePluListView {}", size,
        QStringLiteral("qrc:/test/ScalePluScreen.qml"), testing::QmlSnippetWindow::withFeatureTypes);
    // The fatal assertion macros need a function that returns void, so this helper records a
    // failure and returns null instead. Callers must therefore check the pointer themselves.
    if (!view->root()) {
      ADD_FAILURE() << view->error().toStdString();
      return nullptr;
    }
    auto* vm = view->root()->property("viewModel").value<ScalePluListViewModel*>();
    EXPECT_NE(vm, nullptr);
    // A load that times out is recorded with the page's own error text, but the view model is
    // still returned, and the test goes on. A null view model makes the condition false until the
    // time runs out.
    EXPECT_TRUE(waitUntil([&] { return vm && vm->bodyKind() == QStringLiteral("content"); }, loading))
        << (vm ? vm->errorText().toStdString() : std::string());
    view->frame();
    return vm;
  }
  // Looks through all the objects of that name and returns the first visible one, so a hidden item
  // of the same name is passed over. Null means that nothing of that name is visible, which one
  // test uses as its proof that there is no form.
  QQuickItem* visibleNamed(const char* name) {
    QList<QObject*> named;
    testing::collectNamed(view->root(), QString::fromLatin1(name), named);
    for (QObject* object : named) {
      auto* item = qobject_cast<QQuickItem*>(object);
      if (item && item->isVisible()) return item;
    }
    return nullptr;
  }
  // Replaces the field's text: the click gives it the focus, Ctrl+A selects what is there, and the
  // typed keys overwrite the selection. Without the selection the new text would be added to the
  // old. A missing field ends only this helper, not the test that called it.
  void typeInto(const char* name, const QString& text) {
    QQuickItem* field = visibleNamed(name);
    ASSERT_NE(field, nullptr) << name;
    view->click(field);
    QTest::keyClick(&view->window(), Qt::Key_A, Qt::ControlModifier);
    testing::typeText(&view->window(), text);
    view->frame();
  }
  QString toast() { return AppNavigator::toasts().message(); }
  // The product names the list draws now.
  QStringList shownNames(QQuickItem* list) {
    QStringList names;
    for (QQuickItem* item : testing::visibleItems(list)) {
      const QString text = item->property("text").toString();
      // Being visible is not enough here. A list view may keep delegates alive just outside its
      // viewport, and these still count as visible items, so the text's rectangle is mapped into
      // the list and must touch the list's own area. The prefix leaves out the prices, numbers and
      // headings.
      if (item->inherits("QQuickText") && text.startsWith(QStringLiteral("Tartılı ürün ")) &&
          item->mapRectToItem(list, item->boundingRect()).intersects(QRectF(0, 0, list->width(), list->height()))) {
        names << text;
      }
    }
    return names;
  }

  // The sales point's scale products on the simulated back-end.
  std::vector<sim::SimScaleProduct> scaleProducts = sim::defaultScaleProducts();
  // Declared last, so it is destroyed before the products and the base class even if it was not
  // reset.
  std::unique_ptr<testing::QmlSnippetWindow> view;
};

// A large shop: the list's reply is about 19 MB, far above the client's
// usual 4 MiB.
class ScalePluScreenOfALargeShop : public ScalePluScreen {
 protected:
  // The base part has already filled in the default products, and the constructor body replaces
  // them. This has to happen in the constructor, because SetUp moves the list into the endpoints.
  ScalePluScreenOfALargeShop() { scaleProducts = sim::manyScaleProducts(kProducts); }
  static constexpr int kProducts = 100'000;
};

TEST_F(ScalePluScreenOfALargeShop, AHundredThousandProductsArriveOverTheWireAndScroll) {
  // Reading and showing a reply of this size takes longer than the usual ten seconds allow for, so
  // the load gets ninety.
  ScalePluListViewModel* vm = open(QSize(1280, 800), 90s);
  ASSERT_NE(vm, nullptr);
  // Had the client given up on the big reply and asked again, the page might still fill, but a
  // second request would be recorded here.
  const auto lists = server.requestsTo(QStringLiteral("/App/Product/ListScaleProducts/") + server.data().salesPoint.id);
  ASSERT_EQ(lists.size(), 1u) << "one GET, no retry";
  QQuickItem* list = visibleNamed("scalePluWideList");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->property("count").toInt(), kProducts);
  // The shared PLUs fall at products 89, 178 and so on up to 99947, and each of them puts two
  // products in conflict. With 100000 products the last index is 99999, 99999 / 89 is 1123 in
  // whole numbers, and the text must show 2246.
  EXPECT_EQ(vm->conflictText(), QStringLiteral("Çakışan: %1").arg(2 * ((kProducts - 1) / 89)))
      << "every 89th shares the PLU of the one before";
  // Remembered so that the names after the drag can be compared with those at the top.
  const QStringList top = shownNames(list);
  ASSERT_FALSE(top.isEmpty());
  EXPECT_EQ(top.first(), QStringLiteral("Tartılı ürün 0 – Şarküteri"));

  // A drag up moves the list on to later products.
  const QPoint centre = testing::centreOf(list);
  // The finger travels 600 pixels upwards. The checks below ask only for another first product and
  // an offset above 200, because the exact distance depends on the drag threshold and on any flick
  // that follows.
  testing::mouseDrag(&view->window(), centre + QPoint(0, 300), centre - QPoint(0, 300));
  ASSERT_TRUE(waitUntil([&] {
    view->frame();
    // The list's moving property stays true while it coasts after the release. Reading the names
    // earlier would catch it halfway.
    return !list->property("moving").toBool();
  }, 10s));
  const QStringList dragged = shownNames(list);
  ASSERT_FALSE(dragged.isEmpty());
  EXPECT_NE(dragged.first(), top.first());
  EXPECT_GT(list->property("contentY").toDouble(), 200.0);

  // And the last product is there at the end.
  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  view->frame();
  // Numbering starts at 0, so the last of 100000 products is 99999.
  EXPECT_TRUE(shownNames(list).contains(QStringLiteral("Tartılı ürün 99999 – Şarküteri"))) << shownNames(list).join(u'|').toStdString();
  EXPECT_EQ(view->warnings(), QStringList{});
}

TEST_F(ScalePluScreen, TheCashierTypesSavesAndCreatesTheFile) {
  // The two widths lie on either side of 900, where the page changes between its wide and narrow
  // form. Both windows are tall, so that the save button is reachable without scrolling. The
  // server is kept between the rounds, so the second one opens on the settings the first one
  // saved.
  for (QSize size : {QSize(1280, 1400), QSize(400, 1700)}) {
    SCOPED_TRACE(size.width());
    ScalePluListViewModel* vm = open(size);
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(view->root()->property("wide").toBool(), size.width() >= 900);
    if (size.width() < 900) {
      QQuickItem* list = visibleNamed("scalePluNarrowList");
      ASSERT_NE(list, nullptr);
      EXPECT_TRUE(list->property("atYBeginning").toBool()) << "the form shows from its top";
    }
    // Of the eight default products four are ready, one has no price, one has a price out of range
    // and two share a PLU.
    EXPECT_EQ(vm->readyText(), QStringLiteral("Hazır: 4"));
    EXPECT_EQ(vm->priceMissingText(), QStringLiteral("Fiyatsız: 1"));

    typeInto("scaleBrand", QStringLiteral("Kantar Ş"));
    // The letter is dropped while typing, but the 9 that remains is accepted by the input and
    // turned down only on saving. That gives the test a value that is well formed and still
    // invalid.
    typeInto("scalePluField-layout.pluLength", QStringLiteral("9x"));
    EXPECT_EQ(vm->cubit().state().values.value(QStringLiteral("layout.pluLength")), QStringLiteral("9"))
        << "digits only";
    QQuickItem* save = visibleNamed("scalePluSave");
    ASSERT_NE(save, nullptr);
    // The position is worked out before the click so that a button below the window's edge fails
    // with a clear reason, rather than as a toast that never comes.
    const QPointF at = save->mapToScene(QPointF(save->width() / 2, save->height() / 2));
    ASSERT_LT(at.y(), size.height()) << "the button is on screen";
    view->click(save);
    ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("Lütfen ayar alanlarını kontrol edin."); }, 5s))
        << toast().toStdString() << " at " << at.y() << " invalid " << vm->cubit().state().invalidKeys.size() << " saving " << vm->cubit().state().saving;
    EXPECT_TRUE(vm->cubit().state().invalidKeys.contains(QStringLiteral("layout.pluLength")));

    // A value within the limits lets the same form be saved without opening the page again.
    typeInto("scalePluField-layout.pluLength", QStringLiteral("6"));
    view->click(visibleNamed("scalePluSave"));
    ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("Ayarlar kaydedildi."); }, 10s)) << toast().toStdString();
    // Reads of the settings use this path too, so the list can hold more than the saves. The last
    // entry is the save just made, and its body is what the file is compared with below.
    const auto puts = server.requestsTo(QStringLiteral("/App/Product/ScaleSettings/") + server.data().salesPoint.id);
    ASSERT_FALSE(puts.empty());
    EXPECT_EQ((*puts.back().json)["brand"], "Kantar Ş");

    // The folder dialog's answer, then the file button.
    QTemporaryDir folder;
    // Hands the view model the answer directly, without showing a dialog. The dialog itself has
    // its own test below.
    vm->pickFolder(QUrl::fromLocalFile(folder.path()));
    ASSERT_TRUE(waitUntil([&] { return vm->folderLabel().startsWith(QStringLiteral("Kayıt klasörü: ")); }, 5s));
    AppNavigator::toasts().hideCurrentSnackBar();
    view->frame();
    view->click(visibleNamed("scalePluCreateFile"));
    ASSERT_TRUE(waitUntil([&] { return toast().startsWith(QStringLiteral("Dosya oluşturuldu.")); }, 10s));
    // The four left out are the one without a price, the one out of range and the two that share a
    // PLU.
    EXPECT_EQ(toast(), QStringLiteral("Dosya oluşturuldu. 4 ürün dosyaya alınamadı."));
    QFile written(folder.path() + QStringLiteral("/terazi.txt"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The expected bytes come from the simulated back-end's own builder, fed with the settings
    // that were sent. This shows that the file reaches the disk unchanged; the layout itself is
    // pinned in the model tests.
    EXPECT_EQ(written.readAll(), sim::buildScalePluFile(sim::defaultScaleProducts(), (*puts.back().json)["plu"])->bytes);
    EXPECT_EQ(view->warnings(), QStringList{});
    AppNavigator::toasts().hideCurrentSnackBar();
    // The window of this size is gone before the next one is built. Assigning over it would build
    // the new window while the old one still existed.
    view.reset();
  }
}

// "Kayıt klasörü seç" on a phone-sized window: the button, scrolled into
// view with the finger, opens the folder dialog, titled in Turkish and with
// Qt's own buttons and dates in Turkish as the till's start-up makes them;
// the folder chosen in it is the one the file goes to.
TEST_F(ScalePluScreen, TheFolderButtonOpensTheFolderDialog) {
  // Installed before the window is opened, so that the dialog's texts are looked up with the
  // Turkish catalogue in place.
  ASSERT_TRUE(installQtTurkishTexts()) << "Qt's Turkish catalogue is installed";
  ScalePluListViewModel* vm = open(QSize(400, 800));
  ASSERT_NE(vm, nullptr);
  QQuickItem* button = visibleNamed("scalePluFolder");
  ASSERT_NE(button, nullptr);
  QQuickItem* list = visibleNamed("scalePluNarrowList");
  ASSERT_NE(list, nullptr);
  // Dragged up in short strokes until the button is in the window.
  for (int i = 0; i < 20 && button->mapToScene(QPointF(0, button->height())).y() > 780; ++i) {
    // Each stroke moves 120 pixels, and there are at most 20 of them. The loop ends once the
    // button's lower edge is at 780 or above, inside a window 800 pixels high. If it never gets
    // there, the position check after the loop fails.
    const QPoint centre = testing::centreOf(list);
    testing::mouseDrag(&view->window(), centre + QPoint(0, 60), centre - QPoint(0, 60));
    // The next stroke waits for the list to stand still, because a press on a coasting list stops
    // it instead of starting a fresh drag.
    ASSERT_TRUE(waitUntil([&] {
      view->frame();
      return !list->property("moving").toBool();
    }, 10s));
  }
  const QPointF at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
  ASSERT_LT(at.y(), 800) << "the button is on screen";
  // Searched for as a plain object, since visibleNamed() accepts only visible items and the dialog
  // has not been opened yet.
  QObject* dialog = testing::findNamed(view->root(), QStringLiteral("scalePluFolderDialog"));
  ASSERT_NE(dialog, nullptr);
  QTemporaryDir folder;
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("terazi")));
  // Opening in a fresh directory that holds only this one folder makes the listing the same on
  // every machine.
  dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
  view->click(button);
  ASSERT_TRUE(waitUntil([&] { return dialog->property("visible").toBool(); }, 5s));
  view->frame();
  // The dialog lists the folders of the one it opened in; the cashier picks
  // one and opens it.
  QQuickItem* entry = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    view->frame();
    for (QQuickItem* item : testing::visibleItems(view->window().contentItem())) {
      // A button in the dialog may carry the folder's name in its own text property, so buttons
      // are left out and the label showing the name is taken.
      if (item->property("text").toString() == QLatin1String("terazi") && !item->inherits("QQuickAbstractButton")) entry = item;
    }
    return entry != nullptr;
  }, 5s));
  // The dialog's own items: those of the window's popup layer.
  QQuickItem* contents = nullptr;
  // The texts are looked up in the popup layer alone. The page's folder button reads "Kayıt
  // klasörü seç" as well until a folder is chosen, so a search of the whole window would find the
  // title even if the dialog had none.
  for (QQuickItem* child : view->window().contentItem()->childItems()) {
    if (child->inherits("QQuickOverlay")) contents = child;
  }
  ASSERT_NE(contents, nullptr);
  const QStringList shown = [&] {
    QStringList texts;
    for (QQuickItem* item : testing::visibleItems(contents)) texts << item->property("text").toString();
    return texts;
  }();
  EXPECT_TRUE(shown.contains(QStringLiteral("Kayıt klasörü seç"))) << shown.join(u'|').toStdString();
  EXPECT_NE(testing::visibleButton(contents, QStringLiteral("İptal")), nullptr) << shown.join(u'|').toStdString();
  // The folder's date as the Turkish short form writes it (28.12.2026 05:44).
  const QString modified =
      QLocale(QLocale::Turkish, QLocale::Turkey).toString(QFileInfo(folder.path() + QStringLiteral("/terazi")).lastModified(),
                                                          QLocale::ShortFormat);
  // The expected text is made from the folder's real modification time, so only the format is
  // fixed and not the date.
  EXPECT_TRUE(shown.contains(modified)) << modified.toStdString() << " in " << shown.join(u'|').toStdString();
  view->click(entry);
  view->frame();
  QQuickItem* accept = testing::visibleButton(contents, QStringLiteral("Aç"));
  ASSERT_NE(accept, nullptr);
  view->click(accept);
  ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }, 5s));
  // The dialog's closing and the new label are waited for separately, as the choice is handled
  // asynchronously and may reach the label later.
  ASSERT_TRUE(waitUntil([&] { return vm->folderLabel() == QStringLiteral("Kayıt klasörü: terazi"); }, 5s))
      << vm->folderLabel().toStdString();
  EXPECT_EQ(button->property("text").toString(), vm->folderLabel());
  EXPECT_EQ(view->warnings(), QStringList{});
}

TEST_F(ScalePluScreen, AFailedLoadOffersARetry) {
  const QString path = QStringLiteral("/App/Product/ListScalePluFormats");
  // The scripted refusal answers one request. The retry further down gets the endpoint's normal
  // reply.
  server.script(path, sim::ScriptedReply::respond(sim::SimResponse::refusal(QStringLiteral("Error.X"), 500,
                                                                            QStringLiteral("Sunucu hatası."))));
  // The window is built here and not through open(), which would wait for the content and record a
  // failure.
  view = std::make_unique<testing::QmlSnippetWindow>(
      "import QtQuick\nimport Oklavo.Feature.ScaleSetup\nScalePluListView {}", QSize(1024, 768),
      QStringLiteral("qrc:/test/ScalePluScreen.qml"), testing::QmlSnippetWindow::withFeatureTypes);
  ASSERT_NE(view->root(), nullptr) << view->error().toStdString();
  auto* vm = view->root()->property("viewModel").value<ScalePluListViewModel*>();
  ASSERT_TRUE(waitUntil([&] { return vm->bodyKind() == QStringLiteral("error"); }, 10s));
  EXPECT_EQ(vm->errorText(), QStringLiteral("Sunucu hatası."));
  view->frame();
  view->click(visibleNamed("scalePluRetry"));
  ASSERT_TRUE(waitUntil([&] { return vm->bodyKind() == QStringLiteral("content"); }, 10s));
  EXPECT_EQ(view->warnings(), QStringList{});
}

// A read the back-end refuses is the error view with its retry, never the
// form on its defaults: nothing the cashier does there can save over what
// the shop has stored.
TEST_F(ScalePluScreen, ARefusedReadIsTheErrorViewAndNeverASaveOverTheStoredSettings) {
  // One refused read: the endpoint, the status and text the server answers with, and the text the
  // page must show. An empty server text makes the page fall back on its own sentence, while a
  // given one is shown as it is.
  struct Case {
    const char* endpoint;
    int status;
    const char* serverText;
    const char* shown;
  };
  const Case cases[] = {
      {"ScaleSettings", 403, "", "Terazi listesi yüklenemedi."},
      {"ListScaleProducts", 404, "Kayıt bulunamadı.", "Kayıt bulunamadı."},
  };
  auto repository = Locator::instance().get<ScaleSettingsRepository>();
  // These values differ from the form's defaults, for instance in the file name, which would
  // otherwise be terazi.txt. A save made from the defaults would therefore show up in the
  // comparison at the end.
  const Json stored = Json::parse(R"({"format": "TXT", "fileName": "mağaza.txt", "priceDecimals": 2,
                                      "layout": {"pluLength": 5}, "weightFlag": "21", "pieceFlag": "24"})");
  testing::awaitTask(repository->updatePlu(QStringLiteral("Dibal"), QStringLiteral("K-1"), stored));
  const QString settingsPath = QStringLiteral("/App/Product/ScaleSettings/") + server.data().salesPoint.id;
  // Counts by method, because reading the settings goes to the same path as saving them.
  auto puts = [&] {
    const auto requests = server.requestsTo(settingsPath);
    return std::count_if(requests.begin(), requests.end(), [](const sim::SimRequest& r) { return r.method == u"PUT"; });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    // Taken anew in each round: storing the settings above was a save already, and so is the end
    // of every round.
    const auto putsBefore = puts();
    server.script(QStringLiteral("/App/Product/") + c.endpoint + u'/' + server.data().salesPoint.id,
                  sim::ScriptedReply::respond(sim::SimResponse::refusal(QStringLiteral("Error.NotAllowed"), c.status,
                                                                        QString::fromUtf8(c.serverText))));
    view = std::make_unique<testing::QmlSnippetWindow>(
        "import QtQuick\nimport Oklavo.Feature.ScaleSetup\nScalePluListView {}", QSize(1280, 1000),
        QStringLiteral("qrc:/test/ScalePluScreen.qml"), testing::QmlSnippetWindow::withFeatureTypes);
    ASSERT_NE(view->root(), nullptr) << view->error().toStdString();
    auto* vm = view->root()->property("viewModel").value<ScalePluListViewModel*>();
    // Waits for the loading to end in whatever way, not for the error. If the form came up
    // instead, the checks below would say so at once, with the texts that were on screen.
    ASSERT_TRUE(waitUntil([&] { return vm->bodyKind() != QStringLiteral("loading"); }, 10s));
    view->frame();
    QStringList shown;
    for (QQuickItem* item : testing::visibleItems(view->root())) {
      if (item->inherits("QQuickText")) shown << item->property("text").toString();
    }
    EXPECT_EQ(vm->bodyKind(), QStringLiteral("error"));
    EXPECT_TRUE(shown.contains(QString::fromUtf8(c.shown))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Tekrar dene"))) << shown.join(u'|').toStdString();
    // A refused product list must not pass for a shop without products, which has this message of
    // its own.
    EXPECT_FALSE(shown.contains(QStringLiteral("Terazi listesinde ürün yok.")));
    EXPECT_EQ(visibleNamed("scalePluSave"), nullptr) << "no form to save";
    EXPECT_EQ(puts(), putsBefore);

    // The retry loads what is stored, and saving it keeps it.
    view->click(visibleNamed("scalePluRetry"));
    ASSERT_TRUE(waitUntil([&] { return vm->bodyKind() == QStringLiteral("content"); }, 10s));
    EXPECT_EQ(vm->cubit().state().brand, QStringLiteral("Dibal"));
    EXPECT_EQ(vm->cubit().state().values.value(QStringLiteral("fileName")), QStringLiteral("mağaza.txt"));
    view->frame();
    view->click(visibleNamed("scalePluSave"));
    ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("Ayarlar kaydedildi."); }, 10s)) << toast().toStdString();
    // Read back through the repository, so the comparison is with what the back-end holds and not
    // with what the form still shows.
    const ScaleSettingsDocument after = testing::awaitTask(repository->get(server.data().salesPoint.id));
    EXPECT_EQ(after.brand, QStringLiteral("Dibal"));
    EXPECT_EQ(after.model, QStringLiteral("K-1"));
    ASSERT_TRUE(after.plu);
    EXPECT_EQ(after.plu->fileName, QStringLiteral("mağaza.txt"));
    ASSERT_TRUE(after.plu->layout);
    EXPECT_EQ(after.plu->layout->pluLength, 5);
    EXPECT_EQ(after.plu->weightFlag, QStringLiteral("21"));
    EXPECT_EQ(view->warnings(), QStringList{});
    AppNavigator::toasts().hideCurrentSnackBar();
    view.reset();
  }
}

}  // namespace
}  // namespace oklavo
