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

TEST(Forms, LaneFormEqualsScalarForm) {
    SKIP_WITHOUT_LANE_FORM();
    expect_scalar_answers(in_range, scalar_in_range, 0x5EED'F0F0'1234ull);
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
