/*
 * Helpers for tests that work with real files and processes. The file part makes fresh folders and
 * turns a folder into a Tree of relative names and bytes and back, so that SameTree can compare a
 * whole install at once and name what differs. The process part builds on Start: RunProgram adds a
 * time limit and closes the handle, while a direct caller of Start owns the handle. WaitUntil and
 * the line helpers serve to poll and search text that another process is still writing.
 */
#include "support/test_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace oklavo::wintest {

fs::path BuiltProgram(const std::wstring& fileName) { return fs::path(OKLAVO_TEST_BIN_DIR) / fileName; }

fs::path FreshFolder(const std::wstring& name) {
  const fs::path folder = fs::path(OKLAVO_TEST_WORK_DIR) / name;
  std::error_code error;
  // The error code keeps a failed removal from throwing, whereas create_directories below does
  // throw when it cannot make the folder.
  fs::remove_all(folder, error);
  fs::create_directories(folder);
  return folder;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// No value means the file could not be opened; an empty file gives an empty string.
std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

Tree ReadTree(const fs::path& folder) {
  Tree tree;
  if (!fs::exists(folder)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Keys are UTF-8 with forward slashes, so data\app.dll is listed as "data/app.dll". Only
    // regular files are entered, so an empty folder leaves no trace in the tree.
    const std::u8string name = entry.path().lexically_relative(folder).generic_u8string();
    const std::string relative(name.begin(), name.end());
    tree[relative] = ReadFile(entry.path()).value_or("<unreadable>");
  }
  return tree;
}

void WriteTree(const fs::path& folder, const Tree& tree) {
  for (const auto& [relative, bytes] : tree) {
    // Going through u8string makes the path read the key as UTF-8; on Windows a plain std::string
    // would be read in the active code page and spoil Turkish names.
    WriteFile(folder / fs::path(std::u8string(relative.begin(), relative.end())), bytes);
  }
}

namespace {
// Serves the failure text only, as SameTree compares the bytes themselves. The unsigned char
// matters: a signed one would extend bytes above 0x7f over the upper bits of the hash.
std::string Fingerprint(const std::string& bytes) {
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  char text[64];
  snprintf(text, sizeof(text), "%zu bytes, fnv %016llx", bytes.size(), static_cast<unsigned long long>(hash));
  return text;
}
}  // namespace

::testing::AssertionResult SameTree(const Tree& actual, const Tree& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  for (const auto& [path, bytes] : expected) {
    const auto found = actual.find(path);
    if (found == actual.end()) {
      failure << "\n  missing " << path;
    } else if (found->second != bytes) {
      failure << "\n  differs " << path << ": " << Fingerprint(found->second) << " instead of "
              << Fingerprint(bytes);
    }
  }
  // The loop above starts from the expected names and so cannot meet a file that only the actual
  // tree has; this one finds those.
  for (const auto& [path, bytes] : actual) {
    if (expected.count(path) == 0) failure << "\n  extra " << path << " (" << Fingerprint(bytes) << ")";
  }
  return failure;
}

std::wstring Quoted(const fs::path& path) { return L"\"" + path.wstring() + L"\""; }

HANDLE Start(const fs::path& program, const std::wstring& commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line it is given, so it gets a copy that can be
  // changed.
  std::wstring line = commandLine;
  if (!CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

RunResult RunProgram(const fs::path& program, const std::wstring& commandLine, DWORD timeoutMs) {
  RunResult result;
  HANDLE process = Start(program, commandLine);
  if (process == nullptr) return result;
  result.started = true;
  if (WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0) {
    result.ended = true;
    GetExitCodeProcess(process, &result.exitCode);
  } else {
    // A program that outlasts its time is killed and reported as started but not ended. Its exit
    // code is not read, so the 99 does not show up in the result.
    TerminateProcess(process, 99);
    WaitForSingleObject(process, 5000);
  }
  CloseHandle(process);
  return result;
}

bool WaitUntil(const std::function<bool()>& predicate, DWORD timeoutMs) {
  const ULONGLONG start = GetTickCount64();
  // The predicate is tried before the clock, so a condition that already holds succeeds even with
  // a timeout of 0, and it is tried once more after each sleep.
  while (!predicate()) {
    if (GetTickCount64() - start >= timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    // The text is read in binary, so "a\r\n" arrives here as "a\r" and is cut to "a". A last line
    // without a line end is listed too, even if its writer has not finished it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

long CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  // rfind with position 0 matches at the start of the line only, so the prefix "arg=" does not
  // count a line "handover arg=a".
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

}  // namespace oklavo::wintest
