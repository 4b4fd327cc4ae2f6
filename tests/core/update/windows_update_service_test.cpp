// The self-update from the manifest to the hand-over, against the simulated
// back-end's update server and a hostile one: what the cashier sees, what is
// downloaded, what is kept on disk and what is started.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <sys/stat.h>

#include "core/http/url_downloader.h"
#include "core/update/update_platform.h"
#include "core/update/windows_update_service.h"
#include "core/utils/unawaited.h"
#include "l10n/update_texts_tr.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/update_endpoints.h"
#include "tests/hostile/hostile_server.h"
#include "tests/support/async.h"
#include "tests/support/signed_installers.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using testing::SigningKit;
using testing::waitUntil;

// Keeps what the service asks to show, in the order of the calls, and answers an offer with
// `accept`. Tests with several rounds assign a new RecordingPresenter to the same object: the
// services hold the shared pointer, and the assignment empties the lists and puts `accept` back to
// true.
class RecordingPresenter : public WindowsUpdatePresenter {
 public:
  struct Offer {
    QString version;
    QString notes;
    bool mandatory = false;
  };
  bool onScreen = true;
  bool accept = true;
  QStringList infoToasts;
  QStringList errorToasts;
  QStringList errors;
  std::vector<Offer> offers;
  // An entry without a value is the indefinite bar; with a value it is the fraction done, 1.0
  // being the whole.
  std::vector<std::pair<std::optional<double>, QString>> progress;
  int progressClosed = 0;

  bool navigatorOnScreen() const override { return onScreen; }
  void showInfoToast(const QString& message) override { infoToasts << message; }
  void showErrorToast(const QString& message) override { errorToasts << message; }
  QCoro::Task<bool> showAvailable(const QString& version, const QString& notes, bool mandatory) override {
    offers.push_back({version, notes, mandatory});
    co_return accept;
  }
  void showProgress(std::optional<double> value, const QString& message) override { progress.emplace_back(value, message); }
  void closeProgress() override { ++progressClosed; }
  void showError(const QString& message) override { errors << message; }
  // progressClosed is left out, as closing puts nothing on the screen.
  bool shownAnything() const {
    return !infoToasts.isEmpty() || !errorToasts.isEmpty() || !errors.isEmpty() || !offers.empty() || !progress.empty();
  }
};

// The system's steps, except that the till is not ended: the exit is noted.
class RecordingPlatform : public UpdatePlatform {
 public:
  explicit RecordingPlatform(std::shared_ptr<UpdatePlatform> real) : real_(std::move(real)) {}
  QString installerFolder() override { return real_->installerFolder(); }
  QString updaterProgram() override { return real_->updaterProgram(); }
  InstallerSignature verifyInstaller(const QString& path) override { return real_->verifyInstaller(path); }
  bool startDetached(const QString& program, const QStringList& arguments, QString* failure) override {
    // Noted before the real start, so a program that fails to start is still found in `started`.
    started.emplace_back(program, arguments);
    return real_->startDetached(program, arguments, failure);
  }
  // Unlike a real exit this returns to its caller, and the test process lives on to look at the
  // results.
  void exitProcess(int code) override { exits.push_back(code); }

  std::vector<std::pair<QString, QStringList>> started;
  std::vector<int> exits;

 private:
  std::shared_ptr<UpdatePlatform> real_;
};

// These two belong together: the installer's name carries the offered version. A new version here
// needs the same change in the name, or offer() and installerPath() look for the wrong file.
constexpr char kOffered[] = "1.1.0";
constexpr char kInstallerName[] = "OklavoSetup-1.1.0.exe";

// A stand-in of the updater program that writes its command line, one
// argument a line, to `record`.
void writeStandInUpdater(const QString& path, const QString& record) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // printf repeats its format for each argument, and the quoted "$@" keeps an argument with spaces
  // on one line. The shell makes the record file before printf writes to it, so a reader can find
  // it empty for a moment.
  file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record.toUtf8() + "\"\n");
  file.close();
  // Without the owner's execute right the system would not start the script.
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  // A missing file reads as empty, so a wait can poll for the record before the updater has made
  // it.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the real service, downloader and system steps against servers in this process. A test puts
