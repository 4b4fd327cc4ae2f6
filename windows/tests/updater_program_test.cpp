// The real updater under Wine: an install folder with a fake host program, a
// fake installer in the download folder that follows a plan, and the tests'
// robocopy stand-in. Every case ends with the install folder byte for byte as
// it must be.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "support/test_support.h"

namespace oklavo::wintest {
namespace {

// Runs the updater as a child process and judges it by what it leaves on disk. SetUp builds the
// folders, the old install tree and the installer; Plan then writes the installer's steps beside
// it, which must happen before Update or Start launches the updater. Afterwards the checks read
// the exit code, the install tree, the updater's log, the host's marker file and the file the
// installer leaves when it runs. All of them find their files through the fixture's paths, and
// oldTree_ is the yardstick for every rollback.
const char kLogName[] = "oklavo_updater.log";

// The members are public because some case tables hold lambdas that reach them through an
// UpdaterProgram reference; from a derived test class, protected members could not be reached that
// way.
class UpdaterProgram : public ::testing::Test {
 public:
  // Googletest calls this once before each test body, and tests that loop over cases call it
  // again, so each case starts without the log, markers, backup or plan of the one before.
  void SetUp() override {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Copying char by char into a wide string is right only for ASCII, which test names are.
    // make_preferred turns "/" into backslashes, so the paths put on command lines have the
    // Windows form.
    work_ = FreshFolder(L"updater-" + std::wstring(test.begin(), test.end())).make_preferred();
    install_ = work_ / L"Program Files" / L"Oklavo Şişli Ürün";
    // The backup lies beside the install folder, not in it, so it never shows up in InstallTree.
    backup_ = work_ / L"Program Files" / L"oklavo_update_backup";
    downloads_ = work_ / L"İndirilenler";
    markers_ = work_ / L"markers";
    installer_ = downloads_ / L"OklavoSetup-2.0.0.exe";
    fs::create_directories(markers_);
    fs::create_directories(downloads_);

    // value() throws when a program has not been built, which fails the test here rather than
    // later with a puzzling tree difference. The names and texts outside ASCII check that the
    // backup and restore keep them.
    oldTree_ = {
        {"Oklavo.exe", ReadFile(BuiltProgram(L"fake_host.exe")).value()},
        {"oklavo_updater.exe", ReadFile(BuiltProgram(L"oklavo_updater_under_test.exe")).value()},
        {"version.txt", "1.0.11"},
        {"data/app.dll", "eski kitapl\xc4\xb1k"},
        {"data/assets/texts.json", "{\"v\":1}"},
        {"BEN\xc4\xb0OKU.txt", "eski s\xc3\xbcr\xc3\xbcm"},
    };
    WriteTree(install_, oldTree_);
    fs::copy_file(BuiltProgram(L"fake_installer.exe"), installer_);

    // The variables are set in the test process itself, because child processes inherit its
    // environment. They must be set before the updater starts.
    SetEnvironmentVariableW(L"OKLAVO_TEST_MARKER_DIR", markers_.wstring().c_str());
    // The updater takes installers only from the user's temporary folder.
    SetEnvironmentVariableW(L"TMP", downloads_.wstring().c_str());
    SetEnvironmentVariableW(L"TEMP", downloads_.wstring().c_str());
  }

  // The plan is one step per line after an "install=" line, such as "put=version.txt|2.0.0" or
  // "exit=3". Paths in the steps are relative to the install folder.
  void Plan(const std::vector<std::string>& steps) {
    const std::u8string folder = install_.u8string();
    // u8string yields char8_t, a type of its own since C++20, so the UTF-8 bytes are copied one by
    // one into a plain string.
    std::string plan = "install=" + std::string(folder.begin(), folder.end()) + "\n";
    for (const std::string& step : steps) plan += step + "\n";
    WriteFile(fs::path(installer_.wstring() + L".plan"), plan);
  }

