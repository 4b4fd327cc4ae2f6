// The tests' clicks land where the next frame draws the item. A Column places
// rows it has just gained only when it is polished, before a frame: until
// then they all stand at its top, the last one over the others, so a click
// sent straight after the rows changed took the last row (a menu's "Çıkış
// Yap" for the row above it). A person taps what is drawn.

#include <gtest/gtest.h>

#include "tests/support/qml_window.h"

namespace oklavo {
namespace {

const QByteArray kRowsQml = R"(
import QtQuick
Item {
    id: page
    property var rows: ["a", "b"]
    property string tapped: ""
    Column {
        objectName: "column"
        y: 40
        width: parent.width
        Repeater {
            model: page.rows
            delegate: Rectangle {
                required property string modelData
                objectName: "row_" + modelData
                width: 200
                height: 48
                MouseArea {
                    anchors.fill: parent
                    onClicked: page.tapped = modelData
                }
            }
        }
    }
}
)";

TEST(ClickOnNewRows, EachRowTakesItsOwnClickRightAfterTheRowsChanged) {
  testing::QmlSnippetWindow window(kRowsQml, QSize(300, 400), QStringLiteral("qrc:/click_on_new_rows.qml"));
  ASSERT_TRUE(window.error().isEmpty()) << window.error().toStdString();
  ASSERT_TRUE(window.frame());
  // Each round rebuilds the rows and clicks at once, with no frame between.
  const char* targets[] = {"a", "b", "c", "d"};
  for (const char* target : targets) {
    window.root()->setProperty("rows", QStringList{"a", "b", "c", "d"});
    window.root()->setProperty("tapped", QString());
    window.root()->setProperty("rows", QStringList{"a", "b", "c", "d", "e"});
    QQuickItem* row = window.find((QByteArray("row_") + target).constData());
    ASSERT_TRUE(row) << target;
    window.click(row);
    EXPECT_EQ(window.root()->property("tapped").toString(), QString::fromLatin1(target));
    // The free function clicks the same way.
    window.root()->setProperty("tapped", QString());
    window.root()->setProperty("rows", QStringList{"a", "b", "c", "d"});
    row = window.find((QByteArray("row_") + target).constData());
    ASSERT_TRUE(row) << target;
    testing::clickOn(row);
    EXPECT_EQ(window.root()->property("tapped").toString(), QString::fromLatin1(target));
  }
  EXPECT_TRUE(window.warnings().isEmpty()) << window.warnings().join('\n').toStdString();
}

}  // namespace
}  // namespace oklavo
