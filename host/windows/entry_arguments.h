// The host's command line as the application's UTF-8 entry arguments, and the
// message in which a second start hands its arguments to the running instance.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oklavo::win {

using EntryArguments = std::vector<std::string>;

// Splits a command line by the system's rules and returns every argument after
// the program name as UTF-8; an argument that is not valid UTF-16 keeps its
// place as an empty string. A command line that cannot be split gives none.
EntryArguments EntryArgumentsFromCommandLine(const wchar_t* commandLine);

// WM_COPYDATA tag of the hand-over message ("OKLV").
inline constexpr std::uintptr_t kHandoverCopyDataTag = 0x4F4B4C56;
inline constexpr size_t kHandoverMaxArguments = 256;
inline constexpr size_t kHandoverMaxBytes = 64 * 1024;

// Hand-over body: every argument as UTF-8 followed by one NUL byte. None when
// the arguments exceed the limits or one of them holds a NUL byte.
std::optional<std::string> EncodeHandover(const EntryArguments& arguments);

// Reads a hand-over body from another process. Refuses (none) a body over the
// limits, one that does not end with NUL, and arguments that are not UTF-8.
std::optional<EntryArguments> DecodeHandover(std::string_view body);

}  // namespace oklavo::win
