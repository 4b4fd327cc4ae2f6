#include "updater/update_sequence.h"

#include "updater/updater_texts.h"

namespace oklavo::updater {

namespace {

const char* ResultName(InstallerResult result) {
  switch (result) {
    case InstallerResult::kInstalled: return "installed";
    case InstallerResult::kNotStarted: return "not started";
    case InstallerResult::kFailed: return "failed";
    case InstallerResult::kTimedOut: return "timed out";
  }
  return "unknown";
}

// Puts the previous version back and starts it; true when both worked.
bool RestoreAndRelaunch(UpdateSteps& steps) {
  steps.SetLabel(texts::kRestoring);
  const bool restored = steps.RestoreInstallDirectory();
  // Start whatever is in the folder even after a failed restore: the till is
  // down until something runs.
  const bool launched = steps.LaunchAppAndExit();
  return restored && launched;
}

int Finish(UpdateSteps& steps, const std::wstring& message, int exitCode) {
  if (!message.empty()) steps.ShowMessage(message);
  steps.DestroyProgressWindow();
  return exitCode;
}

}  // namespace

std::wstring ReinstallMessage(const std::wstring& productSite) {
  return std::wstring(texts::kReinstallPrefix) + productSite + texts::kReinstallSuffix;
}

int RunUpdate(UpdateSteps& steps, const InstallerCheck& installer, const std::wstring& productSite) {
  if (!installer.accepted) {
    steps.Log("main: installer path refused: " + installer.refusal);
    steps.LaunchAppAndExit();
    steps.ShowMessage(texts::kInstallerRefused);
    return 1;
  }

  steps.ShowProgressWindow();
  steps.SetLabel(texts::kBackingUp);
  if (!steps.InstallFolderWritable() || !steps.BackupInstallDirectory()) {
    steps.LaunchAppAndExit();
    return Finish(steps, texts::kPreparationFailed, 1);
  }

  steps.SetLabel(texts::kInstalling);
  const InstallerResult result = steps.RunInstallerAndWait(installer.accepted->path);
  if (result != InstallerResult::kInstalled) {
    steps.Log(std::string("main: installer ") + ResultName(result) + ", restoring the backup");
    const bool recovered = RestoreAndRelaunch(steps);
    return Finish(steps, recovered ? std::wstring(texts::kInstallFailed) : ReinstallMessage(productSite), 1);
  }

  if (steps.LaunchAppAndExit()) {
    steps.DeleteBackupDirectoryBestEffort();
    return Finish(steps, {}, 0);
  }

  steps.Log("main: new version did not start, restoring the backup");
  const bool recovered = RestoreAndRelaunch(steps);
  return Finish(steps, recovered ? std::wstring(texts::kNewVersionNotStarted) : ReinstallMessage(productSite),
                1);
}

}  // namespace oklavo::updater
