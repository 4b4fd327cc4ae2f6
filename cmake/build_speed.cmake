# Build-time switches, measured on two cores (README, "Build time").
#
# OKLAVO_PCH: one precompiled header of the most-included heavy headers (Qt
# Core, QCoro's task, the JSON library, the standard library), built once by
# oklavo_core and reused by every other layer; the test programs reuse one of
# their own built by test_support (adds GoogleTest and the Qt headers the
# tests read most, OKLAVO_TEST_PCH_HEADERS). Only targets with the
# same compile options and definitions can share one (GCC ignores it
# otherwise), so a definition only one source needs goes on that source.
#
# OKLAVO_UNITY_TESTS: the test folders of one area are compiled together into
# programs of about OKLAVO_TEST_PROGRAM_LINES lines each, each program one
# translation unit (tests/CMakeLists.txt), so the heavy headers are read once
# per program; test files of one program must then not define the same
# helper twice.
#
# OKLAVO_UNITY_QML: the C++ that qmlcachegen writes for each QML file is
# compiled OKLAVO_UNITY_QML_BATCH files at a time (cmake/OklavoQml.cmake);
# a QML file's own code is small next to the Qt headers each file includes.
#
# OKLAVO_UNITY_LAYERS: the sources of each library (core, the kit, each
# feature, the app) are compiled up to OKLAVO_UNITY_LAYER_BATCH at a time, in
# the order of their paths: a second-level folder of that many sources or
# more in batches of its own, smaller folders next to each other together. A
# source alone costs several CPU-seconds before its first line of its own
# (mapping the shared header, the templates every source instantiates), most
# sources far less after it. Sources of one batch must therefore not define
# the same name in an unnamed namespace or as a file-local macro (a function
# of one name is caught by scripts/check_batched_names.py, CTest
# batched_names, since two of them would be overloads); a source that needs
# compile settings of its own, or sets OKLAVO_UNITY_ALONE, is compiled alone.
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

# OKLAVO_GCC_GC_HEAP_MB: GCC collects the garbage of its own heap once the
# heap has grown past ggc-min-heapsize (at most 128 MB by default) and then
# each time it has doubled (ggc-min-expand), and every collection reads the
# whole heap. The batches and the test programs grow to 2 to 3 GB, so they
# collect several times. With a threshold of this many MB, and collections
# only when the heap has grown fivefold, they collect about once: a clean
# two-core build of the till took 6 % less CPU (2,486 against 2,646 CPU-s),
# each compile up to 0.6 GB more memory (3.6 GB at most). The code compiled is
# the same. 0 keeps GCC's own thresholds; scripts/test gives 2048 where the
# machine has 6 GB of memory for each job or more.
set(OKLAVO_GCC_GC_HEAP_MB 0 CACHE STRING "GCC's garbage-collection threshold in MB, 0 for GCC's own")
if(OKLAVO_GCC_GC_HEAP_MB GREATER 0 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  math(EXPR _oklavo_gc_heap_kb "${OKLAVO_GCC_GC_HEAP_MB} * 1024")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:--param=ggc-min-expand=400>
    $<$<COMPILE_LANGUAGE:CXX>:--param=ggc-min-heapsize=${_oklavo_gc_heap_kb}>)
endif()

option(OKLAVO_PCH "Precompiled headers for Qt, QCoro and the JSON library" ON)
option(OKLAVO_UNITY_TESTS "Compile the test folders of an area together, a program at a time" ON)
option(OKLAVO_UNITY_QML "Compile the C++ of the compiled QML files several at a time" ON)
set(OKLAVO_UNITY_QML_BATCH 32 CACHE STRING "Compiled QML files per translation unit")
option(OKLAVO_UNITY_LAYERS "Compile the sources of each library several at a time" ON)
set(OKLAVO_UNITY_LAYER_BATCH 32 CACHE STRING "Library sources per translation unit")

set(OKLAVO_PCH_HEADERS
  <algorithm> <chrono> <functional> <map> <memory> <optional> <string> <utility> <vector>
  <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QPointer> <QString> <QStringList> <QUrl> <QVariant>
  <QCoroTask>
  <nlohmann/json.hpp>)

