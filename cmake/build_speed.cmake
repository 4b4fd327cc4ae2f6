# Build-time switches, measured on two cores (README, "Build time").
#
# OKLAVO_PCH: one precompiled header of the most-included heavy headers (Qt
# Core, QCoro's task, the JSON library, the standard library), built once by
# oklavo_core and reused by every other layer; the test programs reuse one of
# their own built by test_support (adds GoogleTest). Only targets with the
# same compile options and definitions can share one (GCC ignores it
# otherwise), so a definition only one source needs goes on that source.
#
# OKLAVO_UNITY_TESTS: each test program compiles its test files as one
# translation unit, so the heavy headers are read once per program.
#
# OKLAVO_DEBUG_INFO: how much debug information a RelWithDebInfo build
# carries. "lines" (-g1) keeps function names and line tables, which is what
# crash reports and stack traces need, and leaves out the descriptions of
# types and local variables; it compiles about a quarter faster. "full" (-g)
# is for stepping through optimised code in a debugger.

set(OKLAVO_DEBUG_INFO "lines" CACHE STRING "Debug information of RelWithDebInfo builds: lines (-g1) or full (-g)")
set_property(CACHE OKLAVO_DEBUG_INFO PROPERTY STRINGS lines full)
if(OKLAVO_DEBUG_INFO STREQUAL "lines")
  # Comes after the configuration's own -g on the command line, so it wins.
  add_compile_options($<$<AND:$<CONFIG:RelWithDebInfo>,$<COMPILE_LANGUAGE:CXX>>:-g1>)
elseif(NOT OKLAVO_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "OKLAVO_DEBUG_INFO must be lines or full, not ${OKLAVO_DEBUG_INFO}")
endif()

option(OKLAVO_PCH "Precompiled headers for Qt, QCoro and the JSON library" ON)
option(OKLAVO_UNITY_TESTS "Compile each test program as one translation unit" ON)

set(OKLAVO_PCH_HEADERS
  <algorithm> <chrono> <functional> <map> <memory> <optional> <string> <utility> <vector>
  <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QPointer> <QString> <QStringList> <QUrl> <QVariant>
  <QCoroTask>
  <nlohmann/json.hpp>)

# ccache takes a compile that reads a precompiled header only with these
# relaxations (its manual, "Precompiled headers"); a fresh clone of the same
# commit then gets the header and the objects from the cache.
if(OKLAVO_PCH AND CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# Every source includes its own moc file, so a target's mocs_compilation.cpp
# is all but empty: loading the header would cost more than it saves.
function(oklavo_pch_skip_moc target)
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp"
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# The target that builds the shared header for the layers.
function(oklavo_pch_build target)
  if(OKLAVO_PCH)
    target_precompile_headers(${target} PRIVATE ${OKLAVO_PCH_HEADERS})
    oklavo_pch_skip_moc(${target})
  endif()
endfunction()

# The test support library builds the tests' header: the same plus GoogleTest.
function(oklavo_pch_build_tests target)
  if(OKLAVO_PCH)
    target_precompile_headers(${target} PRIVATE ${OKLAVO_PCH_HEADERS} <gtest/gtest.h>)
    oklavo_pch_skip_moc(${target})
  endif()
endfunction()

function(oklavo_pch_reuse target from)
  if(OKLAVO_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
    oklavo_pch_skip_moc(${target})
  endif()
endfunction()

function(oklavo_unity_test target)
  if(OKLAVO_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  endif()
endfunction()
