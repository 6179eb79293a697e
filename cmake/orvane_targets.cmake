# How the project's targets are declared: each target's call below is the one statement of its
# sources, its public and private headers and what it links (PUBLIC or PRIVATE, as CMake passes
# usage requirements on).
#
# Sources include project headers by their path from the tree's top ("platform/calendar_store.h",
# "common/text.h"), which is every target's include directory. What a file may include is derived
# from the lists: a header of its own target, or a public header of a target it links (directly or
# through PUBLIC links). CMake writes the lists to BUILD/orvane-targets.json at each configure, and
# scripts/check-includes BUILD checks every listed file against them (third-party and system headers
# against cmake/external_headers). A test that reaches a target's private headers names that target
# once, with TESTS; it links the target and what the target links.

# Records files (paths relative to the calling folder) under the target property `property`, as
# paths from the tree's top, and marks them listed for orvane_check_listed.
function(orvane_record target property)
  set(paths)
  foreach(file ${ARGN})
    get_filename_component(path ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "${file}: listed in ${CMAKE_CURRENT_LIST_FILE} but not there")
    endif()
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
    list(APPEND paths ${relative})
  endforeach()
  set_property(TARGET ${target} APPEND PROPERTY ${property} ${paths})
  orvane_mark_listed(${ARGN})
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

