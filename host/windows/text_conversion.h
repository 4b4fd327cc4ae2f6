// Conversions between the system's wide strings and UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oklavo::win {

// UTF-8 form of a wide string; empty for null, for an empty string and when
// the text is not valid UTF-16 (an unpaired surrogate, for instance).
std::string WideToUtf8(const wchar_t* text);
std::string WideToUtf8(const std::wstring& text);

// Wide form of UTF-8 text; none when the bytes are not valid UTF-8.
std::optional<std::wstring> Utf8ToWide(std::string_view text);

}  // namespace oklavo::win
