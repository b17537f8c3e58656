// SPDX-License-Identifier: MIT
//
// vintrel: Gregorian date validity and inclusive range membership.
//
// Everything here is a pure function of its arguments. The library has no data of its own (no
// globals, tables or strings: the constants below are instruction immediates), allocates nothing
// and registers nothing to run at load or unload.
//
// The code is written not to branch on the data. Callers check dates in bulk, where answers go
// either way, and one mispredicted branch costs more than all of these instructions together, so
// every test yields 0 or 1 and the results are combined with & and |. Compilers for x86-64,
// AArch64 and WebAssembly keep it branch-free (the binary checks read x86-64's and AArch64's
// code, the proof's WebAssembly translator refuses any branch); for 32-bit x86, which has no
// 64-bit registers, GCC selects some 64-bit values with branches.
//
// The file reads in the order of what ships: the calendar core, the forms of vintrel, the two
// exports, the loops over columns of dates that the language packages compile in
// (VINTREL_COLUMNS), the Windows entry hook; and last, what proves it all at compile time.

#include "vintrel.h"

#include <stddef.h>
#include <stdint.h>

// The form of vintrel, VINTREL_FORM: chosen once, here, at compile time, from the instruction set
// the compiler targets; the library never looks at the CPU it runs on.
//   VINTREL_FORM_SSE4    sse4_in_range: x86-64 built for x86-64-v2 or later (-march=x86-64-v2,
//                        -march=native on such a CPU; MSVC /arch:AVX): SSSE3's byte shuffle,
//                        SSE4.1's multiply and SSE4.2's 64-bit compare, in SSE or VEX encodings.
//   VINTREL_FORM_NEON    neon_in_range: AArch64, whose baseline Advanced SIMD has all it needs.
//   VINTREL_FORM_SCALAR  scalar_in_range: everything else (the x86-64 baseline, i686,
//                        WebAssembly, other CPUs). SSE2 has neither the byte shuffle nor the
//                        multiply nor the 64-bit compare, and a lane form built from what it has
//                        was slower than the scalar form.
// A build may set VINTREL_FORM itself: -DVINTREL_FORM=VINTREL_FORM_SCALAR keeps the scalar form
// anywhere. The scalar form, the reference, is compiled in every build, so that a program that
// includes this file can set a lane form against it. is_valid_date has one form in the shipped
// builds: the scalar.
//   VINTREL_FORM_COLUMN  both functions in the column form, the 32-bit rules that the language
//                        packages run over columns of dates (see VINTREL_COLUMNS). No shipped
//                        library has it; the proof and the tests build it to hold it to the rules.
#define VINTREL_FORM_SCALAR 0
#define VINTREL_FORM_SSE4 1
#define VINTREL_FORM_NEON 2
#define VINTREL_FORM_COLUMN 3
#if !defined(VINTREL_FORM)
#    if (defined(__x86_64__) || defined(_M_X64)) && (defined(__SSE4_2__) || defined(__AVX__))
#        define VINTREL_FORM VINTREL_FORM_SSE4
#    elif defined(__aarch64__) || defined(_M_ARM64)
#        define VINTREL_FORM VINTREL_FORM_NEON
#    else
#        define VINTREL_FORM VINTREL_FORM_SCALAR
#    endif
#endif
#if VINTREL_FORM == VINTREL_FORM_SSE4
#    include <immintrin.h>
#elif VINTREL_FORM == VINTREL_FORM_NEON
#    include <arm_neon.h>
#elif VINTREL_FORM != VINTREL_FORM_SCALAR && VINTREL_FORM != VINTREL_FORM_COLUMN
#    error "VINTREL_FORM must be VINTREL_FORM_SCALAR, _SSE4, _NEON or _COLUMN"
#endif

#if defined(_WIN32)
#    define WIN32_LEAN_AND_MEAN
#    include <windows.h>
#endif

