// One running host per user session.
#pragma once

#include <windows.h>

#include "host/windows/entry_arguments.h"

namespace oklavo::win {

inline constexpr wchar_t kSingleInstanceMutexName[] = L"OklavoSingleInstanceMutex";
inline constexpr wchar_t kMainWindowTitle[] = L"Oklavo";

// Takes the instance mutex. False when another instance holds it; the handle
// of the running instance is kept open until the process ends.
bool ClaimSingleInstance();
// Gives the instance mutex up, so that a new start of the program (the
// restart) becomes the instance.
void ReleaseSingleInstance();

// Brings the running instance's window forward (restoring it when minimised)
// and hands it this start's arguments. False when no window titled "Oklavo"
// exists.
bool ActivateRunningInstance(const EntryArguments& arguments);

}  // namespace oklavo::win
