// libFuzzer target for the two-dimensional table lookup. The input is one to
// four lookups' arguments (table id, column mode, row mode, row argument and
// column argument, a byte each; the arguments are taken from the file's own
// numbers or edge values) and then the table file. The cached lookup TABR2
// and the scanning reader TABR2Scan must give the same result bit for bit, or
// fail with the same two lines.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "table_support.h"

using namespace kravelo;
using namespace kravelo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TableInput in;
    if (!SplitTableInput(data, size, 5, in)) return 0;
    const std::string file = WorkFolder("table2").file("t.tab");
    WriteFile(file, in.file);
    const auto numbers = TableNumbers(in.file);

    TableCache cache;  // one for the input: later lookups reuse what earlier ones learnt
    // From the second lookup on, also a cache started from what the first
    // learnt, as a sweep's runs start.
    std::unique_ptr<TableCache> learnt;
    for (int k = 0; k < in.lookups; ++k) {
        if (k == 1) learnt = std::make_unique<TableCache>(cache);
        const uint8_t* a = in.args + 5 * k;
        const std::string id = PickId(a[0]);
        const char columnMode = PickMode(a[1]);
        const char rowMode = PickMode(a[2]);
        const double rowArg = PickArgument(a[3], numbers);
        const double columnArg = PickArgument(a[4], numbers);
        const Outcome scan =
            Run([&] { return TABR2Scan(file, id, columnMode, rowArg, columnArg, rowMode); });
        const Outcome cached =
            Run([&] { return TABR2(cache, file, id, columnMode, rowArg, columnArg, rowMode); });
        Check(scan == cached, "TABR2 id \"" + id + "\" modes " + std::to_string(int(columnMode)) +
                                  "/" + std::to_string(int(rowMode)) + " row " + Show(rowArg) +
                                  " column " + Show(columnArg) + ": scan " + scan.Text() +
                                  ", cached " + cached.Text());
        if (learnt) {
            const Outcome copied = Run(
                [&] { return TABR2(*learnt, file, id, columnMode, rowArg, columnArg, rowMode); });
            Check(scan == copied,
                  "TABR2 from a learnt cache: scan " + scan.Text() + ", learnt " + copied.Text());
        }
    }
    return 0;
}
