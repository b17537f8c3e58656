/* A stand-in for the library under its usual name, libvintrel.so.1, answering true to every
 * question: the tests put it where the loader or the process would find it before the package's
 * own library, and the package must answer as before. */
#include "vintrel.h"

bool is_valid_date(Date date) {
    (void)date;
    return true;
}

bool vintrel(Date start, Date end, Date target, uint8_t allow_swap) {
    (void)start, (void)end, (void)target, (void)allow_swap;
    return true;
}
