// The application library loaded from the data folder beside the program.
#pragma once

#include <windows.h>

#include <string>

#include "host/windows/app_entry.h"

namespace oklavo::win {

class AppLibrary {
 public:
  AppLibrary() = default;
  ~AppLibrary();
  AppLibrary(const AppLibrary&) = delete;
  AppLibrary& operator=(const AppLibrary&) = delete;

  // Loads the library at a full path and asks it for its entry table. False
  // (and a line on standard error) when the file, the entry or its version is
  // missing.
  bool Load(const std::wstring& path);
  const OklavoAppEntry* entry() const { return entry_; }

 private:
  HMODULE module_ = nullptr;
  const OklavoAppEntry* entry_ = nullptr;
};

}  // namespace oklavo::win
