// Helpers of the Windows tests: folders, files and child processes.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace oklavo::wintest {

namespace fs = std::filesystem;

// A program built in this tree (bin folder).
fs::path BuiltProgram(const std::wstring& fileName);

// A fresh, empty folder for one test case under the tests' work folder.
fs::path FreshFolder(const std::wstring& name);

void WriteFile(const fs::path& path, const std::string& bytes);
std::optional<std::string> ReadFile(const fs::path& path);

// Every file under a folder, by its path relative to the folder (with "/"), and its bytes.
using Tree = std::map<std::string, std::string>;
Tree ReadTree(const fs::path& folder);
void WriteTree(const fs::path& folder, const Tree& tree);

// Byte-for-byte equality of two trees; a difference is reported by path with
// the size and a checksum of each side, so program files stay readable.
::testing::AssertionResult SameTree(const Tree& actual, const Tree& expected);

struct RunResult {
  bool started = false;
  bool ended = false;
  DWORD exitCode = 0;
};

// Starts a program with the command line (program name included) and waits
// up to the given time; a program still running then is ended.
RunResult RunProgram(const fs::path& program, const std::wstring& commandLine, DWORD timeoutMs);

// Starts a program and returns its process handle (caller closes it); null on failure.
HANDLE Start(const fs::path& program, const std::wstring& commandLine);

// Polls until the predicate holds or the time is up (Wine runs real processes,
// so these tests wait on them rather than on a clock of their own).
bool WaitUntil(const std::function<bool()>& predicate, DWORD timeoutMs);

std::wstring Quoted(const fs::path& path);

// Lines of a text file, without line ends.
std::vector<std::string> Lines(const std::string& text);
bool HasLine(const std::vector<std::string>& lines, const std::string& line);
long CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix);

}  // namespace oklavo::wintest
