// Rules of the updater that need no installer run: its paths, the installer
// path check, the wait loop, the order of the update steps and the log file.
#include <gtest/gtest.h>

#include <windows.h>

#include <deque>

#include "host/windows/text_conversion.h"
#include "support/test_support.h"
#include "updater/process_wait.h"
#include "updater/update_sequence.h"
#include "updater/updater_log.h"
#include "updater/updater_paths.h"
#include "updater/updater_texts.h"

namespace oklavo::updater {
namespace {

using wintest::FreshFolder;
using wintest::ReadFile;

// Checks the updater's logic inside the test process, without starting the updater or an
// installer. Path derivation, the installer path check and the log are called directly, the latter
// two with real files in a fresh folder. The wait loop and the update sequence take their outside
// world as a parameter, so FakeProcess supplies a clock that moves only when waited on, and
// ScriptedSteps supplies scripted answers and records every action but logging. Most tests walk a
// table of cases and name the failing one; wide text goes through this helper so that it can be
// printed and compared.
std::string Utf8(const std::wstring& text) { return win::WideToUtf8(text); }

TEST(UpdaterPaths, AreDerivedFromTheProgramFile) {
  struct Case {
    std::wstring program;
    std::wstring install;
  };
  // The install folder is what stands before the last separator, whether that is a backslash or
  // "/". A bare file name has no folder, so its install folder is empty and the other paths then
  // begin with a backslash.
  const Case cases[] = {
      {L"C:\\Program Files\\Oklavo\\oklavo_updater.exe", L"C:\\Program Files\\Oklavo"},
      {L"C:/Oklavo/oklavo_updater.exe", L"C:/Oklavo"},
      {L"D:\\\u015e\u0130\u015eL\u0130 \u00dcr\u00fcn\\oklavo_updater.exe", L"D:\\\u015e\u0130\u015eL\u0130 \u00dcr\u00fcn"},
      {L"oklavo_updater.exe", L""},
  };
  for (const Case& c : cases) {
    const UpdaterPaths paths = UpdaterPaths::FromProgramFile(c.program);
    EXPECT_EQ(paths.installFolder, c.install) << Utf8(c.program);
    // The paths are joined as text and the ".." stays unresolved: for C:/Oklavo the backup is
    // C:/Oklavo\..\oklavo_update_backup, which names a folder beside the install folder.
    EXPECT_EQ(paths.backupFolder, c.install + L"\\..\\oklavo_update_backup");
    EXPECT_EQ(paths.hostProgram, c.install + L"\\Oklavo.exe");
    EXPECT_EQ(paths.logFile, c.install + L"\\oklavo_updater.log");
  }
}

class InstallerPathCheck : public ::testing::Test {
 protected:
  // The check looks at the disk, so the accepted names must exist as files.
  void SetUp() override {
    downloads_ = (FreshFolder(L"installer-path-check") / L"İndirilenler").make_preferred();
    wintest::WriteFile(downloads_ / L"OklavoSetup-1.4.2.exe", "installer");
    wintest::WriteFile(downloads_ / L"OklavoSetup-2.0.0-beta+7.exe", "installer");
    // A folder whose name is a valid installer name, so that it passes the name rule and is
    // refused only for being a folder.
    std::filesystem::create_directories(downloads_ / L"OklavoSetup-9.exe");
    std::filesystem::create_directories(downloads_ / L"alt");
    // A valid installer one level too deep: it exists and is named correctly, so only its place
    // can get it refused.
    wintest::WriteFile(downloads_ / L"alt" / L"OklavoSetup-1.4.2.exe", "installer");
  }
  std::wstring Downloads() const { return downloads_.wstring(); }
  std::filesystem::path downloads_;
};

TEST_F(InstallerPathCheck, AcceptsAnInstallerFileDirectlyInTheDownloadFolder) {
  const std::wstring folder = Downloads();
  struct Case {
    std::wstring installer;
    std::wstring expected;
  };
  // The third case goes down into "alt" and back up. It is accepted because the check resolves
  // ".." first, and the accepted path is the resolved one, not the text that came in.
  const Case cases[] = {
      {folder + L"\\OklavoSetup-1.4.2.exe", folder + L"\\OklavoSetup-1.4.2.exe"},
      {folder + L"\\OklavoSetup-2.0.0-beta+7.exe", folder + L"\\OklavoSetup-2.0.0-beta+7.exe"},
      {folder + L"\\alt\\..\\OklavoSetup-1.4.2.exe", folder + L"\\OklavoSetup-1.4.2.exe"},
  };
  for (const Case& c : cases) {
    // The download folder is passed with a closing backslash here and without one in the refusal
    // test; the check must take both forms.
    const InstallerCheck check = CheckInstallerPath(c.installer, folder + L"\\");
    // This must be an ASSERT: the next check reads through the optional, which is not allowed when
    // it is empty.
    ASSERT_TRUE(check.accepted.has_value()) << Utf8(c.installer) << ": " << check.refusal;
    EXPECT_EQ(check.accepted->path, c.expected);
  }
}

TEST_F(InstallerPathCheck, RefusesEverythingElseWithAReason) {
  const std::wstring folder = Downloads();
  struct Case {
    std::wstring installer;
    std::string reason;
  };
  // Several inputs break more than one rule, so the expected reason also fixes the order of the
  // checks. The file setup.exe does not exist, yet its name is the reason; the 300-character path
  // has a bad name too, yet its length is reported. A network path counts as not absolute.
  const Case cases[] = {
      {L"", "empty path"},
      {folder + L"\\OklavoSetup-1.4.2.exe\" /D=C:\\evil", "path contains a quote"},
      {folder + L"\\Oklavo\"Setup-1.4.2.exe", "path contains a quote"},
      {folder + L"\\OklavoSetup-1.4.2.exe\n", "path contains a control character"},
      {L"OklavoSetup-1.4.2.exe", "not an absolute path"},
      {L"\\\\server\\share\\OklavoSetup-1.4.2.exe", "not an absolute path"},
      {folder + L"\\alt\\OklavoSetup-1.4.2.exe", "not in the download folder"},
      {folder + L"\\..\\OklavoSetup-1.4.2.exe", "not in the download folder"},
      {L"C:\\windows\\system32\\OklavoSetup-1.4.2.exe", "not in the download folder"},
      {folder + L"\\setup.exe", "not an installer file name"},
      {folder + L"\\OklavoSetup-.exe", "not an installer file name"},
      {folder + L"\\OklavoSetup-1 4.exe", "not an installer file name"},
      {folder + L"\\OklavoSetup-1.4.2.exe.bat", "not an installer file name"},
      {folder + L"\\OklavoSetup-3.0.0.exe", "installer not found"},
      {folder + L"\\OklavoSetup-9.exe", "installer is a folder"},
      {folder + L"\\" + std::wstring(300 - folder.size() - 1, L'a'), "path too long"},
  };
  for (const Case& c : cases) {
    const InstallerCheck check = CheckInstallerPath(c.installer, folder);
    EXPECT_FALSE(check.accepted.has_value()) << Utf8(c.installer);
    EXPECT_EQ(check.refusal, c.reason) << Utf8(c.installer);
  }
}

TEST_F(InstallerPathCheck, ComparesTheFolderWithoutRegardToCase) {
  std::wstring upper = Downloads();
  // CharUpperW changes the string in place and keeps its length. The file is still found under the
  // new spelling because Windows file names ignore case, so only the folder comparison is on
  // trial.
  CharUpperW(upper.data());
  const InstallerCheck check = CheckInstallerPath(upper + L"\\OklavoSetup-1.4.2.exe", Downloads());
  EXPECT_TRUE(check.accepted.has_value()) << check.refusal;
}

// A process that ends at a given step of a clock that each step advances.
struct FakeProcess {
  int endsAtStep = -1;  // -1: never
  bool failsAtFirstStep = false;
  std::uint64_t clock = 0;
  int steps = 0;
  int pumps = 0;

