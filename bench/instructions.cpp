// Runs one contender once over one input set, for valgrind's callgrind to count the instructions
// executed inside the contender (see instructions.sh). Unlike time, the count is the same on a busy
// machine as on an idle one.
//   vintrel_instructions vintrel|scalar|plain|chrono|floor|is_valid_date|scalar_is_valid_date|
//                        plain_is_valid_date|floor_is_valid_date a|b|c
#include "cases.hpp"
#include "contenders.h"

#include <cstdio>
#include <string>
#include <utility>

// Looks the first argument up by name in two tables of function pointers, one of range tests and
// one of validity tests, and calls the match through its pointer on each input. No name stands in
// both tables, so a run times at most one function. The call count also tells whether a name
// matched, and is printed with the number of true answers.
int main(int argc, char** argv) {
    using RangeFn = bool (*)(Date, Date, Date, uint8_t);
    using ValidFn = bool (*)(Date);
    const std::pair<const char*, RangeFn> ranges[] = {{"vintrel", vintrel},
                                                      {"scalar", scalar_vintrel},
                                                      {"plain", plain_vintrel},
                                                      {"chrono", chrono_vintrel},
                                                      {"floor", floor_vintrel}};
    const std::pair<const char*, ValidFn> validity[] = {
        {"is_valid_date", is_valid_date},
        {"scalar_is_valid_date", scalar_is_valid_date},
        {"plain_is_valid_date", plain_is_valid_date},
        {"floor_is_valid_date", floor_is_valid_date}};
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CONTENDER SET\n", argv[0]);
        return 2;
    }
    const std::string who = argv[1];
    // Only the first character counts, and anything other than a or b selects the consecutive set.
    const char set = argv[2][0];
    const std::vector<bench::Question> questions = set == 'a'   ? bench::all_valid()
                                                   : set == 'b' ? bench::mixed()
                                                                : bench::consecutive();
    unsigned yes = 0, calls = 0;
    for (const auto& [name, fn] : ranges) {
        // who is a std::string, so this compares the text and not the pointers.
        if (who == name) {
            for (const bench::Question& q : questions) {
                yes += fn(q.start, q.end, q.target, q.allow_swap);
                ++calls;
            }
        }
    }
    for (const auto& [name, fn] : validity) {
        if (who == name) {
            // Validity contenders take these dates whatever set was asked for: three per question,
            // so 3 * 65,536 = 196,608 calls against 65,536 for a range contender.
            for (const Date& d : bench::mixed_dates()) {
                yes += fn(d);
                ++calls;
            }
        }
    }
    // The input sets are never empty, so zero calls means that neither table had the name.
    if (calls == 0) {
        std::fprintf(stderr, "no contender %s\n", argv[1]);
        return 2;
    }
    std::printf("%u calls %u true\n", calls, yes);
    return 0;
}
