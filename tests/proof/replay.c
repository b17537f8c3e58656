/* Asks the built library questions through its C API exactly as the proof's inputs put them,
 * and prints each whole 32-bit result with what the call failed to keep for its caller, so that
 * the proof can check its translation against the machine and replay a counterexample. Reads
 * lines of
 *   is_valid_date LOW HIGH
 *   vintrel LOW HIGH LOW HIGH LOW HIGH FLAG
 * where each LOW HIGH pair is one Date as two 64-bit words (day and month, then the year in the
 * low half of the second and anything above it) and FLAG the 64-bit word that carries vintrel's
 * flag byte, and prints the result as 0x........ on a line of its own, followed by " kept: " and
 * a list of what the call changed that its caller keeps, if anything.
 *   replay LIBRARY
 *
 * Each call goes through a stub (below, in assembly) that puts the words in the argument
 * registers, canaries in every register the convention has the callee keep (the vector ones
 * included), and switches to a stack of its own whose caller's frame above the arguments is
 * filled with canaries; after the call it stores those registers, the stack pointer and the
 * flags, and the control words of the vector and x87 units (the floating-point control
 * register on AArch64) are read again. Each is compared with what it held: the direction flag
 * must be clear, and every canary and every byte of the frame as it was.
 *
 * On ELF systems (System V x86-64, AArch64) a Date by value travels in two integer registers,
 * just as two 64-bit words do, and the flag word takes the flag's register or stack slot whole.
 * Under the Microsoft x64 convention a Date is passed by address: the words fill a 12-byte
 * record, and the flag word goes whole into r9; the callee may use the 32-byte home area the
 * caller allocates above the return address, and must leave the records as they were.
 *
 * Built with VINTREL_REPLAY_LINKED, the program is linked with the library (a static archive or
 * an object) and calls the functions it was linked with; LIBRARY then only names them. */
#include <inttypes.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(VINTREL_REPLAY_LINKED)
#    include "vintrel.h"
#elif defined(_WIN32)
#    include <windows.h>
#else
#    include <dlfcn.h>
#endif

/* One call: what the stub loads, and what it finds after. Offsets are fixed for the stubs. */
typedef struct {
    uint64_t function;          /* 0 */
    uint64_t args[8];           /* 8: the integer argument registers, in order */
    uint64_t stack;             /* 72: the stack pointer at the call */
    uint64_t saved[12];         /* 80: canaries for the general registers the callee keeps */
    uint64_t vectors[20];       /* 176: canaries for the vector registers it keeps */
    uint64_t result;            /* 336 */
    uint64_t saved_after[12];   /* 344 */
    uint64_t vectors_after[20]; /* 440 */
    uint64_t stack_after;       /* 600 */
    uint64_t flags_after;       /* 608: rflags */
    uint64_t control_after;     /* 616: mxcsr and the x87 control word, or fpcr */
    uint64_t host;              /* 624: the stub's own stack pointer */
} Call;

#define CHECK_OFFSET(member, at)                                                                   \
    typedef char offset_of_##member[offsetof(Call, member) == at ? 1 : -1]
CHECK_OFFSET(args, 8);
CHECK_OFFSET(stack, 72);
CHECK_OFFSET(saved, 80);
CHECK_OFFSET(vectors, 176);
CHECK_OFFSET(result, 336);
CHECK_OFFSET(saved_after, 344);
CHECK_OFFSET(vectors_after, 440);
CHECK_OFFSET(stack_after, 600);
CHECK_OFFSET(host, 624);

void replay_call(Call* call);

#if defined(__x86_64__) && defined(_WIN32)
/* Microsoft x64: rcx, rdx, r8 and r9 carry the arguments; rbx, rbp, rdi, rsi, r12 to r15 and
 * xmm6 to xmm15 are the callee's to keep, the stub's own among them. */