  // The three functions capture this, so the FakeProcess must outlive the WaitSource. They are the
  // wait, the message pump and the clock, in that order.
  WaitSource Source() {
    return WaitSource{[this](DWORD ms) -> DWORD {
                        ++steps;
                        // Time passes only here, by the length of the wait asked for, so the test
                        // takes no real time and the step counts are exact.
                        clock += ms;
                        if (failsAtFirstStep) return WAIT_FAILED;
                        // steps is raised before this comparison, so the first wait is step 1, and
                        // -1 never matches.
                        return steps == endsAtStep ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
                      },
                      [this] { ++pumps; }, [this] { return clock; }};
  }
};

TEST(WaitWithLimit, EndsTimesOutOrFailsByStepsOfTheClock) {
  struct Case {
    const char* name;
    int endsAtStep;
    bool fails;
    DWORD limit;
    WaitOutcome outcome;
    int steps;
    int pumps;
  };
  // With steps of 100 and a limit of 1000, ten waits use up the time. The pump runs after each
  // wait that timed out, so ending in step 10 means 9 pumps, and running over means 10. With a
  // limit of 950 the clock stands at 900 after nine waits, still below the limit, so a tenth
  // follows.
  const Case cases[] = {
      {"ends at once", 1, false, 1000, WaitOutcome::kEnded, 1, 0},
      {"ends in the last step", 10, false, 1000, WaitOutcome::kEnded, 10, 9},
      {"runs over the limit", -1, false, 1000, WaitOutcome::kTimedOut, 10, 10},
      {"would end one step late", 11, false, 1000, WaitOutcome::kTimedOut, 10, 10},
      {"limit between steps", -1, false, 950, WaitOutcome::kTimedOut, 10, 10},
      {"the wait fails", -1, true, 1000, WaitOutcome::kFailed, 1, 0},
  };
  for (const Case& c : cases) {
    FakeProcess process;
    process.endsAtStep = c.endsAtStep;
    process.failsAtFirstStep = c.fails;
    EXPECT_EQ(WaitWithLimit(process.Source(), c.limit, 100), c.outcome) << c.name;
    EXPECT_EQ(process.steps, c.steps) << c.name;
    EXPECT_EQ(process.pumps, c.pumps) << c.name;
  }
}

// Records the steps in order; each step's answer comes from the script.
class ScriptedSteps : public UpdateSteps {
 public:
  // The defaults describe an update in which everything works; a case changes only the answers it
  // is about.
  bool writable = true;
  bool backup = true;
  InstallerResult installer = InstallerResult::kInstalled;
  // Restore and launch answer from queues, one entry per call, because a rollback launches twice:
  // {false, true} means that the new version fails to start and the old one then starts.
  std::deque<bool> restores{true};
  std::deque<bool> launches{true};
  std::vector<std::string> trace;

