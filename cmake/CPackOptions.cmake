# Read by CPack once per generator: which components each kind of package holds. An archive is
# one tree with the licence and README at its top; Debian's packages carry copyright files.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_ALL runtime deb_runtime_documents development deb_development_documents)
else()
    set(CPACK_COMPONENTS_ALL runtime development archive_documents)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
