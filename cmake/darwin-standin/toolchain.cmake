# Configures the macOS build on Linux, as scripts/check-darwin does:
#   cmake -S . -B build-darwin-configure -G Ninja --toolchain cmake/darwin-standin/toolchain.cmake
# CMake runs its Apple branch for arm64-apple-macos26.0 with Debian's clang 19 taken for Apple clang
# (its build-version macro defined), against a stand-in SDK that this file lays out in the build
# folder: SDKSettings.json, a framework folder for each framework of the declarations subset
# (platform/darwin/sdk-declarations, its headers linked in), the subset's other headers in
# usr/include and an empty expat stub. For configuring only: the stand-in has no libraries and no
# C headers, so nothing made with it links.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(CMAKE_SYSTEM_VERSION 25.0)  # the Darwin release of macOS 26
# Stand-ins for macOS's sw_vers (CMake asks it for the running macOS) and install_name_tool.
set(ENV{PATH} "${CMAKE_CURRENT_LIST_DIR}/bin:$ENV{PATH}")
set(CMAKE_C_COMPILER /usr/bin/clang-19)
set(CMAKE_CXX_COMPILER /usr/bin/clang++-19)
set(CMAKE_OBJCXX_COMPILER /usr/bin/clang++-19)
foreach(lang C CXX OBJCXX)
  set(CMAKE_${lang}_COMPILER_TARGET arm64-apple-macos26.0)
  set(CMAKE_${lang}_FLAGS_INIT "-D__apple_build_version__=17000000")
endforeach()
# The compilers' checks compile without linking: there is no Mach-O linker here.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# What a Mac's libSystem answers: POSIX threads in the C library.
set(CMAKE_HAVE_PTHREAD_H 1 CACHE INTERNAL "")
set(CMAKE_HAVE_LIBC_PTHREAD 1 CACHE INTERNAL "")
# Packages (nlohmann-json, GoogleTest) from this machine's Debian, standing in for the Mac's;
# libraries and headers from the SDK only.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
file(GLOB GTest_DIR /usr/lib/*/cmake/GTest)

# The stand-in SDK, laid out once per build folder (CMake's own checks get CMAKE_OSX_SYSROOT).
if(NOT CMAKE_OSX_SYSROOT)
  set(declarations ${CMAKE_CURRENT_LIST_DIR}/../../platform/darwin/sdk-declarations)
  get_filename_component(declarations ${declarations} REALPATH)
  set(sdk ${CMAKE_BINARY_DIR}/darwin-standin/MacOSX26.0.sdk)
  file(REMOVE_RECURSE ${sdk})
  file(MAKE_DIRECTORY ${sdk}/usr/include ${sdk}/usr/lib ${sdk}/System/Library/Frameworks)
  file(COPY_FILE ${CMAKE_CURRENT_LIST_DIR}/SDKSettings.json ${sdk}/SDKSettings.json)
  file(TOUCH ${sdk}/usr/lib/libexpat.tbd)
  file(GLOB entries RELATIVE ${declarations} ${declarations}/*)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${declarations}/${entry} AND entry MATCHES "^[A-Z]")
      file(MAKE_DIRECTORY ${sdk}/System/Library/Frameworks/${entry}.framework)
      file(CREATE_LINK ${declarations}/${entry} ${sdk}/System/Library/Frameworks/${entry}.framework/Headers SYMBOLIC)
    elseif(entry MATCHES "\\.h$" OR IS_DIRECTORY ${declarations}/${entry})
      file(CREATE_LINK ${declarations}/${entry} ${sdk}/usr/include/${entry} SYMBOLIC)
    endif()
  endforeach()
  set(CMAKE_OSX_SYSROOT ${sdk} CACHE PATH "The stand-in SDK")
endif()