  // Log lines are left out of the trace, so rewording one does not break the order tests.
  void Log(std::string_view) override {}
  void ShowProgressWindow() override { trace.push_back("window"); }
  void SetLabel(const wchar_t* text) override { trace.push_back("label " + Utf8(text)); }
  bool InstallFolderWritable() override {
    trace.push_back("writable?");
    return writable;
  }
  bool BackupInstallDirectory() override {
    trace.push_back("backup");
    return backup;
  }
  InstallerResult RunInstallerAndWait(const std::wstring& path) override {
    trace.push_back("install " + Utf8(path));
    return installer;
  }
  bool RestoreInstallDirectory() override {
    trace.push_back("restore");
    return Next(restores);
  }
  // Unlike what the name suggests, this returns to the caller, and its answer decides whether the
  // sequence goes on to a rollback.
  bool LaunchAppAndExit() override {
    trace.push_back("launch");
    return Next(launches);
  }
  void DeleteBackupDirectoryBestEffort() override { trace.push_back("delete backup"); }
  void ShowMessage(const std::wstring& text) override { trace.push_back("message " + Utf8(text)); }
  void DestroyProgressWindow() override { trace.push_back("close window"); }

 private:
  // A used-up queue answers true, so a script needs entries only up to its last failure.
  static bool Next(std::deque<bool>& answers) {
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

TEST(RunUpdate, TakesTheBackupBackWheneverTheNewVersionIsNotRunning) {
  const std::string backingUp = "label " + Utf8(texts::kBackingUp);
  const std::string installing = "label " + Utf8(texts::kInstalling);
  const std::string restoring = "label " + Utf8(texts::kRestoring);
  const std::string install = "install C:\\Temp\\OklavoSetup-2.0.0.exe";
  // The expected text is built by the same function that the sequence is meant to use, so this
  // test checks when the message appears; its wording is checked in a test of its own.
  const std::string reinstall = "message " + Utf8(ReinstallMessage(L"https://example.test"));
  auto message = [](const wchar_t* text) { return "message " + Utf8(text); };

  struct Case {
    const char* name;
    // Runs on a fresh ScriptedSteps before the update, so no case sees answers or trace entries of
    // another.
    std::function<void(ScriptedSteps&)> script;
    int exitCode;
    std::vector<std::string> trace;
  };
  // Only the first case ends with 0 and deletes the backup. A restore happens only once the
  // installer step has been reached; before that the old version is intact and is just launched
  // again. The message always follows the last launch, since its text depends on whether that
  // launch and the restore worked.
  const Case cases[] = {
      {"installed and started: the backup goes", [](ScriptedSteps&) {}, 0,
       {"window", backingUp, "writable?", "backup", installing, install, "launch", "delete backup",
        "close window"}},
      {"install folder not writable: nothing is touched",
       [](ScriptedSteps& s) { s.writable = false; }, 1,
       {"window", backingUp, "writable?", "launch", message(texts::kPreparationFailed), "close window"}},
      {"backup failed: the old version goes on", [](ScriptedSteps& s) { s.backup = false; }, 1,
       {"window", backingUp, "writable?", "backup", "launch", message(texts::kPreparationFailed),
        "close window"}},
      {"installer exit code not 0", [](ScriptedSteps& s) { s.installer = InstallerResult::kFailed; }, 1,
       {"window", backingUp, "writable?", "backup", installing, install, restoring, "restore", "launch",
        message(texts::kInstallFailed), "close window"}},
      {"installer over the limit", [](ScriptedSteps& s) { s.installer = InstallerResult::kTimedOut; }, 1,
       {"window", backingUp, "writable?", "backup", installing, install, restoring, "restore", "launch",
        message(texts::kInstallFailed), "close window"}},
      {"installer not startable", [](ScriptedSteps& s) { s.installer = InstallerResult::kNotStarted; }, 1,
       {"window", backingUp, "writable?", "backup", installing, install, restoring, "restore", "launch",
        message(texts::kInstallFailed), "close window"}},
      {"installer failed and the restore too: no claim that it was restored",
       [](ScriptedSteps& s) {
         s.installer = InstallerResult::kFailed;
         // Launches keep their default here, so the old program does start; the message still asks
         // for a reinstall, because a failed restore leaves it unknown which files are in place.
         s.restores = {false};
       },
       1,
       {"window", backingUp, "writable?", "backup", installing, install, restoring, "restore", "launch",
        reinstall, "close window"}},
      {"installer failed and the old version does not start",
       [](ScriptedSteps& s) {
         s.installer = InstallerResult::kFailed;
         s.launches = {false};
       },
       1,
       {"window", backingUp, "writable?", "backup", installing, install, restoring, "restore", "launch",
        reinstall, "close window"}},
      {"new version does not start, the old one does", [](ScriptedSteps& s) { s.launches = {false, true}; },
       1,
       {"window", backingUp, "writable?", "backup", installing, install, "launch", restoring, "restore",
        "launch", message(texts::kNewVersionNotStarted), "close window"}},
      {"new version does not start, restore fails",
       [](ScriptedSteps& s) {
         // The second launch succeeds, which isolates the failed restore as the reason for the
         // reinstall message.
         s.launches = {false, true};
         s.restores = {false};
       },
       1,
       {"window", backingUp, "writable?", "backup", installing, install, "launch", restoring, "restore",
        "launch", reinstall, "close window"}},
      {"neither version starts", [](ScriptedSteps& s) { s.launches = {false, false}; }, 1,
       {"window", backingUp, "writable?", "backup", installing, install, "launch", restoring, "restore",
        "launch", reinstall, "close window"}},
  };
  // A check that accepted has the path set and an empty refusal; the refused one in the next test
  // is the reverse.
  const InstallerCheck accepted{AcceptedInstaller{L"C:\\Temp\\OklavoSetup-2.0.0.exe"}, {}};
  for (const Case& c : cases) {
    ScriptedSteps steps;
    c.script(steps);
    EXPECT_EQ(RunUpdate(steps, accepted, L"https://example.test"), c.exitCode) << c.name;
    // The whole trace is compared, so an extra, missing or swapped step fails the case.
    EXPECT_EQ(steps.trace, c.trace) << c.name;
  }
}

TEST(RunUpdate, ARefusedInstallerPathTouchesNothingAndRestartsTheInstalledVersion) {
  ScriptedSteps steps;
  const InstallerCheck refused{std::nullopt, "path contains a quote"};
  EXPECT_EQ(RunUpdate(steps, refused, L"https://example.test"), 1);
  // Neither the progress window nor the write check appears: a refusal is settled before the
  // sequence shows or changes anything, and the installed version is started before the message.
  EXPECT_EQ(steps.trace,
            (std::vector<std::string>{"launch", "message " + Utf8(texts::kInstallerRefused)}));
}

TEST(ReinstallMessage, NamesTheProductSite) {
  EXPECT_EQ(ReinstallMessage(L"https://www.oklavo.app"),
            L"Güncelleme ve geri yükleme başarısız oldu. Lütfen Oklavo'yi https://www.oklavo.app "
            L"adresinden yeniden yükleyin.");
}

TEST(UpdaterLog, AppendsUtf8LinesWithCrLfAndFallsBackWhenTheFileCannotBeOpened) {
  const auto folder = FreshFolder(L"updater-log");
  const auto file = folder / L"Kurulum Şişli" / L"oklavo_updater.log";
  // The log's folder must be made first, since the log does not create folders; the fallback cases
  // below rest on that.
  std::filesystem::create_directories(file.parent_path());
  const auto fallback = folder / L"fallback.log";

  UpdaterLog log(file.wstring(), fallback.wstring());
  log.Write("BackupInstallDirectory: succeeded");
  // The bytes \xc3\x9c and \xc3\xbc are UTF-8 already and must reach the file unchanged.
  log.Write("RunRobocopyAndWait: source=C:\\\xc3\x9cr\xc3\xbcn, dest=x, exit_code=1");
  // The file is read while log still exists, so each Write must have put its line on disk by the
  // time it returns. The second line follows the first, which shows that the file is appended to,
  // not rewritten.
  EXPECT_EQ(ReadFile(file), std::optional<std::string>("BackupInstallDirectory: succeeded\r\n"
                                                       "RunRobocopyAndWait: source=C:\\\xc3\x9cr\xc3\xbcn, "
                                                       "dest=x, exit_code=1\r\n"));
  EXPECT_FALSE(ReadFile(fallback).has_value());

  // The folder "gone" is never created, so the first file cannot be opened and the line goes to
  // the fallback, which holds just this line because the first log never used it.
  UpdaterLog missingFolder((folder / L"gone" / L"oklavo_updater.log").wstring(), fallback.wstring());
  missingFolder.Write("main: no installer path given");
  EXPECT_EQ(ReadFile(fallback), std::optional<std::string>("main: no installer path given\r\n"));

  UpdaterLog nowhere((folder / L"gone" / L"a.log").wstring(), (folder / L"gone" / L"b.log").wstring());
  nowhere.Write("dropped");  // neither opens: nothing happens
}

}  // namespace
}  // namespace oklavo::updater
