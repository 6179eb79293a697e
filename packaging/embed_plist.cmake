# Embeds an information property list in an executable's `__info_plist` ELF section, as a bare
# macOS executable carries it in __TEXT,__info_plist.
function(orvane_embed_info_plist target plist_in)
  get_filename_component(name ${plist_in} NAME_WE)
  set(plist ${CMAKE_CURRENT_BINARY_DIR}/${name}.plist)
  configure_file(${plist_in} ${plist} @ONLY)
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/${name}_info_plist.S)
  file(WRITE ${asm}.in
    ".section __info_plist,\"a\",@progbits\n"
    ".incbin \"@plist@\"\n"
    ".section .note.GNU-stack,\"\",@progbits\n")
  configure_file(${asm}.in ${asm} @ONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${plist})
  target_sources(${target} PRIVATE ${asm})
endfunction()
