// A small robocopy for the tests' Wine prefix (Wine's own copies nothing):
//   robocopy <source> <destination> /MIR [other switches] [/XF <name>...]
// Mirrors the source folder into the destination: copies new and changed
// files, removes files and folders the source does not have, leaves files
// named after /XF alone on both sides. Exit code as robocopy's: 1 when files
// were copied, +2 when extra ones were removed, 8 when a copy failed, 16 when
// the source is missing or the arguments are wrong.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct Mirror {
  std::set<std::wstring> excluded;
  bool copied = false;
  bool removed = false;
  bool failed = false;
};

bool IsExcluded(const Mirror& mirror, const std::wstring& name) {
  for (const std::wstring& excluded : mirror.excluded) {
    if (CompareStringOrdinal(excluded.c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL) return true;
  }
  return false;
}

std::vector<WIN32_FIND_DATAW> Entries(const std::wstring& folder) {
  std::vector<WIN32_FIND_DATAW> entries;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") entries.push_back(data);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return entries;
}

bool IsFolder(const WIN32_FIND_DATAW& data) { return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

void RemoveTree(Mirror& mirror, const std::wstring& path, bool folder) {
  if (folder) {
    for (const WIN32_FIND_DATAW& entry : Entries(path)) {
      RemoveTree(mirror, path + L"\\" + entry.cFileName, IsFolder(entry));
    }
    if (!RemoveDirectoryW(path.c_str())) mirror.failed = true;
  } else {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(path.c_str())) mirror.failed = true;
  }
  mirror.removed = true;
}

bool SameFile(const WIN32_FIND_DATAW& source, const std::wstring& destination) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(destination.c_str(), GetFileExInfoStandard, &data)) return false;
  return data.nFileSizeHigh == source.nFileSizeHigh && data.nFileSizeLow == source.nFileSizeLow &&
         CompareFileTime(&data.ftLastWriteTime, &source.ftLastWriteTime) == 0;
}

void MirrorFolder(Mirror& mirror, const std::wstring& source, const std::wstring& destination) {
  if (GetFileAttributesW(destination.c_str()) == INVALID_FILE_ATTRIBUTES &&
      !CreateDirectoryW(destination.c_str(), nullptr)) {
    mirror.failed = true;
    return;
  }
  std::set<std::wstring> present;
  for (const WIN32_FIND_DATAW& entry : Entries(source)) {
    const std::wstring name = entry.cFileName;
    present.insert(name);
    if (IsExcluded(mirror, name)) continue;
    const std::wstring from = source + L"\\" + name;
    const std::wstring to = destination + L"\\" + name;
    if (IsFolder(entry)) {
      MirrorFolder(mirror, from, to);
    } else if (!SameFile(entry, to)) {
      if (CopyFileW(from.c_str(), to.c_str(), FALSE)) {
        mirror.copied = true;
      } else {
        mirror.failed = true;
      }
    }
  }
  for (const WIN32_FIND_DATAW& entry : Entries(destination)) {
    const std::wstring name = entry.cFileName;
    if (present.count(name) != 0 || IsExcluded(mirror, name)) continue;
    RemoveTree(mirror, destination + L"\\" + name, IsFolder(entry));
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 16;
  Mirror mirror;
  bool mirrorSwitch = false;
  for (int i = 3; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument == L"/MIR") mirrorSwitch = true;
    if (argument == L"/XF") {
      while (i + 1 < argc && argv[i + 1][0] != L'/') mirror.excluded.insert(argv[++i]);
    }
  }
  const std::wstring source = argv[1];
  const DWORD attributes = GetFileAttributesW(source.c_str());
  if (!mirrorSwitch || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return 16;
  }
  MirrorFolder(mirror, source, argv[2]);
  if (mirror.failed) return 8;
  return (mirror.copied ? 1 : 0) + (mirror.removed ? 2 : 0);
}
