// The title bar follows the user's light or dark app theme.
#pragma once

#include <windows.h>

#include <optional>

namespace oklavo::win {

// The DWORD "AppsUseLightTheme" of the current user's theme settings; none when
// it is missing or not a DWORD.
std::optional<DWORD> ReadAppsUseLightTheme();

// Sets the window's dark title bar (DWM attribute 20) when the value is 0, the
// light one otherwise; leaves the window alone when the value cannot be read.
void ApplySystemTheme(HWND window);

}  // namespace oklavo::win
