// The library's forms side by side in one program: the source compiled here, with the build's
// options, so that the scalar form, which every build has, and the lane form that this build's
// instruction set selects (VINTREL_FORM) are both at hand. The lane form must give the scalar
// form's answer to every question; the scalar form, the independent model's. Built again for a
// glibc-hwcaps level, VINTREL_FORMS_LEVEL names it, and the level's lane form must be there.
#define VINTREL_API // the exported functions become plain ones of this program
#include "../../src/vintrel.cpp"

#include "civil_model.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Dates at every edge the rules have: each month's last day and the day after, leap days of each
// rule, the first and last years, and fields that wrap or saturate when narrowed to bytes.
std::vector<Date> edge_dates() {
    std::vector<Date> dates = {
        {1, 1, 1},           {31, 12, INT32_MAX},
        {29, 2, 2000},       {29, 2, 1900},
        {29, 2, 2024},       {29, 2, 2023},
        {28, 2, 2023},       {30, 2, 2024},
        {31, 4, 2024},       {30, 4, 2024},
        {31, 12, 0},         {1, 1, 0},
        {1, 1, -1},          {15, 6, INT32_MIN},
        {0, 1, 2024},        {32, 1, 2024},
        {1, 0, 2024},        {1, 13, 2024},
        {1, 255, 2024},      {1, 256, 2024},
        {1, 257, 2024},      {-1, 1, 2024},
        {255, 1, 2024},      {256 + 1, 1, 2024},
        {1, -1, 2024},       {1, 65536 + 1, 2024},
        {29, 2, 2147483600}, {29, 2, 2147483596},
        {INT32_MAX, 1, 1},   {1, INT32_MIN, 1},
        {29, 2, 400},        {29, 2, 100},
        {1, 3, 2024},        {31, 1, 2024},
        {31, 12, 2023},      {1, 1, 2025},
        {29, 2, 1 << 30},    {29, 2, (1 << 30) + 100},
    };
    return dates;
}

constexpr uint8_t kFlags[] = {0, 1, 2, 0x80, 0xFF};

// The lane form's tests: skipped in a build whose form is the scalar one, failed in a program
// built for a level whose lane form it is there to test.
#ifdef VINTREL_FORMS_LEVEL
#    define SKIP_WITHOUT_LANE_FORM()                                                               \
        if (VINTREL_FORM == VINTREL_FORM_SCALAR)                                                   \
        FAIL() << "built for " VINTREL_FORMS_LEVEL ", yet the scalar form was compiled"
#else
#    define SKIP_WITHOUT_LANE_FORM()                                                               \
        if (VINTREL_FORM == VINTREL_FORM_SCALAR)                                                   \
        GTEST_SKIP() << "this build's form is the scalar form (VINTREL_FORM_SCALAR)"
#endif

TEST(Forms, LaneFormEqualsScalarFormAtEveryEdge) {
    SKIP_WITHOUT_LANE_FORM();
    const std::vector<Date> dates = edge_dates();
    for (const Date& start : dates) {
        for (const Date& end : dates) {
            for (const Date& target : dates) {
                for (const uint8_t flag : kFlags) {
                    ASSERT_EQ(in_range(start, end, target, flag),
                              scalar_in_range(start, end, target, flag))
                        << start << " " << end << " " << target << " flag " << int{flag};
                }
            }
        }
    }
}

TEST(Forms, LaneFormEqualsScalarFormOnRandomQuestions) {
    SKIP_WITHOUT_LANE_FORM();
    Questions q{0x5EED'F0F0'1234ull};
    int64_t inside = 0;
    for (int i = 0; i < (1 << 20); ++i) {
        const Date start = q.date(), end = q.date(), target = q.date();
        const uint8_t flag = q.flag();
        const bool scalar = scalar_in_range(start, end, target, flag);
        ASSERT_EQ(in_range(start, end, target, flag), scalar)
            << start << " " << end << " " << target << " flag " << int{flag};
        inside += scalar;
    }
    // The questions must exercise true answers too, or the comparison proves little.
    EXPECT_GT(inside, 1000);
}

TEST(Forms, ScalarFormAgreesWithTheModel) {
    for (const Date& d : edge_dates()) {
        EXPECT_EQ(date_is_valid(d), model::is_valid(d)) << d;
    }
    Questions q{0x5EED'F0F0'1234ull};
    for (int i = 0; i < (1 << 18); ++i) {
        const Date start = q.date(), end = q.date(), target = q.date();
        const uint8_t flag = q.flag();
        ASSERT_EQ(scalar_in_range(start, end, target, flag),
                  model::in_range(start, end, target, flag != 0))
            << start << " " << end << " " << target << " flag " << int{flag};
        ASSERT_EQ(date_is_valid(target), model::is_valid(target)) << target;
    }
}

// Every leap day and its neighbours over a span of years that crosses each rule many times, as
// one-day ranges and as ranges around them, in both forms.
TEST(Forms, LeapDaysInBothForms) {
    for (int32_t year = -5; year <= 4100; ++year) {
        const bool leap = model::is_valid({29, 2, year});
        const Date leap_day{29, 2, year}, before{28, 2, year}, after{1, 3, year};
        for (const uint8_t flag : {uint8_t{0}, uint8_t{1}}) {
            ASSERT_EQ(scalar_in_range(leap_day, leap_day, leap_day, flag), leap) << leap_day;
            ASSERT_EQ(in_range(leap_day, leap_day, leap_day, flag), leap) << leap_day;
            ASSERT_EQ(in_range(after, before, leap_day, flag), leap && flag != 0) << leap_day;
            ASSERT_EQ(scalar_in_range(after, before, leap_day, flag), leap && flag != 0)
                << leap_day;
        }
    }
}

} // namespace
