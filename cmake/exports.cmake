# The library's exports, read from the header, where each is declared once with VINTREL_API:
# VINTREL_EXPORTS lists their names, sorted. The linker's export lists are written from it into
# the build tree (vintrel.map for ELF, vintrel.def for Windows, also the source of the MSVC
# import library); the WebAssembly exports, the manual pages installed and the binary checks'
# expected set take it too. debian/libvintrel1.symbols, which dpkg reads from the source tree,
# is checked against it (Release.NotesAgree).
file(STRINGS ${PROJECT_SOURCE_DIR}/include/vintrel.h declarations REGEX "^VINTREL_API ")
set(VINTREL_EXPORTS "")
foreach(declaration IN LISTS declarations)
    if(NOT declaration MATCHES "VINTREL_CALL ([A-Za-z_][A-Za-z0-9_]*)\\(")
        message(FATAL_ERROR "no function name in the header's declaration: ${declaration}")
    endif()
    list(APPEND VINTREL_EXPORTS ${CMAKE_MATCH_1})
endforeach()
list(SORT VINTREL_EXPORTS)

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
file(STRINGS ${PROJECT_SOURCE_DIR}/src/vintrel_columns.h declarations REGEX "^void vintrel_")
set(VINTREL_COLUMN_EXPORTS "")
foreach(declaration IN LISTS declarations)
    if(NOT declaration MATCHES "^void (vintrel_[a-z_]+)\\(")
        message(FATAL_ERROR "no function name in the column declaration: ${declaration}")
    endif()
    list(APPEND VINTREL_COLUMN_EXPORTS ${CMAKE_MATCH_1})
endforeach()
list(SORT VINTREL_COLUMN_EXPORTS)
unset(declarations)
