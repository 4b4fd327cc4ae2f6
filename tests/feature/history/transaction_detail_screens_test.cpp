// The activity detail as a cashier uses it, in a real window against the
// simulated back-end's history: the sale page's "Detay" / "Ürünler" tabs
// chosen with the mouse, its actions menu, the collection page, and the
// dialog over the list in the tablet band and after the window narrowed.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>

#include <QDesktopServices>

#include "core/utils/url_launcher_helper.h"
#include "feature/history/view/transaction_detail_view_model.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "kit/widgets/permission_gate.h"
#include "testing/backend/history_endpoints.h"
#include "tests/support/qml_window.h"
#include "tests/support/sale_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::QmlSnippetWindow;
using testing::visibleTexts;
using testing::waitUntil;
using Json = nlohmann::ordered_json;

// A list of pairs that start with a text becomes a JSON object. The tests build lines by hand
// where a field has to be absent, since this helper writes all five.
Json item(const char* name, double quantity, double unitPrice, double lineTotal, double taxRate) {
  return Json{{"productName", name}, {"quantity", quantity}, {"unitPrice", unitPrice},
              {"lineTotal", lineTotal}, {"taxRate", taxRate}};
}
// The amount is an object with its value and currency, unlike the plain numbers of a sale's line.
Json payment(const char* type, double amount) {
  return Json{{"paymentType", type}, {"amount", {{"value", amount}, {"currency", "TRY"}}}};
}

