// The cycle tool: a drive cycle file made from what users have, a speed trace
// (CSV, over time) or a GPS track (GPX, over distance).
//
//     kravelo --make-cycle INPUT OUT.CYK [--dt S] [--step S] [--speed-kmh V]
//                                        [--smooth-m M] [--row-m M]
#pragma once

#include <string>
#include <vector>

namespace kravelo {

struct CycleToolOptions {
    std::string input, output;
    double dt = 0;    // trace: a row every dt s; 0 = a row at every sample
    double step = 0;  // column 5 (the step's time increment); 0 = 0.5 s (time), 0.04 s (distance)
    double speedKmh = 0;   // track: this speed everywhere instead of the track's times; 0 = times
    double smoothM = 200;  // track: elevations averaged over this distance (m)
    double rowM = 50;      // track: a row at least every this many metres
};

// One row of a cycle file.
struct CycleFileRow {
    double key = 0;    // s or m
    double speed = 0;  // m/s
    double slope = 0;  // %
    int mode = 0;
    double dt = 0;  // s; for mode 21 the hold's seconds
    int curve = 0;
    std::string note;
};

struct MadeCycle {
    bool distance = false;  // a distance cycle (from a track); otherwise a time cycle
    std::vector<CycleFileRow> rows;
    std::vector<std::string> warnings;
    double length = 0;   // s (time cycle) or m (distance cycle)
    double meters = 0;   // the distance the demanded speeds cover (time cycle)
    double seconds = 0;  // the time the demanded speeds take, stops left out (distance cycle)
    double climb = 0, descent = 0;  // m, of the smoothed elevations
    int curves = 0, stops = 0;
};

// A time cycle from a speed trace: CSV with the columns time_s, one of
// speed_kmh, speed_ms and speed_mph, and optionally grade_pct. The row that
// starts at a time demands the speed the trace reaches at the next row's
// time; the end code (100) stands at the trace's last time. ParseError naming
// the file, the line and the reason.
MadeCycle CycleFromTrace(const std::string& csv, const std::string& fileName,
                         const CycleToolOptions& o);

// A distance cycle from a GPX track. ParseError naming the file, the line and
// the reason.
MadeCycle CycleFromTrack(const std::string& gpx, const std::string& fileName,
                         const CycleToolOptions& o);

// The bytes of the cycle file (CR LF lines, a note after the six numbers).
std::string CycleFileBytes(const MadeCycle& c);

// Reads `o.input` (GPX by its name's ending or a leading '<', otherwise a
// speed trace) and writes the cycle file `o.output` by temporary name and
// rename. ParseError or IoError, nothing written, when it cannot.
MadeCycle MakeCycleFile(const CycleToolOptions& o);

// The tool from the command line (the arguments after "--make-cycle"):
// status 0 after writing the file and telling what it made, 1 after telling
// why not (nothing written then).
int MakeCycleTool(const std::vector<std::string>& args);

}  // namespace kravelo