namespace {

// Leap years of the proleptic Gregorian calendar.
//
// 400 = 16 * 25, so the rule (divisible by 4 and not by 100, or divisible by 400) reads: a year
// that 25 divides is leap when 16 divides it too, and any other year when 4 divides it, which is
// when 16 divides four times it. So one test, "16 divides the probe", serves both cases, with the
// probe the year itself or four times it. In 32-bit arithmetic 4y mod 16 is 4 * (y mod 4), so the
// probe's low four bits are 0 exactly in a leap year.
//
// Divisibility by 25 of y in [0, 2^32): inv = 0xC28F5C29 is the inverse of 25 mod 2^32, so the
// multiples 25k of that range, k from 0 to c = floor((2^32 - 1) / 25) = 171798691, multiply to
// y * inv = k mod 2^32. Multiplying by inv permutes the 2^32 residues, so no other y lands on one
// of those c + 1 values: 25 divides y exactly when y * inv, mod 2^32, is at most c.
constexpr uint32_t kInverse25 = 0xC28F5C29u;
constexpr uint32_t kLastMultipleOf25 = 171798691u; // c, floor((2^32 - 1) / 25)

constexpr uint32_t leap_probe(uint32_t y) {
    const bool by_25 = y * kInverse25 <= kLastMultipleOf25;
    return by_25 ? y : 4u * y;
}

// Month lengths as 5-bit fields of one 64-bit word, month m at bit 5m, read with an arithmetic
// right shift. Bits 0 to 4 are zero, so month 0 has length 0; the callers reject every other month
// number outside 1 to 12 (see months_sign). December's field starts at bit 60 and has only four
// bits in the word; its fifth is the sign, which an arithmetic shift repeats, and that is a one, as
// bit 4 is in every length (all are 28 to 31).
constexpr uint64_t kCommonLengths = 31ull << 5 | 28ull << 10 | 31ull << 15 | 30ull << 20 |
                                    31ull << 25 | 30ull << 30 | 31ull << 35 | 31ull << 40 |
                                    30ull << 45 | 31ull << 50 | 30ull << 55 | 31ull << 60;

// 5 * month, with the month read as unsigned: 0 for month 0, 5 to 60 for months 1 to 12, and 65
// or more for any other, a negative month included (it reads as 2^31 or more). Below 2^35.
constexpr uint64_t five_months(int month) {
    return 5 * static_cast<uint64_t>(static_cast<uint32_t>(month));
}

// An answer held in a word's top bit, returned as exactly 0 or 1 in the whole result register, so
// that even a caller that reads a 4-byte BOOL or int sees the right value.
constexpr bool top_bit(uint64_t word) {
    return static_cast<uint32_t>(word >> 63) != 0;
}

// A month is one of 1 to 12, or 0, exactly when five_months is below 64, and so exactly when
// five_months - 64 is negative (five_months is below 2^35). ORed five_months of several dates pass
// exactly when each does, so one test serves all of them. Month 0 passes and shifts by 0, to
// length 0.
constexpr uint64_t months_sign(uint64_t month5s) {
    return month5s - 64;
}

// The month lengths of a year with the given leap probe: a leap year adds one to February's field
// (bit 10). The probe's low four bits are 0 in a leap year and 1 to 15 otherwise, so the probe's
// low bits minus one, as a 64-bit number, have every bit set (bit 10 included) in a leap year and
// none above bit 3 otherwise. Written as a sum, the choice costs no second 64-bit constant.
constexpr uint64_t lengths_in(uint32_t probe) {
    return kCommonLengths + ((static_cast<uint64_t>(probe & 15u) - 1) & (1ull << 10));
}

// The length of the month whose five_months is given, for a month in the word (see above): 0 for
// month 0. Other months shift by the low six bits of five_months and read some field, which the
// callers' month test discards.
constexpr uint64_t month_length(uint64_t month5, uint32_t probe) {
    return static_cast<uint64_t>(static_cast<int64_t>(lengths_in(probe)) >> (month5 & 63)) & 31u;
}

// The exported functions work on each date as three 64-bit words.
//
// For a month in the word (0 to 12), day_ok has its top bit set exactly when day and month name a
// day of that month in that year (the month's and the year's own ranges are left to the callers):
// the day counted from 0 in 32-bit unsigned arithmetic lies in [0, 2^32), where a day of 0 or below
// wraps to 2^31 - 1 or more, and that index minus the month's length (0 for month 0) is negative,
// as a 64-bit number, exactly when the index is below the length. The leap probe is that of the
// year read unsigned, exact for years 0 and up; for a year below 0 day_ok may be wrong, and the
// callers' year test rejects the date. month5 is five_months, for the callers' month test.
//
// key orders valid dates as compare_dates does: year * 2^9 + 8 * five_months (40 * month) + day
// index. Month steps of 40 exceed any day index (0 to 30), and December's highest, 480 + 30, stays
// below 2^9, so neither the day nor the month reaches the next field. A valid year (1 and up) keeps
// the key at 2^9 + 40 or more; a year of 0 or below puts it at 510 or less. Any fields give a key
// within +-2^41, so keys, their sums and their differences never overflow. Only valid dates' keys
// are compared, so the key need not wait for the month test.
struct Checked {
    uint64_t day_ok;
    int64_t key;
    uint64_t month5;
};

constexpr int64_t kFirstYearKey = 552; // the key of 1 January of year 1, the lowest valid date's

constexpr Checked check(Date d) {
    const uint64_t month5 = five_months(d.month);
    const uint64_t day_index = static_cast<uint32_t>(d.day) - 1u;
    const int64_t key =
        static_cast<int64_t>(d.year) * 512 + static_cast<int64_t>(8 * month5 + day_index);
    const uint32_t probe = leap_probe(static_cast<uint32_t>(d.year));
    return {day_index - month_length(month5, probe), key, month5};
}

// vintrel's order and exchange, decided on keys before comparing: the other end is end when
// exchange is allowed and start when not; when that other is below start, low is the other and
// high is start, and otherwise low is start and high is end. With exchange, low and high are the
// bounds in order; without it, low is start and high is end, so a reversed range is empty. The
// other end is picked with a mask, not a conditional, which compilers turn into a branch around
// the whole exchange.
struct Bounds {
    int64_t low, high;
};

constexpr Bounds order_bounds(int64_t start, int64_t end, bool allow_swap) {
    const uint64_t pick_end = 0 - static_cast<uint64_t>(allow_swap); // all ones, or zero
    const int64_t other = static_cast<int64_t>(
        static_cast<uint64_t>(start) ^
        ((static_cast<uint64_t>(start) ^ static_cast<uint64_t>(end)) & pick_end));
    const bool exchanged = other < start;
    return {exchanged ? other : start, exchanged ? start : end};
}

// The scalar form: each date's day test, and one month test for all three, gathered date by date
// (written as one expression after the three checks, g++ 12 keeps more values live and spends
// three more instructions a call), then the order by keys.
[[maybe_unused]] inline bool scalar_in_range(Date start, Date end, Date target,
                                             uint8_t allow_swap) {
    const Checked s = check(start);
    uint64_t ok = s.day_ok;
    uint64_t months = s.month5;
    const Checked e = check(end);
    ok &= e.day_ok;
    months |= e.month5;
    const Checked t = check(target);
    ok &= t.day_ok;
    months |= t.month5;
    ok &= months_sign(months);
    const Bounds b = order_bounds(s.key, e.key, allow_swap != 0);

    // The top bit of each term is set exactly when the target is before low, after high, or low's
    // year is below 1. With the target inside, high's and the target's years are at least low's,
    // so a true answer has every year at 1 or more, and every leap probe exact.
    const uint64_t outside = static_cast<uint64_t>(t.key - b.low) |
                             static_cast<uint64_t>(b.high - t.key) |
                             static_cast<uint64_t>(b.low - kFirstYearKey);
    return top_bit(ok & ~outside);
}

// An empty asm makes a value opaque to the optimiser. In the lane forms a constant is then built
// in a register from instruction immediates, not loaded from a literal in memory: the library has
// no data. A vector passed through it cannot be rewritten into a comparison with a constant vector.
template <typename T>
inline T opaque(T value) {
#if defined(__GNUC__)
    __asm__("" : "+r"(value));
#endif
    return value;
}

// is_valid_date, in the shipped forms. The year is at least 1 exactly when year - 1 is not
// negative.
[[maybe_unused]] inline bool date_is_valid(Date date) {
    const Checked c = check(date);
    return top_bit(c.day_ok & months_sign(c.month5) &
                   ~static_cast<uint64_t>(static_cast<int64_t>(date.year) - 1));
}

#if VINTREL_FORM == VINTREL_FORM_SSE4 || VINTREL_FORM == VINTREL_FORM_NEON
// vintrel's lane form: the three dates side by side, end, start and target, the target twice so
// that every lane holds a date and every lane's answer counts. It asks what the scalar form asks,
// of all three at once, in three widths.
//
// Days and months as bytes. Each field narrows from 32 to 8 bits with saturation (to 16 bits,
// signed, then to 8, unsigned), which is clamping to [0, 255]: a valid day (1 to 31) or month (1 to
// 12) keeps its value, and any other lands on 0, 255 or another number outside its range, so the
// bytes are valid exactly when the fields are. Each date is then one 16-bit lane, day in the low
// byte and month in the high byte.
//
// The byte test: day - 1 and month - 1, wrapping (0 becomes 255), against one bound each, day - 1
// at most the month's length less one, and month - 1 at most 11; a saturating subtraction is
// non-zero exactly where a byte is above its bound. Both bounds come from one byte shuffle of a
// 16-byte table, indexed per lane by the month in the low byte and 0 in the high byte, so table[0]
// holds 11, the months' bound, and table[m] holds the length less one of month m of a common year.
//
// Leap years index the table by 15 - m (m ^ 15) instead. Months m and 15 - m have equal lengths
// for m = 3 to 12 (March and December 31, April and November 30, May and October 31, June and
// September 30, July and August 31), so those slots serve both years; January and February of a
// leap year land on slots 14 and 13, which no month of a common year reads, and hold 31 and 29.
// Months 13 to 255 read some slot, or none, and fail the month bound whatever the day bound is.
//
// Years in 32-bit lanes. A year below 1 fails a signed compare with 0. The leap rule is
// leap_probe's: for 0 <= y < 2^31, 25 divides y exactly when y * inv mod 2^32, shifted right by
// 27, is 0, for the multiples 25k of that range have k < 2^31 / 25 < 2^27 and every other y lands
// above c >= 2^27 (see leap_probe). The probe y or 4y has its low four bits 0 exactly
// in a leap year, and those are the top four bits of y << 28 or of y << 30: a lane of the one the
// multiply picks is 0 exactly in a leap year. A year below 0 may get either answer; its lane fails
// anyway.
//
// The order compares 64-bit keys, year * 2^32 + (month * 2^8 + day) from the bytes, as signed
// numbers: by year, then month, then day, for valid dates. Against the target, the bounds in their
// two orders give four comparisons at once, later = (end > target, start > target) and earlier =
// (target > start, target > end), so that each 64-bit lane of later | earlier says one range misses
// the target: lane 0 [end, start], lane 1 [start, end]. The answer is true when every lane of the
// byte and year tests passes and the target lies in [start, end], or in [end, start] with exchange
// allowed. For valid dates this is vintrel's rule: with start <= end, [end, start] holds at most
// start itself, which [start, end] holds too; with start > end, [start, end] is empty and [end,
// start] is the exchanged range. Both lanes meet in one small sum in a general register (see the
// end of each form).
namespace lanes {

constexpr uint64_t kBoundsLow = 0x1E1D1E1D1E1B1E0Bull;  // slots 7 to 0: 30 29 30 29 30 27 30 11
constexpr uint64_t kBoundsHigh = 0x001E1C1E1D1E1D1Eull; // slots 15 to 8: 0 30 28 30 29 30 29 30

// A day and month as the caller's first register holds them: day low, month high.
inline uint64_t day_month(Date d) {
    return static_cast<uint32_t>(d.day) | static_cast<uint64_t>(static_cast<uint32_t>(d.month))
                                              << 32;
}

#    if VINTREL_FORM == VINTREL_FORM_SSE4
using Vector = __m128i;
#        define VINTREL_VECTOR_REGISTER "+x"
#    else
using Vector = uint32x4_t;
#        define VINTREL_VECTOR_REGISTER "+w"
#    endif

inline Vector opaque_vector(Vector value) {
#    if defined(__GNUC__)
    __asm__("" : VINTREL_VECTOR_REGISTER(value));
#    endif
    return value;
}

#    if VINTREL_FORM == VINTREL_FORM_SSE4
// Two 32-bit numbers as one 64-bit word, low first: the years are paired in general registers, so
// that each pair takes one move into the vector unit, whose moves from general registers are few.
inline long long pair(int32_t low, int32_t high) {
    return static_cast<long long>(static_cast<uint32_t>(low) |
                                  static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32);
}

inline bool sse4_in_range(Date start, Date end, Date target, uint8_t allow_swap) {
    // Lanes: end, start, target, target.
    const __m128i end_start =
        _mm_insert_epi64(_mm_cvtsi64_si128(static_cast<long long>(day_month(end))),
                         static_cast<long long>(day_month(start)), 1);
    const __m128i targets =
        _mm_shuffle_epi32(_mm_cvtsi64_si128(static_cast<long long>(day_month(target))), 0x44);
    const __m128i words = _mm_packs_epi32(end_start, targets);
    const __m128i fields = _mm_packus_epi16(words, words); // (day, month) bytes: e s t t e s t t
    const __m128i years = _mm_insert_epi64(_mm_cvtsi64_si128(pair(end.year, start.year)),
                                           pair(target.year, target.year), 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_cmpeq_epi32(zero, zero);

    // Leap years: a lane of common is 0 exactly in a leap year.
    const __m128i product = _mm_mullo_epi32(
        years, _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(opaque(kInverse25))), 0));
    const __m128i by_25 = _mm_cmpeq_epi32(opaque_vector(_mm_srli_epi32(product, 27)), zero);
    // Both shifts stay opaque: clang for AVX2 would otherwise turn the blend of two shifts into
    // one variable shift by a blend of two constant vectors, loaded from a literal in memory.
    const __m128i common = _mm_blendv_epi8(opaque_vector(_mm_slli_epi32(years, 30)),
                                           opaque_vector(_mm_slli_epi32(years, 28)), by_25);
    const __m128i leap = _mm_cmpeq_epi32(common, zero);
    const __m128i flip = _mm_srli_epi16(_mm_packs_epi32(leap, leap), 12); // 15 in a leap lane

