# Read by CPack itself: the archives' timestamps come from SOURCE_DATE_EPOCH, which the configure
# step took from the builder or the last commit.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT CPACK_VINTREL_SOURCE_DATE_EPOCH STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_VINTREL_SOURCE_DATE_EPOCH})
endif()