// up a manifest and an installer with offer() or by hand, builds the till with makeService(),
// drives it with runCheck(), and then reads the outcome from the presenter, the platform, the
// request counters and the installer folder.
class SelfUpdateFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Checked first, since without a working kit no installer can be signed. A failed ASSERT in
    // SetUp also keeps the test body from running.
    ASSERT_TRUE(kit().ready()) << kit().error().toStdString();
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(server.listen());
    ASSERT_TRUE(hostile.listen());
    updates = sim::registerUpdateEndpoints(server);
    programFolder = dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(programFolder));
    // Named here but not created, unlike the program folder: making it, with its access rights, is
    // left to the code under test.
    installerFolder = dir.filePath(QStringLiteral("data/updates"));
    record = dir.filePath(QStringLiteral("updater-command-line.txt"));
    http::DownloadPolicy policy;
    policy.allowLoopbackHttp = true;  // the test servers have no certificate; every other rule is the program's
    downloader = std::make_shared<http::UrlDownloader>(policy);
  }

  static SigningKit& kit() { return SigningKit::shared(); }

  UpdatePlatformSettings settings() const {
    UpdatePlatformSettings s;
    s.programFolder = programFolder;
    s.installerFolder = installerFolder;
    s.publisher = QString::fromLatin1(testing::kTestPublisher);
    // The test root takes the place of the system's trusted roots, so signatures made under it can
    // be accepted and those under a foreign root cannot.
    s.trustedRootsPem = kit().rootPem();
    return s;
  }

  std::shared_ptr<WindowsUpdateService> makeService(bool policy = true, QString running = QStringLiteral("1.0.11+7")) {
    // A new platform for each service, so `started` and `exits` begin empty and tests with several
    // rounds can check them in each. It also means that `platform` refers to the service made
    // last.
    platform = std::make_shared<RecordingPlatform>(makeSystemUpdatePlatform(settings()));
    WindowsUpdateService::Deps deps;
    deps.presenter = presenter;
    deps.platform = platform;
    deps.downloader = downloader;
    deps.updateHost = server.baseUrl();
    // Captured by value, as the service calls these two after makeService() has returned and its
    // parameters are gone.
    deps.runningVersion = [running] { return running; };
    deps.policyEnabled = [policy] { return policy; };
    return std::make_shared<WindowsUpdateService>(std::move(deps));
  }

  // Offers `installer` from the simulated update server.
  // Offers `installer` from the simulated update server, as its program's
  // --update-version and --update-installer do.
  void offer(const QByteArray& installer, bool mandatory = false) {
    updates->offer(server.baseUrl(), QString::fromLatin1(kOffered), installer, mandatory, QStringLiteral("Hızlı satış"));
    // Makes sure the server filed the installer under the name that installerPath() expects;
    // otherwise later checks for a missing file would pass for the wrong reason.
    ASSERT_TRUE(updates->installers.count(QString::fromLatin1(kInstallerName)));
  }

  QString installerPath() const { return installerFolder + QLatin1Char('/') + QString::fromLatin1(kInstallerName); }
  // Hidden files count too, so a partial download kept under a dotted name would be noticed.
  QStringList filesInInstallerFolder() const { return QDir(installerFolder).entryList(QDir::Files | QDir::Hidden); }

  // Runs a check and the download it starts, until the flow has come to an
  // end (an error, a hand-over or nothing more to do).
  void runCheck(WindowsUpdateService& service, bool silent = false) {
    // The check's task can end while the download it started is still running, so its end is not
    // yet the end of the flow.
    testing::awaitTask(service.checkForUpdate(silent), 20s);
    // Without an accepted offer neither an error nor an exit need follow, and the wait below would
    // use up its 60 seconds.
    if (presenter->offers.empty() || !presenter->accept) return;
    // Looks at the fixture's `platform`, so the service passed in has to be the one made by the
    // latest makeService().
    ASSERT_TRUE(waitUntil([&] { return !presenter->errors.isEmpty() || !platform->exits.empty(); }, 60s));
  }

  // Declared first and so destroyed last: the folder is removed after the servers and the other
  // members are gone.
  QTemporaryDir dir;
  sim::BackendServer server;
  std::shared_ptr<sim::SimUpdates> updates;
  testing::HostileServer hostile;
  std::shared_ptr<http::UrlDownloader> downloader;
  std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
  // Null until the first makeService().
  std::shared_ptr<RecordingPlatform> platform;
  QString programFolder;
  QString installerFolder;
  QString record;
};