  fs::path Updater() const { return install_ / L"oklavo_updater.exe"; }
  // The arguments are glued straight onto the quoted program path, so they must bring their own
  // leading space; an empty string means no argument at all.
  RunResult Update(const std::wstring& arguments) {
    return RunProgram(Updater(), Quoted(Updater()) + arguments, 60000);
  }
  RunResult Update() { return Update(L" " + Quoted(installer_)); }

  // The updater writes its log into the install folder, so the log is taken out before the tree is
  // compared with one that never had it.
  Tree InstallTree() const {
    Tree tree = ReadTree(install_);
    tree.erase(kLogName);
    return tree;
  }
  // A log that does not exist yet reads as no lines, so a check for a line simply fails instead of
  // throwing.
  std::vector<std::string> Log() const { return Lines(ReadFile(install_ / kLogName).value_or("")); }
  bool Logged(const std::string& line) const { return HasLine(Log(), line); }
  long LoggedStartingWith(const std::string& prefix) const { return CountStartingWith(Log(), prefix); }
  std::string Messages() const {
    std::string messages;
    for (const std::string& line : Log()) {
      // rfind with position 0 matches only at the start of the line, and 12 is the length of
      // "MessageBox: ". The message texts are read from the log, so no dialog has to be found on
      // screen.
      if (line.rfind("MessageBox: ", 0) == 0) messages += line.substr(12) + "\n";
    }
    return messages;
  }
  // Versions of the host started so far, in order.
  std::vector<std::string> HostStarts() const {
    return Lines(ReadFile(markers_ / L"host_started.txt").value_or(""));
  }
  // Waits for the detached host program to have written its marker.
  std::vector<std::string> AwaitHostStarts(size_t count) const {
    // The result of the wait is ignored on purpose: after 10 seconds the lines found so far are
    // returned, and the caller's comparison shows what is missing.
    WaitUntil([&] { return HostStarts().size() >= count; }, 10000);
    return HostStarts();
  }
  // Empty until the installer has run, so it serves both as a signal that the installer started
  // and as proof that it did not. The content is one argument per line.
  std::optional<std::string> InstallerArguments() const {
    return ReadFile(fs::path(installer_.wstring() + L".ran"));
  }

  fs::path work_, install_, backup_, downloads_, markers_, installer_;
  Tree oldTree_;
};

TEST_F(UpdaterProgram, InstallsStartsTheNewVersionAndRemovesTheBackup) {
  Plan({"put=version.txt|2.0.0", "put=data/app.dll|yeni kitapl\xc4\xb1k", "delete=BEN\xc4\xb0OKU.txt",
        "put=yeni.txt|yeni", "exit=0"});
  const RunResult run = Update();
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0u);

