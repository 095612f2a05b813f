/*
 * Turns a speed trace (a CSV with time and speed columns) or a GPS track (GPX) into cycle-file
 * rows, and writes them as fixed-width text. MakeCycleTool reads the options and the two names.
 * MakeCycleFile then reads the input, picks the reader and writes what CycleFileBytes makes of the
 * result. CycleFromTrace puts rows at the trace's own times or on a fixed --dt grid.
 * CycleFromTrack measures geodesic distances, smooths elevation and heading on a grid, finds stops
 * and curves, and puts rows at distance keys. Both end with the same pair of closing rows and
 * collect warnings, which the tool prints before its summary.
 */
#include "app/make_cycle.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

#include "app/args.h"
#include "app/gpx.h"
#include "app/tool_text.h"
#include "formats/cp1252.h"
#include "formats/csv.h"
#include "formats/errors.h"
#include "formats/file_read.h"
#include "formats/file_write.h"
#include "formats/numbers.h"

namespace kravelo {

using tools::Error;
using tools::Num;

namespace {

// Size cap passed to ReadRegularFile: 256 shifted left by 20, that is 256 MiB.
constexpr std::size_t kMaxInputBytes = 256u << 20;
// Trace speeds above this after unit conversion are rejected; 150 m/s is 540 km/h, so a km/h
// column labelled speed_ms fails here.
constexpr double kMaxSpeed = 150.0;  // m/s: no car's trace goes above
// Heading units of the road per degree of the real road's turn: a right-angle
// turn is 45 units, about what the sample road's turns at a junction give.
constexpr double kHeadingPerDegree = 0.5;

// A string already as wide as `width` comes back whole, so a wide number widens its column instead
// of being cut; `left` puts the spaces after the text.
std::string Padded(const std::string& s, std::size_t width, bool left) {
    if (s.size() >= width) return s;
    return left ? s + std::string(width - s.size(), ' ') : std::string(width - s.size(), ' ') + s;
}

// Linear interpolation of ys over rising xs at x (clamped at the ends); `at`
// is where the walk stood before, for calls with rising x.
double Interpolate(const std::vector<double>& xs, const std::vector<double>& ys, double x,
                   std::size_t& at) {
    // Outside the xs range the end values are returned; xs and ys must be non-empty and of equal
    // size.
    if (x <= xs.front()) return ys.front();
    if (x >= xs.back()) return ys.back();
    // A cursor past the end or already beyond x is reset to 0, so a smaller x still gives the
    // right value, only with a longer walk; with rising x the walk resumes, making a whole pass
    // linear.
    if (at >= xs.size() || xs[at] > x) at = 0;
    while (at + 1 < xs.size() && xs[at + 1] < x) ++at;
    // Equal neighbouring xs give the right-hand value instead of dividing by zero. Example: xs
    // {0,10}, ys {2,4}, x 2.5 gives 2 + 2·0.25 = 2.5.
    const double x0 = xs[at], x1 = xs[at + 1];
    if (x1 <= x0) return ys[at + 1];
    return ys[at] + (ys[at + 1] - ys[at]) * (x - x0) / (x1 - x0);
}

// For a single lookup: lower_bound finds the first xs not below x, and the cursor starts one
// before it (never below 0), so the walk in Interpolate is short.
double InterpolateAt(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
    std::size_t at = static_cast<std::size_t>(
        std::max<std::ptrdiff_t>(0, std::lower_bound(xs.begin(), xs.end(), x) - xs.begin() - 1));
    return Interpolate(xs, ys, x, at);
}

}  // namespace

// ------------------------------------------------------------ speed trace

MadeCycle CycleFromTrace(const std::string& csv, const std::string& fileName,
                         const CycleToolOptions& o) {
    // CSV errors are thrown again as ParseError with the file name and the CSV line.
    std::vector<CsvRecord> records;
    try {
        records = ReadCsv(csv);
    } catch (const CsvError& e) {
        throw ParseError(Error(fileName, e.line(), e.problem()));
    }
    if (records.empty()) throw ParseError(Error(fileName, 1, "filen är tom, ingen rubrikrad"));
    const CsvRecord& header = records.front();
    // Columns are found by exact header names, and other columns are ignored. Each speed name
    // brings its factor to m/s, and a second speed column of any unit is an error. A repeated
    // time_s or grade_pct keeps the last one.
    int timeCol = -1, speedCol = -1, gradeCol = -1;
    double toMs = 1;
    for (std::size_t j = 0; j < header.fields.size(); ++j) {
        const std::string& name = header.fields[j];
        const int col = static_cast<int>(j);
        double factor = 0;
        if (name == "speed_kmh") factor = 1 / 3.6;
        if (name == "speed_ms") factor = 1;
        if (name == "speed_mph") factor = 0.44704;
        if (factor > 0) {
            if (speedCol >= 0)
                throw ParseError(Error(fileName, header.line,
                                       "två hastighetskolumner; en av speed_kmh, speed_ms och "
                                       "speed_mph ska stå"));
            speedCol = col;
            toMs = factor;
        } else if (name == "time_s") {
            timeCol = col;
        } else if (name == "grade_pct") {
            gradeCol = col;
        }
    }
    if (timeCol < 0) throw ParseError(Error(fileName, header.line, "kolumnen time_s saknas"));
    if (speedCol < 0)
        throw ParseError(Error(fileName, header.line,
                               "ingen hastighetskolumn: speed_kmh, speed_ms eller speed_mph"));

    std::vector<double> t, v, g;
    // Every data row must have as many fields as the header, and each used field must be a finite
    // number. Time must strictly rise, speed must lie within 0..kMaxSpeed, and grade within ±100
    // %. Without a grade column the grade is 0.
    for (std::size_t k = 1; k < records.size(); ++k) {
        const CsvRecord& r = records[k];
        if (r.fields.size() != header.fields.size())
            throw ParseError(Error(fileName, r.line,
                                   std::to_string(r.fields.size()) + " värden där rubriken har " +
                                       std::to_string(header.fields.size()) + " kolumner"));
        auto number = [&](int col) {
            double x = 0;
            if (!ParseNumber(r.fields[col], x, false) || !std::isfinite(x))
                throw ParseError(Error(fileName, r.line,
                                       "\"" + DisplayBytes(r.fields[col]) + "\" i kolumnen " +
                                           header.fields[col] + " är inget tal"));
            return x;
        };
        const double time = number(timeCol);
        const double speed = number(speedCol) * toMs;
        const double grade = gradeCol >= 0 ? number(gradeCol) : 0.0;
        if (!t.empty() && !(time > t.back()))
            throw ParseError(Error(
                fileName, r.line,
                "tiden stiger inte (" + Num(time, 6) + " s efter " + Num(t.back(), 6) + " s)"));
        if (speed < 0) throw ParseError(Error(fileName, r.line, "hastigheten är negativ"));
        if (speed > kMaxSpeed)
            throw ParseError(Error(
                fileName, r.line,
                "hastigheten " + Num(speed * 3.6, 1) + " km/h är orimlig (fel enhet i rubriken?)"));
        if (std::fabs(grade) > 100)
            throw ParseError(Error(fileName, r.line, "lutningen är över 100 %"));
        t.push_back(time);
        v.push_back(speed);
        g.push_back(grade);
    }
    // Two rows are the minimum, since each row below uses the gap to the next time.
    if (t.size() < 2) throw ParseError(Error(fileName, 0, "minst två rader med värden behövs"));

    // The row times: the trace's own, or a fixed step from its first time.
    std::vector<double> times, speeds, grades;
    // The trace is resampled from its first time; the 1e-9 keeps a span that is an exact multiple
    // of dt from rounding down. Example: times 0..10 s with dt 3 give rows at 0, 3, 6 and 9; the
    // tail after 9 s is dropped. Each column keeps its own cursor.
    if (o.dt > 0) {
        const double span = t.back() - t.front();
        const auto count = static_cast<std::size_t>(std::floor(span / o.dt + 1e-9)) + 1;
        if (count < 2)
            throw ParseError(
                Error(fileName, 0, "--dt är längre än spåret (" + Num(span, 3) + " s)"));
        if (count > 20000000) throw ParseError(Error(fileName, 0, "--dt ger för många rader"));
        std::size_t at = 0, atG = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const double x = t.front() + static_cast<double>(k) * o.dt;
            times.push_back(x);
            speeds.push_back(Interpolate(t, v, x, at));
            grades.push_back(Interpolate(t, g, x, atG));
        }
    } else {
        times = t;
        speeds = v;
        grades = g;
    }