TEST_F(SelfUpdateFlow, AnOfferedUpdateIsDownloadedWithProgressAndHandedToTheUpdater) {
  // 900 KB of filler, large enough to arrive in several pieces and give several progress reports.
  const QByteArray installer =
      kit().sign(testing::minimalProgramFile(QByteArray(900 * 1024, 'p')), SigningKit::Signer::publisher);
  ASSERT_FALSE(installer.isEmpty());
  offer(installer);
  writeStandInUpdater(programFolder + QStringLiteral("/oklavo_updater"), record);
  const auto service = makeService();
  runCheck(*service);

  ASSERT_EQ(presenter->offers.size(), 1u);
  EXPECT_EQ(presenter->offers[0].version, QStringLiteral("1.1.0"));
  EXPECT_EQ(presenter->offers[0].notes, QStringLiteral("Hızlı satış"));
  EXPECT_FALSE(presenter->offers[0].mandatory);
  EXPECT_TRUE(presenter->errors.isEmpty()) << presenter->errors.join(QLatin1Char('|')).toStdString();

  // Indefinite first, then fractions that only grow up to the whole, then
  // the installing message without a value.
  ASSERT_GE(presenter->progress.size(), 3u);
  EXPECT_EQ(presenter->progress.front(), std::make_pair(std::optional<double>(), update_texts::downloading()));
  EXPECT_EQ(presenter->progress.back(), std::make_pair(std::optional<double>(), update_texts::installing()));
  std::vector<double> fractions;
  for (const auto& [value, message] : presenter->progress) {
    if (value) fractions.push_back(*value);
  }
  ASSERT_GE(fractions.size(), 2u) << "a 900 KB download reports more than once";
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  // With the order and the last value checked as well, this rules out a bar that jumps straight to
  // full: 1.0, 1.0 would be sorted and end at 1.0 too.
  EXPECT_LT(fractions.front(), 1.0);
  EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

  // The updater got the installer's path as its only argument; the till ends with 0.
  ASSERT_EQ(platform->started.size(), 1u);
  EXPECT_EQ(platform->started[0].first, programFolder + QStringLiteral("/oklavo_updater"));
  // The whole list is compared, so an extra argument fails as much as a wrong path.
  EXPECT_EQ(platform->started[0].second, QStringList{installerPath()});
  EXPECT_EQ(platform->exits, std::vector<int>{0});
  // The stand-in writes its line a moment after it made the file.
  EXPECT_TRUE(waitUntil([&] { return readAll(record) == installerPath().toUtf8() + '\n'; }, 10s)) << readAll(record).toStdString();

  // The installer stays, whole, in a folder no one else may enter.
  EXPECT_EQ(readAll(installerPath()), installer);
  // `struct` is needed, because stat is the name of a function as well as of the type.
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(installerFolder).constData(), &info), 0);
  // The mask drops the file type bits: a folder's mode of 040700 becomes 0700, all rights for the
  // owner and none for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SelfUpdateFlow, ADeclinedOfferDownloadsNothingAndAMandatoryOneSaysSo) {
  offer(kit().sign(testing::minimalProgramFile("x"), SigningKit::Signer::publisher), true);
  // Once declined, runCheck() returns right after the check, as there is no download to wait for.
  presenter->accept = false;
  const auto service = makeService();
  runCheck(*service);
  ASSERT_EQ(presenter->offers.size(), 1u);
  EXPECT_TRUE(presenter->offers[0].mandatory);
  EXPECT_EQ(updates->installerRequests, 0);
  EXPECT_TRUE(presenter->progress.empty());
  // Declining has to end the check, or the next one would be dropped as a second check at the same
  // time.
  EXPECT_FALSE(service->isChecking());
}

