// The real Oklavo.exe under Wine with a fake application library that records
// what the host hands it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "support/test_support.h"

namespace oklavo::wintest {
namespace {

// Each test runs the real host in a process of its own, so the lines that the fake library writes
// to record_ are what the tests know of its inner course. The fake library is steered through
// environment variables of the test process, which a started host inherits. Processes begun with
// StartFirst stay in running_ until TearDown closes their handles, so a test must not close them
// itself.
class HostProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::wstring name(test.begin(), test.end());
    work_ = FreshFolder(L"host-" + name);
    // The spaces and Turkish letters make every start in these tests go through a path that needs
    // quoting and has no plain ASCII form.
    install_ = work_ / L"Kurulum Şişli Ürün";
    fs::create_directories(install_ / L"data");
    fs::copy_file(BuiltProgram(L"Oklavo.exe"), install_ / L"Oklavo.exe");
    fs::copy_file(BuiltProgram(L"fake_app.dll"), install_ / L"data" / L"app.dll");
    record_ = work_ / L"record.txt";
    // These must be set before a host starts, because a child gets its copy of the environment at
    // creation. The two nulls delete what an earlier test in the same process may have left
    // behind.
    SetEnvironmentVariableW(L"OKLAVO_FAKE_APP_RECORD", record_.wstring().c_str());
    SetEnvironmentVariableW(L"OKLAVO_FAKE_APP_MODE", nullptr);
    SetEnvironmentVariableW(L"OKLAVO_FAKE_APP_RESTART", nullptr);
  }
  void TearDown() override {
    for (HANDLE process : running_) {
      // A wait of zero only asks whether the process still runs. After a kill the second wait
      // gives it up to five seconds to be gone, so that the next FreshFolder is less likely to
      // meet files still in use.
      if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 99);
      WaitForSingleObject(process, 5000);
      CloseHandle(process);
    }
  }

  fs::path Host() const { return install_ / L"Oklavo.exe"; }
  // Reads the file again at each call, so it can be polled while the host writes. A file that does
  // not exist yet counts as no lines.
  std::vector<std::string> Record() const { return Lines(ReadFile(record_).value_or("")); }
  bool Recorded(const std::string& line) const { return HasLine(Record(), line); }
  long Count(const std::string& prefix) const { return CountStartingWith(Record(), prefix); }
  // Starts the first instance and waits until its window is on screen.
  HANDLE StartFirst(const std::wstring& arguments) {
    // The quoted path becomes the program name of the command line; the arguments are appended as
    // they are, so they must bring their own leading space.
    HANDLE process = Start(Host(), Quoted(Host()) + arguments);
    EXPECT_NE(process, nullptr);
    running_.push_back(process);
    EXPECT_TRUE(WaitUntil([&] { return Recorded("frame visible-after=1"); }, 20000))
        << "the window was never shown";
    return process;
  }
  // A later start that hands "--fake-close" over, which ends the first one.
  void CloseThroughSecondStart(HANDLE first) {
    const RunResult second = RunProgram(Host(), Quoted(Host()) + L" --fake-close", 20000);
    EXPECT_TRUE(second.ended);
    EXPECT_EQ(second.exitCode, 0u);
    ASSERT_EQ(WaitForSingleObject(first, 20000), WAIT_OBJECT_0) << "the first instance did not close";
    // Starting from 99 rather than 0 keeps a failed GetExitCodeProcess from passing as a clean
    // exit.
    DWORD code = 99;
    GetExitCodeProcess(first, &code);
    EXPECT_EQ(code, 0u);
  }

  fs::path work_;
  fs::path install_;
  fs::path record_;
  std::vector<HANDLE> running_;
};

TEST_F(HostProgram, HandsItsArgumentsToTheAppAsUtf8AndShowsTheWindowAfterTheFirstFrame) {
  HANDLE first = StartFirst(L" a \u00fc \"iki kelime\" \"t\u0131rnak \\\"i\u00e7inde\\\"\"");
  const std::vector<std::string> expectedStart = {
      "entry version=1",
      "assets=data\\assets",
      "icu=data\\icudtl.dat",
      "library=data\\app.dll",
      "argc=4",
      "arg=a",
      "arg=\xc3\xbc",
      "arg=iki kelime",
      "arg=t\xc4\xb1rnak \"i\xc3\xa7inde\"",
  };
  // The line after the entry carries the window's size, which is checked by its prefix alone. It
  // is then taken out so that the lines around it can be compared as one exact sequence.
  std::vector<std::string> lines = Record();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("create width=", 0), 0u) << lines[1];
  lines.erase(lines.begin() + 1);
  ASSERT_GE(lines.size(), expectedStart.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expectedStart.size()), expectedStart);

  const std::vector<std::string> registrars = {
      "DeepLinksPlugin",   "AudioPlaybackPlugin", "ConnectivityPlugin",  "CrashReportCorePlugin",
      "SerialPortPlugin",  "LocalizationPlugin",  "SecureStoragePlugin", "GeolocationPlugin",
      "ServiceDiscoveryPlugin", "ScreenInfoPlugin", "SharePlugin",       "UrlLauncherPlugin",
      "WindowManagerPlugin"};
  // Compared as a whole list, so a missing, doubled or reordered registrar fails. The prefix
  // "registrar=" is 10 characters long, hence substr(10).
  std::vector<std::string> asked;
  for (const std::string& line : lines) {
    if (line.rfind("registrar=", 0) == 0) asked.push_back(line.substr(10));
  }
  EXPECT_EQ(asked, registrars);
  EXPECT_TRUE(Recorded("frame visible-before=0")) << "the window was visible before the first frame";

  CloseThroughSecondStart(first);
  // Read only after the first process has ended, when no further line of its can follow.
  EXPECT_EQ(Record().back(), "destroy");
}

