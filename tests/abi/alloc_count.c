/* Counts heap allocations made while the library's functions run, by defining the allocation
 * functions in the program: the dynamic linker binds every caller, the library included, to these
 * definitions ahead of the C library's. glibc's own entry points do the real work. */
#include <vintrel.h>

#include <stddef.h>
#include <stdio.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* p, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void __libc_free(void* p);

static volatile int counting;
static volatile long allocations;

static void note(void) {
    if (counting) {
        ++allocations;
    }
}

void* malloc(size_t size) {
    note();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    note();
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    note();
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
    note();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    note();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    note();
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : 12; /* ENOMEM */
}
void free(void* p) {
    __libc_free(p);
}

int main(void) {
    /* The counter itself must work, or a zero below would prove nothing. */
    counting = 1;
    void* volatile probe = malloc(16); /* kept, so that no compiler may elide the pair */
    counting = 0;
    free(probe);
    if (allocations != 1) {
        printf("allocation counter is not in effect (%ld)\n", allocations);
        return 1;
    }
    allocations = 0;

    const int values[] = {
        -2147483647 - 1, -1, 0, 1, 2, 12, 13, 28, 29, 30, 31, 32, 258, 1900, 2000, 2024,
        2147483647};
    const int n = (int)(sizeof values / sizeof values[0]);
    long calls = 0;
    unsigned answers = 0;
    counting = 1;
    for (int d = 0; d < n; ++d) {
        for (int m = 0; m < n; ++m) {
            for (int y = 0; y < n; ++y) {
                const Date date = {values[d], values[m], values[y]};
                const Date other = {values[y], values[d], values[m]};
                answers += is_valid_date(date);
                answers += vintrel(date, other, date, (uint8_t)(d + m + y));
                answers += vintrel(other, date, date, 1);
                calls += 3;
            }
        }
    }
    counting = 0;
    printf("%ld calls, %u true answers, %ld allocations\n", calls, answers, allocations);
    return allocations == 0 ? 0 : 1;
}