TEST_F(SelfUpdateFlow, RefusedDownloadsLeaveNoFileAndStartNothing) {
  // Properly signed, so a refusal below comes from the transfer or the address and not from the
  // signature.
  const QByteArray body = kit().sign(testing::minimalProgramFile(QByteArray(40000, 'b')), SigningKit::Signer::publisher);
  const QByteArray length = QByteArray::number(body.size());
  using Reply = testing::HostileReply;
  struct Case {
    const char* name;
    Reply reply;
    // Replaces the manifest's size when set; otherwise the size is left as manifestFor() gives it.
    std::optional<qint64> manifestSize;
    QString expected;
    QString url;  // the hostile server's "/installer.exe" unless set
  };
  // Announces the full length but carries half the body. closeAfter then ends the connection, so
  // the downloader sees the end at once and need not wait for the missing half.
  Reply shortBody = Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\n", body.left(body.size() / 2));
  shortBody.closeAfter = true;
  // One chunk with the whole body: its size in hexadecimal, the bytes, then the chunk of size 0
  // that ends the reply. The content is complete, but its length is not known in advance.
  Reply chunked = Reply::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                             QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n");
  // The expected text depends on how a transfer goes wrong. With the manifest's size set to the
  // body's size less one, the surplus byte gives downloadFailed(); with one more than the body's
  // size, the missing byte gives downloadIncomplete(). The last case has an empty reply because
  // its address does not point to the hostile server.
  const Case cases[] = {
      {"10 GB announced", Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\n\r\n", body), std::nullopt,
       update_texts::downloadFailed(), {}},
      {"shorter than announced, then closed", shortBody, std::nullopt, update_texts::downloadIncomplete(), {}},
      {"no length announced", chunked, std::nullopt, update_texts::downloadIncomplete(), {}},
      {"more than the manifest's size", Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\n", body),
       qint64(body.size() - 1), update_texts::downloadFailed(), {}},
      {"less than the manifest's size", Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\n", body),
       qint64(body.size() + 1), update_texts::downloadIncomplete(), {}},
      {"redirect to another host",
       Reply::raw("HTTP/1.1 302 Found\r\nLocation: https://elsewhere.invalid/installer.exe\r\nContent-Length: 0\r\n\r\n", {}),
       std::nullopt, update_texts::downloadFailed(), {}},
      {"not found", Reply::raw("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\n", "no!"), std::nullopt,
       update_texts::downloadFailed(), {}},
      {"plain http to another machine", Reply{}, std::nullopt, update_texts::downloadFailed(),
       QStringLiteral("http://updates.example.invalid/installer.exe")},
  };
  writeStandInUpdater(programFolder + QStringLiteral("/oklavo_updater"), record);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *presenter = RecordingPresenter();
    // The script refers to this round's case, so it holds for this round and is replaced at the
    // start of the next.
    hostile.setScript([&](const testing::HostileRequest&) { return c.reply; });
    Json manifest = updates->manifestFor(server.baseUrl(), QString::fromLatin1(kOffered), QStringLiteral("none"));
    // The manifest comes from the honest server while the installer's address leads to the hostile
    // one, so the check succeeds and the trouble begins with the download.
    manifest["url"] = (c.url.isEmpty() ? hostile.baseUrl() + QStringLiteral("/installer.exe") : c.url).toStdString();
    if (c.manifestSize) manifest["size"] = *c.manifestSize;
    updates->manifest = manifest;
    const auto service = makeService();
    runCheck(*service);
    EXPECT_EQ(presenter->errors, QStringList{c.expected});
    // At least once: the progress dialog must not stay open behind the error, and closing it again
    // does no harm here.
    EXPECT_GE(presenter->progressClosed, 1);
    EXPECT_FALSE(QFileInfo::exists(installerPath()));
    // Goes further than the line above: files under other names, such as a partial download, must
    // be gone as well.
    EXPECT_TRUE(filesInInstallerFolder().isEmpty()) << filesInInstallerFolder().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(platform->started.empty());
    EXPECT_TRUE(platform->exits.empty());
  }
  EXPECT_FALSE(QFileInfo::exists(record));
}