    // The byte test: non-zero bytes where a day or month is above its bound.
    const __m128i table =
        _mm_insert_epi64(_mm_cvtsi64_si128(static_cast<long long>(opaque(kBoundsLow))),
                         static_cast<long long>(opaque(kBoundsHigh)), 1);
    const __m128i index = _mm_xor_si128(_mm_srli_epi16(fields, 8), flip);
    const __m128i above = _mm_subs_epu8(_mm_add_epi8(fields, ones), _mm_shuffle_epi8(table, index));
    const __m128i pass = _mm_andnot_si128(above, _mm_cmpgt_epi32(years, zero));
    const uint32_t valid = static_cast<uint32_t>(_mm_testc_si128(pass, ones)); // every bit set

    // The order: keys (month * 2^8 + day, year) in 64-bit lanes, end and start, then the target.
    const __m128i day_keys = _mm_cvtepu16_epi32(fields);
    const __m128i bounds = _mm_unpacklo_epi32(day_keys, years);
    const __m128i target_key = _mm_unpackhi_epi32(day_keys, years);
    const __m128i later = _mm_cmpgt_epi64(bounds, target_key); // end > target, start > target
    const __m128i earlier = _mm_cmpgt_epi64(target_key, _mm_shuffle_epi32(bounds, 0x4E));
    // Bit 0: outside [end, start]; bit 1: outside [start, end].
    const uint32_t outside =
        static_cast<uint32_t>(_mm_movemask_pd(_mm_castsi128_pd(_mm_or_si128(later, earlier))));