static const char* const kSaved[] = {"rbx", "rbp", "rdi", "rsi", "r12", "r13", "r14", "r15"};
enum { kSavedCount = 8, kVectorCount = 10, kVectorBytes = 16, kArguments = 4, kHome = 32 };
#    define VECTOR(i, at, base) "movdqu %xmm" #    i ", " at "+16*(" #    i "-6)(" base ")\n"
#    define LOAD_VECTOR(i, at, base) "movdqu " at "+16*(" #    i "-6)(" base "), %xmm" #    i "\n"
// clang-format lays these runs of string pieces out differently on every pass.
// clang-format off
#    define SAVE_VECTORS(at, base)                                                                 \
        VECTOR(6, at, base) VECTOR(7, at, base) VECTOR(8, at, base) VECTOR(9, at, base)            \
        VECTOR(10, at, base) VECTOR(11, at, base) VECTOR(12, at, base) VECTOR(13, at, base)        \
        VECTOR(14, at, base) VECTOR(15, at, base)
#    define LOAD_VECTORS(at, base)                                                                 \
        LOAD_VECTOR(6, at, base) LOAD_VECTOR(7, at, base) LOAD_VECTOR(8, at, base)                 \
        LOAD_VECTOR(9, at, base) LOAD_VECTOR(10, at, base) LOAD_VECTOR(11, at, base)               \
        LOAD_VECTOR(12, at, base) LOAD_VECTOR(13, at, base) LOAD_VECTOR(14, at, base)              \
        LOAD_VECTOR(15, at, base)
// clang-format on
__asm__(
    ".data\n .balign 8\n replay_current: .quad 0\n .text\n"
    ".globl replay_call\n"
    "replay_call:\n"
    "push %rbx\n push %rbp\n push %rdi\n push %rsi\n push %r12\n push %r13\n push %r14\n"
    "push %r15\n sub $168, %rsp\n" SAVE_VECTORS(
        "0",
        "%rsp") "mov %rsp, 624(%rcx)\n mov %rcx, replay_current(%rip)\n"
                "mov 80(%rcx), %rbx\n mov 88(%rcx), %rbp\n mov 96(%rcx), %rdi\n mov 104(%rcx), "
                "%rsi\n"
                "mov 112(%rcx), %r12\n mov 120(%rcx), %r13\n mov 128(%rcx), %r14\n mov 136(%rcx), "
                "%r15\n" LOAD_VECTORS(
                    "176",
                    "%rcx") "mov 0(%rcx), %r10\n mov 72(%rcx), %r11\n"
                            "mov 16(%rcx), %rdx\n mov 24(%rcx), %r8\n mov 32(%rcx), %r9\n mov "
                            "8(%rcx), %rcx\n"
                            "mov %r11, %rsp\n cld\n call *%r10\n"
                            "mov replay_current(%rip), %r11\n mov %rax, 336(%r11)\n"
                            "mov %rbx, 344(%r11)\n mov %rbp, 352(%r11)\n mov %rdi, 360(%r11)\n mov "
                            "%rsi, 368(%r11)\n"
                            "mov %r12, 376(%r11)\n mov %r13, 384(%r11)\n mov %r14, 392(%r11)\n mov "
                            "%r15, 400(%r11)\n" SAVE_VECTORS(
                                "440",
                                "%r11") "mov %rsp, 600(%r11)\n mov 624(%r11), %rsp\n pushfq\n pop "
                                        "%rax\n mov %rax, 608(%r11)\n"
                                        "stmxcsr 616(%r11)\n fnstcw 620(%r11)\n" LOAD_VECTORS(
                                            "0",
                                            "%rsp") "add $168, %rsp\n"
                                                    "pop %r15\n pop %r14\n pop %r13\n pop %r12\n "
                                                    "pop %rsi\n pop %rdi\n pop %rbp\n pop %rbx\n"
                                                    "ret\n");
#elif defined(__x86_64__)
/* System V: rdi, rsi, rdx, rcx, r8 and r9 carry the arguments, the rest go on the stack; rbx,
 * rbp and r12 to r15 are the callee's to keep. */
