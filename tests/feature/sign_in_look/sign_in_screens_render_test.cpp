// Both sign-in screens as a cashier sees them, rendered offscreen to PNG at a
// landscape tablet, a portrait tablet and a phone size, over the registry of
// a till against the simulated back-end on loopback; with the measures of
// the look that a cashier notices.

#include <gtest/gtest.h>

#include "feature/point_of_sale_login/public/linked_till_side.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/composition/feature_modules.h"
#include "kit/keyboard/onscreen_keyboard_field_binding.h"
#include "kit/widgets/kit_rules.h"
#include "kit/widgets/qml_registration.h"
#include "kit/theme/brand_fonts.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sales_point_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/qml_items.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

QQuickItem* named(QQuickItem* root, const char* name) {
  QList<QObject*> found;
  testing::collectNamed(root, QString::fromLatin1(name), found);
  for (QObject* object : found) {
    if (auto* item = qobject_cast<QQuickItem*>(object); item && item->isVisible()) return item;
  }
  return found.isEmpty() ? nullptr : qobject_cast<QQuickItem*>(found.front());
}

QObject* namedObject(QQuickItem* root, const char* name) {
  QList<QObject*> found;
  testing::collectNamed(root, QString::fromLatin1(name), found);
  return found.isEmpty() ? nullptr : found.front();
}

QRectF sceneRect(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

struct ScreenSize {
  QSize size;
  const char* name;
};

const ScreenSize kSignInSizes[] = {{{1024, 768}, "1024x768"}, {{768, 1024}, "768x1024"}, {{390, 844}, "390x844"},
                             {{601, 500}, "601x500"}};

class SignInScreensRender : public testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    BrandFonts::load();
    sim::registerLoginEndpoints(server);
    sim::registerSalesPointEndpoints(server);
  }

  testing::ScreenshotOptions options(QSize size, std::function<bool(QQuickItem*)> ready) {
    testing::ScreenshotOptions out;
    out.size = size;
    out.prepareEngine = [this](QQmlEngine& engine) {
      registerKitQmlTypes(engine);
      registerFeatureQmlTypes(engine);
          };
    out.ready = std::move(ready);
    return out;
  }
};

// The gradient button's size for the window (width capped by the form's column).
QSizeF buttonSizeFor(QSize window) {
  const kit::GradientButtonMetrics m = kit::gradientGreenButtonMetrics(window.width(), window.height());
  return {m.width, m.height};
}

TEST_F(SignInScreensRender, TillSignIn) {
  for (const ScreenSize& screen : kSignInSizes) {
    QRectF button;
    QRectF form;
    QList<QColor> errorColours;
    bool submitted = false;
    const auto shot = testing::renderQmlFile(
        QUrl(QStringLiteral("qrc:/Oklavo/Feature/PointOfSaleLogin/PointOfSaleLoginView.qml")),
        QStringLiteral("till_sign_in_") + QString::fromLatin1(screen.name), options(screen.size, [&](QQuickItem* page) {
          QQuickItem* submit = named(page, "tillSignInButton");
          QObject* model = namedObject(page, "tillSignInViewModel");
          if (!submit || !model) return false;
          // "Giriş Yap" on the empty form: both fields say what is missing.
          if (!submitted) {
            QMetaObject::invokeMethod(model, "selectMethod", Q_ARG(int, 1));
            QMetaObject::invokeMethod(model, "submit");
            submitted = true;
            return false;
          }
          QList<QObject*> errors;
          testing::collectNamed(page, QStringLiteral("errorText"), errors);
          errorColours.clear();
          for (QObject* error : errors) {
            if (qobject_cast<QQuickItem*>(error)->isVisible()) errorColours << error->property("color").value<QColor>();
          }
          if (errorColours.size() < 2) return false;
          // Tablets show the login picture beside the form.
          if (screen.size.width() > 600) {
            QQuickItem* picture = named(page, "tillSignInPicture");
            if (!picture || picture->property("status").toInt() != 1) return false;
          }
          button = sceneRect(submit);
          form = sceneRect(named(page, "tillSignInForm"));
          return true;
        }));
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    // Readable on the purple: the theme's on-error colour.
    for (const QColor& colour : errorColours) EXPECT_EQ(colour, QColor(Qt::white)) << screen.name;
    const QSizeF expected = buttonSizeFor(screen.size);
    EXPECT_DOUBLE_EQ(button.height(), expected.height()) << screen.name;
    EXPECT_DOUBLE_EQ(button.width(), std::min(expected.width(), form.width())) << screen.name;
  }
}

