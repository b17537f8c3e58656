/* A caller that knows the library only by its ABI, as a program in another language does: it does
 * not include the library's header, declares a record of its own with the same layout, calls
 * through symbols it looked up, and reads every result as a plain byte, so that anything but 0 or
 * 1 would show. One prototype passes the flag as a 64-bit integer: the bits above the flag byte
 * then hold whatever the caller leaves there, on every target the library is built for: the
 * flag's stack slot on x86-64 Linux (the records fill six registers), r9 on Windows x64 (the
 * records go by hidden pointer), x6 on AArch64, and on 32-bit x86 the 4-byte stack slot, whose
 * bits 8 to 31 are the low word's (the high word lands beyond the arguments, unread). Others read
 * the result as a 32-bit integer, as a binding that declares a 4-byte BOOL or int does: the bits
 * above the result byte then show. */
#include "foreign_caller.h"

#include <string.h>

typedef uint8_t(VINTREL_TEST_CALL* is_valid_fn)(struct foreign_date);
typedef uint8_t(VINTREL_TEST_CALL* byte_flag_fn)(struct foreign_date, struct foreign_date,
                                                 struct foreign_date, uint8_t);
typedef uint8_t(VINTREL_TEST_CALL* wide_flag_fn)(struct foreign_date, struct foreign_date,
                                                 struct foreign_date, uint64_t);
typedef uint32_t(VINTREL_TEST_CALL* is_valid_u32_fn)(struct foreign_date);
typedef uint32_t(VINTREL_TEST_CALL* vintrel_u32_fn)(struct foreign_date, struct foreign_date,
                                                    struct foreign_date, uint8_t);

/* ISO C has no cast from an object pointer to a function pointer; the loader's answer is copied
 * bit for bit, as POSIX intends for dlsym. */
#define AS_FUNCTION(type, symbol, name)                                                            \
    type name;                                                                                     \
    memcpy(&name, &symbol, sizeof name)

uint8_t foreign_is_valid_date(void* symbol, struct foreign_date date) {
    AS_FUNCTION(is_valid_fn, symbol, fn);
    return fn(date);
}

uint8_t foreign_vintrel(void* symbol, const struct foreign_date dates[3], uint8_t flag) {
    AS_FUNCTION(byte_flag_fn, symbol, fn);
    return fn(dates[0], dates[1], dates[2], flag);
}

uint8_t foreign_vintrel_wide(void* symbol, const struct foreign_date dates[3], uint64_t flag) {
    AS_FUNCTION(wide_flag_fn, symbol, fn);
    return fn(dates[0], dates[1], dates[2], flag);
}

uint32_t foreign_is_valid_date_u32(void* symbol, struct foreign_date date) {
    AS_FUNCTION(is_valid_u32_fn, symbol, fn);
    return fn(date);
}

uint32_t foreign_vintrel_u32(void* symbol, const struct foreign_date dates[3], uint8_t flag) {
    AS_FUNCTION(vintrel_u32_fn, symbol, fn);
    return fn(dates[0], dates[1], dates[2], flag);
}

#if (defined(__x86_64__) && !defined(_WIN32)) || defined(__aarch64__)
/* On x86-64 Linux and AArch64 a 12-byte record travels in two 64-bit registers: day and month in
 * the first, the year in the low half of the second, whose high half the callee may not read.
 * Passing each record as two words puts the caller's garbage there. */
typedef uint8_t (*split_fn)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t);

int foreign_records_in_registers(void) {
    return 1;
}

uint8_t foreign_vintrel_split(void* symbol, const struct foreign_date dates[3], uint8_t flag,
                              uint32_t garbage) {
    AS_FUNCTION(split_fn, symbol, fn);
    uint64_t w[6];
    for (int i = 0; i < 3; ++i) {
        w[2 * i] = (uint64_t)(uint32_t)dates[i].day | (uint64_t)(uint32_t)dates[i].month << 32;
        w[2 * i + 1] = (uint64_t)(uint32_t)dates[i].year | (uint64_t)garbage << 32;
    }
    return fn(w[0], w[1], w[2], w[3], w[4], w[5], flag);
}
#else
int foreign_records_in_registers(void) {
    return 0;
}

uint8_t foreign_vintrel_split(void* symbol, const struct foreign_date dates[3], uint8_t flag,
                              uint32_t garbage) {
    (void)garbage;
    return foreign_vintrel(symbol, dates, flag);
}
#endif