    // True when valid and bit 1 is clear, or bit 0 is clear and exchange allowed: with refused 0
    // or 1, exactly when valid is 1 and outside + refused is at most 2. Then outside + refused - 3
    // is negative, and the top bit of it, kept by an all-ones mask when valid, is the answer, 0
    // or 1 in the whole result register.
    const uint32_t refused = allow_swap == 0;
    return ((outside + refused - 3) & (0u - valid)) >> 31 != 0;
}
#    else
inline bool neon_in_range(Date start, Date end, Date target, uint8_t allow_swap) {
    // Lanes: end, start, target, target.
    const int32x4_t end_start = vreinterpretq_s32_u64(
        vcombine_u64(vcreate_u64(day_month(end)), vcreate_u64(day_month(start))));
    const int32x4_t targets = vreinterpretq_s32_u64(vdupq_n_u64(day_month(target)));
    const int16x8_t words = vqmovn_high_s32(vqmovn_s32(end_start), targets);
    const uint8x16_t fields = vqmovun_high_s16(vqmovun_s16(words), words); // e s t t e s t t
    const int32x4_t years =
        vcombine_s32(vset_lane_s32(start.year, vdup_n_s32(end.year), 1), vdup_n_s32(target.year));
    const uint32x4_t y = vreinterpretq_u32_s32(years);

    // Leap years: a lane of common is 0 exactly in a leap year.
    const uint32x4_t product = vmulq_u32(y, vdupq_n_u32(opaque(kInverse25)));
    const uint32x4_t by_25 = vceqzq_u32(opaque_vector(vshrq_n_u32(product, 27)));
    const uint32x4_t common = vbslq_u32(by_25, vshlq_n_u32(y, 28), vshlq_n_u32(y, 30));
    const uint16x4_t leap = vmovn_u32(vceqzq_u32(common));
    const uint8x16_t flip = vreinterpretq_u8_u16(vshrq_n_u16(vcombine_u16(leap, leap), 12));

    // The byte test: non-zero bytes where a day or month is above its bound. The table lookup
    // gives 0 for an index of 16 or more, where the x86 shuffle reads bit 7: a month byte of 16 or
    // more fails the month bound either way.
    const uint8x16_t table =
        vcombine_u8(vcreate_u8(opaque(kBoundsLow)), vcreate_u8(opaque(kBoundsHigh)));
    const uint16x8_t pairs = vreinterpretq_u16_u8(fields);
    const uint8x16_t index = veorq_u8(vreinterpretq_u8_u16(vshrq_n_u16(pairs, 8)), flip);
    const uint8x16_t above = vqsubq_u8(vsubq_u8(fields, vdupq_n_u8(1)), vqtbl1q_u8(table, index));
    const uint32x4_t pass = vbicq_u32(vcgtzq_s32(years), vreinterpretq_u32_u8(above));
    const uint32_t valid = vminvq_u32(pass) == 0xFFFFFFFFu; // every bit set

    // The order: keys (month * 2^8 + day, year) in 64-bit lanes, end and start, then the target.
    const uint32x4_t day_keys = vmovl_u16(vget_low_u16(pairs));
    const int64x2_t bounds = vreinterpretq_s64_u32(vzip1q_u32(day_keys, y));
    const int64x2_t target_key = vreinterpretq_s64_u32(vzip2q_u32(day_keys, y));
    const uint64x2_t later = vcgtq_s64(bounds, target_key); // end > target, start > target
    const uint64x2_t earlier = vcgtq_s64(target_key, vextq_s64(bounds, bounds, 1));
    // Bit 0: outside [end, start]; bit 1: outside [start, end].
    const uint64x2_t either = vorrq_u64(later, earlier);
    const uint32_t outside = static_cast<uint32_t>((opaque(vgetq_lane_u64(either, 0)) & 1) |
                                                   (opaque(vgetq_lane_u64(either, 1)) & 2));

    // As in the SSE4 form.
    const uint32_t refused = allow_swap == 0;
    return ((outside + refused - 3) & (0u - valid)) >> 31 != 0;
}
#    endif

} // namespace lanes
#endif

// The column form: the rules in 32-bit arithmetic only, one date's answer from compares, ands and
// one multiply, so that a compiler can run them over many dates side by side in vector lanes of
// 32 bits (eight to a register with AVX2, four with SSE, Advanced SIMD and WebAssembly's SIMD).
// The language packages' loops over columns of dates (below, VINTREL_COLUMNS) are this form; a
// build may also make it the form of both exports (VINTREL_FORM_COLUMN), so that the proof reads
// it for every input and the tests hold it to the scalar form.
namespace column {

// The leap rule as leap_probe states it: a year that 25 divides is leap when 16 divides it,
// any other when 4 does. Exact for years read unsigned, 0 to 2^32 - 1.
// Written with masks rather than choices, which compilers turn into branches one date at a time.
inline uint32_t is_leap(uint32_t year) {
    const uint32_t by_25 = year * kInverse25 <= kLastMultipleOf25;
    return (year & (3u | ((0u - by_25) & 12u))) == 0;
}

// The month lengths: of the months but February, m has 31 days exactly when m + m / 8 is odd (1,
// 3, 5, 7, then 8, 10, 12), else 30; February, for which that gives 30, has 2 less, 1 back in a
// leap year. Any other month number gets some length, which valid() discards with its month test.
inline uint32_t month_length(uint32_t month, uint32_t year) {
    const uint32_t february = month == 2;
    return 30 + ((month ^ (month >> 3)) & 1) - 2 * february + (february & is_leap(year));
}

// 1 when the date exists, else 0: month 1 to 12, day 1 to the month's length, year at least 1.
// Fields are read unsigned where a value below 1 must wrap above the bound it is tested against.
inline uint32_t valid(int32_t day, int32_t month, int32_t year) {
    const uint32_t m = static_cast<uint32_t>(month);
    const uint32_t length = month_length(m, static_cast<uint32_t>(year));
    return (m - 1 < 12) & (static_cast<uint32_t>(day) - 1 < length) & (year > 0);
}

// 1 when date a is not after date b, for valid dates: by year, then by month and day as one
// number, month * 32 + day, which orders every valid month and day of a year.
inline uint32_t not_after(int32_t a_day, int32_t a_month, int32_t a_year, int32_t b_day,
                          int32_t b_month, int32_t b_year) {
    const uint32_t a = static_cast<uint32_t>(a_month) << 5 | static_cast<uint32_t>(a_day);
    const uint32_t b = static_cast<uint32_t>(b_month) << 5 | static_cast<uint32_t>(b_day);
    return (a_year < b_year) | ((a_year == b_year) & (a <= b));
}

// vintrel's answer, 1 or 0, with swap 1 or 0: the target lies in [start, end], or in [end, start]
// when exchange is allowed. As in the lane form, for valid dates this is the rule: with start <=
// end, [end, start] holds at most start itself; with start > end, [start, end] is empty and
// [end, start] is the exchanged range.
[[maybe_unused]] inline uint32_t in_range(int32_t s_day, int32_t s_month, int32_t s_year,
                                          int32_t e_day, int32_t e_month, int32_t e_year,
                                          int32_t t_day, int32_t t_month, int32_t t_year,
                                          uint32_t swap) {
    const uint32_t all_valid = valid(s_day, s_month, s_year) & valid(e_day, e_month, e_year) &
                               valid(t_day, t_month, t_year);
    const uint32_t forward = not_after(s_day, s_month, s_year, t_day, t_month, t_year) &
                             not_after(t_day, t_month, t_year, e_day, e_month, e_year);
    const uint32_t backward = not_after(e_day, e_month, e_year, t_day, t_month, t_year) &
                              not_after(t_day, t_month, t_year, s_day, s_month, s_year);
    return all_valid & (forward | (swap & backward));
}

// An answer of the column form as an export of the library returns it, 0 or 1 in the whole
// result register: opaque, so that the compiler cannot see that it is 0 or 1 and leave bits of
// its own above the byte.
[[maybe_unused]] inline bool exported(uint32_t answer) {
    return top_bit(0 - static_cast<uint64_t>(opaque(answer)));
}

} // namespace column

