/*
 * Turns a TOML car description into the three text tables a simulation reads: engine maps
 * (MOTOR.TAB), road load (FORDON.TAB) and gears (VAXEL.TAB). It also produces a summary of the
 * car. Description checks every table, key and number and reports errors with the file and line.
 * MakeCar builds the engine either from measured CSV maps on a grid or from data-sheet figures
 * through EngineModel, and writes all tables as CRLF text. MakeCarFolder writes the tables to a
 * temporary folder, checks that every lookup the simulation can make succeeds, draws the
 * efficiency picture, and only then moves them into the output folder, optionally preparing a
 * start folder from the sample files; MakeCarTool is the command-line entry that prints the
 * summary and warnings.
 */
#include "app/make_car.h"

#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "app/args.h"
#include "app/tool_text.h"
#include "formats/cp1252.h"
#include "formats/csv.h"
#include "formats/errors.h"
#include "formats/file_read.h"
#include "formats/file_write.h"
#include "formats/numbers.h"
#include "formats/table_lookup.h"
#include "persist/constants.h"
#include "view/sample_pictures.h"

#ifndef KRAVELO_SAMPLE_DIR
// An empty default makes the sample files be read by bare name, relative to the working directory.
#define KRAVELO_SAMPLE_DIR ""
#endif

namespace kravelo {

using tools::Error;
using tools::Num;

namespace {

namespace fs = std::filesystem;

// Powers from torque and speed (T · 2 · n · kPi / 60) and the rpm per m/s of each gear use this
// value.
constexpr double kPi = 3.14;               // the program's own constant for rpm <-> rad/s
// Multiplied by the drag area it gives the quadratic road-load coefficient f2 in N/(m/s)²; a drag
// area of 0.6 m² gives 0.383.
constexpr double kHalfAirDensity = 0.638;  // kg/m3, half of 1.276

// Limits x to [0, 1]; the engine model builds its ramps with it, zero before a threshold and one
// past it.
double Clamp01(double x) {
    return x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x;
}

// Formats v with printf's %*.*f: right-aligned in width characters (0 means no padding), with the
// given number of decimals.
std::string Fixed(double v, int width, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return buf;
}

// Pads on the right to width with spaces; a longer string is returned whole, never cut.
std::string Left(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}
// Pads on the left, so numbers line up at their right edge; a longer string is returned whole.
std::string Right(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// A number as written in the description: an integer as an integer, a real
// in its shortest form.
struct Given {
    double value = 0;
    bool integer = false;
    // Integers print without a point; other values use to_chars' shortest text that reads back to
    // the same double, so 0.1 stays "0.1".
    std::string Text() const {
        if (integer) return std::to_string(static_cast<long long>(value));
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, value);
        return std::string(buf, r.ptr);
    }
};

// Indexed by the cylinder count 1 to 12 for the engine heading; index 0 is never reached, since
// the count is checked to be above zero.
const char* const kCylinderWords[] = {"",    "en",   "tva", "tre", "fyra", "fem", "sex",
                                      "sju", "atta", "nio", "tio", "elva", "tolv"};

// ------------------------------------------------------------ description

// The keys of the description and where they stand, read with toml++.
class Description {
  public:
    // Parses the whole text at construction; a syntax error becomes a ParseError carrying the file
    // name and the line toml++ reports.
    Description(const std::string& text, const std::string& file) : file_(file) {
        try {
            doc_ = toml::parse(text, file);
        } catch (const toml::parse_error& e) {
            throw ParseError(Error(file, e.source().begin.line, std::string(e.description())));
        }
    }

    // Every key of a table must be one the tool knows: a key with another
    // unit in its name is refused, not passed over.
    void OnlyKeys(const char* table, const std::set<std::string>& known) const {
        // A missing table passes here; whether its keys are needed is decided by the Required
        // calls.
        const toml::table* t = doc_[table].as_table();
        if (!t) return;
        for (const auto& [key, node] : *t)
            if (!known.count(std::string(key.str())))
                throw ParseError(Error(file_, node.source().begin.line,
                                       "okänd nyckel " + std::string(table) + "." +
                                           std::string(key.str()) +
                                           " (enheten står i namnet, som mass_kg)"));
    }
    // Checks the top level: every key there, table or plain value, must be in the known set.
    void OnlyTables(const std::set<std::string>& known) const {
        for (const auto& [key, node] : doc_)
            if (!known.count(std::string(key.str())))
                throw ParseError(Error(file_, node.source().begin.line,
                                       "okänd tabell eller nyckel " + std::string(key.str())));
    }

    // True when the key is present with any type; the type is checked only when the value is read.
    bool Has(const char* table, const char* key) const {
        return doc_[table][key].node() != nullptr;
    }

    // A number at or above `min` (above it when `above`), finite.
    std::optional<Given> Number(const char* table, const char* key, double min = 0,
                                bool above = true) const {
        // A missing key gives nullopt so callers can apply a default with value_or; a present key
        // of the wrong kind or range throws.
        const toml::node* n = doc_[table][key].node();
        if (!n) return std::nullopt;
        return Checked(*n, std::string(table) + "." + key, min, above);
    }
    double Required(const char* table, const char* key, double min = 0, bool above = true) const {
        if (auto v = Number(table, key, min, above)) return v->value;
        throw ParseError(Error(file_, 0, "nyckeln " + std::string(table) + "." + key + " saknas"));
    }
    std::optional<std::string> Text(const char* table, const char* key) const {
        const toml::node* n = doc_[table][key].node();
        if (!n) return std::nullopt;
        // Only a TOML string is accepted; a number given where text is expected is refused, not
        // converted.
        if (!n->is_string())
            throw ParseError(Error(file_, n->source().begin.line,
                                   std::string(table) + "." + key + " ska vara en text"));
        return std::string(*n->value<std::string>());
    }
    std::optional<std::vector<Given>> Numbers(const char* table, const char* key, double min,
                                              bool above) const {
        const toml::node* n = doc_[table][key].node();
        if (!n) return std::nullopt;
        const toml::array* a = n->as_array();
        // A non-list or an empty list is refused; each element goes through Checked with the same
        // bounds.
        if (!a || a->empty())
            throw ParseError(Error(file_, n->source().begin.line,
                                   std::string(table) + "." + key + " ska vara en lista av tal"));
        std::vector<Given> out;
        for (const toml::node& e : *a)
            out.push_back(Checked(e, std::string(table) + "." + key, min, above));
        return out;
    }
    // A list of pairs [[a, b], ...].
    std::optional<std::vector<std::pair<Given, Given>>> Pairs(const char* table,
                                                              const char* key) const {
        const toml::node* n = doc_[table][key].node();
        if (!n) return std::nullopt;
        const toml::array* a = n->as_array();
        // At least two pairs are needed, since a full-load curve interpolates between neighbours;
        // both numbers of a pair must be at least 0.
        if (!a || a->size() < 2)
            throw ParseError(Error(file_, n->source().begin.line,
                                   std::string(table) + "." + key +
                                       " ska vara en lista av minst två par [varvtal, moment]"));
        std::vector<std::pair<Given, Given>> out;
        for (const toml::node& e : *a) {
            const toml::array* pair = e.as_array();
            if (!pair || pair->size() != 2)
                throw ParseError(
                    Error(file_, e.source().begin.line,
                          std::string(table) + "." + key + ": varje par är [varvtal, moment]"));
            out.emplace_back(Checked(*pair->get(0), std::string(table) + "." + key, 0, false),
                             Checked(*pair->get(1), std::string(table) + "." + key, 0, false));
        }
        return out;
    }
    // A true or false; false when missing.
    bool Flag(const char* table, const char* key) const {
        const toml::node* n = doc_[table][key].node();
        if (!n) return false;
        // A present key must be a TOML boolean; a string or number is refused.
        if (!n->is_boolean())
            throw ParseError(Error(file_, n->source().begin.line,
                                   std::string(table) + "." + key + " ska vara true eller false"));
        return *n->value<bool>();
    }
    const std::string& file() const { return file_; }
    // The line of a key for error messages, 0 when the key is missing.
    int Line(const char* table, const char* key) const {
        const toml::node* n = doc_[table][key].node();
        return n ? static_cast<int>(n->source().begin.line) : 0;
    }

