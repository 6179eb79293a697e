# Embeds an information property list in a macOS executable's __TEXT,__info_plist section, where
# NSBundle's main bundle finds it for a program that is not inside an application bundle.
function(orvane_embed_info_plist target plist_in)
  get_filename_component(name ${plist_in} NAME_WE)
  set(plist ${CMAKE_CURRENT_BINARY_DIR}/${name}.plist)
  configure_file(${plist_in} ${plist} @ONLY)
  target_link_options(${target} PRIVATE "LINKER:-sectcreate,__TEXT,__info_plist,${plist}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${plist})
endfunction()
