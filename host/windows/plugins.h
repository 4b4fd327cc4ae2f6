// The plug-ins the host registers with the engine.
#pragma once

#include <string>

#include "host/windows/app_entry.h"

namespace oklavo::win {

struct PluginDescription {
  const char* registrarName;
  const wchar_t* libraryName;  // empty for the one built into the program
  const char* registerEntry;
};

// The thirteen plug-ins in their registration order.
extern const PluginDescription kPlugins[13];

// Registers every plug-in with the registrar the engine gives for its name.
// A plug-in library missing from the program folder is skipped with a line on
// standard error; the built-in crash-report core plug-in is always registered.
void RegisterPlugins(const OklavoAppEntry& entry, OklavoAppView* view,
                     const std::wstring& programFolder);

}  // namespace oklavo::win
