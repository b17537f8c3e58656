/* Checks the proof's lemmas (lemmas.py) for every 32-bit number x, read unsigned:
 *   100 | x  ==  (25 | x && 4 | x)
 *   400 | x  ==  (25 | x && 16 | x)
 *   25 | x   ==  ((uint32_t)(x * 0xC28F5C29) <= 171798691)
 *   25 | x   ==  ((uint32_t)(x * 0xC28F5C29) >> 27 == 0), where x < 2^31
 *   (uint32_t)(25 * (uint32_t)(x * 0xC28F5C29)) == x
 *   x - d * ((x * 0x51EB851F) >> s) == x mod d, the product 64-bit, for d and s 25 and 35,
 *   100 and 37, 400 and 39 (so the quotient is below 2^32)
 * Divisibility is counted, not computed: walking x upwards, the remainders by 25, 100 and 400
 * each step by one and wrap at their divisor, starting from a true division at the start of each
 * part (by a divisor the compiler cannot see, so that it cannot become the multiply by the
 * inverse of 25 that the lemmas are about). 4 and 16 are tested on the low bits. Runs one thread
 * for each part of the range; exits 1 naming the first failure. */
#include <inttypes.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

enum { kParts = 16 };

static volatile uint32_t divisors[3] = {25, 100, 400};

typedef struct {
    uint32_t first;
    uint64_t count;
    int failed;
    uint32_t at;
} Part;

static void* check(void* arg) {
    Part* part = (Part*)arg;
    const uint32_t d25 = divisors[0], d100 = divisors[1], d400 = divisors[2];
    uint32_t r25 = part->first % d25, r100 = part->first % d100, r400 = part->first % d400;
    for (uint64_t i = 0; i < part->count; ++i) {
        const uint32_t x = (uint32_t)(part->first + i);
        const int by25 = r25 == 0;
        const uint32_t product = x * 0xC28F5C29u;
        const uint64_t reciprocal = (uint64_t)x * UINT64_C(0x51EB851F);
        const int ok =
            (r100 == 0) == (by25 && (x & 3u) == 0) && (r400 == 0) == (by25 && (x & 15u) == 0) &&
            by25 == (product <= 171798691u) && (x >> 31 != 0 || by25 == (product >> 27 == 0)) &&
            (uint32_t)(25u * product) == x && x - 25u * (reciprocal >> 35) == r25 &&
            x - 100u * (reciprocal >> 37) == r100 && x - 400u * (reciprocal >> 39) == r400;
        if (!ok) {
            part->failed = 1;
            part->at = x;
            return NULL;
        }
        r25 = r25 + 1 == d25 ? 0 : r25 + 1;
        r100 = r100 + 1 == d100 ? 0 : r100 + 1;
        r400 = r400 + 1 == d400 ? 0 : r400 + 1;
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
        printf("lemmas hold for all %" PRIu64 " 32-bit numbers, divisibility counted\n",
               size * kParts);
    }
    return failed;
}
