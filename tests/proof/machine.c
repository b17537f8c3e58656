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
    VEC_LOAD(0) VEC_LOAD(1) VEC_LOAD(2) VEC_LOAD(3) VEC_LOAD(4) VEC_LOAD(5) VEC_LOAD(6) VEC_LOAD(7)
    VEC_LOAD(8) VEC_LOAD(9) VEC_LOAD(10) VEC_LOAD(11) VEC_LOAD(12) VEC_LOAD(13) VEC_LOAD(14)
    VEC_LOAD(15)
    "pushq in_state+256(%rip)\n"
    "popfq\n"
    GPR_LOAD(0, rax) GPR_LOAD(1, rcx) GPR_LOAD(2, rdx) GPR_LOAD(3, rbx) GPR_LOAD(5, rbp)
    GPR_LOAD(6, rsi) GPR_LOAD(7, rdi) GPR_LOAD(8, r8) GPR_LOAD(9, r9) GPR_LOAD(10, r10)
    GPR_LOAD(11, r11) GPR_LOAD(12, r12) GPR_LOAD(13, r13) GPR_LOAD(14, r14) GPR_LOAD(15, r15)
    GPR_LOAD(4, rsp)
    "machine_slot:\n"
    ".fill 16, 1, 0x90\n"
    "machine_after:\n"
    GPR_STORE(0, rax) GPR_STORE(1, rcx) GPR_STORE(2, rdx) GPR_STORE(3, rbx) GPR_STORE(4, rsp)
    GPR_STORE(5, rbp) GPR_STORE(6, rsi) GPR_STORE(7, rdi) GPR_STORE(8, r8) GPR_STORE(9, r9)
    GPR_STORE(10, r10) GPR_STORE(11, r11) GPR_STORE(12, r12) GPR_STORE(13, r13) GPR_STORE(14, r14)
    GPR_STORE(15, r15)
    "mov host_rsp(%rip), %rsp\n"
    "pushfq\n"
    "popq out_state+256(%rip)\n"
    VEC_STORE(0) VEC_STORE(1) VEC_STORE(2) VEC_STORE(3) VEC_STORE(4) VEC_STORE(5) VEC_STORE(6)
    VEC_STORE(7) VEC_STORE(8) VEC_STORE(9) VEC_STORE(10) VEC_STORE(11) VEC_STORE(12) VEC_STORE(13)
    VEC_STORE(14) VEC_STORE(15)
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
__asm__(
    BLOCK_STATES
    "host: .space 16\n"
    ".balign 64\n"
    "machine_entry:\n"
    "stp x29, x30, [sp, #-160]!\n"
    "stp x19, x20, [sp, #16]\n"
    "stp x21, x22, [sp, #32]\n"
    "stp x23, x24, [sp, #48]\n"
    "stp x25, x26, [sp, #64]\n"
    "stp x27, x28, [sp, #80]\n"
    "stp d8, d9, [sp, #96]\n"
    "stp d10, d11, [sp, #112]\n"
    "stp d12, d13, [sp, #128]\n"
    "stp d14, d15, [sp, #144]\n"
    "adr x0, host\n"
    "mov x1, sp\n"
    "str x1, [x0]\n"
    "mrs x1, tpidr_el0\n"
    "str x1, [x0, #8]\n"
    "adr x0, in_state+272\n"
    PAIR_LOAD(q0, q1, 0) PAIR_LOAD(q2, q3, 32) PAIR_LOAD(q4, q5, 64) PAIR_LOAD(q6, q7, 96)
    PAIR_LOAD(q8, q9, 128) PAIR_LOAD(q10, q11, 160) PAIR_LOAD(q12, q13, 192)
    PAIR_LOAD(q14, q15, 224) PAIR_LOAD(q16, q17, 256) PAIR_LOAD(q18, q19, 288)
    PAIR_LOAD(q20, q21, 320) PAIR_LOAD(q22, q23, 352) PAIR_LOAD(q24, q25, 384)
    PAIR_LOAD(q26, q27, 416) PAIR_LOAD(q28, q29, 448) PAIR_LOAD(q30, q31, 480)
    "adr x0, in_state\n"
    "ldr x1, [x0, #256]\n"
    "msr nzcv, x1\n"
    "ldr x1, [x0, #248]\n"
    "mov sp, x1\n"
    PAIR_LOAD(x2, x3, 16) PAIR_LOAD(x4, x5, 32) PAIR_LOAD(x6, x7, 48) PAIR_LOAD(x8, x9, 64)
    PAIR_LOAD(x10, x11, 80) PAIR_LOAD(x12, x13, 96) PAIR_LOAD(x14, x15, 112)
    PAIR_LOAD(x16, x17, 128) PAIR_LOAD(x18, x19, 144) PAIR_LOAD(x20, x21, 160)
    PAIR_LOAD(x22, x23, 176) PAIR_LOAD(x24, x25, 192) PAIR_LOAD(x26, x27, 208)
    PAIR_LOAD(x28, x29, 224)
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
    PAIR_STORE(x2, x3, 16) PAIR_STORE(x4, x5, 32) PAIR_STORE(x6, x7, 48) PAIR_STORE(x8, x9, 64)
    PAIR_STORE(x10, x11, 80) PAIR_STORE(x12, x13, 96) PAIR_STORE(x14, x15, 112)
    PAIR_STORE(x16, x17, 128) PAIR_STORE(x18, x19, 144) PAIR_STORE(x20, x21, 160)
    PAIR_STORE(x22, x23, 176) PAIR_STORE(x24, x25, 192) PAIR_STORE(x26, x27, 208)
    PAIR_STORE(x28, x29, 224)
    "str x30, [x0, #240]\n"
    "mov x1, sp\n"
    "str x1, [x0, #248]\n"
    "mrs x1, tpidr_el0\n"
    "str x1, [x0]\n"
    "mrs x1, nzcv\n"
    "str x1, [x0, #256]\n"
    "adr x0, out_state+272\n"
    PAIR_STORE(q0, q1, 0) PAIR_STORE(q2, q3, 32) PAIR_STORE(q4, q5, 64) PAIR_STORE(q6, q7, 96)
    PAIR_STORE(q8, q9, 128) PAIR_STORE(q10, q11, 160) PAIR_STORE(q12, q13, 192)
    PAIR_STORE(q14, q15, 224) PAIR_STORE(q16, q17, 256) PAIR_STORE(q18, q19, 288)
    PAIR_STORE(q20, q21, 320) PAIR_STORE(q22, q23, 352) PAIR_STORE(q24, q25, 384)
    PAIR_STORE(q26, q27, 416) PAIR_STORE(q28, q29, 448) PAIR_STORE(q30, q31, 480)
    "adr x0, host\n"
    "ldr x1, [x0, #8]\n"
    "msr tpidr_el0, x1\n"
    "ldr x1, [x0]\n"
    "mov sp, x1\n"
    "ldp x19, x20, [sp, #16]\n"
    "ldp x21, x22, [sp, #32]\n"
    "ldp x23, x24, [sp, #48]\n"
    "ldp x25, x26, [sp, #64]\n"
    "ldp x27, x28, [sp, #80]\n"
    "ldp d8, d9, [sp, #96]\n"
    "ldp d10, d11, [sp, #112]\n"
    "ldp d12, d13, [sp, #128]\n"
    "ldp d14, d15, [sp, #144]\n"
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