# The test programs' header adds GoogleTest and the Qt headers most of their
# sources include (files, processes, sockets, the QML engine and the scene,
# QtTest): a test program is a whole test folder in one translation unit,
# which reads them all.
set(OKLAVO_TEST_PCH_HEADERS
  <gtest/gtest.h>
  <QCoreApplication> <QDir> <QElapsedTimer> <QEventLoop> <QFile> <QFileInfo> <QProcess> <QRegularExpression>
  <QSet> <QStandardPaths> <QTemporaryDir> <QTimer>
  <QGuiApplication> <QImage>
  <QHostAddress> <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest> <QTcpServer> <QTcpSocket> <QWebSocket>
  <QQmlComponent> <QQmlContext> <QQmlEngine> <QQuickItem> <QQuickWindow>
  <QSignalSpy> <QTest>)

# The compiled QML (cmake/OklavoQml.cmake) reads Qt QML's public headers and
# nothing of the above: its batches share a header of their own, built by the
# small library oklavo_qml_pch.
set(OKLAVO_QML_PCH_HEADERS
  <cmath> <limits> <type_traits>
  <QtCore/qalgorithms.h> <QtCore/qdatetime.h> <QtCore/qdir.h> <QtCore/qhash.h> <QtCore/qobject.h>
  <QtCore/qrandom.h> <QtCore/qstring.h> <QtCore/qstringlist.h> <QtCore/qurl.h> <QtCore/qvariant.h>
  <QtQml/qjsengine.h> <QtQml/qjsprimitivevalue.h> <QtQml/qjsvalue.h> <QtQml/qqmlcomponent.h>
  <QtQml/qqmlcontext.h> <QtQml/qqmlengine.h> <QtQml/qqmlprivate.h>)

# ccache takes a compile that reads a precompiled header only with these
# relaxations (its manual, "Precompiled headers"); a fresh clone of the same
# commit then gets the header and the objects from the cache.
# The system's env sets it where there is one: `cmake -E env` costs a CMake
# start (about 0.1 s) on each of the hundreds of compiles.
if(OKLAVO_PCH AND CMAKE_CXX_COMPILER_LAUNCHER)
  if(CMAKE_HOST_UNIX AND EXISTS /usr/bin/env)
    set(_oklavo_env /usr/bin/env)
  else()
    set(_oklavo_env ${CMAKE_COMMAND} -E env)
  endif()
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${_oklavo_env} CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# The static libraries are thin archives (the objects' paths and a symbol
# table, no copy of the objects): they are only ever linked here, into the app
# library and the programs of this build folder, and copying the objects cost
# a second or more for each of the large layers.
option(OKLAVO_THIN_ARCHIVES "Static libraries as thin archives (GNU ar)" ON)
if(OKLAVO_THIN_ARCHIVES AND CMAKE_HOST_UNIX AND NOT CMAKE_CROSSCOMPILING)
  execute_process(COMMAND ${CMAKE_AR} --version OUTPUT_VARIABLE _oklavo_ar_version ERROR_QUIET)
  if(_oklavo_ar_version MATCHES "GNU ar")
    set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
  endif()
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

# The test support library builds the tests' header: the same plus
# OKLAVO_TEST_PCH_HEADERS.
function(oklavo_pch_build_tests target)
  if(OKLAVO_PCH)
    target_precompile_headers(${target} PRIVATE ${OKLAVO_PCH_HEADERS} ${OKLAVO_TEST_PCH_HEADERS})
    oklavo_pch_skip_moc(${target})
  endif()
endfunction()

function(oklavo_pch_reuse target from)
  if(OKLAVO_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
    oklavo_pch_skip_moc(${target})
  endif()
endfunction()

# Compiles the sources of `target` (a library of the till) in batches: one
# generated source per batch includes them by their path from itself, so the
# compiler cache's key is the same in every clone. Deferred to the end of the
# top directory, so that settings given to single sources after the library
# was declared are seen. The sources stay in the target for AUTOMOC (which
# still scans them for their moc includes) and for editors.
function(oklavo_unity_layer target)
  if(NOT OKLAVO_UNITY_LAYERS)
    return()
  endif()
  # A deferred call reads its arguments' variables when it runs: the name is
  # written into the call here.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _oklavo_unity_layer_now [[${target}]])")
endfunction()

# <build>/unity/layer_batches.txt: a line per batch, its name and its sources
# by their paths from the checkout (scripts/check_batched_names.py reads it).
set(OKLAVO_UNITY_LAYER_LIST ${CMAKE_BINARY_DIR}/unity/layer_batches.txt)
file(WRITE ${OKLAVO_UNITY_LAYER_LIST} "")
function(_oklavo_unity_list unity)
  get_filename_component(name ${unity} NAME_WE)
  set(line "${name}")
  foreach(source ${ARGN})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source})
    string(APPEND line " ${rel}")
  endforeach()
  file(APPEND ${OKLAVO_UNITY_LAYER_LIST} "${line}\n")
