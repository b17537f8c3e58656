// The column form and the loops over columns of dates that the language packages compile in: the
// source compiled here with VINTREL_COLUMNS, so that the loops, the column form and the scalar
// form, which the exports use, are all at hand. Every loop's answer for a row must be the scalar
// form's answer for that row's dates, whatever the layout, the integer type, the count (across
// vector and block edges) or the bounds.
#define VINTREL_API // the exported functions become plain ones of this program
#define VINTREL_COLUMNS
#include "../../src/vintrel.cpp"

#include "civil_model.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

namespace {

// Mostly plausible dates, so that ranges decide, with the edges mixed in.
Date mixed(Questions& q) {
    if (q.random() % 4 == 0) {
        return edge_dates()[q.random() % edge_dates().size()];
    }
    return q.date();
}

bool column_valid(Date d) {
    return column::valid(d.day, d.month, d.year) != 0;
}

bool column_in_range(Date s, Date e, Date t, uint8_t flag) {
    return column::in_range(s.day, s.month, s.year, e.day, e.month, e.year, t.day, t.month, t.year,
                            flag != 0) != 0;
}

// The column form, one date at a time, against the scalar form and the model.

TEST(ColumnForm, EqualsTheScalarForm) {
    for (const Date& d : edge_dates()) {
        ASSERT_EQ(column_valid(d), date_is_valid(d)) << d;
        ASSERT_EQ(column_valid(d), model::is_valid(d)) << d;
    }
    Questions q{0xC011'0A5E'5EEDull};
    for (int i = 0; i < (1 << 20); ++i) {
        const Date d = q.date();
        ASSERT_EQ(column_valid(d), model::is_valid(d)) << d;
    }
    expect_scalar_answers(column_in_range, scalar_in_range, 0xC011'0A5E'5EEDull);
}

TEST(ColumnForm, LeapDaysAndMonthEndsOfManyYears) {
    for (int32_t year = -5; year <= 4100; ++year) {
        for (int32_t month = 0; month <= 13; ++month) {
            for (int32_t day = 27; day <= 32; ++day) {
                const Date d{day, month, year};
                ASSERT_EQ(column_valid(d), model::is_valid(d)) << d;
            }
        }
    }
}

// The loops. A table of dates is laid out in memory the ways the packages hand it over, and
// every row's answer must be the scalar form's for that row.

enum class Layout { Rows, Columns, Strided, Reversed, Unaligned };

// One date column in a given layout and integer type, owning its memory.
template <typename T>
struct Laid {
    std::vector<unsigned char> bytes;
    vintrel_dates dates{};

    static constexpr int32_t kind() {
        return static_cast<int32_t>(sizeof(T)) + (std::is_unsigned<T>::value ? 16 : 0);
    }

    // values[i][f]: field f of row i, as the caller's type holds it.
    Laid(const std::vector<std::array<T, 3>>& values, Layout layout) {
        const size_t n = values.size(), size = sizeof(T);
        // Rows: each row's three fields side by side. Columns: three arrays one after another.
        // Strided: a column of a table five values wide. Reversed: a negative step from the last
        // row. Unaligned: rows starting one byte off any alignment.
        const size_t wide = layout == Layout::Strided ? 5 : 3;
        const size_t offset = layout == Layout::Unaligned ? 1 : 0;
        bytes.assign(offset + (n + 1) * wide * size + 16, 0xA5);
        unsigned char* base = bytes.data() + offset;
        for (size_t i = 0; i < n; ++i) {
            for (size_t f = 0; f < 3; ++f) {
                std::memcpy(base + address(layout, n, i, f, size, wide), &values[i][f], size);
            }
        }
        vintrel_field* fields[3] = {&dates.day, &dates.month, &dates.year};
        for (size_t f = 0; f < 3; ++f) {
            const ptrdiff_t step = layout == Layout::Columns ? static_cast<ptrdiff_t>(size)
                                   : layout == Layout::Reversed
                                       ? -static_cast<ptrdiff_t>(3 * size)
                                       : static_cast<ptrdiff_t>(wide * size);
            const size_t first = n == 0 ? 0 : address(layout, n, 0, f, size, wide);
            *fields[f] = {base + first, step, kind()};
        }
    }

