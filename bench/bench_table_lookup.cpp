// Cost of one table lookup on a realistic engine table: the cached lookups,
// the resolved questions that the program's car asks, and the scanning
// readers that read the file on every call. Arguments cycle through a set of
// engine speeds and torques inside the tables, as a drive does.
//
// Tables: tests/data/lookup/engine.tab, and every engine table of the sample
// cars (sample/*/ files holding a two-dimensional table "2").
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/errors.h"
#include "formats/table_lookup.h"
#include "sim/state.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;

struct EngineTable {
    std::string file;
    std::vector<double> rpm;                    // for the full-load table "1"
    std::vector<std::pair<double, double>> op;  // (rpm, Nm) for the maps "2" to "5"
};

bool HoldsMaps(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return s.find("tab 2") != std::string::npos || s.find("TAB 2") != std::string::npos ||
           s.find("Tab 2") != std::string::npos;
}

// Operating points spread over the tables, keeping only those that the
// tables hold (a lookup beyond a table ends in the error stop).
EngineTable Prepare(const std::string& file) {
    EngineTable t{file, {}, {}};
    for (double rpm = 850; rpm <= 7000; rpm += 137) try {
            TABR1Scan(file, "1", 'i', 1, rpm);
            t.rpm.push_back(rpm);
        } catch (const TableLookupFailed&) {
        }
    for (double rpm = 850; rpm <= 7000; rpm += 411)
        for (double nm = 3; nm <= 200; nm += 13.3) try {
                for (const char* id : {"2", "3", "4", "5"}) TABR2Scan(file, id, 'i', rpm, nm, 'i');
                t.op.emplace_back(rpm, nm);
            } catch (const TableLookupFailed&) {
            }
    return t;
}

void Tabr1Cached(benchmark::State& state, const EngineTable& t) {
    TableCache m;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TABR1(m, t.file, "1", 'i', 1, t.rpm[i]));
        if (++i == t.rpm.size()) i = 0;
    }
}

void Tabr2Cached(benchmark::State& state, const EngineTable& t) {
    TableCache m;
    static const char* const ids[] = {"2", "3", "4", "5"};
    std::size_t i = 0, k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TABR2(m, t.file, ids[k], 'i', t.op[i].first, t.op[i].second, 'i'));
        if (++k == 4) {
            k = 0;
            if (++i == t.op.size()) i = 0;
        }
    }
}

// The questions as the program's car asks them: resolved once, each starting
// at the bracket of the call before.
void Tabr1Resolved(benchmark::State& state, const EngineTable& t) {
    TableCache m;
    OneDimLookup fullLoad(m, "1", 'i', 1);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fullLoad.Value(t.file, t.rpm[i]));
        if (++i == t.rpm.size()) i = 0;
    }
}

void Tabr2Resolved(benchmark::State& state, const EngineTable& t) {
    TableCache m;
    TwoDimLookup maps[] = {
        {m, "2", 'i', 'i'}, {m, "3", 'i', 'i'}, {m, "4", 'i', 'i'}, {m, "5", 'i', 'i'}};
    std::size_t i = 0, k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(maps[k].Value(t.file, t.op[i].first, t.op[i].second));
        if (++k == 4) {
            k = 0;
            if (++i == t.op.size()) i = 0;
        }
    }
}

void Tabr1Scan(benchmark::State& state, const EngineTable& t) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TABR1Scan(t.file, "1", 'i', 1, t.rpm[i]));
        if (++i == t.rpm.size()) i = 0;
    }
}

void Tabr2Scan(benchmark::State& state, const EngineTable& t) {
    static const char* const ids[] = {"2", "3", "4", "5"};
    std::size_t i = 0, k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            TABR2Scan(t.file, ids[k], 'i', t.op[i].first, t.op[i].second, 'i'));
        if (++k == 4) {
            k = 0;
            if (++i == t.op.size()) i = 0;
        }
    }
}

void Register(const std::string& name, const std::string& file) {
    // The preparation may end lookups in the error stop, which writes
    // ERROR.TAB in the current folder: do it in the temporary folder.
    fs::path here = fs::current_path();
    fs::current_path(fs::temp_directory_path());
    EngineTable t = Prepare(file);
    fs::current_path(here);
    if (t.rpm.empty() || t.op.empty()) return;
    benchmark::RegisterBenchmark(("TABR1/cached/" + name).c_str(), Tabr1Cached, t);
    benchmark::RegisterBenchmark(("TABR2/cached/" + name).c_str(), Tabr2Cached, t);
    benchmark::RegisterBenchmark(("TABR1/resolved/" + name).c_str(), Tabr1Resolved, t);
    benchmark::RegisterBenchmark(("TABR2/resolved/" + name).c_str(), Tabr2Resolved, t);
    benchmark::RegisterBenchmark(("TABR1/scan/" + name).c_str(), Tabr1Scan, t);
    benchmark::RegisterBenchmark(("TABR2/scan/" + name).c_str(), Tabr2Scan, t);
}

const int registered = [] {
    fs::path src = KRAVELO_SOURCE_DIR;
    Register("fixture", (src / "tests/data/lookup/engine.tab").string());
    std::error_code ec;
    for (const auto& car : fs::directory_iterator(src / "sample", ec)) {
        if (!car.is_directory()) continue;
        for (const auto& f : fs::directory_iterator(car.path(), ec))
            if (f.is_regular_file() && HoldsMaps(f.path()))
                Register(car.path().filename().string() + "/" + f.path().filename().string(),
                         f.path().string());
    }
    return 0;
}();

}  // namespace
}  // namespace kravelo
