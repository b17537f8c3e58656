/* The public header as a C program sees it: it compiles as C, and its record has the layout that
 * callers in every language rely on. */
#include <vintrel.h>

#include <stddef.h>

_Static_assert(sizeof(Date) == 12, "Date is three 32-bit integers and nothing else");
_Static_assert(offsetof(Date, day) == 0, "day comes first");
_Static_assert(offsetof(Date, month) == 4, "month comes second");
_Static_assert(offsetof(Date, year) == 8, "year comes third");
_Static_assert(sizeof(bool) == 1, "results are one-byte booleans");

/* Calls made from C through the header, with a C bool for the flag. */
bool c_is_valid_date(Date date) {
    return is_valid_date(date);
}

bool c_vintrel(Date start, Date end, Date target, bool allow_swap) {
    return vintrel(start, end, target, allow_swap);
}
