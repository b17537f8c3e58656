// The range test as a careful engineer would write it plainly: the calendar's rules as written,
// a table of month lengths, early returns. It answers exactly as vintrel does; the benchmark
// shows what the branch-free design buys over it, and what it costs.
#include "contenders.h"

namespace {

bool is_leap(int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool is_valid(Date d) {
    static const int32_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1) {
        return false;
    }
    const int32_t length = d.month == 2 && is_leap(d.year) ? 29 : lengths[d.month - 1];
    return d.day <= length;
}

// -1, 0 or +1: by year, then month, then day.
int compare(Date a, Date b) {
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

} // namespace

extern "C" bool plain_is_valid_date(Date date) {
    return is_valid(date);
}

extern "C" bool plain_vintrel(Date start, Date end, Date target, uint8_t allow_swap) {
    if (!is_valid(start) || !is_valid(end) || !is_valid(target)) {
        return false;
    }
    if (compare(start, end) > 0) {
        if (allow_swap == 0) {
            return false;
        }
        const Date held = start;
        start = end;
        end = held;
    }
    return compare(target, start) >= 0 && compare(target, end) <= 0;
}
