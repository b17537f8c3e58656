// The call floor: what any exported function with these signatures costs when it does nothing.
#include "contenders.h"

extern "C" bool floor_vintrel(Date, Date, Date, uint8_t) {
    return false;
}
extern "C" bool floor_is_valid_date(Date) {
    return false;
}