    MadeCycle c;
    // The step defaults to 0.5. Each row's dt is the step, capped at the gap to the next time.
    const double step = o.step > 0 ? o.step : 0.5;
    const std::size_t m = times.size();
    // Row k has the time since the start, the speed at the next time and the mean grade over the
    // interval. Distance is summed by the trapezoid rule: 10 to 20 m/s over 2 s adds 30 m.
    for (std::size_t k = 0; k + 1 < m; ++k) {
        const double span = times[k + 1] - times[k];
        c.rows.push_back({times[k] - times.front(), speeds[k + 1], (grades[k] + grades[k + 1]) / 2,
                          0, std::min(step, span), 0, ""});
        c.meters += (speeds[k] + speeds[k + 1]) / 2 * span;
    }
    // The two closing rows keep the last speed and grade: one at the last time with mode 100, and
    // one a further lastSpan later. c.length is the trace's time span.
    const double last = times[m - 1] - times.front();
    const double lastSpan = times[m - 1] - times[m - 2];
    c.rows.push_back(
        {last, speeds[m - 1], grades[m - 1], 100, std::min(step, lastSpan), 0, "Programslut"});
    c.rows.push_back({last + lastSpan, speeds[m - 1], grades[m - 1], 0, std::min(step, lastSpan), 0,
                      "sista raden gor ingenting"});
    c.length = last;
    // A trace whose first speed is above 0.5 m/s (1.8 km/h) gets a warning.
    if (speeds.front() > 0.5)
        c.warnings.push_back("spåret börjar i " + Num(speeds.front() * 3.6, 1) +
                             " km/h; bilen startar stillastående");
    return c;
}

