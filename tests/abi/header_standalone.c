/* The public header on its own, in a unit that is both C (C99 on) and C++ (C++11 on): it must need
 * no other include and compile without a warning in every one of those languages. */
#include <vintrel.h>

bool header_standalone_use(Date a, Date b, Date c);

bool header_standalone_use(Date a, Date b, Date c) {
    const bool flag = true;
    return is_valid_date(a) && vintrel(a, b, c, flag) && VINTREL_VERSION >= 10000;
}
