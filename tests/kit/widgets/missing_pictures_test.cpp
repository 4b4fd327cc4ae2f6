// The render tests' check for pictures that did not load: a shipped icon
// loads, one that is not shipped is named.

#include <gtest/gtest.h>

#include "tests/support/qml_warning_gate.h"
#include "tests/support/qml_window.h"
#include "tests/support/shown_texts.h"

namespace oklavo {
namespace {

TEST(MissingPictures, AnAssetThatIsNotShippedIsNamedAndAShippedOneIsNot) {
  // The picture that is not shipped would fail the test on its own warning.
  testing::QmlWarningGate::Expected notShipped(QStringLiteral("Failed to get image from provider"));
  testing::QmlSnippetWindow window(
      "import QtQuick\nimport Oklavo.Kit\n"
      "Column {\n"
      "  SvgIcon { objectName: \"shipped\"; width: 16; height: 16; asset: \"assets/icons/ic_search.svg\" }\n"
      "  SvgIcon { objectName: \"gone\"; width: 16; height: 16; asset: \"assets/icons/ic_not_shipped.svg\" }\n"
      "}\n",
      QSize(100, 100), QStringLiteral("qrc:/missing_pictures_test.qml"));
  ASSERT_TRUE(window.exposed()) << window.error().toStdString();
  ASSERT_TRUE(window.root()) << window.error().toStdString();
  window.frame();
  const QStringList missing = testing::missingPictures(window.root());
  ASSERT_EQ(missing.size(), 1) << missing.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(missing.front(), window.find("gone")->property("source").toUrl().toString());
}

}  // namespace
}  // namespace oklavo
