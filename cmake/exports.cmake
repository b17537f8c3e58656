# The library's exports, read from the header, where each is declared once with VINTREL_API:
# VINTREL_EXPORTS lists their names, sorted. The linker's export lists are written from it into
# the build tree (vintrel.map for ELF, vintrel.def for Windows, also the source of the MSVC
# import library); the WebAssembly exports, the manual pages installed and the binary checks'
# expected set take it too. debian/libvintrel1.symbols, which dpkg reads from the source tree,
# is checked against it (Release.NotesAgree).

# The functions FILE declares on lines that match LINE, named by NAME's first group: sorted, in out.
function(vintrel_declared file line name out)
    file(STRINGS ${file} declarations REGEX "${line}")
    set(functions "")
    foreach(declaration IN LISTS declarations)
        if(NOT declaration MATCHES "${name}")
            message(FATAL_ERROR "no function name in ${file}'s declaration: ${declaration}")
        endif()
        list(APPEND functions ${CMAKE_MATCH_1})
    endforeach()
    list(SORT functions)
    set(${out} ${functions} PARENT_SCOPE)
endfunction()

vintrel_declared(${PROJECT_SOURCE_DIR}/include/vintrel.h "^VINTREL_API "
    "VINTREL_CALL ([A-Za-z_][A-Za-z0-9_]*)\\(" VINTREL_EXPORTS)

list(JOIN VINTREL_EXPORTS ";\n        " names)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/vintrel.map @ONLY CONTENT
"/* ELF export list: the header's functions and nothing else, whatever else gets linked in. */
{
    global:
        @names@;
    local:
        *;
};
")
list(JOIN VINTREL_EXPORTS "\n    " names)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/vintrel.def @ONLY CONTENT
"; Windows export list of vintrel.dll, also the source of the MSVC-style import library.
LIBRARY vintrel.dll
EXPORTS
    @names@
")
unset(names)

# The column loops that the language packages compile in (src/vintrel_columns.h, each declared on
# a line of its own beginning "void vintrel_"): VINTREL_COLUMN_EXPORTS, sorted. The npm package's
# modules export them beside the library's, and their proof names them as not proved.
vintrel_declared(${PROJECT_SOURCE_DIR}/src/vintrel_columns.h "^void vintrel_"
    "^void (vintrel_[a-z_]+)\\(" VINTREL_COLUMN_EXPORTS)