// -------------------------------------------------------------- GPS track

namespace {

// Distance along the track where it stood still, and for how many seconds.
struct Stop {
    double at = 0;  // m
    double seconds = 0;
};

// Grid distance where a curve begins, its signed code, and how many metres from there rows carry
// the code (the len part of the code).
struct Curve {
    double start = 0;  // m
    int code = 0;
    double length = 0;  // m, as the code says
};

}  // namespace

MadeCycle CycleFromTrack(const std::string& gpx, const std::string& fileName,
                         const CycleToolOptions& o) {
    const std::vector<GpxPoint> p = ReadGpx(gpx, fileName);
    const std::size_t n = p.size();
    // More than five million points are refused.
    if (n > 5000000) throw ParseError(Error(fileName, 0, "spåret har för många punkter"));
    MadeCycle c;
    c.distance = true;
    // Without --speed-kmh the track's own times give the speeds, so every point needs a time and
    // the times must not fall; equal times pass.
    const bool useTimes = !(o.speedKmh > 0);
    if (useTimes) {
        for (const GpxPoint& q : p)
            if (!q.time)
                throw ParseError(Error(fileName, q.line,
                                       "punkten har ingen tid; ange --speed-kmh för att köra "
                                       "spåret med en fast hastighet"));
        for (std::size_t i = 1; i < n; ++i)
            if (*p[i].time < *p[i - 1].time)
                throw ParseError(Error(fileName, p[i].line, "tiden går bakåt"));
    }

    // Distances along the track on the WGS84 ellipsoid, and the headings.
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    // d[i] is the summed geodesic distance to point i, and heading[i] is the azimuth towards the
    // next point. Steps under 0.5 m keep the previous heading, so points nearly on top of each
    // other give no random direction. Gaps over 1 km, or over 50 m across a segment change, are
    // warned about.
    std::vector<double> d(n, 0.0), heading(n, 0.0);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        double s12 = 0, azi1 = 0, azi2 = 0;
        earth.Inverse(p[i].lat, p[i].lon, p[i + 1].lat, p[i + 1].lon, s12, azi1, azi2);
        d[i + 1] = d[i] + s12;
        heading[i] = s12 > 0.5 ? azi1 : (i > 0 ? heading[i - 1] : azi1);
        const bool newSegment = p[i + 1].segment != p[i].segment;
        if (s12 > 1000 || (newSegment && s12 > 50))
            c.warnings.push_back("lucka på " + Num(s12, 0) + " m före punkten på rad " +
                                 std::to_string(p[i + 1].line) + ": den räknas som en rak väg");
    }
    // The last point takes the heading of the one before it.
    heading[n - 1] = n > 1 ? heading[n - 2] : 0;
    const double total = d[n - 1];
    // Tracks shorter than 10 m are rejected; a single point falls here, since its total is 0.
    if (total < 10) throw ParseError(Error(fileName, 0, "spåret är kortare än 10 m"));

    // Elevations: missing ones interpolated from the points that have them.
    std::vector<double> withD, withE;
    // Points with an elevation, with their distances. Interpolate over them fills the gaps and
    // clamps at the ends; with none, elev stays 0.
    for (std::size_t i = 0; i < n; ++i)
        if (p[i].elevation) {
            withD.push_back(d[i]);
            withE.push_back(*p[i].elevation);
        }
    if (withD.empty())
        c.warnings.push_back("spåret har inga höjder: vägen räknas som plan");
    else if (withD.size() < n)
        c.warnings.push_back(std::to_string(n - withD.size()) +
                             " punkter saknar höjd: den interpoleras från grannarna");

    // A grid along the road: elevations smoothed over smoothM, headings over 30 m.
    const double h = std::max(5.0, total / 4000000.0);
    const auto cells = static_cast<std::size_t>(std::ceil(total / h)) + 1;
    std::vector<double> gridD(cells), elev(cells, 0.0), head(cells);
    {
        std::size_t atE = 0, seg = 0;
        double unwrap = 0, previous = heading[0];
        // Each cell takes the heading of the track step containing x. Turns are wrapped into ±180
        // and summed, so head runs on without jumps: 350° followed by 10° adds +20, not −340.
        for (std::size_t j = 0; j < cells; ++j) {
            const double x = std::min(total, static_cast<double>(j) * h);
            gridD[j] = x;
            if (!withD.empty()) elev[j] = Interpolate(withD, withE, x, atE);
            while (seg + 1 < n && d[seg + 1] <= x) ++seg;
            const double a = heading[std::min(seg, n - 1)];
            double turn = a - previous;
            while (turn > 180) turn -= 360;
            while (turn < -180) turn += 360;
            unwrap += turn;
            previous = a;
            head[j] = unwrap;
        }
    }
    // A moving mean over floor(window/h/2) cells on each side, using prefix sums so each cell
    // costs a constant amount. Near the ends the window is cut short. Example: window 50 m with h
    // 5 gives 5 cells each side, an 11-cell mean.
    auto smooth = [&](const std::vector<double>& ys, double window) {
        const auto half = static_cast<std::ptrdiff_t>(std::max(0.0, window / h / 2));
        std::vector<double> prefix(ys.size() + 1, 0.0);
        for (std::size_t j = 0; j < ys.size(); ++j) prefix[j + 1] = prefix[j] + ys[j];
        std::vector<double> out(ys.size());
        const auto size = static_cast<std::ptrdiff_t>(ys.size());
        for (std::ptrdiff_t j = 0; j < size; ++j) {
            const std::ptrdiff_t a = std::max<std::ptrdiff_t>(0, j - half);
            const std::ptrdiff_t b = std::min<std::ptrdiff_t>(size - 1, j + half);
            out[static_cast<std::size_t>(j)] =
                (prefix[static_cast<std::size_t>(b + 1)] - prefix[static_cast<std::size_t>(a)]) /
                static_cast<double>(b - a + 1);
        }
        return out;
    };
    const std::vector<double> elevS = smooth(elev, o.smoothM);
    const std::vector<double> headS = smooth(head, 30.0);
    // Climb and descent add up the rises and falls of the smoothed elevation between neighbouring
    // cells.
    for (std::size_t j = 1; j < cells; ++j) {
        const double rise = elevS[j] - elevS[j - 1];
        (rise > 0 ? c.climb : c.descent) += std::fabs(rise);
    }

    // Stops: where the track stood still (within 3 m) for 5 s or more, and
    // the moving time (stops taken out) at every point.
    std::vector<Stop> stops;
    std::vector<double> moving(n, 0.0);
    if (useTimes) {
        // From point i, j grows while points stay within 3 m of d[i]. A run lasting 5 s or more,
        // with points after it, is a stop at d[i]. All its points get point i's moving time, and
        // its length is taken off later points. Otherwise each point keeps its time minus what was
        // removed so far. Without times there are no stops.
        double removed = 0;
        std::size_t i = 0;
        while (i < n) {
            std::size_t j = i;
            while (j + 1 < n && d[j + 1] - d[i] < 3) ++j;
            const double stood = *p[j].time - *p[i].time;
            if (stood >= 5 && j + 1 < n) {  // standing at the end is no stop: the end comes
                for (std::size_t k = i; k <= j; ++k) moving[k] = *p[i].time - removed;
                stops.push_back({d[i], stood});
                removed += stood;
            } else {
                for (std::size_t k = i; k <= j; ++k) moving[k] = *p[k].time - removed;
            }
            i = j + 1;
        }
    }

    // Curves: runs of the smoothed heading turning faster than 0.15 degrees a
    // metre the same way, with a turn of 15 degrees or more.
    std::vector<Curve> curves;
    {
        // rate is the smoothed heading's change per metre. A run starts where |rate| exceeds 0.15
        // and lasts while it stays above that with the same sign; theta is the run's whole turn.
        std::size_t j = 0;
        while (j + 1 < cells) {
            const double rate = (headS[j + 1] - headS[j]) / h;
            if (std::fabs(rate) <= 0.15) {
                ++j;
                continue;
            }
            const bool right = rate > 0;
            std::size_t e = j;
            while (e + 1 < cells) {
                const double r = (headS[e + 1] - headS[e]) / h;
                if (std::fabs(r) <= 0.15 || (r > 0) != right) break;
                ++e;
            }
            const double theta = headS[e] - headS[j];
            const double span = std::max(h, gridD[e] - gridD[j]);
            // units is 0.5 per degree. k (1..9) is chosen so that units/(0.2k) comes near the
            // run's span, and len is units/(0.2k); k rises while len is over 999. Example: 90°
            // over 50 m gives units 45, k = round(4.5) = 5, len 45, code 5045, negative when the
            // heading falls.
            if (std::fabs(theta) >= 15) {
                const double units = kHeadingPerDegree * std::fabs(theta);
                long k = std::lround(units / (0.2 * span));
                k = std::clamp(k, 1L, 9L);
                long len = std::lround(units / (0.2 * static_cast<double>(k)));
                while (len > 999 && k < 9)
                    len = std::lround(units / (0.2 * static_cast<double>(++k)));
                if (len > 999) {
                    len = 999;
                    c.warnings.push_back("kurvan vid " + Num(gridD[j], 0) + " m vänder " +
                                         Num(std::fabs(theta), 0) +
                                         " grader, mer än en kurvkod rymmer");
                }
                if (len >= 1) {
                    const int code = static_cast<int>(k * 1000 + len) * (right ? 1 : -1);
                    curves.push_back({gridD[j], code, static_cast<double>(len)});
                }
            }
            // Scanning resumes after the run, so runs never overlap.
            j = e + 1;
        }
    }
    c.curves = static_cast<int>(curves.size());
    c.stops = static_cast<int>(stops.size());

    // The rows: one at least every rowM, and at every curve start, stop and
    // 10 m after a stop (where the car sets off again), then the end.
    std::vector<double> keys;
    // Keys are taken every rowM from 0, at curve starts, at stops, and 10 m after each stop. After
    // sorting, keys at or past total are dropped. A key within 1 m of the last kept one replaces
    // it, so kept keys are at least 1 m apart.
    for (double x = 0; x < total; x += o.rowM) keys.push_back(x);
    for (const Curve& cv : curves) keys.push_back(cv.start);
    for (const Stop& s : stops) {
        keys.push_back(s.at);
        if (s.at + 10 < total) keys.push_back(s.at + 10);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<double> unique;
    for (double x : keys) {
        if (x >= total) continue;
        // Rows closer than 1 m are one; a stop or a curve start wins.
        if (!unique.empty() && x - unique.back() < 1) {
            unique.back() = x;
            continue;
        }
        unique.push_back(x);
    }
    keys = unique;

    // The row dt defaults to 0.04 for tracks.
    const double step = o.step > 0 ? o.step : 0.04;
    double movingTotal = 0;
    for (std::size_t r = 0; r < keys.size(); ++r) {
        const double a = keys[r];
        const double b = r + 1 < keys.size() ? keys[r + 1] : total;
        CycleFileRow row;
        row.key = a;
        // Slope in percent from the smoothed elevation over [a, b); b is the next key or total,
        // and since keys lie below total, b − a is positive.
        row.slope =
            withD.empty()
                ? 0.0
                : (InterpolateAt(gridD, elevS, b) - InterpolateAt(gridD, elevS, a)) / (b - a) * 100;
        // Speed is the distance over the moving time between a and b, both interpolated against
        // the points' distances. Zero moving time (inside a stop) repeats the previous row's
        // speed. Above 70 m/s the row warns and is set to 250 km/h. movingTotal adds up each row's
        // time at its speed.
        if (useTimes) {
            const double dt = InterpolateAt(d, moving, b) - InterpolateAt(d, moving, a);
            row.speed = dt > 0 ? (b - a) / dt : (c.rows.empty() ? 0.0 : c.rows.back().speed);
            if (row.speed > 70) {
                c.warnings.push_back("farten " + Num(row.speed * 3.6, 0) + " km/h mellan " +
                                     Num(a, 0) + " och " + Num(b, 0) +
                                     " m är orimlig (en lucka i spåret?): den sätts till 250 km/h");
                row.speed = 250 / 3.6;
            }
            movingTotal += row.speed > 0 ? (b - a) / row.speed : 0;
        } else {
            row.speed = o.speedKmh / 3.6;
        }
        row.dt = step;
        // A row takes the code of the last curve whose [start, start + length) holds a. The row
        // exactly at a stop gets speed 0, mode 21, the stop's seconds as dt, and a note.
        for (const Curve& cv : curves)
            if (cv.start <= a + 1e-9 && a < cv.start + cv.length) row.curve = cv.code;
        for (const Stop& s : stops)
            if (std::fabs(s.at - a) < 1e-9) {
                row.speed = 0;
                row.mode = 21;
                row.dt = s.seconds;
                row.note = "stopp i " + Num(s.seconds, 0) + " s";
            }
        c.rows.push_back(row);
    }
    // The closing rows at total and total + 10 have slope 0 and repeat the last speed, or 0 when
    // the last row was a stop.
    const double lastSpeed = c.rows.back().mode == 21 ? 0.0 : c.rows.back().speed;
    c.rows.push_back({total, lastSpeed, 0, 100, step, 0, "Programslut"});
    c.rows.push_back({total + 10, lastSpeed, 0, 0, step, 0, "sista raden gor ingenting"});
    c.length = total;
    // With a fixed speed, the time is the length divided by that speed.
    c.seconds = useTimes ? movingTotal : total / (o.speedKmh / 3.6);
    return c;
}