    static size_t address(Layout layout, size_t n, size_t i, size_t f, size_t size, size_t wide) {
        switch (layout) {
        case Layout::Columns:
            return (f * n + i) * size;
        case Layout::Reversed:
            return ((n - 1 - i) * 3 + f) * size;
        default:
            return (i * wide + f) * size;
        }
    }
};

std::vector<std::array<int32_t, 3>> fields_of(const std::vector<Date>& dates) {
    std::vector<std::array<int32_t, 3>> out;
    for (const Date& d : dates) {
        out.push_back({d.day, d.month, d.year});
    }
    return out;
}

// Dates for a loop of n rows: random, with every edge date among them.
std::vector<Date> sample(size_t n, uint64_t seed) {
    Questions q{seed};
    std::vector<Date> dates;
    for (size_t i = 0; i < n; ++i) {
        dates.push_back(i < edge_dates().size() && n > 2 * edge_dates().size() ? edge_dates()[i]
                                                                               : mixed(q));
    }
    return dates;
}

// Counts on both sides of each vector width (4, 8, 16, 32 rows) and of the 512-row block.
const size_t kCounts[] = {0,  1,  2,  3,   5,   7,   8,   9,    15,   16,   17,   31,   32,  33,
                          63, 64, 65, 100, 511, 512, 513, 1023, 1024, 1025, 1536, 3000, 4097};
const Layout kLayouts[] = {Layout::Rows, Layout::Columns, Layout::Strided, Layout::Reversed,
                           Layout::Unaligned};

// Answers with a guard byte after them: a loop that writes past its count shows there.
struct Answers {
    std::vector<uint8_t> bytes;
    explicit Answers(size_t n) : bytes(n + 64, 0x77) {}
    uint8_t* data() { return bytes.data(); }
    void expect_guard(size_t n) {
        for (size_t i = n; i < bytes.size(); ++i) {
            ASSERT_EQ(bytes[i], 0x77) << "written past the " << n << " rows, at " << i;
        }
    }
};

TEST(Columns, ValidityOfEveryRowInEveryLayoutAndCount) {
    for (const size_t n : kCounts) {
        const std::vector<Date> dates = sample(n, n);
        for (const Layout layout : kLayouts) {
            const Laid<int32_t> laid(fields_of(dates), layout);
            Answers answers(n);
            vintrel_valid_many(&laid.dates, n, answers.data());
            for (size_t i = 0; i < n; ++i) {
                ASSERT_EQ(answers.bytes[i], date_is_valid(dates[i]) ? 1 : 0)
                    << dates[i] << ", row " << i << " of " << n << ", layout "
                    << static_cast<int>(layout);
            }
            answers.expect_guard(n);
        }
    }
}

// A bound of the range loops: one date for every row, or a column of dates laid out.
struct Bound {
    bool one;
    Date date;
};

void expect_ranges(const std::vector<Date>& starts, const std::vector<Date>& ends,
                   const std::vector<Date>& targets, bool one_start, bool one_end, Layout layout) {
    const size_t n = targets.size();
    const Laid<int32_t> s(fields_of(starts), layout), e(fields_of(ends), layout),
        t(fields_of(targets), layout);
    const int32_t s_one[3] = {starts[0].day, starts[0].month, starts[0].year};
    const int32_t e_one[3] = {ends[0].day, ends[0].month, ends[0].year};
    const vintrel_dates s_dates = one_start ? vintrel_dates{{&s_one[0], 0, VINTREL_INT32},
                                                            {&s_one[1], 0, VINTREL_INT32},
                                                            {&s_one[2], 0, VINTREL_INT32}}
                                            : s.dates;
    const vintrel_dates e_dates = one_end ? vintrel_dates{{&e_one[0], 0, VINTREL_INT32},
                                                          {&e_one[1], 0, VINTREL_INT32},
                                                          {&e_one[2], 0, VINTREL_INT32}}
                                          : e.dates;
    for (const uint8_t flag : kFlags) {
        Answers answers(n);
        vintrel_in_range_many(&s_dates, &e_dates, &t.dates, n, flag, answers.data());
        for (size_t i = 0; i < n; ++i) {
            const Date start = starts[one_start ? 0 : i], end = ends[one_end ? 0 : i];
            ASSERT_EQ(answers.bytes[i], scalar_in_range(start, end, targets[i], flag) ? 1 : 0)
                << start << " " << end << " " << targets[i] << " flag " << int{flag} << ", row "
                << i << " of " << n << ", layout " << static_cast<int>(layout)
                << (one_start ? ", one start" : "") << (one_end ? ", one end" : "");
        }
        answers.expect_guard(n);
    }
}

TEST(Columns, RangesOfEveryRowWithEachKindOfBound) {
    for (const size_t n : kCounts) {
        if (n == 0) {
            continue;
        }
        const std::vector<Date> starts = sample(n, 3 * n + 1), ends = sample(n, 3 * n + 2),
                                targets = sample(n, 3 * n + 3);
        for (const Layout layout : kLayouts) {
            for (const bool one_start : {false, true}) {
                for (const bool one_end : {false, true}) {
                    expect_ranges(starts, ends, targets, one_start, one_end, layout);
                }
            }
        }
    }
}

// One-date bounds decide the range once: every pair of edge bounds, in both orders, against
// targets around them, for each flag.
TEST(Columns, OneDateBoundsAtEveryEdge) {
    std::vector<Date> targets = edge_dates();
    for (const Date& d : sample(600, 99)) {
        targets.push_back(d);
    }
    for (const Date& s : edge_dates()) {
        for (const Date& e : edge_dates()) {
            expect_ranges(std::vector<Date>(targets.size(), s),
                          std::vector<Date>(targets.size(), e), targets, true, true, Layout::Rows);
        }
    }
}

// Every integer type: a value that fits int32 is that value, and one outside int32, which
// wrapped would make a valid date, makes a date that does not exist.
template <typename T>
void expect_type() {
    using Limits = std::numeric_limits<T>;
    const std::vector<Date> dates = sample(1500, sizeof(T) * 7 + Limits::is_signed);
    std::vector<std::array<T, 3>> values;
    std::vector<bool> want;
    for (const Date& d : dates) {
        const int32_t fields[3] = {d.day, d.month, d.year};
        std::array<T, 3> row{};
        for (int f = 0; f < 3; ++f) {
            row[f] = static_cast<T>(fields[f]); // wrapped where T cannot hold it
        }
        values.push_back(row);
        // The type's own value, read back exactly, is what the row asks about.
        const int64_t day = static_cast<int64_t>(row[0]), month = static_cast<int64_t>(row[1]),
                      year = static_cast<int64_t>(row[2]);
        const auto fits32 = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
        want.push_back(fits32(day) && fits32(month) && fits32(year) &&
                       date_is_valid({static_cast<int32_t>(day), static_cast<int32_t>(month),
                                      static_cast<int32_t>(year)}));
    }
    if (sizeof(T) >= 4) {
        // 2024 + 2^32 and friends: wrapped to 32 bits each is 29 February 2024.
        const uint64_t wrap = uint64_t{1} << 32;
        const uint64_t rows[][3] = {{29, 2, 2024 + wrap},
                                    {29 + wrap, 2, 2024},
                                    {29, 2 + wrap, 2024},
                                    {29, 2, 2024},
                                    {uint64_t{0} - 1, 2, 2024}};
        for (const auto& r : rows) {
            const bool fits_type = r[0] <= static_cast<uint64_t>(Limits::max()) &&
                                   r[1] <= static_cast<uint64_t>(Limits::max()) &&
                                   r[2] <= static_cast<uint64_t>(Limits::max());
            if (!fits_type) {
                continue;
            }
            values.push_back({static_cast<T>(r[0]), static_cast<T>(r[1]), static_cast<T>(r[2])});
            want.push_back(r[0] == 29 && r[1] == 2 && r[2] == 2024);
        }
    }
    for (const Layout layout : kLayouts) {
        const Laid<T> laid(values, layout);
        const size_t n = values.size();
        Answers answers(n);
        vintrel_valid_many(&laid.dates, n, answers.data());
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(answers.bytes[i], want[i] ? 1 : 0)
                << "row " << i << ": " << +values[i][0] << " " << +values[i][1] << " "
                << +values[i][2] << ", " << sizeof(T) << "-byte "
                << (Limits::is_signed ? "signed" : "unsigned") << ", layout "
                << static_cast<int>(layout);
        }
        answers.expect_guard(n);
        // The same dates as targets of the widest range answer their validity.
        const int32_t first[3] = {1, 1, 1}, last[3] = {31, 12, INT32_MAX};
        const vintrel_dates s{{&first[0], 0, VINTREL_INT32},
                              {&first[1], 0, VINTREL_INT32},
                              {&first[2], 0, VINTREL_INT32}};
        const vintrel_dates e{{&last[0], 0, VINTREL_INT32},
                              {&last[1], 0, VINTREL_INT32},
                              {&last[2], 0, VINTREL_INT32}};
        Answers ranges(n);
        vintrel_in_range_many(&s, &e, &laid.dates, n, 0, ranges.data());
        ASSERT_EQ(ranges.bytes, answers.bytes);
    }
}

