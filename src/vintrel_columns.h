/* SPDX-License-Identifier: MIT
 *
 * The loops over columns of dates that src/vintrel.cpp defines under VINTREL_COLUMNS, for the
 * language packages that compile the source into themselves: never part of the library, which
 * exports its two functions and nothing else.
 *
 * A date's three fields are each given as a field: the first row's value, the distance in bytes
 * from one row's value to the next, and the value's integer type, so that rows (day, month, year
 * side by side), columns (three arrays), a column of a wider table and any integer width are read
 * where they lie. A field whose distance is 0 has one value for every row: three of them make one
 * date, a bound that serves every row. A value outside int32 makes a date that does not exist.
 * Each answer is one byte, 0 or 1, in answers[0] to answers[count - 1]. */
#ifndef VINTREL_COLUMNS_H
#define VINTREL_COLUMNS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The integer types a field may hold: the size in bytes, plus 16 for an unsigned type. */
enum {
    VINTREL_INT8 = 1,
    VINTREL_INT16 = 2,
    VINTREL_INT32 = 4,
    VINTREL_INT64 = 8,
    VINTREL_UINT8 = 17,
    VINTREL_UINT16 = 18,
    VINTREL_UINT32 = 20,
    VINTREL_UINT64 = 24
};

typedef struct vintrel_field {
    const void* first; /* the first row's value */
    ptrdiff_t step;    /* bytes from one row's value to the next; 0: the same value in every row */
    int32_t kind;      /* VINTREL_INT8 to VINTREL_UINT64 */
} vintrel_field;

typedef struct vintrel_dates {
    vintrel_field day, month, year;
} vintrel_dates;

void vintrel_valid_many(const vintrel_dates* dates, size_t count, uint8_t* answers);
void vintrel_in_range_many(const vintrel_dates* start, const vintrel_dates* end,
                           const vintrel_dates* targets, size_t count, uint8_t allow_swap,
                           uint8_t* answers);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif
