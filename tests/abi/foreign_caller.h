/* The foreign caller's view of the ABI; see foreign_caller.c. */
#ifndef VINTREL_TESTS_FOREIGN_CALLER_H
#define VINTREL_TESTS_FOREIGN_CALLER_H

#include <stdint.h>

#if defined(_WIN32)
#    define VINTREL_TEST_CALL __cdecl
#else
#    define VINTREL_TEST_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Laid out like the library's Date: day, month, year. */
struct foreign_date {
    int32_t day, month, year;
};

/* Call is_valid_date or vintrel at symbol; the last passes flag as a whole 64-bit integer. */
uint8_t foreign_is_valid_date(void* symbol, struct foreign_date date);
uint8_t foreign_vintrel(void* symbol, const struct foreign_date dates[3], uint8_t flag);
uint8_t foreign_vintrel_wide(void* symbol, const struct foreign_date dates[3], uint64_t flag);

/* Whether this target passes each record in two 64-bit registers (x86-64 Linux, AArch64); if so,
 * vintrel with garbage in the high half of each record's second register, else a plain call. */
int foreign_records_in_registers(void);
uint8_t foreign_vintrel_split(void* symbol, const struct foreign_date dates[3], uint8_t flag,
                              uint32_t garbage);

/* The same calls with the result read as a whole 32-bit register. */
uint32_t foreign_is_valid_date_u32(void* symbol, struct foreign_date date);
uint32_t foreign_vintrel_u32(void* symbol, const struct foreign_date dates[3], uint8_t flag);

#ifdef __cplusplus
}
#endif

#endif
