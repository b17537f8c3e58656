# Run by CPack once an archive's files are staged, before it packs them.
#
# The staged pkg-config file names the staging folder as its prefix; an archive is unpacked
# anywhere, so its file names its folders relative to itself instead.
file(GLOB_RECURSE pc_files ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/vintrel.pc)
if(NOT pc_files)
    message(FATAL_ERROR "no vintrel.pc staged under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(pc IN LISTS pc_files)
    file(READ ${pc} text)
    string(REGEX REPLACE "^prefix=[^\n]*" "prefix=\${pcfiledir}/${CPACK_VINTREL_PC_TO_ROOT}" text
        "${text}")
    file(WRITE ${pc} "${text}")
endforeach()

# Folders are made with the builder's umask, and the archive records their modes: give every
# folder the usual 0755, as the install gives every file its mode, so that the archive is the
# same bytes for every builder.
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${entry} AND NOT IS_SYMLINK ${entry})
        file(CHMOD ${entry} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
            GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
endforeach()
