#pragma once
// The answer to the till's restart request (AppRestarter, channel
// "oklavo/app_restart", "scheduleRestartAndKill"): the program that started
// the till starts it again and this one ends.

namespace oklavo::host_restart {

// Installs the channel's handler with the program's restart; nothing when
// `restart` is null (no handler: the request reports a missing native side).
void install(bool (*restart)(void* context), void* context);

}  // namespace oklavo::host_restart