// The form this build compiles.
inline bool in_range(Date start, Date end, Date target, uint8_t allow_swap) {
#if VINTREL_FORM == VINTREL_FORM_SSE4
    return lanes::sse4_in_range(start, end, target, allow_swap);
#elif VINTREL_FORM == VINTREL_FORM_NEON
    return lanes::neon_in_range(start, end, target, allow_swap);
#elif VINTREL_FORM == VINTREL_FORM_COLUMN
    return column::exported(column::in_range(start.day, start.month, start.year, end.day, end.month,
                                             end.year, target.day, target.month, target.year,
                                             allow_swap != 0));
#else
    return scalar_in_range(start, end, target, allow_swap);
#endif
}

} // namespace

extern "C" {

VINTREL_API bool VINTREL_CALL is_valid_date(Date date) VINTREL_NOEXCEPT {
#if VINTREL_FORM == VINTREL_FORM_COLUMN
    return column::exported(column::valid(date.day, date.month, date.year));
#else
    return date_is_valid(date);
#endif
}

VINTREL_API bool VINTREL_CALL vintrel(Date start, Date end, Date target,
                                      uint8_t allow_swap) VINTREL_NOEXCEPT {
#if defined(__wasm__)
    // The flag arrives as a whole i32, whose bits above the byte clang takes to be zero, as the
    // C ABI has a caller leave them; a JavaScript caller may pass anything there. Hidden from
    // the optimiser, the i32 is cut to its low byte here, so that nothing beyond it is read.
    uint32_t flag = allow_swap;
    __asm__("" : "+r"(flag));
    allow_swap = static_cast<uint8_t>(flag);
#endif
    return in_range(start, end, target, allow_swap);
}

} // extern "C"

#if defined(VINTREL_COLUMNS)
#    if !defined(__GNUC__)
#        include <string.h>
#    endif
#    if defined(__wasm_simd128__)
#        include <wasm_simd128.h>
#    endif
// Columns of dates, many rows in one call: the language packages compile this file with
// VINTREL_COLUMNS into themselves (the Python extension, the npm package's WebAssembly module);
// the library never has these functions, and exports its two and nothing else. The functions and
// how a caller describes its dates are declared in vintrel_columns.h, which the packages include.
//
// Int32 columns and int32 rows of three are read where they lie; any other layout or type is
// copied, a block of rows at a time, into int32 columns on the stack. The column form runs over
// them in loops that the compiler runs in vector lanes. On x86-64 with GCC and glibc the loops are
// compiled for the x86-64 baseline, x86-64-v2 and x86-64-v3, and the loader picks the best the CPU
// runs when the package loads (target_clones); elsewhere for what the build targets.
#    include "vintrel_columns.h"

namespace {
namespace columns {

// A build may set VINTREL_CLONES itself: defined empty, the loops have the one level the build
// targets, as the tests build them to run each level's loops on any CPU that has it.
#    if !defined(VINTREL_CLONES)
#        if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && \
            defined(__GLIBC__)
#            define VINTREL_CLONES                                                                 \
                __attribute__((target_clones("arch=x86-64-v3", "arch=x86-64-v2", "default")))
#        else
#            define VINTREL_CLONES
#        endif
#    endif

// Rows a block holds: the three dates' fields, 18 KiB, stay in the first-level cache.
constexpr size_t kBlock = 512;

// A value at any alignment. The builtin needs no C library, which the WebAssembly module has not.
template <typename T>
inline T load(const char* at) {
    T value;
#    if defined(__GNUC__)
    __builtin_memcpy(&value, at, sizeof value);
#    else
    memcpy(&value, at, sizeof value);
#    endif
    return value;
}

// A value as an int32 field: itself from 0 to INT32_MAX, else 0. No value below 1 is a valid day,
// month or year, so the date it is part of does not exist either way. A negative value reads as
// 2^63 or more.
template <typename T>
inline int32_t narrowed(T value) {
    return static_cast<uint64_t>(value) <= INT32_MAX ? static_cast<int32_t>(value) : 0;
}

template <typename T>
inline void copy_field(const vintrel_field& field, size_t first, size_t count, int32_t* out) {
    const char* at =
        static_cast<const char*>(field.first) + static_cast<ptrdiff_t>(first) * field.step;
    if (field.step == static_cast<ptrdiff_t>(sizeof(T))) {
        for (size_t i = 0; i < count; ++i) {
            out[i] = narrowed(load<T>(at + i * sizeof(T)));
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            out[i] = narrowed(load<T>(at + static_cast<ptrdiff_t>(i) * field.step));
        }
    }
}

// Rows first to first + count of a field as int32 values in out.
inline void copy_field(const vintrel_field& field, size_t first, size_t count, int32_t* out) {
    switch (field.kind) {
    case VINTREL_INT8:
        return copy_field<int8_t>(field, first, count, out);
    case VINTREL_INT16:
        return copy_field<int16_t>(field, first, count, out);
    case VINTREL_INT32:
        return copy_field<int32_t>(field, first, count, out);
    case VINTREL_INT64:
        return copy_field<int64_t>(field, first, count, out);
    case VINTREL_UINT8:
        return copy_field<uint8_t>(field, first, count, out);
    case VINTREL_UINT16:
        return copy_field<uint16_t>(field, first, count, out);
    case VINTREL_UINT32:
        return copy_field<uint32_t>(field, first, count, out);
    case VINTREL_UINT64:
        return copy_field<uint64_t>(field, first, count, out);
    default:
        for (size_t i = 0; i < count; ++i) {
            out[i] = 0; // no such type: dates that do not exist
        }
    }
}

// How the rule loops read a date's fields in row i of a block: one date for every row, three
// int32 columns, or int32 rows of three side by side, each layout read where it lies.
struct One {
    int32_t day, month, year;
    int32_t d(size_t) const { return day; }
    int32_t m(size_t) const { return month; }
    int32_t y(size_t) const { return year; }
};

struct Columns {
    const int32_t* day;
    const int32_t* month;
    const int32_t* year;
    int32_t d(size_t i) const { return day[i]; }
    int32_t m(size_t i) const { return month[i]; }
    int32_t y(size_t i) const { return year[i]; }
    Columns from(size_t first) const { return {day + first, month + first, year + first}; }
};

struct Rows {
    const int32_t* rows;
    int32_t d(size_t i) const { return rows[3 * i]; }
    int32_t m(size_t i) const { return rows[3 * i + 1]; }
    int32_t y(size_t i) const { return rows[3 * i + 2]; }
};

// Int32 rows read four at a time as three columns of four, where the vector unit has no loads
// that split interleaved fields (WebAssembly's SIMD): three loads and six lane shuffles per four
// rows. Without it clang reads such rows one value at a time. A build may set
// VINTREL_ROWS_IN_FOURS itself, as the tests do to run this path on any CPU.
#    if !defined(VINTREL_ROWS_IN_FOURS)
#        if defined(__wasm_simd128__)
#            define VINTREL_ROWS_IN_FOURS 1
#        else
#            define VINTREL_ROWS_IN_FOURS 0
#        endif
#    endif
#    if VINTREL_ROWS_IN_FOURS
struct Four {
    int32_t day[4], month[4], year[4];

