# Run by CPack once an archive's files are staged, before it packs them.
#
# The staged pkg-config file names the staging folder as its prefix; an archive is unpacked
# anywhere, so its file is written again with its folders relative to itself.
include(${CMAKE_CURRENT_LIST_DIR}/pkgconfig.cmake)
file(GLOB_RECURSE pc_files ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/vintrel.pc)
if(NOT pc_files)
    message(FATAL_ERROR "no vintrel.pc staged under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
list(POP_FRONT CPACK_VINTREL_PC to_root includedir libdir description version)
foreach(pc IN LISTS pc_files)
    vintrel_write_pc(${pc} "\${pcfiledir}/${to_root}" "\${prefix}/${includedir}"
        "\${prefix}/${libdir}" "${description}" ${version})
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
