/* Runs single instructions on this processor (x86-64, or AArch64 under qemu) from a whole
 * register state, for semantics.py, which compares what they do with the translators' meaning
 * of them.
 *
 * A block of code and data (below, in assembly) is copied into an executable page at a fixed
 * address. Its entry saves the C caller's registers, loads every general register, the flags
 * and every vector register from the block's input state, and falls into a 16-byte slot that
 * holds the instruction under test (padded with no-ops); after the slot it stores the whole
 * state back into the block's output state and returns to C. The stack pointer of the state
 * points into a window of memory at a fixed address, whose bytes are part of the state too.
 *
 * On standard input, one record per case: the slot's 16 bytes, then the state (Record below);
 * on standard output, the state after each case. First of all the program writes the address
 * that a return must reach to land after the slot, so that a ret can be run too, and the address
 * of the window. */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>

#define WINDOW_SIZE 1024

typedef struct {
    uint64_t gpr[32];  /* x86-64: rax rcx rdx rbx rsp rbp rsi rdi r8-r15; AArch64: x0-x30, sp */
    uint64_t flags[2]; /* x86-64: rflags; AArch64: nzcv */
    uint8_t vector[32][16]; /* x86-64: xmm0-xmm15; AArch64: v0-v31 */
} State;

typedef struct {
    State state;
    uint8_t window[WINDOW_SIZE];
} Record;
/* The assembly below lays the states out at this size. */
typedef char state_is_784_bytes[sizeof(State) == 784 ? 1 : -1];

/* The block, and its size and the offsets of its entry, slot and what follows the slot. */
extern const unsigned char machine_block[];
extern const uint64_t machine_layout[4];
#define LAYOUT                                                                                     \
    ".section .rodata\n"                                                                           \
    ".balign 8\n"                                                                                  \
    "machine_layout: .quad machine_end - machine_block, machine_entry - machine_block, "           \
    "machine_slot - machine_block, machine_after - machine_block\n"                                \
    ".text\n"
// The block's start, its input and output states (each a State, 784 bytes), and its end.
#define BLOCK_STATES                                                                               \
    ".text\n"                                                                                      \
    ".balign 4096\n"                                                                               \
    "machine_block:\n"                                                                             \
    "in_state: .space 784\n"                                                                       \
    "out_state: .space 784\n"
#define BLOCK_END "machine_end:\n" LAYOUT

#if defined(__x86_64__)
// clang-format cannot lay out these runs of macros and string pieces: one instruction a line.
// clang-format off
#    define GPR_LOAD(i, reg) "mov in_state+8*" #i "(%rip), %" #reg "\n"
#    define GPR_STORE(i, reg) "mov %" #reg ", out_state+8*" #i "(%rip)\n"
#    define VEC_LOAD(i) "movdqu in_state+272+16*" #i "(%rip), %xmm" #i "\n"
#    define VEC_STORE(i) "movdqu %xmm" #i ", out_state+272+16*" #i "(%rip)\n"
// The registers and their places in State, each list loaded and stored alike. Every access is
// relative to rip, so rsp may be loaded among the others.
#    define GPRS(op)                                                                               \
        op(0, rax) op(1, rcx) op(2, rdx) op(3, rbx) op(4, rsp) op(5, rbp) op(6, rsi) op(7, rdi)    \
        op(8, r8) op(9, r9) op(10, r10) op(11, r11) op(12, r12) op(13, r13) op(14, r14)            \
        op(15, r15)
#    define VECTORS(op)                                                                            \
        op(0) op(1) op(2) op(3) op(4) op(5) op(6) op(7) op(8) op(9) op(10) op(11) op(12) op(13)    \
        op(14) op(15)
__asm__(
    BLOCK_STATES
    "host_rsp: .space 8\n"
    ".balign 64\n"
    "machine_entry:\n"
    "push %rbx\n"
    "push %rbp\n"
    "push %r12\n"
    "push %r13\n"
    "push %r14\n"
    "push %r15\n"
    "mov %rsp, host_rsp(%rip)\n"
    VECTORS(VEC_LOAD)
    "pushq in_state+256(%rip)\n"
    "popfq\n"
    GPRS(GPR_LOAD)
    "machine_slot:\n"
    ".fill 16, 1, 0x90\n"
    "machine_after:\n"
    GPRS(GPR_STORE)
    "mov host_rsp(%rip), %rsp\n"
    "pushfq\n"
    "popq out_state+256(%rip)\n"
    VECTORS(VEC_STORE)
    "cld\n"
    "pop %r15\n"
    "pop %r14\n"
    "pop %r13\n"
    "pop %r12\n"
    "pop %rbp\n"
    "pop %rbx\n"
    "ret\n"
    BLOCK_END);
// clang-format on
#    define SLOT_FILL 0x90
#elif defined(__aarch64__)
// clang-format off
#    define PAIR_LOAD(a, b, at) "ldp " #a ", " #b ", [x0, #" #at "]\n"
#    define PAIR_STORE(a, b, at) "stp " #a ", " #b ", [x0, #" #at "]\n"
#    define KEPT_LOAD(a, b, at) "ldp " #a ", " #b ", [sp, #" #at "]\n"
#    define KEPT_STORE(a, b, at) "stp " #a ", " #b ", [sp, #" #at "]\n"
// The registers in pairs and their places: in State (x0 and x1, which the block itself uses, and
// x30 and sp go one at a time), and in the caller's frame, for the registers a callee keeps.
#    define X_PAIRS(op)                                                                            \
        op(x2, x3, 16) op(x4, x5, 32) op(x6, x7, 48) op(x8, x9, 64) op(x10, x11, 80)               \
        op(x12, x13, 96) op(x14, x15, 112) op(x16, x17, 128) op(x18, x19, 144) op(x20, x21, 160)   \
        op(x22, x23, 176) op(x24, x25, 192) op(x26, x27, 208) op(x28, x29, 224)
