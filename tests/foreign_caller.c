/* A caller that knows the library only by its ABI, as a program in another language does: it does
 * not include the library's header, declares a record of its own with the same layout, calls
 * through symbols it looked up, and reads every result as a plain byte, so that anything but 0 or
 * 1 would show. One prototype passes the flag as a 64-bit integer: the bits above the flag byte
 * then hold whatever the caller leaves there. Others read the result as a 32-bit integer, as a
 * binding that declares a 4-byte BOOL or int does: the bits above the result byte then show. */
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
