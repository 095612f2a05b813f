// The drive cycle reader: the rows of the cycle file (formats/cycle_file.h)
// handed to the cycle stage as the row in effect at a cycle position, and
// found again after a snapshot was loaded.
#include "persist/cycle_reader.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "formats/cycle_file.h"
#include "formats/errors.h"
#include "formats/numbers.h"
#include "persist/files.h"

namespace kravelo {

namespace {

// Opens the cycle file; a cycle setting left empty is told as such.
std::shared_ptr<CycleFile> OpenCycle(const Model& m, const std::string& name) {
    const char* setting = name == Cut250(m.cfg.Ttidd) ? "Ttidd" : "Tkarta";
    const std::string& file = FileSetting(m.cfg, name, setting);
    return m.svc.OpenCycle ? m.svc.OpenCycle(file) : OpenCycleFile(file, m.svc.Dir);
}

}  // namespace

void ReadCycleRow(Model& m, const std::string& fileName, double position) {
    CycleReaderState& c = m.cyc;
    SimState& s = m.sim;
    const std::string_view name = std::string_view(fileName).substr(0, kMaxText);

    // A new run, a position back before the row in effect or another file:
    // read from the start again. The two rows keep their values.
    if (s.StepCount < 2 || !(position >= c.CycleRowInEffect[0]) || name != c.CycleOpenName) {
        c.CycleOpenName = std::string(name);
        c.File.reset();
        c.File = OpenCycle(m, c.CycleOpenName);
    }
    // A file that could not be opened is tried again at every call.
    if (!c.File) c.File = OpenCycle(m, c.CycleOpenName);

    CycleFile& f = *c.File;
    while (!f.AtEnd() && c.CycleRowAhead[0] < position) {
        if (c.CycleRowInEffect[3] == static_cast<double>(kCodeDeclutch)) s.KeyCommand = ' ';
        c.CycleRowInEffect = c.CycleRowAhead;
        ReadCycleNumbers(f, c.CycleRowAhead);
        s.RowStart = c.CycleRowInEffect[0];
        s.RowSpeed = c.CycleRowInEffect[1];
        s.RowSlope = c.CycleRowInEffect[2];
        s.RowMode = c.CycleRowInEffect[3];
        s.RowDt = c.CycleRowInEffect[4];
        s.RowCurve = c.CycleRowInEffect[5];
        s.NextRowStart = c.CycleRowAhead[0];
        if (s.RowMode == static_cast<double>(kCodeDeclutch))
            s.KeyCommand = 'C';  // declutch and switch the engine off
    }
}

void ResyncCycleReader(Model& m) {
    CycleReaderState& c = m.cyc;
    const std::string name =
        Cut250(m.sim.CycleType == CycleType::Time ? m.cfg.Ttidd : m.cfg.Tkarta);
    c.CycleOpenName = name;
    c.File.reset();
    try {
        c.File = OpenCycleFile(name, m.svc.Dir);
    } catch (const IoError&) {
        return;  // the next ReadCycleRow tries again and reports it
    }

    CycleFile& f = *c.File;
    try {
        std::array<double, 6> previous{}, row{};
        bool havePrevious = false;
        while (!f.AtEnd()) {
            ReadCycleNumbers(f, row);
            if (havePrevious && previous == c.CycleRowInEffect && row == c.CycleRowAhead)
                return;  // reading goes on after the pair
            previous = row;
            havePrevious = true;
        }
    } catch (const IoError&) {
        // A bad entry before the pair: the pair cannot be found.
    }
    try {
        f.Rewind();
    } catch (const IoError&) {
        c.File.reset();
    }
}

void CloseCycleFile(Model& m) {
    m.cyc.File.reset();
}

}  // namespace kravelo
