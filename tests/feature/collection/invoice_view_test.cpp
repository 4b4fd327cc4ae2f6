// The document screen of a printed receipt: what it downloads through the
// registry's HTTP client from the simulated back-end, what it refuses, and
// how it is left; and the screen itself rendered at phone and tablet sizes.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QQuickItem>

#include "app/composition/feature_modules.h"
#include "kit/widgets/qml_registration.h"
#include "kit/navigation/route_pages.h"
#include "feature/collection/view/invoice_view_model.h"
#include "testing/backend/sim_receipt_document.h"
#include "tests/support/qml_items.h"
#include "tests/support/feature_screenshot.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// Encodes a one-colour picture in memory, so the back-end serves a real PNG whose proportions the
// tests know. The fill is dark enough for hasInk: its grey value is (76*11 + 19*16 + 216*5) / 32 =
// 69, below the threshold of 128.
QByteArray pngBytes(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(QStringLiteral("#4C13D8")));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The format has to be named, because a buffer has no file suffix to take it from.
  image.save(&buffer, "PNG");
  return bytes;
}

// Stops at the first pixel darker than mid-grey. A blank white page gives false, and so does a
// null image, whose height is 0. Alpha is ignored, so a fully transparent black pixel would count
// as ink.
bool hasInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) return true;
    }
  }
  return false;
}

// Signs in and serves a small set of documents, good and bad, for the view model to fetch. Their
// paths all start with /docs/, the prefix by which documentRequests tells them from the session's
// other traffic.
class InvoiceDocumentScreen : public testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // sign-in would run on a half-built session.
    if (HasFatalFailure()) return;
    signIn();
    const QByteArray pdf = sim::receiptPdf({QStringLiteral("Tahsilat Makbuzu"), QStringLiteral("Tutar: 75,00 TL")});
    serve("/docs/receipt.pdf", pdf, "application/pdf");
    // The first half still begins like a PDF, but the end, where the format keeps its
    // cross-reference table and trailer, is gone.
    serve("/docs/cut.pdf", pdf.left(pdf.size() / 2), "application/pdf");
    // Declared as a PDF but holding HTML, so the content type alone must not be enough to show it.
    serve("/docs/garbage.pdf", QByteArray("<html>not a document</html>"), "application/pdf");
    serve("/docs/picture.png", pngBytes(QSize(300, 150)), "image/png");
    // Above the limit, and a PDF by its first bytes.
    serve("/docs/big.pdf", "%PDF-1.4\n" + QByteArray(InvoiceViewModel::kMaxDocumentBytes + 1024, ' '), "application/pdf");
    server.route("GET", "/docs/missing.pdf",
                 [](const sim::SimRequest&) { return sim::SimResponse::raw(404, "not found", "text/plain"); });
  }
  // The handler runs long after SetUp has returned, so it keeps its own copies of body and type
  // and answers each request with the same bytes.
  void serve(const char* path, QByteArray body, const QByteArray& type) {
    server.route("GET", QString::fromLatin1(path),
                 [body, type](const sim::SimRequest&) { return sim::SimResponse::raw(200, body, type); });
  }
  QString url(const char* path) const { return server.baseUrl() + QString::fromLatin1(path); }
  // Counts over the whole request log since the last clearRequests, fetches that were answered
  // with an error included.
  std::size_t documentRequests() const {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.path.startsWith(QStringLiteral("/docs/")) ? 1 : 0;
    return n;
  }
};

TEST_F(InvoiceDocumentScreen, APdfReceiptIsShownPageByPage) {
  InvoiceViewModel screen;
  EXPECT_EQ(screen.title(), QStringLiteral("Fatura Görüntüle"));
  awaitTask(screen.open(url("/docs/receipt.pdf")));
  ASSERT_EQ(screen.state(), QStringLiteral("ready"));
  EXPECT_TRUE(screen.failureText().isEmpty());
  ASSERT_EQ(screen.pageCount(), 1);
  // The aspect is height divided by width, about 1.41 for an upright A4 page. The wide bounds only
  // catch a ratio that is plainly broken.
  EXPECT_GT(screen.pageAspect(0), 0.2);
  EXPECT_LT(screen.pageAspect(0), 2.0);
  // The height follows from the aspect so the page is not distorted: at an aspect of 1.4, 452 wide
  // gives int(632.8) = 632 high.
  const QImage drawn = screen.renderPage(0, QSize(452, int(452 * screen.pageAspect(0))));
  ASSERT_FALSE(drawn.isNull());
  EXPECT_TRUE(hasInk(drawn)) << "the receipt's text is drawn";
  // Pages count from 0, so index 1 is already past the end of a one-page document and must give a
  // null image.
  EXPECT_TRUE(screen.renderPage(1, QSize(100, 100)).isNull());
  // The document link is fetched once, and only asked for what the screen shows.
  ASSERT_EQ(documentRequests(), 1u);
  // Looks at the last entry of the log, so no other request may follow the download.
  EXPECT_EQ(server.requests().back().header(QStringLiteral("Accept")),
            QStringLiteral("application/pdf, image/png, image/jpeg"));
}