endfunction()

function(_oklavo_unity_layer_now target)
  # In a sanitizer build the app library's sources compile after every
  # feature's, with nothing else left to compile beside them, so they are
  # shared out over batches of half the size: two jobs instead of one.
  set(batch_size ${OKLAVO_UNITY_LAYER_BATCH})
  if(OKLAVO_SANITIZE AND target STREQUAL "app")
    math(EXPR batch_size "(${OKLAVO_UNITY_LAYER_BATCH} + 1) / 2")
  endif()
  get_target_property(listed ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(sources "")
  foreach(source ${listed})
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR ${source_dir})
    list(APPEND sources ${source})
  endforeach()
  list(REMOVE_DUPLICATES sources)
  set(batched "")
  foreach(source ${sources})
    if(NOT source MATCHES "\\.cpp$" OR source MATCHES "/\\.rcc/|_autogen/|/unity/|/generated/")
      continue()
    endif()
    get_source_file_property(alone ${source} TARGET_DIRECTORY ${target} OKLAVO_UNITY_ALONE)
    get_source_file_property(defs ${source} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    get_source_file_property(opts ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    get_source_file_property(generated ${source} TARGET_DIRECTORY ${target} GENERATED)
    if(alone OR defs OR opts OR generated)
      continue()
    endif()
    list(APPEND batched ${source})
  endforeach()
  list(SORT batched)
  # Batches are made of a layer's second-level folders (core/http,
  # feature/sales, kit/widgets, ...), whole or shared out evenly.
  set(groups "")
  foreach(source ${batched})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source})
    get_filename_component(folder "${rel}" DIRECTORY)
    string(REGEX MATCH "^[^/]+(/[^/]+)?" key "${folder}")
    string(MAKE_C_IDENTIFIER "${key}" key)
    list(APPEND groups ${key})
    list(APPEND _oklavo_unity_${key} ${source})
  endforeach()
  list(REMOVE_DUPLICATES groups)
  set(unity_dir ${CMAKE_BINARY_DIR}/unity)
  set(unity_sources "")
  # A folder of a batch's size or more is shared out evenly over batches of
  # its own; smaller folders next to each other (in path order) share one
  # batch up to that size, so a new source moves the batch of its own folder
  # and, only where it fills that batch, the batches after it.
  set(pack "")
  set(pack_count 0)
  set(pack_folders "")
  foreach(key ${groups} "")
    if(key)
      set(members ${_oklavo_unity_${key}})
      list(LENGTH members count)
      math(EXPR packed "${pack_count} + ${count}")
    endif()
    if(pack AND (NOT key OR count GREATER_EQUAL batch_size OR packed GREATER batch_size))
      list(GET pack_folders 0 first)
      set(unity ${unity_dir}/${target}_${first}_0.cpp)
      string(REPLACE ";" ", " folders "${pack_folders}")
      set(text "")
      foreach(source ${pack})
        file(RELATIVE_PATH rel ${unity_dir} ${source})
        string(APPEND text "#include \"${rel}\"\n")
      endforeach()
      list(LENGTH unity_sources n)
      set(unity_text_${n} "// Generated by CMake: sources of ${target} (${folders}), compiled as one.\n${text}")
      _oklavo_unity_list(${unity} ${pack})
      list(APPEND unity_sources ${unity})
      set(pack "")
      set(pack_count 0)
      set(pack_folders "")
    endif()
    if(NOT key)
      break()
    endif()
    if(count LESS batch_size)
      list(APPEND pack ${members})
      math(EXPR pack_count "${pack_count} + ${count}")
      list(APPEND pack_folders ${key})
      continue()
    endif()
    math(EXPR batches "(${count} + ${batch_size} - 1) / ${batch_size}")
    set(index 0)
    foreach(source ${members})
      file(RELATIVE_PATH rel ${unity_dir} ${source})
      math(EXPR batch "${index} * ${batches} / ${count}")
      string(APPEND text_${batch} "#include \"${rel}\"\n")
      list(APPEND files_${batch} ${source})
      math(EXPR index "${index} + 1")
    endforeach()
    math(EXPR last "${batches} - 1")
    foreach(batch RANGE ${last})
      set(unity ${unity_dir}/${target}_${key}_${batch}.cpp)
      list(LENGTH unity_sources n)
      set(unity_text_${n} "// Generated by CMake: sources of ${target} (${key}), compiled as one.\n${text_${batch}}")
      _oklavo_unity_list(${unity} ${files_${batch}})
      list(APPEND unity_sources ${unity})
      set(text_${batch} "")
      set(files_${batch} "")
    endforeach()
  endforeach()
  set_source_files_properties(${batched} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  # A QML module's type registrations (qmltyperegistrar's source, generated
  # while building) join the last batch: alone, that source read the Qt QML
  # headers and the headers of the module's types once more, 2 to 10 CPU-s.
  # It names those headers by their file names, so the batch sees their
  # folders (oklavo_qml_module).
  list(LENGTH unity_sources count)
  get_target_property(binary_dir ${target} BINARY_DIR)
  string(TOLOWER "${target}_qmltyperegistrations.cpp" registration)
  set(registration ${binary_dir}/${registration})
  if(count GREATER 0 AND registration IN_LIST sources)
    math(EXPR last "${count} - 1")
    list(GET unity_sources ${last} last_unity)
    file(RELATIVE_PATH rel ${unity_dir} ${registration})
    string(APPEND unity_text_${last} "#include \"${rel}\"\n")
    get_source_file_property(type_dirs ${registration} TARGET_DIRECTORY ${target} INCLUDE_DIRECTORIES)
    set_source_files_properties(${registration} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    if(type_dirs)
      set_source_files_properties(${last_unity} TARGET_DIRECTORY ${target} PROPERTIES
        INCLUDE_DIRECTORIES "${type_dirs}")
    endif()
  endif()
  # Each batch is written once, and only when its text changes (file(CONFIGURE)),
  # so that configuring again recompiles nothing.
  set(n 0)
  foreach(unity ${unity_sources})
    file(CONFIGURE OUTPUT ${unity} CONTENT "${unity_text_${n}}" @ONLY)
    math(EXPR n "${n} + 1")
  endforeach()
  # GCC takes an included source for a header, and warns of every type of an
  # unnamed namespace in it (a coroutine's frame, a lambda) that a class uses.
  set_source_files_properties(${unity_sources} TARGET_DIRECTORY ${target} PROPERTIES SKIP_AUTOGEN ON
    COMPILE_OPTIONS -Wno-subobject-linkage)
  target_sources(${target} PRIVATE ${unity_sources})
endfunction()

# OKLAVO_AUTOMOC_WHERE_NEEDED: CMAKE_AUTOMOC is on for every target, but most
# test programs, the benchmarks, the simulators' programs and the object
# libraries of the QML modules' resources and compiled QML have nothing to
# moc. Each of them still paid an AUTOMOC step (three CMake starts, the
# compiler's predefined macros, a scan of every source) and a compile of its
# empty mocs_compilation.cpp. At the end of the configure step every target
# whose sources (and the headers of the same name beside them, which AUTOMOC
# reads too) name none of the moc macros and include no moc output has AUTOMOC
# switched off. Targets with meta types (QML modules, qt_extract_metatypes) or
# moc options keep it. The scan reads the files when CMake configures: the
# first Q_OBJECT in a folder whose program has none yet (a link error naming a
# vtable or staticMetaObject) needs CMake run again (`cmake build`); a new file
# does that by itself (the folders are globbed with CONFIGURE_DEPENDS).
option(OKLAVO_AUTOMOC_WHERE_NEEDED "Run AUTOMOC only for targets with something to moc" ON)

# OKLAVO_MOC_CACHE: with the compiler cache in use, AUTOMOC runs moc through
# cmake/moc_cached.py (configured to <build>/tools/moc-cached), which keeps
# moc's outputs in a cache of their own, `oklavo-moc/` inside CCACHE_DIR
# (OKLAVO_MOC_CACHE names another folder at build time; off when
# CCACHE_DISABLE is set), keyed on moc, the arguments, the header and the
# content of every file moc read, with the checkout's and the build folder's
# paths taken out; `cmake/moc_cached.py --self-test` (CTest moc_cached_rules)
# checks it with the real moc.
option(OKLAVO_MOC_CACHE "Keep moc's outputs in a cache of their own (with ccache)" ON)

# The SHA-256 of the scripts (paths from the checkout) in `out`; CMake runs
# again when one of them changes.
function(oklavo_scripts_hash out)
  set(text "")
  foreach(script ${ARGN})
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${script})
    file(SHA256 ${CMAKE_SOURCE_DIR}/${script} hash)
    string(APPEND text "${hash}")
  endforeach()
  string(SHA256 hash "${text}")
  set(${out} ${hash} PARENT_SCOPE)
endfunction()

set(OKLAVO_MOC "")
if(OKLAVO_MOC_CACHE AND CMAKE_CXX_COMPILER_LAUNCHER AND CMAKE_HOST_UNIX AND TARGET Qt6::moc)
  get_target_property(OKLAVO_REAL_MOC Qt6::moc IMPORTED_LOCATION)
  if(NOT OKLAVO_REAL_MOC)
    get_target_property(OKLAVO_REAL_MOC Qt6::moc IMPORTED_LOCATION_RELWITHDEBINFO)
  endif()
  if(OKLAVO_REAL_MOC)
    # The scripts' hash in the wrapper: a change of either makes the wrapper
    # newer than moc's outputs, and AUTOMOC runs moc again.
    oklavo_scripts_hash(OKLAVO_MOC_SCRIPT_HASH cmake/moc_cached.py cmake/build_cache.py)
    set(OKLAVO_MOC ${CMAKE_BINARY_DIR}/tools/moc-cached)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/moc-cached.in ${OKLAVO_MOC}
      @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
  endif()
endif()

function(oklavo_automoc_setup)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _oklavo_automoc_setup_now)
endfunction()

