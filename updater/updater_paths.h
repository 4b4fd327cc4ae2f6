// The folders and files the updater works on, and the rule for the installer
// path it is given.
#pragma once

#include <optional>
#include <string>

namespace oklavo::updater {

struct UpdaterPaths {
  std::wstring installFolder;
  std::wstring backupFolder;
  std::wstring hostProgram;
  std::wstring logFile;

  // Derived from the updater's own program file.
  static UpdaterPaths FromProgramFile(const std::wstring& programFile);
};

// An installer path that passed the checks, in its full form.
struct AcceptedInstaller {
  std::wstring path;
};

struct InstallerCheck {
  std::optional<AcceptedInstaller> accepted;
  std::string refusal;  // why it was refused, for the log
};

// The installer must be a file "OklavoSetup-<version>.exe" (version of letters,
// digits, ".", "-" and "+") directly inside the download folder, given as an
// absolute path of fewer than MAX_PATH characters without quotes or control
// characters.
InstallerCheck CheckInstallerPath(const std::wstring& installer, const std::wstring& downloadFolder);

// The folder the application downloads installers to (the user's temporary
// folder), without a trailing separator.
std::wstring DownloadFolder();

}  // namespace oklavo::updater
