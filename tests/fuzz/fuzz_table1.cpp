// libFuzzer target for the one-dimensional table lookup. The input is one to
// four lookups' arguments (table id, mode, column and argument, a byte each;
// the argument is taken from the file's own numbers or an edge value) and then
// the table file. The cached lookup TABR1 and the scanning reader TABR1Scan
// must give the same result bit for bit, or fail with the same two lines.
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
    if (!SplitTableInput(data, size, 4, in)) return 0;
    const std::string file = WorkFolder("table1").file("t.tab");
    WriteFile(file, in.file);
    const auto numbers = TableNumbers(in.file);

    TableCache cache;  // one for the input: later lookups reuse what earlier ones learnt
    // From the second lookup on, also a cache started from what the first
    // learnt, as a sweep's runs start.
    std::unique_ptr<TableCache> learnt;
    for (int k = 0; k < in.lookups; ++k) {
        if (k == 1) learnt = std::make_unique<TableCache>(cache);
        const uint8_t* a = in.args + 4 * k;
        const std::string id = PickId(a[0]);
        const char mode = PickMode(a[1]);
        const int column = a[2] % 10 - 1;  // -1 to 8
        const double arg = PickArgument(a[3], numbers);
        const Outcome scan = Run([&] { return TABR1Scan(file, id, mode, column, arg); });
        const Outcome cached = Run([&] { return TABR1(cache, file, id, mode, column, arg); });
        Check(scan == cached, "TABR1 id \"" + id + "\" mode " + std::to_string(int(mode)) +
                                  " column " + std::to_string(column) + " arg " + Show(arg) +
                                  ": scan " + scan.Text() + ", cached " + cached.Text());
        if (learnt) {
            const Outcome copied = Run([&] { return TABR1(*learnt, file, id, mode, column, arg); });
            Check(scan == copied,
                  "TABR1 from a learnt cache: scan " + scan.Text() + ", learnt " + copied.Text());
        }
    }
    return 0;
}
