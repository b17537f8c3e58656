# changelog_epoch(CHANGELOG OUT): the time of debian/changelog's newest entry, its signature line
# " -- NAME <MAIL>  Day, DD Mon YYYY HH:MM:SS +HHMM", as seconds since 1970 (what
# dpkg-parsechangelog -STimestamp gives), counted here so that no tool is needed.
function(changelog_epoch changelog out)
    file(STRINGS ${changelog} signed REGEX "^ -- ")
    list(GET signed 0 line)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    if(NOT line MATCHES
       ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
        message(FATAL_ERROR "cannot read the date of '${line}' in ${changelog}")
    endif()
    set(day ${CMAKE_MATCH_1})
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    set(year ${CMAKE_MATCH_3})
    math(EXPR clock "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
    math(EXPR zone "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
    # Days from 1 March of year 0 to the date, with March the first month of the year, so that
    # February's leap day comes last; then less the 719468 days before 1970-01-01.
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 9")
    else()
        math(EXPR month "${month} - 3")
    endif()
    math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400 + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
    math(EXPR epoch "${days} * 86400 + ${clock} - ${zone}")
    set(${out} ${epoch} PARENT_SCOPE)
endfunction()
