#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QRadialGradient>
#include <QSize>
#include <algorithm>
#include <cstdlib>

#include "kit/widgets/qml_registration.h"
#include "tests/support/screenshot.h"

namespace oklavo::kit {
namespace {

// The page backdrop as it is meant to look: a radial gradient centred at
// three quarters of the width and height, its radius half the shorter side,
// from the first colour at the centre to the last, padded beyond.
QImage expectedBackdrop(QSize size, const QColor& inner, const QColor& outer) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  const QPointF centre(size.width() * 0.75, size.height() * 0.75);
  QRadialGradient gradient(centre, std::max(1.0, std::min(size.width(), size.height()) / 2.0), centre);
  gradient.setColorAt(0, inner);
  gradient.setColorAt(1, outer);
  painter.fillRect(QRect(QPoint(0, 0), size), gradient);
  return image;
}

// The largest difference of one colour channel between two pictures of one size.
int largestChannelDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return largest;
}

// The backdrop at each screen class, with its own colours and with the
// waiting screen's pair, against the gradient drawn directly.
TEST(GradientContainer, DrawsTheRadialBackdropAtEveryScreenClass) {
  struct Case {
    const char* colors;  // QML value of `colors`, empty for the default
    QColor inner;
    QColor outer;
  };
  const Case cases[] = {
      {"", QColor(0x72, 0x4B, 0xF0), QColor(0x5E, 0x17, 0xE6)},
      {R"(["#7CF785", "#10A33C"])", QColor(0x7C, 0xF7, 0x85), QColor(0x10, 0xA3, 0x3C)},
      {R"(["#336699"])", QColor(0x33, 0x66, 0x99), QColor(0x33, 0x66, 0x99)},
  };
  const QSize sizes[] = {{400, 800}, {1024, 768}, {1280, 800}};
  for (const Case& c : cases) {
    for (const QSize& size : sizes) {
      const QString name = QStringLiteral("gradient_container_%1x%2").arg(size.width()).arg(size.height());
      testing::ScreenshotOptions options;
      options.size = size;
      options.prepareEngine = [](QQmlEngine& engine) { registerKitQmlTypes(engine); };
      QByteArray qml = "import QtQuick\nimport Oklavo.Kit\nGradientContainer {";
      if (*c.colors) qml += QByteArray(" colors: ") + c.colors;
      qml += " }\n";
      const testing::Screenshot shot = testing::renderQml(qml, name, options);
      ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
      const QImage drawn = shot.image.convertToFormat(QImage::Format_ARGB32);
      ASSERT_EQ(drawn.size(), size);
      EXPECT_LE(largestChannelDifference(drawn, expectedBackdrop(size, c.inner, c.outer)), 2)
          << c.colors << " at " << name.toStdString() << ": " << shot.path.toStdString();
    }
  }
}

}  // namespace
}  // namespace oklavo::kit
