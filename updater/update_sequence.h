// The order of an update: back up, install, start the new version, and put the
// backup back when anything fails. The steps are behind an interface so the
// decisions can be driven without processes and files.
#pragma once

#include <string>
#include <string_view>

#include "updater/updater_paths.h"

namespace oklavo::updater {

enum class InstallerResult {
  kInstalled,   // ended in time with exit code 0
  kNotStarted,  // could not be started
  kFailed,      // ended in time with another exit code
  kTimedOut,    // ran over the limit; it has been ended before this returns
};

class UpdateSteps {
 public:
  virtual ~UpdateSteps() = default;
  virtual void Log(std::string_view line) = 0;
  virtual void ShowProgressWindow() = 0;
  virtual void SetLabel(const wchar_t* text) = 0;
  virtual bool InstallFolderWritable() = 0;
  virtual bool BackupInstallDirectory() = 0;
  virtual InstallerResult RunInstallerAndWait(const std::wstring& installer) = 0;
  virtual bool RestoreInstallDirectory() = 0;
  virtual bool LaunchAppAndExit() = 0;
  virtual void DeleteBackupDirectoryBestEffort() = 0;
  // Logs the text and shows it to the user; returns once it is acknowledged.
  virtual void ShowMessage(const std::wstring& text) = 0;
  virtual void DestroyProgressWindow() = 0;
};

// Runs the update for an installer path that has been checked; returns the
// process exit code (0 only when the new version was installed and started).
int RunUpdate(UpdateSteps& steps, const InstallerCheck& installer, const std::wstring& productSite);

// The last message: both the update and the restore failed.
std::wstring ReinstallMessage(const std::wstring& productSite);

}  // namespace oklavo::updater
