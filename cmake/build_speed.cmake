# Build-time switches, measured on two cores (README, "Build time").
#
# OKLAVO_PCH: one precompiled header of the most-included heavy headers (Qt
# Core, QCoro's task, the JSON library, the standard library), built once by
# oklavo_core and reused by every other layer and by the back-end simulator;
# the test programs reuse one of their own built by test_support (adds
# GoogleTest). Only targets with the same compile options can share one.
#
# OKLAVO_UNITY_TESTS: each test program compiles its test files as one
# translation unit, so the heavy headers are read once per program.
option(OKLAVO_PCH "Precompiled headers for Qt, QCoro and the JSON library" OFF)
option(OKLAVO_UNITY_TESTS "Compile each test program as one translation unit" OFF)

set(OKLAVO_PCH_HEADERS
  <algorithm> <chrono> <functional> <map> <memory> <optional> <string> <utility> <vector>
  <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QPointer> <QString> <QStringList> <QUrl> <QVariant>
  <QCoroTask>
  <nlohmann/json.hpp>)

# The target that builds the shared header for the layers.
function(oklavo_pch_build target)
  if(OKLAVO_PCH)
    target_precompile_headers(${target} PRIVATE ${OKLAVO_PCH_HEADERS})
  endif()
endfunction()

# The test support library builds the tests' header: the same plus GoogleTest.
function(oklavo_pch_build_tests target)
  if(OKLAVO_PCH)
    target_precompile_headers(${target} PRIVATE ${OKLAVO_PCH_HEADERS} <gtest/gtest.h>)
  endif()
endfunction()

function(oklavo_pch_reuse target from)
  if(OKLAVO_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

function(oklavo_unity_test target)
  if(OKLAVO_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  endif()
endfunction()
