// Stand-in for a downloaded installer. It records its arguments to
// "<own path>.ran" and follows "<own path>.plan", UTF-8 lines of:
//   install=<folder>        the folder it installs into
//   put=<relative>|<text>   writes a file there
//   delete=<relative>       removes a file there
//   break_host=1            replaces Oklavo.exe with bytes that do not run
//   hang=1                  never ends (after the steps above)
//   exit=<code>             its exit code (default 0)
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/windows/program_path.h"
#include "host/windows/text_conversion.h"

namespace {

std::wstring Wide(const std::string& text) { return oklavo::win::Utf8ToWide(text).value_or(L""); }

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring self = oklavo::win::ProgramFilePath();
  std::string ran;
  for (int i = 1; i < argc; ++i) ran += oklavo::win::WideToUtf8(argv[i]) + "\n";
  WriteBytes(self + L".ran", ran);

  std::ifstream planFile(std::filesystem::path(self + L".plan"));
  std::string line;
  std::wstring folder;
  int exitCode = 0;
  bool hang = false;
  while (std::getline(planFile, line)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "install") {
      folder = Wide(value);
    } else if (key == "put") {
      const size_t bar = value.find('|');
      WriteBytes(folder + L"\\" + Wide(value.substr(0, bar)), value.substr(bar + 1));
    } else if (key == "delete") {
      DeleteFileW((folder + L"\\" + Wide(value)).c_str());
    } else if (key == "break_host") {
      WriteBytes(folder + L"\\Oklavo.exe", "not a program");
    } else if (key == "hang") {
      hang = true;
    } else if (key == "exit") {
      exitCode = std::stoi(value);
    }
  }
  if (hang) Sleep(INFINITE);
  return exitCode;
}
