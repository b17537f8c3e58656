# Read by CPack itself: the archives' timestamps come from SOURCE_DATE_EPOCH, which the configure
# step took from the builder or from debian/changelog. A zip records its entries'
# times in local time: in UTC, they are the same whatever the builder's time zone.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT CPACK_VINTREL_SOURCE_DATE_EPOCH STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_VINTREL_SOURCE_DATE_EPOCH})
endif()
set(ENV{TZ} UTC)
