// The benchmark's three input sets, 65,536 range questions each, from fixed seeds so that every
// run and every contender sees the same inputs.
#pragma once

#include <vintrel.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace bench {

struct Question {
    Date start, end, target;
    uint8_t allow_swap;
};

constexpr std::size_t kQuestions = 65536;

inline int days_in(int month, int year) {
    static const int common[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return common[month - 1] + (month == 2 && leap);
}

inline Date random_valid(std::mt19937_64& rng) {
    const int year = std::uniform_int_distribution<int>(1900, 2100)(rng);
    const int month = std::uniform_int_distribution<int>(1, 12)(rng);
    const int day = std::uniform_int_distribution<int>(1, days_in(month, year))(rng);
    return {day, month, year};
}

// (a) Valid dates in random order: bounds reversed about half the time, random flag.
inline std::vector<Question> all_valid() {
    std::mt19937_64 rng(0xA11DA7E5);
    std::vector<Question> set;
    for (std::size_t i = 0; i < kQuestions; ++i) {
        const Date s = random_valid(rng), e = random_valid(rng), t = random_valid(rng);
        set.push_back({s, e, t, static_cast<uint8_t>(rng() & 1)});
    }
    return set;
}

// (b) A realistic mix: 70% all valid, 30% with one defective date in a random position.
inline std::vector<Question> mixed() {
    std::mt19937_64 rng(0xB0B0CAFE);
    std::vector<Question> set = all_valid();
    for (Question& q : set) {
        if (rng() % 10 >= 3) {
            continue;
        }
        Date* slot[3] = {&q.start, &q.end, &q.target};
        Date& d = *slot[rng() % 3];
        switch (rng() % 5) {
        case 0:
            d.day = 0;
            break;
        case 1:
            d = {31, 4 + 2 * static_cast<int>(rng() % 2), d.year};
            break; // 31 Apr or Jun
        case 2:
            d = {29, 2, 2023};
            break;
        case 3:
            d.month = 13;
            break;
        default:
            d.year = -d.year;
            break;
        }
    }
    return set;
}

// (c) One fixed range and consecutive target days: every branch is predictable.
inline std::vector<Question> consecutive() {
    std::vector<Question> set;
    Date t{1, 1, 1950};
    for (std::size_t i = 0; i < kQuestions; ++i) {
        set.push_back({{1, 1, 2000}, {31, 12, 2050}, t, 1});
        if (++t.day > days_in(t.month, t.year)) {
            t.day = 1;
            if (++t.month > 12) {
                t.month = 1;
                ++t.year;
            }
        }
    }
    return set;
}

// Every date of set (b), for is_valid_date.
inline std::vector<Date> mixed_dates() {
    std::vector<Date> dates;
    for (const Question& q : mixed()) {
        dates.insert(dates.end(), {q.start, q.end, q.target});
    }
    return dates;
}

} // namespace bench
