# The build's configuration values (version, client type, base URLs, flavour,
# developer password, image store, sample video) reach the code through one generated source,
# <build>/generated/core/config/build_info.cpp, declared by
# core/config/build_info.h. A changed value rewrites that one file; nothing
# else recompiles. configure_file leaves the file alone when its text is
# unchanged.

# `value` as the inside of a C++ string literal.
function(oklavo_cxx_string_escape out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Adds the generated source to `target`.
function(oklavo_add_build_info target)
  oklavo_cxx_string_escape(OKLAVO_BUILD_INFO_VERSION "${PROJECT_VERSION}")
  oklavo_cxx_string_escape(OKLAVO_BUILD_INFO_CLIENT_TYPE "${OKLAVO_CLIENT_TYPE}")
  oklavo_cxx_string_escape(OKLAVO_BUILD_INFO_PROD_BASE_URL "${OKLAVO_PROD_BASE_URL}")
  oklavo_cxx_string_escape(OKLAVO_BUILD_INFO_STAGE_BASE_URL "${OKLAVO_STAGE_BASE_URL}")
  oklavo_cxx_string_escape(OKLAVO_BUILD_INFO_POS_FLAVOR "${OKLAVO_POS_FLAVOR}")
  oklavo_cxx_string_escape(OKLAVO_BUILD_INFO_DEV_ENV_PASSWORD "${OKLAVO_DEV_ENV_PASSWORD}")
  oklavo_cxx_string_escape(OKLAVO_BUILD_INFO_IMAGE_BASE_URL "${OKLAVO_IMAGE_BASE_URL}")
  oklavo_cxx_string_escape(OKLAVO_BUILD_INFO_TUTORIAL_VIDEO_URL "${OKLAVO_TUTORIAL_VIDEO_URL}")
  oklavo_cxx_string_escape(OKLAVO_BUILD_INFO_PARTNER_APP_BASE_URL "${OKLAVO_PARTNER_APP_BASE_URL}")
  oklavo_cxx_string_escape(OKLAVO_BUILD_INFO_PRODUCT_WEB_HOST "${OKLAVO_PRODUCT_WEB_HOST}")
  oklavo_cxx_string_escape(OKLAVO_BUILD_INFO_TEST_PARTNER_APP_PROGRAM "${OKLAVO_TEST_PARTNER_APP_PROGRAM}")
  oklavo_cxx_string_escape(OKLAVO_BUILD_INFO_UPDATE_HOST "${OKLAVO_UPDATE_HOST}")
  oklavo_cxx_string_escape(OKLAVO_BUILD_INFO_UPDATE_PUBLISHER "${OKLAVO_UPDATE_PUBLISHER}")
  oklavo_cxx_string_escape(OKLAVO_BUILD_INFO_UPDATE_SIGNING_ROOT "${OKLAVO_UPDATE_SIGNING_ROOT}")
  set(generated "${CMAKE_BINARY_DIR}/generated/core/config/build_info.cpp")
  configure_file("${CMAKE_SOURCE_DIR}/core/config/build_info.cpp.in" "${generated}" @ONLY)
  target_sources(${target} PRIVATE "${generated}")
endfunction()
