// Runs one contender once over one input set, for valgrind's callgrind to count the instructions
// executed inside the contender (see instructions.sh). Unlike time, the count is the same on a busy
// machine as on an idle one.
//   vintrel_instructions vintrel|floor|chrono|is_valid_date|floor_is_valid_date a|b|c
#include "cases.hpp"
#include "contenders.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CONTENDER SET\n", argv[0]);
        return 2;
    }
    const char* who = argv[1];
    const char set = argv[2][0];
    const std::vector<bench::Question> questions = set == 'a'   ? bench::all_valid()
                                                   : set == 'b' ? bench::mixed()
                                                                : bench::consecutive();
    unsigned yes = 0, calls = 0;
    if (std::strstr(who, "is_valid_date") != nullptr) {
        bool (*fn)(Date) =
            std::strcmp(who, "is_valid_date") == 0 ? is_valid_date : floor_is_valid_date;
        for (const Date& d : bench::mixed_dates()) {
            yes += fn(d);
            ++calls;
        }
    } else {
        bool (*fn)(Date, Date, Date, uint8_t) = std::strcmp(who, "vintrel") == 0  ? vintrel
                                                : std::strcmp(who, "chrono") == 0 ? chrono_vintrel
                                                                                  : floor_vintrel;
        for (const bench::Question& q : questions) {
            yes += fn(q.start, q.end, q.target, q.allow_swap);
            ++calls;
        }
    }
    std::printf("%u calls %u true\n", calls, yes);
    return 0;
}
