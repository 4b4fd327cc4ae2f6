// The sales screen's screen-free decisions: the texts of prices, quantities,
// units and category names, the grid shapes by width, the barcode feedback
// choice, the loading overlay's text, busy cards, document names and which
// document addresses may be opened.

#include <gtest/gtest.h>

#include "feature/sales/view/sales_screen_rules.h"

namespace oklavo {
namespace {

using namespace sales_screen;
using Op = SalesScreenBasketState::Op;

TEST(SalesScreenRules, PricesAndQuantities) {
  // A decimal comma on every price and quantity; tiles write prices ungrouped.
  EXPECT_EQ(tilePriceText(1234.5), QStringLiteral("₺1234,50"));
  // A missing price and a price of zero give the same text, so a tile can't tell them apart.
  EXPECT_EQ(tilePriceText(std::nullopt), QStringLiteral("₺0,00"));
  EXPECT_EQ(tilePriceText(0.0), QStringLiteral("₺0,00"));
  EXPECT_EQ(detailPriceText(12.5), QStringLiteral("₺12,50"));
  // Half a kuruş rounds up: 84.055 becomes 84,06, not 84,05.
  EXPECT_EQ(detailPriceText(84.055), QStringLiteral("₺84,06"));

  // Thousands dots go on whole numbers only: 1000 gives "1.000", while 1234.5 stays "1234,5". At
  // most three decimals survive and trailing zeros drop, so 0.125 is kept whole and 2.0004 becomes
  // "2". The plus sign begins at 1000000000; 999999999 is still written without it.
  const struct {
    double q;
    const char* stepper;
  } cases[] = {{0.5, "0,5"},          {1000, "1.000"}, {999999999, "999.999.999"}, {1000000000, "1.000.000.000+"},
               {1234.5, "1234,5"},    {2, "2"},        {0.125, "0,125"},           {2.0004, "2"},
               {12345678, "12.345.678"}, {0.75, "0,75"}};
  // The streamed quantity names the failing row, since every row shares this one assertion.
  for (const auto& c : cases) EXPECT_EQ(formatStepperQuantity(c.q), QString::fromUtf8(c.stepper)) << c.q;
}

TEST(SalesScreenRules, UnitsCategoriesAndGrids) {
  // Case does not matter, and singular, plural and the spelling "pience" all map to "Adet". A unit
  // outside these, such as "Kg", passes through unchanged.
  EXPECT_EQ(localizeUnitName(QStringLiteral("PIECE")), QStringLiteral("Adet"));
  EXPECT_EQ(localizeUnitName(QStringLiteral("Pieces")), QStringLiteral("Adet"));
  EXPECT_EQ(localizeUnitName(QStringLiteral("pience")), QStringLiteral("Adet"));
  EXPECT_EQ(localizeUnitName(QStringLiteral("Kg")), QStringLiteral("Kg"));
  // QString equality treats null and empty alike, so either result passes here.
  EXPECT_EQ(localizeUnitName(std::nullopt), QString());

  // Fifteen characters, the space included, is the longest name kept whole. The sixteenth causes a
  // cut back to fifteen, and the three dots come on top of those.
  EXPECT_EQ(truncateCategoryName(QStringLiteral("Şarküteri Ürünl")), QStringLiteral("Şarküteri Ürünl"));
  EXPECT_EQ(truncateCategoryName(QStringLiteral("Şarküteri Ürünle")), QStringLiteral("Şarküteri Ürünl..."));

  // 600 is the last phone width and 601 the first tablet width; both sides of the boundary are
  // checked.
  EXPECT_EQ(catalogueGridRule(600).columns, 2);
  EXPECT_DOUBLE_EQ(catalogueGridRule(600).aspect, 175.0 / 227.0);
  EXPECT_EQ(catalogueGridRule(601).columns, 5);
  EXPECT_DOUBLE_EQ(catalogueGridRule(601).aspect, 58.0 / 85.0);
  // On the tablet the placeholder grid shares the catalogue's five columns but not its 58:85
  // cells; it keeps the 175:227 shape.
  EXPECT_EQ(placeholderGridRule(601).columns, 5);
  EXPECT_DOUBLE_EQ(placeholderGridRule(601).aspect, 175.0 / 227.0);
  EXPECT_TRUE(isPhoneWidth(600));
  EXPECT_FALSE(isPhoneWidth(601));
}

// The two numbers order the records against each other, and nullopt leaves a record out. Name and
// barcode are fixed, so two calls with the same numbers build equal records, which the
// repeated-record case relies on.
SalesState withFeedback(std::optional<int> added, std::optional<int> missing) {
  SalesLoaded v;
  if (added) v.barcodeAddedFeedback = SalesBarcodeAddedFeedback{QStringLiteral("Ayran"), *added};
  if (missing) v.barcodeNotFoundFeedback = SalesBarcodeNotFoundFeedback{QStringLiteral("123"), *missing};
  return SalesState::loaded(v);
}

TEST(SalesScreenRules, BarcodeFeedbackTakesTheNewerRecord) {
  // Found first (1), then not found (2): the dialog, not the toast.
  EXPECT_TRUE(barcodeFeedbackListenWhen(withFeedback(1, std::nullopt), withFeedback(1, 2)));
  EXPECT_EQ(barcodeFeedbackFor(withFeedback(1, 2)), BarcodeFeedback::notFoundDialog);
  // Both records are present again, but now the added one has the higher number, 3 against 2, so
  // the toast wins.
  EXPECT_EQ(barcodeFeedbackFor(withFeedback(3, 2)), BarcodeFeedback::addedToast);
  // A repeated record fires nothing.
  EXPECT_FALSE(barcodeFeedbackListenWhen(withFeedback(1, 2), withFeedback(1, 2)));
  // A previous state of another kind counts as without feedback.
  EXPECT_TRUE(barcodeFeedbackListenWhen(SalesState::loading(), withFeedback(1, std::nullopt)));
  // The new state must be a loaded one; records held by the previous state alone trigger nothing.
  EXPECT_FALSE(barcodeFeedbackListenWhen(withFeedback(1, 2), SalesState::error(QStringLiteral("x"))));
  EXPECT_EQ(barcodeFeedbackFor(SalesState::loading()), BarcodeFeedback::none);
}

TEST(SalesScreenRules, LoadingOverlayOrder) {
  SalesScreenBasketState b;
  EXPECT_FALSE(loadingOverlayText(b, true));
  b.startSale = Op::loading;
  EXPECT_EQ(loadingOverlayText(b, true), QStringLiteral("İşlem başlatılıyor..."));
  // The tablet never shows the start of a sale.
  EXPECT_FALSE(loadingOverlayText(b, false));
  // The start of the sale is still loading here, yet it neither shows on the tablet nor hides the
  // discount's text.
  b.applyDiscount = Op::loading;
  EXPECT_EQ(loadingOverlayText(b, false), QStringLiteral("İndirim uygulanıyor..."));
  // Three operations load at once now, and the removal outranks both the discount and the start of
  // the sale.
  b.removeProduct = Op::loading;
  EXPECT_EQ(loadingOverlayText(b, true), QStringLiteral("Ürün kaldırılıyor..."));
  // Cleared first, because the removal would otherwise still be loading beside the next pair.
  b = {};
  b.cancelBasket = Op::loading;
  b.parkBasket = Op::loading;
  EXPECT_EQ(loadingOverlayText(b, true), QStringLiteral("Sepet boşaltılıyor..."));
}

TEST(SalesScreenRules, BusyCards) {
  SalesScreenBasketState b;
  // A card is busy only when the operation is loading and the id recorded for it is the card's
  // own.
  b.removeProduct = Op::loading;
  b.removingProductId = QStringLiteral("p1");
  EXPECT_TRUE(tileBusy(b, QStringLiteral("p1")));
  // A removal does not make a search row busy.
  EXPECT_FALSE(searchRowBusy(b, QStringLiteral("p1")));
  b = {};
  b.updateQuantity = Op::loading;
  b.updatingProductId = QStringLiteral("p1");
  EXPECT_TRUE(tileBusy(b, QStringLiteral("p1")));
  EXPECT_FALSE(searchRowBusy(b, QStringLiteral("p1")));  // not in the basket
  // With a quantity recorded for the product, the same update now makes its search row busy too.
  b.quantities.insert(QStringLiteral("p1"), 1);
  EXPECT_TRUE(searchRowBusy(b, QStringLiteral("p1")));
  EXPECT_FALSE(tileBusy(b, QStringLiteral("p2")));
  b = {};
  b.addProduct = Op::loading;
  b.addingProductId = QStringLiteral("p1");
  // An addition marks the search row without any basket quantity, unlike an update.
  EXPECT_TRUE(searchRowBusy(b, QStringLiteral("p1")));
  EXPECT_FALSE(tileBusy(b, QString()));
}

TEST(SalesScreenRules, DocumentsAndAddresses) {
  // A PDF name is replaced by a fixed one, whatever the case of its extension. Without a name the
  // address's extension decides, any other name is kept as it is, and "Dosya" remains when neither
  // helps.
  EXPECT_EQ(fileDisplayName(QStringLiteral("kullanim.PDF"), std::nullopt), QStringLiteral("TeknikDetay.pdf"));
  EXPECT_EQ(fileDisplayName(std::nullopt, QStringLiteral("https://x/y.webp")), QStringLiteral("Gorsel.jpeg"));
  EXPECT_EQ(fileDisplayName(QStringLiteral("Kılavuz.docx"), QStringLiteral("https://x/k")),
            QStringLiteral("Kılavuz.docx"));
  EXPECT_EQ(fileDisplayName(std::nullopt, QStringLiteral("https://x/k")), QStringLiteral("Dosya"));

  // Plain http passes only for the local machine, by name or by IPv4 or IPv6 loopback address,
  // with or without a port. https needs a host, and the other schemes listed are refused.
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {{"https://cdn.example.com/a.pdf", true}, {"http://127.0.0.1:8080/a.pdf", true},
               {"http://[::1]/a.pdf", true},            {"http://localhost/a.pdf", true},
               {"http://cdn.example.com/a.pdf", false}, {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},          {"ftp://example.com/a.pdf", false},
               {"smb://server/share/a.pdf", false},     {"https:///nohost", false}};
  for (const auto& c : cases) EXPECT_EQ(isOpenableDocumentUrl(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.url;
}

TEST(SalesScreenRules, BottomBarLabel) {
  // Outside table mode the total is ignored, so 99.0 does not appear in the label.
  EXPECT_EQ(bottomBarLabel(false, 99.0), QStringLiteral("Sepete Git"));
  // Twelve lira and 34.5 kuruş round to 1,235 kuruş.
  EXPECT_EQ(bottomBarLabel(true, 12.345), QStringLiteral("Adisyona Dön · ₺12,35"));
}

}  // namespace
}  // namespace oklavo