  // The expected tree is the old one with the plan's steps applied by hand, so any file the update
  // touched beyond the plan shows up as a difference.
  Tree expected = oldTree_;
  expected["version.txt"] = "2.0.0";
  expected["data/app.dll"] = "yeni kitapl\xc4\xb1k";
  expected.erase("BEN\xc4\xb0OKU.txt");
  expected["yeni.txt"] = "yeni";
  EXPECT_TRUE(SameTree(InstallTree(), expected));
  EXPECT_FALSE(fs::exists(backup_)) << "the backup stays only after a failure";
  EXPECT_EQ(AwaitHostStarts(1), std::vector<std::string>{"2.0.0"});
  EXPECT_EQ(InstallerArguments(), std::optional<std::string>("/VERYSILENT\n/CLOSEAPPLICATIONS\n"));
  EXPECT_TRUE(Logged("BackupInstallDirectory: succeeded"));
  EXPECT_TRUE(Logged("DeleteBackupDirectoryBestEffort: succeeded"));
  EXPECT_EQ(Messages(), "");
}

TEST_F(UpdaterProgram, AFailedInstallerRestoresTheBackupAndRestartsThePreviousVersion) {
  // The installer overwrites one file, deletes one and adds one before it fails. The restore must
  // undo all three, including removing the added file, which a plain copy back would leave behind.
  Plan({"put=version.txt|2.0.0", "delete=data/app.dll", "put=yar\xc4\xb1m.txt|yar\xc4\xb1m", "exit=3"});
  const RunResult run = Update();
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_TRUE(SameTree(InstallTree(), oldTree_));
  EXPECT_EQ(AwaitHostStarts(1), std::vector<std::string>{"1.0.11"});
  EXPECT_TRUE(fs::exists(backup_ / L"version.txt")) << "the backup stays after a failure";
  EXPECT_TRUE(Logged("RunInstallerAndWait: installer failed, exit_code=3"));
  EXPECT_TRUE(Logged("RestoreInstallDirectory: succeeded"));
  EXPECT_EQ(LoggedStartingWith("DeleteBackupDirectoryBestEffort"), 0);
  // The literal is split after \x9f because a hex escape swallows every hex digit that follows,
  // and the next letter, "a", is one.
  EXPECT_EQ(Messages(), "G\xc3\xbcncelleme ba\xc5\x9f" "ar\xc4\xb1s\xc4\xb1z oldu, \xc3\xb6nceki s\xc3\xbcr\xc3\xbcm geri y\xc3\xbckle" "ndi.\n");
}

TEST_F(UpdaterProgram, AnInstallerPastTheLimitIsEndedBeforeTheRestore) {
  Plan({"put=version.txt|2.0.0", "put=yar\xc4\xb1m.txt|yar\xc4\xb1m", "hang=1"});
  // Start is used instead of Update because the test has to act while the updater is still waiting
  // for the installer.
  HANDLE updater = Start(Updater(), Quoted(Updater()) + L" " + Quoted(installer_));
  ASSERT_NE(updater, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return InstallerArguments().has_value(); }, 20000));
  // The progress window cannot be closed while the update runs.
  HWND window = FindWindowW(L"OklavoUpdaterWindow", nullptr);
  ASSERT_NE(window, nullptr);
  // SendMessageW returns only after the window has handled the message, so the check on the next
  // line already sees the outcome.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window));

  RunResult run;
  // These 30 seconds must exceed the time the updater under test gives its installer plus the
  // rollback, or the test stops before the updater ends.
  run.ended = WaitForSingleObject(updater, 30000) == WAIT_OBJECT_0;
  GetExitCodeProcess(updater, &run.exitCode);
  CloseHandle(updater);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_TRUE(SameTree(InstallTree(), oldTree_));
  EXPECT_EQ(AwaitHostStarts(1), std::vector<std::string>{"1.0.11"});
  EXPECT_TRUE(Logged("RunInstallerAndWait: timed out, ending the installer"));
  EXPECT_FALSE(Logged("RunInstallerAndWait: installer did not end"));
  // A running program cannot be deleted: the installer is gone.
  EXPECT_TRUE(DeleteFileW(installer_.wstring().c_str())) << "the installer still runs";
  EXPECT_EQ(Messages(), "G\xc3\xbcncelleme ba\xc5\x9f" "ar\xc4\xb1s\xc4\xb1z oldu, \xc3\xb6nceki s\xc3\xbcr\xc3\xbcm geri y\xc3\xbckle" "ndi.\n");
}