// Fields are separated by one space. The key has 2 decimals for distance cycles and 3 for time
// cycles, left-aligned in 9. Speed (4 decimals, width 8), slope (2, width 6), mode (width 4), dt
// (3, width 6) and curve (width 6) are right-aligned. A note follows after three spaces, and every
// line ends in CRLF.
std::string CycleFileBytes(const MadeCycle& c) {
    std::string out;
    for (const CycleFileRow& r : c.rows) {
        std::string line =
            Padded(Num(r.key, c.distance ? 2 : 3), 9, true) + " " +
            Padded(Num(r.speed, 4), 8, false) + " " + Padded(Num(r.slope, 2), 6, false) + " " +
            Padded(std::to_string(r.mode), 4, false) + " " + Padded(Num(r.dt, 3), 6, false) + " " +
            Padded(std::to_string(r.curve), 6, false);
        if (!r.note.empty()) line += "   " + r.note;
        out += line + "\r\n";
    }
    return out;
}

// ------------------------------------------------------------------ tool

MadeCycle MakeCycleFile(const CycleToolOptions& o) {
    // The input is a track when its name ends in .gpx in any case, or when its first byte that is
    // not whitespace or a UTF-8 BOM byte is '<'; otherwise it is a CSV. The output is written only
    // after the cycle is made, so a parse error writes nothing.
    const std::string bytes = ReadRegularFile(Folder{}, AbsoluteName(o.input), kMaxInputBytes);
    std::string lower = o.input;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::size_t lead = bytes.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    const bool gpx = (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".gpx") == 0) ||
                     (lead != std::string::npos && bytes[lead] == '<');
    MadeCycle c = gpx ? CycleFromTrack(bytes, o.input, o) : CycleFromTrace(bytes, o.input, o);
    WriteFileAtomically(AbsoluteName(o.output), CycleFileBytes(c), o.output);
    return c;
}