static const char* const kSaved[] = {"rbx", "rbp", "r12", "r13", "r14", "r15"};
enum { kSavedCount = 6, kVectorCount = 0, kVectorBytes = 16, kArguments = 6, kHome = 0 };
__asm__(".data\n .balign 8\n replay_current: .quad 0\n .text\n"
        ".globl replay_call\n"
        "replay_call:\n"
        "push %rbx\n push %rbp\n push %r12\n push %r13\n push %r14\n push %r15\n"
        "mov %rsp, 624(%rdi)\n mov %rdi, replay_current(%rip)\n"
        "mov 80(%rdi), %rbx\n mov 88(%rdi), %rbp\n mov 96(%rdi), %r12\n mov 104(%rdi), %r13\n"
        "mov 112(%rdi), %r14\n mov 120(%rdi), %r15\n"
        "mov 0(%rdi), %r10\n mov 72(%rdi), %r11\n"
        "mov 16(%rdi), %rsi\n mov 24(%rdi), %rdx\n mov 32(%rdi), %rcx\n mov 40(%rdi), %r8\n"
        "mov 48(%rdi), %r9\n mov 8(%rdi), %rdi\n"
        "mov %r11, %rsp\n cld\n call *%r10\n"
        "mov replay_current(%rip), %r11\n mov %rax, 336(%r11)\n"
        "mov %rbx, 344(%r11)\n mov %rbp, 352(%r11)\n mov %r12, 360(%r11)\n mov %r13, 368(%r11)\n"
        "mov %r14, 376(%r11)\n mov %r15, 384(%r11)\n"
        "mov %rsp, 600(%r11)\n mov 624(%r11), %rsp\n pushfq\n pop %rax\n mov %rax, 608(%r11)\n"
        "stmxcsr 616(%r11)\n fnstcw 620(%r11)\n"
        "pop %r15\n pop %r14\n pop %r13\n pop %r12\n pop %rbp\n pop %rbx\n"
        "ret\n");
#elif defined(__aarch64__)
/* AAPCS64: x0 to x7 carry the arguments; x19 to x29 and the low halves of v8 to v15 are the
 * callee's to keep. */
static const char* const kSaved[] = {"x19", "x20", "x21", "x22", "x23", "x24",
                                     "x25", "x26", "x27", "x28", "x29"};
enum { kSavedCount = 11, kVectorCount = 8, kVectorBytes = 8, kArguments = 8, kHome = 0 };
__asm__(".data\n .balign 8\n replay_current: .quad 0\n .text\n"
        ".globl replay_call\n"
        "replay_call:\n"
        "stp x29, x30, [sp, #-176]!\n stp x19, x20, [sp, #16]\n stp x21, x22, [sp, #32]\n"
        "stp x23, x24, [sp, #48]\n stp x25, x26, [sp, #64]\n stp x27, x28, [sp, #80]\n"
        "stp d8, d9, [sp, #96]\n stp d10, d11, [sp, #112]\n stp d12, d13, [sp, #128]\n"
        "stp d14, d15, [sp, #144]\n"
        "mov x9, sp\n str x9, [x0, #624]\n"
        "adrp x9, replay_current\n add x9, x9, :lo12:replay_current\n str x0, [x9]\n"
        "ldp x19, x20, [x0, #80]\n ldp x21, x22, [x0, #96]\n ldp x23, x24, [x0, #112]\n"
        "ldp x25, x26, [x0, #128]\n ldp x27, x28, [x0, #144]\n ldr x29, [x0, #160]\n"
        "ldp d8, d9, [x0, #176]\n ldp d10, d11, [x0, #192]\n ldp d12, d13, [x0, #208]\n"
        "ldp d14, d15, [x0, #224]\n"
        "ldr x16, [x0, #0]\n ldr x17, [x0, #72]\n mov sp, x17\n"
        "ldp x2, x3, [x0, #24]\n ldp x4, x5, [x0, #40]\n ldp x6, x7, [x0, #56]\n"
        "ldp x0, x1, [x0, #8]\n"
        "blr x16\n"
        "adrp x9, replay_current\n add x9, x9, :lo12:replay_current\n ldr x9, [x9]\n"
        "str x0, [x9, #336]\n"
        "stp x19, x20, [x9, #344]\n stp x21, x22, [x9, #360]\n stp x23, x24, [x9, #376]\n"
        "stp x25, x26, [x9, #392]\n stp x27, x28, [x9, #408]\n str x29, [x9, #424]\n"
        "stp d8, d9, [x9, #440]\n stp d10, d11, [x9, #456]\n stp d12, d13, [x9, #472]\n"
        "stp d14, d15, [x9, #488]\n"
        "mov x10, sp\n str x10, [x9, #600]\n mrs x10, fpcr\n str x10, [x9, #616]\n"
        "ldr x10, [x9, #624]\n mov sp, x10\n"
        "ldp x19, x20, [sp, #16]\n ldp x21, x22, [sp, #32]\n ldp x23, x24, [sp, #48]\n"
        "ldp x25, x26, [sp, #64]\n ldp x27, x28, [sp, #80]\n ldp d8, d9, [sp, #96]\n"
        "ldp d10, d11, [sp, #112]\n ldp d12, d13, [sp, #128]\n ldp d14, d15, [sp, #144]\n"
        "ldp x29, x30, [sp], #176\n"
        "ret\n");
