#pragma once
// What the benchmark programs share: the start of every program, the floor that a reader of an XML
// file on pugixml cannot go below, and the ratio of a benchmark to its floor printed after the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qx::bench {

// Both sides of a comparison allocate and free blocks of hundreds of kilobytes or more per iteration
// (documents, texts written). Left to its defaults, glibc hands such blocks back to the system and
// the next iteration pays page faults, which on a virtual machine swamp the work measured and flip
// with unrelated changes to the heap's layout. Keep freed memory in the process.
inline void keep_freed_memory() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

// Starts a benchmark program: freed memory kept, and repetitions run in random order unless the
// command line says otherwise, so that a machine slowing down during the run spreads over a
// benchmark and its floor alike instead of shifting their ratio. False on an unknown argument.
inline bool initialize(int& argc, char**& argv) {
    keep_freed_memory();
    static std::vector<char*> args;
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.assign(argv, argv + argc);
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
    if (!given)
        args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    return !benchmark::ReportUnrecognizedArguments(argc, argv);
}

// The floor of any reader on pugixml: loading and parsing the file as the program does, then one
// visit of every attribute's name and value of every row (children of the root's children), nothing
// compared or stored. Returns a sum over the texts so that nothing is optimised away; 0 when the file
// does not load.
inline std::size_t load_and_visit(const std::filesystem::path& file) {
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str(), pugi::parse_full | pugi::parse_ws_pcdata_single))
        return 0;
    std::size_t seen = 1;
    for (pugi::xml_node list : doc.first_child().children())
        for (pugi::xml_node row : list.children())
            for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute())
                seen += static_cast<unsigned char>(a.name()[0]) + static_cast<unsigned char>(a.value()[0]);
    return seen;
}

// Prints the run as usual, then for each pair the ratio of the benchmark's CPU time (or real time,
// for work that waits on something else) to its floor's (the medians when repeated) with the target.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Pair {
        std::string work;
        std::string floor;
        double target;
        bool real_time = false;
        // What the times are when the benchmarks set them themselves (manual time, taken as real
        // time), e.g. "CPU per request answered"; empty: the run's CPU or real time.
        std::string measure = {};
    };
    explicit RatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && run.run_type != Run::RT_Iteration)
                continue;
            Time& t = times_[run.run_name.function_name];
            if (median || !t.from_median) {
                t.cpu = run.GetAdjustedCPUTime();
                t.real = run.GetAdjustedRealTime();
            }
            t.from_median = t.from_median || median;
        }
    }

    // A benchmark's time per iteration in its unit; 0 when it did not run.
    double time(const std::string& name, bool real_time) const {
        const auto it = times_.find(name);
        return it == times_.end() ? 0 : real_time ? it->second.real : it->second.cpu;
    }

    void print_ratios() const {
        for (const Pair& p : pairs_) {
            const double work = time(p.work, p.real_time);
            const double floor = time(p.floor, p.real_time);
            if (work <= 0 || floor <= 0)
                continue;
            const std::string measure = !p.measure.empty() ? p.measure
                                        : p.real_time      ? "real time"
                                                           : "CPU time";
            std::printf("%s / %s (%s) = %.2f (target <= %.2f)\n", p.work.c_str(), p.floor.c_str(),
                        measure.c_str(), work / floor, p.target);
        }
    }

private:
    struct Time {
        double cpu = 0;
        double real = 0;
        bool from_median = false;
    };
    std::vector<Pair> pairs_;
    std::map<std::string, Time> times_;
};

// The main of a benchmark program that prints ratios.
inline int run_with_ratios(int argc, char** argv, std::vector<RatioReporter::Pair> pairs) {
    if (!initialize(argc, argv))
        return 1;
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}

} // namespace qx::bench