TEST_F(SignInScreensRender, UserSignIn) {
  ASSERT_TRUE(awaitTask(tokens()->setPosToken(sim::SimSessions::of(server).issueTillToken(QStringLiteral("4827153")))));
  for (const ScreenSize& screen : kSignInSizes) {
    const bool phone = screen.size.width() < 601;
    QRectF button;
    QRectF picker;
    double gap = 0;
    bool pickerTextCut = true;
    int pinKeyboard = -1;
    const auto shot = testing::renderQmlFile(
        QUrl(QStringLiteral("qrc:/Oklavo/Feature/Login/LoginView.qml")),
        QStringLiteral("user_sign_in_") + QString::fromLatin1(screen.name), options(screen.size, [&](QQuickItem* page) {
          QQuickItem* submit = named(page, "userSignInButton");
          QObject* model = namedObject(page, "userSignInViewModel");
          if (!submit || !model || model->property("users").toList().size() != 3) return false;
          button = sceneRect(submit);
          picker = sceneRect(named(page, "userPicker"));
          gap = named(page, "pickerPinGap")->height();
          pickerTextCut = named(page, "userDropdownText")->property("truncated").toBool();
          pinKeyboard = named(page, "pinField")->property("keyboardType").toInt();
          return true;
        }));
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    EXPECT_FALSE(pickerTextCut) << screen.name << ": \"Kullanıcı Seç\" is cut";
    const QSizeF expected = buttonSizeFor(screen.size);
    EXPECT_DOUBLE_EQ(button.height(), expected.height()) << screen.name;
    EXPECT_DOUBLE_EQ(button.width(), std::min(expected.width(), picker.width())) << screen.name;
    // Tablet and desktop: 6 % of the height between picker and PIN, and the
    // PIN comes from the keypad, never from an on-screen keyboard.
    if (!phone) {
      EXPECT_DOUBLE_EQ(gap, screen.size.height() * 0.06) << screen.name;
      EXPECT_EQ(pinKeyboard, int(OnscreenKeyboardFieldBinding::NoKeyboard)) << screen.name;
    } else {
      EXPECT_EQ(pinKeyboard, int(OnscreenKeyboardFieldBinding::Number));
    }
  }
}

// Without the linked-till side the screen opens on the password way, and its
// QR way says that pairing is not available here.
TEST_F(SignInScreensRender, TillSignInOpensOnThePasswordWayAndItsQrWaySaysPairingIsUnavailable) {
  Locator::instance().unregister<LinkedTillSide>();
  for (const ScreenSize& screen : {kSignInSizes[0], kSignInSizes[2]}) {
    QString state;
    bool openedOnPassword = false;
    bool fieldsShown = true;
    int step = 0;
    const auto shot = testing::renderQmlFile(
        QUrl(QStringLiteral("qrc:/Oklavo/Feature/PointOfSaleLogin/PointOfSaleLoginView.qml")),
        QStringLiteral("till_sign_in_qr_") + QString::fromLatin1(screen.name), options(screen.size, [&](QQuickItem* page) {
          QObject* model = namedObject(page, "tillSignInViewModel");
          QQuickItem* text = named(page, "slavePairingText");
          QQuickItem* number = named(page, "salesPointNumberField");
          if (!model || !text || !number) return false;
          if (step == 0) {
            if (!number->isVisible()) return false;
            openedOnPassword = !text->isVisible();
            QMetaObject::invokeMethod(model, "selectMethod", Q_ARG(int, 0));
            step = 1;
            return false;
          }
          state = model->property("qrState").toString();
          fieldsShown = number->isVisible();
          return text->isVisible();
        }));
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    EXPECT_TRUE(openedOnPassword);
    EXPECT_EQ(state, QStringLiteral("unavailable"));
    EXPECT_FALSE(fieldsShown);
  }
}