    // a = d0 m0 y0 d1, b = m1 y1 d2 m2, c = y2 d3 m3 y3: each field's four values stand in four
    // different lanes, so two blends gather them (d0 d3 d2 d1, m1 m0 m3 m2, y2 y1 y0 y3) and one
    // shuffle within a vector orders them. Through the intrinsics' own vector type, clang keeps
    // the blends, and runs the rules on the columns in vector lanes. Elsewhere (the tests' builds
    // of this path), the same values copied one at a time.
    explicit Four(const int32_t* rows) {
#        if defined(__wasm_simd128__)
        const v128_t a = wasm_v128_load(rows), b = wasm_v128_load(rows + 4);
        const v128_t c = wasm_v128_load(rows + 8);
        const v128_t d = wasm_i32x4_shuffle(wasm_i32x4_shuffle(a, b, 0, 1, 6, 3), c, 0, 5, 2, 3);
        const v128_t m = wasm_i32x4_shuffle(wasm_i32x4_shuffle(a, b, 4, 1, 2, 7), c, 0, 1, 6, 3);
        const v128_t y = wasm_i32x4_shuffle(wasm_i32x4_shuffle(a, b, 0, 5, 2, 3), c, 4, 1, 2, 7);
        wasm_v128_store(day, wasm_i32x4_shuffle(d, d, 0, 3, 2, 1));
        wasm_v128_store(month, wasm_i32x4_shuffle(m, m, 1, 0, 3, 2));
        wasm_v128_store(year, wasm_i32x4_shuffle(y, y, 2, 1, 0, 3));
#        else
        for (size_t k = 0; k < 4; ++k) {
            day[k] = rows[3 * k];
            month[k] = rows[3 * k + 1];
            year[k] = rows[3 * k + 2];
        }
#        endif
    }
};
#    endif

// An int32 field the loops read in place: aligned, as int32_t pointers must be.
inline bool aligned_int32(const vintrel_field& field) {
    return field.kind == VINTREL_INT32 &&
           reinterpret_cast<uintptr_t>(field.first) % alignof(int32_t) == 0;
}

inline bool is_columns(const vintrel_dates& d) {
    return aligned_int32(d.day) && aligned_int32(d.month) && aligned_int32(d.year) &&
           d.day.step == 4 && d.month.step == 4 && d.year.step == 4;
}

inline bool is_rows(const vintrel_dates& d) {
    const char* day = static_cast<const char*>(d.day.first);
    return aligned_int32(d.day) && d.month.kind == VINTREL_INT32 && d.year.kind == VINTREL_INT32 &&
           d.day.step == 12 && d.month.step == 12 && d.year.step == 12 &&
           d.month.first == day + 4 && d.year.first == day + 8;
}

inline bool is_one(const vintrel_dates& d) {
    return d.day.step == 0 && d.month.step == 0 && d.year.step == 0;
}

inline Columns columns_of(const vintrel_dates& d) {
    return {static_cast<const int32_t*>(d.day.first), static_cast<const int32_t*>(d.month.first),
            static_cast<const int32_t*>(d.year.first)};
}

inline Rows rows_of(const vintrel_dates& d) {
    return {static_cast<const int32_t*>(d.day.first)};
}

inline One one_of(const vintrel_dates& d) {
    int32_t fields[3];
    copy_field(d.day, 0, 1, &fields[0]);
    copy_field(d.month, 0, 1, &fields[1]);
    copy_field(d.year, 0, 1, &fields[2]);
    return {fields[0], fields[1], fields[2]};
}

// Any layout as int32 columns, a block at a time, copied into room on the stack.
struct Staged {
    int32_t day[kBlock], month[kBlock], year[kBlock];

