// vintrel against the call floor and std::chrono, every contender called through an exported
// symbol of a shared library, over the same inputs in the same run. Prints Google Benchmark's
// table, then ns per call and the ratios from the medians of the repetitions.
#include "cases.hpp"
#include "contenders.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using RangeFn = bool (*)(Date, Date, Date, uint8_t);
using ValidFn = bool (*)(Date);

template <RangeFn fn>
void range_calls(benchmark::State& state, const std::vector<bench::Question>* set) {
    for (auto _ : state) {
        unsigned yes = 0;
        for (const bench::Question& q : *set) {
            yes += fn(q.start, q.end, q.target, q.allow_swap);
        }
        benchmark::DoNotOptimize(yes);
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
        benchmark::DoNotOptimize(yes);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(dates->size()));
    state.counters["calls"] = static_cast<double>(dates->size());
}

// Google Benchmark's console output, plus a closing table of ns per call and ratios computed from
// the medians (or the single runs, without repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool wanted = run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median"
                                                                  : run.repetitions <= 1;
            if (wanted && !run.error_occurred) {
                const double calls = run.counters.at("calls");
                ns_per_call_[run.run_name.function_name] = run.GetAdjustedRealTime() / calls;
            }
        }
    }

    void print_ratios() const {
        std::printf("\n%-22s %10s %10s %10s\n", "contender", "ns/call", "x floor", "x chrono");
        for (const char* set : {"a_valid", "b_mixed", "c_consecutive"}) {
            const std::string s = set;
            row(s + "/vintrel", s + "/floor", s + "/chrono");
            row(s + "/chrono", s + "/floor", "");
            row(s + "/floor", s + "/floor", "");
        }
        row("b_mixed/is_valid_date", "b_mixed/floor_is_valid_date", "");
        row("b_mixed/floor_is_valid_date", "b_mixed/floor_is_valid_date", "");
    }

  private:
    void row(const std::string& name, const std::string& floor, const std::string& chrono) const {
        const auto it = ns_per_call_.find(name);
        if (it == ns_per_call_.end()) {
            return;
        }
        std::printf("%-22s %10.3f", name.c_str(), it->second);
        for (const std::string& base : {floor, chrono}) {
            const auto b = ns_per_call_.find(base);
            if (b != ns_per_call_.end()) {
                std::printf(" %9.2fx", it->second / b->second);
            } else {
                std::printf(" %10s", "");
            }
        }
        std::printf("\n");
    }

    std::map<std::string, double> ns_per_call_;
};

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
    const std::vector<bench::Question> a = bench::all_valid(), b = bench::mixed(),
                                       c = bench::consecutive();
    const std::vector<Date> b_dates = bench::mixed_dates();

    const std::pair<const char*, const std::vector<bench::Question>*> sets[] = {
        {"a_valid", &a}, {"b_mixed", &b}, {"c_consecutive", &c}};
    for (const auto& [name, set] : sets) {
        const std::string n = name;
        benchmark::RegisterBenchmark((n + "/floor").c_str(), range_calls<floor_vintrel>, set);
        benchmark::RegisterBenchmark((n + "/vintrel").c_str(), range_calls<vintrel>, set);
        benchmark::RegisterBenchmark((n + "/chrono").c_str(), range_calls<chrono_vintrel>, set);
    }
    benchmark::RegisterBenchmark("b_mixed/floor_is_valid_date", validity_calls<floor_is_valid_date>,
                                 &b_dates);
    benchmark::RegisterBenchmark("b_mixed/is_valid_date", validity_calls<is_valid_date>, &b_dates);

    // By default: repetitions in random interleaved order, so that a slow patch of a shared
    // machine falls on every contender alike, and ratios from their medians.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=9";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!has_flag(argc, argv, "--benchmark_repetitions")) {
        args.insert(args.end(), {repetitions, interleave, aggregates});
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
