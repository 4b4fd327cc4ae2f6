# The QML of the till is built as compiled Qt Quick modules, one per layer
# that has QML: the kit (Oklavo.Kit), each feature (Oklavo.Feature.<Name>)
# and the application (Oklavo.App). qmlcachegen compiles every file ahead of
# time; the modules' resources live at qrc:/<URI as a path>/ (for example
# qrc:/Oklavo/Feature/Login/LoginView.qml), and every module's build copy
# sits under ${CMAKE_BINARY_DIR}/qml, which is also the import path of
# qmllint and qmlcachegen.
set(QT_QML_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml)

# qmlcachegen through a wrapper that makes its output reproducible, so a fresh
# clone hits the compiler cache, and keeps its outputs in a cache of its own
# when the compiler cache is in use (cmake/qmlcachegen_stable.py).
get_target_property(OKLAVO_REAL_QMLCACHEGEN Qt6::qmlcachegen IMPORTED_LOCATION)
if(NOT OKLAVO_REAL_QMLCACHEGEN)
  get_target_property(OKLAVO_REAL_QMLCACHEGEN Qt6::qmlcachegen IMPORTED_LOCATION_RELWITHDEBINFO)
endif()
set(OKLAVO_QMLCACHEGEN "")
if(OKLAVO_REAL_QMLCACHEGEN AND CMAKE_HOST_UNIX)
  set(OKLAVO_QMLCACHEGEN ${CMAKE_BINARY_DIR}/tools/qmlcachegen-stable)
  if(CCACHE_PROGRAM AND OKLAVO_USE_CCACHE)
    set(OKLAVO_QMLCACHEGEN_CACHE ON)
  else()
    set(OKLAVO_QMLCACHEGEN_CACHE OFF)
  endif()
  # The scripts' hash goes into the wrapper, so that a change of a script
  # runs qmlcachegen again (its commands depend on the wrapper).
  oklavo_scripts_hash(OKLAVO_QMLCACHEGEN_SCRIPT_HASH cmake/qmlcachegen_stable.py cmake/build_cache.py)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/qmlcachegen-stable.in ${OKLAVO_QMLCACHEGEN}
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
endif()

# rcc through a wrapper that writes the same output in every clone
# (cmake/rcc-stable.in), for the app's resources (AUTORCC) and the QML
# modules' resource lists alike.
get_target_property(OKLAVO_REAL_RCC Qt6::rcc IMPORTED_LOCATION)
if(NOT OKLAVO_REAL_RCC)
  get_target_property(OKLAVO_REAL_RCC Qt6::rcc IMPORTED_LOCATION_RELWITHDEBINFO)
endif()
if(OKLAVO_REAL_RCC AND CMAKE_HOST_UNIX AND NOT OKLAVO_REAL_RCC MATCHES "rcc-stable$")
  set(OKLAVO_RCC ${CMAKE_BINARY_DIR}/tools/rcc-stable)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/rcc-stable.in ${OKLAVO_RCC}
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
  foreach(property IMPORTED_LOCATION IMPORTED_LOCATION_RELWITHDEBINFO IMPORTED_LOCATION_RELEASE
                   IMPORTED_LOCATION_DEBUG IMPORTED_LOCATION_NONE)
    get_target_property(value Qt6::rcc ${property})
    if(value)
      set_target_properties(Qt6::rcc PROPERTIES ${property} ${OKLAVO_RCC})
    endif()
  endforeach()
endif()

# The modules declared so far, for the start-up registration below.
set_property(GLOBAL PROPERTY OKLAVO_QML_MODULES "")

