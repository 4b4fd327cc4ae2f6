// The update screens in a real window, driven by clicks and keys: the offer
// of a new version, the progress dialog with its bar during a real download
// from the simulated update server, the error dialog, and the patch's
// restart prompt.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/http/url_downloader.h"
#include "core/update/update_platform.h"
#include "core/update/windows_update_service.h"
#include "core/utils/unawaited.h"
#include "kit/widgets/update_dialogs.h"
#include "l10n/update_texts_tr.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/update_endpoints.h"
#include "tests/support/qml_window.h"
#include "tests/support/signed_installers.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::SigningKit;
using testing::waitUntil;

// The system's steps, except that the till is not ended: the exit is noted.
class NotingPlatform : public UpdatePlatform {
 public:
  // Folder and program lookups and the signature check go on to the wrapped platform, so
  // installers are really verified in these tests. Only starting a program and ending the process
  // are replaced by notes.
  explicit NotingPlatform(std::shared_ptr<UpdatePlatform> real) : real_(std::move(real)) {}
  QString installerFolder() override { return real_->installerFolder(); }
  QString updaterProgram() override { return real_->updaterProgram(); }
  InstallerSignature verifyInstaller(const QString& path) override { return real_->verifyInstaller(path); }
  // Reports success without running anything and leaves the error text untouched, so the caller
  // carries on to its exit step.
  bool startDetached(const QString& program, const QStringList& arguments, QString*) override {
    started.emplace_back(program, arguments);
    return true;
  }
  // Returns to its caller, which a real exit would not do. A non-empty exits is the sign the tests
  // wait for that the hand-over is complete.
  void exitProcess(int code) override { exits.push_back(code); }
  std::vector<std::pair<QString, QStringList>> started;
  std::vector<int> exits;

 private:
  std::shared_ptr<UpdatePlatform> real_;
};

// Gives null both for an item that does not exist and for one that is hidden, itself or through a
// parent. One check against nullptr therefore covers a dialog that was destroyed and one that was
// only closed.
QQuickItem* shownItem(testing::QmlSnippetWindow& window, const char* name) {
  QQuickItem* item = testing::firstNamedItem(window.window().contentItem(), name);
  return item && item->isVisible() ? item : nullptr;
}

// An item that is missing or hidden gives an empty text, the same as a shown label without text.
// Comparing with QString() thus means "nothing to read", not "the label exists".
QString textOf(testing::QmlSnippetWindow& window, const char* name) {
  QQuickItem* item = shownItem(window, name);
  return item ? item->property("text").toString() : QString();
}

// A point of the dimmed barrier, away from the dialog's card.
QPoint barrierPoint() { return QPoint(12, 12); }

// Each test gets its own window and its own dialogs, and clicks or keys go to that window. The
// window is declared first, so the dialogs are destroyed before it.
class UpdateScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.exposed());
    window.window().requestActivate();
  }

  // QML warnings collected by the window fail the test here, even when all its own checks passed.
  void TearDown() override { EXPECT_TRUE(window.warnings().isEmpty()) << window.warnings().join('\n').toStdString(); }

  // A page under the on-screen keyboard host, as the till's root has it.
  testing::QmlSnippetWindow window{"import QtQuick\nimport Oklavo.Kit\n"
                                   "Item { KeyboardHost { anchors.fill: parent; Item { objectName: \"page\" } } }\n",
                                   QSize(1024, 768), QStringLiteral("qrc:/update_screens.qml")};
  UpdateDialogs dialogs;
};

// Runs `task` and keeps its result for the test.
template <typename T>
struct Outcome {
  // Stays empty until the task has finished, so has_value() tells an answered dialog from an open
  // one, and a false answer from no answer yet.
  std::optional<T> value;
  // The task is taken by value and so lives in the coroutine's frame. The Outcome itself does not:
  // the result is written through this, so the object has to outlive the task.
  QCoro::Task<void> run(QCoro::Task<T> task) {
    value = co_await std::move(task);
  }
};

