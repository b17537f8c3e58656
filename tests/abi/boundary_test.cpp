// The exported boundary as a foreign caller meets it: symbols looked up by name at run time, the
// record's layout, the one-byte flag with any byte and any garbage above it, and one-byte results.
#include "foreign_caller.h"
#include "test_support.hpp"

#include <vintrel.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#if defined(_WIN32)
#    define WIN32_LEAN_AND_MEAN
#    include <windows.h>
#else
#    include <dlfcn.h>
#endif

extern "C" bool c_is_valid_date(Date date);
extern "C" bool c_vintrel(Date start, Date end, Date target, bool allow_swap);

namespace {

static_assert(sizeof(Date) == 12, "Date is three 32-bit integers and nothing else");
static_assert(offsetof(Date, day) == 0 && offsetof(Date, month) == 4 && offsetof(Date, year) == 8,
              "fields in the order day, month, year");
static_assert(std::is_trivially_copyable<Date>::value && std::is_standard_layout<Date>::value,
              "a plain C record");
static_assert(sizeof(bool) == 1 && sizeof(uint8_t) == 1, "one-byte flag and results");
static_assert(noexcept(vintrel({}, {}, {}, 0)) && noexcept(is_valid_date({})),
              "C++ callers see the functions as non-throwing");

// The library file the suite checks: this build's, or the one VINTREL_LIBRARY names, as the
// package tests name each library a package ships (and make the loader link that one too).
const char* library_path() {
    const char* named = std::getenv("VINTREL_LIBRARY");
    return named != nullptr && *named != '\0' ? named : VINTREL_LIBRARY_PATH;
}

// The library opened by path, as ctypes or LoadLibrary would open it.
class Library {
  public:
    Library() {
#if defined(_WIN32)
        handle_ = LoadLibraryA(library_path());
#else
        handle_ = dlopen(library_path(), RTLD_NOW | RTLD_LOCAL);
#endif
    }
    ~Library() {
        if (handle_ != nullptr) {
#if defined(_WIN32)
            FreeLibrary(static_cast<HMODULE>(handle_));
#else
            dlclose(handle_);
#endif
        }
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const {
        return handle_ != nullptr;
    }

    void* symbol(const char* name) const {
#if defined(_WIN32)
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
        return dlsym(handle_, name);
#endif
    }

  private:
    void* handle_ = nullptr;
};

foreign_date foreign(Date d) {
    return {d.day, d.month, d.year};
}

// The two functions looked up by name and called through the foreign caller's prototypes, which
// read the results as plain bytes.
class Boundary : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(library_.loaded()) << library_path();
        is_valid_symbol_ = library_.symbol("is_valid_date");
        vintrel_symbol_ = library_.symbol("vintrel");
        ASSERT_NE(is_valid_symbol_, nullptr);
        ASSERT_NE(vintrel_symbol_, nullptr);
    }

    uint8_t is_valid_(Date d) const { return foreign_is_valid_date(is_valid_symbol_, foreign(d)); }
    uint8_t vintrel_(Date start, Date end, Date target, uint8_t flag) const {
        const foreign_date dates[3] = {foreign(start), foreign(end), foreign(target)};
        return foreign_vintrel(vintrel_symbol_, dates, flag);
    }
    uint8_t vintrel_wide_(Date start, Date end, Date target, uint64_t flag) const {
        const foreign_date dates[3] = {foreign(start), foreign(end), foreign(target)};
        return foreign_vintrel_wide(vintrel_symbol_, dates, flag);
    }
    uint32_t is_valid_u32_(Date d) const {
        return foreign_is_valid_date_u32(is_valid_symbol_, foreign(d));
    }
    uint32_t vintrel_u32_(Date start, Date end, Date target, uint8_t flag) const {
        const foreign_date dates[3] = {foreign(start), foreign(end), foreign(target)};
        return foreign_vintrel_u32(vintrel_symbol_, dates, flag);
    }

