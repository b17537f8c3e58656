// Validity of single dates: the leap rule, month lengths and the limits of every field.
#include "civil_model.hpp"
#include "test_support.hpp"

#include <vintrel.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

struct LeapCase {
    int32_t year;
    bool leap;
};

TEST(LeapRule, TwentyNinthOfFebruaryExistsOnlyInLeapYears) {
    const LeapCase cases[] = {
        {1, false},    {4, true},           {100, false},       {400, true},
        {1900, false}, {2000, true},        {2023, false},      {2024, true},
        {2100, false}, {2400, true},        {2147483600, true}, {2147483644, true},
        {kMax, false}, {2147483500, false}, {2147482800, true}, {2147483200, true},
    };
    for (const LeapCase& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(is_valid_date({29, 2, c.year}), c.leap);
        EXPECT_EQ(model::is_leap(c.year), c.leap); // the model agrees with the table too
        EXPECT_TRUE(is_valid_date({28, 2, c.year}));
        EXPECT_FALSE(is_valid_date({30, 2, c.year}));
        // vintrel checks validity in code of its own (the lane forms'): each day as a range.
        for (const uint8_t flag : {0, 1}) {
            const Date leap_day{29, 2, c.year}, before{28, 2, c.year}, after{1, 3, c.year};
            EXPECT_EQ(vintrel(leap_day, leap_day, leap_day, flag), c.leap);
            EXPECT_TRUE(vintrel(before, before, before, flag));
            EXPECT_TRUE(vintrel(after, after, after, flag));
            EXPECT_EQ(vintrel(before, after, leap_day, flag), c.leap);
        }
    }
}

TEST(MonthLength, EveryMonthEndsOnItsLastDay) {
    // The lengths as printed on any calendar, for a common and a leap year.
    const int common[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int32_t year : {1900, 2000, 2023, 2024}) {
        for (int32_t month = 1; month <= 12; ++month) {
            SCOPED_TRACE(::testing::Message() << "month " << month << " of " << year);
            const int32_t length = common[month - 1] + (month == 2 && model::is_leap(year));
            EXPECT_TRUE(is_valid_date({1, month, year}));
            EXPECT_TRUE(is_valid_date({length, month, year}));
            EXPECT_FALSE(is_valid_date({length + 1, month, year}));
            EXPECT_FALSE(is_valid_date({32, month, year}));
            EXPECT_FALSE(is_valid_date({0, month, year}));
        }
    }
}

struct FieldCase {
    Date date;
    bool valid;
};

TEST(FieldLimits, EveryFieldIsComparedAsAWholeSignedNumber) {
    const FieldCase cases[] = {
        // day
        {{0, 1, 2024}, false},
        {{-1, 1, 2024}, false},
        {{kMin, 1, 2024}, false},
        {{kMax, 1, 2024}, false},
        {{1 + 256, 1, 2024}, false}, // lowest byte 1
        // month
        {{1, 0, 2024}, false},
        {{1, 13, 2024}, false},
        {{1, -1, 2024}, false},
        {{1, 258, 2024}, false}, // lowest byte 2: not February
        {{1, 12 + 65536, 2024}, false},
        {{1, kMin, 2024}, false},
        {{1, kMax, 2024}, false},
        // year
        {{1, 1, 0}, false},
        {{31, 12, -1}, false},
        {{29, 2, -4}, false}, // would be a leap year, but there are no negative years
        {{1, 1, kMin}, false},
        {{1, 1, 1}, true},
        {{31, 12, kMax}, true},
        {{29, 2, kMax}, false},
        {{29, 2, 2147483644}, true},
        // all at once
        {{kMin, kMin, kMin}, false},
        {{kMax, kMax, kMax}, false},
        {{0, 0, 0}, false},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(is_valid_date(c.date), c.valid);
        EXPECT_EQ(model::is_valid(c.date), c.valid);
    }
}

// No year 0 and no negative years: the first and last day of every month is refused in each, so a
// year test that holds for some months only cannot pass. Year 1 is the contrast that exists.
TEST(FieldLimits, YearsBelowOneHaveNoDaysInAnyMonth) {
    const int last_day[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}; // longest lengths
    for (int32_t year : {0, -1, -4, -100, -400, -2000, kMin + 400, kMin}) {
        for (int32_t month = 1; month <= 12; ++month) {
            SCOPED_TRACE(::testing::Message() << "month " << month << " of " << year);
            EXPECT_FALSE(is_valid_date({1, month, year}));
            EXPECT_FALSE(is_valid_date({last_day[month - 1], month, year}));
            EXPECT_FALSE(model::is_valid({1, month, year}));
        }
    }
    for (int32_t month = 1; month <= 12; ++month) {
        EXPECT_TRUE(is_valid_date({1, month, 1})) << "month " << month << " of year 1";
    }
}

// Every day from -1 to 33 of every month from -1 to 14 over spans of years at both ends of the
// range, around the Gregorian reform era and around zero, against the day-number model.
TEST(ModelAgreement, DenseGridOfDaysMonthsAndYears) {
    struct Span {
        int64_t first, last;
    };
    const Span spans[] = {{-3, 820}, {1580, 1620}, {1890, 2110}, {kMax - 820LL, kMax}};
    for (const Span& span : spans) {
        for (int64_t y = span.first; y <= span.last; ++y) {
            for (int32_t m = -1; m <= 14; ++m) {
                for (int32_t d = -1; d <= 33; ++d) {
                    const Date date{d, m, static_cast<int32_t>(y)};
                    ASSERT_EQ(is_valid_date(date), model::is_valid(date)) << date;
                }
            }
        }
    }
}

} // namespace