  private:
    // Integers and floats are both accepted; the integer flag keeps a whole number written in the
    // description printing back without decimals.
    Given Checked(const toml::node& n, const std::string& name, double min, bool above) const {
        const int line = static_cast<int>(n.source().begin.line);
        Given g;
        if (n.is_integer()) {
            g.value = static_cast<double>(*n.value<int64_t>());
            g.integer = true;
        } else if (n.is_floating_point()) {
            g.value = *n.value<double>();
        } else {
            throw ParseError(Error(file_, line, name + " ska vara ett tal"));
        }
        if (!std::isfinite(g.value))
            throw ParseError(Error(file_, line, name + " är inget ändligt tal"));
        // With above set, min itself is refused: min 0 and above true accept 0.1 but not 0; with
        // above false, 0 passes and only negatives fail.
        if (g.value < min || (above && g.value == min))
            throw ParseError(Error(file_, line,
                                   name + " ska vara " + (above ? "över " : "minst ") +
                                       Num(min, 6) + ", inte " + g.Text()));
        return g;
    }

    std::string file_;
    // The parsed tree every accessor indexes as doc_[table][key]; a missing table or key yields a
    // null node, not an exception.
    toml::table doc_;
};

// ------------------------------------------------------------ the engine

// The engine as the maps see it: the full-load curve and the four maps as
// functions of engine speed (rpm) and torque (Nm).
struct EngineMaps {
    std::vector<std::pair<Given, Given>> fullLoad;  // (rpm, Nm), rising rpm
    // The speeds and torques at which the four maps are written as rows and columns of MOTOR.TAB.
    std::vector<double> mapRpm, mapNm;
    // Each takes (rpm, Nm): efficiency in percent, the gases in grams per kg of fuel, as the table
    // titles state.
    std::function<double(double, double)> efficiency, co, nox, hc;
    std::string heading;  // the engine table's first line

    // Linear interpolation between neighbouring points; below the first point the first segment is
    // extended, past the last the last torque holds. With (1000, 100) and (2000, 200), 1500 rpm
    // gives 150 Nm. It needs at least one point; MakeCar always supplies two or more.
    double FullLoad(double rpm) const {
        for (std::size_t i = 0; i + 1 < fullLoad.size(); ++i) {
            const double r0 = fullLoad[i].first.value, t0 = fullLoad[i].second.value;
            const double r1 = fullLoad[i + 1].first.value, t1 = fullLoad[i + 1].second.value;
            if (rpm <= r1) return t0 + (t1 - t0) * (rpm - r0) / (r1 - r0);
        }
        return fullLoad.back().second.value;
    }
};

// The engine model of the sample car (see sample/README.md): brake
// efficiency from mean effective pressures with friction, pumping, knock and
// enrichment; emission factors over load and air-fuel ratio. Its speeds are
// set by the data sheet: the best indicated efficiency at three quarters of
// the speed of maximum torque (the middle of a turbo's plateau), enrichment
// from 500 rpm below the end of the maximum torque to the speed of rated
// power.
struct EngineModel {
    // center is the speed of best indicated efficiency, richFrom and richSpan place the enrichment
    // ramp, and etaScale scales the indicated efficiency to match best_efficiency_pct.
    double displacementL, center, richFrom, richSpan, etaScale = 1;
    // Points at the EngineMaps whose full-load curve limits the load; that object must outlive
    // every call.
    const EngineMaps* maps;