TEST_F(HostProgram, KeepsOneInstanceAndHandsTheSecondStartsArgumentsOver) {
  HANDLE first = StartFirst(L"");
  EXPECT_TRUE(Recorded("argc=0")) << "no arguments give an empty list";

  const RunResult second = RunProgram(
      Host(), Quoted(Host()) + L" \"oklavo://\u00f6deme?sonu\u00e7=ba\u015far\u0131l\u0131\" \"\u0130\u015f \\\"yeri\\\"\"",
      20000);
  EXPECT_TRUE(second.ended);
  EXPECT_EQ(second.exitCode, 0u);
  // The second start's end is not taken as proof that the first instance has written its lines, so
  // the record is polled until both arguments are there.
  ASSERT_TRUE(WaitUntil([&] { return Count("handover arg=") == 2; }, 10000));
  EXPECT_TRUE(Recorded("handover argc=2"));
  // The literal is split because a hex escape takes in every hex digit that follows: without the
  // break, "\xb6" would run on into the "de" of "deme". The same goes for the "a" after "\x9f".
  EXPECT_TRUE(Recorded("handover arg=oklavo://\xc3\xb6" "deme?sonu\xc3\xa7=ba\xc5\x9f" "ar\xc4\xb1l\xc4\xb1"));
  EXPECT_TRUE(Recorded("handover arg=\xc4\xb0\xc5\x9f \"yeri\""));
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT) << "the first instance must keep running";

  CloseThroughSecondStart(first);
  EXPECT_EQ(Count("create "), 1) << "a later start must not open an engine of its own";
  EXPECT_EQ(Count("entry "), 1);
}

// The till asks for a restart (the fake app does so once it has the host's
// handler): the program starts again with the same command line, and the
// first one ends with 0. The new start finds the instance free.
TEST_F(HostProgram, TheTillsRestartRequestStartsTheProgramAgainWithItsArguments) {
  SetEnvironmentVariableW(L"OKLAVO_FAKE_APP_RESTART", (work_ / L"restart-asked").wstring().c_str());
  // RunProgram waits for the first process only. The restarted one has no handle here and is not
  // in running_, so the second "destroy" line below is what shows that it ran and closed.
  const RunResult first = RunProgram(Host(), Quoted(Host()) + L" ilk \"\u00fc \u015fube\"", 20000);
  EXPECT_TRUE(first.ended);
  EXPECT_EQ(first.exitCode, 0u);
  EXPECT_TRUE(Recorded("restart=1"));
  ASSERT_TRUE(WaitUntil([&] { return Count("destroy") == 2; }, 20000)) << "the new start did not run and close";
  EXPECT_TRUE(Recorded("restarted"));
  EXPECT_EQ(Count("create "), 2);
  // Both starts append to one record, so two lines mean that each start got the argument once.
  EXPECT_EQ(Count("arg=ilk"), 2);
  EXPECT_EQ(Count("arg=\xc3\xbc \xc5\x9f" "ube"), 2);
  EXPECT_EQ(Count("handover"), 0) << "the new start must not find the old one still holding the instance";
}

TEST_F(HostProgram, EndsWithOneWhenTheEngineCannotBeMade) {
  struct Case {
    const char* name;
    const wchar_t* mode;
    bool removeLibrary;
  };
  const Case cases[] = {
      {"no application library", nullptr, true},
      {"controller without a view", L"no-view", false},
      {"controller without an engine", L"no-engine", false},
  };
  for (const Case& c : cases) {
    // Runs again on top of the fixture's own call: it empties the work folder and puts back the
    // library that the first case removed, so each count covers one case. It also clears the mode,
    // which is why the mode is set after it.
    SetUp();
    if (c.removeLibrary) fs::remove(install_ / L"data" / L"app.dll");
    SetEnvironmentVariableW(L"OKLAVO_FAKE_APP_MODE", c.mode);
    const RunResult run = RunProgram(Host(), Quoted(Host()), 20000);
    EXPECT_TRUE(run.ended) << c.name;
    EXPECT_EQ(run.exitCode, 1u) << c.name;
    EXPECT_EQ(Count("frame"), 0) << c.name;
    EXPECT_EQ(Count("registrar="), 0) << c.name;
  }
  SetEnvironmentVariableW(L"OKLAVO_FAKE_APP_MODE", nullptr);
}

}  // namespace
}  // namespace oklavo::wintest
