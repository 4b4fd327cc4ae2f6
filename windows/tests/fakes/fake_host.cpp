// Stand-in for Oklavo.exe in an install folder: it appends the text of
// "version.txt" beside it and a line end to "host_started.txt" in the folder
// named by OKLAVO_TEST_MARKER_DIR, then ends with 0.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/windows/program_path.h"

int wmain() {
  const std::wstring folder = oklavo::win::FolderOf(oklavo::win::ProgramFilePath());
  std::ifstream versionFile(std::filesystem::path(folder + L"\\version.txt"), std::ios::binary);
  std::ostringstream version;
  version << versionFile.rdbuf();
  wchar_t markers[1024];
  const DWORD length = GetEnvironmentVariableW(L"OKLAVO_TEST_MARKER_DIR", markers, 1024);
  if (length == 0 || length >= 1024) return 0;
  std::ofstream out(std::filesystem::path(std::wstring(markers, length) + L"\\host_started.txt"),
                    std::ios::binary | std::ios::app);
  out << version.str() << "\n";
  return 0;
}
