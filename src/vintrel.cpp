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

// Leap years of the proleptic Gregorian calendar, exact for every int (zero and negative too).
//
// The rule, divisible by 4 and not by 100 or else divisible by 400, depends only on the year mod
// 400. So the year is first moved to u = year + 2147484000 (= 2^31 + 352 = 400 * 5368710), which
// lies in [352, 2^32 + 351] for every int. Then one multiplication decides (the constants are Falk
// Hüffner's). Let c = (2^34 - 9) / 25 = 687194767 and f = 2^62 + c. As u * c < 2^62, the product
// p = u * f mod 2^64 holds u mod 4 in bits 62-63 and u * c below them. Write u = 25q + r with r in
// 0..24; then 9q < 3c < 2^31 and
//
//   u * c = q * 2^34 + (r * c - 9q),  with -2^34 < r * c - 9q < 2^34.
//
//   - r = 0: u * c = (q - 1) * 2^34 + (2^34 - 9q). Bits 31-33 are all ones, bits 34-35 are
//     (q - 1) mod 4, all ones when 4 | u (then 4 | q), and bits 0-3 are -9q mod 16, which is zero
//     exactly when 16 | q, that is when 400 | u.
//   - r > 0 and 4 | u (so q = -r mod 4): bits 31-35 are never all ones. If r * c - 9q >= 0, bits
//     31-33 need it to reach 7 * 2^31, so r >= 22, and bits 34-35 are q mod 4 = -r mod 4, not 3.
//     If it is negative, r * c < 9q < 3c gives r <= 2, and bits 34-35 are (q - 1) mod 4: 2 or 1.
//
// So u is a leap year exactly when bits 62-63 are zero and bits 31-35 are not all ones unless bits
// 0-3 are zero: when p, masked to those bits, is at most 31 << 31.
constexpr bool is_leap_year(int year) {
    // year + 2^31 is the year with its sign bit flipped, read as unsigned.
    const uint64_t u = static_cast<uint64_t>(static_cast<uint32_t>(year) ^ 0x80000000u) + 352u;
    return ((u * 0x4000000028F5C28Fu) & 0xC000000F8000000Fu) <= 0xF80000000u;
}

// The multiplication agrees with the rule as written, checked at compile time on spans of years
// at both ends of the int range and around zero; the tests check every year from 1 up through the
// exported functions, which never ask about the others.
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

// Days of month in year; 0 for a month outside 1 to 12. Computed without branches or tables.
//
// Every month's length fits in five bits, so all twelve fit in one 64-bit immediate, month m at
// bit 5(m - 1); a leap year picks a second immediate whose February field holds 29. The field
// index is capped at 12, whose bits (60 and up) are zero: any month outside 1..12 reads 0.
constexpr int days_in_month(int month, int year) {
    constexpr uint64_t common = 31ull << 0 | 28ull << 5 | 31ull << 10 | 30ull << 15 | 31ull << 20 |
                                30ull << 25 | 31ull << 30 | 31ull << 35 | 30ull << 40 |
                                31ull << 45 | 30ull << 50 | 31ull << 55;
    constexpr uint64_t leap = common + (1ull << 5);
    const uint32_t index = static_cast<uint32_t>(month) - 1u; // wraps for month <= 0
    const uint32_t field = index < 12u ? index : 12u;
    const uint64_t lengths = is_leap_year(year) ? leap : common;
    return static_cast<int>((lengths >> (field * 5u)) & 31u);
}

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

// 1 when day and month name a day of that month in that year, else 0; the year's own range is
// left to the callers. days_in_month is 0 for a bad month, so the one test rejects that too. The
// day is counted from 0 in unsigned arithmetic, where a day of 0 or below wraps to at least 2^31
// and fails the test as well.
constexpr unsigned day_exists(Date date) {
    const uint32_t day_index = static_cast<uint32_t>(date.day) - 1u;
    return day_index < static_cast<uint32_t>(days_in_month(date.month, date.year));
}

// A date as one number, year * 2^9 + month * 2^5 + day, which orders valid dates as compare_dates
// does: a valid day (1..31) fits in 5 bits and a valid month (1..12) in 4, so no field reaches the
// next, and a valid year (below 2^31) keeps the whole below 2^40. A year of 0 gives a key below
// 2^9 and a negative one, read as unsigned (2^31 and up), a key of 2^40 or more. For a bad month
// or day the key means nothing; vintrel never answers true for one.
constexpr uint64_t order_key(Date d) {
    return static_cast<uint64_t>(static_cast<uint32_t>(d.year)) << 9 |
           static_cast<uint32_t>(d.month) << 5 | static_cast<uint32_t>(d.day);
}

// vintrel orders valid dates by their keys and exchanges the keys, not the records, of reversed
// bounds. Checked here, at compile time, against the record-level definitions, on dates from both
// ends of the calendar and both sides of every field boundary.
constexpr bool keys_follow_the_records() {
    const Date dates[] = {{1, 1, 1},         {31, 1, 1},         {1, 2, 1},     {28, 2, 1},
                          {1, 3, 1},         {31, 12, 1},        {1, 1, 2},     {29, 2, 2024},
                          {1, 3, 2024},      {30, 4, 2024},      {1, 5, 2024},  {31, 12, 2024},
                          {1, 1, 2025},      {31, 12, 65535},    {1, 1, 65536}, {29, 2, 2147483644},
                          {1, 1, INT32_MAX}, {31, 12, INT32_MAX}};
    for (const Date& a : dates) {
        for (const Date& b : dates) {
            const uint64_t ka = order_key(a), kb = order_key(b);
            if ((ka > kb) - (ka < kb) != compare_dates(a, b)) {
                return false;
            }
            Date x = a, y = b;
            swap_dates(&x, &y);
            if (order_key(x) != kb || order_key(y) != ka) {
                return false;
            }
        }
    }
    return true;
}
static_assert(keys_follow_the_records(), "order_key must order valid dates as compare_dates does");

} // namespace

extern "C" {

VINTREL_API bool VINTREL_CALL is_valid_date(Date date) VINTREL_NOEXCEPT {
    return (static_cast<unsigned>(date.year >= 1) & day_exists(date)) != 0;
}

VINTREL_API bool VINTREL_CALL vintrel(Date start, Date end, Date target,
                                      uint8_t allow_swap) VINTREL_NOEXCEPT {
    const unsigned days_exist = day_exists(start) & day_exists(end) & day_exists(target);

    // The bounds in order, exchanged when reversed; a reversed range counts only if allowed.
    const uint64_t first = order_key(start), last = order_key(end), t = order_key(target);
    const unsigned reversed = first > last;
    const uint64_t low = reversed ? last : first, high = reversed ? first : last;
    const unsigned order_ok = (reversed ^ 1u) | static_cast<unsigned>(allow_swap != 0);

    // low <= t <= high as one unsigned test: t - low wraps past high - low when t < low.
    const unsigned inside = t - low <= high - low;

    // With t inside, all three years are at least 1 exactly when the extreme keys lie in
    // [2^9, 2^40): a year of 0 or below puts its key outside, and so the lowest or highest key.
    // low - 2^9 wraps above 2^40 when low is below 2^9, so one test covers both ends.
    const unsigned years_valid = ((low - (1ull << 9)) | high) < (1ull << 40);

    return (days_exist & years_valid & order_ok & inside) != 0;
}

} // extern "C"

#if defined(_WIN32)
// The loader calls this for process and thread attach and detach. There is nothing to set up or
// tear down, so it reports success for every reason.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
#endif