TEST_F(SelfUpdateFlow, AnInstallerWithoutThePublishersSignatureIsDeleted) {
  const QByteArray program = testing::minimalProgramFile(QByteArray(20000, 's'));
  QByteArray tampered = kit().sign(program, SigningKit::Signer::publisher);
  // Changes byte 522 (512 + 10) after signing, so the signature in the file belongs to other
  // content.
  tampered[0x200 + 10] = 'T';
  struct Case {
    const char* name;
    QByteArray installer;
  };
  // The last two carry intact signatures. One names another publisher than the settings ask for;
  // the other comes from a root that is not among the trusted ones.
  const Case cases[] = {
      {"not signed", program},
      {"changed after signing", tampered},
      {"signed by another publisher", kit().sign(program, SigningKit::Signer::otherPublisher)},
      {"signed under a foreign root", kit().sign(program, SigningKit::Signer::foreignRoot)},
  };
  writeStandInUpdater(programFolder + QStringLiteral("/oklavo_updater"), record);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // If signing gave nothing, the download would be refused for being empty and the signature
    // would not be tested.
    ASSERT_FALSE(c.installer.isEmpty());
    *presenter = RecordingPresenter();
    offer(c.installer);
    const auto service = makeService();
    runCheck(*service);
    EXPECT_EQ(updates->installerRequests > 0, true);
    // The cashier sees the same text as for a download cut short; the signature is not mentioned.
    EXPECT_EQ(presenter->errors, QStringList{update_texts::downloadIncomplete()});
    EXPECT_FALSE(QFileInfo::exists(installerPath()));
    EXPECT_TRUE(platform->started.empty());
    EXPECT_TRUE(platform->exits.empty());
  }
  EXPECT_FALSE(QFileInfo::exists(record));
}

TEST_F(SelfUpdateFlow, WithoutTheUpdaterTheInstallerIsStartedAndAFailedStartKeepsTheTillRunning) {
  offer(kit().sign(testing::minimalProgramFile("x"), SigningKit::Signer::publisher));
  const auto service = makeService();
  runCheck(*service);
  ASSERT_EQ(platform->started.size(), 1u);
  EXPECT_EQ(platform->started[0].first, installerPath());
  // The installer is to run without windows, close the programs that use its files and start them
  // again afterwards, as no updater is there to do it.
  EXPECT_EQ(platform->started[0].second,
            (QStringList{QStringLiteral("/VERYSILENT"), QStringLiteral("/CLOSEAPPLICATIONS"), QStringLiteral("/RESTARTAPPLICATIONS")}));
  // A Windows installer does not start here: the error dialog, no exit.
  EXPECT_EQ(presenter->errors, QStringList{update_texts::downloadFailed()});
  // The exit has to depend on a successful start; ending here would leave the shop with neither
  // the old till nor the new one.
  EXPECT_TRUE(platform->exits.empty());
}

