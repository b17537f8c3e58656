// vintrel against the call floor, its own scalar form, the plain code and std::chrono, every
// contender called through an exported symbol of a shared library, over the same inputs in the
// same run. Prints Google Benchmark's table, then ns per call and the ratios from the medians of
// the repetitions.
#include "cases.hpp"
#include "contenders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#if defined(__linux__)
#    include <dlfcn.h>
#endif

namespace {

using RangeFn = bool (*)(Date, Date, Date, uint8_t);
using ValidFn = bool (*)(Date);

// Keeps a loop's count of answers, so that no call can be dropped. DoNotOptimize takes its
// argument's address, and a local whose address is taken stays in memory for the whole loop under
// clang, which adds a load and a store to every call; the copy keeps the count itself in a
// register, as g++ does anyway.
void keep(unsigned count) {
    benchmark::DoNotOptimize(count);
}

template <RangeFn fn>
void range_calls(benchmark::State& state, const std::vector<bench::Question>* set) {
    for (auto _ : state) {
        unsigned yes = 0;
        for (const bench::Question& q : *set) {
            yes += fn(q.start, q.end, q.target, q.allow_swap);
        }
        keep(yes);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set->size()));
    state.counters["calls"] = static_cast<double>(set->size());
}

template <ValidFn fn>
void validity_calls(benchmark::State& state, const std::vector<Date>* dates) {
    for (auto _ : state) {
        unsigned yes = 0;
        for (const Date& d : *dates) {
            yes += fn(d);
        }
        keep(yes);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(dates->size()));
    state.counters["calls"] = static_cast<double>(dates->size());
}

// Google Benchmark's console output for the medians, a line for each repetition as it ends, so
// that a long run shows where it is, and a closing table of ns per call and ratios computed from
// the medians (or the single runs, without repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit RatioReporter(std::size_t runs) : runs_(runs) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.repetitions > 1) {
                // Progress on the error stream, at most every two seconds.
                const auto now = std::chrono::steady_clock::now();
                if (++done_ == runs_ || now >= next_progress_) {
                    next_progress_ = now + std::chrono::seconds(2);
                    std::fprintf(stderr, "  %zu of %zu repetitions run, last %s\n", done_, runs_,
                                 run.benchmark_name().c_str());
                }
                continue;
            }
            shown.push_back(run);
            const bool wanted = run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median"
                                                                  : run.repetitions <= 1;
            if (wanted && !run.error_occurred) {
                const double calls = run.counters.at("calls");
                ns_per_call_[run.run_name.function_name] = run.GetAdjustedRealTime() / calls;
            }
        }
        if (!shown.empty()) {
            ConsoleReporter::ReportRuns(shown);
        }
    }

    void print_ratios() const {
        std::vector<Row> rows;
        for (const char* set : {"a_valid", "b_mixed", "c_consecutive"}) {
            const std::string s = set;
            for (const char* who : {"vintrel", "scalar", "plain", "chrono", "floor"}) {
                rows.push_back(
                    {s + "/" + who, {s + "/floor", s + "/scalar", s + "/chrono", s + "/plain"}});
            }
        }
        for (const char* who : {"is_valid_date", "scalar_is_valid_date", "plain_is_valid_date",
                                "floor_is_valid_date"}) {
            rows.push_back({std::string("b_mixed/") + who,
                            {"b_mixed/floor_is_valid_date", "b_mixed/scalar_is_valid_date", "",
                             "b_mixed/plain_is_valid_date"}});
        }
        std::size_t width = std::strlen("contender");
        for (const Row& r : rows) {
            if (ns_per_call_.count(r.name) != 0) {
                width = std::max(width, r.name.size());
            }
        }
        const int w = static_cast<int>(width);
        std::printf("\n%-*s %10s %10s %10s %10s %10s\n", w, "contender", "ns/call", "x floor",
                    "x scalar", "x chrono", "x plain");
        for (const Row& r : rows) {
            const auto it = ns_per_call_.find(r.name);
            if (it == ns_per_call_.end()) {
                continue;
            }
            std::printf("%-*s %10.3f", w, r.name.c_str(), it->second);
            for (const std::string& base : r.bases) {
                const auto b = ns_per_call_.find(base);
                if (b != ns_per_call_.end() && base != r.name) {
                    std::printf(" %9.2fx", it->second / b->second);
                } else {
                    std::printf(" %10s", "");
                }
            }
            std::printf("\n");
        }
    }

  private:
    struct Row {
        std::string name;
        std::string bases[4]; // floor, scalar, chrono, plain
    };
    std::size_t runs_;
    std::size_t done_ = 0;
    std::chrono::steady_clock::time_point next_progress_ = std::chrono::steady_clock::now();
    std::map<std::string, double> ns_per_call_;
};