    // Torque per bar of mean effective pressure for a four-stroke engine, T = p·V/(4π): 2.0 litres
    // give 1e5 · 0.002 / 12.566 ≈ 15.9 Nm per bar.
    double NmPerBar() const { return 1e5 * displacementL * 1e-3 / (4 * M_PI); }
    // Friction mean effective pressure rising with speed: 0.9 bar at standstill, 0.9 + 0.24 + 0.27
    // = 1.41 bar at 3000 rpm.
    static double FrictionBar(double rpm) {
        const double k = rpm / 1000.0;
        return 0.9 + 0.08 * k + 0.03 * k * k;
    }
    struct Point {
        // t is the torque limited to full load, x the load as a share of full load, e the
        // enrichment from 0 to 1, lam the air-fuel ratio relative to stoichiometric.
        double t, x, e, lam;
    };
    // Torque above full load counts as full load, so every map is flat beyond the curve.
    // Enrichment needs load above 90 % and speed past richFrom. It reaches 1 at full load and at
    // richFrom + richSpan, where lam falls to 0.87.
    Point At(double rpm, double torque) const {
        const double tfl = maps->FullLoad(rpm);
        const double x = std::min(torque / tfl, 1.0);
        const double t = x * tfl;
        const double e = Clamp01((x - 0.9) / 0.1) * Clamp01((rpm - richFrom) / richSpan);
        return {t, x, e, 1.0 - 0.13 * e};
    }
    double Efficiency(double rpm, double torque) const {
        const Point p = At(rpm, torque);
        // Indicated efficiency is 0.40 at center and falls with the square of the relative
        // distance from it: at twice center it is 0.33.
        double etaI = 0.40 - 0.07 * std::pow((rpm - center) / center, 2);
        // Below 1000 rpm it loses up to 35 %, all of it at 300 rpm and below.
        etaI *= 1.0 - 0.35 * Clamp01((1000 - rpm) / 700.0);
        etaI *= etaScale;
        const double tFric = FrictionBar(rpm) * NmPerBar();
        const double tPump = 0.6 * (1.0 - p.x) * NmPerBar();
        const double knock =
            1.0 - 0.05 * Clamp01((p.x - 0.85) / 0.15) * Clamp01((center - rpm) / (center - 1000));
        const double rich = 1.0 - 0.15 * p.e;
        // Brake efficiency is the indicated efficiency times the share of torque reaching the
        // shaft, t over t plus friction and pumping; at zero torque it is 0. Knock costs up to 5 %
        // at full load at low speed, enrichment up to 15 %.
        return 100.0 * etaI * p.t / (p.t + tFric + tPump) * knock * rich;
    }
    // CO rises at part load, at low speed and most steeply with enrichment: full enrichment alone
    // adds 4500 × 0.13 = 585.
    double Co(double rpm, double torque) const {
        const Point p = At(rpm, torque);
        return 50 + 20 * (1 - p.x) + 20 * Clamp01((1200 - rpm) / 900.0) + 4500 * (1 - p.lam);
    }
    // NOx grows with load to the power 1.5 and somewhat with speed up to center; enrichment cuts
    // it, to 1 − 3.5 × 0.13 = 0.545 of the base at full enrichment.
    double Nox(double rpm, double torque) const {
        const Point p = At(rpm, torque);
        const double base = (3 + 32 * std::pow(p.x, 1.5)) * (0.75 + 0.25 * Clamp01(rpm / center));
        return base * (1 - 3.5 * (1 - p.lam));
    }
    // HC is highest at low load and low speed and rises a little with enrichment.
    double Hc(double rpm, double torque) const {
        const Point p = At(rpm, torque);
        return 4 + 14 * std::pow(1 - p.x, 2) + 8 * Clamp01((1500 - rpm) / 1200.0) +
               10 * (1 - p.lam);
    }
};

// A full-load curve from the data sheet's figures, when the description
// gives none: rising to the maximum torque (a plateau up to
// max_torque_to_rpm for a turbo), falling to the torque of rated power at
// its speed and on to the highest speed.
std::vector<std::pair<Given, Given>> DataSheetCurve(double tMax, double nT, double nT2, double pW,
                                                    double nP, double nMax, bool turbo) {
    // Torque at rated power, P / ω: 100 kW at 6000 rpm gives 100000 / 628 ≈ 159.2 Nm with kPi.
    const double tRated = pW / (2 * nP * kPi / 60);
    auto torque = [&](double n) {
        // The plateau from nT to nT2; MakeCar defaults nT2 to nT, which makes the plateau a single
        // speed.
        if (n <= nT2 && n >= nT) return tMax;
        if (n < nT) {
            // At 1000 rpm the torque is 55 % (turbo) or 75 % of the maximum; below 1000 it falls
            // further, to 86 % of that at 0 rpm, and meets the same value at 1000.
            const double low = turbo ? 0.55 : 0.75;
            if (n < 1000) return tMax * low * (0.86 + 0.14 * n / 1000);
            const double f = (nT - n) / (nT - 1000);
            // From 1000 rpm to nT a turbo rises linearly, an engine without one along a parabola
            // that is flat at nT.
            return turbo ? tMax - (tMax - tMax * low) * f : tMax - (tMax - tMax * low) * f * f;
        }
        // Up to rated power the torque falls, never giving more than the
        // rated power; beyond it, to 60 % of the rated torque 1000 rpm above
        // the highest speed.
        const double cap = pW / (2 * n * kPi / 60);
        if (n <= nP) {
            // f runs from 0 at nT2 to 1 at nP, so the parabola meets tRated at rated power; the
            // max with 1 keeps nT2 equal to nP from dividing by zero.
            const double f = (n - nT2) / std::max(1.0, nP - nT2);
            return std::min(cap, tMax - (tMax - tRated) * f * f);
        }
        // nP 6000 and nMax 6500 give 60 % of tRated at 7500 rpm, the last point of the curve.
        return tRated * (1 - 0.4 * (n - nP) / (nMax + 1000 - nP));
    };
    // Points at 0, 300 and every 500 rpm up to 1000 above nMax, with the three data-sheet speeds
    // added so the curve passes through them exactly.
    std::vector<double> rpms = {0, 300};
    for (double n = 500; n <= nMax + 1000; n += 500) rpms.push_back(n);
    for (double n : {nT, nT2, nP})
        if (std::find(rpms.begin(), rpms.end(), n) == rpms.end()) rpms.push_back(n);
    std::sort(rpms.begin(), rpms.end());
    std::vector<std::pair<Given, Given>> curve;
    for (double n : rpms) {
        // Torques are rounded to 0.1 Nm; whole speeds and torques are flagged so they print
        // without decimals.
        const double t = std::round(torque(n) * 10) / 10;
        curve.push_back({Given{n, std::floor(n) == n}, Given{t, std::floor(t) == t}});
    }
    return curve;
}

// The map grid of the sample: engine speeds from 300 rpm to 500 above the
// highest, torques in steps of a 62nd of the maximum torque up to 1.13 of it.
std::vector<double> DefaultRpmGrid(double maxRpm) {
    // Fixed low speeds, then every 500 rpm from 2500 while not above maxRpm + 500; maxRpm 6000
    // gives a last row of 6500.
    std::vector<double> g = {300, 600, 800, 1000, 1250, 1500, 1750, 2000};
    for (double n = 2500; n <= maxRpm + 500; n += 500) g.push_back(n);
    return g;
}
std::vector<double> DefaultNmGrid(double maxTorque) {
    // u is a 62nd of the maximum torque, and the last step 70 reaches 70/62 ≈ 1.13 of it. A
    // maximum of 310 Nm gives u = 5 and columns 5, 10, 15, 20, 30 … 320, 350.
    const double u = maxTorque / 62;
    std::vector<double> steps = {1, 2, 3, 4, 6, 8, 10, 12};
    for (int s = 16; s <= 64; s += 4) steps.push_back(s);
    steps.push_back(70);
    std::vector<double> g;
    for (double s : steps) g.push_back(std::round(u * s * 10) / 10);
    // Rounding to 0.1 Nm can make neighbouring columns equal for a small maximum torque; the list
    // is ascending, so unique finds those duplicates side by side.
    g.erase(std::unique(g.begin(), g.end()), g.end());
    return g;
}

// Writes one map as a TAB block: a title, a header of torque columns, then one row per speed,
// every cell 7 characters wide and right-aligned.
std::vector<std::string> MapTable(int id, const char* title, const EngineMaps& m,
                                  const std::function<double(double, double)>& fn, int decimals) {
    std::vector<std::string> lines;
    lines.push_back("TAB " + std::to_string(id) + " " + title);
    std::string head = "Nm:    ";
    for (double c : m.mapNm) head += Right(Num(c, 1), 7);
    lines.push_back(head);
    lines.push_back("");
    for (double r : m.mapRpm) {
        std::string row = Left(Num(r, 0), 7);
        for (double c : m.mapNm) row += Right(Num(fn(r, c), decimals), 7);
        lines.push_back(row);
        lines.push_back("");  // the line after a row is never read
    }
    return lines;
}

// Joins lines with CRLF, each line including the last ended by it.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// ------------------------------------------------------- measured maps

struct Grid {
    // rpm and nm are the sorted distinct speeds and torques of the map file; at holds the four
    // values of each rounded (rpm, Nm) point.
    std::vector<double> rpm, nm;
    std::map<std::pair<double, double>, std::array<double, 4>> at;  // eff %, CO, NOx, HC g/kg
};

// Lowers byte by byte; the cast to unsigned char keeps bytes above 127 valid arguments for
// tolower.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reads a CSV file named in the description, as records with a header.
std::vector<CsvRecord> ReadMapCsv(const std::string& folder, const std::string& name) {
    // The name is taken relative to the description's folder; an absolute name replaces the
    // folder, as std::filesystem's / does.
    const std::string path = (fs::path(folder) / name).string();
    std::string bytes;
    try {
        // Files are read up to 64 MiB; any read failure is reported against the name as written in
        // the description.
        bytes = ReadRegularFile(Folder{}, path, 64u << 20);
    } catch (const IoError&) {
        throw ParseError(Error(name, 0, "filen finns inte eller kan inte öppnas"));
    }
    std::vector<CsvRecord> r;
    try {
        r = ReadCsv(bytes);
    } catch (const CsvError& e) {
        // CSV errors keep their line, now under the file's name.
        throw ParseError(Error(name, e.line(), e.problem()));
    }
    // Record 0 is the header, so fewer than two records means there is no data.
    if (r.size() < 2)
        throw ParseError(Error(name, 1, "en rubrikrad och minst en rad värden behövs"));
    return r;
}

double CsvNumber(const CsvRecord& r, std::size_t col, const std::string& file,
                 const std::string& column) {
    double x = 0;
    // A field past the end of the record, text that is not a number, an infinity or a NaN all give
    // the same error, quoting the field (empty when missing) and the column.
    if (col >= r.fields.size() || !ParseNumber(r.fields[col], x, false) || !std::isfinite(x))
        throw ParseError(Error(file, r.line,
                               "\"" + DisplayBytes(col < r.fields.size() ? r.fields[col] : "") +
                                   "\" i kolumnen " + column + " är inget tal"));
    // Every map quantity is a speed, torque or flow, so negatives are refused.
    if (x < 0) throw ParseError(Error(file, r.line, "kolumnen " + column + " är negativ"));
    return x;
}

// The column of a header (names compared in lower case); -1 when none.
int Column(const CsvRecord& header, const std::string& name) {
    for (std::size_t j = 0; j < header.fields.size(); ++j)
        if (Lower(header.fields[j]) == name) return static_cast<int>(j);
    return -1;
}

}  // namespace

// ------------------------------------------------------------------ car

MadeCar MakeCar(const std::string& text, const std::string& fileName, const std::string& folder) {
    // All table and key checks come first, so a misspelled key fails before any value is read.
    Description d(text, fileName);
    d.OnlyTables({"car", "engine"});
    d.OnlyKeys("car", {"name",
                       "mass_kg",
                       "drag_area_m2",
                       "rolling_resistance",
                       "rolling_linear_n_per_ms",
                       "coast_down_f0_n",
                       "coast_down_f1_n_per_ms",
                       "coast_down_f2_n_per_ms2",
                       "tyre_radius_m",
                       "tyre",
                       "final_drive",
                       "gear_ratios",
                       "gearbox_efficiency_pct",
                       "final_drive_efficiency_pct",
                       "upshift_speed_ms",
                       "downshift_speed_ms",
                       "upshift_rpm",
                       "downshift_rpm",
                       "fuel_heating_value_kwh_per_l",
                       "fuel_density_kg_per_l",
                       "tank_l",
                       "brake_force_n",
                       "aux_power_w"});
    d.OnlyKeys("engine", {"displacement_l", "cylinders", "turbo", "rated_power_kw",
                          "rated_power_rpm", "max_torque_nm", "max_torque_rpm", "max_torque_to_rpm",
                          "max_rpm", "idle_rpm", "best_efficiency_pct", "throttle_step_s",
                          "full_load_rpm_nm", "full_load_csv", "map_csv"});
    MadeCar car;
    const std::optional<std::string> name = d.Text("car", "name");
    if (!name || name->empty()) throw ParseError(Error(fileName, 0, "nyckeln car.name saknas"));
    // Only printable ASCII, 32 to 126, is allowed; the name is written into the heading lines of
    // the tables.
    for (char c : *name)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            throw ParseError(Error(fileName, d.Line("car", "name"),
                                   "car.name ska vara skrivet med ASCII-tecken"));
    car.name = *name;
    car.massKg = d.Required("car", "mass_kg");
    // Defaults for missing keys: a 50 l tank, a brake force of 0.9 g on the car's mass, 500 W of
    // auxiliaries (0 allowed), 8.74 kWh/l and 0.75 kg/l for the fuel.
    car.tankL = d.Number("car", "tank_l").value_or(Given{50}).value;
    car.brakeForceN =
        d.Number("car", "brake_force_n").value_or(Given{car.massKg * 9.81 * 0.9}).value;
    car.auxPowerW = d.Number("car", "aux_power_w", 0, false).value_or(Given{500}).value;
    car.heatingValueKwhPerL =
        d.Number("car", "fuel_heating_value_kwh_per_l").value_or(Given{8.74}).value;
    car.densityKgPerL = d.Number("car", "fuel_density_kg_per_l").value_or(Given{0.75}).value;

    // Road load: coast-down coefficients, or drag area and rolling resistance.
    double f0, f1, f2, cda;
    // Giving either f0 or f2 selects coast-down; both then become required, while f1 stays
    // optional.
    const bool coast = d.Has("car", "coast_down_f0_n") || d.Has("car", "coast_down_f2_n_per_ms2");
    if (coast) {
        f0 = d.Required("car", "coast_down_f0_n", 0, false);
        f1 = d.Number("car", "coast_down_f1_n_per_ms", 0, false).value_or(Given{0}).value;
        f2 = d.Required("car", "coast_down_f2_n_per_ms2");
        // Without a drag area the coast-down f2 is taken as pure air drag: f2 0.4 gives 0.4 /
        // 0.638 ≈ 0.63 m².
        cda = f2 / kHalfAirDensity;
        if (auto given = d.Number("car", "drag_area_m2")) {
            cda = given->value;
            // Only a warning, when f2 is more than 5 % below the air drag the given drag area
            // implies.
            if (f2 < kHalfAirDensity * cda * 0.95)
                car.warnings.push_back(
                    "coast_down_f2_n_per_ms2 är lägre än luftmotståndet som "
                    "drag_area_m2 ger (" +
                    Num(kHalfAirDensity * cda, 3) + " N/(m/s)²)");
        }
    } else {
        cda = d.Required("car", "drag_area_m2");
        const double crr = d.Required("car", "rolling_resistance");
        // Rolling resistance becomes a constant force: crr 0.01 on 1200 kg gives 0.01 × 1200 ×
        // 9.81 ≈ 117.7 N.
        f0 = crr * car.massKg * 9.81;
        f1 = d.Number("car", "rolling_linear_n_per_ms", 0, false).value_or(Given{0}).value;
        f2 = kHalfAirDensity * cda;
        if (crr > 0.05) car.warnings.push_back("rolling_resistance över 0.05 är orimligt högt");
    }
    // This warning covers both road-load forms, since cda is set either way.
    if (cda > 2) car.warnings.push_back("en luftmotståndsarea över 2 m² är orimligt stor");

    // The tyre and the gears.
    double radius = 0;
    // tyre_radius_m wins over tyre when both are given.
    if (auto r = d.Number("car", "tyre_radius_m")) {
        radius = r->value;
    } else if (auto size = d.Text("car", "tyre")) {
        unsigned width = 0, aspect = 0, rim = 0;
        char tail = 0;
        // sscanf returns 3 only when the text ends right after the rim; any trailing character
        // fills tail and makes 4, which is refused, as are sizes outside the checked ranges.
        if (std::sscanf(size->c_str(), "%u/%u R%u%c", &width, &aspect, &rim, &tail) != 3 ||
            width < 100 || width > 400 || aspect < 20 || aspect > 100 || rim < 10 || rim > 24)
            throw ParseError(Error(fileName, d.Line("car", "tyre"),
                                   "car.tyre ska vara en däckdimension som 185/60 R15"));
        // The dynamic rolling radius: the unloaded radius less about 3.5 %.
        radius = (rim * 25.4 / 2 + width * aspect / 100.0) / 1000 * 0.965;
    } else {
        throw ParseError(Error(fileName, 0, "nyckeln car.tyre_radius_m (eller car.tyre) saknas"));
    }
    const double finalDrive = d.Required("car", "final_drive");
    // The lambda runs at once and turns a missing key into an error, so the dereference always
    // sees a list; every ratio must be above 0.
    const std::vector<Given> ratios = *[&] {
        auto r = d.Numbers("car", "gear_ratios", 0, true);
        if (!r) throw ParseError(Error(fileName, 0, "nyckeln car.gear_ratios saknas"));
        return r;
    }();
    // VAXEL.TAB has ten rows, so more gears cannot be written.
    if (ratios.size() > 10)
        throw ParseError(Error(fileName, d.Line("car", "gear_ratios"), "högst tio växlar"));
    const std::size_t gears = ratios.size();
    // Reads a per-gear list: a missing key gives the fallback for every gear, one number applies
    // to all gears, otherwise there must be one number per gear.
    auto perGear = [&](const char* key, double fallback, double min, bool above) {
        std::vector<double> v(gears, fallback);
        if (auto given = d.Numbers("car", key, min, above)) {
            if (given->size() == 1) {
                std::fill(v.begin(), v.end(), (*given)[0].value);
            } else if (given->size() == gears) {
                for (std::size_t g = 0; g < gears; ++g) v[g] = (*given)[g].value;
            } else {
                throw ParseError(Error(fileName, d.Line("car", key),
                                       std::string("car.") + key + " ska ha ett tal per växel (" +
                                           std::to_string(gears) + ")"));
            }
        }
        return v;
    };
    const std::vector<double> effA = perGear("gearbox_efficiency_pct", 97.0, 0, true);
    const double effB = d.Number("car", "final_drive_efficiency_pct").value_or(Given{97.0}).value;
    // Efficiencies are above 0 from the reads and at most 100 from these checks.
    for (double e : effA)
        if (e > 100)
            throw ParseError(Error(fileName, d.Line("car", "gearbox_efficiency_pct"),
                                   "en verkningsgrad över 100 %"));
    if (effB > 100)
        throw ParseError(Error(fileName, d.Line("car", "final_drive_efficiency_pct"),
                               "en verkningsgrad över 100 %"));
    // Engine rpm per m/s of road speed in a gear, ratio × final drive × 60 / (2 · kPi · r): ratio
    // 1.0, final drive 4 and 0.3 m give 240 / 1.884 ≈ 127.4.
    auto rpmPerMps = [&](double ratio) { return ratio * finalDrive * 60.0 / (2.0 * kPi * radius); };

    // ------------------------------------------------------------ engine
    EngineMaps maps;
    EngineModel model{};
    // map_csv selects measured maps; the data-sheet keys of the engine are then never read, though
    // OnlyKeys still accepts them.
    const bool measured = d.Has("engine", "map_csv");
    if (measured) {
        // Measured maps: the full-load curve and a long-form map on a grid.
        const std::optional<std::string> fl = d.Text("engine", "full_load_csv");
        const std::string mapName = *d.Text("engine", "map_csv");
        if (!fl) throw ParseError(Error(fileName, 0, "nyckeln engine.full_load_csv saknas"));
        // Kept so MakeCarFolder can copy both files beside the tables.
        car.mapFiles = {*fl, mapName};
        {
            const auto r = ReadMapCsv(folder, *fl);
            // rpm is preferred to speed_rad_s when both columns are present, and torque_nm to
            // max_torque_nm.
            int rpmCol = Column(r[0], "rpm"), radCol = Column(r[0], "speed_rad_s");
            int tCol = Column(r[0], "torque_nm");
            if (tCol < 0) tCol = Column(r[0], "max_torque_nm");
            if ((rpmCol < 0 && radCol < 0) || tCol < 0)
                throw ParseError(Error(*fl, r[0].line,
                                       "kolumnerna rpm (eller speed_rad_s) och torque_nm behövs"));
            for (std::size_t k = 1; k < r.size(); ++k) {
                double n =
                    rpmCol >= 0
                        ? CsvNumber(r[k], static_cast<std::size_t>(rpmCol), *fl, "rpm")
                        : CsvNumber(r[k], static_cast<std::size_t>(radCol), *fl, "speed_rad_s") *
                              60 / (2 * M_PI);
                // Speeds are rounded to whole rpm, so converted radians per second become integers
                // that can be compared for a strict rise.
                n = std::round(n);
                const double t = CsvNumber(r[k], static_cast<std::size_t>(tCol), *fl, "torque_nm");
                // Each speed must lie strictly above the previous one; the negated comparison also
                // refuses equal speeds.
                if (!maps.fullLoad.empty() && !(n > maps.fullLoad.back().first.value))
                    throw ParseError(Error(*fl, r[k].line, "varvtalen stiger inte"));
                maps.fullLoad.push_back({Given{n, true}, Given{t, std::floor(t) == t}});
            }
            if (maps.fullLoad.size() < 2)
                throw ParseError(Error(*fl, 0, "minst två punkter på fullastkurvan behövs"));
        }
        Grid grid;
        {
            const auto r = ReadMapCsv(folder, mapName);
            const CsvRecord& h = r[0];
            const int rpmCol = Column(h, "rpm"), radCol = Column(h, "speed_rad_s");
            const int tCol = Column(h, "torque_nm");
            int fuelCol = Column(h, "fuel_g_per_h");
            // Fuel per hour is preferred; only when it is missing is fuel per kWh read, and
            // perHour records which one was used.
            const bool perHour = fuelCol >= 0;
            if (fuelCol < 0) fuelCol = Column(h, "fuel_g_per_kwh");
            if ((rpmCol < 0 && radCol < 0) || tCol < 0 || fuelCol < 0)
                throw ParseError(Error(mapName, h.line,
                                       "kolumnerna rpm (eller speed_rad_s), torque_nm och "
                                       "fuel_g_per_h (eller fuel_g_per_kwh) behövs"));
            int gasCol[3];
            const char* gasNames[3] = {"co", "nox", "hc"};
            for (int g = 0; g < 3; ++g) {
                const int a = Column(h, std::string(gasNames[g]) + "_g_per_h");
                const int b = Column(h, std::string(gasNames[g]) + "_g_per_kwh");
                // A gas column must be in the fuel's unit: with fuel in g/h a gas given only in
                // g/kWh is refused, and with fuel in g/kWh any g/h column of that gas is refused.
                // A gas with neither column stays 0 at every point.
                if ((a >= 0) != perHour && (a >= 0 || b >= 0))
                    throw ParseError(
                        Error(mapName, h.line,
                              "bränsle och avgaser ska ha samma enhet (g/h eller g/kWh)"));
                gasCol[g] = a >= 0 ? a : b;
            }
            std::set<double> rpms, nms;
            for (std::size_t k = 1; k < r.size(); ++k) {
                double n = rpmCol >= 0
                               ? CsvNumber(r[k], static_cast<std::size_t>(rpmCol), mapName, "rpm")
                               : CsvNumber(r[k], static_cast<std::size_t>(radCol), mapName,
                                           "speed_rad_s") *
                                     60 / (2 * M_PI);
                // Rounding speed to whole rpm and torque to 0.1 Nm makes repeated measurements of
                // one point collide as duplicates and lets the rows line up into a grid.
                n = std::round(n);
                const double t = std::round(CsvNumber(r[k], static_cast<std::size_t>(tCol), mapName,
                                                      "torque_nm") *
                                            10) /
                                 10;
                const double fuel = CsvNumber(r[k], static_cast<std::size_t>(fuelCol), mapName,
                                              h.fields[static_cast<std::size_t>(fuelCol)]);
                const double powerKw = t * 2 * n * kPi / 60 / 1000;
                // Per-kWh figures become per hour through the point's power, so a point at 0 Nm
                // has no fuel flow.
                const double fuelGh = perHour ? fuel : fuel * powerKw;
                std::array<double, 4> v{};
                // The program's fuel flow is power / (efficiency x heating value).
                const double litresPerS = fuelGh / 3600 / (car.densityKgPerL * 1000);
                // Efficiency in percent, the point's power over the fuel's power: 30 kW on 7500
                // g/h at 0.75 kg/l is 0.00278 l/s, 87.4 kW of fuel at 8.74 kWh/l, about 34.3 %. No
                // fuel gives 0.
                v[0] = litresPerS > 0 ? 100 * (powerKw * 1000) /
                                            (3600000 * car.heatingValueKwhPerL * litresPerS)
                                      : 0;
                for (int g = 0; g < 3; ++g) {
                    if (gasCol[g] < 0) continue;
                    const double e = CsvNumber(r[k], static_cast<std::size_t>(gasCol[g]), mapName,
                                               h.fields[static_cast<std::size_t>(gasCol[g])]);
                    const double gh = perHour ? e : e * powerKw;
                    // Gases in grams per kg of fuel: g/h divided by fuel in kg/h, 0 when there is
                    // no fuel.
                    v[1 + g] = fuelGh > 0 ? gh / (fuelGh / 1000) : 0;
                }
                if (!grid.at.emplace(std::make_pair(n, t), v).second)
                    throw ParseError(
                        Error(mapName, r[k].line,
                              "punkten " + Num(n, 0) + " rpm, " + Num(t, 1) + " Nm finns redan"));
                rpms.insert(n);
                nms.insert(t);
            }
            // Every speed must be measured at every torque; the first missing pair is reported.
            for (double n : rpms)
                for (double t : nms)
                    if (!grid.at.count({n, t}))
                        throw ParseError(Error(mapName, 0,
                                               "inget rutnät: " + Num(n, 0) + " rpm saknar " +
                                                   Num(t, 1) +
                                                   " Nm (varje varvtal med varje moment)"));
            if (rpms.size() < 2 || nms.size() < 2)
                throw ParseError(
                    Error(mapName, 0, "rutnätet behöver minst två varvtal och två moment"));
            grid.rpm.assign(rpms.begin(), rpms.end());
            grid.nm.assign(nms.begin(), nms.end());
            // Efficiencies above 50 % are only warned about, as a sign of a wrong unit.
            for (const auto& [key, v] : grid.at)
                if (v[0] > 50)
                    car.warnings.push_back("verkningsgraden " + Num(v[0], 1) + " % vid " +
                                           Num(key.first, 0) + " rpm, " + Num(key.second, 1) +
                                           " Nm är över 50 %: fel enhet?");
        }
        // Without max_rpm the highest measured speed is taken.
        car.maxRpm = d.Number("engine", "max_rpm").value_or(Given{grid.rpm.back()}).value;
        // The map reaches from 300 rpm to above the highest speed and over the
        // whole full-load curve: outside the measured grid the nearest values.
        double maxFull = 0;
        for (const auto& p : maps.fullLoad) maxFull = std::max(maxFull, p.second.value);
        maps.mapRpm = grid.rpm;
        maps.mapNm = grid.nm;
        // The added row and column lie outside the grid, where the lookup takes the edge values.
        // The torque column is ceil(1.13 × the highest full-load torque) and is added only when
        // the grid stops below 1.1 of it.
        if (grid.rpm.front() > 300) maps.mapRpm.insert(maps.mapRpm.begin(), 300);
        if (grid.rpm.back() < car.maxRpm + 500)
            maps.mapRpm.push_back(std::ceil((car.maxRpm + 500) / 100) * 100);
        if (grid.nm.back() < maxFull * 1.1) maps.mapNm.push_back(std::ceil(maxFull * 1.13));
        // Any added row or column means the tables repeat edge values there.
        if (maps.mapRpm.size() != grid.rpm.size() || maps.mapNm.size() != grid.nm.size())
            car.warnings.push_back(
                "kartan täcker inte fullastkurvan och varvtalen från 300 rpm "
                "till över det högsta: närmaste uppmätta värden används där");
        // Clamps only below the first and above the last grid value; a value between them is
        // returned unchanged, so it must be one of the grid's own values for the lookup to find
        // it.
        auto nearest = [](const std::vector<double>& g, double x) {
            return x <= g.front() ? g.front() : x >= g.back() ? g.back() : x;
        };
        // The four maps read one grid, shared.
        auto measured = std::make_shared<const Grid>(std::move(grid));
        // value(k) makes a map function returning entry k of a point: 0 efficiency, 1 CO, 2 NOx, 3
        // HC.
        auto value = [measured, nearest](int which) {
            return [measured, nearest, which](double n, double t) {
                const Grid& g = *measured;
                return g.at.at({nearest(g.rpm, n), nearest(g.nm, t)})[which];
            };
        };
        maps.efficiency = value(0);
        maps.co = value(1);
        maps.nox = value(2);
        maps.hc = value(3);
        // The full-load table reaches from 0 rpm to 1000 above the highest.
        if (maps.fullLoad.front().first.value > 0)
            maps.fullLoad.insert(maps.fullLoad.begin(),
                                 {Given{0, true}, maps.fullLoad.front().second});
        // Together with the insert above, the curve runs from 0 rpm, at the first torque, to the
        // next hundred at or above maxRpm + 1000, at the last torque; maxRpm 6200 gives 7200.
        if (maps.fullLoad.back().first.value < car.maxRpm + 1000)
            maps.fullLoad.push_back({Given{std::ceil((car.maxRpm + 1000) / 100) * 100, true},
                                     maps.fullLoad.back().second});
        // Only the measured branch defaults idle to 800 rpm; the data sheet requires it.
        car.idleRpm = d.Number("engine", "idle_rpm").value_or(Given{800}).value;
        maps.heading = car.name + " motordata: uppmatt bensinmotor";
    } else {
        // A data sheet.
        const double displacement = d.Required("engine", "displacement_l");
        // cylinders is above 0 from the read and a whole number up to 12 from this check, which
        // keeps the index into kCylinderWords in range.
        const double cylinders = d.Number("engine", "cylinders").value_or(Given{4, true}).value;
        if (cylinders > 12 || std::floor(cylinders) != cylinders)
            throw ParseError(Error(fileName, d.Line("engine", "cylinders"),
                                   "engine.cylinders ska vara ett heltal från 1 till 12"));
        const double powerKw = d.Required("engine", "rated_power_kw");
        const double nP = d.Required("engine", "rated_power_rpm");
        const double tMax = d.Required("engine", "max_torque_nm");
        const double nT = d.Required("engine", "max_torque_rpm");
        // max_torque_to_rpm defaults to max_torque_rpm, leaving no plateau.
        const double nT2 = d.Number("engine", "max_torque_to_rpm").value_or(Given{nT}).value;
        car.maxRpm = d.Required("engine", "max_rpm");
        car.idleRpm = d.Required("engine", "idle_rpm");
        // The negated comparisons keep the order strict where it must be: idle below the torque
        // speed, and the torque speed below rated power.
        if (!(nT < nP) || !(nP <= car.maxRpm) || nT2 < nT || nT2 > nP || car.idleRpm >= nT)
            throw ParseError(Error(fileName, d.Line("engine", "max_rpm"),
                                   "varvtalen ska följa varandra: idle_rpm < max_torque_rpm <= "
                                   "max_torque_to_rpm <= rated_power_rpm <= max_rpm"));
        const bool turbo = d.Flag("engine", "turbo");
        // A given curve replaces the generated one; its speeds must rise strictly, but it is not
        // extended to 0 rpm or past max_rpm as a measured curve is.
        if (auto curve = d.Pairs("engine", "full_load_rpm_nm")) {
            maps.fullLoad = *curve;
            for (std::size_t i = 1; i < maps.fullLoad.size(); ++i)
                if (!(maps.fullLoad[i].first.value > maps.fullLoad[i - 1].first.value))
                    throw ParseError(Error(fileName, d.Line("engine", "full_load_rpm_nm"),
                                           "engine.full_load_rpm_nm: varvtalen stiger inte"));
        } else {
            // The data sheet gives kW; DataSheetCurve works in W.
            maps.fullLoad = DataSheetCurve(tMax, nT, nT2, powerKw * 1000, nP, car.maxRpm, turbo);
        }
        maps.mapRpm = DefaultRpmGrid(car.maxRpm);
        maps.mapNm = DefaultNmGrid(tMax);
        // center is three quarters of the plateau's middle: a plateau from 1500 to 4000 rpm gives
        // 2062.5. Enrichment starts 500 rpm below the plateau's end and is complete at rated
        // power.
        model = EngineModel{displacement, 0.75 * (nT + nT2) / 2, nT2 - 500, nP - (nT2 - 500), 1.0,
                            &maps};
        // A span of 0 or less would divide by zero in At.
        if (model.richSpan <= 0) model.richSpan = 1;
        // The model's peak over the whole map grid is scaled to the given best efficiency. The
        // efficiency is proportional to etaScale, with no other factor depending on it, so the new
        // peak equals the given value.
        if (auto best = d.Number("engine", "best_efficiency_pct")) {
            double peak = 0;
            for (double r : maps.mapRpm)
                for (double c : maps.mapNm) peak = std::max(peak, model.Efficiency(r, c));
            model.etaScale = best->value / peak;
        }
        // The lambdas hold model by reference; model lives to the end of MakeCar, past every call
        // to them.
        maps.efficiency = [&model](double r, double c) { return model.Efficiency(r, c); };
        maps.co = [&model](double r, double c) { return model.Co(r, c); };
        maps.nox = [&model](double r, double c) { return model.Nox(r, c); };
        maps.hc = [&model](double r, double c) { return model.Hc(r, c); };
        const int cyl = static_cast<int>(cylinders);
        maps.heading = car.name + " motordata: bensinmotor " + Fixed(displacement, 0, 1) +
                       " liter, " + kCylinderWords[cyl] + " cylindrar, " + Num(powerKw, 0) +
                       " kW vid " + Num(nP, 0) + " rpm";
    }
    // Written into the constant section of MOTOR.TAB; 0.2 s when missing.
    const double throttle = d.Number("engine", "throttle_step_s").value_or(Given{0.2}).value;

    // MOTOR.TAB
    std::vector<std::string> lines = {
        maps.heading,
        "Const",
        "Gasstegsintervall i sekunder, minsta tid mellan tva gaskommandon:",
        Num(throttle, 3),
        "Slut pa konstantdelen.",
        "",
        "TAB 1 Fullastmoment i Nm over motorvarvtal i rpm",
    };
    // Table 1 rows: the speed padded to 7 characters, then the torque, each printed as the
    // description or file wrote it.
    for (const auto& [r, t] : maps.fullLoad) lines.push_back(Left(r.Text(), 7) + t.Text());
    lines.push_back("");
    // Tables 2 to 5 are the four maps: efficiency, NOx and HC with one decimal, CO with none.
    for (const auto& l :
         MapTable(2, "Verkningsgrad i procent. Rader: varvtal i rpm, kolumner: moment i Nm.", maps,
                  maps.efficiency, 1))
        lines.push_back(l);
    for (const auto& l :
         MapTable(3, "CO i gram per kg bransle. Rader: varvtal i rpm, kolumner: moment i Nm.", maps,
                  maps.co, 0))
        lines.push_back(l);
    for (const auto& l :
         MapTable(4, "NOx i gram per kg bransle. Rader: varvtal i rpm, kolumner: moment i Nm.",
                  maps, maps.nox, 1))
        lines.push_back(l);
    for (const auto& l :
         MapTable(5, "HC i gram per kg bransle. Rader: varvtal i rpm, kolumner: moment i Nm.", maps,
                  maps.hc, 1))
        lines.push_back(l);
    // The same three closing lines end each of the two table files built as lines.
    for (const char* l : {"Slut pa motordata.", "Inga fler rader.", "Slut."}) lines.push_back(l);
    car.engineTable = Lines(lines);

    // FORDON.TAB
    lines = {car.name + " fordonsdata: kordmotstand (rullning plus luft) for referensbilen",
             "Const",
             "Referensbilens massa i kg:",
             Num(car.massKg, 1),
             "Referensbilens luftmotstandsarea Cd*A i kvadratmeter:",
             Num(cda, 3),
             "",
             "TAB 1 Kordmotstand i N over hastighet i m/s"};
    // Road load F = f0 + f1·v + f2·v², from coast-down or from drag area and rolling resistance.
    auto roadLoad = [&](double v) { return f0 + f1 * v + f2 * v * v; };
    // 41 rows every 2.5 m/s from 0 to 100 m/s; the tiny margin keeps 100 in the loop against
    // rounding.
    for (double v = 0.0; v <= 100.0 + 1e-9; v += 2.5)
        lines.push_back(Left(Num(v, 1), 7) + Fixed(roadLoad(v), 0, 1));
    for (const char* l : {"Slut pa fordonsdata.", "Inga fler rader.", "Slut."}) lines.push_back(l);
    car.vehicleTable = Lines(lines);

    // VAXEL.TAB: gears 1 to n, the top gear repeated up to ten.
    // The shift speeds given, one a gear, or found from engine speeds.
    auto shiftSpeeds = [&](const char* key,
                           const std::function<double(std::size_t, double)>& rule) {
        // Given shift speeds need exactly one number per gear, unlike the efficiencies, which also
        // take a single number; otherwise each gear's speed comes from the rule and its rpm per
        // m/s.
        std::vector<double> v(gears);
        if (const auto given = d.Numbers("car", key, 0, false)) {
            if (given->size() != gears)
                throw ParseError(Error(fileName, d.Line("car", key),
                                       std::string("car.") + key + " ska ha ett tal per växel"));
            for (std::size_t g = 0; g < gears; ++g) v[g] = (*given)[g].value;
        } else {
            for (std::size_t g = 0; g < gears; ++g) v[g] = rule(g, rpmPerMps(ratios[g].value));
        }
        return v;
    };
    // Default engine speeds for shifting: up at 45 % of max_rpm, down at 1.4 × idle.
    const double upRpm = d.Number("car", "upshift_rpm").value_or(Given{0.45 * car.maxRpm}).value;
    const double downRpm =
        d.Number("car", "downshift_rpm").value_or(Given{1.4 * car.idleRpm}).value;
    const std::vector<double> up =
        shiftSpeeds("upshift_speed_ms", [&](std::size_t g, double perMps) {
            // The top gear's 999 m/s is never reached, so it never shifts up. Other speeds are
            // rounded to 0.5 m/s: 2700 rpm at 127.4 rpm per m/s is 21.19, written as 21.0.
            return g + 1 == gears ? 999.0 : std::round(upRpm / perMps * 2) / 2;
        });
    const std::vector<double> down =
        shiftSpeeds("downshift_speed_ms", [&](std::size_t g, double perMps) {
            // First gear's 0 means it never shifts down.
            return g == 0 ? 0.0 : std::round(downRpm / perMps * 2) / 2;
        });
    lines.clear();
    // Always ten rows, and rows past the car's gears repeat the top gear. Columns: up and down
    // speed, gearbox efficiency, rpm per m/s, final-drive efficiency.
    for (std::size_t g = 0; g < 10; ++g) {
        const std::size_t k = std::min(g, gears - 1);
        lines.push_back(Fixed(up[k], 7, 1) + " " + Fixed(down[k], 6, 1) + " " +
                        Fixed(effA[k], 6, 1) + " " + Fixed(rpmPerMps(ratios[k].value), 8, 2) + " " +
                        Fixed(effB, 6, 1));
    }
    car.gearTable = Lines(lines);

    // What the car does.
    for (const auto& [r, t] : maps.fullLoad) {
        // Rated power and maximum torque are read at the curve's own points, skipping points above
        // max_rpm; a tie keeps the lower speed.
        if (r.value > car.maxRpm) continue;
        const double p = t.value * 2 * r.value * kPi / 60;
        if (p > car.ratedPowerW) car.ratedPowerW = p, car.ratedPowerRpm = r.value;
        if (t.value > car.maxTorqueNm) car.maxTorqueNm = t.value, car.maxTorqueRpm = r.value;
    }
    for (double r : maps.mapRpm)
        for (double c : maps.mapNm) {
            // Best efficiency is searched at map points within max_rpm and at or under full load.
            if (r > car.maxRpm || c > maps.FullLoad(r)) continue;
            const double e = maps.efficiency(r, c);
            if (e > car.bestEfficiency)
                car.bestEfficiency = e, car.bestEfficiencyRpm = r, car.bestEfficiencyNm = c;
        }
    // Measured maps were already warned about point by point above.
    if (!measured && car.bestEfficiency > 50)
        car.warnings.push_back("verkningsgrader över 50 % är orimliga för en bensinmotor");
    {
        // Idling: the idle speed at the lowest torque of the map.
        const double t = maps.mapNm.front();
        const double e = maps.efficiency(car.idleRpm, t);
        const double p = t * 2 * car.idleRpm * kPi / 60;
        // Idle fuel in l/h is power in kW over heating value times efficiency. 5 Nm at 800 rpm is
        // 418.7 W, and at 10 % efficiency that is 418.7 / (1000 × 8.74 × 0.1) ≈ 0.48 l/h. An
        // efficiency of 0.1 % or less gives 0.
        car.idleFuelLPerH = e > 0.1 ? p / (1000 * car.heatingValueKwhPerL * e / 100) : 0;
    }
    for (std::size_t g = 0; g < gears; ++g) {
        const double perMps = rpmPerMps(ratios[g].value);
        double top = 0;
        // Steps of 0.1 m/s from 0.5 while the engine stays within max_rpm. top keeps the highest
        // speed where wheel power, after both efficiencies and the auxiliaries, covers road-load
        // power, or 0 when none does.
        for (double v = 0.5; v * perMps <= car.maxRpm; v += 0.1) {
            const double n = v * perMps;
            const double wheel =
                maps.FullLoad(n) * 2 * n * kPi / 60 * effA[g] / 100 * effB / 100 - car.auxPowerW;
            if (wheel >= roadLoad(v) * v) top = v;
        }
        car.topSpeedKmh.push_back(top * 3.6);
    }
    return car;
}

// ------------------------------------------------------------------ tool

namespace {

// Every question the simulation can ask of the written tables has an
// answer: the full-load torque from 0 rpm to just above the highest speed,
// the four maps at every speed and torque up to full load, the road load to
// 100 m/s. The first that has none is told.
std::optional<std::string> CheckLookups(const std::string& dir, double maxRpm) {
    // Reads the tables just written in dir through a TableCache; the first lookup that throws ends
    // the check, and its message is returned.
    TableCache cache(Folder{dir});
    try {
        // Speeds every 25 rpm up to max_rpm, then every 0.5 rpm to max_rpm + 1. The maps are
        // checked only from 300 rpm, at 0 to 100 % of full-load torque in 5 % steps, and the bound
        // 1.0001 keeps full load in despite rounding.
        for (double n = 0; n <= maxRpm + 1; n += n < maxRpm ? 25 : 0.5) {
            const double full = TABR1(cache, "MOTOR.TAB", "1", 'i', 1, n);
            if (n < 300) continue;
            for (double share = 0; share <= 1.0001; share += 0.05)
                for (const char* id : {"2", "3", "4", "5"})
                    TABR2(cache, "MOTOR.TAB", id, 'i', n, full * share, 'i');
        }
        // Road load at every 0.5 m/s from 0 to 99.5.
        for (double v = 0; v < 100; v += 0.5) TABR1(cache, "FORDON.TAB", "1", 'i', 1, v);
    } catch (const TableLookupFailed& e) {
        return e.shown1 + " " + e.shown2;
    } catch (const std::exception& e) {
        return e.what();
    }
    return std::nullopt;
}

}  // namespace

MadeCar MakeCarFolder(const std::string& descriptionName, const std::string& outName,
                      const std::string& startFolder) {
    // Absolute names let the temporary folder sit beside the output folder and let the
    // description's folder locate the map files.
    const std::string description = AbsoluteName(descriptionName);
    const fs::path out = AbsoluteName(outName);
    const fs::path tmp = out.string() + ".kravelo-tmp";
    std::error_code ec;
    auto makeFolder = [](const fs::path& p) {
        std::error_code made;
        fs::create_directories(p, made);
        if (made) throw IoError(p.string(), "mappen kan inte skapas (" + made.message() + ")");
    };
    // Removes the temporary folder on every exit, success or exception; it holds tmp by reference,
    // and tmp outlives it because it was declared first.
    struct Cleanup {
        const fs::path& tmp;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(tmp, ignored);
        }
    } cleanup{tmp};
    // The description is read up to 1 MiB.
    const std::string text = ReadRegularFile(Folder{}, description, 1u << 20);
    // Map files named in the description are looked up in its folder.
    const std::string folder = fs::path(description).parent_path().string();
    // MakeCar gets the name as given, so errors show it as the user wrote it.
    MadeCar car = MakeCar(text, descriptionName, folder);

