// The user sign-in screen with its drawer open over a loaded sales-point
// identity, rendered offscreen to PNG for a person to look at, at tablet and
// phone size.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QQmlContext>
#include <QQmlEngine>
#include <QJSValue>
#include <QQuickItem>

#include "kit/widgets/qml_registration.h"
#include "feature/point_of_sale_login/service/point_of_sale_service.h"
#include "app/composition/feature_modules.h"
#include "tests/feature/login/view/sign_in_view_fixture.h"
#include "tests/support/feature_screenshot.h"
#include "tests/support/screenshot.h"

namespace oklavo {
namespace {

using sim::ScriptedReply;
using sim::SimResponse;

// A full identity, with a sales-point name too long for one line at size 17.
SimResponse identityReply() {
  Json result = Json::object();
  result["customerNumber"] = "MN-100245";
  result["salesPointName"] = "Oklavo Demo Market Kadıköy Moda Caddesi Şubesi";
  result["id"] = "7c1e4f0a-5b2d-4e8a-9f3c-2d6b8a1e0001";
  result["salesPointId"] = "4827153";
  result["companyName"] = "Oklavo Demo Gıda Ticaret Ltd. Şti.";
  Json body = Json::object();
  body["result"] = std::move(result);
  body["meta"] = Json{{"statusCode", 200}, {"messages", Json::array()}};
  return SimResponse::json(200, body);
}

// The items of that name drawn inside `root`, in drawing order.
void collectItems(QQuickItem* root, const QString& name, QList<QQuickItem*>& out) {
  if (root->objectName() == name) out.append(root);
  for (QQuickItem* child : root->childItems()) collectItems(child, name, out);
}

class SignInDrawerRender : public testing::SignInViewTest {
 protected:
  struct Shown {
    QStringList values;
    // The long sales-point name: the font size it got and whether it was cut.
    int nameSize = 0;
    bool nameCut = false;
  };

  // Renders the screen with the drawer open and tells what the rows showed.
  Shown render(const QSize& size, const QString& name) {
    server.script(PointOfSaleService::kIdentityInfoPath, ScriptedReply::respond(identityReply()));
    Shown shown;
    QObject* drawer = nullptr;
    testing::ScreenshotOptions options = testing::featureScreenshot(size);
    options.ready = [&](QQuickItem* root) {
      if (!drawer) {
        drawer = root->findChild<QObject*>(QStringLiteral("signInDrawer"));
        if (drawer) QMetaObject::invokeMethod(drawer, "open");
        return false;
      }
      QObject* model = drawer->property("viewModel").value<QObject*>();
      if (drawer->property("position").toReal() < 1.0 || !model || model->property("loading").toBool()) return false;
      QQuickItem* content = drawer->property("contentItem").value<QQuickItem*>();
      QList<QQuickItem*> values;
      if (content) collectItems(content, QStringLiteral("drawerRowValue"), values);
      if (values.size() != 3) return false;
      shown = {};
      for (QQuickItem* value : values) {
        shown.values.append(value->property("text").toString());
        if (shown.values.size() == 2) {
          shown.nameSize = value->property("fontInfo").value<QJSValue>().property(QStringLiteral("pixelSize")).toInt();
          shown.nameCut = value->property("truncated").toBool();
        }
      }
      return true;
    };
    const auto shot = testing::renderQmlFile(QUrl(QStringLiteral("qrc:/Oklavo/Feature/Login/LoginView.qml")), name, options);
    EXPECT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    EXPECT_EQ(shot.image.size(), size);
    return shown;
  }
};

TEST_F(SignInDrawerRender, TabletAndPhoneWithTheIdentityLoaded) {
  const QStringList expected{QStringLiteral("MN-100245"), QStringLiteral("Oklavo Demo Market Kadıköy Moda Caddesi Şubesi"),
                             QStringLiteral("4827153")};
  for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
    SCOPED_TRACE(size.width());
    const Shown shown =
        render(size, QStringLiteral("sign_in_drawer_%1x%2").arg(size.width()).arg(size.height()));
    EXPECT_EQ(shown.values, expected);
    // Too long for the drawer's width even at the smallest size: shrunk, then cut.
    EXPECT_EQ(shown.nameSize, 12);
    EXPECT_TRUE(shown.nameCut);
  }
  EXPECT_EQ(server.requestsTo(PointOfSaleService::kIdentityInfoPath).size(), 2u);
}

}  // namespace
}  // namespace oklavo
