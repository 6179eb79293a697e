# orvane_embed_info_plist(TARGET PLIST_IN): configures the information property list PLIST_IN
# (@VAR@ substituted) and embeds it in the executable TARGET, where the platform's bundle
# information reads it for a program that is not inside an application bundle:
#   macOS  the __TEXT,__info_plist section, which NSBundle's main bundle reads;
#   Linux  an ELF section named __info_plist (platform/linux/bundle_info_elf.cpp reads it;
#          `objcopy --dump-section __info_plist=out.plist PROGRAM` shows it).
function(orvane_embed_info_plist target plist_in)
  get_filename_component(name ${plist_in} NAME_WE)
  set(plist ${CMAKE_CURRENT_BINARY_DIR}/${name}.plist)
  configure_file(${plist_in} ${plist} @ONLY)
  if(APPLE)
    target_link_options(${target} PRIVATE "LINKER:-sectcreate,__TEXT,__info_plist,${plist}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${plist})
    return()
  endif()
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/${name}_info_plist.S)
  file(WRITE ${asm}.in
    ".section __info_plist,\"a\",@progbits\n"
    ".incbin \"@plist@\"\n"
    ".section .note.GNU-stack,\"\",@progbits\n")
  configure_file(${asm}.in ${asm} @ONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${plist})
  target_sources(${target} PRIVATE ${asm})
endfunction()