TEST_F(InvoiceDocumentScreen, APictureIsOnePage) {
  InvoiceViewModel screen;
  awaitTask(screen.open(url("/docs/picture.png")));
  ASSERT_EQ(screen.state(), QStringLiteral("ready"));
  EXPECT_EQ(screen.pageCount(), 1);
  // The picture is 300 by 150, and 150 / 300 = 0.5 is exact in binary.
  EXPECT_DOUBLE_EQ(screen.pageAspect(0), 0.5);
  EXPECT_TRUE(hasInk(screen.renderPage(0, QSize(200, 100))));
}

TEST_F(InvoiceDocumentScreen, WhatCannotBeShownIsTheFailureText) {
  struct Case {
    const char* what;
    QString address;
    // False means the address is refused before any request goes out; true means exactly one
    // fetch, so a failed download is not repeated either.
    bool fetched;
  };
  const Case cases[] = {
      {"plain http to another machine", QStringLiteral("http://docs.example.com/r.pdf"), false},
      {"a local file", QStringLiteral("file:///etc/passwd"), false},
      {"no address", QString(), false},
      {"a script", QStringLiteral("javascript:alert(1)"), false},
      {"a missing document", url("/docs/missing.pdf"), true},
      {"bytes that are no document", url("/docs/garbage.pdf"), true},
      {"a PDF cut short", url("/docs/cut.pdf"), true},
      {"a document above the limit", url("/docs/big.pdf"), true},
  };
  for (const Case& c : cases) {
    // Without this the count would run on from case to case: the sixth would see 2 requests
    // instead of 1.
    server.clearRequests();
    // A new view model for each case, so a failure left from the one before cannot pass for this
    // one's.
    InvoiceViewModel screen;
    awaitTask(screen.open(c.address), std::chrono::seconds(30));
    EXPECT_EQ(screen.state(), QStringLiteral("failed")) << c.what;
    EXPECT_EQ(screen.failureText(), QStringLiteral("Belge görüntülenemedi.")) << c.what;
    EXPECT_EQ(screen.pageCount(), 0) << c.what;
    EXPECT_TRUE(screen.renderPage(0, QSize(100, 100)).isNull()) << c.what;
    EXPECT_EQ(documentRequests(), c.fetched ? 1u : 0u) << c.what;
  }
}

TEST_F(InvoiceDocumentScreen, AnotherDocumentReplacesTheFirst) {
  InvoiceViewModel screen;
  awaitTask(screen.open(url("/docs/receipt.pdf")));
  // Without a first document really on show, the zero pages at the end would prove nothing.
  ASSERT_EQ(screen.state(), QStringLiteral("ready"));
  awaitTask(screen.open(url("/docs/garbage.pdf")));
  EXPECT_EQ(screen.state(), QStringLiteral("failed"));
  EXPECT_EQ(screen.pageCount(), 0) << "nothing of the first document stays on screen";
}

TEST_F(InvoiceDocumentScreen, TheCrossLeavesTheScreen) {
  // The router shows the screen, not the placeholder of a route without a page.
  QQmlEngine engine;
  registerFeatureQmlTypes(engine);
  EXPECT_EQ(RoutePages::instance().pageOf(QStringLiteral("InvoiceRoute")),
            QUrl(QStringLiteral("qrc:/Oklavo/Feature/Collection/InvoiceView.qml")));
  ASSERT_TRUE(router->pushNamed(QStringLiteral("InvoiceRoute"), {{QStringLiteral("invoiceUrl"), url("/docs/receipt.pdf")}}));
  ASSERT_EQ(router->topRouteName(), QStringLiteral("InvoiceRoute"));
  // Counted with the document screen already on the stack, so closing it must leave one less.
  const int shown = router->count();
  InvoiceViewModel screen;
  // The last row of the router's model is the route on top; load gets the same argument map that
  // was pushed with it. It is not awaited, hence the polling below.
  screen.load(router->index(router->rowCount() - 1).data(AppRouter::RouteArgumentsRole).toMap());
  ASSERT_TRUE(testing::waitUntil([&] { return screen.state() == QLatin1String("ready"); }, std::chrono::seconds(10)));
  screen.close();
  EXPECT_EQ(router->count(), shown - 1);
  EXPECT_EQ(router->topRouteName(), QStringLiteral("HomeRoute"));
}