    Library library_;
    void* is_valid_symbol_ = nullptr;
    void* vintrel_symbol_ = nullptr;
};

const uint8_t kFlagBytes[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFE, 0xFF};

// The worked example: reversed bounds around a target that lies between them.
const Date kLate = {15, 3, 2024}, kEarly = {1, 1, 2024}, kBetween = {29, 2, 2024};

// The library opened by name is the one the program is linked to: the loader took the file the
// suite means, so the calls below and the direct ones of the other suites reach the same code.
TEST_F(Boundary, TheLibraryOpenedIsTheOneLinked) {
    EXPECT_EQ(is_valid_symbol_, reinterpret_cast<void*>(&is_valid_date)) << library_path();
    EXPECT_EQ(vintrel_symbol_, reinterpret_cast<void*>(&vintrel)) << library_path();
}

TEST_F(Boundary, EveryNonZeroFlagByteAllowsTheExchange) {
    for (uint8_t flag : kFlagBytes) {
        SCOPED_TRACE(static_cast<int>(flag));
        const uint8_t exchanged = vintrel_(kLate, kEarly, kBetween, flag);
        EXPECT_EQ(exchanged, flag != 0 ? 1 : 0);
        // The flag is not consulted for bounds in order, nor for an invalid date.
        EXPECT_EQ(vintrel_(kEarly, kLate, kBetween, flag), 1);
        EXPECT_EQ(vintrel_(kEarly, kLate, {16, 3, 2024}, flag), 0);
        EXPECT_EQ(vintrel_(kLate, {31, 4, 2024}, kBetween, flag), 0);
    }
}

TEST_F(Boundary, OnlyTheFlagByteIsRead) {
    const uint64_t garbage[] = {0, 0x100, 0xFFFFFFFFFFFFFF00u, 0xDEADBEEFCAFEBA00u,
                                0x8000000000000000u};
    for (uint64_t high : garbage) {
        for (uint8_t flag : kFlagBytes) {
            SCOPED_TRACE(::testing::Message() << std::hex << (high | flag));
            EXPECT_EQ(vintrel_wide_(kLate, kEarly, kBetween, high | flag), flag != 0 ? 1 : 0);
            EXPECT_EQ(vintrel_wide_(kEarly, kLate, {16, 3, 2024}, high | flag), 0);
        }
    }
}

// Where a record travels in two registers, the high half of the second one is the caller's: the
// library must read the year from the low half alone.
TEST_F(Boundary, OnlyEachRecordsTwelveBytesAreRead) {
    if (!foreign_records_in_registers()) {
        GTEST_SKIP() << "records travel in memory on this target: no bits beyond them to fill";
    }
    const Date late = kLate, early = kEarly, between = kBetween;
    for (uint32_t garbage : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0xDEADBEEFu}) {
        SCOPED_TRACE(::testing::Message() << std::hex << garbage);
        const foreign_date reversed[3] = {foreign(late), foreign(early), foreign(between)};
        EXPECT_EQ(foreign_vintrel_split(vintrel_symbol_, reversed, 1, garbage), 1);
        EXPECT_EQ(foreign_vintrel_split(vintrel_symbol_, reversed, 0, garbage), 0);
        // A year of -1 in the low half stays invalid whatever stands above it.
        const foreign_date bad[3] = {foreign(early), foreign(late), {1, 2, -1}};
        EXPECT_EQ(foreign_vintrel_split(vintrel_symbol_, bad, 1, garbage), 0);
    }
}

