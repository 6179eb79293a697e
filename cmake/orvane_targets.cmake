# How the project's targets are declared: explicit source and header lists, and headers that a
# target's users can reach only when the target exports them.
#
# Sources include project headers by their path from the top of the tree
# ("platform/calendar_store.h", "common/text.h"). The tree's top is no include directory: each
# library stages its headers under build/include/<target>/{public,private}/<path from top> as links
# to the sources, exports the public tree to whoever links it and keeps the private tree for
# itself. A file that includes a header of a target it does not link therefore fails to compile.
# A target's tests reach its private headers by linking <target>_internals.

# Links each header (a path relative to the calling folder) into the staged tree `tree`.
function(orvane_stage_headers tree)
  foreach(header ${ARGN})
    get_filename_component(source ${header} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "${header}: listed in ${CMAKE_CURRENT_LIST_FILE} but not there")
    endif()
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    get_filename_component(folder ${tree}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${source} ${tree}/${relative} SYMBOLIC)
  endforeach()
endfunction()

# Records files as listed by some target, for orvane_check_listed.
function(orvane_mark_listed)
  foreach(file ${ARGN})
    get_filename_component(path ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY ORVANE_LISTED ${path})
  endforeach()
endfunction()

# orvane_platform_files(VAR PLATFORM file...): files that only PLATFORM's build (linux or darwin)
# uses. VAR holds them in that build and nothing in the other, where they count as listed: a file
# is named once, on the list of the build that uses it, and neither build's check misses or
# skips it by its name.
function(orvane_platform_files var platform)
  if(platform STREQUAL ORVANE_PLATFORM)
    set(${var} ${ARGN} PARENT_SCOPE)
  else()
    set(${var} "" PARENT_SCOPE)
    orvane_mark_listed(${ARGN})
  endif()
endfunction()

# orvane_library(NAME STATIC|SHARED|INTERFACE
#                [SOURCES file...] [PUBLIC_HEADERS file...] [PRIVATE_HEADERS file...]
#                [PUBLIC target...] [PRIVATE target...])
# PUBLIC links are what the exported headers need; everything else is PRIVATE.
function(orvane_library name type)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;PUBLIC_HEADERS;PRIVATE_HEADERS;PUBLIC;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orvane_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(staged ${CMAKE_BINARY_DIR}/include/${name})
  # Staged afresh at each configure, so a header taken off a list stops being reachable.
  file(REMOVE_RECURSE ${staged})
  file(MAKE_DIRECTORY ${staged}/public ${staged}/private)
  orvane_stage_headers(${staged}/public ${arg_PUBLIC_HEADERS})
  orvane_stage_headers(${staged}/private ${arg_PUBLIC_HEADERS} ${arg_PRIVATE_HEADERS})
  orvane_mark_listed(${arg_SOURCES} ${arg_PUBLIC_HEADERS} ${arg_PRIVATE_HEADERS})

  add_library(${name}_internals INTERFACE)
  if(type STREQUAL "INTERFACE")
    if(arg_SOURCES OR arg_PRIVATE_HEADERS OR arg_PRIVATE)
      message(FATAL_ERROR "orvane_library(${name}): an interface library has only public headers and links")
    endif()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${staged}/public)
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC})
    target_link_libraries(${name}_internals INTERFACE ${name})
    return()
  endif()
  add_library(${name} ${type} ${arg_SOURCES} ${arg_PUBLIC_HEADERS} ${arg_PRIVATE_HEADERS})
  target_include_directories(${name} PUBLIC ${staged}/public PRIVATE ${staged}/private)
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  target_include_directories(${name}_internals INTERFACE ${staged}/private)
  target_link_libraries(${name}_internals INTERFACE ${name} ${arg_PRIVATE})
endfunction()

