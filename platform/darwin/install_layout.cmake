# What the host application's bundle ships, laid out as an application bundle keeps it:
#   cmake --install build --prefix /path/to/Orvane.app
#   Contents/Helpers/calendar-helper, location-helper   helper tools the host starts
#   Contents/Frameworks/libOrvaneUpdater.dylib           loaded by the host, with the update
#                                                        framework it finds beside itself
# Sign the installed tree afterwards (scripts/sign-macos), laid out as the bundle ships. Installing
# copies the files as linked (their install names and run paths are set at link), unless --strip.
install(TARGETS calendar-helper location-helper RUNTIME DESTINATION Contents/Helpers)
foreach(library OrvaneUpdater OrvaneUpdateFramework)
  if(TARGET ${library})
    install(TARGETS ${library} LIBRARY DESTINATION Contents/Frameworks)
  endif()
endforeach()