TEST_F(SelfUpdateFlow, AVersionThatIsNotSemanticNamesNoFile) {
  offer(kit().sign(testing::minimalProgramFile("x"), SigningKit::Signer::publisher));
  const auto service = makeService();
  // Two that would climb out of the installer folder if pasted into a path, one with a space at
  // the end, and one with no text.
  for (const char* version : {"../../escape", "1.0.0/../../x", "2.0.0 ", ""}) {
    SCOPED_TRACE(version);
    *presenter = RecordingPresenter();
    EXPECT_EQ(service->installerPath(QString::fromLatin1(version)), QString());
    // Starts from the good manifest on offer and changes the version alone, so the address cannot
    // be the reason for the refusal.
    WindowsUpdateManifest manifest = *WindowsUpdateManifest::fromJson(*updates->manifest);
    manifest.version = QString::fromLatin1(version);
    // Called directly, because checkForUpdate() would stop earlier: it treats such a version as
    // nothing newer and makes no offer.
    testing::awaitTask(service->downloadAndInstall(manifest));
    EXPECT_EQ(presenter->errors, QStringList{update_texts::downloadFailed()});
  }
  // Counted over all rounds: the version is refused before the installer is asked for.
  EXPECT_EQ(updates->installerRequests, 0);
  EXPECT_TRUE(platform->started.empty());
  // Pre-release and build parts are valid in a version, so they go into the file name unchanged.
  EXPECT_EQ(service->installerPath(QStringLiteral("2.0.0-rc.1+7")), installerFolder + QStringLiteral("/OklavoSetup-2.0.0-rc.1+7.exe"));
}

TEST_F(SelfUpdateFlow, ChecksSayWhatTheyFoundOnlyWhenAsked) {
  struct Case {
    const char* name;
    std::optional<Json> manifest;
    bool policy;
    QString running;
    // What a check the user asked for shows; a silent one shows nothing in each of these cases.
    QStringList infoWhenAsked;
    QStringList errorWhenAsked;
  };
  const QString base = server.baseUrl();
  const auto manifestOf = [&](const QString& version) {
    return updates->manifestFor(base, version, QStringLiteral("x.exe"));
  };
  // The broken manifests carry version 9.0.0, far above the running one, so being up to date
  // cannot be what holds the offer back.
  Json withoutUrl = manifestOf(QStringLiteral("9.0.0"));
  withoutUrl.erase("url");
  Json numericVersion = manifestOf(QStringLiteral("9.0.0"));
  numericVersion["version"] = 9;
  // The first case offers 9.0.0 too, so the policy alone stops it. An unreadable version counts as
  // up to date, while an unreadable manifest and a 404 both count as an unreachable server.
  const Case cases[] = {
      {"self-update off here", manifestOf(QStringLiteral("9.0.0")), false, QStringLiteral("1.0.11"),
       {update_texts::notSupported()}, {}},
      {"same version", manifestOf(QStringLiteral("1.0.11")), true, QStringLiteral("1.0.11+3"), {update_texts::upToDate()}, {}},
      {"older version", manifestOf(QStringLiteral("1.0.9")), true, QStringLiteral("1.0.11"), {update_texts::upToDate()}, {}},
      {"pre-release of the running one", manifestOf(QStringLiteral("1.0.11-beta")), true, QStringLiteral("1.0.11"),
       {update_texts::upToDate()}, {}},
      {"version not semantic", manifestOf(QStringLiteral("latest")), true, QStringLiteral("1.0.11"),
       {update_texts::upToDate()}, {}},
      {"manifest without url", withoutUrl, true, QStringLiteral("1.0.11"), {}, {update_texts::serverUnreachable()}},
      {"version as a number", numericVersion, true, QStringLiteral("1.0.11"), {}, {update_texts::serverUnreachable()}},
      {"no release yet (404)", std::nullopt, true, QStringLiteral("1.0.11"), {}, {update_texts::serverUnreachable()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool silent : {false, true}) {
      *presenter = RecordingPresenter();
      updates->manifest = c.manifest;
      // The counter runs on through the rounds, so each round looks at its own increase.
      const int requestsBefore = updates->manifestRequests;
      const auto service = makeService(c.policy, c.running);
      runCheck(*service, silent);
      EXPECT_TRUE(presenter->offers.empty());
      // With the policy off the server is not even asked; otherwise there is exactly one request,
      // silent or not.
      EXPECT_EQ(updates->manifestRequests - requestsBefore, c.policy ? 1 : 0);
      if (silent) {
        EXPECT_FALSE(presenter->shownAnything());
      } else {
        EXPECT_EQ(presenter->infoToasts, c.infoWhenAsked);
        EXPECT_EQ(presenter->errorToasts, c.errorWhenAsked);
      }
      EXPECT_FALSE(service->isChecking());
    }
  }
}

TEST_F(SelfUpdateFlow, OneCheckAtATimeAndTheManifestAddressIsFreshEachTime) {
  offer(kit().sign(testing::minimalProgramFile("x"), SigningKit::Signer::publisher));
  // The server keeps this reply back until release(), which holds the first check in the middle of
  // its request.
  server.script(QStringLiteral("/windows/prod/latest.json"), sim::ScriptedReply::held());
  const auto service = makeService();
  bool firstDone = false;
  // A coroutine lambda finds its captures in the lambda object, so it is kept in a named variable
  // that lasts until the test ends. Called as a temporary, it would resume after the wait with its
  // captures gone.
  auto first = [&]() -> QCoro::Task<void> {
    co_await service->checkForUpdate(false);
    firstDone = true;
  };
  unawaited(first());
  // The request must have reached the server before the second check starts, or the two would not
  // overlap.
  ASSERT_TRUE(waitUntil([&] { return server.heldCount(QStringLiteral("/windows/prod/latest.json")) == 1; }, 10s));
  EXPECT_TRUE(service->isChecking());
  // Returns although the reply is still held: the second call neither waits for the first nor
  // sends a request of its own, as the next line shows.
  testing::awaitTask(service->checkForUpdate(false));  // dropped at once
  EXPECT_EQ(server.heldCount(QStringLiteral("/windows/prod/latest.json")), 1u);
  // Set before the release, since the offer is answered as soon as the manifest arrives. A no
  // keeps the installer's download out of this test.
  presenter->accept = false;
  server.release(QStringLiteral("/windows/prod/latest.json"));
  ASSERT_TRUE(waitUntil([&] { return firstDone; }, 10s));
  EXPECT_EQ(presenter->offers.size(), 1u);
  const auto requests = server.requestsTo(QStringLiteral("/windows/prod/latest.json"));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].queryValue(QStringLiteral("ts")).has_value());
  // Compared up to "ts=" because the value after it changes from one call to the next.
  EXPECT_TRUE(service->manifestUrl().toString().startsWith(server.baseUrl() + QStringLiteral("/windows/prod/latest.json?ts=")));
}

