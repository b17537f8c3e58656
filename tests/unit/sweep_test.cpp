// Whole input spaces against the independent model: every year, every value of every field, and
// seeded random range questions, spread over all cores.
//
// How much of each space is covered is set at run time, so that one build serves the quick run and
// the exhaustive one:
//   VINTREL_SWEEP_STRIDE      check every n-th int32 value (default 4099, a prime, so that every
//                             residue of the calendar's moduli 4, 100, 400, 12 and 31 comes up),
//                             plus every value near INT32_MIN, zero and INT32_MAX; 1 checks all
//   VINTREL_RANDOM_QUESTIONS  how many random range questions (default 2^20)
//   VINTREL_SEED              the random questions' seed (default: a fresh one, printed)
// A sweep that runs for more than a few seconds prints how far it has come.
#include "civil_model.hpp"
#include "test_support.hpp"

#include <vintrel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

using sweep::for_every_int32;
using sweep::parallel_for;
using sweep::setting;

constexpr int64_t kMax = INT32_MAX;

// Mismatches from any thread: all are counted, the first few are kept to be printed.
class Failures {
  public:
    void add(std::string what) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (++count_ <= 20) {
            first_.push_back(std::move(what));
        }
    }
    void check_valid(Date d, bool model, bool library) {
        if (model != library) {
            add("is_valid_date(" + show(d) + "): model " + std::to_string(model) + ", library " +
                std::to_string(library));
        }
    }
    // The same date as a range of one day, through vintrel, whose lane forms test validity in
    // code of their own: the answer is the date's validity, with either flag.
    void check_day_range(Date d, bool model) {
        for (const uint8_t flag : {0, 1}) {
            if (vintrel(d, d, d, flag) != model) {
                add("vintrel(" + show(d) + " three times, " + std::to_string(flag) + "): model " +
                    std::to_string(model));
            }
        }
    }
    ~Failures() {
        for (const std::string& f : first_) {
            ADD_FAILURE() << f;
        }
        EXPECT_EQ(count_, 0u) << "mismatches in all";
    }

  private:
    std::mutex mutex_;
    uint64_t count_ = 0;
    std::vector<std::string> first_;
};

// Every year, negative and zero included, for the days either side of the leap day and the leap
// day itself. The leap rule comes from the model's 400-year cycle of day counts; 28 February and
// 1 March exist in every year from 1 on.
TEST(Sweep, EveryYearAroundTheLeapDay) {
    Failures failures;
    for_every_int32([&](int32_t y) {
        const bool year_ok = y >= 1;
        const bool leap_ok = year_ok && model::is_leap_by_cycle(y);
        failures.check_valid({28, 2, y}, year_ok, is_valid_date({28, 2, y}));
        failures.check_valid({29, 2, y}, leap_ok, is_valid_date({29, 2, y}));
        failures.check_valid({1, 3, y}, year_ok, is_valid_date({1, 3, y}));
        failures.check_day_range({28, 2, y}, year_ok);
        failures.check_day_range({29, 2, y}, leap_ok);
        failures.check_day_range({1, 3, y}, year_ok);
    });
}

// The sweep above takes the leap rule from the model's 400-year table; here the library's leap day
// is checked against the model's full round trip instead, on years spread over the whole range.
TEST(Sweep, LeapDayAgreesWithTheFullModel) {
    Failures failures;
    parallel_for(0, 1 << 20, 1 << 14, [&](int64_t lo, int64_t hi) {
        for (int64_t k = lo; k <= hi; ++k) {
            const int32_t y = static_cast<int32_t>(k * 2047 + 1); // spans 1 .. 2^31-1
            const Date d{29, 2, y};
            failures.check_valid(d, model::is_valid(d), is_valid_date(d));
        }
    });
}

// Each field over every int32 value with the other two fixed at a valid date. Where the value is
// far from any valid one, the model's answer is known without a round trip: a day outside 1..31
// or a month outside 1..12 never comes back unchanged, because the day count carries it into
// another month or year.
TEST(Sweep, EveryDayValue) {
    Failures failures;
    for_every_int32([&](int32_t day) {
        const Date d{day, 2, 2024};
        const bool model = (day >= -64 && day <= 64) ? model::is_valid(d) : false;
        failures.check_valid(d, model, is_valid_date(d));
    });
}

TEST(Sweep, EveryMonthValue) {
    Failures failures;
    for_every_int32([&](int32_t month) {
        const Date d{31, month, 2024};
        const bool model = (month >= -64 && month <= 64) ? model::is_valid(d) : false;
        failures.check_valid(d, model, is_valid_date(d));
    });
}

// ---- Random range questions --------------------------------------------------------------------

// splitmix64: small, fast, and every seed gives a different full-period stream.
struct Random {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    int64_t in(int64_t lo, int64_t hi) { // uniform enough for tests in [lo, hi]
        return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1));
    }
};

