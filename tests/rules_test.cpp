// The library's private calendar rules, over every int32 input they accept: is_leap_year against
// the rule as written with the % operator, and days_in_month against a calendar's month lengths.
// This unit compiles the library's source into itself, so it tests the rules directly: the
// exported functions never ask them about years below 1 or months outside 1 to 12.
#define VINTREL_API // plain functions of this program, neither exported nor imported
#include "../src/vintrel.cpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace {

TEST(PrivateRules, LeapYearForEveryInt32Year) {
    std::atomic<uint64_t> wrong{0};
    std::atomic<int32_t> first_wrong{0};
    sweep::for_every_int32([&](int32_t y) {
        const bool rule = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        if (is_leap_year(y) != rule && wrong++ == 0) {
            first_wrong = y;
        }
    });
    EXPECT_EQ(wrong.load(), 0u) << "first wrong year " << first_wrong.load();
}

TEST(PrivateRules, DaysInMonthForEveryInt32Month) {
    const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::atomic<uint64_t> wrong{0};
    std::atomic<int32_t> first_wrong{0};
    sweep::for_every_int32([&](int32_t m) {
        const bool real = m >= 1 && m <= 12;
        for (const int32_t year : {2023, 2024}) { // the year matters for February alone
            const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
            const int expected = real ? lengths[m - 1] + (m == 2 && leap) : 0;
            if (days_in_month(m, year) != expected && wrong++ == 0) {
                first_wrong = m;
            }
        }
    });
    EXPECT_EQ(wrong.load(), 0u) << "first wrong month " << first_wrong.load();
}

} // namespace
