#include "core/utils/qr_code.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRectF>

namespace oklavo {
namespace {

// Reads the error-correction level back from the format bits next to the
// top-left finder pattern (row 8, columns 0-5, 7, 8; then rows 7, 5-0 of
// column 8), after removing the fixed mask 101010000010010.
int decodedLevelBits(const QrCode& qr) {
  int bits = 0;
  const auto take = [&](int row, int column) { bits = (bits << 1) | (qr.isDark(row, column) ? 1 : 0); };
  for (int c = 0; c <= 5; ++c) take(8, c);
  take(8, 7);
  take(8, 8);
  take(7, 8);
  for (int r = 5; r >= 0; --r) take(r, 8);
  return ((bits ^ 0x5412) >> 13) & 0x3;
}

bool hasFinderPattern(const QrCode& qr, int top, int left) {
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 7; ++c) {
      const bool ring = r == 0 || r == 6 || c == 0 || c == 6;
      const bool core = r >= 2 && r <= 4 && c >= 2 && c <= 4;
      if (qr.isDark(top + r, left + c) != (ring || core)) return false;
    }
  }
  return true;
}

TEST(QrCodeTest, MatrixOfAKnownTextHasTheStandardStructure) {
  const auto qr = QrCode::encode(QStringLiteral("https://oklavo.example/f/123"), QrErrorCorrection::M);
  ASSERT_TRUE(qr.has_value());
  // 28 bytes at level M need version 3: 29 modules per side.
  EXPECT_EQ(qr->size(), 29);
  const int n = qr->size();
  EXPECT_TRUE(hasFinderPattern(*qr, 0, 0));
  EXPECT_TRUE(hasFinderPattern(*qr, 0, n - 7));
  EXPECT_TRUE(hasFinderPattern(*qr, n - 7, 0));
  for (int i = 8; i < n - 8; ++i) {
    EXPECT_EQ(qr->isDark(6, i), i % 2 == 0) << "timing row " << i;
    EXPECT_EQ(qr->isDark(i, 6), i % 2 == 0) << "timing column " << i;
  }
  EXPECT_TRUE(qr->isDark(n - 8, 8));  // the always-dark module
  EXPECT_FALSE(qr->isDark(-1, 0));
  EXPECT_FALSE(qr->isDark(0, n));
}

TEST(QrCodeTest, LevelAndCapacityFollowTheStandard) {
  struct Case {
    QrErrorCorrection level;
    int bits;  // L 01, M 00, Q 11, H 10
  };
  for (const Case& c : {Case{QrErrorCorrection::L, 1}, Case{QrErrorCorrection::M, 0}, Case{QrErrorCorrection::Q, 3},
                        Case{QrErrorCorrection::H, 2}}) {
    const auto qr = QrCode::encode(QStringLiteral("FIS-2025-000123"), c.level);
    ASSERT_TRUE(qr.has_value());
    EXPECT_EQ(decodedLevelBits(*qr), c.bits);
  }
  // Version 1 at level L holds 17 bytes; one more needs version 2.
  EXPECT_EQ(QrCode::encode(QString(17, QLatin1Char('a')), QrErrorCorrection::L)->size(), 21);
  EXPECT_EQ(QrCode::encode(QString(18, QLatin1Char('a')), QrErrorCorrection::L)->size(), 25);
  // Turkish letters count as their UTF-8 bytes: 9 × "ş" are 18 bytes.
  EXPECT_EQ(QrCode::encode(QString(9, QChar(u'ş')), QrErrorCorrection::L)->size(), 25);
  // Beyond version 40 there is no code.
  EXPECT_FALSE(QrCode::encode(QString(3000, QLatin1Char('a')), QrErrorCorrection::H).has_value());
}

TEST(QrCodeTest, EqualTextsGiveEqualCodesAndNoRepaint) {
  const auto a = QrCode::encode(QStringLiteral("abc"), QrErrorCorrection::M);
  const auto b = QrCode::encode(QStringLiteral("abc"), QrErrorCorrection::M);
  const auto c = QrCode::encode(QStringLiteral("abd"), QrErrorCorrection::M);
  EXPECT_EQ(*a, *b);
  EXPECT_FALSE(QrPainter(*b).shouldRepaint(QrPainter(*a)));
  EXPECT_TRUE(QrPainter(*c).shouldRepaint(QrPainter(*a)));
}

TEST(QrPainterTest, ModulesAreSeamlessSquaresOnWhite) {
  EXPECT_EQ(QrPainter::moduleRect(2, 3, 21, 210), QRectF(30, 20, 10.5, 10.5));

  const auto qr = QrCode::encode(QStringLiteral("oklavo"), QrErrorCorrection::L);
  ASSERT_TRUE(qr.has_value());
  const int n = qr->size();
  const int scale = 4;
  QImage image(n * scale, n * scale, QImage::Format_RGB32);
  image.fill(Qt::red);
  {
    QPainter painter(&image);
    QrPainter(*qr).paint(painter, n * scale);
  }
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      const QColor expected = qr->isDark(r, c) ? Qt::black : Qt::white;
      // The centre of each module carries its colour; nothing stays unpainted.
      ASSERT_EQ(image.pixelColor(c * scale + scale / 2, r * scale + scale / 2), expected) << r << "," << c;
      ASSERT_NE(image.pixelColor(c * scale, r * scale), QColor(Qt::red));
    }
  }
}

}  // namespace
}  // namespace oklavo
