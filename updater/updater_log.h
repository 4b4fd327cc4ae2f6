// The updater's log file: plain lines, no time stamps, UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace oklavo::updater {

class UpdaterLog {
 public:
  // Lines go to the file; when it cannot be opened (a read-only install
  // folder) they go to the fallback file instead, and when neither opens they
  // are dropped.
  UpdaterLog(std::wstring file, std::wstring fallbackFile);

  void Write(std::string_view line) const;

 private:
  static bool Append(const std::wstring& file, std::string_view bytes);

  std::wstring file_;
  std::wstring fallbackFile_;
};

// Decimal text of a system error or exit code.
std::string Decimal(unsigned long value);

}  // namespace oklavo::updater
