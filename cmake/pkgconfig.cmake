# Every vintrel.pc the project writes comes from vintrel.pc.in through this function: the
# installed one (with the prefix of that install), the release archives' (relative to the file
# itself, as an archive is unpacked anywhere) and the build tree's (for the Go example).
#   vintrel_write_pc(FILE PREFIX INCLUDEDIR LIBDIR DESCRIPTION VERSION)
# INCLUDEDIR and LIBDIR as pkg-config reads them: they may start with ${prefix}.
include_guard(GLOBAL)
set(vintrel_pc_template ${CMAKE_CURRENT_LIST_DIR}/vintrel.pc.in)

function(vintrel_write_pc file pc_prefix pc_includedir pc_libdir pc_description pc_version)
    configure_file(${vintrel_pc_template} ${file} @ONLY)
endfunction()