// Every contender must give vintrel's answers on every input, or its timing means nothing.
bool contenders_agree(const std::vector<bench::Question>& set, const std::vector<Date>& dates) {
    for (const bench::Question& q : set) {
        const bool expected = vintrel(q.start, q.end, q.target, q.allow_swap);
        if (plain_vintrel(q.start, q.end, q.target, q.allow_swap) != expected ||
            scalar_vintrel(q.start, q.end, q.target, q.allow_swap) != expected ||
            chrono_vintrel(q.start, q.end, q.target, q.allow_swap) != expected) {
            return false;
        }
    }
    for (const Date& d : dates) {
        if (plain_is_valid_date(d) != is_valid_date(d) ||
            scalar_is_valid_date(d) != is_valid_date(d)) {
            return false;
        }
    }
    return true;
}

bool has_flag(int argc, char** argv, const char* prefix) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
#if defined(__linux__)
    // Which file the loader took for vintrel: this build's, or an installed package's library
    // or glibc-hwcaps variant (installed.sh).
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&vintrel), &info) != 0 && info.dli_fname != nullptr) {
        std::fprintf(stderr, "vintrel from %s\n", info.dli_fname);
    }
#endif
    const std::vector<bench::Question> a = bench::all_valid(), b = bench::mixed(),
                                       c = bench::consecutive();
    const std::vector<Date> b_dates = bench::mixed_dates();
    for (const auto* set : {&a, &b, &c}) {
        if (!contenders_agree(*set, b_dates)) {
            std::fprintf(stderr, "a contender disagrees with vintrel: no timing is fair\n");
            return 1;
        }
    }

    const std::pair<const char*, const std::vector<bench::Question>*> sets[] = {
        {"a_valid", &a}, {"b_mixed", &b}, {"c_consecutive", &c}};
    std::size_t benchmarks = 0;
    for (const auto& [name, set] : sets) {
        const std::string n = name;
        benchmark::RegisterBenchmark((n + "/floor").c_str(), range_calls<floor_vintrel>, set);
        benchmark::RegisterBenchmark((n + "/vintrel").c_str(), range_calls<vintrel>, set);
        benchmark::RegisterBenchmark((n + "/scalar").c_str(), range_calls<scalar_vintrel>, set);
        benchmark::RegisterBenchmark((n + "/plain").c_str(), range_calls<plain_vintrel>, set);
        benchmark::RegisterBenchmark((n + "/chrono").c_str(), range_calls<chrono_vintrel>, set);
        benchmarks += 5;
    }
    benchmark::RegisterBenchmark("b_mixed/floor_is_valid_date", validity_calls<floor_is_valid_date>,
                                 &b_dates);
    benchmark::RegisterBenchmark("b_mixed/is_valid_date", validity_calls<is_valid_date>, &b_dates);
    benchmark::RegisterBenchmark("b_mixed/scalar_is_valid_date",
                                 validity_calls<scalar_is_valid_date>, &b_dates);
    benchmark::RegisterBenchmark("b_mixed/plain_is_valid_date", validity_calls<plain_is_valid_date>,
                                 &b_dates);
    benchmarks += 4;

    // By default: repetitions in random interleaved order, so that a slow patch of a shared
    // machine falls on every contender alike, and ratios from their medians.
    constexpr int kRepetitions = 9;
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=" + std::to_string(kRepetitions);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    int planned = 1;
    if (!has_flag(argc, argv, "--benchmark_repetitions")) {
        args.insert(args.end(), {repetitions.data(), interleave});
        planned = kRepetitions;
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    std::fprintf(stderr,
                 "every contender agrees with vintrel on all %zu questions; timing %zu "
                 "benchmarks, %d repetitions each in random order\n",
                 a.size() + b.size() + c.size(), benchmarks, planned);
    RatioReporter reporter(benchmarks * static_cast<std::size_t>(planned));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