int MakeCycleTool(const std::vector<std::string>& args) {
    CycleToolOptions o;
    std::vector<std::string> names;
    try {
        OptionReader r(args);
        // Reads the option's value and requires a finite number above 0; otherwise it throws
        // UsageError.
        auto positive = [&](double& out) {
            std::string text;
            r.Value(text);
            double x = 0;
            if (!ParseNumber(text, x, false) || !std::isfinite(x) || x <= 0)
                throw UsageError("\"" + DisplayBytes(text) + "\" är inget tal över 0");
            out = x;
        };
        // "--make-cycle" itself is skipped, so the whole argument list can be passed. Unknown
        // options go to r.Unknown, and anything else counts as a name; exactly two non-empty names
        // are needed.
        while (const std::string* a = r.Next()) {
            if (*a == "--make-cycle") continue;
            if (*a == "--dt") {
                positive(o.dt);
            } else if (*a == "--step") {
                positive(o.step);
            } else if (*a == "--speed-kmh") {
                positive(o.speedKmh);
            } else if (*a == "--smooth-m") {
                positive(o.smoothM);
            } else if (*a == "--row-m") {
                positive(o.rowM);
            } else if (tools::IsOption(*a)) {
                r.Unknown();
            } else {
                names.push_back(*a);
            }
        }
        if (names.size() != 2 || names[0].empty() || names[1].empty())
            throw UsageError("--make-cycle väntar INDATA (CSV eller GPX) och UT.CYK");
        // A row spacing under 1 m is refused, since keys closer than 1 m merge anyway.
        if (o.rowM < 1) throw UsageError("--row-m väntar minst 1 m");
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    // Usage errors have returned 1 before any file is read. From here, any exception is printed
    // and also gives 1.
    o.input = names[0];
    o.output = names[1];
    try {
        const MadeCycle c = MakeCycleFile(o);
        for (const std::string& w : c.warnings) std::cerr << "Varning: " << w << "\n";
        double top = 0;
        // The top speed covers every row, closing rows included, in m/s, and is printed ×3.6 as
        // km/h.
        for (const CycleFileRow& row : c.rows) top = std::max(top, row.speed);
        if (c.distance) {
            std::printf(
                "Vägcykeln \"%s\": %zu rader, %.3f km, stigning %.0f m, fall %.0f m, %d kurvor, "
                "%d stopp, körtid %.0f s (utan stopp), högsta fart %.1f km/h.\n",
                DisplayBytes(o.output).c_str(), c.rows.size(), c.length / 1000, c.climb, c.descent,
                c.curves, c.stops, c.seconds, top * 3.6);
        } else {
            // For a time cycle, the mean speed is the trapezoid distance over the time span, and 0
            // when the span is 0.
            std::printf(
                "Tidscykeln \"%s\": %zu rader, %.0f s, %.3f km, medelfart %.1f km/h, högsta %.1f "
                "km/h.\n",
                DisplayBytes(o.output).c_str(), c.rows.size(), c.length, c.meters / 1000,
                c.length > 0 ? c.meters / c.length * 3.6 : 0.0, top * 3.6);
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}

}  // namespace kravelo
