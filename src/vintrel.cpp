// vintrel: Gregorian date validity and inclusive range membership.
//
// Everything here is a pure function of its arguments. The library has no data of its own (no
// globals, tables or strings), allocates nothing and registers nothing to run at load or unload.

#include "vintrel.h"

#include <stdint.h>

#if defined(_WIN32)
#    define WIN32_LEAN_AND_MEAN
#    include <windows.h>
#endif

namespace {

// Leap years of the proleptic Gregorian calendar, exact for every int (zero and negative too).
//
// The rule: divisible by 4 and not by 100, or divisible by 400. Split on whether 25 divides y:
//   - 25 does not divide y: then neither 100 nor 400 does, and the rule is just 4 | y.
//   - 25 divides y: then 4 | y already means 100 | y, and the rule is 400 | y, which for a
//     multiple of 25 is 16 | y.
// So y is a leap year exactly when (y mod 4 == 0) or, for multiples of 25, (y mod 16 == 0).
// y % 25 is exact for every int. The low bits of y as an unsigned value give its remainders by 4
// and 16, negative y included, because 2^32 is a multiple of 16.
constexpr bool is_leap_year(int year) {
    const uint32_t low_mask = (year % 25 == 0) ? 15u : 3u;
    return (static_cast<uint32_t>(year) & low_mask) == 0;
}

// Days of month in year; 0 for a month outside 1 to 12.
//
// Apart from February, months alternate 31, 30 from January to July and again from August to
// December: a month has 31 days when its number is odd before August and even from August on.
// For m in 1..12, m >> 3 is 1 exactly from August, so (m ^ (m >> 3)) & 1 is 1 for the 31-day
// months and 0 for the 30-day ones.
constexpr int days_in_month(int month, int year) {
    if (month == 2) {
        return is_leap_year(year) ? 29 : 28;
    }
    const uint32_t m = static_cast<uint32_t>(month);
    if (m - 1u >= 12u) { // wraps for month <= 0, so one test covers both ends
        return 0;
    }
    return 30 + static_cast<int>((m ^ (m >> 3)) & 1u);
}

// -1, 0 or +1 as a is earlier than, the same day as, or later than b: by year, then month, then
// day. Fields are compared, never subtracted, so no input can overflow.
constexpr int compare_dates(Date a, Date b) {
    if (a.year != b.year) {
        return a.year < b.year ? -1 : 1;
    }
    if (a.month != b.month) {
        return a.month < b.month ? -1 : 1;
    }
    if (a.day != b.day) {
        return a.day < b.day ? -1 : 1;
    }
    return 0;
}

// Exchanges the whole contents of two records. Only ever given vintrel's own copies.
constexpr void swap_dates(Date* a, Date* b) {
    const Date held = *a;
    *a = *b;
    *b = held;
}

} // namespace

extern "C" {

VINTREL_API bool VINTREL_CALL is_valid_date(Date date) VINTREL_NOEXCEPT {
    if (date.year < 1) {
        return false;
    }
    // days_in_month is 0 for a bad month, so this one test also rejects it. day - 1 is taken in
    // unsigned arithmetic: a day of 0 or below wraps to at least 2^31 and fails the test too.
    const uint32_t day_index = static_cast<uint32_t>(date.day) - 1u;
    return day_index < static_cast<uint32_t>(days_in_month(date.month, date.year));
}

VINTREL_API bool VINTREL_CALL vintrel(Date start, Date end, Date target,
                                      uint8_t allow_swap) VINTREL_NOEXCEPT {
    if (!is_valid_date(start) || !is_valid_date(end) || !is_valid_date(target)) {
        return false;
    }
    if (compare_dates(start, end) > 0) {
        if (allow_swap == 0) {
            return false;
        }
        swap_dates(&start, &end);
    }
    return compare_dates(target, start) >= 0 && compare_dates(target, end) <= 0;
}

} // extern "C"

#if defined(_WIN32)
// The loader calls this for process and thread attach and detach. There is nothing to set up or
// tear down, so it reports success for every reason.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
#endif
