// An independent model of the proleptic Gregorian calendar, for checking the library.
//
// It shares nothing with the library's rules. Instead of testing divisibility and month lengths,
// it numbers days: every (year, month, day) triple, of any size, is mapped to a 64-bit count of
// days since 1 January of year 1, and that count is mapped back to the one date that names it.
// A date is valid when it survives that round trip unchanged (and its year lies in 1..INT32_MAX);
// 31 April comes back as 1 May and month 13 as January of the next year, so both fail. Dates are
// ordered by their day numbers.
#pragma once

#include <vintrel.h>

#include <cstdint>

namespace model {

using i64 = std::int64_t;

// Division rounding toward negative infinity, so that day counts work the same before year 1.
constexpr i64 floor_div(i64 a, i64 b) {
    const i64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days from 1 January of year 1 to 1 January of year y. Each year before y contributes 365 days,
// and a further day for each leap year among them: one every 4 years, less one every 100, plus one
// every 400. Counted by how many multiples of 4, 100 and 400 lie in 1..y-1.
constexpr i64 days_before_year(i64 y) {
    const i64 n = y - 1;
    return 365 * n + floor_div(n, 4) - floor_div(n, 100) + floor_div(n, 400);
}

// A year is leap when its days add up to 366.
constexpr bool is_leap(i64 y) {
    return days_before_year(y + 1) - days_before_year(y) == 366;
}

// The calendar repeats every 400 years (146097 days), so whether a year is leap depends only on its
// remainder by 400. The table of those 400 answers is filled from the day counts above, making the
// check a single lookup for the sweeps that ask it billions of times.
struct LeapCycle {
    bool leap[400];
    constexpr LeapCycle() : leap() {
        for (int r = 0; r < 400; ++r) {
            leap[r] = is_leap(r);
        }
    }
};
inline constexpr LeapCycle leap_cycle{};

constexpr bool is_leap_by_cycle(i64 y) {
    return leap_cycle.leap[y - 400 * floor_div(y, 400)];
}

// Days before the first of each month in a common year, as read off any calendar.
constexpr i64 days_before_month_common[13] = {0,   31,  59,  90,  120, 151, 181,
                                              212, 243, 273, 304, 334, 365};

constexpr i64 days_before_month(i64 month, i64 y) {
    return days_before_month_common[month - 1] + ((month > 2 && is_leap(y)) ? 1 : 0);
}

struct Civil {
    i64 year, month, day;
};

// Day number of any triple: months beyond 1..12 carry into the year, days beyond the month into
// the following months, just as counting forward on a calendar would.
constexpr i64 day_number(i64 year, i64 month, i64 day) {
    const i64 carry = floor_div(month - 1, 12);
    const i64 y = year + carry;
    const i64 m = month - 12 * carry;
    return days_before_year(y) + days_before_month(m, y) + (day - 1);
}

// The one date that names day number n.
constexpr Civil from_day_number(i64 n) {
    // Whole 400-year cycles of 146097 days first, then years within the cycle.
    i64 y = 400 * floor_div(n, 146097) + 1;
    y += (n - days_before_year(y)) / 366; // never overshoots: no year is longer than 366 days
    while (days_before_year(y + 1) <= n) {
        ++y;
    }
    const i64 day_of_year = n - days_before_year(y);
    const i64 leap_day = is_leap(y) ? 1 : 0;
    i64 m = 12;
    while (days_before_month_common[m - 1] + (m > 2 ? leap_day : 0) > day_of_year) {
        --m;
    }
    return {y, m, day_of_year - days_before_month_common[m - 1] - (m > 2 ? leap_day : 0) + 1};
}

constexpr bool is_valid(Date d) {
    if (d.year < 1) {
        return false; // the calendar has no year 0 and no negative years
    }
    const Civil back = from_day_number(day_number(d.year, d.month, d.day));
    return back.year == d.year && back.month == d.month && back.day == d.day;
}

constexpr i64 day_number(Date d) {
    return day_number(d.year, d.month, d.day);
}

// The range question answered with day numbers.
constexpr bool in_range(Date start, Date end, Date target, bool allow_swap) {
    if (!is_valid(start) || !is_valid(end) || !is_valid(target)) {
        return false;
    }
    i64 lo = day_number(start);
    i64 hi = day_number(end);
    if (lo > hi) {
        if (!allow_swap) {
            return false;
        }
        const i64 t = lo;
        lo = hi;
        hi = t;
    }
    const i64 n = day_number(target);
    return lo <= n && n <= hi;
}

// The model checked against facts that any calendar shows, so that a fault in it cannot hide a
// matching fault in the library.
static_assert(day_number(1, 1, 1) == 0, "");
static_assert(day_number(1970, 1, 1) == 719162,
              ""); // the Unix epoch as a day count from 0001-01-01
static_assert(day_number(2000, 3, 1) - day_number(2000, 2, 28) == 2, "2000 is leap");
static_assert(day_number(1900, 3, 1) - day_number(1900, 2, 28) == 1, "1900 is not");
static_assert(days_before_year(401) == 146097, "400 Gregorian years");
static_assert(days_before_year(-2000 + 400) - days_before_year(-2000) == 146097, "");
static_assert(days_before_year(2147483647LL + 400) - days_before_year(2147483647LL) == 146097, "");
static_assert(is_leap_by_cycle(2000) && !is_leap_by_cycle(1900) && is_leap_by_cycle(-4) &&
                  !is_leap_by_cycle(-100) && is_leap_by_cycle(0) && is_leap_by_cycle(2147483644),
              "");
static_assert(!is_valid({31, 4, 2024}) && is_valid({30, 4, 2024}), "");
static_assert(is_valid({31, 12, INT32_MAX}) && !is_valid({29, 2, INT32_MAX}), "");
static_assert(!is_valid({1, 13, 2024}) && !is_valid({0, 1, 2024}) && !is_valid({1, 1, 0}), "");

} // namespace model