# orvane_program(NAME source... [LIBS target...]): an executable whose sources are listed.
# Headers among the sources are the program's own, reachable by it alone.
function(orvane_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBS")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  orvane_mark_listed(${arg_UNPARSED_ARGUMENTS})
  set(headers ${arg_UNPARSED_ARGUMENTS})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  if(headers)
    set(staged ${CMAKE_BINARY_DIR}/include/${name})
    file(REMOVE_RECURSE ${staged})
    orvane_stage_headers(${staged}/private ${headers})
    target_include_directories(${name} PRIVATE ${staged}/private)
  endif()
endfunction()

# orvane_test(NAME source... LIBS target... [PREFIX prefix]): one GoogleTest executable registered
# with CTest; PREFIX goes before each test's name. Tests of a target's internals link
# <target>_internals.
function(orvane_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX" "LIBS")
  orvane_program(${name} ${arg_UNPARSED_ARGUMENTS} LIBS ${arg_LIBS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${arg_PREFIX}")
endfunction()

# orvane_e2e_tests(file...): each pytest file one CTest entry, e2e_<file name>.
function(orvane_e2e_tests)
  foreach(file ${ARGN})
    get_filename_component(name ${file} NAME_WE)
    add_test(NAME e2e_${name}
      COMMAND /usr/bin/python3 -m pytest -q -p no:cacheprovider ${CMAKE_CURRENT_SOURCE_DIR}/${file}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(e2e_${name} PROPERTIES
      ENVIRONMENT "ORVANE_BUILD_DIR=${CMAKE_BINARY_DIR};ORVANE_BUNDLE_ID=${ORVANE_BUNDLE_ID}"
      TIMEOUT 900)
  endforeach()
  orvane_mark_listed(${ARGN})
endfunction()

# Fails the configuration when a source or header of this platform's build is on no target's
# list: a test file left out of a list must fail, not silently stop running. The other platform's
# files within shared folders are on lists too (orvane_platform_files); the folders that only the
# other platform's configuration reads are skipped here by name.
function(orvane_check_listed)
  get_property(listed GLOBAL PROPERTY ORVANE_LISTED)
  file(GLOB_RECURSE files RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/*.cpp ${PROJECT_SOURCE_DIR}/*.h ${PROJECT_SOURCE_DIR}/*.mm
    ${PROJECT_SOURCE_DIR}/tests/e2e/test_*.py)
  if(APPLE)
    set(other_folders "platform/linux|bench|tools|tests/e2e")
  else()
    set(other_folders "platform/darwin")
  endif()
  set(missing)
  foreach(file ${files})
    # Other build trees, the SDK declarations (headers of Apple's, not ours) and the folders of
    # the other platform are not this configuration's business.
    if(file MATCHES "^(build[^/]*|\\.git)/" OR file MATCHES "/sdk-declarations/"
       OR file MATCHES "^(${other_folders})/")
      continue()
    endif()
    if(NOT ${PROJECT_SOURCE_DIR}/${file} IN_LIST listed)
      list(APPEND missing ${file})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " shown)
    message(FATAL_ERROR "Files on no target's list (add each to its folder's CMakeLists.txt):\n  ${shown}")
  endif()
endfunction()

# Writes build/orvane-targets.tsv (name, kind, folder, direct links) for scripts/check-architecture,
# which keeps docs/architecture.md's lists of targets and test executables true to the build.
function(orvane_collect_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    # The project's own folders only: GoogleTest built from its source is none of them.
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${sub} NORMALIZE ours)
    if(ours)
      orvane_collect_targets(more ${sub})
      list(APPEND targets ${more})
    endif()
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(orvane_write_target_list)
  orvane_collect_targets(targets ${PROJECT_SOURCE_DIR})
  set(lines)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(folder ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    if(NOT links)
      set(links "")
    endif()
    list(JOIN links " " links)
    list(APPEND lines "${target}\t${type}\t${folder}\t${links}")
  endforeach()
  list(JOIN lines "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/orvane-targets.tsv "${text}\n")
endfunction()
