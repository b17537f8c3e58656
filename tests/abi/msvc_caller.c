/* A Windows program linked the way MSVC links: COFF objects from clang's MSVC target, lld-link,
 * and the short-import library vintrel.lib. It uses no C runtime at all, so it needs nothing from
 * an MSVC installation. Its exit code counts the wrong answers. */
#include <vintrel.h>

__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

void __stdcall start(void) {
    const Date late = {15, 3, 2024}, early = {1, 1, 2024}, leap_day = {29, 2, 2024};
    const Date not_a_day = {29, 2, 2023};
    unsigned int wrong = 0;
    wrong += vintrel(late, early, leap_day, 1) != true;
    wrong += vintrel(late, early, leap_day, 0) != false;
    wrong += vintrel(late, early, leap_day, 0x80) != true;
    wrong += is_valid_date(leap_day) != true;
    wrong += is_valid_date(not_a_day) != false;
    ExitProcess(wrong);
}
