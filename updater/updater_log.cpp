#include "updater/updater_log.h"

#include <windows.h>

#include <utility>

namespace oklavo::updater {

UpdaterLog::UpdaterLog(std::wstring file, std::wstring fallbackFile)
    : file_(std::move(file)), fallbackFile_(std::move(fallbackFile)) {}

bool UpdaterLog::Append(const std::wstring& file, std::string_view bytes) {
  if (file.empty()) return false;
  HANDLE handle = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(handle);
  return true;
}

void UpdaterLog::Write(std::string_view line) const {
  std::string bytes(line);
  bytes += "\r\n";
  if (!Append(file_, bytes)) Append(fallbackFile_, bytes);
}

std::string Decimal(unsigned long value) { return std::to_string(value); }

}  // namespace oklavo::updater