    // The tables go to a folder beside the car folder first, are checked
    // there, and only then take their places.
    fs::remove_all(tmp, ec);
    makeFolder(tmp);
    WriteWholeFile((tmp / "MOTOR.TAB").string(), car.engineTable, "MOTOR.TAB");
    WriteWholeFile((tmp / "FORDON.TAB").string(), car.vehicleTable, "FORDON.TAB");
    WriteWholeFile((tmp / "VAXEL.TAB").string(), car.gearTable, "VAXEL.TAB");
    // A failed lookup refuses the car before anything reaches the output folder.
    if (auto failed = CheckLookups(tmp.string(), car.maxRpm))
        throw ParseError(Error(descriptionName, 0,
                               "en uppslagning i de gjorda tabellerna misslyckas: " + *failed));
    if (!DrawMapTool(tmp.string(), (tmp / "Vgrad.BMP").string(), car.maxRpm))
        throw IoError("Vgrad.BMP", "bilden kan inte ritas");
    makeFolder(out);
    // Files are moved one by one; a failure part way leaves the earlier ones in the output folder.
    for (const char* f : {"MOTOR.TAB", "FORDON.TAB", "VAXEL.TAB", "Vgrad.BMP"}) {
        fs::rename(tmp / f, out / f, ec);
        if (ec) throw IoError((out / f).string(), "filen kan inte skapas (" + ec.message() + ")");
    }
    // The description and its map files, beside the tables.
    auto copy = [&](const fs::path& from, const std::string& to) {
        // Skips a copy onto itself, as when the description already lies in the output folder as
        // car.toml.
        if (fs::weakly_canonical(from, ec) == fs::weakly_canonical(out / to, ec)) return;
        WriteFileAtomically((out / to).string(), ReadRegularFile(Folder{}, from.string()), to);
    };
    copy(description, "car.toml");
    // Map files are copied under their file names only, flat beside the tables.
    for (const std::string& f : car.mapFiles)
        copy(fs::path(folder) / f, fs::path(f).filename().string());

