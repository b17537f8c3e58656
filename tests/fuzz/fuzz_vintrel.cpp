// libFuzzer target: three dates and a flag byte straight from the fuzzer's bytes, every answer
// checked against the independent model. A mismatch aborts, so the fuzzer keeps the input.
#include "civil_model.hpp"

#include <vintrel.h>

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void mismatch(const char* what, const Date* dates, int count, uint8_t flag, bool model,
              bool library) {
    std::fprintf(stderr, "%s mismatch: model %d, library %d for", what, model, library);
    for (int i = 0; i < count; ++i) {
        std::fprintf(stderr, " {%" PRId32 ", %" PRId32 ", %" PRId32 "}", dates[i].day,
                     dates[i].month, dates[i].year);
    }
    std::fprintf(stderr, " flag %u\n", flag);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kInput = 3 * sizeof(Date) + 1;
    if (size < kInput) {
        return -1; // not a whole question: keep it out of the corpus
    }
    Date dates[3];
    std::memcpy(dates, data, sizeof dates);
    const uint8_t flag = data[sizeof dates];

    for (const Date& d : dates) {
        const bool model = model::is_valid(d);
        const bool library = is_valid_date(d);
        if (model != library) {
            mismatch("is_valid_date", &d, 1, flag, model, library);
        }
    }
    const bool model = model::in_range(dates[0], dates[1], dates[2], flag != 0);
    const bool library = vintrel(dates[0], dates[1], dates[2], flag);
    if (model != library) {
        mismatch("vintrel", dates, 3, flag, model, library);
    }
    return 0;
}