#else
#    error "the replay calls through x86-64 (System V or Microsoft) or AArch64 stubs"
#endif

/* The control words a callee must leave: mxcsr and the x87 control word, or fpcr. */
static uint64_t control_words(void) {
#if defined(__x86_64__)
    uint32_t mxcsr;
    uint16_t fpu;
    __asm__ volatile("stmxcsr %0\n fnstcw %1" : "=m"(mxcsr), "=m"(fpu));
    return mxcsr | (uint64_t)fpu << 32;
#else
    uint64_t fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    return fpcr;
#endif
}

enum { kStackWords = 4096, kBelow = 3072, kFrameWords = 64 };
static uint64_t stack_area[kStackWords] __attribute__((aligned(16)));

/* A canary that no computation is likely to leave: both halves non-zero, distinct for every
 * register and question. */
static uint64_t canary(unsigned which, unsigned long question) {
    return UINT64_C(0xC0DE00000000A500) ^ (uint64_t)(which + 1) << 40 ^ (uint64_t)question << 12 ^
           (uint64_t)which << 16;
}

/* Calls function with the words (records by address where the convention passes them so), and
 * prints the result and what was not kept. */
static void call(void* function, const uint64_t* words, int records, int flag,
                 unsigned long question) {
    Call c;
    memset(&c, 0, sizeof c);
    memcpy(&c.function, &function, sizeof function);
    uint64_t* const top = stack_area + kBelow;
    for (int i = 0; i < kStackWords; ++i) {
        stack_area[i] = canary(100 + (unsigned)(i % 7), question);
    }
    int n = 0;
    uint64_t stack_words[4] = {0};
    int on_stack = 0;
#if defined(_WIN32)
    unsigned char record[3][12];
    for (int r = 0; r < records; ++r) {
        memcpy(record[r], &words[2 * r], 8);
        memcpy(record[r] + 8, &words[2 * r + 1], 4);
        c.args[n++] = (uint64_t)(uintptr_t)record[r];
    }
    unsigned char record_before[3][12];
    memcpy(record_before, record, sizeof record);
#else
    for (int r = 0; r < 2 * records; ++r) {
        if (n < kArguments) {
            c.args[n++] = words[r];
        } else {
            stack_words[on_stack++] = words[r];
        }
    }
#endif
    if (flag) {
        if (n < kArguments) {
            c.args[n++] = words[2 * records];
        } else {
            stack_words[on_stack++] = words[2 * records];
        }
    }
    memcpy(top + kHome / 8, stack_words, sizeof(uint64_t) * (size_t)on_stack);
    c.stack = (uint64_t)(uintptr_t)top;
    for (int i = 0; i < kSavedCount; ++i) {
        c.saved[i] = canary((unsigned)i, question);
    }
    for (int i = 0; i < kVectorCount * kVectorBytes / 8; ++i) {
        c.vectors[i] = canary(20 + (unsigned)i, question);
    }
    uint64_t frame[kFrameWords];
    memcpy(frame, top + kHome / 8, sizeof frame);
    const uint64_t control = control_words();
    replay_call(&c);

    printf("0x%08" PRIx32, (uint32_t)c.result);
    const char* separator = " kept: ";
    for (int i = 0; i < kSavedCount; ++i) {
        if (c.saved_after[i] != c.saved[i]) {
            printf("%s%s (0x%016" PRIx64 " came back 0x%016" PRIx64 ")", separator, kSaved[i],
                   c.saved[i], c.saved_after[i]);
            separator = ", ";
        }
    }
    for (int i = 0; i < kVectorCount; ++i) {
        if (memcmp((const char*)c.vectors + kVectorBytes * i,
                   (const char*)c.vectors_after + kVectorBytes * i, kVectorBytes) != 0) {
            printf("%s%s%d", separator, kVectorBytes == 16 ? "xmm" : "d",
                   i + (kVectorBytes == 16 ? 6 : 8));
            separator = ", ";
        }
    }
    if (c.stack_after != c.stack) {
        printf("%sthe stack pointer (moved by %" PRId64 ")", separator,
               (int64_t)(c.stack_after - c.stack));
        separator = ", ";
    }
#if defined(__x86_64__)
    if (c.flags_after & 0x400) {
        printf("%sthe direction flag (set)", separator);
        separator = ", ";
    }
    const uint64_t control_after = (c.control_after & 0xFFFFFFFF) | (c.control_after >> 32 & 0xFFFF)
                                                                        << 32;
#else
    const uint64_t control_after = c.control_after;
#endif
    if (control_after != control) {
        printf("%sthe control word (0x%" PRIx64 " came back 0x%" PRIx64 ")", separator, control,
               control_after);
        separator = ", ";
    }
    const unsigned char *now = (const unsigned char*)(top + kHome / 8),
                        *was = (const unsigned char*)frame;
    for (int i = 0; i < (int)sizeof frame; ++i) {
        if (now[i] != was[i]) {
            printf("%sthe caller's frame at byte %d above the stack pointer the callee met",
                   separator, i + kHome + 8);
            separator = ", ";
            break;
        }
    }
#if defined(_WIN32)
    if (memcmp(record, record_before, sizeof record) != 0) {
        printf("%sthe records passed by address", separator);
    }
#endif
    printf("\n");
    fflush(stdout);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: replay LIBRARY\n");
        return 2;
    }
