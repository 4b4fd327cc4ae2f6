// Where the running program lives.
#pragma once

#include <string>

namespace oklavo::win {

// Full path of the running program file as the system reports it; empty when
// it does not fit in MAX_PATH characters.
std::wstring ProgramFilePath();

// The path up to (not including) its last "\" or "/"; empty when there is none.
std::wstring FolderOf(const std::wstring& path);

}  // namespace oklavo::win