TEST(Columns, EveryIntegerType) {
    expect_type<int8_t>();
    expect_type<int16_t>();
    expect_type<int32_t>();
    expect_type<int64_t>();
    expect_type<uint8_t>();
    expect_type<uint16_t>();
    expect_type<uint32_t>();
    expect_type<uint64_t>();
}

// Fields need not share a layout: a month for every row beside days and years in rows, read as
// given even where the addresses look like rows of three.
TEST(Columns, EachFieldIsReadByItsOwnStep) {
    const std::vector<Date> dates = sample(1100, 5);
    std::vector<int32_t> rows;
    for (const Date& d : dates) {
        rows.insert(rows.end(), {d.day, 2, d.year}); // the month written 2 in every row
    }
    rows[1] = 4; // the one month the descriptor reads, for every row
    const vintrel_dates laid{
        {&rows[0], 12, VINTREL_INT32}, {&rows[1], 0, VINTREL_INT32}, {&rows[2], 12, VINTREL_INT32}};
    Answers answers(dates.size());
    vintrel_valid_many(&laid, dates.size(), answers.data());
    for (size_t i = 0; i < dates.size(); ++i) {
        ASSERT_EQ(answers.bytes[i], date_is_valid({dates[i].day, 4, dates[i].year}) ? 1 : 0)
            << "row " << i;
    }
}

