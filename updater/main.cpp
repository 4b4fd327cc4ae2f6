// Entry of the updater: oklavo_updater.exe <installer path>
#include <windows.h>
#include <shellapi.h>

#include "host/windows/program_path.h"
#include "host/windows/text_conversion.h"
#include "updater/system_steps.h"
#include "updater/update_sequence.h"
#include "updater/updater_texts.h"

#ifndef OKLAVO_PRODUCT_SITE
#define OKLAVO_PRODUCT_SITE L"https://www.oklavo.app"
#endif

namespace {

constexpr wchar_t kUpdaterMutexName[] = L"OklavoUpdaterSingleInstanceMutex";

// The build used by the automated tests waits less for a hanging installer
// and only logs its messages; everything else is the same program.
oklavo::updater::SystemStepsConfig MakeConfig(const oklavo::updater::UpdaterPaths& paths) {
  oklavo::updater::SystemStepsConfig config;
  config.paths = paths;
  config.robocopy = oklavo::updater::SystemRobocopy();
#ifdef OKLAVO_UPDATER_UNDER_TEST
  config.limits.installerMs = OKLAVO_UPDATER_UNDER_TEST_INSTALLER_MS;
  config.limits.endProcessMs = 5000;
  config.messages = oklavo::updater::MessagePresentation::kLogOnly;
#endif
  return config;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace oklavo::updater;
  const std::wstring programFile = oklavo::win::ProgramFilePath();
  const UpdaterPaths paths = UpdaterPaths::FromProgramFile(programFile);
  const std::wstring downloadFolder = DownloadFolder();
  SystemSteps steps(MakeConfig(paths),
                    UpdaterLog(paths.installFolder.empty() ? std::wstring() : paths.logFile,
                               downloadFolder.empty() ? std::wstring()
                                                      : downloadFolder + L"\\oklavo_updater.log"));

  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 2) {
    steps.Log("main: no installer path given");
    if (arguments != nullptr) LocalFree(arguments);
    return 1;
  }
  const std::wstring installer = arguments[1];
  LocalFree(arguments);

  if (programFile.empty()) {
    steps.Log("main: the updater's own path is too long");
    steps.ShowMessage(texts::kPreparationFailed);
    return 1;
  }

  // Two updaters would mirror and install over each other.
  HANDLE running = CreateMutexW(nullptr, FALSE, kUpdaterMutexName);
  if (running != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    steps.Log("main: another updater is already running");
    steps.ShowMessage(texts::kAlreadyRunning);
    CloseHandle(running);
    return 1;
  }

  steps.Log("main: installer=" + oklavo::win::WideToUtf8(installer));
  return RunUpdate(steps, CheckInstallerPath(installer, downloadFolder), OKLAVO_PRODUCT_SITE);
}
