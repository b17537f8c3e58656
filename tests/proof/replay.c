/* Asks the built library questions through its C API exactly as the proof's inputs put them,
 * and prints each whole 32-bit result, so that the proof can check its translation against the
 * machine and replay a counterexample. Reads lines of
 *   is_valid_date LOW HIGH
 *   vintrel LOW HIGH LOW HIGH LOW HIGH FLAG
 * where each LOW HIGH pair is one Date as two 64-bit words (day and month, then the year in the
 * low half of the second and anything above it) and FLAG the 64-bit word that carries vintrel's
 * flag byte, and prints the result as 0x........ on a line of its own.
 *   replay LIBRARY
 *
 * On ELF systems (System V x86-64, AArch64) a Date by value travels in two integer registers,
 * just as two 64-bit words do, and the flag word takes the flag's register or stack slot whole:
 * the functions are called through pointers of that type, so that the upper halves arrive as
 * the words give them. Under the Microsoft x64 convention a Date is passed by address: the words
 * fill a 12-byte record, and the flag word goes whole into r9. */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#    include <windows.h>
typedef uint32_t (*valid_fn)(const void*);
typedef uint32_t (*range_fn)(const void*, const void*, const void*, uint64_t);
#else
#    include <dlfcn.h>
typedef uint32_t (*valid_fn)(uint64_t, uint64_t);
typedef uint32_t (*range_fn)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t);
#endif

#if defined(_WIN32)
/* The 12 bytes of a Date from its two words. */
static void record(unsigned char* out, uint64_t low, uint64_t high) {
    memcpy(out, &low, 8);
    memcpy(out + 8, &high, 4);
}
#endif

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: replay LIBRARY\n");
        return 2;
    }
#if defined(_WIN32)
    HMODULE library = LoadLibraryA(argv[1]);
    FARPROC valid_address = library ? GetProcAddress(library, "is_valid_date") : NULL;
    FARPROC range_address = library ? GetProcAddress(library, "vintrel") : NULL;
#else
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    void* valid_address = library ? dlsym(library, "is_valid_date") : NULL;
    void* range_address = library ? dlsym(library, "vintrel") : NULL;
#endif
    valid_fn valid;
    range_fn range;
    if (valid_address == NULL || range_address == NULL) {
        fprintf(stderr, "%s does not export is_valid_date and vintrel\n", argv[1]);
        return 1;
    }
    memcpy(&valid, &valid_address, sizeof valid);
    memcpy(&range, &range_address, sizeof range);
    char line[512];
    while (fgets(line, sizeof line, stdin) != NULL) {
        char name[32];
        uint64_t w[7] = {0};
        int fields = sscanf(line,
                            "%31s %" SCNx64 " %" SCNx64 " %" SCNx64 " %" SCNx64 " %" SCNx64
                            " %" SCNx64 " %" SCNx64,
                            name, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6]);
        uint32_t result;
        if (strcmp(name, "is_valid_date") == 0 && fields == 3) {
#if defined(_WIN32)
            unsigned char d[12];
            record(d, w[0], w[1]);
            result = valid(d);
#else
            result = valid(w[0], w[1]);
#endif
        } else if (strcmp(name, "vintrel") == 0 && fields == 8) {
#if defined(_WIN32)
            unsigned char s[12], e[12], t[12];
            record(s, w[0], w[1]);
            record(e, w[2], w[3]);
            record(t, w[4], w[5]);
            result = range(s, e, t, w[6]);
#else
            result = range(w[0], w[1], w[2], w[3], w[4], w[5], w[6]);
#endif
        } else {
            fprintf(stderr, "cannot read the question: %s", line);
            return 2;
        }
        printf("0x%08" PRIx32 "\n", result);
        fflush(stdout);
    }
    return 0;
}
