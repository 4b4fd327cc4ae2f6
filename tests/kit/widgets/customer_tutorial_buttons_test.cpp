/*
 * Checks the rules behind the customer and tutorial buttons, first as plain functions and a model,
 * then as QML buttons clicked in a window, and last as screenshots. The state that joins these
 * parts is a SelectedCustomerCubit: the model writes a picked customer into it, and the fixture
 * registers its own instance with the Locator so that a test can watch or set what the buttons
 * show. That registration has to come before the QML is loaded. Dialogs are found by object name,
 * and a closed one counts as gone only after its deferred deletion has run.
 */
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "kit/widgets/customer_tutorial_buttons.h"
#include "kit/widgets/qml_registration.h"
#include "core/config/build_info.h"
#include "core/config/locator.h"
#include "core/customer/selected_customer_cubit.h"
#include "tests/support/async.h"
#include "tests/support/qml_items.h"
#include "tests/support/qml_window.h"
#include "tests/support/screenshot.h"

namespace oklavo::customer_buttons_test {
namespace {

using namespace std::chrono_literals;
using oklavo::testing::awaitTask;
using oklavo::testing::waitUntil;

// A single word keeps at most six letters and gets dots even when nothing was cut; with more words
// the first two keep at most three each and the rest are dropped. So "Yapı Market Ltd" gives
// "Yap... Mar...". Blank input comes back unchanged, spaces included.
TEST(CustomerButtonRules, AbbreviatedNames) {
  struct Case {
    const char* name;
    const char* shown;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", "   "},
      {"Ege", "Ege..."},
      {"Kırtasiye", "Kırtas..."},
      {"Ahmet", "Ahmet..."},
      {"Yapı Market Ltd", "Yap... Mar..."},
      {"Su Et", "Su... Et..."},
      {"  Su    Et  ", "Su... Et..."},
      {"Şükrü Öztürk", "Şük... Özt..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lengths count characters, not UTF-8 bytes: "Şük" is three letters but five bytes, hence
    // the conversion before comparing.
    EXPECT_EQ(abbreviatedCustomerName(QString::fromUtf8(c.name)), QString::fromUtf8(c.shown));
  }
}

// An address needs an http or https scheme in any letter case, may have spaces around it, and must
// not point at the example host, which is refused in capitals too.
TEST(CustomerButtonRules, TutorialVideoAddresses) {
  struct Case {
    const char* url;
    bool valid;
  };
  const Case cases[] = {
      {"", false},
      {"   ", false},
      {"videos.oklavo.app/tanitim.mp4", false},
      {"https://www.example.com/video.mp4", false},
      {"HTTPS://WWW.EXAMPLE.COM/video.mp4", false},
      {"  HTTPS://Videos.Oklavo.App/Tanitim.mp4  ", true},
      {"http://127.0.0.1:8080/v.mp4", true},
      {"ftp://videos.oklavo.app/v.mp4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(isValidTutorialVideoUrl(QString::fromUtf8(c.url)), c.valid);
  }
  // A refused address falls back to the one built into the app, while a usable one is returned
  // trimmed. The last check makes sure that the fallback is not empty.
  EXPECT_EQ(tutorialVideoUrlFor(QStringLiteral("https://www.example.com/x")), build_info::tutorialVideoUrl());
  EXPECT_EQ(tutorialVideoUrlFor(QStringLiteral(" https://videos.oklavo.app/a.mp4 ")),
            QStringLiteral("https://videos.oklavo.app/a.mp4"));
  EXPECT_FALSE(build_info::tutorialVideoUrl().isEmpty());
}

TEST(CustomerButtonRules, PickedCustomerBecomesTheSalesCustomer) {
  auto selected = std::make_shared<SelectedCustomerCubit>();
  AddCustomerButtonModel model(selected);
  EXPECT_FALSE(model.hasCustomer());
  EXPECT_EQ(model.label(), QString());
  // Closed without a customer: nothing changes.
  model.customerPicked(QVariant());
  // A value that is not a map is ignored just like an invalid one.
  model.customerPicked(QVariant(QStringLiteral("nonsense")));
  EXPECT_FALSE(model.hasCustomer());

  model.customerPicked(QVariantMap{{QStringLiteral("id"), QStringLiteral("c-7")},
                                   {QStringLiteral("name"), QStringLiteral("Yapı Market Ltd")},
                                   {QStringLiteral("taxInfo"), QVariantMap{{QStringLiteral("number"), QStringLiteral("1234567890")}}}});
  // Fatal on purpose, because the next line dereferences the optional.
  ASSERT_TRUE(selected->state().selectedCustomer);
  EXPECT_EQ(selected->state().selectedCustomer->id, QStringLiteral("c-7"));
  EXPECT_EQ(model.label(), QStringLiteral("Yap... Mar..."));
  // A customer without name shows an empty text.
  selected->selectCustomer(CustomerModel{QStringLiteral("c-8"), std::nullopt, std::nullopt});
  EXPECT_TRUE(model.hasCustomer());
  EXPECT_EQ(model.label(), QString());
  selected->clearCustomer();
  EXPECT_FALSE(model.hasCustomer());
}

// Returns null once a closed dialog is really gone. Without the flush the old item could still be
// found by name, and waiting for it to vanish might time out.
QQuickItem* findItem(QQuickItem* root, const char* name) {
  // Dialogs that closed are deleted later.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return testing::firstNamedItem(root, name);
}

using testing::clickOn;

class ButtonsView : public ::testing::Test {
 protected:
  void SetUp() override {
    awaitTask(Locator::instance().clear());
    // The factory hands out the fixture's own cubit, so the test and the QML buttons share one
    // state. It captures this, so the registration must not outlive the fixture, which is why
    // TearDown clears the Locator again.
    Locator::instance().registerSingleton<SelectedCustomerCubit>([this] { return selected; });
  }
  void TearDown() override { awaitTask(Locator::instance().clear()); }

  // The buttons in an app bar under the keyboard host.
  static std::unique_ptr<testing::QmlSnippetWindow> show() {
    auto view = std::make_unique<testing::QmlSnippetWindow>(R"qml(
import QtQuick
import Oklavo.Kit
KeyboardHost {
    Row {
        x: 10; y: 10; spacing: 8
        AddCustomerIconButton { objectName: "customerButton" }
        OpenTutorialVideoButton { objectName: "helpButton"; videoUrl: "http://127.0.0.1:1/tanitim.mp4" }
    }
}
)qml",
                                                            QSize(390, 700),
                                                            QStringLiteral("qrc:/oklavo/buttons_view.qml"));
    // ASSERT macros need a function that returns void, so this helper only records the failure and
    // the tests check the root again before using it.
    EXPECT_NE(view->root(), nullptr) << view->error().toStdString();
    EXPECT_TRUE(view->exposed());
    return view;
  }

  std::shared_ptr<SelectedCustomerCubit> selected = std::make_shared<SelectedCustomerCubit>();
};

TEST_F(ButtonsView, CustomerButtonOpensThePickerAndShowsWhoItReturned) {
  auto view = show();
  QQuickItem* root = view->root();
  ASSERT_NE(root, nullptr);
  QQuickItem* button = findItem(root, "customerButton");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->width(), 40);
  EXPECT_TRUE(findItem(root, "addCustomerEmpty")->isVisible());

  clickOn(findItem(root, "addCustomerTap"));
  QQuickItem* picker = nullptr;
  // The predicate also stores the item it finds, so picker is set once the wait succeeds.
  ASSERT_TRUE(waitUntil([&] { return (picker = findItem(root, "selectCustomerDialog")) != nullptr; }, 2s));
  EXPECT_TRUE(picker->property("opened").toBool());
  // The picker closes with a customer.
  const QVariant picked = QVariantMap{{QStringLiteral("id"), QStringLiteral("c-1")},
                                      {QStringLiteral("name"), QStringLiteral("Kırtasiye Dünyası")}};
  // Closing the dialog directly with a result stands in for choosing a row. Functions declared in
  // QML take their untyped arguments as QVariant.
  ASSERT_TRUE(QMetaObject::invokeMethod(picker, "close", Q_ARG(QVariant, picked)));
  ASSERT_TRUE(waitUntil([&] { return selected->state().selectedCustomer.has_value(); }, 2s));
  EXPECT_EQ(selected->state().selectedCustomer->id, QStringLiteral("c-1"));
  // Qt Quick finishes pending layout just before it draws, so a frame comes before the new width
  // is read.
  ASSERT_TRUE(view->frame());
  EXPECT_TRUE(findItem(root, "addCustomerChosen")->isVisible());
  EXPECT_EQ(findItem(root, "addCustomerName")->property("text").toString(), QStringLiteral("Kır... Dün..."));
  EXPECT_GE(button->width(), 60);
  EXPECT_LE(button->width(), 90);
  // The first picker has to be gone before the second tap, or the next search by name could return
  // the closed one.
  ASSERT_TRUE(waitUntil([&] { return findItem(root, "selectCustomerDialog") == nullptr; }, 2s));

  // Opened again and left without a customer: the customer stays.
  clickOn(findItem(root, "addCustomerTap"));
  ASSERT_TRUE(waitUntil([&] { return (picker = findItem(root, "selectCustomerDialog")) != nullptr; }, 2s));
  QMetaObject::invokeMethod(picker, "close", Q_ARG(QVariant, QVariant()));
  // No change is expected, so there is nothing to wait for; the events are run and the old
  // customer must still be there.
  testing::drainEvents();
  EXPECT_EQ(selected->state().selectedCustomer->id, QStringLiteral("c-1"));
}

TEST_F(ButtonsView, HelpButtonOpensTheTutorialWithItsVideo) {
  auto view = show();
  QQuickItem* root = view->root();
  ASSERT_NE(root, nullptr);
  clickOn(findItem(root, "helpButton"));
  QQuickItem* tutorial = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (tutorial = findItem(root, "tutorialIntroDialog")) != nullptr; }, 2s));
  EXPECT_TRUE(tutorial->property("opened").toBool());
  EXPECT_EQ(tutorial->property("videoUrl").toString(), QStringLiteral("http://127.0.0.1:1/tanitim.mp4"));
  ASSERT_TRUE(QMetaObject::invokeMethod(tutorial, "close", Q_ARG(QVariant, QVariant())));
  // The dialog reports itself closed at once, while its item disappears only later, hence the
  // separate wait.
  EXPECT_FALSE(tutorial->property("opened").toBool());
  ASSERT_TRUE(waitUntil([&] { return findItem(root, "tutorialIntroDialog") == nullptr; }, 2s));
}

