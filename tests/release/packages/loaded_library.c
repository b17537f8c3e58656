/* Which libvintrel the loader mapped into this program, and the library's answers: the file
 * named in /proc/self/maps, then a count and a checksum of the answers to a fixed set of
 * questions (every day 0 to 32 of every month 0 to 13 of years at each of the calendar's rules
 * and at the ends of the range, alone and as one-day ranges, and ranges between them). */
#include <vintrel.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    static const int32_t years[] = {INT32_MIN, -1,   0,    1,    4,    100,        400,
                                    1900,      2000, 2023, 2024, 2100, 2147483644, INT32_MAX};
    uint64_t answers = 0, checksum = 0;
    for (size_t y = 0; y < sizeof years / sizeof years[0]; ++y) {
        for (int32_t month = 0; month <= 13; ++month) {
            for (int32_t day = 0; day <= 32; ++day) {
                const Date d = {day, month, years[y]}, later = {1, 3, years[y]};
                const unsigned bits = is_valid_date(d) | vintrel(d, d, d, 0) << 1 |
                                      vintrel(later, d, d, 1) << 2 | vintrel(later, d, d, 0) << 3;
                answers += (bits & 1) + (bits >> 1 & 1) + (bits >> 2 & 1) + (bits >> 3 & 1);
                checksum = checksum * 31 + bits;
            }
        }
    }
    char line[4096];
    FILE* maps = fopen("/proc/self/maps", "r");
    while (maps != NULL && fgets(line, sizeof line, maps) != NULL) {
        char* path = strchr(line, '/');
        if (path != NULL && strstr(path, "libvintrel.so") != NULL) {
            printf("library %s", path);
            break;
        }
    }
    printf("answers %llu %016llx\n", (unsigned long long)answers, (unsigned long long)checksum);
    return 0;
}