// A binding that declares the result as a 4-byte BOOL or int reads the whole result register: it
// must hold exactly 0 or 1, the byte's answer, for true and false answers alike and for every
// flag byte.
TEST_F(Boundary, WholeResultRegisterIsZeroOrOne) {
    const Date dates[] = {{1, 1, 1},     {31, 12, INT32_MAX}, {29, 2, 2024}, {29, 2, 2023},
                          {15, 3, 2024}, {1, 1, 2024},        {0, 0, 0},     {-1, -1, -1},
                          {1, 258, 1},   {INT32_MAX, 1, 1},   {1, 1, -1},    {31, 4, 2024}};
    unsigned answers[2] = {};
    const auto check_valid = [&](Date a) {
        const uint32_t wide = is_valid_u32_(a);
        EXPECT_LE(wide, 1u) << a;
        EXPECT_EQ(wide, is_valid_(a)) << a;
        ++answers[wide & 1];
    };
    const auto check = [&](Date a, Date b, Date c, uint8_t flag) {
        const uint32_t wide = vintrel_u32_(a, b, c, flag);
        EXPECT_LE(wide, 1u) << a << " " << b << " " << c << " " << int{flag};
        EXPECT_EQ(wide, vintrel_(a, b, c, flag)) << a << " " << b << " " << c << " " << int{flag};
        ++answers[wide & 1];
    };
    for (const Date& a : dates) {
        check_valid(a);
        for (const Date& b : dates) {
            for (const Date& c : dates) {
                for (uint8_t flag : kFlagBytes) {
                    check(a, b, c, flag);
                }
            }
        }
    }
    // Random questions around 2024, half of whose answers are true, in no predictable order.
    uint64_t state = 0x5EEDu;
    const auto next = [&state](int32_t lo, int32_t hi) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return lo + static_cast<int32_t>((state >> 33) % static_cast<uint64_t>(hi - lo + 1));
    };
    for (int i = 0; i < 100000; ++i) {
        const auto date = [&] { return Date{next(0, 31), next(0, 13), next(2023, 2025)}; };
        const Date a = date(), b = date(), c = date();
        check(a, b, c, static_cast<uint8_t>(next(0, 1)));
        check_valid(a);
    }
    EXPECT_GT(answers[0], 1000u);
    EXPECT_GT(answers[1], 1000u);
}

#if defined(_WIN32)
// Threads started and ended while the DLL is loaded: the loader calls its entry hook for each,
// and every call must still answer.
TEST_F(Boundary, AnswersFromThreadsStartedWhileLoaded) {
    uint8_t answers[4] = {};
    std::vector<std::thread> threads;
    for (uint8_t& answer : answers) {
        threads.emplace_back([this, &answer] { answer = vintrel_(kLate, kEarly, kBetween, 1); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (uint8_t answer : answers) {
        EXPECT_EQ(answer, 1);
    }
}

// The DLL's version resource, as Windows shows it in the file's properties.
TEST_F(Boundary, VersionResourceNamesTheVersion) {
    std::string named = library_path();
    char* path = &named[0];
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), VINTREL_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), VINTREL_VERSION_MINOR);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), VINTREL_VERSION_PATCH);

    // A development version says so, in its flags and in its text.
    EXPECT_EQ((fixed->dwFileFlags & VS_FF_PRERELEASE) != 0, VINTREL_VERSION_DEV != 0);
    const std::string version =
        std::to_string(VINTREL_VERSION_MAJOR) + "." + std::to_string(VINTREL_VERSION_MINOR) + "." +
        std::to_string(VINTREL_VERSION_PATCH) + (VINTREL_VERSION_DEV ? "-dev" : "");
    char* text = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\FileVersion",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(std::string(text), version);
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\FileDescription",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_NE(std::string(text).find("Gregorian"), std::string::npos) << text;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\CompanyName",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(std::string(text), "the vintrel authors");
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\LegalCopyright",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_NE(std::string(text).find("MIT"), std::string::npos) << text;
}
#endif

TEST(CCaller, HeaderGivesTheSameAnswersFromC) {
    EXPECT_TRUE(c_is_valid_date({29, 2, 2024}));
    EXPECT_FALSE(c_is_valid_date({29, 2, 2023}));
    EXPECT_TRUE(c_vintrel(kLate, kEarly, kBetween, true));
    EXPECT_FALSE(c_vintrel(kLate, kEarly, kBetween, false));
}

} // namespace
