/* Checks the proof's lemmas (lemmas.py) for every 32-bit number x, read unsigned:
 *   x % 100 == 0  ==  (x % 25 == 0 && x % 4 == 0)
 *   x % 400 == 0  ==  (x % 25 == 0 && x % 16 == 0)
 *   x % 25 == 0   ==  ((uint32_t)(x * 0xC28F5C29) <= 171798691)
 *   x % 25 == 0   ==  ((uint32_t)(x * 0xC28F5C29) >> 27 == 0), where x < 2^31
 * The divisions are the compiler's, on the machine's integers: nothing here shares the library's
 * arithmetic. Runs one thread for each part of the range; exits 1 naming the first failure. */
#include <inttypes.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

enum { kParts = 16 };

typedef struct {
    uint32_t first;
    uint64_t count;
    int failed;
    uint32_t at;
} Part;

static void* check(void* arg) {
    Part* part = (Part*)arg;
    for (uint64_t i = 0; i < part->count; ++i) {
        const uint32_t x = (uint32_t)(part->first + i);
        const int by25 = x % 25u == 0;
        const int ok = (x % 100u == 0) == (by25 && x % 4u == 0) &&
                       (x % 400u == 0) == (by25 && x % 16u == 0) &&
                       by25 == ((uint32_t)(x * 0xC28F5C29u) <= 171798691u) &&
                       (x >> 31 != 0 || by25 == ((uint32_t)(x * 0xC28F5C29u) >> 27 == 0));
        if (!ok) {
            part->failed = 1;
            part->at = x;
            return NULL;
        }
    }
    return NULL;
}

int main(void) {
    Part parts[kParts];
    pthread_t threads[kParts];
    const uint64_t size = (UINT64_C(1) << 32) / kParts;
    for (int i = 0; i < kParts; ++i) {
        parts[i] = (Part){(uint32_t)(size * (uint64_t)i), size, 0, 0};
        if (pthread_create(&threads[i], NULL, check, &parts[i]) != 0) {
            fprintf(stderr, "cannot start a thread\n");
            return 2;
        }
    }
    int failed = 0;
    for (int i = 0; i < kParts; ++i) {
        pthread_join(threads[i], NULL);
        if (parts[i].failed && !failed) {
            fprintf(stderr, "a lemma fails at x = %" PRIu32 "\n", parts[i].at);
            failed = 1;
        }
    }
    if (!failed) {
        printf("lemmas hold for all %" PRIu64 " 32-bit numbers\n", size * kParts);
    }
    return failed;
}
