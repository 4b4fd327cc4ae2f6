#include "host/windows/app_library.h"

#include <cstdio>

#include "host/windows/text_conversion.h"

namespace oklavo::win {

AppLibrary::~AppLibrary() {
  if (module_ != nullptr) FreeLibrary(module_);
}

bool AppLibrary::Load(const std::wstring& path) {
  // Only the given file: no search of the current folder or of PATH, and its
  // own dependencies are looked up beside it first.
  module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module_ == nullptr) {
    std::fprintf(stderr, "host: application library %s not loaded, GetLastError=%lu\n",
                 WideToUtf8(path).c_str(), GetLastError());
    return false;
  }
  auto entryFunction = reinterpret_cast<OklavoAppEntryFunction>(
      reinterpret_cast<void*>(GetProcAddress(module_, OKLAVO_APP_ENTRY_SYMBOL)));
  if (entryFunction == nullptr) {
    std::fprintf(stderr, "host: application library has no %s\n", OKLAVO_APP_ENTRY_SYMBOL);
    return false;
  }
  const OklavoAppEntry* entry = entryFunction(OKLAVO_APP_ENTRY_VERSION);
  if (entry == nullptr || entry->version != OKLAVO_APP_ENTRY_VERSION) {
    std::fprintf(stderr, "host: application library speaks another entry version\n");
    return false;
  }
  entry_ = entry;
  return true;
}

}  // namespace oklavo::win