// Too many wrong PINs: the back-end's lock opens its notice under the PIN
// field. The picker and the PIN field stay where the cashier was looking,
// and "Giriş Yap" moves down but stays on the screen.
// (At 601×500 the form with the notice is taller than the screen and
// scrolls, so it is left out here.)
TEST_F(SignInScreensRender, UserSignInLockNoticeOpensUnderThePinAndMovesNothingAboveIt) {
  ASSERT_TRUE(awaitTask(tokens()->setPosToken(sim::SimSessions::of(server).issueTillToken(QStringLiteral("4827153")))));
  for (const ScreenSize& screen : {kSignInSizes[0], kSignInSizes[1], kSignInSizes[2]}) {
    QRectF pickerBefore, pinBefore, pickerAfter, pinAfter, notice, button;
    QString primary;
    int wrongPins = 0;
    QMetaObject::Connection frameCounter;
    int frames = 0;
    int measuredAt = 0;
    const auto shot = testing::renderQmlFile(
        QUrl(QStringLiteral("qrc:/Oklavo/Feature/Login/LoginView.qml")),
        QStringLiteral("user_sign_in_locked_") + QString::fromLatin1(screen.name),
        options(screen.size, [&](QQuickItem* page) {
          QObject* model = namedObject(page, "userSignInViewModel");
          if (!model || model->property("users").toList().size() != 3) return false;
          if (model->property("busy").toBool()) return false;
          if (model->property("rateLimited").toBool()) {
            QQuickItem* shown = named(page, "rateLimitNotice");
            if (!shown || !shown->isVisible() || shown->height() <= 0) return false;
            // Measured once the layout has settled: the same after two
            // more frames were drawn.
            if (!frameCounter) {
              frameCounter = QObject::connect(page->window(), &QQuickWindow::frameSwapped, page, [&] { ++frames; });
            }
            const QRectF picker = sceneRect(named(page, "userPicker"));
            const QRectF pin = sceneRect(named(page, "pinField"));
            const QRectF opened = sceneRect(shown);
            const QRectF submit = sceneRect(named(page, "userSignInButton"));
            if (picker != pickerAfter || pin != pinAfter || opened != notice || submit != button) {
              pickerAfter = picker;
              pinAfter = pin;
              notice = opened;
              button = submit;
              measuredAt = frames;
              page->window()->update();
              return false;
            }
            primary = model->property("rateLimitPrimary").toString();
            // A window whose layout has settled draws no frame of its own.
            if (frames < measuredAt + 2) page->window()->update();
            return frames >= measuredAt + 2;
          }
          if (wrongPins == 0) {
            const QVariant selected = model->property("selectedUser");
            if (!selected.isValid() || selected.isNull()) {
              QMetaObject::invokeMethod(model, "selectUser",
                                        Q_ARG(QVariant, model->property("users").toList().front()));
              return false;
            }
            pickerBefore = sceneRect(named(page, "userPicker"));
            pinBefore = sceneRect(named(page, "pinField"));
          }
          if (wrongPins > sim::SimSessions::kMaxWrongPins + 1) return false;
          model->setProperty("pin", QStringLiteral("0000"));
          QMetaObject::invokeMethod(model, "submit");
          ++wrongPins;
          return false;
        }));
    ASSERT_FALSE(shot.image.isNull()) << screen.name << ": " << shot.error.toStdString();
    EXPECT_FALSE(primary.isEmpty()) << screen.name;
    EXPECT_EQ(pickerAfter, pickerBefore) << screen.name;
    EXPECT_EQ(pinAfter, pinBefore) << screen.name;
    EXPECT_GE(notice.top(), pinAfter.bottom()) << screen.name;
    EXPECT_LE(notice.bottom(), button.top()) << screen.name;
    EXPECT_LE(button.bottom(), screen.size.height()) << screen.name;
  }
}