    Columns block(const vintrel_dates& d, size_t first, size_t count) {
        // Int32 rows split into columns in one loop whose stride the compiler knows, and so
        // vectorises, where copy_field's run-time step keeps it scalar; through Four first where
        // that is built. Int32 values need no narrowing.
        if (is_rows(d)) {
            const int32_t* rows = static_cast<const int32_t*>(d.day.first) + 3 * first;
            size_t i = 0;
#    if VINTREL_ROWS_IN_FOURS
            for (; i + 4 <= count; i += 4) {
                const Four four(rows + 3 * i);
                __builtin_memcpy(day + i, four.day, sizeof four.day);
                __builtin_memcpy(month + i, four.month, sizeof four.month);
                __builtin_memcpy(year + i, four.year, sizeof four.year);
            }
#    endif
            for (; i < count; ++i) {
                day[i] = rows[3 * i];
                month[i] = rows[3 * i + 1];
                year[i] = rows[3 * i + 2];
            }
            return {day, month, year};
        }
        copy_field(d.day, first, count, day);
        copy_field(d.month, first, count, month);
        copy_field(d.year, first, count, year);
        return {day, month, year};
    }
};

// The rule loops: each a function of its own for each level, over rows 0 to count - 1.
template <typename T>
VINTREL_CLONES void valid_loop(T dates, size_t count, uint8_t* __restrict answers) {
    for (size_t i = 0; i < count; ++i) {
        answers[i] = static_cast<uint8_t>(column::valid(dates.d(i), dates.m(i), dates.y(i)));
    }
}

template <typename S, typename E, typename T>
VINTREL_CLONES void in_range_loop(S s, E e, T t, size_t count, uint32_t swap,
                                  uint8_t* __restrict answers) {
    for (size_t i = 0; i < count; ++i) {
        answers[i] = static_cast<uint8_t>(column::in_range(s.d(i), s.m(i), s.y(i), e.d(i), e.m(i),
                                                           e.y(i), t.d(i), t.m(i), t.y(i), swap));
    }
}

// One date for both bounds, the common case: the range decided once, as column::in_range decides
// it for each target. open is 1 when both bounds are valid and the range is not a reversed one
// refused; low and high are the bounds in order.
struct Range {
    One low, high;
    uint32_t open;
};

inline Range range_of(One s, One e, uint32_t swap) {
    const uint32_t ordered = column::not_after(s.day, s.month, s.year, e.day, e.month, e.year);
    return {ordered ? s : e, ordered ? e : s,
            column::valid(s.day, s.month, s.year) & column::valid(e.day, e.month, e.year) &
                (ordered | swap)};
}

template <typename T>
VINTREL_CLONES void in_range_loop(Range r, T t, size_t count, uint8_t* __restrict answers) {
    const One low = r.low, high = r.high;
    for (size_t i = 0; i < count; ++i) {
        const int32_t day = t.d(i), month = t.m(i), year = t.y(i);
        answers[i] = static_cast<uint8_t>(
            r.open & column::valid(day, month, year) &
            column::not_after(low.day, low.month, low.year, day, month, year) &
            column::not_after(day, month, year, high.day, high.month, high.year));
    }
}

#    if VINTREL_ROWS_IN_FOURS
// Validity of int32 rows through Four, the rules run on each four in vector lanes; the last rows,
// fewer than four, one at a time. Ranges take the rows staged (Staged::block), through Four too:
// with the bounds' fields beside each four, clang runs those rules one row at a time.
inline void valid_loop(Rows dates, size_t count, uint8_t* __restrict answers) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const Four four(dates.rows + 3 * i);
        for (size_t k = 0; k < 4; ++k) {
            answers[i + k] =
                static_cast<uint8_t>(column::valid(four.day[k], four.month[k], four.year[k]));
        }
    }
    valid_loop<Rows>({dates.rows + 3 * i}, count - i, answers + i);
}
#    endif

// A date that is neither one date nor in a layout read in place, as columns, block by block.
template <typename F>
void in_blocks(size_t count, F each_block) {
    for (size_t first = 0; first < count; first += kBlock) {
        each_block(first, count - first < kBlock ? count - first : kBlock);
    }
}

} // namespace columns
} // namespace

extern "C" {

void vintrel_valid_many(const vintrel_dates* dates, size_t count, uint8_t* answers) {
    using namespace columns;
    if (is_columns(*dates)) {
        return valid_loop(columns_of(*dates), count, answers);
    }
    if (is_rows(*dates)) {
        return valid_loop(rows_of(*dates), count, answers);
    }
    Staged staged;
    in_blocks(count, [&](size_t first, size_t n) {
        valid_loop(staged.block(*dates, first, n), n, answers + first);
    });
}

// One date for both bounds, the common case, reads the targets where they lie, and so do int32
// rows of all three; any other case reads every date as columns, in place or staged.
void vintrel_in_range_many(const vintrel_dates* start, const vintrel_dates* end,
                           const vintrel_dates* targets, size_t count, uint8_t allow_swap,
                           uint8_t* answers) {
    using namespace columns;
    const uint32_t swap = allow_swap != 0;
    // A bound of one date is read once, and so is the range of two, for every row and block.
    const bool one_start = is_one(*start), one_end = is_one(*end);
    const One s = one_start ? one_of(*start) : One{}, e = one_end ? one_of(*end) : One{};
    const Range range = range_of(s, e, swap); // used only where both bounds are one date
    if (one_start && one_end) {
        if (is_columns(*targets)) {
            return in_range_loop(range, columns_of(*targets), count, answers);
        }
        if (is_rows(*targets) && !VINTREL_ROWS_IN_FOURS) {
            return in_range_loop(range, rows_of(*targets), count, answers);
        }
    }
    if (is_rows(*start) && is_rows(*end) && is_rows(*targets) && !VINTREL_ROWS_IN_FOURS) {
        return in_range_loop(rows_of(*start), rows_of(*end), rows_of(*targets), count, swap,
                             answers);
    }
    Staged staged[3];
    in_blocks(count, [&](size_t first, size_t n) {
        const vintrel_dates* dates[3] = {start, end, targets};
        Columns blocks[3]{}; // a one-date bound's is never read; set, so that no compiler doubts it
        for (int k = 0; k < 3; ++k) {
            // Only a bound may be taken as one date; the targets, even one date repeated by
            // steps of 0, are read as columns like any other.
            if (is_columns(*dates[k])) {
                blocks[k] = columns_of(*dates[k]).from(first);
            } else if (k == 2 || !(k == 0 ? one_start : one_end)) {
                blocks[k] = staged[k].block(*dates[k], first, n);
            }
        }
        uint8_t* out = answers + first;
        if (one_start && one_end) {
            in_range_loop(range, blocks[2], n, out);
        } else if (one_start) {
            in_range_loop(s, blocks[1], blocks[2], n, swap, out);
        } else if (one_end) {
            in_range_loop(blocks[0], e, blocks[2], n, swap, out);
        } else {
            in_range_loop(blocks[0], blocks[1], blocks[2], n, swap, out);
        }
    });
}

} // extern "C"
#endif