    if (!startFolder.empty()) {
        const fs::path start = AbsoluteName(startFolder);
        const fs::path sample = KRAVELO_SAMPLE_DIR;
        makeFolder(start);
        // The constants come from the sample CONS.VAL, padded or cut to 58 lines before single
        // lines are replaced.
        std::vector<std::string> lines =
            ConstantsFileLines(ReadRegularFile(Folder{}, (sample / "CONS.VAL").string()));
        lines.resize(58);
        std::error_code rel;
        // The constants file names the car folder relative to the start
        // folder, as the program takes it.
        fs::path carDir = fs::relative(out, start, rel);
        // When no relative path can be made, the absolute one is written; separators become
        // backslashes either way.
        if (rel || carDir.empty()) carDir = out;
        std::string carText = carDir.string();
        std::replace(carText.begin(), carText.end(), '/', '\\');
        lines[2] = carText;
        lines[15] = lines[16] = Num(car.ratedPowerW / 120.0, 2);
        lines[17] = Num(car.massKg, 1);
        lines[20] = Num(car.tankL, 1);
        lines[23] = Num(car.brakeForceN, 0);
        lines[24] = Num(car.auxPowerW, 0);
        lines[31] = Num(car.heatingValueKwhPerL, 3);
        lines[32] = Num(car.densityKgPerL, 3);
        lines[33] = Num(car.maxRpm, 0);
        WriteFileAtomically((start / "CONS.VAL").string(), ConstantsFileBytes(lines), "CONS.VAL");
        // Cycle files already in the start folder are kept; only missing ones are copied from the
        // sample.
        for (const char* f : {"NEDC.CYK", "KARTA.CYK", "WLTC.CYK", "FTP75.CYK"})
            if (!fs::exists(start / f))
                WriteFileAtomically((start / f).string(),
                                    ReadRegularFile(Folder{}, (sample / f).string()), f);
        if (!WriteSamplePictures(start.string()))
            throw IoError(start.string(), "bilderna kan inte skrivas");
    }
    return car;
}