function(_oklavo_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _oklavo_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Sets `out` to ON when AUTOMOC would find something to do in `target`, or
# cannot be ruled out (a source made during the build, a generator expression).
function(_oklavo_needs_moc out target)
  set(${out} ON PARENT_SCOPE)
  foreach(property INTERFACE_QT_META_TYPES_BUILD_FILE AUTOMOC_MOC_OPTIONS QT_QML_MODULE_URI)
    get_target_property(value ${target} ${property})
    if(value)
      return()
    endif()
  endforeach()
  get_target_property(macros ${target} AUTOMOC_MACRO_NAMES)
  if(NOT macros)
    set(macros Q_OBJECT Q_GADGET Q_NAMESPACE)
  endif()
  list(JOIN macros "|" alternatives)
  set(pattern "(${alternatives})|#[ \t]*include[ \t]*[\"<][^\">]*(moc_[^\">/]*|\\.moc)[\">]")
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(header_extensions h hh h++ hm hpp hxx in txx)
  foreach(source ${sources})
    if(source MATCHES "\\$<")
      return()
    endif()
    if(NOT source MATCHES "\\.(c|cc|cpp|cxx|c\\+\\+|h|hh|h\\+\\+|hm|hpp|hxx|in|txx)$")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    get_source_file_property(skip_moc "${path}" TARGET_DIRECTORY ${target} SKIP_AUTOMOC)
    get_source_file_property(skip_gen "${path}" TARGET_DIRECTORY ${target} SKIP_AUTOGEN)
    if(skip_moc OR skip_gen)
      continue()
    endif()
    if(NOT EXISTS "${path}")
      # rcc's and qmlcachegen's output (Qt's .rcc folders) holds no moc macro.
      if(path MATCHES "/\\.rcc/")
        continue()
      endif()
      return()
    endif()
    set(files "${path}")
    if(path MATCHES "\\.(c|cc|cpp|cxx|c\\+\\+)$")
      get_filename_component(dir "${path}" DIRECTORY)
      get_filename_component(stem "${path}" NAME_WLE)
      foreach(ext ${header_extensions})
        foreach(candidate "${dir}/${stem}.${ext}" "${dir}/${stem}_p.${ext}")
          if(EXISTS "${candidate}")
            list(APPEND files "${candidate}")
          endif()
        endforeach()
      endforeach()
    endif()
    foreach(file ${files})
      file(STRINGS "${file}" found REGEX "${pattern}" LIMIT_COUNT 1)
      if(found)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out} OFF PARENT_SCOPE)
endfunction()

function(_oklavo_automoc_setup_now)
  _oklavo_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(kept 0)
  set(off 0)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    set(needed ON)
    if(OKLAVO_AUTOMOC_WHERE_NEEDED)
      _oklavo_needs_moc(needed ${target})
    endif()
    if(needed)
      math(EXPR kept "${kept} + 1")
      if(OKLAVO_MOC)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${OKLAVO_MOC})
      endif()
    else()
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
      math(EXPR off "${off} + 1")
    endif()
  endforeach()
  message(STATUS "AUTOMOC: ${kept} targets with something to moc, ${off} without (switched off)")
endfunction()
