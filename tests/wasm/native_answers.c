/* The library's own answers, built natively, to the sampled questions of questions.h: one byte
 * each on standard output, vintrel's answer in bit 0 and is_valid_date's of the target in bit 1.
 *   native_answers SEED COUNT */
#include "questions.h"

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: native_answers SEED COUNT\n");
        return 2;
    }
    uint32_t state = (uint32_t)strtoul(argv[1], NULL, 0);
    const unsigned long long count = strtoull(argv[2], NULL, 0);
    unsigned char block[65536];
    size_t filled = 0;
    for (unsigned long long i = 0; i < count; ++i) {
        const Date start = question_date(&state);
        const Date end = question_date(&state);
        const Date target = question_date(&state);
        const uint8_t flag = (uint8_t)question_random(&state);
        block[filled++] =
            (unsigned char)(vintrel(start, end, target, flag) | is_valid_date(target) << 1);
        if (filled == sizeof block || i + 1 == count) {
            if (fwrite(block, 1, filled, stdout) != filled) {
                return 1;
            }
            filled = 0;
        }
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
