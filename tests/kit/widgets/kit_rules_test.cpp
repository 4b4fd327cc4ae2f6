/*
 * Checks the kit's rules for sizes, texts, addresses and image data by calling the functions
 * directly, without a window or a server. Several tests are tables of inputs and wanted results,
 * with rows placed on both sides of a limit. Font fitting is also compared with a slow reference
 * that tries one size after another. The icon cache is filled by hand, so its order of eviction
 * can be seen without downloads, and the drawing tests look at the size and colour of images made
 * from small pictures.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/theme/brand_fonts.h"
#include "kit/widgets/kit_rules.h"
#include "kit/widgets/network_svg_icon.h"
#include "kit/widgets/rounded_image_item.h"
#include "kit/widgets/svg_image_provider.h"

namespace oklavo::kit {
namespace {

TEST(GradientGreenButton, SizeFollowsTheWindow) {
  struct Case {
    double w, h;
    GradientButtonMetrics want;
  };
  // The width chooses the class: up to 600 is a phone, 601 to 1400 a tablet, and 1401 upwards a
  // desktop. Within the tablet class the height matters too: 601x500 is landscape and gives a 690
  // wide button, 601x900 is portrait and gives 552. The rows at 600 and 601, and at 1400 and 1401,
  // catch a limit that is off by one.
  const std::vector<Case> cases{
      {1024, 768, {690, 81.2, 22, 16}},   // tablet landscape
      {768, 1024, {552, 69.6, 18, 12}},   // tablet portrait
      {1400, 900, {690, 81.2, 22, 16}},   // upper tablet bound, landscape
      {1401, 900, {598, 75.4, 20, 14}},   // desktop
      {1920, 1080, {598, 75.4, 20, 14}},
      {601, 500, {690, 81.2, 22, 16}},    // lower tablet bound, landscape
      {601, 900, {552, 69.6, 18, 12}},
      {600, 400, {320, 48, 14, 10}},      // phone even in landscape
      {390, 844, {320, 48, 14, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(gradientGreenButtonMetrics(c.w, c.h), c.want);
  }
}

TEST(CachedImage, DecodeWidthIsLogicalWidthTimesPixelRatioRounded) {
  EXPECT_EQ(decodePixelWidth(56, 1.5), 84);
  EXPECT_EQ(decodePixelWidth(56, 1), 56);
  EXPECT_EQ(decodePixelWidth(33, 1.25), 41);  // 41.25
  EXPECT_EQ(decodePixelWidth(35, 1.3), 46);   // 45.5 rounds up
}

TEST(FitFontSize, LargestWholeSizeThatFitsNeverBelowTheMinimum) {
  QFont font(QStringLiteral("Noto Sans"));
  font.setBold(true);
  const QString text = QStringLiteral("ÇĞ");
  auto width = [&](double size) {
    QFont f = font;
    f.setPixelSize(int(size));
    return QFontMetricsF(f).horizontalAdvance(text);
  };
  // The extra 0.1 keeps a tiny difference in measuring from rejecting the size whose own width is
  // being offered.
  EXPECT_DOUBLE_EQ(fitFontSize(text, font, width(40) + 0.1, 20, 40), 40);
  const double fits = fitFontSize(text, font, width(30) + 0.1, 20, 40);
  // Widths are compared and not the number 30, because a neighbouring size may measure the same
  // and then rightly wins. The result must fit, and one size larger must not.
  EXPECT_LE(width(fits), width(30) + 0.1);
  EXPECT_GT(width(fits + 1), width(30) + 0.1);
  // No size fits into one pixel, so the minimum comes back even though the text will overflow.
  EXPECT_DOUBLE_EQ(fitFontSize(text, font, 1, 20, 40), 20);
}

// Every size from the largest down, one at a time, as the fitting was first
// written: what the fewer measurements must give.
double fitFontSizeOneByOne(const QString& text, const QFont& font, double availableWidth, double minSize,
                           double maxSize) {
  QFont probe = font;
  // Steps of one from the top keep the fraction of maxSize: 40.5, 39.5 and so on down to 20.5. For
  // the empty range 40 to 20 the loop never runs, and minSize, here 40, is returned.
  for (double size = maxSize; size >= minSize; size -= 1) {
    // Only the measuring uses a whole size, 40.5 being measured as 41, while the value returned
    // keeps its fraction. The floor of 1 is there because QFont accepts only pixel sizes above
    // zero.
    probe.setPixelSize(std::max(1, int(std::lround(size))));
    if (QFontMetricsF(probe).horizontalAdvance(text) <= availableWidth) return size;
  }
  return minSize;
}

TEST(FitFontSize, SameSizeAsTryingEverySizeFromTheLargest) {
  // Loaded before anything is measured, so that the brand families can be found by name and are
  // not replaced by a fallback.
  BrandFonts::load();
  std::vector<QFont> fonts;
  for (const char* family : {"Manrope", "DM Sans", "Noto Sans"}) {
    QFont font(QString::fromLatin1(family));
    font.setWeight(QFont::Bold);
    fonts.push_back(font);
  }
  // The same family once more without the bold weight, since weight changes the widths.
  fonts.emplace_back(QStringLiteral("DM Sans"));
  // Short codes as the tiles show them, longer labels, and texts that are
  // empty, blank or all wide or narrow letters.
  const QStringList texts{QStringLiteral("ÇĞ"),  QStringLiteral("A"),   QStringLiteral("WM"),
                          QStringLiteral("İIı"), QStringLiteral("il"),  QStringLiteral("7UP"),
                          QStringLiteral("Ödeme Al"), QStringLiteral("Oklavo Demo Market Kadıköy"),
                          QString(),             QStringLiteral("  "),  QStringLiteral("WWWWWWWW")};
  struct Range {
    double minSize, maxSize;
  };
  // The tiles' ranges, the buttons' and labels', fractional ends, one size,
  // and an empty range.
  const std::vector<Range> ranges{{24, 80}, {20, 56}, {12, 16}, {10, 16}, {20.5, 40.5}, {0.3, 6.7}, {30, 30}, {40, 20}};
  for (const QFont& font : fonts) {
    for (const QString& text : texts) {
      for (const Range& range : ranges) {
        // Starts below zero to cover a tile with no room, then moves in small steps up to 40 and
        // larger ones beyond. The empty text measures 0, so in an ordinary range it gets the
        // minimum size at width -1 and the maximum from the next width, 0.7, onwards.
        for (double width = -1; width <= 420; width += width < 40 ? 1.7 : 6.3) {
          SCOPED_TRACE(::testing::Message() << font.family().toStdString() << " '" << text.toStdString() << "' "
                                            << range.minSize << ".." << range.maxSize << " in " << width);
          ASSERT_DOUBLE_EQ(fitFontSize(text, font, width, range.minSize, range.maxSize),
                           fitFontSizeOneByOne(text, font, width, range.minSize, range.maxSize));
        }
      }
    }
  }
}

TEST(VersionSection, ClientTypeThenVersion) {
  EXPECT_EQ(versionLine(ClientType::POS, QStringLiteral("1.0.11")), QStringLiteral("POS 1.0.11"));
  EXPECT_EQ(versionLine(ClientType::ExternalDevice, QStringLiteral("2.3.0")), QStringLiteral("ExternalDevice 2.3.0"));
}

TEST(NetworkSvgIcon, SvgUrlTest) {
  // Only the end of the address counts, in capitals or not. A query or fragment after ".svg"
  // therefore makes the answer false, even though the path itself names an SVG file.
  const std::vector<std::pair<std::optional<QString>, bool>> cases{
      {QStringLiteral("https://cdn.example.test/icons/cat.svg"), true},
      {QStringLiteral("https://cdn.example.test/icons/CAT.SVG"), true},
      {QStringLiteral("https://cdn.example.test/icons/cat.svg?v=2"), false},
      {QStringLiteral("https://cdn.example.test/icons/cat.svg#x"), false},
      {QStringLiteral("https://cdn.example.test/icons/cat.png"), false},
      {QString(), false},
      {std::nullopt, false},
  };
  for (const auto& [url, want] : cases) {
    SCOPED_TRACE(url.value_or(QStringLiteral("<none>")).toStdString());
    EXPECT_EQ(NetworkSvgIconCache::looksLikeSvgUrl(url), want);
  }
}

TEST(NetworkSvgIcon, SvgBodyTest) {
  // The three bytes of the UTF-8 byte order mark, which may stand before the markup.
  const QByteArray bom("\xEF\xBB\xBF");
  // A mark and blanks may come first, and letter case is ignored, but an svg element inside an
  // HTML page does not count. After an XML declaration the svg tag must appear early: 21 bytes of
  // declaration and 520 blanks put it at offset 541, which is too far.
  const std::vector<std::pair<QByteArray, bool>> cases{
      {bom + "\n\r\n\t<?xml version=\"1.0\"?>\n<svg viewBox=\"0 0 1 1\"/>", true},
      {"  <SVG xmlns=\"http://www.w3.org/2000/svg\"></SVG>", true},
      {"<svg/>", true},
      {"<html><body><svg/></body></html>", false},
      {"", false},
      {"<?xml version=\"1.0\"?>" + QByteArray(520, ' ') + "<svg/>", false},  // svg too late
      {"<?xml version=\"1.0\"?><!-- no drawing -->", false},
      {bom, false},
      {"\xEF\xBB<svg/>", false},  // a broken mark is not skipped
  };
  for (const auto& [bytes, want] : cases) {
    SCOPED_TRACE(bytes.left(40).toStdString());
    EXPECT_EQ(NetworkSvgIconCache::isValidSvg(bytes), want);
  }
}

TEST(NetworkSvgIcon, CacheEvictsTheFirstInsertionAtItsLimit) {
  NetworkSvgIconCache cache;
  // Fills the cache exactly to its default limit of 200, with u0 as the oldest entry and u199 as
  // the newest.
  for (int i = 0; i < 200; ++i) cache.rememberInCache(QStringLiteral("u%1").arg(i), QByteArray("<svg/>"));
  EXPECT_EQ(cache.size(), 200);
  cache.rememberInCache(QStringLiteral("u0"), std::nullopt);  // present: keeps its place, evicts nothing
  EXPECT_EQ(cache.size(), 200);
  EXPECT_EQ(cache.urls().first(), QStringLiteral("u0"));
  ASSERT_TRUE(cache.entry(QStringLiteral("u0")));
  EXPECT_FALSE(*cache.entry(QStringLiteral("u0")));  // now a remembered failure
  cache.rememberInCache(QStringLiteral("u200"), QByteArray("<svg/>"));
  EXPECT_EQ(cache.size(), 200);
  // u0 goes although it was written to most recently: the order follows the first insertion, and
  // neither a later update nor a lookup moves an entry back.
  EXPECT_FALSE(cache.entry(QStringLiteral("u0")));
  EXPECT_EQ(cache.urls().first(), QStringLiteral("u1"));
  EXPECT_EQ(cache.urls().last(), QStringLiteral("u200"));
}

TEST(SvgImageProvider, DrawsFittedAndTinted) {
  const QByteArray wide(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
      "<rect x=\"0\" y=\"0\" width=\"40\" height=\"20\" fill=\"#102030\"/></svg>");
  // The 40 by 20 drawing is halved to fit a 20 by 20 square with its proportions kept, giving 20
  // by 10. An invalid QColor means no tint, so the drawing's own colour remains.
  const QImage fitted = SvgImageProvider::render(wide, QSize(20, 20), QColor());
  EXPECT_EQ(fitted.size(), QSize(20, 10));
  EXPECT_EQ(fitted.pixelColor(10, 5).name(), QStringLiteral("#102030"));
  // With an empty size the drawing keeps its own 40 by 20, and a valid colour replaces the one in
  // the file. QColor::name writes its hex digits in lower case.
  const QImage tinted = SvgImageProvider::render(wide, QSize(), QColor(0x4C, 0x13, 0xD8));
  EXPECT_EQ(tinted.size(), QSize(40, 20));
  EXPECT_EQ(tinted.pixelColor(20, 10).name(), QStringLiteral("#4c13d8"));
  EXPECT_TRUE(SvgImageProvider::render("<html/>", QSize(10, 10), QColor()).isNull());

  // The application's own assets are drawable through the provider.
  SvgImageProvider provider;
  QSize size;
  // The source is a complete image address. Cutting it after the third slash removes the scheme
  // and the provider's name and leaves the id, which is what the QML engine passes to
  // requestImage.
  const QString id = SvgImageProvider::assetSource(QStringLiteral("assets/icons/ic_close.svg"), Qt::red)
                         .section(QLatin1Char('/'), 3);
  const QImage close = provider.requestImage(id, &size, QSize(12, 12));
  EXPECT_EQ(size, QSize(12, 12));
  EXPECT_FALSE(close.isNull());
  const QString missing = SvgImageProvider::assetSource(QStringLiteral("assets/icons/nope.svg")).section(QLatin1Char('/'), 3);
  // An asset that does not exist gives a null image and not an empty picture of the requested
  // size.
  EXPECT_TRUE(provider.requestImage(missing, &size, QSize(12, 12)).isNull());
}

TEST(RoundedImage, DecodesAtTheGivenPixelWidth) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("p.png"));
  QImage picture(200, 100, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(file));
  // The height follows from the proportions: 200 by 100 at a width of 84 becomes 84 by 42. A width
  // of 0 asks for no scaling, and a file that is not there gives a null image.
  EXPECT_EQ(RoundedImageItem::decode(file, 84).size(), QSize(84, 42));
  EXPECT_EQ(RoundedImageItem::decode(file, 0).size(), QSize(200, 100));
  EXPECT_TRUE(RoundedImageItem::decode(dir.filePath(QStringLiteral("none.png")), 84).isNull());
}

}  // namespace
}  // namespace oklavo::kit
