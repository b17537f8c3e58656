/* A caller that knows the library only by its ABI, as a program in another language does: it does
 * not include the library's header, declares a record of its own with the same layout, and calls
 * through a symbol it looked up. Its prototype passes the flag as a 64-bit integer, so the bits
 * above the flag byte hold whatever the caller leaves there, and it reads the result as a byte. */
#include "foreign_caller.h"

#include <string.h>

typedef uint8_t(VINTREL_TEST_CALL* wide_flag_fn)(struct foreign_date, struct foreign_date,
                                                 struct foreign_date, uint64_t);

uint8_t foreign_vintrel_wide(void* symbol, const struct foreign_date dates[3], uint64_t flag) {
    /* ISO C has no cast from an object pointer to a function pointer; the loader's answer is
     * copied bit for bit, as POSIX intends for dlsym. */
    wide_flag_fn fn;
    memcpy(&fn, &symbol, sizeof fn);
    return fn(dates[0], dates[1], dates[2], flag);
}
