// The range test as a C++20 user would write it with std::chrono: ok() for validity (plus the
// library's own rule that years start at 1), and year_month_day's ordering.
#include "contenders.h"

#include <chrono>
#include <utility>

namespace {

std::chrono::year_month_day to_ymd(Date d) {
    return std::chrono::year_month_day{std::chrono::year{d.year},
                                       std::chrono::month{static_cast<unsigned>(d.month)},
                                       std::chrono::day{static_cast<unsigned>(d.day)}};
}

} // namespace

extern "C" bool chrono_vintrel(Date start, Date end, Date target, uint8_t allow_swap) {
    if (start.year < 1 || end.year < 1 || target.year < 1) {
        return false;
    }
    auto first = to_ymd(start), last = to_ymd(end);
    const auto t = to_ymd(target);
    if (!first.ok() || !last.ok() || !t.ok()) {
        return false;
    }
    if (first > last) {
        if (allow_swap == 0) {
            return false;
        }
        std::swap(first, last);
    }
    return first <= t && t <= last;
}
