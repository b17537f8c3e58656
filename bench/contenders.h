/* The benchmark's other contenders, each in a shared library of its own so that every contender
 * pays the same call through an exported symbol as vintrel does. Benchmark-only; never installed.
 */
#ifndef VINTREL_BENCH_CONTENDERS_H
#define VINTREL_BENCH_CONTENDERS_H

#include <vintrel.h>

#if defined(_WIN32)
#    define CONTENDER_API __declspec(dllexport)
#else
#    define CONTENDER_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The floor: the same signatures, returning a constant. */
CONTENDER_API bool floor_vintrel(Date start, Date end, Date target, uint8_t allow_swap);
CONTENDER_API bool floor_is_valid_date(Date date);

/* What a C++ user would write with std::chrono::year_month_day. */
CONTENDER_API bool chrono_vintrel(Date start, Date end, Date target, uint8_t allow_swap);

/* The library's own scalar form, which every build of its source has (scalar.cpp). */
CONTENDER_API bool scalar_vintrel(Date start, Date end, Date target, uint8_t allow_swap);
CONTENDER_API bool scalar_is_valid_date(Date date);

/* The obvious code: the calendar's rules as written, early returns. */
CONTENDER_API bool plain_vintrel(Date start, Date end, Date target, uint8_t allow_swap);
CONTENDER_API bool plain_is_valid_date(Date date);

#ifdef __cplusplus
}
#endif

#endif
