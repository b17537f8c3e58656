// What the test files share: a Date printed the same way in every message, random questions,
// the edge dates with the comparison of a form against the scalar form, and the sweeps over
// whole int32 spaces with their run-time settings.
#pragma once

#include <vintrel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

// Random questions: each field near the calendar's values most of the time, else any 32 bits.
// Years cluster around a few centuries, so that ranges hold their targets often.
struct Questions {
    explicit Questions(uint64_t seed) : random(seed) {}

    std::mt19937_64 random;

    int32_t field(int32_t low, int32_t high) {
        if (random() % 8 == 0) {
            return static_cast<int32_t>(static_cast<uint32_t>(random()));
        }
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    }
    Date date() {
        const int32_t year = random() % 4 == 0 ? field(-2, 3000) : field(1995, 2005);
        return {field(-1, 33), field(-1, 14), year};
    }
    uint8_t flag() { return static_cast<uint8_t>(random()); }
};

// Dates at every edge the rules have: each month's last day and the day after, leap days of each
// rule, the first and last years, and fields that wrap or saturate when narrowed to bytes or
// read as other widths. Every form of the rules is held to the scalar form on them.
inline const std::vector<Date>& edge_dates() {
    static const std::vector<Date> dates = {
        {1, 1, 1},           {31, 12, INT32_MAX},
        {1, 1, INT32_MAX},   {29, 2, 2000},
        {29, 2, 1900},       {29, 2, 2024},
        {29, 2, 2023},       {28, 2, 2023},
        {30, 2, 2024},       {31, 1, 2024},
        {32, 1, 2024},       {31, 3, 2024},
        {30, 4, 2024},       {31, 4, 2024},
        {31, 5, 2024},       {30, 6, 2024},
        {31, 6, 2024},       {31, 7, 2024},
        {31, 8, 2024},       {30, 9, 2024},
        {31, 9, 2024},       {31, 10, 2024},
        {30, 11, 2024},      {31, 11, 2024},
        {31, 12, 2023},      {32, 12, 2023},
        {1, 1, 2025},        {1, 3, 2024},
        {31, 12, 0},         {1, 1, 0},
        {1, 1, -1},          {15, 6, INT32_MIN},
        {0, 1, 2024},        {1, 0, 2024},
        {1, 13, 2024},       {1, 14, 2024},
        {1, 15, 2024},       {1, 16, 2024},
        {1, 18, 2024},       {1, 255, 2024},
        {1, 256, 2024},      {1, 257, 2024},
        {1, 258, 2024},      {1, 65536 + 1, 2024},
        {-1, 1, 2024},       {255, 1, 2024},
        {256 + 1, 1, 2024},  {1, -1, 2024},
        {29, 2, 2147483600}, {29, 2, 2147483596},
        {29, 2, 2147483644}, {INT32_MAX, 1, 1},
        {1, INT32_MIN, 1},   {INT32_MIN, 1, 1},
        {29, 2, 400},        {29, 2, 100},
        {29, 2, 1 << 30},    {29, 2, (1 << 30) + 100},
    };
    return dates;
}

// allow_swap bytes: 0 and 1, and others that are not 0, which must mean 1.
constexpr uint8_t kFlags[] = {0, 1, 2, 0x80, 0xFF};

// Holds a form of the range question to the scalar form (each called as (start, end, target,
// flag)): on every triple of edge dates with each flag, then on 2^20 random questions from seed,
// enough of whose answers are true for the comparison to show something.
template <class Form, class Scalar>
void expect_scalar_answers(const Form& form, const Scalar& scalar, uint64_t seed) {
    for (const Date& s : edge_dates()) {
        for (const Date& e : edge_dates()) {
            for (const Date& t : edge_dates()) {
                for (const uint8_t flag : kFlags) {
                    ASSERT_EQ(form(s, e, t, flag), scalar(s, e, t, flag))
                        << s << " " << e << " " << t << " flag " << int{flag};
                }
            }
        }
    }
    Questions q{seed};
    int64_t inside = 0;
    for (int i = 0; i < (1 << 20); ++i) {
        const Date s = q.date(), e = q.date(), t = q.date();
        const uint8_t flag = q.flag();
        const bool want = scalar(s, e, t, flag);
        ASSERT_EQ(form(s, e, t, flag), want) << s << " " << e << " " << t << " flag " << int{flag};
        inside += want;
    }
    EXPECT_GT(inside, 1000);
}

namespace sweep {

// A positive whole number from the environment, or fallback when the variable is unset.
inline int64_t setting(const char* name, int64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 0);
    if (*end != '\0' || value < 1) {
        ADD_FAILURE() << name << "=" << text << " is not a positive whole number";
        return fallback;
    }
    return value;
}

inline unsigned worker_count() {
    return std::max(2u, std::thread::hardware_concurrency());
}

// Calls body(lo, hi) on consecutive slices [lo, hi] of [first, last], grain values each, from
// every core. While the workers run, this thread reports progress every five seconds.
template <class Body>
void parallel_for(int64_t first, int64_t last, int64_t grain, const Body& body) {
    std::atomic<int64_t> next{first}, done{0};
    std::atomic<unsigned> finished{0};
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < worker_count(); ++i) {
        workers.emplace_back([&] {
            for (int64_t lo; (lo = next.fetch_add(grain)) <= last;) {
                const int64_t hi = std::min(last, lo + grain - 1);
                body(lo, hi);
                done += hi - lo + 1;
            }
            ++finished;
        });
    }
    using clock = std::chrono::steady_clock;
    const auto started = clock::now();
    auto report = started + std::chrono::seconds(5);
    while (finished.load() < workers.size()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (clock::now() >= report) {
            report += std::chrono::seconds(5);
            const double share =
                100.0 * static_cast<double>(done.load()) / static_cast<double>(last - first + 1);
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(clock::now() - started).count();
            std::printf("%s: %.0f%% of %" PRId64 " after %llds\n",
                        ::testing::UnitTest::GetInstance()->current_test_info()->name(), share,
                        last - first + 1, static_cast<long long>(seconds));
            std::fflush(stdout);
        }
    }
    for (std::thread& w : workers) {
        w.join();
    }
}

// Every int32 value (or, with a stride, every stride-th value and every value within 2^16 of
// INT32_MIN, zero and INT32_MAX), in parallel.
template <class Check>
void for_every_int32(const Check& check) {
    const int64_t stride = setting("VINTREL_SWEEP_STRIDE", 4099);
    constexpr int64_t grain = 1 << 22;
    const auto each_value = [&](int64_t lo, int64_t hi) {
        for (int64_t v = lo; v <= hi; ++v) {
            check(static_cast<int32_t>(v));
        }
    };
    if (stride == 1) {
        parallel_for(INT32_MIN, INT32_MAX, grain, each_value);
        return;
    }
    constexpr int64_t window = 1 << 16;
    parallel_for(INT32_MIN, INT32_MIN + window, grain, each_value);
    parallel_for(-window, window, grain, each_value);
    parallel_for(INT32_MAX - window, INT32_MAX, grain, each_value);
    parallel_for(0, (int64_t{INT32_MAX} - INT32_MIN) / stride, grain / stride + 1,
                 [&](int64_t lo, int64_t hi) {
                     for (int64_t k = lo; k <= hi; ++k) {
                         check(static_cast<int32_t>(INT32_MIN + k * stride));
                     }
                 });
}

} // namespace sweep
