/* The sampled questions that the WebAssembly module's test asks both the module and the
 * library built natively (questions.mjs is the same generator in JavaScript): a seeded stream of
 * three dates and a flag byte each, most of them plausible dates near one another, so that the
 * order decides, the rest from each field's edges or any 32-bit values. */
#ifndef VINTREL_TESTS_QUESTIONS_H
#define VINTREL_TESTS_QUESTIONS_H

#include <vintrel.h>

#include <stdint.h>

/* mulberry32: a 32-bit generator that JavaScript computes exactly with Math.imul. */
static uint32_t question_random(uint32_t* state) {
    uint32_t t = *state += 0x6D2B79F5u;
    t = (t ^ (t >> 15)) * (t | 1u);
    t ^= t + (t ^ (t >> 7)) * (t | 61u);
    return t ^ (t >> 14);
}

static const int32_t kFieldEdges[] = {INT32_MIN, -1, 0,  1,   2,   11,  12,  13,    28,       29,
                                      30,        31, 32, 255, 256, 257, 258, 65538, INT32_MAX};
static const int32_t kYearEdges[] = {INT32_MIN, -400, -4,   -1,         0,          1,
                                     4,         100,  400,  1900,       2000,       2023,
                                     2024,      2100, 2400, 2147483600, 2147483644, INT32_MAX};

static int32_t question_pick(uint32_t* state, const int32_t* values, uint32_t count) {
    return values[question_random(state) % count];
}

static Date question_date(uint32_t* state) {
    const uint32_t kind = question_random(state) % 8;
    Date d;
    if (kind < 5) {
        d.day = (int32_t)(1 + question_random(state) % 31);
        d.month = (int32_t)(1 + question_random(state) % 12);
        d.year = kind < 3 ? (int32_t)(2020 + question_random(state) % 6)
                          : question_pick(state, kYearEdges, sizeof kYearEdges / 4);
    } else if (kind == 5) {
        d.day = question_pick(state, kFieldEdges, sizeof kFieldEdges / 4);
        d.month = question_pick(state, kFieldEdges, sizeof kFieldEdges / 4);
        d.year = question_pick(state, kYearEdges, sizeof kYearEdges / 4);
    } else {
        d.day = (int32_t)question_random(state);
        d.month = kind == 6 ? (int32_t)question_random(state)
                            : (int32_t)(1 + question_random(state) % 12);
        d.year = (int32_t)question_random(state);
    }
    return d;
}

#endif