Date from_number(int64_t n) {
    const model::Civil c = model::from_day_number(n);
    return {static_cast<int32_t>(c.day), static_cast<int32_t>(c.month),
            static_cast<int32_t>(std::min<int64_t>(c.year, kMax))};
}

// A valid date, from modern years, the first centuries or the last ones.
Date random_date(Random& r) {
    int64_t year = 0;
    switch (r.next() % 4) {
    case 0:
        year = r.in(1890, 2110);
        break;
    case 1:
        year = r.in(1, 1200);
        break;
    case 2:
        year = r.in(kMax - 1200, kMax);
        break;
    default:
        year = r.in(1, kMax);
        break;
    }
    const int64_t first = model::day_number(year, 1, 1);
    const int64_t last = model::day_number(year, 12, 31);
    return from_number(r.in(first, last));
}

// A date near bound: on it, a day in or out, or at the edges of its month and year.
Date near(Random& r, Date bound) {
    const int64_t n = model::day_number(bound);
    switch (r.next() % 8) {
    case 0:
        return bound;
    case 1:
        return from_number(n - 1);
    case 2:
        return from_number(n + 1);
    case 3:
        return from_number(n + r.in(-40, 40));
    case 4:
        return {1, bound.month, bound.year}; // month start
    case 5:
        return from_number(model::day_number(bound.year, bound.month + 1, 1) - 1); // month end
    case 6:
        return {1, 1, bound.year};
    default:
        return {31, 12, bound.year};
    }
}

// A date that does not exist, of the kinds callers get wrong.
Date broken(Random& r, Date d) {
    switch (r.next() % 10) {
    case 0:
        d.day = 0;
        break;
    case 1:
        d.day = 32;
        break;
    case 2:
        d = {31, 4 + 2 * static_cast<int32_t>(r.in(0, 1)), d.year};
        break; // 31 Apr or Jun
    case 3:
        d = {29, 2, 2023};
        break;
    case 4:
        d.month = 13;
        break;
    case 5:
        d.month = 0;
        break;
    case 6:
        d.year = 0;
        break;
    case 7:
        d.year = -static_cast<int32_t>(r.in(1, kMax));
        break;
    case 8:
        d.day = INT32_MIN;
        break;
    default:
        d.month = 258;
        break;
    }
    return d;
}

uint64_t seed_from_environment() {
    if (const char* text = std::getenv("VINTREL_SEED")) {
        return std::strtoull(text, nullptr, 0);
    }
    return static_cast<uint64_t>(std::random_device{}()) << 32 ^ std::random_device{}();
}

TEST(Sweep, RandomRangeQuestions) {
    const uint64_t seed = seed_from_environment();
    std::printf("random range questions: VINTREL_SEED=0x%016" PRIx64 " replays this run\n", seed);
    std::fflush(stdout);
    RecordProperty("seed", std::to_string(seed));
    const uint8_t flags[] = {0x00, 0x01, 0x02, 0x80, 0xFF};

    Failures failures;
    const int64_t questions = setting("VINTREL_RANDOM_QUESTIONS", 1 << 20);
    constexpr int64_t kPerSlice = 1 << 16;
    const int64_t slices = (questions + kPerSlice - 1) / kPerSlice; // at least that many in all
    parallel_for(0, slices - 1, 1, [&](int64_t lo, int64_t hi) {
        for (int64_t slice = lo; slice <= hi; ++slice) {
            Random r{seed ^ (static_cast<uint64_t>(slice) * 0xD1B54A32D192ED03u)};
            for (int64_t i = 0; i < kPerSlice; ++i) {
                Date start = random_date(r);
                Date end = (r.next() % 4 == 0) ? random_date(r) : near(r, near(r, start));
                if (r.next() % 2 == 0) {
                    std::swap(start, end); // half the ranges come reversed
                }
                Date target = near(r, r.next() % 2 ? start : end);
                switch (r.next() % 16) { // one in four has a date that does not exist
                case 0:
                    start = broken(r, start);
                    break;
                case 1:
                    end = broken(r, end);
                    break;
                case 2:
                    target = broken(r, target);
                    break;
                case 3:
                    target = random_date(r);
                    break;
                default:
                    break;
                }
                const uint8_t flag =
                    (r.next() % 8 == 0) ? static_cast<uint8_t>(r.next()) : flags[r.next() % 5];
                const bool model = model::in_range(start, end, target, flag != 0);
                const bool library = vintrel(start, end, target, flag);
                if (model != library) {
                    failures.add("vintrel(" + show(start) + ", " + show(end) + ", " + show(target) +
                                 ", flag " + std::to_string(flag) + "): model " +
                                 std::to_string(model) + ", library " + std::to_string(library));
                }
            }
        }
    });
    std::printf("%" PRId64 " random range questions asked\n", slices * kPerSlice);
}

} // namespace
