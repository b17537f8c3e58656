// Many threads calling both functions at once on the same inputs. The functions keep no state, so
// every answer must match the one computed beforehand; under ThreadSanitizer this also shows that
// no call writes anything another can see.
#include "civil_model.hpp"

#include <vintrel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

struct Question {
    Date start, end, target;
    uint8_t flag;
    bool in_range; // the model's answers, computed before any thread starts
    bool start_valid;
};

std::vector<Question> questions() {
    const Date dates[] = {{1, 1, 1},     {31, 12, INT32_MAX}, {29, 2, 2024},
                          {28, 2, 2023}, {1, 3, 2024},        {15, 3, 2024},
                          {1, 1, 2024},  {31, 12, 2024},      {29, 2, 2023},
                          {31, 4, 2024}, {0, 1, 2024},        {1, 13, 2024},
                          {1, 1, 0},     {1, 1, -5},          {INT32_MIN, INT32_MIN, INT32_MIN}};
    const uint8_t flags[] = {0, 1, 0x80};
    std::vector<Question> all;
    for (const Date& s : dates) {
        for (const Date& e : dates) {
            for (const Date& t : dates) {
                for (uint8_t f : flags) {
                    all.push_back(
                        {s, e, t, f, model::in_range(s, e, t, f != 0), model::is_valid(s)});
                }
            }
        }
    }
    return all;
}

TEST(Concurrency, ThreadsShareInputsAndAgree) {
    const std::vector<Question> shared = questions();
    const unsigned threads = std::max(8u, std::thread::hardware_concurrency());
    std::atomic<unsigned> ready{0};
    std::atomic<uint64_t> wrong{0};
    std::vector<std::thread> pool;
    for (unsigned id = 0; id < threads; ++id) {
        pool.emplace_back([&, id] {
            ready.fetch_add(1);
            while (ready.load() < threads) {
                // start together, so the calls really overlap
            }
            uint64_t local_wrong = 0;
            for (int round = 0; round < 200; ++round) {
                // Each thread walks the shared questions from its own starting point.
                for (size_t k = 0; k < shared.size(); ++k) {
                    const Question& q = shared[(k + id * 997) % shared.size()];
                    local_wrong += vintrel(q.start, q.end, q.target, q.flag) != q.in_range;
                    local_wrong += is_valid_date(q.start) != q.start_valid;
                }
            }
            wrong += local_wrong;
        });
    }
    for (std::thread& t : pool) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0u);
}

} // namespace