# Feature folder name -> module URI: point_of_sale_login -> Oklavo.Feature.PointOfSaleLogin.
function(oklavo_feature_qml_uri out name)
  string(REPLACE "_" ";" words "${name}")
  set(camel "")
  foreach(word ${words})
    string(SUBSTRING "${word}" 0 1 first)
    string(SUBSTRING "${word}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND camel "${first}${rest}")
  endforeach()
  set(${out} "Oklavo.Feature.${camel}" PARENT_SCOPE)
endfunction()

# Makes `target` (a layer library) the backing target of the QML module `URI`
# with every *.qml below DIRS. Files keep only their name in the module, so a
# module may gather files from several folders (the kit does). A layer
# without QML files stays a plain library. DEPENDS: our modules whose types
# this one's build on (a base class), besides QtQuick.
#   oklavo_qml_module(target URI uri DIRS dir... [RESOURCES file...] [DEPENDS uri...])
function(oklavo_qml_module target)
  cmake_parse_arguments(ARG "" "URI" "DIRS;RESOURCES;DEPENDS" ${ARGN})
  set(qml_files "")
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.qml)
    list(APPEND qml_files ${found})
  endforeach()
  if(NOT qml_files)
    return()
  endif()
  list(SORT qml_files)
  foreach(file ${qml_files} ${ARG_RESOURCES})
    get_filename_component(name ${file} NAME)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${file})
    if(rel MATCHES "/icons/")
      set(name "icons/${name}")
    endif()
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${name})
  endforeach()
  # NO_PLUGIN: the modules are linked into the app library, their types are
  # registered by the generated qml_register_types_<URI>() (see below).
  string(REPLACE "." "/" uri_path "${ARG_URI}")
  if(OKLAVO_QMLCACHEGEN)
    set_target_properties(${target} PROPERTIES QT_QMLCACHEGEN_EXECUTABLE ${OKLAVO_QMLCACHEGEN})
  endif()
  if(OKLAVO_QML_BYTECODE_ONLY)
    set_target_properties(${target} PROPERTIES QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
  endif()
  qt_add_qml_module(${target}
    URI ${ARG_URI}
    VERSION 1.0
    OUTPUT_DIRECTORY ${QT_QML_OUTPUT_DIRECTORY}/${uri_path}
    NO_PLUGIN
    DEPENDENCIES QtQuick ${ARG_DEPENDS}
    QML_FILES ${qml_files}
    RESOURCES ${ARG_RESOURCES})
  # qt_add_qml_module makes the folder of the target's CMakeLists.txt (the
  # checkout) an include folder of the whole target, for the generated type
  # registrations; that would undo the layer's include root. The
  # registrations get the folders they need below.
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(include_dirs ${target} INCLUDE_DIRECTORIES)
  list(REMOVE_ITEM include_dirs ${source_dir})
  set_property(TARGET ${target} PROPERTY INCLUDE_DIRECTORIES ${include_dirs})
  oklavo_qml_unity(${target})
  # The generated type registrations include the headers of the QML types by
  # their file names: that one file sees the folders of those headers.
  get_target_property(sources ${target} SOURCES)
  set(type_dirs "")
  foreach(source ${sources})
    if(source MATCHES "\\.h$" AND EXISTS ${source})
      file(STRINGS ${source} declares REGEX "^[ \t]*QML_(ELEMENT|NAMED_ELEMENT|FOREIGN|ANONYMOUS)")
      if(declares)
        get_filename_component(dir ${source} DIRECTORY)
        list(APPEND type_dirs ${dir})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES type_dirs)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_qmltyperegistrations.cpp
    PROPERTIES INCLUDE_DIRECTORIES "${type_dirs}")
  set_property(GLOBAL APPEND PROPERTY OKLAVO_QML_MODULES ${ARG_URI})
  set_property(GLOBAL PROPERTY OKLAVO_QML_TARGET_${ARG_URI} ${target})
  set_property(GLOBAL PROPERTY OKLAVO_QML_FILES_${target} ${qml_files})
endfunction()

