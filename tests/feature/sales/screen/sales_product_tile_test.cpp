// The product tile's face without a window: where the unit and stock line
// goes next to the price, that it never covers the price or leaves the info
// block whatever the texts, that the picture area (what a picture and the
// stepper follow) gives way to a second line, and the shapes it draws: the
// favourite badge and the basket frame; and that a tile given a row of the
// product list shows that row and follows its changes; and in a window, that
// the scene graph shows the face as drawn and draws it again on a change.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSignalSpy>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "kit/theme/brand_fonts.h"
#include "feature/sales/view/sales_product_list_model.h"
#include "feature/sales/widget/sales_product_tile.h"
#include "tests/support/async.h"
#include "tests/support/screenshot.h"

namespace oklavo {
namespace {

TEST(SalesProductTile, LineGoesBesideThePriceOnlyWhenBothFit) {
  // Tile 200 wide: 176 between the side margins, 6 between price and line.
  const struct {
    double price;
    double meta;
    bool below;
  } cases[] = {
      {60, 50, false},     // plenty of room
      {100, 70, false},    // exactly fits: 100 + 6 + 70 = 176
      {100, 70.5, true},   // half a pixel over
      {190, 10, true},     // the price alone is wider than the tile
      {0, 0, false},       // nothing to show
  };
  for (const auto& c : cases) {
    const SalesTileGeometry g = salesTileGeometry(QSizeF(200, 300), c.price, 20, c.meta);
    EXPECT_EQ(g.metaBelow, c.below) << c.price << " + " << c.meta;
    EXPECT_DOUBLE_EQ(g.picture.height() + g.info.height(), 300);
    EXPECT_DOUBLE_EQ(g.info.bottom(), 300);
    EXPECT_LE(g.price.width(), g.name.width());
    EXPECT_FALSE(g.metaBox.intersects(g.price)) << c.price << " + " << c.meta;
    EXPECT_TRUE(g.info.contains(g.metaBox)) << c.price << " + " << c.meta;
  }
  // The second line takes its height from the picture.
  EXPECT_GT(salesTileGeometry(QSizeF(200, 300), 60, 20, 50).picture.height(),
            salesTileGeometry(QSizeF(200, 300), 100, 20, 71).picture.height());
}

TEST(SalesProductTile, LineNeverCoversThePriceNorLeavesTheTile) {
  BrandFonts::load();
  const struct {
    const char* price;
    const char* unit;
    const char* stock;
    bool showStock;
    bool soldOut;
  } cases[] = {
      {"₺12,50", "Adet", "3", true, false},
      {"₺98765,43", "Paket", "123456", true, false},
      {"₺1234,50", "Kilogram paketinde satılan çok uzun birim adı", "12", true, false},
      {"₺1234,50", "Kg", "", false, false},
      {"₺9,90", "Adet", "0", true, true},
      {"₺123456789,99", "", "7", true, false},
  };
  for (const double width : {110.0, 125.0, 180.0, 260.0}) {
    for (const auto& c : cases) {
      SalesProductTile tile;
      tile.setSize(QSizeF(width, width * 85 / 58));
      tile.setPriceText(QString::fromUtf8(c.price));
      tile.setUnitLabel(QString::fromUtf8(c.unit));
      tile.setStockText(QString::fromUtf8(c.stock));
      tile.setShowStock(c.showStock);
      tile.setSoldOut(c.soldOut);
      tile.setSoldOutText(QStringLiteral("Tükendi"));
      const QString label = QString::number(width) + QLatin1Char(' ') + QString::fromUtf8(c.price) +
                            QLatin1Char(' ') + QString::fromUtf8(c.unit);
      ASSERT_FALSE(tile.metaRect().isEmpty()) << label.toStdString();
      EXPECT_FALSE(tile.metaRect().intersects(tile.priceRect())) << label.toStdString();
      EXPECT_TRUE(tile.infoRect().contains(tile.metaRect())) << label.toStdString();
      EXPECT_DOUBLE_EQ(tile.pictureHeight(), tile.infoRect().top()) << label.toStdString();
    }
  }
}

TEST(SalesProductTile, PictureAreaFollowsTheTexts) {
  BrandFonts::load();
  SalesProductTile tile;
  tile.setSize(QSizeF(180, 264));
  tile.setPriceText(QStringLiteral("₺5,00"));
  tile.setUnitLabel(QStringLiteral("Adet"));
  tile.setStockText(QStringLiteral("3"));
  const double beside = tile.pictureHeight();
  QSignalSpy moved(&tile, &SalesProductTile::geometryChanged);
  // A price this long pushes the line under it: the picture area shrinks
  // and says so (the stepper over it moves up).
  tile.setPriceText(QStringLiteral("₺987654321,00"));
  EXPECT_LT(tile.pictureHeight(), beside);
  EXPECT_GE(moved.count(), 1);
  tile.setPriceText(QStringLiteral("₺5,00"));
  EXPECT_DOUBLE_EQ(tile.pictureHeight(), beside);
}

Product product(const char* id, const char* name, double price, qint64 stock, bool soldOut, bool favorite) {
  Product p;
  p.id = QString::fromLatin1(id);
  p.name = QString::fromUtf8(name);
  p.salesPrice = price;
  p.stockQuantity = stock;
  p.unitName = QStringLiteral("piece");
  p.isSoldOut = soldOut;
  p.isFavorite = favorite;
  p.requiresStockControl = !soldOut;
  return p;
}

// What the tile shows next to what the list holds at `row`.
void expectShowsRow(const SalesProductTile& tile, const SalesProductListModel& list, int row) {
  using Role = SalesProductListModel::Role;
  const QModelIndex at = list.index(row);
  SCOPED_TRACE(::testing::Message() << "row " << row);
  EXPECT_EQ(tile.productId(), list.data(at, Role::ProductIdRole).toString());
  EXPECT_EQ(tile.name(), list.data(at, Role::NameRole).toString());
  EXPECT_EQ(tile.priceText(), list.data(at, Role::PriceTextRole).toString());
  EXPECT_EQ(tile.unitLabel(), list.data(at, Role::UnitLabelRole).toString());
  EXPECT_EQ(tile.stockText(), list.data(at, Role::StockTextRole).toString());
  EXPECT_EQ(tile.showStock(), list.data(at, Role::ShowStockRole).toBool());
  EXPECT_EQ(tile.soldOut(), list.data(at, Role::SoldOutRole).toBool());
  EXPECT_EQ(tile.favorite(), list.data(at, Role::FavoriteRole).toBool());
  EXPECT_EQ(tile.imageUrl(), list.data(at, Role::ImageUrlRole).toString());
  EXPECT_EQ(tile.quantity(), list.data(at, Role::QuantityRole).toDouble());
  EXPECT_EQ(tile.stepperText(), list.data(at, Role::StepperTextRole).toString());
  EXPECT_EQ(tile.busy(), list.data(at, Role::BusyRole).toBool());
}

TEST(SalesProductTile, ShowsItsRowOfTheListAndFollowsIt) {
  BrandFonts::load();
  SalesProductListModel list;
  const std::vector<Product> page{product("p1", "Ayran 250 ml", 12.5, 3, false, false),
                                  product("p2", "Çay Kaşığı", 98.9, 0, true, true),
                                  product("p3", "Simit", 5, 40, false, true)};
  list.setProducts(page, {});
  SalesProductTile tile;
  tile.setSize(QSizeF(120, 176));
  tile.setSoldOutText(QStringLiteral("Tükendi"));
  tile.setProducts(&list);
  EXPECT_TRUE(tile.name().isEmpty());  // no row yet
  QSignalSpy face(&tile, &SalesProductTile::faceChanged);
  tile.setRow(1);
  expectShowsRow(tile, list, 1);
  // Every value of the new row, said once.
  EXPECT_EQ(face.count(), 1);
  EXPECT_EQ(tile.soldOutText(), QStringLiteral("Tükendi"));  // not the list's

  // A basket change of its product, and one of another product.
  QSignalSpy quantity(&tile, &SalesProductTile::quantityChanged);
  SalesScreenBasketState basket;
  basket.quantities.insert(QStringLiteral("p2"), 2);
  basket.quantities.insert(QStringLiteral("p3"), 1);
  basket.addProduct = SalesScreenBasketState::Op::loading;
  basket.addingProductId = QStringLiteral("p2");
  list.setBasket(basket);
  EXPECT_EQ(tile.quantity(), 2);
  EXPECT_TRUE(tile.busy());
  EXPECT_EQ(quantity.count(), 1);
  expectShowsRow(tile, list, 1);

  tile.setRow(2);
  expectShowsRow(tile, list, 2);

  // The rows change under a tile that keeps its row number, as one the grid
  // reuses can: the list replaced, and its first row dropped with one added
  // behind (the load-more window), then a row out of reach.
  std::vector<Product> other{product("q1", "Su 0,5 L", 7, 12, false, false),
                             product("q2", "Peynirli Poğaça", 22, 5, false, true),
                             product("q3", "Türk Kahvesi", 60, 0, true, false)};
  list.setProducts(other, basket);
  expectShowsRow(tile, list, 2);
  other.erase(other.begin());
  other.push_back(product("q4", "Gazoz", 15, 9, false, false));
  list.setProducts(other, basket);
  EXPECT_EQ(tile.productId(), QStringLiteral("q4"));
  expectShowsRow(tile, list, 2);
  tile.setRow(7);
  EXPECT_EQ(tile.productId(), QStringLiteral("q4"));
}

QImage painted(SalesProductTile& tile) {
  QImage image(tile.size().toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  tile.paint(&painter);
  painter.end();
  return image;
}

TEST(SalesProductTile, BadgeAndBasketFrame) {
  SalesProductTile tile;
  tile.setSize(QSizeF(160, 230));
  // No name, price or code: no text is drawn, so no font can reach the
  // points sampled below.
  const QColor accent(0x4C, 0x13, 0xD8);
  const QColor pictureFill(0xEE, 0xEE, 0xEE);
  // Points on the left edge half-way down (the frame), inside the badge's
  // corner (the badge's white, else the picture area's grey).
  const QPoint edge(0, 215);
  const QPoint badge(10, 10);
  const struct {
    bool favorite;
    bool tablet;
    double quantity;
    QColor edge;
    QColor badge;
  } cases[] = {
      {false, false, 0, Qt::white, pictureFill},
      {true, false, 0, Qt::white, Qt::white},
      {true, true, 0, Qt::white, pictureFill},  // the tablet badge starts at 12
      {false, false, 1.5, accent, pictureFill},
  };
  for (const auto& c : cases) {
    tile.setFavorite(c.favorite);
    tile.setTablet(c.tablet);
    tile.setQuantity(c.quantity);
    const QImage image = painted(tile);
    EXPECT_EQ(image.pixelColor(edge).rgb(), c.edge.rgb()) << c.favorite << c.tablet << c.quantity;
    EXPECT_EQ(image.pixelColor(badge).rgb(), c.badge.rgb()) << c.favorite << c.tablet << c.quantity;
  }
}

// The largest difference of one colour channel between `a` and the part of
// `b` at `at` of a's size.
int largestDifference(const QImage& a, const QImage& b, QPoint at) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(at.x() + x, at.y() + y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return largest;
}

// The face as the window should show it: drawn on the window's white, over
// the tile's size rounded up to whole pixels.
QImage paintedOnWhite(SalesProductTile& tile) {
  QImage image(int(std::ceil(tile.width())), int(std::ceil(tile.height())), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  tile.paint(&painter);
  painter.end();
  return image;
}

// A tile in a window shows exactly its face, at whole and fractional sizes,
// and shows it anew after each change of what it draws (the basket frame, the
// badge, a size, the texts of another row).
TEST(SalesProductTile, TheWindowShowsTheFaceAsDrawnAndFollowsItsChanges) {
  BrandFonts::load();
  SalesScreenBasketState basket;
  SalesProductListModel list;
  list.setProducts({product("p1", "Simit", 15, 40, false, true), product("p2", "Ayran Büyük Boy 300 ml", 25.5, 0, false, false)},
                   basket);
  QQuickWindow window;
  window.setColor(Qt::white);
  window.resize(400, 400);
  SalesProductTile tile(window.contentItem());
  tile.setPosition(QPointF(17, 23));
  tile.setProducts(&list);
  tile.setRow(0);
  window.show();
  ASSERT_TRUE(testing::waitUntil([&] { return window.isExposed(); }, std::chrono::seconds(5)));
  const struct {
    const char* change;
    std::function<void()> apply;
  } steps[] = {
      {"first frame", [] {}},
      {"in the basket", [&] { tile.setQuantity(2); }},
      {"tablet badge", [&] { tile.setTablet(true); }},
      {"fractional size", [&] { tile.setSize(QSizeF(151.37, 219.6)); }},
      {"another row", [&] { tile.setRow(1); }},
      {"whole size", [&] { tile.setSize(QSizeF(160, 230)); }},
  };
  tile.setSize(QSizeF(180, 240));
  for (const auto& step : steps) {
    step.apply();
    ASSERT_TRUE(testing::waitForFrame(&window)) << step.change;
    const QImage shown = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    EXPECT_LE(largestDifference(paintedOnWhite(tile), shown, QPoint(17, 23)), 1) << step.change;
  }
}

}  // namespace
}  // namespace oklavo
