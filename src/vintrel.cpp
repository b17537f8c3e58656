// SPDX-License-Identifier: MIT
//
// vintrel: Gregorian date validity and inclusive range membership.
//
// Everything here is a pure function of its arguments. The library has no data of its own (no
// globals, tables or strings: the constants below are instruction immediates), allocates nothing
// and registers nothing to run at load or unload.
//
// The exported functions never branch on the data. Callers check dates in bulk, where answers go
// either way, and one mispredicted branch costs more than all of these instructions together, so
// every test yields 0 or 1 and the results are combined with & and |.

#include "vintrel.h"

#include <stdint.h>

#if defined(_WIN32)
#    define WIN32_LEAN_AND_MEAN
#    include <windows.h>
#endif

namespace {

// Leap years of the proleptic Gregorian calendar.
//
// 400 = 16 * 25, so the rule (divisible by 4 and not by 100, or divisible by 400) reads: a year
// that 25 divides is leap when 16 divides it too, and any other year when 4 divides it, which is
// when 16 divides four times it. So one test, "16 divides the probe", serves both cases, with the
// probe the year itself or four times it. In 32-bit arithmetic 4y mod 16 is 4 * (y mod 4), so the
// probe's low four bits are 0 exactly in a leap year.
//
// Divisibility by 25 of y in [0, 2^32): inv = 0xC28F5C29 is the inverse of 25 mod 2^32, so the
// multiples 25k of that range, k from 0 to c = floor((2^32 - 1) / 25) = 171798691, multiply to
// y * inv = k mod 2^32. Multiplying by inv permutes the 2^32 residues, so no other y lands on one
// of those c + 1 values: 25 divides y exactly when y * inv, mod 2^32, is at most c.
constexpr uint32_t leap_probe(uint32_t y) {
    const bool by_25 = y * 0xC28F5C29u <= 171798691u;
    return by_25 ? y : 4u * y;
}

// Any int year as a number in the probe's range with the same leap answer: a negative year moves
// up by 2147484000, a whole number of 400-year cycles (5368710 of them), into [352, 2^31 + 352).
// The exported functions skip the move (see check).
constexpr uint32_t probe_year(int year) {
    const uint32_t y = static_cast<uint32_t>(year);
    return year < 0 ? y + 2147484000u : y;
}

// Exact for every int.
constexpr bool is_leap_year(int year) {
    return (leap_probe(probe_year(year)) & 15u) == 0;
}

// The form above agrees with the rule as written, checked at compile time on spans of years at
// both ends of the int range and around zero; a test checks every int32 year.
constexpr bool leap_rule_holds(int first, int count) {
    for (int i = 0; i < count; ++i) {
        const int y = first + i;
        const bool rule = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        if (is_leap_year(y) != rule) {
            return false;
        }
    }
    return true;
}
static_assert(leap_rule_holds(INT32_MIN, 2000) && leap_rule_holds(-2000, 4001) &&
                  leap_rule_holds(INT32_MAX - 1999, 2000),
              "is_leap_year must follow the Gregorian rule for every int");

// Month lengths as 5-bit fields of one 64-bit word, month m at bit 5m, read with an arithmetic
// right shift. Bits 0 to 4 are zero, so month 0 has length 0; the callers reject every other month
// number outside 1 to 12 (see months_in_word). December's field starts at bit 60 and has only four
// bits in the word; its fifth is the sign, which an arithmetic shift repeats, and that is a one, as
// bit 4 is in every length (all are 28 to 31).
constexpr uint64_t kCommonLengths = 31ull << 5 | 28ull << 10 | 31ull << 15 | 30ull << 20 |
                                    31ull << 25 | 30ull << 30 | 31ull << 35 | 31ull << 40 |
                                    30ull << 45 | 31ull << 50 | 30ull << 55 | 31ull << 60;

// Signed conversion keeps the bits, and right shifts of negative values fill with the sign: C++20
// requires both, and GCC, Clang and MSVC define them so for C++17 too.
static_assert(static_cast<int64_t>(kCommonLengths) < 0 && (static_cast<int64_t>(-2) >> 1) == -1,
              "the month lengths need two's complement conversion and arithmetic right shifts");

// 5 * month, with the month read as unsigned: 0 for month 0, 5 to 60 for months 1 to 12, and 65
// or more for any other, a negative month included (it reads as 2^31 or more). Below 2^35.
constexpr uint64_t five_months(int month) {
    return 5 * static_cast<uint64_t>(static_cast<uint32_t>(month));
}

// An answer held in a word's top bit, returned as exactly 0 or 1 in the whole result register, so
// that even a caller that reads a 4-byte BOOL or int sees the right value.
constexpr bool top_bit(uint64_t word) {
    return static_cast<uint32_t>(word >> 63) != 0;
}

// A month is one of 1 to 12, or 0, exactly when five_months is below 64, and so exactly when
// five_months - 64 is negative (five_months is below 2^35). ORed five_months of several dates pass
// exactly when each does, so one test serves all of them. Month 0 passes and shifts by 0, to
// length 0.
constexpr uint64_t months_in_word(uint64_t month5s) {
    return month5s - 64;
}

constexpr bool month_in_word(uint64_t month5) {
    return top_bit(months_in_word(month5));
}

// The month lengths of a year with the given leap probe: a leap year adds one to February's field
// (bit 10). The probe's low four bits are 0 in a leap year and 1 to 15 otherwise, so the probe's
// low bits minus one, as a 64-bit number, have every bit set (bit 10 included) in a leap year and
// none above bit 3 otherwise. Written as a sum, the choice costs no second 64-bit constant.
constexpr uint64_t lengths_in(uint32_t probe) {
    return kCommonLengths + ((static_cast<uint64_t>(probe & 15u) - 1) & (1ull << 10));
}

// The length of the month whose five_months is given, for a month in the word (see above): 0 for
// month 0. Other months shift by the low six bits of five_months and read some field, which the
// callers' month test discards.
constexpr uint64_t month_length(uint64_t month5, uint32_t probe) {
    return static_cast<uint64_t>(static_cast<int64_t>(lengths_in(probe)) >> (month5 & 63)) & 31u;
}

// Days of month in year, for every int year; 0 for a month outside 1 to 12.
constexpr int days_in_month(int month, int year) {
    const uint64_t month5 = five_months(month);
    const uint32_t probe = leap_probe(probe_year(year));
    return month_in_word(month5) ? static_cast<int>(month_length(month5, probe)) : 0;
}

// The fields give the calendar's lengths, December's fifth bit included, in a common and a leap
// year, and none to months 0, 13 and the ends of the int range; a test checks every int32 month.
constexpr bool lengths_hold() {
    const int common[14] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 0};
    for (int m = 0; m < 14; ++m) {
        if (days_in_month(m, 2023) != common[m] || days_in_month(m, 2024) != common[m] + (m == 2)) {
            return false;
        }
    }
    return days_in_month(-1, 2024) == 0 && days_in_month(INT32_MIN, 2024) == 0 &&
           days_in_month(INT32_MAX, 2024) == 0;
}
static_assert(lengths_hold(), "days_in_month must give the calendar's month lengths");

