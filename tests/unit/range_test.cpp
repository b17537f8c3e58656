// Ordering and inclusive range membership through vintrel.
#include "civil_model.hpp"
#include "test_support.hpp"

#include <vintrel.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// One row of the two tables below: a question, the answer written by hand, and a label that only
// names the row in failure output. The tests hand each row to check(), which asks both vintrel and
// the model, while the later tests call vintrel directly because their answers follow from a rule
// instead of a table.
struct RangeCase {
    const char* what;
    Date start, end, target;
    bool allow_swap;
    bool expected;
};

void check(const RangeCase& c) {
    // Both expectations sit on the same source lines for every row, so this trace is what tells
    // which row failed.
    SCOPED_TRACE(::testing::Message() << c.what << ": " << c.target << " in " << c.start << " .. "
                                      << c.end << (c.allow_swap ? " (swap allowed)" : ""));
    EXPECT_EQ(vintrel(c.start, c.end, c.target, c.allow_swap), c.expected);
    // The model has to meet the hand-written answer too, so a mistake shared by the library and
    // the model still shows.
    EXPECT_EQ(model::in_range(c.start, c.end, c.target, c.allow_swap), c.expected);
}

// The arguments go day first, so d(1, 3, 2024) is 1 March.
constexpr Date d(int32_t day, int32_t month, int32_t year) {
    return {day, month, year};
}

// The "decides" rows pit the fields against each other: 1 February lies inside 31 January .. 1
// March although its day is below the start's, because the month is compared before the day. Year
// 2147483644 divides by 4 and not by 100, so its 29 February exists.
TEST(Range, BothBoundsAreIncludedAndTheirNeighboursAreNot) {
    const RangeCase cases[] = {
        {"single day", d(29, 2, 2024), d(29, 2, 2024), d(29, 2, 2024), false, true},
        {"day after a single day", d(29, 2, 2024), d(29, 2, 2024), d(1, 3, 2024), false, false},
        {"day before a single day", d(29, 2, 2024), d(29, 2, 2024), d(28, 2, 2024), true, false},
        {"start", d(1, 3, 2024), d(31, 12, 2024), d(1, 3, 2024), false, true},
        {"end", d(1, 3, 2024), d(31, 12, 2024), d(31, 12, 2024), false, true},
        {"leap day before start", d(1, 3, 2024), d(31, 12, 2024), d(29, 2, 2024), false, false},
        {"new year after end", d(1, 3, 2024), d(31, 12, 2024), d(1, 1, 2025), false, false},
        {"inside", d(1, 3, 2024), d(31, 12, 2024), d(15, 7, 2024), false, true},
        {"across new year", d(15, 12, 2023), d(15, 1, 2024), d(1, 1, 2024), false, true},
        {"after across new year", d(15, 12, 2023), d(15, 1, 2024), d(16, 1, 2024), false, false},
        {"before across new year", d(15, 12, 2023), d(15, 1, 2024), d(14, 12, 2023), false, false},
        {"year decides first", d(1, 1, 2000), d(31, 12, 2024), d(1, 1, 2025), false, false},
        {"month decides next", d(31, 1, 2024), d(1, 3, 2024), d(1, 2, 2024), false, true},
        {"day decides last", d(10, 5, 2024), d(20, 5, 2024), d(21, 5, 2024), false, false},
        {"widest range, first day", d(1, 1, 1), d(31, 12, INT32_MAX), d(1, 1, 1), false, true},
        {"widest range, last day", d(1, 1, 1), d(31, 12, INT32_MAX), d(31, 12, INT32_MAX), false,
         true},
        {"widest range, leap day", d(1, 1, 1), d(31, 12, INT32_MAX), d(29, 2, 2147483644), false,
         true},
    };
    for (const RangeCase& c : cases) {
        check(c);
    }
}

// Bounds count as reversed only when the start is strictly later than the end, so equal bounds
// need no permission. In the row reversed by year only, the start's day and month are both smaller
// than the end's, and 2025 against 2024 alone settles it.
TEST(Range, ReversedBoundsAreRefusedOrExchanged) {
    const RangeCase cases[] = {
        // The worked example: 29 February 2024 within 15 March 2024 .. 1 January 2024.
        {"worked example, exchanged", d(15, 3, 2024), d(1, 1, 2024), d(29, 2, 2024), true, true},
        {"worked example, refused", d(15, 3, 2024), d(1, 1, 2024), d(29, 2, 2024), false, false},
        {"refused even at a bound", d(15, 3, 2024), d(1, 1, 2024), d(15, 3, 2024), false, false},
        {"exchanged, old start", d(15, 3, 2024), d(1, 1, 2024), d(15, 3, 2024), true, true},
        {"exchanged, old end", d(15, 3, 2024), d(1, 1, 2024), d(1, 1, 2024), true, true},
        {"exchanged, outside", d(15, 3, 2024), d(1, 1, 2024), d(16, 3, 2024), true, false},
        {"exchanged, before", d(15, 3, 2024), d(1, 1, 2024), d(31, 12, 2023), true, false},
        {"one day apart", d(2, 1, 2024), d(1, 1, 2024), d(1, 1, 2024), true, true},
        {"reversed by year only", d(1, 1, 2025), d(31, 12, 2024), d(31, 12, 2024), false, false},
        {"equal bounds are not reversed", d(5, 5, 5), d(5, 5, 5), d(5, 5, 5), false, true},
    };
    for (const RangeCase& c : cases) {
        check(c);
    }
}

