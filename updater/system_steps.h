// The update steps on the real system: robocopy, the installer, the host
// program, the shell's delete, the progress window and message boxes.
#pragma once

#include <windows.h>

#include <string>

#include "updater/update_sequence.h"
#include "updater/updater_log.h"
#include "updater/updater_paths.h"

namespace oklavo::updater {

struct UpdaterLimits {
  DWORD robocopyMs = 120000;
  DWORD installerMs = 180000;
  // How long a process that ran over its limit gets to end once terminated.
  DWORD endProcessMs = 30000;
  DWORD waitStepMs = 100;
  DWORD launchRetryMs = 200;
  int launchAttempts = 10;
};

enum class MessagePresentation {
  kMessageBox,  // the user acknowledges each message
  kLogOnly,     // the message is only logged (automated runs)
};

struct SystemStepsConfig {
  UpdaterPaths paths;
  UpdaterLimits limits;
  // Full path of robocopy; the system folder's copy, never one found by search.
  std::wstring robocopy;
  MessagePresentation messages = MessagePresentation::kMessageBox;
};

class SystemSteps final : public UpdateSteps {
 public:
  SystemSteps(SystemStepsConfig config, UpdaterLog log);
  ~SystemSteps() override;

  void Log(std::string_view line) override;
  void ShowProgressWindow() override;
  void SetLabel(const wchar_t* text) override;
  bool InstallFolderWritable() override;
  bool BackupInstallDirectory() override;
  InstallerResult RunInstallerAndWait(const std::wstring& installer) override;
  bool RestoreInstallDirectory() override;
  bool LaunchAppAndExit() override;
  void DeleteBackupDirectoryBestEffort() override;
  void ShowMessage(const std::wstring& text) override;
  void DestroyProgressWindow() override;

  // Mirrors source into destination, leaving the log file out.
  bool RunRobocopyAndWait(const std::wstring& source, const std::wstring& destination);

 private:
  SystemStepsConfig config_;
  UpdaterLog log_;
  HWND window_ = nullptr;
};

// The system folder's robocopy.exe.
std::wstring SystemRobocopy();

// Handles every window message waiting for this thread.
void PumpMessages();

}  // namespace oklavo::updater