TEST_F(UpdateScreens, TheOfferClosesWithTheChoiceAndAMandatoryOneOnlyByUpdating) {
  struct Case {
    const char* name;
    bool mandatory;
    QString notes;
    const char* finalClick;  // the button, or nullptr for a barrier tap
    bool escapeFirst;
    bool expected;
  };
  const Case cases[] = {
      {"update now", false, QStringLiteral("Yeni raporlar"), "updateAvailableNow", false, true},
      {"later", false, QStringLiteral("Yeni raporlar"), "updateAvailableLater", false, false},
      {"tap outside", false, QString(), nullptr, false, false},
      {"mandatory: outside and the back key do nothing", true, QStringLiteral("Zorunlu düzeltme"), "updateAvailableNow", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome<bool> outcome;
    // Not awaited, because the answer comes only from the clicks made further down; waiting here
    // would never end.
    unawaited(outcome.run(dialogs.showAvailable(QStringLiteral("1.4.2"), c.notes, c.mandatory)));
    ASSERT_TRUE(waitUntil([&] { return shownItem(window, "updateAvailableNow") != nullptr; }, 5s));
    // Drawing a frame first puts the buttons in their places before they are clicked.
    ASSERT_TRUE(window.frame());
    EXPECT_EQ(textOf(window, "updateAvailableTitle"), QStringLiteral("Yeni Güncelleme: 1.4.2"));
    EXPECT_EQ(shownItem(window, "updateAvailableMandatory") != nullptr, c.mandatory);
    // The case without notes passes whether the label is hidden or shown empty, as textOf() gives
    // an empty text for both.
    EXPECT_EQ(textOf(window, "updateAvailableReleaseNotes"), c.notes);
    EXPECT_EQ(shownItem(window, "updateAvailableLater") != nullptr, !c.mandatory);
    if (c.mandatory) {
      window.window().grabWindow().save(testing::screenshotDir() + QStringLiteral("/update_offer_mandatory_1024x768.png"));
      window.clickAt(barrierPoint());
      testing::pressKey(&window.window(), Qt::Key_Escape);
      // Handles whatever the tap and the key may have queued. Without it, an empty outcome could
      // merely mean that a close was still on its way.
      testing::drainEvents();
      EXPECT_FALSE(outcome.value);
      EXPECT_NE(shownItem(window, "updateAvailableNow"), nullptr);
    }
    // In the "tap outside" case finalClick is null, so the barrier is tapped, and the answer must
    // be false, the same as for the "later" button.
    if (c.finalClick) {
      window.click(shownItem(window, c.finalClick));
    } else {
      window.clickAt(barrierPoint());
    }
    ASSERT_TRUE(waitUntil([&] { return outcome.value.has_value(); }, 5s));
    EXPECT_EQ(*outcome.value, c.expected);
    // The answer may arrive before the dialog has left the screen. Without this wait the next
    // round could find the old dialog's button and click that.
    ASSERT_TRUE(waitUntil([&] { return shownItem(window, "updateAvailableDialog") == nullptr; }, 5s));
  }
}

TEST_F(UpdateScreens, TheProgressDialogFollowsTheDownloadAndCannotBeClosedByTheCashier) {
  dialogs.showProgress(std::nullopt, update_texts::downloading());
  ASSERT_TRUE(waitUntil([&] { return shownItem(window, "updateProgressBar") != nullptr; }, 5s));
  // The pointer is kept through all later showProgress() calls, so these must update the open
  // dialog and not build a new one.
  QQuickItem* bar = shownItem(window, "updateProgressBar");
  EXPECT_TRUE(bar->property("indeterminate").toBool());
  EXPECT_EQ(textOf(window, "updateProgressMessage"), update_texts::downloading());
  EXPECT_EQ(textOf(window, "updateProgressPercent"), QString());

  // The bar keeps the exact 0.416, while the label shows it rounded: 41.6 becomes "42%".
  dialogs.showProgress(0.416, update_texts::downloading());
  ASSERT_TRUE(window.frame());
  EXPECT_FALSE(bar->property("indeterminate").toBool());
  EXPECT_NEAR(bar->property("position").toDouble(), 0.416, 1e-6);
  EXPECT_EQ(textOf(window, "updateProgressPercent"), QStringLiteral("42%"));
  window.window().grabWindow().save(testing::screenshotDir() + QStringLiteral("/update_progress_42_1024x768.png"));

  window.clickAt(barrierPoint());
  testing::pressKey(&window.window(), Qt::Key_Escape);
  testing::drainEvents();
  EXPECT_NE(shownItem(window, "updateProgressDialog"), nullptr);

  // Going back to no value must make the bar run freely again and not leave it standing at 42%.
  dialogs.showProgress(std::nullopt, update_texts::installing());
  ASSERT_TRUE(window.frame());
  EXPECT_TRUE(bar->property("indeterminate").toBool());
  EXPECT_EQ(textOf(window, "updateProgressMessage"), update_texts::installing());
  dialogs.closeProgress();
  ASSERT_TRUE(waitUntil([&] { return shownItem(window, "updateProgressDialog") == nullptr; }, 5s));
}

TEST_F(UpdateScreens, TheRestartPromptAnswersItsButtonsOnly) {
  // Both buttons are tried. Before each, a tap on the barrier must leave the outcome empty, so
  // closing the prompt always takes a choice.
  for (const bool restart : {false, true}) {
    Outcome<bool> outcome;
    unawaited(outcome.run(dialogs.showRestartPrompt()));
    ASSERT_TRUE(waitUntil([&] { return shownItem(window, "patchRestartNow") != nullptr; }, 5s));
    ASSERT_TRUE(window.frame());
    EXPECT_EQ(textOf(window, "patchRestartTitle"), QStringLiteral("Güncelleme Mevcut"));
    EXPECT_EQ(textOf(window, "patchRestartMessage"), update_texts::patchMessage());
    window.clickAt(barrierPoint());
    testing::drainEvents();
    EXPECT_FALSE(outcome.value);
    window.click(shownItem(window, restart ? "patchRestartNow" : "patchRestartLater"));
    ASSERT_TRUE(waitUntil([&] { return outcome.value.has_value(); }, 5s));
    EXPECT_EQ(*outcome.value, restart);
    ASSERT_TRUE(waitUntil([&] { return shownItem(window, "patchRestartDialog") == nullptr; }, 5s));
  }
}

// The whole road on screen: the offer, "Şimdi Güncelle", the bar while the
// installer comes from the simulated update server, then the hand-over; and
// a bad signature ending in the error dialog, closed with "Tamam".
class UpdateScreensWithServer : public UpdateScreens {
 protected:
  // The server has to listen before its base URL is handed to the service. The service is built
  // last, from the real downloader and signature check, this test's dialogs and a platform that
  // only notes starts and exits.
  void SetUp() override {
    UpdateScreens::SetUp();
    ASSERT_TRUE(SigningKit::shared().ready()) << SigningKit::shared().error().toStdString();
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(server.listen());
    // The endpoints and the test share this object, so what offer() puts into it later is what the
    // server sends.
    updates = sim::registerUpdateEndpoints(server);
    UpdatePlatformSettings settings;
    settings.programFolder = dir.filePath(QStringLiteral("program"));
    settings.installerFolder = dir.filePath(QStringLiteral("updates"));
    settings.publisher = QString::fromLatin1(testing::kTestPublisher);
    // The kit's own root is the trusted one here, which lets a file signed as publisher pass and
    // one signed under foreignRoot be refused.
    settings.trustedRootsPem = SigningKit::shared().rootPem();
    QDir().mkpath(settings.programFolder);
    // An empty file is enough as the updater, since NotingPlatform notes the start and runs
    // nothing.
    QFile updater(settings.programFolder + QStringLiteral("/oklavo_updater"));
    ASSERT_TRUE(updater.open(QIODevice::WriteOnly));
    updater.close();
    platform = std::make_shared<NotingPlatform>(makeSystemUpdatePlatform(settings));
    http::DownloadPolicy policy;
    policy.allowLoopbackHttp = true;  // the simulated server has no certificate here
    WindowsUpdateService::Deps deps;
    // The dialogs are a member of the fixture, so the shared pointer gets a deleter that does
    // nothing; the default one would delete an object it does not own.
    deps.presenter = std::shared_ptr<WindowsUpdatePresenter>(&dialogs, [](WindowsUpdatePresenter*) {});
    deps.platform = platform;
    deps.downloader = std::make_shared<http::UrlDownloader>(policy);
    deps.updateHost = server.baseUrl();
    // Lower than the 2.0.0 that offer() publishes, so the check finds something to offer.
    deps.runningVersion = [] { return QStringLiteral("1.0.11"); };
    deps.policyEnabled = [] { return true; };
    service = std::make_shared<WindowsUpdateService>(std::move(deps));
  }

  // Has to be called before checkForUpdate(). The installer and the manifest use the same file
  // name, which is how the manifest leads to these bytes.
  void offer(const QByteArray& installer) {
    updates->installers[QStringLiteral("OklavoSetup-2.0.0.exe")] = installer;
    updates->manifest = updates->manifestFor(server.baseUrl(), QStringLiteral("2.0.0"), QStringLiteral("OklavoSetup-2.0.0.exe"),
                                             false, QStringLiteral("Masa planı yenilendi."));
  }

  QTemporaryDir dir;
  sim::BackendServer server;
  std::shared_ptr<sim::SimUpdates> updates;
  // Kept under its own type so the tests can read started and exits; the service holds the same
  // object as an UpdatePlatform.
  std::shared_ptr<NotingPlatform> platform;
  std::shared_ptr<WindowsUpdateService> service;
};

TEST_F(UpdateScreensWithServer, UpdateNowShowsTheBarUntilTheHandOver) {
  offer(SigningKit::shared().sign(testing::minimalProgramFile(QByteArray(300 * 1024, 'u')), SigningKit::Signer::publisher));
  const QString installerPath = QStringLiteral("/windows/prod/installers/OklavoSetup-2.0.0.exe");
  // Scripted before the check starts. Otherwise the small file could arrive before the bar without
  // a value has been looked at.
  server.script(installerPath, sim::ScriptedReply::held());
  // Not awaited, as the check goes on only after the test has clicked in the offer.
  unawaited(service->checkForUpdate(false));
  ASSERT_TRUE(waitUntil([&] { return shownItem(window, "updateAvailableNow") != nullptr; }, 10s));
  ASSERT_TRUE(window.frame());
  EXPECT_EQ(textOf(window, "updateAvailableReleaseNotes"), QStringLiteral("Masa planı yenilendi."));
  window.click(shownItem(window, "updateAvailableNow"));

  // The installer is held by the server: the bar runs without a value.
  ASSERT_TRUE(waitUntil([&] { return server.heldCount(installerPath) == 1; }, 10s));
  ASSERT_TRUE(waitUntil([&] { return shownItem(window, "updateProgressBar") != nullptr; }, 5s));
  ASSERT_TRUE(window.frame());
  EXPECT_TRUE(shownItem(window, "updateProgressBar")->property("indeterminate").toBool());
  EXPECT_EQ(textOf(window, "updateProgressMessage"), update_texts::downloading());
  window.window().grabWindow().save(testing::screenshotDir() + QStringLiteral("/update_progress_1024x768.png"));

  // Values while the body comes, then the hand-over.
  std::vector<double> seen;
  // Connected while the server still holds the body, so the first value is not missed. Changes
  // without a value are left out of seen.
  UpdateProgressModel* model = dialogs.progress();
  QObject::connect(model, &UpdateProgressModel::changed, [&] {
    if (model->hasValue()) seen.push_back(model->value());
  });
  server.release(installerPath);
  // The exit comes after the updater's start, so once it is noted, started can be checked as well.
  ASSERT_TRUE(waitUntil([&] { return !platform->exits.empty(); }, 30s));
  EXPECT_FALSE(seen.empty());
  // An EXPECT does not stop the test, so the condition keeps back() from being called on an empty
  // vector. The last value must be 1.0, a complete download.
  EXPECT_DOUBLE_EQ(seen.empty() ? 0.0 : seen.back(), 1.0);
  EXPECT_EQ(textOf(window, "updateProgressMessage"), update_texts::installing());
  ASSERT_EQ(platform->started.size(), 1u);
  // The updater gets one argument, the installer's path in the folder set up as installerFolder,
  // and the process asks to end with code 0.
  EXPECT_EQ(platform->started[0].second, QStringList{dir.filePath(QStringLiteral("updates/OklavoSetup-2.0.0.exe"))});
  EXPECT_EQ(platform->exits, std::vector<int>{0});
}

TEST_F(UpdateScreensWithServer, ABadSignatureEndsInTheErrorDialogAndTheFileIsGone) {
  // The file is properly signed, but its chain ends in a root that is not the trusted one. The
  // download therefore succeeds and the signature check refuses it.
  offer(SigningKit::shared().sign(testing::minimalProgramFile("x"), SigningKit::Signer::foreignRoot));
  unawaited(service->checkForUpdate(false));
  ASSERT_TRUE(waitUntil([&] { return shownItem(window, "updateAvailableNow") != nullptr; }, 10s));
  ASSERT_TRUE(window.frame());
  window.click(shownItem(window, "updateAvailableNow"));
  ASSERT_TRUE(waitUntil([&] { return shownItem(window, "updateErrorOk") != nullptr; }, 20s));
  ASSERT_TRUE(window.frame());
  // The progress dialog must be gone by the time the error is shown, not left behind it.
  EXPECT_EQ(shownItem(window, "updateProgressDialog"), nullptr);
  EXPECT_EQ(textOf(window, "updateErrorTitle"), QStringLiteral("Güncelleme Başarısız"));
  // The cashier reads the general text about an incomplete download; the signature is not
  // mentioned.
  EXPECT_EQ(textOf(window, "updateErrorMessage"), QStringLiteral("İndirme tamamlanamadı, tekrar deneyin."));
  // The refused installer must be deleted from the updates folder, and the empty started list
  // below shows that it was not handed to the updater either.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("updates/OklavoSetup-2.0.0.exe"))));
  EXPECT_TRUE(platform->started.empty());
  window.window().grabWindow().save(testing::screenshotDir() + QStringLiteral("/update_error_1024x768.png"));
  window.click(shownItem(window, "updateErrorOk"));
  ASSERT_TRUE(waitUntil([&] { return shownItem(window, "updateErrorDialog") == nullptr; }, 5s));
}

}  // namespace
}  // namespace oklavo
