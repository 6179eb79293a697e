# The Apple toolchain the macOS build needs, checked before anything is built: Xcode 26 or later,
# that is Apple clang 17 or later (its libc++ has the C++20 library the portable code uses, such as
# std::lexicographical_compare_three_way, which Xcode 15's lacks) and an SDK no older than the
# deployment target's macOS. Sets ORVANE_MACOS_SDK, the SDK's folder.
set(ORVANE_MACOS_SDK "${CMAKE_OSX_SYSROOT}")
if(NOT ORVANE_MACOS_SDK)
  execute_process(COMMAND xcrun --sdk macosx --show-sdk-path
    OUTPUT_VARIABLE ORVANE_MACOS_SDK OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "AppleClang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 17)
  message(FATAL_ERROR "The macOS build needs Xcode 26 or later (Apple clang 17 or later, and its libc++); "
    "${CMAKE_CXX_COMPILER} is Apple clang ${CMAKE_CXX_COMPILER_VERSION}. "
    "Select a newer Xcode (xcode-select --switch, or DEVELOPER_DIR) and configure a new build folder.")
endif()

set(orvane_sdk_settings "${ORVANE_MACOS_SDK}/SDKSettings.json")
if(NOT ORVANE_MACOS_SDK OR NOT EXISTS "${orvane_sdk_settings}")
  message(FATAL_ERROR "No macOS SDK found at '${ORVANE_MACOS_SDK}' (no SDKSettings.json there): "
    "install Xcode 26 or later, or its command line tools, or set CMAKE_OSX_SYSROOT to the SDK's folder.")
endif()
file(READ "${orvane_sdk_settings}" orvane_sdk_json)
string(JSON orvane_sdk_version ERROR_VARIABLE orvane_sdk_error GET "${orvane_sdk_json}" Version)
if(orvane_sdk_error OR orvane_sdk_version VERSION_LESS CMAKE_OSX_DEPLOYMENT_TARGET)
  message(FATAL_ERROR "The macOS build needs the macOS ${CMAKE_OSX_DEPLOYMENT_TARGET} SDK or later (Xcode 26 or later); "
    "${ORVANE_MACOS_SDK} is the macOS '${orvane_sdk_version}' SDK.")
endif()
