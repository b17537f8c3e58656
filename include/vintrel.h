/* SPDX-License-Identifier: MIT
 *
 * vintrel: Gregorian date validity and inclusive date-range membership behind a plain C ABI.
 *
 * Contract
 * - Dates are in the proleptic Gregorian calendar: its leap rule (every fourth year, except
 *   centuries, except every fourth century) applies to every year. Valid years are 1 to
 *   2147483647; there is no year 0 and there are no negative years.
 * - Any int32_t in any field is accepted. A date that does not exist answers false; it is never
 *   normalised (31 April is not 1 May, month 14 is not February of the next year).
 * - Dates are passed by value. The library never writes, keeps or points into caller memory.
 * - Results are one-byte booleans, exactly 1 or 0. The allow_swap flag is one byte: any non-zero
 *   byte means true, and nothing beyond that byte is read. The shipped builds also leave the
 *   whole 32-bit result register at exactly 0 or 1, but declare the result as one byte.
 * - Every function is pure: no state, no allocation, no output, no initialisation. Any number of
 *   threads may call them at once. Loading the library does no work.
 *
 * The header is valid C99 and C++11 or later.
 */
#ifndef VINTREL_H
#define VINTREL_H

#include <stdint.h>
#ifndef __cplusplus
#    include <stdbool.h>
#endif

#define VINTREL_VERSION_MAJOR 1
#define VINTREL_VERSION_MINOR 2
#define VINTREL_VERSION_PATCH 1
/* 1 between releases, in the development tree of the version above; 0 in its release. */
#define VINTREL_VERSION_DEV 1
/* Single comparable number: major * 10000 + minor * 100 + patch. */
#define VINTREL_VERSION                                                                            \
    (VINTREL_VERSION_MAJOR * 10000 + VINTREL_VERSION_MINOR * 100 + VINTREL_VERSION_PATCH)

/* VINTREL_API marks the exported functions: exported from the DLL while it is being built
 * (VINTREL_BUILDING), imported by its users, and default visibility for ELF and Mach-O builds,
 * whose other symbols are hidden. Keyed on the platform, so MinGW and MSVC behave alike.
 * VINTREL_CALL is the platform's standard C calling convention, spelled out on Windows so that a
 * caller compiled with another default (/Gz, /Gr) still calls these functions correctly on 32-bit
 * x86. An includer may define either first: a binding generator that preprocesses this header
 * with both defined empty gets plain C declarations. */
#ifndef VINTREL_API
#    if defined(_WIN32)
#        if defined(VINTREL_BUILDING)
#            define VINTREL_API __declspec(dllexport)
#        else
#            define VINTREL_API __declspec(dllimport)
#        endif
#    elif defined(__GNUC__)
#        define VINTREL_API __attribute__((visibility("default")))
#    else
#        define VINTREL_API
#    endif
#endif

#ifndef VINTREL_CALL
#    if defined(_WIN32)
#        define VINTREL_CALL __cdecl
#    else
#        define VINTREL_CALL
#    endif
#endif

/* C++ callers may rely on these functions never throwing. */
#if defined(__cplusplus)
#    define VINTREL_NOEXCEPT noexcept
#else
#    define VINTREL_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A calendar date: three consecutive signed 32-bit integers, 12 bytes with no padding. Any values
 * may be stored; validity is asked with is_valid_date. */
typedef struct Date {
    int32_t day;   /* day of the month, from 1 */
    int32_t month; /* month of the year, January = 1 */
    int32_t year;  /* year number, from 1 */
} Date;

/* True when date names a day that exists: year >= 1, month 1 to 12, and day 1 to the length of
 * that month in that year (February has 29 days in leap years, 28 otherwise). */
VINTREL_API bool VINTREL_CALL is_valid_date(Date date) VINTREL_NOEXCEPT;

/* True when start, end and target are all valid and start <= target <= end, both bounds included.
 *
 * When start is after end, the range is reversed: with allow_swap non-zero the bounds are
 * exchanged (the library's own copies; the caller's records never change) and the test goes on;
 * with allow_swap zero the answer is false for every target. Validity is checked first, so an
 * invalid date answers false whatever allow_swap says. allow_swap is a one-byte flag, declared as
 * uint8_t so that every non-zero byte, not only 1, counts as true; a C caller may pass a bool. */
VINTREL_API bool VINTREL_CALL vintrel(Date start, Date end, Date target,
                                      uint8_t allow_swap) VINTREL_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VINTREL_H */
