#include "updater/updater_paths.h"

#include <windows.h>

#include "host/windows/program_path.h"

namespace oklavo::updater {

namespace {

constexpr wchar_t kInstallerPrefix[] = L"OklavoSetup-";
constexpr wchar_t kInstallerSuffix[] = L".exe";

bool IsVersionCharacter(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
         c == L'.' || c == L'-' || c == L'+';
}

bool IsDriveAbsolute(const std::wstring& path) {
  return path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
         path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

std::optional<std::wstring> FullPath(const std::wstring& path) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, buffer, nullptr);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  return std::wstring(buffer, length);
}

std::wstring WithoutTrailingSeparators(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool IsInstallerFileName(const std::wstring& name) {
  const size_t prefix = sizeof(kInstallerPrefix) / sizeof(wchar_t) - 1;
  const size_t suffix = sizeof(kInstallerSuffix) / sizeof(wchar_t) - 1;
  if (name.size() <= prefix + suffix) return false;
  if (name.compare(0, prefix, kInstallerPrefix) != 0) return false;
  if (!SameFolder(name.substr(name.size() - suffix), kInstallerSuffix)) return false;
  for (size_t i = prefix; i < name.size() - suffix; ++i) {
    if (!IsVersionCharacter(name[i])) return false;
  }
  return true;
}

InstallerCheck Refused(std::string reason) { return InstallerCheck{std::nullopt, std::move(reason)}; }

}  // namespace

UpdaterPaths UpdaterPaths::FromProgramFile(const std::wstring& programFile) {
  UpdaterPaths paths;
  paths.installFolder = win::FolderOf(programFile);
  paths.backupFolder = paths.installFolder + L"\\..\\oklavo_update_backup";
  paths.hostProgram = paths.installFolder + L"\\Oklavo.exe";
  paths.logFile = paths.installFolder + L"\\oklavo_updater.log";
  return paths;
}

InstallerCheck CheckInstallerPath(const std::wstring& installer, const std::wstring& downloadFolder) {
  if (installer.empty()) return Refused("empty path");
  if (installer.size() >= MAX_PATH) return Refused("path too long");
  for (wchar_t c : installer) {
    if (c == L'"') return Refused("path contains a quote");
    if (c < 0x20) return Refused("path contains a control character");
  }
  if (!IsDriveAbsolute(installer)) return Refused("not an absolute path");
  const std::optional<std::wstring> full = FullPath(installer);
  if (!full) return Refused("path too long");
  const std::wstring folder = win::FolderOf(*full);
  const std::wstring name = full->substr(folder.size() + 1);
  const std::optional<std::wstring> expected = FullPath(downloadFolder);
  if (!expected || !SameFolder(WithoutTrailingSeparators(folder), WithoutTrailingSeparators(*expected))) {
    return Refused("not in the download folder");
  }
  if (!IsInstallerFileName(name)) return Refused("not an installer file name");
  const DWORD attributes = GetFileAttributesW(full->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Refused("installer not found");
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Refused("installer is a folder");
  return InstallerCheck{AcceptedInstaller{*full}, {}};
}

std::wstring DownloadFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return {};
  return WithoutTrailingSeparators(std::wstring(buffer, length));
}

}  // namespace oklavo::updater
