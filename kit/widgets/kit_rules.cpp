#include "kit/widgets/kit_rules.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <vector>

namespace oklavo::kit {

GradientButtonMetrics gradientGreenButtonMetrics(double windowWidth, double windowHeight) {
  const bool tabletClass = windowWidth > 600 && windowWidth <= 1400;
  if (tabletClass && windowWidth > windowHeight) return {690, 81.2, 22, 16};
  if (windowWidth > 1400) return {598, 75.4, 20, 14};
  if (windowWidth > 600) return {552, 69.6, 18, 12};
  return {320, 48, 14, 10};
}

int decodePixelWidth(double logicalWidth, double devicePixelRatio) {
  return int(std::lround(logicalWidth * devicePixelRatio));
}

double fitFontSize(const QString& text, const QFont& font, double availableWidth, double minSize,
                   double maxSize) {
  // The sizes tried, largest first: maxSize, maxSize - 1, ... down to
  // minSize. Text grows with its size, so they are the sizes that do not fit
  // followed by those that do, and the answer is the first that fits.
  // Measuring a size makes a font engine for it the first time, which is the
  // cost here, so few sizes are measured: the largest, then the size its
  // width scales to, and its neighbour to confirm; a halving search between
  // what is known when the estimate misses.
  std::vector<double> sizes;
  for (double size = maxSize; size >= minSize; size -= 1) sizes.push_back(size);
  if (sizes.empty()) return minSize;
  QFont probe = font;
  const auto widthAt = [&](std::size_t k) {
    probe.setPixelSize(std::max(1, int(std::lround(sizes[k]))));
    return QFontMetricsF(probe).horizontalAdvance(text);
  };
  const double widest = widthAt(0);
  if (widest <= availableWidth) return sizes[0];
  // Known so far: sizes[k] does not fit for k <= tooLarge, fits for
  // k >= fitsFrom (sizes.size() when none is known to).
  std::size_t tooLarge = 0;
  std::size_t fitsFrom = sizes.size();
  const auto fits = [&](std::size_t k) {
    const bool yes = widthAt(k) <= availableWidth;
    (yes ? fitsFrom : tooLarge) = k;
    return yes;
  };
  if (sizes.size() > 1 && widest > 0 && availableWidth > 0) {
    const double scaled = double(std::max(1L, std::lround(sizes[0]))) * availableWidth / widest;
    const double index = std::ceil(sizes[0] - scaled);
    const std::size_t guess = std::clamp<std::size_t>(index > 1 ? std::size_t(index) : 1, 1, sizes.size() - 1);
    if (fits(guess)) {
      if (guess - 1 > tooLarge) fits(guess - 1);
    } else if (guess + 1 < sizes.size()) {
      fits(guess + 1);
    }
  }
  while (fitsFrom - tooLarge > 1) fits(tooLarge + (fitsFrom - tooLarge) / 2);
  return fitsFrom < sizes.size() ? sizes[fitsFrom] : minSize;
}

QString versionLine(ClientType clientType, const QString& version) {
  return clientTypeName(clientType) + QLatin1Char(' ') + version;
}

}  // namespace oklavo::kit