TEST_F(UpdaterProgram, ANewVersionThatDoesNotStartIsRolledBack) {
  struct Case {
    const char* name;
    std::string installerStep;
    std::string attemptLine;
  };
  const Case cases[] = {
      {"host program not runnable", "break_host=1", "LaunchAppAndExit failed, GetLastError="},
      {"host program missing", "delete=Oklavo.exe", "LaunchAppAndExit: exe not found, attempt="},
  };

  for (const Case& c : cases) {
    // The cases share one test and so one folder name; this rebuilds everything, or the second
    // case would count the first one's attempts and host starts.
    SetUp();
    Plan({"put=version.txt|2.0.0", c.installerStep, "exit=0"});
    const RunResult run = Update();
    ASSERT_TRUE(run.ended) << c.name;
    EXPECT_EQ(run.exitCode, 1u) << c.name;
    EXPECT_TRUE(SameTree(InstallTree(), oldTree_)) << c.name;
    // A single "1.0.11" also shows that the new version never got as far as writing its marker.
    EXPECT_EQ(AwaitHostStarts(1), std::vector<std::string>{"1.0.11"}) << c.name;
    // Ten attempts, numbered 1 to 10, then the final line.
    std::vector<int> attempts;
    for (const std::string& line : Log()) {
      if (line.rfind(c.attemptLine, 0) != 0) continue;
      // The number starts 8 characters on, after "attempt=", and runs to the next comma. Without
      // one, find gives npos and substr takes the rest of the line, so "exe not found, attempt=3"
      // yields 3.
      const size_t at = line.find("attempt=") + 8;
      attempts.push_back(std::stoi(line.substr(at, line.find(',', at) - at)));
    }
    EXPECT_EQ(attempts, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << c.name;
    EXPECT_TRUE(Logged("LaunchAppAndExit: all attempts exhausted")) << c.name;
    EXPECT_TRUE(Logged("RestoreInstallDirectory: succeeded")) << c.name;
    EXPECT_TRUE(fs::exists(backup_ / L"version.txt")) << c.name;
    EXPECT_EQ(Messages(), "Yeni s\xc3\xbcr\xc3\xbcm ba\xc5\x9flat\xc4\xb1lamad\xc4\xb1, \xc3\xb6nceki s\xc3\xbcr\xc3\xbcme geri d\xc3\xb6n\xc3\xbcld\xc3\xbc.\n")
        << c.name;
  }
}

TEST_F(UpdaterProgram, RefusesBadInputAndLeavesTheInstalledVersionAsItIs) {
  struct Case {
    const char* name;
    // A function rather than a string, because the paths and files it needs exist only after the
    // case's own SetUp.
    std::function<std::wstring(UpdaterProgram&)> arguments;
    std::string logLine;
    bool hostRestarted;
  };
  const Case cases[] = {
      {"no argument", [](UpdaterProgram&) { return std::wstring(); }, "main: no installer path given",
       false},
      {"missing installer",
       [](UpdaterProgram& t) { return L" " + Quoted(t.downloads_ / L"OklavoSetup-2.0.1.exe"); },
       "main: installer path refused: installer not found", true},
      {"path of 300 characters",
       [](UpdaterProgram& t) {
         const std::wstring folder = t.downloads_.wstring() + L"\\";
         // folder already includes its closing backslash, so the name fills the path to exactly
         // 300 characters: a folder of 60 gets 240 letters. The folder must be shorter than 300.
         return L" \"" + folder + std::wstring(300 - folder.size(), L'a') + L"\"";
       },
       "main: installer path refused: path too long", true},
      {"quote inside the path",
       [](UpdaterProgram& t) { return L" \"" + t.installer_.wstring() + L"\\\" /DIR=C:\\baska\""; },
       "main: installer path refused: path contains a quote", true},
      {"installer outside the download folder",
       [](UpdaterProgram& t) {
         // The copy has the same name and bytes as the accepted installer, so only its folder can
         // be the reason for the refusal.
         const fs::path elsewhere = t.work_ / L"baska" / L"OklavoSetup-2.0.0.exe";
         fs::create_directories(elsewhere.parent_path());
         fs::copy_file(t.installer_, elsewhere);
         return L" " + Quoted(elsewhere);
       },
       "main: installer path refused: not in the download folder", true},
  };
  const std::string refusedMessage =
      "G\xc3\xbcncelleme dosyas\xc4\xb1 ge\xc3\xa7" "ersiz, mevcut s\xc3\xbcr\xc3\xbcm ile devam ediliyor.\n";
  for (const Case& c : cases) {
    SetUp();
    // The plan is there so that a run of installer_ would show: version.txt would become 2.0.0 and
    // the tree comparison would fail.
    Plan({"put=version.txt|2.0.0", "exit=0"});
    const RunResult run = Update(c.arguments(*this));
    ASSERT_TRUE(run.ended) << c.name;
    EXPECT_EQ(run.exitCode, 1u) << c.name;
    EXPECT_TRUE(SameTree(InstallTree(), oldTree_)) << c.name;
    EXPECT_FALSE(fs::exists(backup_)) << c.name;
    EXPECT_FALSE(InstallerArguments().has_value()) << c.name << ": the installer must not run";
    EXPECT_TRUE(Logged(c.logLine)) << c.name;
    if (c.hostRestarted) {
      EXPECT_EQ(AwaitHostStarts(1), std::vector<std::string>{"1.0.11"}) << c.name;
      EXPECT_EQ(Messages(), refusedMessage) << c.name;
    } else {
      EXPECT_TRUE(HostStarts().empty()) << c.name;
      EXPECT_EQ(Messages(), "") << c.name;
    }
  }
}

TEST_F(UpdaterProgram, ASecondUpdaterWhileOneRunsChangesNothing) {
  // The hanging installer keeps the first updater alive while the second one starts, is turned
  // away and ends.
  Plan({"put=version.txt|2.0.0", "hang=1"});
  HANDLE first = Start(Updater(), Quoted(Updater()) + L" " + Quoted(installer_));
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return InstallerArguments().has_value(); }, 20000));

  const RunResult second = Update();
  EXPECT_TRUE(second.ended);
  EXPECT_EQ(second.exitCode, 1u);
  EXPECT_TRUE(Logged("main: another updater is already running"));
  // This is read before waiting for the first updater, which adds its own failure message to the
  // same log once it rolls back.
  EXPECT_EQ(Messages(), "G\xc3\xbcncelleme zaten s\xc3\xbcr\xc3\xbcyor, l\xc3\xbctfen bekleyin.\n");

  ASSERT_EQ(WaitForSingleObject(first, 30000), WAIT_OBJECT_0);
  // 99 is not an expected code, so a failed query cannot pass for the expected 1.
  DWORD code = 99;
  GetExitCodeProcess(first, &code);
  CloseHandle(first);
  EXPECT_EQ(code, 1u);
  EXPECT_TRUE(SameTree(InstallTree(), oldTree_));
  EXPECT_EQ(AwaitHostStarts(1), std::vector<std::string>{"1.0.11"}) << "only the first updater starts the host";
}

TEST_F(UpdaterProgram, AnInstallFolderThatCannotBeWrittenIsLeftAlone) {
  // As root under Wine file permissions do not bite; a folder in the place of
  // the updater's probe file makes the folder refuse the write the same way.
  fs::create_directories(install_ / L"oklavo_updater.probe");
  Plan({"put=version.txt|2.0.0", "exit=0"});
  const RunResult run = Update();
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 1u);
  // ReadTree lists files only, so the empty probe folder does not count as a difference.
  EXPECT_TRUE(SameTree(InstallTree(), oldTree_));
  EXPECT_FALSE(fs::exists(backup_));
  EXPECT_FALSE(InstallerArguments().has_value());
  EXPECT_EQ(LoggedStartingWith("CheckInstallDirectoryWritable: failed, GetLastError="), 1);
  EXPECT_EQ(AwaitHostStarts(1), std::vector<std::string>{"1.0.11"});
  EXPECT_EQ(Messages(), "G\xc3\xbcncelleme haz\xc4\xb1rlanamad\xc4\xb1, mevcut s\xc3\xbcr\xc3\xbcm ile devam ediliyor.\n");
}

}  // namespace
}  // namespace oklavo::wintest