TEST(Range, AnyInvalidDateAnswersFalse) {
    // The target lies between these bounds, so a false answer below is owed to the bad date that
    // replaces one of the three.
    const Date ok_start = d(1, 1, 2024), ok_end = d(31, 12, 2024), ok_target = d(1, 6, 2024);
    // Month 258 becomes 2 if narrowed to a byte, which would pass for 1 February.
    const Date invalid[] = {d(30, 2, 2024),     d(31, 4, 2024),      d(1, 1, 0),
                            d(31, 12, 0),       d(30, 6, -1),        d(0, 1, 2024),
                            d(1, 13, 2024),     d(1, 258, 2024),     d(29, 2, 2023),
                            d(1, 1, INT32_MIN), d(31, 12, INT32_MIN)};
    for (const Date& bad : invalid) {
        for (bool swap : {false, true}) {
            SCOPED_TRACE(::testing::Message() << bad << (swap ? " swap" : ""));
            EXPECT_FALSE(vintrel(bad, ok_end, ok_target, swap));
            EXPECT_FALSE(vintrel(ok_start, bad, ok_target, swap));
            EXPECT_FALSE(vintrel(ok_start, ok_end, bad, swap));
            // Reversed bounds with exchange allowed: validity still comes first.
            EXPECT_FALSE(vintrel(ok_end, bad, ok_target, swap));
            // With swap on, month 258 of 2024 would become the upper bound, and by field order 1
            // June would lie below it, so validity alone makes this false.
            EXPECT_FALSE(vintrel(bad, ok_start, ok_target, swap));
        }
    }
    // The two cases spelled out by hand, with everything else valid and inside.
    EXPECT_FALSE(vintrel(d(31, 4, 2024), d(1, 1, 2024), d(1, 2, 2024), true));
    EXPECT_FALSE(vintrel(d(1, 1, 2024), d(1, 1, 0), d(1, 1, 2024), false));
}

// Exchanging the bounds gives the same answers as giving them in order, for every target around
// both bounds; and without permission a reversed range holds nothing.
TEST(Range, ExchangeIsTheSameAsTheRightOrder) {
    // Each pair is stored later bound first.
    const Date bounds[][2] = {{d(31, 12, 2024), d(1, 1, 2024)},
                              {d(1, 3, 2000), d(28, 2, 2000)},
                              {d(31, 12, INT32_MAX), d(1, 1, INT32_MAX - 1)},
                              {d(1, 1, 2), d(31, 12, 1)}};
    for (const auto& b : bounds) {
        const Date late = b[0], early = b[1];
        // Starting three days early and ending three days late puts targets outside both bounds as
        // well as on them.
        for (int64_t n = model::day_number(early) - 3; n <= model::day_number(late) + 3; ++n) {
            // For 2024 this checks the first 43 days of the walk, then resumes 40 days before the
            // late bound. A new pair must be under 37 or at least 80 days apart: in between, the
            // jump goes backwards and the loop never ends.
            if (n == model::day_number(early) + 40) {
                n = model::day_number(late) - 40; // skip the middle of long ranges
            }
            const model::Civil c = model::from_day_number(n);
            // The walk past 31 December INT32_MAX reaches a year that a Date cannot hold, so those
            // three days are left out before the casts.
            if (c.year > INT32_MAX) {
                continue;
            }
            const Date t = d(static_cast<int32_t>(c.day), static_cast<int32_t>(c.month),
                             static_cast<int32_t>(c.year));
            SCOPED_TRACE(t);
            const bool in_order = vintrel(early, late, t, false);
            EXPECT_EQ(vintrel(late, early, t, true), in_order);
            EXPECT_FALSE(vintrel(late, early, t, false));
            // Without the model, two calls that were wrong in the same way would still agree.
            EXPECT_EQ(in_order, model::in_range(early, late, t, false));
        }
    }
}

} // namespace
