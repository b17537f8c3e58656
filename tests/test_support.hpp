// What the test files share: a Date printed the same way in every message.
#pragma once

#include <vintrel.h>

#include <cinttypes>
#include <cstdio>
#include <ostream>
#include <string>

inline std::string show(Date d) {
    char text[64];
    std::snprintf(text, sizeof text, "{day %" PRId32 ", month %" PRId32 ", year %" PRId32 "}",
                  d.day, d.month, d.year);
    return text;
}

// For GoogleTest's messages; found by argument-dependent lookup, as Date is a global type.
inline std::ostream& operator<<(std::ostream& os, const Date& d) {
    return os << show(d);
}
