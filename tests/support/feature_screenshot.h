#pragma once
// Screenshot options for the application's own screens: an engine with the
// kit's and the features' QML types.

#include <QQmlEngine>
#include <QSize>

#include "app/composition/feature_modules.h"
#include "kit/widgets/qml_registration.h"
#include "tests/support/screenshot.h"

namespace oklavo::testing {

inline ScreenshotOptions featureScreenshot(QSize size) {
  ScreenshotOptions options;
  options.size = size;
  options.prepareEngine = [](QQmlEngine& engine) {
    registerKitQmlTypes(engine);
    registerFeatureQmlTypes(engine);
  };
  return options;
}

}  // namespace oklavo::testing