# The C++ that qmlcachegen writes for each QML file, compiled
# OKLAVO_UNITY_QML_BATCH files at a time: each file's code sits in a namespace
# of its own, and the Qt headers they all include cost more to read than most
# files cost to compile. The generated source includes them by their path
# from itself, so the compiler cache's key is the same in every clone. They
# need none of the shared precompiled header.
# The module's cache loader (the table from resource path to compiled file,
# registered by a static constructor) reads the same headers, about 3 CPU-s
# alone: it joins the last batch. A static library's loader is compiled into
# the object library Qt links whole into every program (`<target>_qmlcache`),
# so that its constructor is never dropped with an unreferenced archive
# member; the batches go there with it.
function(oklavo_qml_unity target)
  if(NOT OKLAVO_UNITY_QML)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(compiled "")
  foreach(source ${sources})
    if(source MATCHES "/\\.rcc/qmlcache/${target}_.*_(qml|js|mjs)\\.cpp$")
      list(APPEND compiled ${source})
    endif()
  endforeach()
  if(NOT compiled)
    return()
  endif()
  set(unity_dir ${CMAKE_CURRENT_BINARY_DIR}/unity)
  list(LENGTH compiled count)
  set(batch 0)
  set(index 0)
  set(text "")
  set(unity_sources "")
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(loader ${binary_dir}/.rcc/qmlcache/${target}_qmlcache_loader.cpp)
  set(compile_target ${target})
  if(TARGET ${target}_qmlcache)
    set(compile_target ${target}_qmlcache)
  endif()
  foreach(source ${compiled})
    file(RELATIVE_PATH rel ${unity_dir} ${source})
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR index "${index} + 1")
    math(EXPR in_batch "${index} % ${OKLAVO_UNITY_QML_BATCH}")
    if(in_batch EQUAL 0 OR index EQUAL count)
      if(index EQUAL count)
        file(RELATIVE_PATH rel ${unity_dir} ${loader})
        string(APPEND text "#include \"${rel}\"\n")
      endif()
      set(unity ${unity_dir}/${target}_qml_${batch}.cpp)
      file(CONFIGURE OUTPUT ${unity} CONTENT
        "// Generated by CMake: compiled QML files of ${target}, compiled as one.\n${text}" @ONLY)
      list(APPEND unity_sources ${unity})
      set(text "")
      math(EXPR batch "${batch} + 1")
    endif()
  endforeach()
  set_source_files_properties(${compiled} ${loader} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  if(NOT compile_target STREQUAL target)
    # The generated files are listed there too (not compiled), so the batches
    # wait for qmlcachegen.
    target_sources(${compile_target} PRIVATE ${compiled})
  endif()
  target_sources(${compile_target} PRIVATE ${unity_sources})
  # In an object library of its own the batches read the compiled QML's
  # precompiled header (cmake/build_speed.cmake), about 2 CPU-s fewer each;
  # a library's own batches (the app's) would read the layers' one, which
  # costs more than it saves, and read none. The header is built by a small
  # library of its own: an object library's objects, which Qt links by their
  # list, would name the header's file too.
  if(OKLAVO_PCH AND NOT compile_target STREQUAL target)
    if(NOT TARGET oklavo_qml_pch)
      set(pch_source ${CMAKE_BINARY_DIR}/generated/qml_pch.cpp)
      file(CONFIGURE OUTPUT ${pch_source} CONTENT "// Builds the compiled QML's precompiled header.\n")
      add_library(oklavo_qml_pch STATIC ${pch_source})
      set_target_properties(oklavo_qml_pch PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
      target_link_libraries(oklavo_qml_pch PRIVATE Qt6::Qml)
      target_compile_options(oklavo_qml_pch PRIVATE ${OKLAVO_WARNINGS})
      target_precompile_headers(oklavo_qml_pch PRIVATE ${OKLAVO_QML_PCH_HEADERS})
    endif()
    target_precompile_headers(${compile_target} REUSE_FROM oklavo_qml_pch)
    set_source_files_properties(${unity_sources} TARGET_DIRECTORY ${target} PROPERTIES SKIP_AUTOGEN ON)
  else()
    set_source_files_properties(${unity_sources} TARGET_DIRECTORY ${target} PROPERTIES
      SKIP_AUTOGEN ON SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# Writes the start-up registration of every module declared: the calls to
# the generated qml_register_types_<URI>(), which also keep the modules'
# registrations in the linked library.
function(oklavo_qml_registration_source out)
  get_property(modules GLOBAL PROPERTY OKLAVO_QML_MODULES)
  set(decls "")
  set(calls "")
  foreach(uri ${modules})
    string(REPLACE "." "_" sym "${uri}")
    string(APPEND decls "void qml_register_types_${sym}();\n")
    string(APPEND calls "  qml_register_types_${sym}();\n")
  endforeach()
  set(file ${CMAKE_BINARY_DIR}/generated/qml_modules.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT
"// Generated by cmake/OklavoQml.cmake: the QML modules of the till.
#include \"app/composition/qml_modules.h\"

${decls}
namespace oklavo {

void registerQmlModules() {
  static bool done = false;
  if (done) return;
  done = true;
${calls}}

}  // namespace oklavo
")
  set(${out} ${file} PARENT_SCOPE)
endfunction()

# A module whose QML imports another of our modules is compiled after it, so
# that qmlcachegen and qmllint see the imported module's types.
function(oklavo_qml_import_order)
  get_property(modules GLOBAL PROPERTY OKLAVO_QML_MODULES)
  foreach(uri ${modules})
    get_property(target GLOBAL PROPERTY OKLAVO_QML_TARGET_${uri})
    get_property(files GLOBAL PROPERTY OKLAVO_QML_FILES_${target})
    set(used "")
    foreach(file ${files})
      file(STRINGS ${file} lines REGEX "^import Oklavo\\.")
      foreach(line ${lines})
        string(REGEX REPLACE "^import ([A-Za-z.]+).*" "\\1" imported "${line}")
        list(APPEND used ${imported})
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES used)
    foreach(imported ${used})
      get_property(dep GLOBAL PROPERTY OKLAVO_QML_TARGET_${imported})
      if(dep AND NOT dep STREQUAL target)
        add_dependencies(${target} ${dep})
      endif()
    endforeach()
  endforeach()
endfunction()
