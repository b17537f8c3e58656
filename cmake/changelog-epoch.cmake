# The date of debian/changelog's newest entry, the one place every release file takes its time
# from, read from its signature line " -- NAME <MAIL>  Day, DD Mon YYYY HH:MM:SS +HHMM" and
# counted here so that no tool is needed:
#   changelog_epoch(CHANGELOG OUT)   its time as seconds since 1970 (what dpkg-parsechangelog
#                                    -STimestamp gives)
#   changelog_day(CHANGELOG OUT)     its day as YYYY-MM-DD
#   days_since_1970(Y M D OUT)       the number of a day of the Gregorian calendar, 1970-01-01
#                                    being 0
# vintrel_month_names holds the months' names as the changelog spells them.
include_guard(GLOBAL)
set(vintrel_month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

function(days_since_1970 year month day out)
    # Days from 1 March of year 0 to the date, with March the first month of the year, so that
    # February's leap day comes last; then less the 719468 days before 1970-01-01.
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 9")
    else()
        math(EXPR month "${month} - 3")
    endif()
    math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400 + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
    set(${out} ${days} PARENT_SCOPE)
endfunction()

# The newest entry's signature, as OUT_year, _month (1 to 12), _day, _clock (seconds into the
# day) and _zone (the offset in seconds).
function(changelog_signature changelog out)
    file(STRINGS ${changelog} signed REGEX "^ -- ")
    list(GET signed 0 line)
    if(NOT line MATCHES
       ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
        message(FATAL_ERROR "cannot read the date of '${line}' in ${changelog}")
    endif()
    list(FIND vintrel_month_names ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    math(EXPR day "${CMAKE_MATCH_1}")
    math(EXPR clock "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
    math(EXPR zone "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
    set(${out}_year ${CMAKE_MATCH_3} PARENT_SCOPE)
    set(${out}_month ${month} PARENT_SCOPE)
    set(${out}_day ${day} PARENT_SCOPE)
    set(${out}_clock ${clock} PARENT_SCOPE)
    set(${out}_zone ${zone} PARENT_SCOPE)
endfunction()

function(changelog_epoch changelog out)
    changelog_signature(${changelog} signed)
    days_since_1970(${signed_year} ${signed_month} ${signed_day} days)
    math(EXPR epoch "${days} * 86400 + ${signed_clock} - ${signed_zone}")
    set(${out} ${epoch} PARENT_SCOPE)
endfunction()

function(changelog_day changelog out)
    changelog_signature(${changelog} signed)
    foreach(part IN ITEMS month day)
        if(signed_${part} LESS 10)
            string(PREPEND signed_${part} 0)
        endif()
    endforeach()
    set(${out} ${signed_year}-${signed_month}-${signed_day} PARENT_SCOPE)
endfunction()