// The keyboard of the focused field never covers the form's button: the
// form moves up above a keyboard along the bottom.
TEST_F(SignInScreensRender, TillSignInWithTheKeyboardOpen) {
  for (const ScreenSize& screen : {kSignInSizes[0], kSignInSizes[2]}) {
    QRectF button;
    QRectF keyboard;
    QRectF field;
    int step = 0;
    const auto shot = testing::renderQml(
        QByteArrayLiteral("import QtQuick\nimport Oklavo.Kit\n"
                          "KeyboardHost { Loader { anchors.fill: parent; "
                          "source: \"qrc:/Oklavo/Feature/PointOfSaleLogin/PointOfSaleLoginView.qml\" } }\n"),
        QStringLiteral("till_sign_in_keyboard_") + QString::fromLatin1(screen.name),
        options(screen.size, [&](QQuickItem* root) {
          QQuickItem* number = named(root, "salesPointNumberField");
          QQuickItem* submit = named(root, "tillSignInButton");
          if (!number || !submit) return false;
          if (step == 0) {
            QMetaObject::invokeMethod(namedObject(root, "tillSignInViewModel"), "selectMethod", Q_ARG(int, 1));
            step = -1;
            return false;
          }
          if (step == -1) {
            number->forceActiveFocus();
            step = 1;
            return false;
          }
          // The keyboard is made when it first opens.
          QQuickItem* view = named(root, "onscreenKeyboardView");
          if (!view || !view->isVisible()) return false;
          button = sceneRect(submit);
          keyboard = sceneRect(view);
          field = sceneRect(number);
          // The form moves once the keyboard is up; a form that stays under
          // it is measured when the wait runs out.
          return !button.intersects(keyboard) || ++step > 100;
        }));
    ASSERT_FALSE(shot.image.isNull()) << screen.name << ": " << shot.error.toStdString();
    EXPECT_FALSE(button.intersects(keyboard)) << screen.name;
    EXPECT_FALSE(field.intersects(keyboard)) << screen.name;
    EXPECT_GE(field.top(), 0) << screen.name;
  }
}

}  // namespace
}  // namespace oklavo

namespace oklavo {
namespace {

// The splash's word-mark: a fifth of the height on a phone (never wider than
// the screen), its own size wider.
TEST_F(SignInScreensRender, SplashShowsTheWordMark) {
  const ScreenSize sizes[] = {{{400, 800}, "400x800"}, {{1024, 768}, "1024x768"}, {{1280, 800}, "1280x800"}};
  for (const ScreenSize& screen : sizes) {
    QRectF logo;
    QSizeF natural;
    const auto shot = testing::renderQmlFile(
        QUrl(QStringLiteral("qrc:/Oklavo/Feature/Splash/SplashView.qml")),
        QStringLiteral("splash_") + QString::fromLatin1(screen.name), options(screen.size, [&](QQuickItem* page) {
          QQuickItem* image = named(page, "splashLogo");
          if (!image || image->property("status").toInt() != 1) return false;  // ready
          logo = sceneRect(image);
          natural = image->property("sourceSize").toSizeF();
          return true;
        }));
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    EXPECT_EQ(natural, QSizeF(520, 160)) << screen.name;
    EXPECT_NEAR(logo.center().x(), screen.size.width() / 2.0, 1.0) << screen.name;
    if (screen.size.width() <= 600) {
      EXPECT_DOUBLE_EQ(logo.height(), screen.size.height() * 0.2) << screen.name;
      EXPECT_LE(logo.width(), screen.size.width() - 48) << screen.name;
    } else {
      EXPECT_EQ(logo.size(), natural) << screen.name;
    }
  }
}

}  // namespace
}  // namespace oklavo