// -1, 0 or +1 as a is earlier than, the same day as, or later than b: by year, then month, then
// day, for every pair of inputs. Fields are compared, never subtracted, so nothing overflows.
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

// Exchanges the whole contents of two records.
constexpr void swap_dates(Date* a, Date* b) {
    const Date held = *a;
    *a = *b;
    *b = held;
}

// The exported functions work on each date as three 64-bit words.
//
// For a month in the word (0 to 12), day_ok has its top bit set exactly when day and month name a
// day of that month in that year (the month's and the year's own ranges are left to the callers):
// the day counted from 0 in 32-bit unsigned arithmetic lies in [0, 2^32), where a day of 0 or below
// wraps to 2^31 - 1 or more, and that index minus the month's length (0 for month 0) is negative,
// as a 64-bit number, exactly when the index is below the length. The leap probe is that of the
// year read unsigned, exact for years 0 and up; for a year below 0 day_ok may be wrong, and the
// callers' year test rejects the date. month5 is five_months, for the callers' month test.
//
// key orders valid dates as compare_dates does: year * 2^9 + 8 * five_months (40 * month) + day
// index. Month steps of 40 exceed any day index (0 to 30), and December's highest, 480 + 30, stays
// below 2^9, so neither the day nor the month reaches the next field. A valid year (1 and up) keeps
// the key at 2^9 + 40 or more; a year of 0 or below puts it at 510 or less. Any fields give a key
// within +-2^41, so keys, their sums and their differences never overflow. Only valid dates' keys
// are compared, so the key need not wait for the month test.
struct Checked {
    uint64_t day_ok;
    int64_t key;
    uint64_t month5;
};

constexpr int64_t kFirstYearKey = 552; // the key of 1 January of year 1, the lowest valid date's

constexpr Checked check(Date d) {
    const uint64_t month5 = five_months(d.month);
    const uint64_t day_index = static_cast<uint32_t>(d.day) - 1u;
    const int64_t key =
        static_cast<int64_t>(d.year) * 512 + static_cast<int64_t>(8 * month5 + day_index);
    const uint32_t probe = leap_probe(static_cast<uint32_t>(d.year));
    return {day_index - month_length(month5, probe), key, month5};
}