// The till itself, in a child process: after the hand-over it ends with 0.
constexpr char kChildVariable[] = "OKLAVO_SELF_UPDATE_CHILD";

// The parent's half: it serves the manifest and the installer, prepares the folders and starts
// this same test program as the till. A separate process is needed because the real platform's
// exit is used here, and that would end the test run.
TEST(SelfUpdateExit, TheTillEndsWithZeroOnceTheUpdaterIsStarted) {
  SigningKit& kit = SigningKit::shared();
  ASSERT_TRUE(kit.ready()) << kit.error().toStdString();
  QTemporaryDir dir;
  sim::BackendServer server;
  ASSERT_TRUE(server.listen());
  auto updates = sim::registerUpdateEndpoints(server);
  const QByteArray installer = kit.sign(testing::minimalProgramFile(QByteArray(50000, 'e')), SigningKit::Signer::publisher);
  updates->installers[QString::fromLatin1(kInstallerName)] = installer;
  updates->manifest = updates->manifestFor(server.baseUrl(), QString::fromLatin1(kOffered), QString::fromLatin1(kInstallerName));
  const QString program = dir.filePath(QStringLiteral("program"));
  ASSERT_TRUE(QDir().mkpath(program));
  const QString record = dir.filePath(QStringLiteral("record.txt"));
  writeStandInUpdater(program + QStringLiteral("/oklavo_updater"), record);
  // The child has no signing kit of its own to ask; it reads the root certificate from this file.
  QFile root(dir.filePath(QStringLiteral("root.pem")));
  ASSERT_TRUE(root.open(QIODevice::WriteOnly));
  root.write(kit.rootPem());
  // Closed before the child starts, so the whole certificate is on disk when it is read.
  root.close();

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
  env.insert(QStringLiteral("OKLAVO_CHILD_BASE"), server.baseUrl());
  env.insert(QStringLiteral("OKLAVO_CHILD_DIR"), dir.path());
  child.setProcessEnvironment(env);
  // Errors and normal output share one stream, so a single readAll() gives the child's full story
  // when an expectation fails.
  child.setProcessChannelMode(QProcess::MergedChannels);
  // The filter leaves just the child's test. Its DISABLED_ prefix keeps it out of ordinary runs,
  // hence the second flag.
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=SelfUpdateExitChild.*"), QStringLiteral("--gtest_also_run_disabled_tests")});
  ASSERT_TRUE(child.waitForStarted(30000));
  // Polled with waitUntil() and not with a blocking waitForFinished(), because the server the
  // child talks to lives in this process and needs its event loop. 120 seconds is longer than the
  // child's own limit of 60, so a stuck flow ends with the child's code 3 first.
  ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 120s)) << child.readAll().toStdString();
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  // 3 means the flow did not end within a minute, 4 that an error was shown.
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  const QByteArray expected = (dir.filePath(QStringLiteral("data/updates/")) + QString::fromLatin1(kInstallerName)).toUtf8() + '\n';
  // The updater is detached and may still be writing when the child has already ended.
  EXPECT_TRUE(waitUntil([&] { return readAll(record) == expected; }, 10s)) << output.toStdString() << readAll(record).toStdString();
  EXPECT_EQ(readAll(dir.filePath(QStringLiteral("data/updates/")) + QString::fromLatin1(kInstallerName)), installer);
}