// The screen as the router shows it, at phone and tablet sizes: the pages fit
// the width (up to 900) below the bar, whose cross and title stay inside it.
TEST_F(InvoiceDocumentScreen, TheScreenAtPhoneAndTabletSizes) {
  const QSize sizes[] = {QSize(400, 800), QSize(1024, 768), QSize(1280, 800)};
  for (const QSize size : sizes) {
    for (const char* document : {"/docs/receipt.pdf", "/docs/garbage.pdf"}) {
      const bool ok = QByteArray(document).contains("receipt");
      testing::ScreenshotOptions options = testing::featureScreenshot(size);
      // Measured while the screen is up: the items go with its window.
      QRectF barRect, closeRect, titleRect, pageRect;
      // True only once all four items are visible and laid out. The rectangles are declared
      // outside and captured by reference, so the last measurement outlives the window.
      options.ready = [&, ok](QQuickItem* root) {
        const auto rectOf = [root](const char* name) {
          QList<QObject*> found;
          testing::collectNamed(root, QString::fromLatin1(name), found);
          auto* item = found.isEmpty() ? nullptr : qobject_cast<QQuickItem*>(found.first());
          if (!item || !item->isVisible() || item->width() <= 0) return QRectF();
          // Scene coordinates give all items one origin; each item's own rectangle starts at its
          // own corner and could not be compared with another's.
          return item->mapRectToScene(item->boundingRect());
        };
        barRect = rectOf("invoiceAppBar");
        closeRect = rectOf("invoiceClose");
        titleRect = rectOf("invoiceTitle");
        // The failure text takes the page's place when the document is refused, so both outcomes
        // go through the same position checks.
        pageRect = rectOf(ok ? "invoicePage" : "invoiceFailure");
        return !pageRect.isNull() && !barRect.isNull() && !closeRect.isNull() && !titleRect.isNull();
      };
      // As the router's view shows a page: the arguments are handed over
      // once the page is loaded.
      const QByteArray qml = "import QtQuick\nimport Oklavo.Feature.Collection\nItem {\n  Loader { anchors.fill: parent\n"
                             "    sourceComponent: Component { InvoiceView {} }\n"
                             "    onLoaded: item.routeArguments = ({invoiceUrl: \"" +
                             url(document).toUtf8() + "\"}) }\n}\n";
      // Size and outcome are part of the name, as in invoice_view_receipt_400x800, so no picture
      // overwrites another.
      const QString name = QStringLiteral("invoice_view_%1_%2x%3")
                               .arg(ok ? QStringLiteral("receipt") : QStringLiteral("failed"))
                               .arg(size.width())
                               .arg(size.height());
      const testing::Screenshot shot = testing::renderQml(qml, name, options);
      ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
      EXPECT_TRUE(barRect.contains(closeRect)) << name.toStdString();
      EXPECT_LT(closeRect.center().x(), size.width() / 4.0) << "the cross leads the bar";
      EXPECT_TRUE(barRect.contains(titleRect)) << name.toStdString();
      EXPECT_FALSE(titleRect.intersects(closeRect)) << name.toStdString();
      // The bottom of a QRectF is its true edge, so a page that begins exactly under the bar
      // passes.
      EXPECT_GE(pageRect.top(), barRect.bottom()) << name.toStdString();
      EXPECT_GE(pageRect.left(), 0);
      EXPECT_LE(pageRect.right(), size.width());
      if (ok) {
        // At 400 wide the page gets 400 - 24 = 376; at 1024 the 1000 left over are capped at 900.
        EXPECT_DOUBLE_EQ(pageRect.width(), std::min(size.width() - 24.0, 900.0)) << name.toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace oklavo