// vintrel's order and exchange, decided on keys before comparing: the other end is end when
// exchange is allowed and start when not; when that other is below start, low is the other and
// high is start, and otherwise low is start and high is end. With exchange, low and high are the
// bounds in order; without it, low is start and high is end, so a reversed range is empty. The
// other end is picked with a mask, not a conditional, which compilers turn into a branch around
// the whole exchange.
struct Bounds {
    int64_t low, high;
};

constexpr Bounds order_bounds(int64_t start, int64_t end, bool allow_swap) {
    const uint64_t pick_end = 0 - static_cast<uint64_t>(allow_swap); // all ones, or zero
    const int64_t other = static_cast<int64_t>(
        static_cast<uint64_t>(start) ^
        ((static_cast<uint64_t>(start) ^ static_cast<uint64_t>(end)) & pick_end));
    const bool exchanged = other < start;
    return {exchanged ? other : start, exchanged ? start : end};
}

// The keys and the exchange checked at compile time against the record-level definitions, on
// dates from both ends of the calendar and both sides of every field boundary: keys order as
// compare_dates does, and the bounds that order_bounds gives are those of the records that
// compare_dates and swap_dates give, or an empty range where a reversed one is refused.
constexpr bool keys_follow_the_records() {
    const Date dates[] = {{1, 1, 1},         {31, 1, 1},         {1, 2, 1},     {28, 2, 1},
                          {1, 3, 1},         {31, 12, 1},        {1, 1, 2},     {29, 2, 2024},
                          {1, 3, 2024},      {30, 4, 2024},      {1, 5, 2024},  {31, 12, 2024},
                          {1, 1, 2025},      {31, 12, 65535},    {1, 1, 65536}, {29, 2, 2147483644},
                          {1, 1, INT32_MAX}, {31, 12, INT32_MAX}};
    for (const Date& a : dates) {
        for (const Date& b : dates) {
            const int64_t ka = check(a).key, kb = check(b).key;
            if ((ka > kb) - (ka < kb) != compare_dates(a, b) || ka < kFirstYearKey) {
                return false;
            }
            for (int flag = 0; flag < 2; ++flag) {
                const bool allow_swap = flag != 0;
                Date start = a, end = b;
                const bool reversed = compare_dates(start, end) > 0;
                if (reversed && allow_swap) {
                    swap_dates(&start, &end);
                }
                const Bounds bounds = order_bounds(ka, kb, allow_swap);
                const bool empty = bounds.low > bounds.high;
                if (empty != (reversed && !allow_swap)) {
                    return false;
                }
                if (!empty && (bounds.low != check(start).key || bounds.high != check(end).key)) {
                    return false;
                }
            }
        }
    }
    return check({1, 1, 1}).key == kFirstYearKey && check({31, 12, 0}).key < kFirstYearKey &&
           check({1, 1, INT32_MIN}).key < 0;
}
static_assert(keys_follow_the_records(),
              "keys and bounds must follow compare_dates and swap_dates");

} // namespace

extern "C" {

VINTREL_API bool VINTREL_CALL is_valid_date(Date date) VINTREL_NOEXCEPT {
    // The year is at least 1 exactly when year - 1 is not negative.
    const Checked c = check(date);
    return top_bit(c.day_ok & months_in_word(c.month5) &
                   ~static_cast<uint64_t>(static_cast<int64_t>(date.year) - 1));
}

VINTREL_API bool VINTREL_CALL vintrel(Date start, Date end, Date target,
                                      uint8_t allow_swap) VINTREL_NOEXCEPT {
    // Each date's day test, and one month test for all three, gathered date by date: written as
    // one expression after the three checks, g++ 12 keeps more values live and spends three
    // more instructions a call.
    const Checked s = check(start);
    uint64_t ok = s.day_ok;
    uint64_t months = s.month5;
    const Checked e = check(end);
    ok &= e.day_ok;
    months |= e.month5;
    const Checked t = check(target);
    ok &= t.day_ok;
    months |= t.month5;
    ok &= months_in_word(months);
    const Bounds b = order_bounds(s.key, e.key, allow_swap != 0);

    // The top bit of each term is set exactly when the target is before low, after high, or low's
    // year is below 1. With the target inside, high's and the target's years are at least low's,
    // so a true answer has every year at 1 or more, and every leap probe exact.
    const uint64_t outside = static_cast<uint64_t>(t.key - b.low) |
                             static_cast<uint64_t>(b.high - t.key) |
                             static_cast<uint64_t>(b.low - kFirstYearKey);
    return top_bit(ok & ~outside);
}

} // extern "C"

#if defined(_WIN32)
// The loader calls this for process and thread attach and detach. There is nothing to set up or
// tear down, so it reports success for every reason.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
#endif