#    define Q_PAIRS(op)                                                                            \
        op(q0, q1, 0) op(q2, q3, 32) op(q4, q5, 64) op(q6, q7, 96) op(q8, q9, 128)                 \
        op(q10, q11, 160) op(q12, q13, 192) op(q14, q15, 224) op(q16, q17, 256)                    \
        op(q18, q19, 288) op(q20, q21, 320) op(q22, q23, 352) op(q24, q25, 384)                    \
        op(q26, q27, 416) op(q28, q29, 448) op(q30, q31, 480)
#    define KEPT_PAIRS(op)                                                                         \
        op(x19, x20, 16) op(x21, x22, 32) op(x23, x24, 48) op(x25, x26, 64) op(x27, x28, 80)       \
        op(d8, d9, 96) op(d10, d11, 112) op(d12, d13, 128) op(d14, d15, 144)
__asm__(
    BLOCK_STATES
    "host: .space 16\n"
    ".balign 64\n"
    "machine_entry:\n"
    "stp x29, x30, [sp, #-160]!\n"
    KEPT_PAIRS(KEPT_STORE)
    "adr x0, host\n"
    "mov x1, sp\n"
    "str x1, [x0]\n"
    "mrs x1, tpidr_el0\n"
    "str x1, [x0, #8]\n"
    "adr x0, in_state+272\n"
    Q_PAIRS(PAIR_LOAD)
    "adr x0, in_state\n"
    "ldr x1, [x0, #256]\n"
    "msr nzcv, x1\n"
    "ldr x1, [x0, #248]\n"
    "mov sp, x1\n"
    X_PAIRS(PAIR_LOAD)
    "ldr x30, [x0, #240]\n"
    "ldr x1, [x0, #8]\n"
    "ldr x0, [x0]\n"
    "machine_slot:\n"
    "nop\n"
    "nop\n"
    "nop\n"
    "nop\n"
    "machine_after:\n"
    "msr tpidr_el0, x0\n"
    "adr x0, out_state\n"
    "str x1, [x0, #8]\n"
    X_PAIRS(PAIR_STORE)
    "str x30, [x0, #240]\n"
    "mov x1, sp\n"
    "str x1, [x0, #248]\n"
    "mrs x1, tpidr_el0\n"
    "str x1, [x0]\n"
    "mrs x1, nzcv\n"
    "str x1, [x0, #256]\n"
    "adr x0, out_state+272\n"
    Q_PAIRS(PAIR_STORE)
    "adr x0, host\n"
    "ldr x1, [x0, #8]\n"
    "msr tpidr_el0, x1\n"
    "ldr x1, [x0]\n"
    "mov sp, x1\n"
    KEPT_PAIRS(KEPT_LOAD)
    "ldp x29, x30, [sp], #160\n"
    "ret\n"
    BLOCK_END);
// clang-format on
#    define SLOT_FILL 0
#else
#    error "machine.c runs x86-64 or AArch64 instructions"
#endif

static unsigned char* map(size_t size, int protection) {
    void* p = mmap(NULL, size, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? NULL : p;
}

int main(void) {
    const size_t block = machine_layout[0];
    unsigned char* page = map((block + 4095) & ~(size_t)4095, PROT_READ | PROT_WRITE | PROT_EXEC);
    unsigned char* window = map(WINDOW_SIZE, PROT_READ | PROT_WRITE);
    if (page == NULL || window == NULL) {
        fprintf(stderr, "cannot map an executable page and a window\n");
        return 2;
    }
    memcpy(page, machine_block, block);
    unsigned char *const in = page, *const out = page + sizeof(State),
                         *const slot = page + machine_layout[2],
                         *const after = page + machine_layout[3];
    void (*entry)(void);
    const unsigned char* entry_address = page + machine_layout[1];
    memcpy(&entry, &entry_address, sizeof entry);
    const uint64_t addresses[2] = {(uint64_t)(uintptr_t)after, (uint64_t)(uintptr_t)window};
    fwrite(addresses, sizeof addresses, 1, stdout);
    fflush(stdout);

    static Record record;
    unsigned char code[16];
    while (fread(code, sizeof code, 1, stdin) == 1 &&
           fread(&record, sizeof record, 1, stdin) == 1) {
        memcpy(in, &record.state, sizeof(State));
        memset(slot, SLOT_FILL, (size_t)(after - slot));
#if defined(__aarch64__)
        memcpy(slot, code, 4);
        for (int i = 1; i < 4; ++i) {
            memcpy(slot + 4 * i, "\x1f\x20\x03\xd5", 4); /* nop */
        }
#else
        memcpy(slot, code, sizeof code);
#endif
        __builtin___clear_cache((char*)page, (char*)page + block);
        memcpy(window, record.window, WINDOW_SIZE);
        entry();
        memcpy(&record.state, out, sizeof(State));
        memcpy(record.window, window, WINDOW_SIZE);
        if (fwrite(&record, sizeof record, 1, stdout) != 1) {
            return 2;
        }
    }
    fflush(stdout);
    return 0;
}
