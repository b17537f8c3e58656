/* Opens and closes the library again and again, calling both functions each time: loading and
 * unloading must do no work that leaks or touches memory wrongly. Run under valgrind.
 *   load_cycle PATH_TO_LIBRARY
 * VINTREL_LOAD_CYCLES says how many times (default 100); a long run reports every five seconds. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef struct {
    int32_t day, month, year;
} date;
typedef uint8_t (*is_valid_fn)(date);
typedef uint8_t (*vintrel_fn)(date, date, date, uint8_t);

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    const char* setting = getenv("VINTREL_LOAD_CYCLES");
    const long times = setting != NULL && *setting != '\0' ? strtol(setting, NULL, 10) : 100;
    if (times < 1) {
        fprintf(stderr, "VINTREL_LOAD_CYCLES=%s is not a positive whole number\n", setting);
        return 2;
    }
    time_t report = time(NULL) + 5;
    const date late = {15, 3, 2024}, early = {1, 1, 2024}, leap_day = {29, 2, 2024};
    long wrong = 0;
    for (long i = 0; i < times; ++i) {
        void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
        if (library == NULL) {
            fprintf(stderr, "dlopen: %s\n", dlerror());
            return 1;
        }
        is_valid_fn is_valid;
        vintrel_fn in_range;
        void* a = dlsym(library, "is_valid_date");
        void* b = dlsym(library, "vintrel");
        if (a == NULL || b == NULL) {
            fprintf(stderr, "dlsym: %s\n", dlerror());
            return 1;
        }
        memcpy(&is_valid, &a, sizeof a); /* POSIX's way from a symbol to a function pointer */
        memcpy(&in_range, &b, sizeof b);
        wrong += is_valid(leap_day) != 1;
        wrong += in_range(late, early, leap_day, (uint8_t)(i & 0xFF)) != ((i & 0xFF) != 0);
        if (dlclose(library) != 0) {
            fprintf(stderr, "dlclose: %s\n", dlerror());
            return 1;
        }
        if (time(NULL) >= report) {
            report += 5;
            printf("%ld of %ld loads\n", i + 1, times);
            fflush(stdout);
        }
    }
    printf("%ld loads, %ld wrong answers\n", times, wrong);
    return wrong == 0 ? 0 : 1;
}
