// The library's own scalar form as a contender in a shared library of its own. The source, which
// has the scalar form in every build, is compiled here with the library's options, and this file
// exports that form under the contender's names; the source's own exports stay hidden here. In a
// build whose vintrel is the scalar form, the two are the same code, and their ratio shows the
// run's noise.
#define VINTREL_API
#include "contenders.h"

#include "../src/vintrel.cpp"

bool scalar_vintrel(Date start, Date end, Date target, uint8_t allow_swap) {
    return scalar_in_range(start, end, target, allow_swap);
}

bool scalar_is_valid_date(Date date) {
    return date_is_valid(date);
}