// A bound given in a type of its own, outside int32: no date, so no row is in range.
TEST(Columns, ABoundOutsideInt32AnswersFalseForEveryRow) {
    const int64_t start[3] = {1, 1, int64_t{2024} + (int64_t{1} << 32)};
    const int32_t end[3] = {31, 12, 2024};
    const vintrel_dates s{{&start[0], 0, VINTREL_INT64},
                          {&start[1], 0, VINTREL_INT64},
                          {&start[2], 0, VINTREL_INT64}};
    const vintrel_dates e{
        {&end[0], 0, VINTREL_INT32}, {&end[1], 0, VINTREL_INT32}, {&end[2], 0, VINTREL_INT32}};
    const std::vector<Date> targets(700, Date{29, 2, 2024});
    const Laid<int32_t> t(fields_of(targets), Layout::Rows);
    for (const uint8_t flag : kFlags) {
        Answers answers(targets.size());
        vintrel_in_range_many(&s, &e, &t.dates, targets.size(), flag, answers.data());
        for (size_t i = 0; i < targets.size(); ++i) {
            ASSERT_EQ(answers.bytes[i], 0) << "row " << i;
        }
    }
}

// Targets whose three fields all step by 0, one date repeated (as numpy's broadcast_to hands it
// over), are still the targets: each row answers for that date, whatever the bounds.
TEST(Columns, TargetsOfOneRepeatedDate) {
    const int32_t leap_day[3] = {29, 2, 2024};
    const vintrel_dates repeated{{&leap_day[0], 0, VINTREL_INT32},
                                 {&leap_day[1], 0, VINTREL_INT32},
                                 {&leap_day[2], 0, VINTREL_INT32}};
    const std::vector<Date> bounds = sample(1100, 17);
    const Laid<int32_t> rows(fields_of(bounds), Layout::Rows);
    for (const uint8_t flag : kFlags) {
        for (const bool one_bound : {false, true}) {
            const vintrel_dates* start = one_bound ? &repeated : &rows.dates;
            Answers answers(bounds.size());
            vintrel_in_range_many(start, &rows.dates, &repeated, bounds.size(), flag,
                                  answers.data());
            for (size_t i = 0; i < bounds.size(); ++i) {
                const Date s = one_bound ? Date{29, 2, 2024} : bounds[i];
                ASSERT_EQ(answers.bytes[i], scalar_in_range(s, bounds[i], {29, 2, 2024}, flag))
                    << "row " << i << " flag " << int{flag};
            }
            answers.expect_guard(bounds.size());
        }
        Answers answers(bounds.size());
        vintrel_in_range_many(&repeated, &repeated, &repeated, bounds.size(), flag, answers.data());
        for (size_t i = 0; i < bounds.size(); ++i) {
            ASSERT_EQ(answers.bytes[i], 1) << "row " << i;
        }
    }
}

} // namespace
