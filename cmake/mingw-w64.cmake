# Cross-build for 64-bit Windows with the mingw-w64 POSIX-thread toolchain.
# The programs link statically so they need no mingw runtime DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OKLAVO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OKLAVO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OKLAVO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${OKLAVO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${OKLAVO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# ctest runs the Windows test programs under Wine.
find_program(OKLAVO_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT OKLAVO_WINE64)
  find_program(OKLAVO_WINE64 NAMES wine64 wine)
endif()
if(OKLAVO_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OKLAVO_WINE64})
endif()