#if defined(VINTREL_REPLAY_LINKED)
    bool (*valid_function)(Date) = is_valid_date;
    bool (*range_function)(Date, Date, Date, uint8_t) = vintrel;
    void *valid_address, *range_address;
    memcpy(&valid_address, &valid_function, sizeof valid_address);
    memcpy(&range_address, &range_function, sizeof range_address);
#elif defined(_WIN32)
    HMODULE library = LoadLibraryA(argv[1]);
    FARPROC valid_proc = library ? GetProcAddress(library, "is_valid_date") : NULL;
    FARPROC range_proc = library ? GetProcAddress(library, "vintrel") : NULL;
    void *valid_address, *range_address;
    memcpy(&valid_address, &valid_proc, sizeof valid_address);
    memcpy(&range_address, &range_proc, sizeof range_address);
#else
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    void* valid_address = library ? dlsym(library, "is_valid_date") : NULL;
    void* range_address = library ? dlsym(library, "vintrel") : NULL;
#endif
    if (valid_address == NULL || range_address == NULL) {
        fprintf(stderr, "%s does not export is_valid_date and vintrel\n", argv[1]);
        return 1;
    }
    char line[512];
    unsigned long question = 0;
    while (fgets(line, sizeof line, stdin) != NULL) {
        char name[32];
        uint64_t w[7] = {0};
        int fields = sscanf(line,
                            "%31s %" SCNx64 " %" SCNx64 " %" SCNx64 " %" SCNx64 " %" SCNx64
                            " %" SCNx64 " %" SCNx64,
                            name, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6]);
        ++question;
        if (strcmp(name, "is_valid_date") == 0 && fields == 3) {
            call(valid_address, w, 1, 0, question);
        } else if (strcmp(name, "vintrel") == 0 && fields == 8) {
            call(range_address, w, 3, 1, question);
        } else {
            fprintf(stderr, "cannot read the question: %s", line);
            return 2;
        }
    }
    return 0;
}