TEST(SelfUpdateExitChild, DISABLED_RunsTheUpdateAndTheEventLoopEnds) {
  // Without the parent there is no server and no folder to work with, so a run that merely
  // includes disabled tests skips this one.
  if (qEnvironmentVariableIsEmpty(kChildVariable)) GTEST_SKIP() << "run by SelfUpdateExit only";
  const QString dir = qEnvironmentVariable("OKLAVO_CHILD_DIR");
  QFile rootFile(dir + QStringLiteral("/root.pem"));
  ASSERT_TRUE(rootFile.open(QIODevice::ReadOnly));
  UpdatePlatformSettings settings;
  settings.programFolder = dir + QStringLiteral("/program");
  settings.installerFolder = dir + QStringLiteral("/data/updates");
  settings.publisher = QString::fromLatin1(testing::kTestPublisher);
  settings.trustedRootsPem = rootFile.readAll();
  http::DownloadPolicy policy;
  policy.allowLoopbackHttp = true;
  auto presenter = std::make_shared<RecordingPresenter>();
  WindowsUpdateService::Deps deps;
  deps.presenter = presenter;
  deps.platform = makeSystemUpdatePlatform(settings);  // its own exit
  deps.downloader = std::make_shared<http::UrlDownloader>(policy);
  deps.updateHost = qEnvironmentVariable("OKLAVO_CHILD_BASE");
  deps.runningVersion = [] { return QStringLiteral("1.0.11"); };
  deps.policyEnabled = [] { return true; };
  auto service = std::make_shared<WindowsUpdateService>(std::move(deps));
  // Starts the check once exec() is running, as asking an event loop to end has no effect before
  // it has begun. The lambda holds the service for the start of the check.
  QTimer::singleShot(0, [service] { unawaited(service->checkForUpdate(false)); });
  // Not ended by the flow within a minute: a failure of its own kind.
  QTimer::singleShot(60000, [] { QCoreApplication::exit(3); });
  // Returns the code given to exit(): the one from the hand-over, or 3 from the timer above.
  const int code = QCoreApplication::exec();
  // _Exit() does not write out buffered output, so without this the parent could miss the child's
  // messages.
  std::fflush(stdout);
  // Ends the process with the flow's own code. Returning normally would let the test runner put
  // its own result in its place, and the parent could not tell how the till ended.
  std::_Exit(presenter->errors.isEmpty() ? code : 4);
}

}  // namespace
}  // namespace oklavo