// Returns 1 on a usage error or any failure while making the car, 0 otherwise; messages go to
// standard error, the summary to standard output.
int MakeCarTool(const std::vector<std::string>& args) {
    std::vector<std::string> names;
    std::string startFolder;
    try {
        OptionReader r(args);
        while (const std::string* a = r.Next()) {
            // The option that selected this tool may appear among the arguments and is passed
            // over.
            if (*a == "--make-car") continue;
            if (*a == "--start-folder") {
                r.Name(startFolder, "en mapp");
            } else if (tools::IsOption(*a)) {
                r.Unknown();
            } else {
                names.push_back(*a);
            }
        }
        // Exactly two names are needed: the description and the output folder.
        if (names.size() != 2 || names[0].empty() || names[1].empty())
            throw UsageError("--make-car väntar BESKRIVNING.toml och UTMAPP");
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    try {
        // Resolved here as well, so the summary shows the absolute folder.
        const fs::path out = AbsoluteName(names[1]);
        const MadeCar car = MakeCarFolder(names[0], names[1], startFolder);
        for (const std::string& w : car.warnings) std::cerr << "Varning: " << w << "\n";
        std::printf("Bilen \"%s\" i \"%s\":\n", car.name.c_str(),
                    DisplayBytes(out.string()).c_str());
        std::printf("  största effekt %.1f kW vid %.0f rpm, största moment %.0f Nm vid %.0f rpm\n",
                    car.ratedPowerW / 1000, car.ratedPowerRpm, car.maxTorqueNm, car.maxTorqueRpm);
        std::printf("  bästa verkningsgrad %.1f %% vid %.0f rpm och %.1f Nm\n", car.bestEfficiency,
                    car.bestEfficiencyRpm, car.bestEfficiencyNm);
        std::printf("  tomgång %.0f rpm: %.2f l/h\n", car.idleRpm, car.idleFuelLPerH);
        std::printf("  toppfart per växel:");
        for (double v : car.topSpeedKmh) std::printf(" %.0f", v);
        std::printf(" km/h\n");
        // Printed only after MakeCarFolder returned, which means CheckLookups found no failing
        // lookup.
        std::printf("  varje uppslagning som simuleringen kan göra i tabellerna lyckas\n");
        if (!startFolder.empty())
            std::printf("  startmappen \"%s\" kör bilen på provets cykler\n",
                        DisplayBytes(startFolder).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}

}  // namespace kravelo