// What proves the code above at compile time: the calendar's rules as they are stated
// (is_leap_year, days_in_month, compare_dates and swap_dates, which no shipped function calls),
// and static_asserts that the constants, the month lengths' word, the keys and the exchange, and
// the lane forms' table follow them. Tests check the same over whole int32 spaces at run time.
namespace {

static_assert(kInverse25 * 25u == 1u && kLastMultipleOf25 == 0xFFFFFFFFu / 25u,
              "inv is the inverse of 25 mod 2^32, and c the number of the last multiple");

// Signed conversion keeps the bits, and right shifts of negative values fill with the sign: C++20
// requires both, and GCC, Clang and MSVC define them so for C++17 too.
static_assert(static_cast<int64_t>(kCommonLengths) < 0 && (static_cast<int64_t>(-2) >> 1) == -1,
              "the month lengths need two's complement conversion and arithmetic right shifts");

// Any int year as a number in the probe's range with the same leap answer: a negative year moves
// up by 2147484000, a whole number of 400-year cycles (5368710 of them), into [352, 2^31 + 352).
// The exported functions skip the move (see check).
constexpr uint32_t probe_year(int year) {
    const uint32_t y = static_cast<uint32_t>(year);
    return year < 0 ? y + 2147484000u : y;
}

// Exact for every int.
constexpr bool is_leap_year(int year) {
    return (leap_probe(probe_year(year)) & 15u) == 0;
}

// The form above agrees with the rule as written, checked at compile time on spans of years at
// both ends of the int range and around zero; a test checks every int32 year.
constexpr bool leap_rule_holds(int first, int count) {
    for (int i = 0; i < count; ++i) {
        const int y = first + i;
        const bool rule = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        if (is_leap_year(y) != rule) {
            return false;
        }
    }
    return true;
}
static_assert(leap_rule_holds(INT32_MIN, 2000) && leap_rule_holds(-2000, 4001) &&
                  leap_rule_holds(INT32_MAX - 1999, 2000),
              "is_leap_year must follow the Gregorian rule for every int");

// A month of 0 to 12, by the test the exported functions make of their dates' months at once.
constexpr bool month_known(uint64_t month5) {
    return top_bit(months_sign(month5));
}

// Days of month in year, for every int year; 0 for a month outside 1 to 12.
constexpr int days_in_month(int month, int year) {
    const uint64_t month5 = five_months(month);
    const uint32_t probe = leap_probe(probe_year(year));
    return month_known(month5) ? static_cast<int>(month_length(month5, probe)) : 0;
}

// The fields give the calendar's lengths, December's fifth bit included, in a common and a leap
// year, and none to months 0, 13 and the ends of the int range; a test checks every int32 month.
constexpr bool lengths_hold() {
    const int common[14] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 0};
    for (int m = 0; m < 14; ++m) {
        if (days_in_month(m, 2023) != common[m] || days_in_month(m, 2024) != common[m] + (m == 2)) {
            return false;
        }
    }
    return days_in_month(-1, 2024) == 0 && days_in_month(INT32_MIN, 2024) == 0 &&
           days_in_month(INT32_MAX, 2024) == 0;
}
static_assert(lengths_hold(), "days_in_month must give the calendar's month lengths");

// -1, 0 or +1 as a is earlier than, the same day as, or later than b: by year, then month, then
// day, for every pair of inputs. Fields are compared, never subtracted, so nothing overflows.
constexpr int compare_dates(Date a, Date b) {
    if (a.year != b.year) {
        return a.year < b.year ? -1 : 1;
    }
    if (a.month != b.month) {
        return a.month < b.month ? -1 : 1;
    }
    if (a.day != b.day) {
        return a.day < b.day ? -1 : 1;
    }
    return 0;
}

// Exchanges the whole contents of two records.
constexpr void swap_dates(Date* a, Date* b) {
    const Date held = *a;
    *a = *b;
    *b = held;
}

// The keys and the exchange checked at compile time against the record-level definitions, on
// dates from both ends of the calendar and both sides of every field boundary: keys order as
// compare_dates does, and the bounds that order_bounds gives are those of the records that
// compare_dates and swap_dates give, or an empty range where a reversed one is refused.
constexpr bool keys_follow_the_records() {
    const Date dates[] = {{1, 1, 1},         {31, 1, 1},         {1, 2, 1},     {28, 2, 1},
                          {1, 3, 1},         {31, 12, 1},        {1, 1, 2},     {29, 2, 2024},
                          {1, 3, 2024},      {30, 4, 2024},      {1, 5, 2024},  {31, 12, 2024},
                          {1, 1, 2025},      {31, 12, 65535},    {1, 1, 65536}, {29, 2, 2147483644},
                          {1, 1, INT32_MAX}, {31, 12, INT32_MAX}};
    for (const Date& a : dates) {
        for (const Date& b : dates) {
            const int64_t ka = check(a).key, kb = check(b).key;
            if ((ka > kb) - (ka < kb) != compare_dates(a, b) || ka < kFirstYearKey) {
                return false;
            }
            for (int flag = 0; flag < 2; ++flag) {
                const bool allow_swap = flag != 0;
                Date start = a, end = b;
                const bool reversed = compare_dates(start, end) > 0;
                if (reversed && allow_swap) {
                    swap_dates(&start, &end);
                }
                const Bounds bounds = order_bounds(ka, kb, allow_swap);
                const bool empty = bounds.low > bounds.high;
                if (empty != (reversed && !allow_swap)) {
                    return false;
                }
                if (!empty && (bounds.low != check(start).key || bounds.high != check(end).key)) {
                    return false;
                }
            }
        }
    }
    return check({1, 1, 1}).key == kFirstYearKey && check({31, 12, 0}).key < kFirstYearKey &&
           check({1, 1, INT32_MIN}).key < 0;
}
static_assert(keys_follow_the_records(),
              "keys and bounds must follow compare_dates and swap_dates");

#if VINTREL_FORM == VINTREL_FORM_SSE4 || VINTREL_FORM == VINTREL_FORM_NEON
namespace lanes {

constexpr int bound(int slot) {
    return static_cast<int>(
        ((slot < 8 ? kBoundsLow >> (8 * slot) : kBoundsHigh >> (8 * slot - 64)) & 0xFF));
}

// The table gives days_in_month less one for every month, indexed by m in a common year and by
// m ^ 15 in a leap year, and 11 at slot 0.
constexpr bool bounds_hold() {
    for (int m = 1; m <= 12; ++m) {
        if (bound(m) != days_in_month(m, 2023) - 1 || bound(m ^ 15) != days_in_month(m, 2024) - 1) {
            return false;
        }
    }
    return bound(0) == 11;
}
static_assert(bounds_hold(), "the lane form's table must give the calendar's month lengths");

static_assert(kLastMultipleOf25 >= (1u << 27) && (1u << 31) / 25u < (1u << 27),
              "25 divides y in [0, 2^31) exactly when (y * inv) >> 27 is 0");

} // namespace lanes
#endif

} // namespace

#if defined(_WIN32)
// The DLL's entry point: the hook that Windows' loader calls for each module as a process or
// thread attaches or detaches. The library has nothing to set up or tear down, so it reports
// success for every reason and does nothing else.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
#endif
