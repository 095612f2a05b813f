// libFuzzer target for the drive cycle reader. The input is the cycle file.
// Checks, at positions taken from the file's own row starts:
// - reading on from one position to the next gives, at every position, what
//   a reader reading the file from its start gives (rows in effect, the next
//   row's start, the key command, the two rows kept), or the same error;
// - a reader resynchronised from the two rows kept, as after a snapshot
//   load, goes on exactly like the reader it was taken from, when that pair
//   of rows stands only there in the file;
// - blanks in front of the file, enough to carry it across the reader's
//   64 KiB buffer, change no row;
// - a bad entry is an IoError naming the file, in UTF-8;
// - a reader on the calls recorded from the file (a sweep's runs) reads on
//   exactly like the reader on the file.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/cycle_file.h"
#include "formats/errors.h"
#include "fuzz_support.h"
#include "persist/cycle_reader.h"
#include "sim/defaults.h"

using namespace kravelo;
using namespace kravelo::fuzz;

namespace {

using Row = std::array<double, 6>;

bool SameRow(const Row& a, const Row& b) {
    return std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

// Every row of the file as ReadCycleNumbers gives them, up to a bad entry.
struct Rows {
    std::vector<Row> rows;
    std::string error;  // the bad entry's message; empty when none
};

Rows AllRows(const std::string& file) {
    Rows r;
    auto f = OpenCycleFile(file);
    try {
        while (!f->AtEnd()) {
            Row row{};
            ReadCycleNumbers(*f, row);
            r.rows.push_back(row);
        }
    } catch (const IoError& e) {
        r.error = e.what();
        Check(e.file() == file && IsUtf8(r.error), "an unclear message: " + r.error);
    }
    return r;
}

// What a call of ReadCycleRow leaves behind.
struct State {
    std::array<double, 7> out{};
    char key = 0;
    Row inEffect{}, ahead{};
    std::string error;

    static State Of(const Model& m, const std::string& error) {
        const SimState& s = m.sim;
        State st;
        st.out = {s.RowStart, s.RowSpeed, s.RowSlope,    s.RowMode,
                  s.RowDt,    s.RowCurve, s.NextRowStart};
        st.key = s.KeyCommand;
        st.inEffect = m.cyc.CycleRowInEffect;
        st.ahead = m.cyc.CycleRowAhead;
        st.error = error;
        return st;
    }
    bool operator==(const State& o) const {
        return std::memcmp(out.data(), o.out.data(), sizeof(double) * out.size()) == 0 &&
               key == o.key && SameRow(inEffect, o.inEffect) && SameRow(ahead, o.ahead) &&
               error == o.error;
    }
};

State Call(Model& m, const std::string& file, double position) {
    try {
        ReadCycleRow(m, file, position);
    } catch (const IoError& e) {
        return State::Of(m, e.what());
    }
    return State::Of(m, "");
}

Model Fresh() {
    Model m;
    InitDefaults(m);
    m.sim.StepCount = 1;  // the first step of a run
    return m;
}

// Positions: 0, row starts spread over the file and the doubles just above
// them, and one beyond every row; ascending.
std::vector<double> Positions(const std::vector<Row>& rows) {
    std::vector<double> p = {0.0};
    const std::size_t picks = rows.size() < 5 ? rows.size() : 5;
    for (std::size_t i = 0; i < picks; ++i) {
        const double key = rows[i * rows.size() / picks][0];
        if (!(key >= 0)) continue;
        p.push_back(key);
        p.push_back(std::nextafter(key, std::numeric_limits<double>::infinity()));
    }
    p.push_back(std::numeric_limits<double>::max());
    std::sort(p.begin(), p.end());
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string file = WorkFolder("cycle").file("C.CYK");
    WriteFile(file, bytes);
    const Rows all = AllRows(file);
    const std::vector<double> positions = Positions(all.rows);
    const std::size_t half = positions.size() / 2;

    // A reader on the calls recorded from the file, as the runs of a sweep
    // read it.
    std::shared_ptr<const CycleCalls> recorded;
    {
        auto f = OpenCycleFile(file);
        recorded = RecordCycleCalls(*f, SIZE_MAX);
        Check(recorded != nullptr, "the calls on a cycle file could not be recorded");
    }
    Model replayed = Fresh();
    replayed.svc.OpenCycle = [recorded](const std::string& name) {
        auto f = OpenCycleFile(name);
        f->Replay(recorded);
        return f;
    };

    Model reader = Fresh();
    Model resynced;
    bool compareResynced = false;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const double p = positions[i];
        reader.sim.StepCount = static_cast<int32_t>(i + 1);
        const State on = Call(reader, file, p);
        Model fresh = Fresh();
        const State anew = Call(fresh, file, p);
        Check(on == anew, "reading on to " + Show(p) + " differs from reading anew: \"" + on.error +
                              "\" / \"" + anew.error + "\"");
        replayed.sim.StepCount = reader.sim.StepCount;
        Check(Call(replayed, file, p) == on,
              "the recorded calls differ from the file at " + Show(p));
        if (compareResynced) {
            resynced.sim.StepCount = reader.sim.StepCount;
            Check(Call(resynced, file, p) == on, "the resynchronised reader differs at " + Show(p));
        }
        if (!on.error.empty()) break;

        if (i + 1 == half) {
            // The rows the reader has taken: the row ahead moves on while its
            // start lies below the position.
            std::size_t taken = 0;
            double aheadStart = 0;  // the start values' row start
            for (std::size_t j = 0; j <= i; ++j)
                while (taken < all.rows.size() && aheadStart < positions[j])
                    aheadStart = all.rows[taken++][0];
            if (taken >= 2) {
                Check(SameRow(all.rows[taken - 1], on.ahead) &&
                          SameRow(all.rows[taken - 2], on.inEffect),
                      "the rows kept are not the last two rows read");
                std::size_t first = 1;
                while (!(all.rows[first - 1] == on.inEffect && all.rows[first] == on.ahead))
                    ++first;
                if (first == taken - 1) {
                    resynced = reader;
                    resynced.cyc.File.reset();
                    resynced.sim.CycleType = CycleType::Time;
                    resynced.cfg.Ttidd = file;
                    ResyncCycleReader(resynced);
                    compareResynced = true;
                }
            }
        }
    }

    if (size > 0 && data[0] % 8 == 0) {
        const std::size_t blanks = (1 << 16) - 64 + (size > 1 ? data[1] % 128 : 0);
        WriteFile(file, std::string(blanks, ' ') + std::string(bytes));
        const Rows padded = AllRows(file);
        bool same = padded.rows.size() == all.rows.size() && padded.error == all.error;
        for (std::size_t i = 0; same && i < all.rows.size(); ++i)
            same = SameRow(padded.rows[i], all.rows[i]);
        Check(same, "blanks in front of the file change its rows");
    }
    return 0;
}