TEST_F(ButtonsView, Screenshots) {
  const QByteArray qml = R"qml(
import QtQuick
import Oklavo.Kit
Rectangle {
    color: "#FFFFFF"
    Column {
        x: 16; y: 16; spacing: 12
        Row {
            spacing: 8
            AddCustomerIconButton {}
            OpenTutorialVideoButton {}
            ReceiptButton {}
        }
    }
}
)qml";
  for (const auto& [size, suffix] : {std::pair{QSize(390, 140), QStringLiteral("phone")},
                                     std::pair{QSize(1024, 140), QStringLiteral("tablet")}}) {
    // Gives two pictures per size, such as customer_tutorial_buttons_phone and
    // customer_tutorial_buttons_chosen_phone.
    for (const bool chosen : {false, true}) {
      if (chosen) {
        selected->selectCustomer(CustomerModel{QStringLiteral("c-2"), QStringLiteral("Yapı Market Ltd"), std::nullopt});
      } else {
        // Needed for the second size, as the first one ended with a customer chosen.
        selected->clearCustomer();
      }
      testing::ScreenshotOptions options;
      options.size = size;
      options.prepareEngine = [](QQmlEngine& engine) { registerKitQmlTypes(engine); };
      const QString name = QStringLiteral("customer_tutorial_buttons_") + (chosen ? QStringLiteral("chosen_") : QString()) + suffix;
      const testing::Screenshot shot = testing::renderQml(qml, name, options);
      ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    }
  }
}

}  // namespace
}  // namespace oklavo::customer_buttons_test