# orvane_library(NAME STATIC|SHARED|MODULE|INTERFACE
#                [SOURCES file...] [PUBLIC_HEADERS file...] [PRIVATE_HEADERS file...]
#                [PUBLIC target...] [PRIVATE target...])
# PUBLIC links are what the public headers need; everything else is PRIVATE.
function(orvane_library name type)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;PUBLIC_HEADERS;PRIVATE_HEADERS;PUBLIC;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orvane_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(type STREQUAL "INTERFACE")
    if(arg_SOURCES OR arg_PRIVATE_HEADERS OR arg_PRIVATE)
      message(FATAL_ERROR "orvane_library(${name}): an interface library has only public headers and links")
    endif()
    add_library(${name} INTERFACE ${arg_PUBLIC_HEADERS})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC})
  else()
    add_library(${name} ${type} ${arg_SOURCES} ${arg_PUBLIC_HEADERS} ${arg_PRIVATE_HEADERS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  endif()
  orvane_record(${name} ORVANE_SOURCES ${arg_SOURCES})
  orvane_record(${name} ORVANE_PUBLIC_HEADERS ${arg_PUBLIC_HEADERS})
  orvane_record(${name} ORVANE_PRIVATE_HEADERS ${arg_PRIVATE_HEADERS})
endfunction()

# orvane_program(NAME source... [TESTS target] [LIBS target...]): an executable whose sources are
# listed; headers among them are the program's own. TESTS names the one library whose private
# headers the program reaches (its tests, its fuzz targets): the program links it and what it links.
function(orvane_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TESTS" "LIBS")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  if(arg_TESTS)
    target_link_libraries(${name} PRIVATE ${arg_TESTS} $<TARGET_PROPERTY:${arg_TESTS},LINK_LIBRARIES>)
    set_property(TARGET ${name} PROPERTY ORVANE_TESTS ${arg_TESTS})
  endif()
  set(sources ${arg_UNPARSED_ARGUMENTS})
  set(headers ${arg_UNPARSED_ARGUMENTS})
  list(FILTER sources EXCLUDE REGEX "\\.h$")
  list(FILTER headers INCLUDE REGEX "\\.h$")
  orvane_record(${name} ORVANE_SOURCES ${sources})
  orvane_record(${name} ORVANE_PRIVATE_HEADERS ${headers})
endfunction()

# orvane_test(NAME source... [TESTS target] LIBS target... [PREFIX prefix]): one GoogleTest
# executable registered with CTest; PREFIX goes before each test's name. TESTS as for orvane_program.
function(orvane_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;TESTS" "LIBS")
  orvane_program(${name} ${arg_UNPARSED_ARGUMENTS} TESTS ${arg_TESTS} LIBS ${arg_LIBS} GTest::gtest_main GTest::gmock)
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
# list: a test file left out of a list must fail, not silently stop running. The check goes folder
# by folder, each folder on its own (not its subfolders): every folder that this configuration reads
# a CMakeLists.txt from or that holds a listed file. A build folder anywhere in the tree holds neither
# and never counts; the other platform's folders are not read, and its files within shared folders
# are listed through orvane_platform_files.
function(orvane_check_listed)
  get_property(listed GLOBAL PROPERTY ORVANE_LISTED)
  orvane_source_folders(folders ${PROJECT_SOURCE_DIR})
  foreach(file ${listed})
    get_filename_component(folder ${file} DIRECTORY)
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(missing)
  foreach(folder ${folders})
    file(GLOB files ${folder}/*.cpp ${folder}/*.h ${folder}/*.mm ${folder}/test_*.py)
    foreach(file ${files})
      if(NOT file IN_LIST listed)
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${file})
        list(APPEND missing ${relative})
      endif()
    endforeach()
  endforeach()
  if(missing)
    list(SORT missing)
    list(JOIN missing "\n  " shown)
    message(FATAL_ERROR "Files on no target's list (add each to its folder's CMakeLists.txt):\n  ${shown}")
  endif()
endfunction()

# The project's folders that this configuration reads a CMakeLists.txt from (GoogleTest's, built
# from its source, is none of them).
function(orvane_source_folders out dir)
  set(folders ${dir})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${sub} NORMALIZE ours)
    if(ours)
      orvane_source_folders(more ${sub})
      list(APPEND folders ${more})
    endif()
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# A JSON array of strings.
function(orvane_json_list out)
  set(items)
  foreach(item ${ARGN})
    string(REPLACE "\\" "\\\\" item "${item}")
    string(REPLACE "\"" "\\\"" item "${item}")
    list(APPEND items "\"${item}\"")
  endforeach()
  list(JOIN items ", " text)
  set(${out} "[${text}]" PARENT_SCOPE)
endfunction()

# Writes BUILD/orvane-targets.json: for each target of the project, its kind, folder, sources,
# public and private headers (paths from the tree's top), its direct links, those of them that are
# PUBLIC, and the target whose internals it tests. scripts/check-includes and
# scripts/check-architecture read it.
function(orvane_write_target_list)
  orvane_source_folders(folders ${PROJECT_SOURCE_DIR})
  set(targets)
  foreach(folder ${folders})
    get_property(more DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${more})
  endforeach()
  list(SORT targets)
  set(entries)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(folder ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(NOT interface)
      set(interface)
    endif()
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(links ${interface})
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
      if(NOT links)
        set(links)
      endif()
    endif()
    # A static library's PRIVATE links reach its users' link lines as $<LINK_ONLY:...>, not their
    # compilations. What a program links of the target it TESTS is that target's links.
    set(public ${interface})
    list(FILTER public EXCLUDE REGEX "^\\$<")
    list(FILTER links EXCLUDE REGEX "^\\$<")
    set(fields "\"name\": \"${target}\"" "\"kind\": \"${type}\"" "\"folder\": \"${folder}\"")
    foreach(field SOURCES PUBLIC_HEADERS PRIVATE_HEADERS)
      get_target_property(files ${target} ORVANE_${field})
      if(NOT files)
        set(files)
      endif()
      string(TOLOWER ${field} key)
      orvane_json_list(json ${files})
      list(APPEND fields "\"${key}\": ${json}")
    endforeach()
    orvane_json_list(json ${links})
    list(APPEND fields "\"links\": ${json}")
    orvane_json_list(json ${public})
    list(APPEND fields "\"public_links\": ${json}")
    get_target_property(tests ${target} ORVANE_TESTS)
    if(tests)
      list(APPEND fields "\"tests\": \"${tests}\"")
    endif()
    list(JOIN fields ",\n   " text)
    list(APPEND entries "  {${text}}")
  endforeach()
  list(JOIN entries ",\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/orvane-targets.json "{\"targets\": [\n${text}\n]}\n")
endfunction()
