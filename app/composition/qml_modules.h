#pragma once
// The compiled QML modules of the till (Oklavo.Kit, Oklavo.App and one
// Oklavo.Feature.<Name> per feature with screens). The definition is
// generated at configure time from the modules the build declares.

namespace oklavo {

// Registers the C++ types of every module; called once at start-up, before
// the first engine loads. Later calls do nothing.
void registerQmlModules();

}  // namespace oklavo