// The window as it is now, for a person to look at.
void saveShot(QQuickWindow* window, const QString& name) {
  const QImage image = window->grabWindow();
  // A fatal check leaves this helper only. The calling test is marked as failed but goes on with
  // its remaining checks.
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(testing::screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Each test starts with one sale and one collection in the simulated history, may change them
// there, and then calls open(), which loads the detail in a fresh window. A change made after
// open() is not seen by a detail that is already loaded.
class DetailScreens : public testing::SignedInSaleTest {
 protected:
  void SetUp() override {
    SignedInSaleTest::SetUp();
    // The base class has to be set up first, and a fatal failure in it returns from its own
    // function alone. Without this check the lines below would go on with a session that was not
    // completed.
    if (HasFatalFailure()) return;
    history = sim::registerHistoryEndpoints(server, ledger, book);
    sim::SimActivity sale;
    sale.id = QStringLiteral("sale-41");
    // The present moment, written with the shop's offset from UTC rather than the offset of the
    // machine that runs the test.
    sale.at = QDateTime::currentDateTimeUtc().toOffsetFromUtc(history->shopOffsetSeconds);
    // The figures agree with each other: the lines come to 20 + 37.5 + 5 = 62.5 and the payments
    // to 40 + 22.5 = 62.5. Keep them in step when a line or a payment changes.
    sale.total = 62.5;
    sale.employeeName = QStringLiteral("Ayşe Yılmaz");
    sale.invoiceNumber = QStringLiteral("OKL2026000000041");
    // "Su" has no quantity, unit price or tax rate, so it brings the fallback texts onto the
    // screen, and it is the one line with a discount.
    sale.items = Json::array({item("Çay", 2, 10, 20, 20), item("Simit", 1.5, 25, 37.5, 1),
                              Json{{"productName", "Su"}, {"lineTotal", 5}, {"discountPercentage", 12.5}}});
    sale.payments = Json::array({payment("Cash", 40), payment("CreditCard", 22.5)});
    history->add(sale);

    sim::SimActivity collection;
    collection.id = QStringLiteral("col-7");
    collection.at = sale.at;
    collection.activityType = 3;
    // On a collection this status shows as cancelled; on a sale the same number means refunded.
    collection.status = 3;
    collection.total = 500;
    collection.customerName = QStringLiteral("Demir Gıda");
    // The blanks around "Cash" are there on purpose: the page has to trim them to find the name
    // "Nakit".
    collection.payments = Json::array({payment(" Cash ", 300), payment("BankTransfer", 200)});
    history->add(collection);
  }

  // The detail of `id` in a window of `size`, loaded.
  std::unique_ptr<QmlSnippetWindow> open(const QString& id, int type, int status, QSize size, bool embedded = false) {
    const QByteArray qml = QByteArray("import QtQuick\nimport Oklavo.Feature.History\nTransactionDetailView { embedded: ") +
                           (embedded ? "true" : "false") + " }";
    auto view = std::make_unique<QmlSnippetWindow>(qml, size, QStringLiteral("qrc:/detail_by_hand.qml"),
                                                   QmlSnippetWindow::withFeatureTypes);
    EXPECT_TRUE(view->root()) << view->error().toStdString();
    if (!view->root()) return view;
    view->root()->setProperty("routeArguments", QVariantMap{{QStringLiteral("transactionId"), id},
                                                            {QStringLiteral("activityType"), type},
                                                            {QStringLiteral("activityStatus"), status}});
    // Replaced on each call, so vm belongs to the window opened last. It lives in that window's
    // item tree and must not be used once the window is gone.
    vm = qobject_cast<TransactionDetailViewModel*>(testing::findNamed(view->root(), QStringLiteral("transactionDetailViewModel")));
    EXPECT_TRUE(vm);
    // The check for null is needed because the expectation above does not stop the function;
    // without a view model this waits out its ten seconds and fails.
    EXPECT_TRUE(waitUntil([&] { return vm && vm->state() == QLatin1String("loaded"); }, 10s))
        << (vm ? vm->errorText().toStdString() : std::string());
    // One frame is drawn before the tests look for items, so that positions and visibility match
    // the loaded detail.
    EXPECT_TRUE(view->frame());
    return view;
  }

  // The first visible item of that objectName in the window (pop-ups
  // included), or null.
  static QQuickItem* visibleNamed(QmlSnippetWindow& view, const char* name) {
    // The search starts at the window's content item and not at the view's root, because an open
    // menu is not a child of the page.
    for (QQuickItem* item : testing::visibleItems(view.window().contentItem())) {
      if (item->objectName() == QLatin1String(name)) return item;
    }
    return nullptr;
  }
  static bool shown(QmlSnippetWindow& view, const char* name) { return visibleNamed(view, name) != nullptr; }

  // Tests reach the stored activities through this and change them before a window is opened.
  std::shared_ptr<sim::SimHistory> history;
  TransactionDetailViewModel* vm = nullptr;
};

// The page opens on "Detay"; a click on "Ürünler" shows the sale's lines
// with their metrics, a click on "Detay" brings the details back.
TEST_F(DetailScreens, TheSalePagesTabsAreChosenByClicks) {
  // One phone size and two tablet sizes: outside the dialog the page has the same tabs and texts
  // at each of them.
  for (const QSize size : {QSize(400, 800), QSize(1024, 768), QSize(1280, 800)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    auto view = open(QStringLiteral("sale-41"), 1, 2, size);
    ASSERT_TRUE(view->root() && vm);
    QQuickItem* root = view->root();
    EXPECT_TRUE(shown(*view, "saleDetailTabDetail"));
    EXPECT_FALSE(shown(*view, "saleDetailTabProducts"));
    EXPECT_EQ(visibleTexts(root, QStringLiteral("saleDetailTitle")), QStringList{QStringLiteral("Satış")});
    EXPECT_EQ(visibleTexts(root, QStringLiteral("detailTotalLabel")), QStringList{QStringLiteral("Toplam Tutar")});
    EXPECT_EQ(visibleTexts(root, QStringLiteral("detailTotalValue")), QStringList{QStringLiteral("₺ 62,50")});
    EXPECT_EQ(visibleTexts(root, QStringLiteral("detailChipText")), QStringList{QStringLiteral("Tamamlandı")});
    EXPECT_EQ(visibleTexts(root, QStringLiteral("detailPaymentsTitle")), QStringList{QStringLiteral("Ödeme Türü")});
    EXPECT_EQ(visibleTexts(root, QStringLiteral("detailPaymentName")),
              (QStringList{QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı")}));
    EXPECT_EQ(visibleTexts(root, QStringLiteral("detailPaymentAmount")),
              (QStringList{QStringLiteral("₺ 40,00"), QStringLiteral("₺ 22,50")}));
    // The labels are searched and not compared as a whole, so further rows with a value do not
    // upset the test.
    const QStringList info = visibleTexts(root, QStringLiteral("detailInfoLabel"));
    EXPECT_TRUE(info.contains(QStringLiteral("İşlemi Yapan"))) << info.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Fatura Numarası")));
    // The product names must be out of sight while "Detay" is chosen; the same search finds all
    // three after the click.
    EXPECT_TRUE(visibleTexts(root, QStringLiteral("productName")).isEmpty());

    QQuickItem* products = view->find("saleDetailTab_products");
    ASSERT_TRUE(products && products->isVisible());
    view->click(products);
    ASSERT_TRUE(waitUntil([&] { return shown(*view, "saleDetailTabProducts"); }, 2s)) << "the products tab takes a click";
    // The tab is visible already, but a further frame lets its rows be laid out before their texts
    // are read.
    ASSERT_TRUE(view->frame());
    EXPECT_FALSE(shown(*view, "saleDetailTabDetail"));
    EXPECT_EQ(visibleTexts(root, QStringLiteral("productName")),
              (QStringList{QStringLiteral("Çay"), QStringLiteral("Simit"), QStringLiteral("Su")}));
    // The lines follow the order of the sale. "Su" has no quantity, and the list writes "0 Adet"
    // where the dialog's table has "-".
    EXPECT_EQ(visibleTexts(root, QStringLiteral("productQuantity")),
              (QStringList{QStringLiteral("2 Adet"), QStringLiteral("1.50 Adet"), QStringLiteral("0 Adet")}));
    EXPECT_EQ(visibleTexts(root, QStringLiteral("productUnitPrice")),
              (QStringList{QStringLiteral("₺ 10,00"), QStringLiteral("₺ 25,00"), QStringLiteral("₺ 0,00")}));
    EXPECT_EQ(visibleTexts(root, QStringLiteral("productTaxRate")),
              (QStringList{QStringLiteral("%20"), QStringLiteral("%1"), QStringLiteral("%0")}));
    EXPECT_EQ(visibleTexts(root, QStringLiteral("productDiscount")),
              (QStringList{QStringLiteral("₺ 0,00"), QStringLiteral("₺ 0,00"), QStringLiteral("%12,5")}));
    EXPECT_EQ(visibleTexts(root, QStringLiteral("productLineTotal")),
              (QStringList{QStringLiteral("₺ 20,00"), QStringLiteral("₺ 37,50"), QStringLiteral("₺ 5,00")}));
    // The size is part of the name, so the three rounds of the loop do not overwrite each other's
    // picture.
    saveShot(&view->window(),
                      QStringLiteral("history_detail_products_%1x%2").arg(size.width()).arg(size.height()));

    view->click(view->find("saleDetailTab_detail"));
    ASSERT_TRUE(waitUntil([&] { return shown(*view, "saleDetailTabDetail"); }, 2s)) << "the details tab takes a click";
    EXPECT_FALSE(shown(*view, "saleDetailTabProducts"));
    EXPECT_TRUE(visibleTexts(root, QStringLiteral("productName")).isEmpty());
    // Messages that QML reports while it runs, such as a failed binding, leave the window working,
    // so they are checked by themselves.
    EXPECT_TRUE(view->warnings().isEmpty()) << view->warnings().join(QLatin1Char('\n')).toStdString();
  }
}

// Four payment attempts are laid out in place; from five on they sit in a
// list 220 pixels high that scrolls under a drag of its own.
TEST_F(DetailScreens, FivePaymentsScrollInAListOfTheirOwn) {
  // Four and five lie on either side of the border, and nine rows are high enough to be scrolled.
  for (const int count : {4, 5, 9}) {
    SCOPED_TRACE(count);
    Json payments = Json::array();
    for (int i = 0; i < count; ++i) {
      Json p = payment(i % 2 ? "CreditCard" : "Cash", 10);
      // Each payment gets an info text, which adds a line under its amount and makes the rows
      // higher.
      p["info"] = "Deneme " + std::to_string(i + 1);
      payments.push_back(p);
    }
    // The stored sale is changed in place, before the window is opened, so that the load brings
    // the new payments.
    history->find(QStringLiteral("sale-41"))->payments = payments;
    auto view = open(QStringLiteral("sale-41"), 1, 2, QSize(400, 800));
    ASSERT_TRUE(view->root() && vm);
    // find() also returns an item that is hidden, which the case of four needs: the list exists
    // there but does not show.
    QQuickItem* list = view->find("detailPaymentsScrolling");
    ASSERT_TRUE(list);
    if (count == 4) {
      EXPECT_FALSE(list->isVisible());
      EXPECT_EQ(visibleTexts(view->root(), QStringLiteral("detailPaymentName")).size(), 4);
      continue;
    }
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->height(), 220);
    // The same count in the list and on the whole page means that no payment is drawn a second
    // time outside the list.
    EXPECT_EQ(visibleTexts(list, QStringLiteral("detailPaymentName")).size(),
              visibleTexts(view->root(), QStringLiteral("detailPaymentName")).size())
        << "every row is in the list";
    // Whether five rows fill more than the list's height is left open, so the drag is tried with
    // nine alone.
    if (count == 5) continue;
    // Nine rows with their notes are higher than the list.
    EXPECT_GT(list->property("contentHeight").toReal(), 220);
    // The drag starts 20 pixels above the lower edge and ends 170 above it, so it stays inside the
    // 220 pixels and is the list's own. The point is mapped because the mouse works in window
    // coordinates.
    const QPoint from = list->mapToScene(QPointF(list->width() / 2, list->height() - 20)).toPoint();
    testing::mouseDrag(&view->window(), from, from - QPoint(0, 150));
    EXPECT_TRUE(waitUntil([&] { return list->property("contentY").toReal() > 0; }, 2s)) << "the payments scroll under a drag";
    EXPECT_TRUE(view->warnings().isEmpty()) << view->warnings().join(QLatin1Char('\n')).toStdString();
  }
}

// The three-dot button opens the menu of the actions the sale allows; a
// sale without any has no button.
TEST_F(DetailScreens, TheSalePagesMenuOffersItsActions) {
  history->find(QStringLiteral("sale-41"))->invoiceUrl = QStringLiteral("https://fatura.example/41.pdf");
  auto view = open(QStringLiteral("sale-41"), 1, 2, QSize(400, 800));
  ASSERT_TRUE(view->root() && vm);
  QQuickItem* button = view->find("detailOverflowMenuButton");
  ASSERT_TRUE(button && button->isVisible());
  view->click(button);
  ASSERT_TRUE(waitUntil([&] { return shown(*view, "detailMenuEntry_receipt"); }, 2s)) << "the menu opens on a click";
  EXPECT_TRUE(shown(*view, "detailMenuEntry_refund"));
  // A plain sale has no such entry at all, hidden or not; the dialog test opens the same sale as
  // type 2 and finds the action.
  EXPECT_FALSE(view->find("detailMenuEntry_convertToBasket"));
  // "Fiş Görüntüle" chosen: the menu closes and the invoice opens.
  QStringList opened;
  // Stands in for the system's browser and notes the address. Returning true reports success, so
  // no error follows.
  UrlLauncherHelper::instance().setPlatformOpener([&](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  QQuickItem* receipt = visibleNamed(*view, "detailMenuEntry_receipt");
  ASSERT_TRUE(receipt);
  view->click(receipt);
  EXPECT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, 2s));
  // The helper is one instance for the whole program, and the opener above refers to the local
  // list, so it has to be replaced before this test ends.
  UrlLauncherHelper::instance().setPlatformOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://fatura.example/41.pdf")});
  EXPECT_TRUE(waitUntil([&] { return !shown(*view, "detailMenuEntry_receipt"); }, 2s)) << "the menu closed";

  // A refunded sale with its invoice offers only the invoice; a refunded one
  // without it nothing, and shows no button.
  auto refunded = open(QStringLiteral("sale-41"), 1, 3, QSize(400, 800));
  ASSERT_TRUE(refunded->root() && vm);
  EXPECT_EQ(vm->actions().size(), 1);
  EXPECT_EQ(visibleTexts(refunded->root(), QStringLiteral("saleDetailTitle")), QStringList{QStringLiteral("İade Edildi")});
  // Without an address the receipt action goes too, and with it the last reason for a menu button.
  history->find(QStringLiteral("sale-41"))->invoiceUrl.clear();
  history->find(QStringLiteral("sale-41"))->status = 3;
  auto bare = open(QStringLiteral("sale-41"), 1, 3, QSize(400, 800));
  ASSERT_TRUE(bare->root() && vm);
  EXPECT_TRUE(vm->actions().isEmpty());
  EXPECT_FALSE(shown(*bare, "detailOverflowMenuButton"));
}

// "Fiş Görüntüle" chosen from the menu tells a receipt without a usable
// address apart from one whose address is there but could not be opened.
TEST_F(DetailScreens, TheReceiptSaysWhyItDidNotOpen) {
  AppScaffoldMessenger& toasts = AppNavigator::toasts();
  // The messenger is shared by the whole program, so its state is remembered here and put back at
  // the end.
  const bool hostWas = toasts.hostAttached();
  toasts.setHostAttached(true);
  // Sends the helper's error messages to the messenger, where the loop below can read their text
  // and kind.
  UrlLauncherHelper::instance().setErrorToast([](const QString& message) { AppNavigator::toasts().showErrorSnackBar(message); });
  const QString missing = QStringLiteral("Fatura URL'si bulunamadı");
  const QString notOpened = QStringLiteral("Fiş tarayıcıda açılamadı.");
  // The three ways an attempt to open can end. Refusing and throwing must look the same to the
  // cashier.
  enum class Opener { opens, refuses, throws };
  struct Case {
    const char* url;
    Opener opener;
    bool reachesTheOpener;
    QString toast;
  };
  // Both "fatura.example/41.pdf" without a scheme and the http address are turned down before the
  // opener is called, and count as missing. The https address reaches it once, and a failure there
  // has its own message.
  const Case cases[] = {
      {"https://fatura.example/41.pdf", Opener::opens, true, QString()},
      {"https://fatura.example/41.pdf", Opener::refuses, true, notOpened},
      {"https://fatura.example/41.pdf", Opener::throws, true, notOpened},
      {"fatura.example/41.pdf", Opener::opens, false, missing},
      {"http://fatura.example/41.pdf", Opener::opens, false, missing},
  };
  for (const QSize size : {QSize(400, 800), QSize(1280, 800)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(size.width()).arg(QString::fromLatin1(c.url)).arg(int(c.opener)).toStdString());
      // Clears what the case before left behind; otherwise the case that expects no message would
      // read an old one.
      toasts.hideCurrentSnackBar();
      history->find(QStringLiteral("sale-41"))->invoiceUrl = QString::fromLatin1(c.url);
      auto view = open(QStringLiteral("sale-41"), 1, 2, size);
      ASSERT_TRUE(view->root() && vm);
      int calls = 0;
      UrlLauncherHelper::instance().setPlatformOpener([&](const QUrl&) -> bool {
        ++calls;
        // The exception must be caught on its way back to the click and end in the same message as
        // a refusal.
        if (c.opener == Opener::throws) throw std::runtime_error("no browser");
        return c.opener == Opener::opens;
      });
      view->click(view->find("detailOverflowMenuButton"));
      ASSERT_TRUE(waitUntil([&] { return shown(*view, "detailMenuEntry_receipt"); }, 2s));
      view->click(visibleNamed(*view, "detailMenuEntry_receipt"));
      EXPECT_TRUE(waitUntil([&] { return !shown(*view, "detailMenuEntry_receipt"); }, 2s)) << "the menu closed";
      // A case that does not reach the opener has nothing to wait for, so pending events are
      // worked off before the calls and the message are judged.
      testing::drainEvents();
      // The opener counts into a variable of this round, so it is replaced before the round ends.
      UrlLauncherHelper::instance().setPlatformOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
      EXPECT_EQ(calls, c.reachesTheOpener ? 1 : 0);
      EXPECT_EQ(toasts.message(), c.toast);
      if (!c.toast.isEmpty()) {
        EXPECT_EQ(toasts.kindName(), QStringLiteral("error"));
      }
      EXPECT_TRUE(view->warnings().isEmpty()) << view->warnings().join(QLatin1Char('\n')).toStdString();
    }
  }
  toasts.hideCurrentSnackBar();
  // The detour for error messages is taken out again, so later tests do not have theirs sent to
  // the messenger by this one.
  UrlLauncherHelper::instance().setErrorToast({});
  toasts.setHostAttached(hostWas);
}

// A cancelled collection: its title, "İptal Edildi", "Tahsilat Tutarı", the
// payments named the collection's way with the sales point under each, and
// "Müşteri" without the sale's trailing blank.
TEST_F(DetailScreens, TheCollectionPage) {
  for (const QSize size : {QSize(400, 800), QSize(1280, 800)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    auto view = open(QStringLiteral("col-7"), 3, 3, size);
    ASSERT_TRUE(view->root() && vm);
    QQuickItem* root = view->root();
    EXPECT_TRUE(shown(*view, "collectionDetailContent"));
    EXPECT_FALSE(shown(*view, "saleDetailContent"));
    EXPECT_EQ(visibleTexts(root, QStringLiteral("collectionTitle")), QStringList{QStringLiteral("Tahsilat")});
    EXPECT_TRUE(shown(*view, "collectionCancelled"));
    // The amount row uses the same object names as the other info rows, so the search is limited
    // to this row.
    QQuickItem* amount = view->find("collectionAmountRow");
    ASSERT_TRUE(amount);
    EXPECT_EQ(visibleTexts(amount, QStringLiteral("detailInfoLabel")), QStringList{QStringLiteral("Tahsilat Tutarı")});
    EXPECT_EQ(visibleTexts(amount, QStringLiteral("detailInfoValue")), QStringList{QStringLiteral("₺ 500,00")});
    // "BankTransfer" is left untranslated on a collection, while a sale would show "Havale/EFT".
    EXPECT_EQ(visibleTexts(root, QStringLiteral("detailPaymentName")),
              (QStringList{QStringLiteral("Nakit"), QStringLiteral("BankTransfer")}));
    // The collection above names no sales point, so its text is not compared; there must be one
    // note per payment and the first must not be empty. value(0) gives an empty text when there is
    // none.
    const QStringList notes = visibleTexts(root, QStringLiteral("detailPaymentNote"));
    EXPECT_EQ(notes.size(), 2);
    EXPECT_FALSE(notes.value(0).isEmpty());
    EXPECT_TRUE(visibleTexts(root, QStringLiteral("detailInfoLabel")).contains(QStringLiteral("Müşteri")));
    saveShot(&view->window(),
                      QStringLiteral("history_detail_collection_%1x%2").arg(size.width()).arg(size.height()));
    EXPECT_TRUE(view->warnings().isEmpty()) << view->warnings().join(QLatin1Char('\n')).toStdString();
  }
}

// In the dialog: the tablet band shows the panel and the product table;
// when the window narrows the plain rows, the action buttons and the
// product list take their place; the close button asks the dialog to close.
TEST_F(DetailScreens, TheDialogInTheTabletBandAndNarrowed) {
  {
    // The wider tablet size shows the same panel.
    auto wide = open(QStringLiteral("sale-41"), 2, 2, QSize(1280, 800), true);
    ASSERT_TRUE(wide->root() && vm);
    EXPECT_TRUE(shown(*wide, "detailTabletBody"));
    EXPECT_EQ(visibleTexts(wide->root(), QStringLiteral("productTableName")).size(), 3);
    saveShot(&wide->window(), QStringLiteral("history_detail_dialog_panel_1280x800"));
  }
  // Type 2 makes the stored sale a current-account sale, which changes the amount's label and adds
  // the action that turns it into a basket.
  auto view = open(QStringLiteral("sale-41"), 2, 2, QSize(1024, 768), true);
  ASSERT_TRUE(view->root() && vm);
  QQuickItem* root = view->root();
  EXPECT_TRUE(shown(*view, "detailTabletBody"));
  EXPECT_EQ(visibleTexts(root, QStringLiteral("tabletPanelTitle")), QStringList{QStringLiteral("İşlem Detay")});
  // A current-account sale's amount is the amount collected.
  EXPECT_EQ(visibleTexts(root, QStringLiteral("detailTotalLabel")), QStringList{QStringLiteral("Tahsilat Tutarı")});
  EXPECT_EQ(visibleTexts(root, QStringLiteral("detailPaymentsTitle")), QStringList{QStringLiteral("Ödeme Türü")});
  EXPECT_EQ(visibleTexts(root, QStringLiteral("productTableName")),
            (QStringList{QStringLiteral("Çay"), QStringLiteral("Simit"), QStringLiteral("Su")}));
  // The table form: "Su" without a quantity is "-", and so are the two lines without a discount,
  // where the page's list would write zeros.
  EXPECT_EQ(visibleTexts(root, QStringLiteral("productTableQuantity")),
            (QStringList{QStringLiteral("2 Adet"), QStringLiteral("1.50 Adet"), QStringLiteral("-")}));
  EXPECT_EQ(visibleTexts(root, QStringLiteral("productTableDiscount")),
            (QStringList{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("%12,5")}));
  EXPECT_TRUE(shown(*view, "detailAction_refund"));
  EXPECT_TRUE(shown(*view, "detailAction_convertToBasket"));
  saveShot(&view->window(), QStringLiteral("history_detail_dialog_panel_1024x768"));

  // The same window is narrowed and not opened again, so the layout has to change with the detail
  // already loaded. The root item is given the new size as well as the window.
  view->window().resize(400, 800);
  view->root()->setSize(QSizeF(400, 800));
  ASSERT_TRUE(waitUntil([&] { return shown(*view, "detailNarrowBody"); }, 2s)) << "the narrow layout follows the window";
  ASSERT_TRUE(view->frame());
  EXPECT_FALSE(shown(*view, "detailTabletBody"));
  EXPECT_TRUE(shown(*view, "detailMobileActions"));
  // The employee's name moves from the panel to the plain rows, which show that the loaded values
  // were kept.
  EXPECT_TRUE(visibleTexts(root, QStringLiteral("plainDetailValue")).contains(QStringLiteral("Ayşe Yılmaz")));
  EXPECT_EQ(visibleTexts(root, QStringLiteral("productName")),
            (QStringList{QStringLiteral("Çay"), QStringLiteral("Simit"), QStringLiteral("Su")}));
  saveShot(&view->window(), QStringLiteral("history_detail_dialog_narrow_400x800"));

  // Without the refund right its button is dimmed, and a click says why.
  QStringList notices;
  // Catches the notice in a local list instead of showing it. It is taken out right after the
  // click, because the list ends with this test.
  Can::setNoticePresenter([&](const QString& text) { notices << text; });
  QQuickItem* refund = visibleNamed(*view, "detailAction_refund");
  ASSERT_TRUE(refund && refund->isVisible());
  // The button is dimmed and yet takes the click; if it were disabled, the cashier would not learn
  // the reason.
  EXPECT_LT(refund->opacity(), 1);
  view->click(refund);
  Can::setNoticePresenter(nullptr);
  EXPECT_EQ(notices.size(), 1);
  EXPECT_EQ(AppNavigator::alerts().count(), 0) << "no refund question without the right";

  // The spy has to exist before the click, as it counts signals from its creation on. The view
  // asks for the close by signal and leaves the closing to the dialog around it.
  QSignalSpy closing(vm, &TransactionDetailViewModel::closeRequested);
  QQuickItem* close = view->find("transactionDetailClose");
  ASSERT_TRUE(close && close->isVisible());
  view->click(close);
  EXPECT_EQ(closing.count(), 1);
  EXPECT_TRUE(view->warnings().isEmpty()) << view->warnings().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace oklavo
