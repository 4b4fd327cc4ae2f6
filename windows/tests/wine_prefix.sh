#!/usr/bin/env bash
# Creates the Wine prefix of one test run and starts its persistent server
# (setup), or ends the server (cleanup).
#   wine_prefix.sh setup   PREFIX WINE_DIR ROBOCOPY_STANDIN
#   wine_prefix.sh cleanup PREFIX WINE_DIR
set -euo pipefail
action="$1" prefix="$2" wine_dir="$3"
export WINEPREFIX="$prefix" WINEDEBUG=-all LANG=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
wine="$wine_dir/wine64"
server="$wine_dir/wineserver"

case "$action" in
  setup)
    "$server" -k 2>/dev/null || true
    rm -rf "$prefix"
    mkdir -p "$prefix"
    # No Mono or Gecko prompts: nothing here needs them.
    WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i >/dev/null 2>&1
    # Windows without an X display: the null graphics driver.
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    "$server" -w
    cp "$4" "$prefix/drive_c/windows/system32/robocopy.exe"
    # The server outlives this script: keep it off the test runner's pipes.
    "$server" -p </dev/null >/dev/null 2>&1
    # Start the prefix's system processes now, off the pipes of the tests.
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1
    echo "wine prefix ready: $prefix"
    ;;
  cleanup)
    "$server" -k 2>/dev/null || true
    ;;
  *)
    echo "unknown action $action" >&2
    exit 2
    ;;
esac
