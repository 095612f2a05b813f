#include "report/report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string_view>
#include <system_error>

#include "formats/cp1252.h"
#include "formats/csv.h"
#include "formats/errors.h"
#include "formats/file_write.h"
#include "formats/numbers.h"
#include "sim/step.h"

namespace kravelo {

namespace {

RunTotals::Point PointOf(const SimState& s) {
    return {s.SimTime, s.TotalDistance, s.FuelLeft, s.CoTotal, s.NoxTotal, s.HcTotal};
}

int16_t Clamp16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

}  // namespace

// ----------------------------------------------------------------- history

void RunHistory::Begin(const Model& m, HistoryOrigin origin) {
    origin_ = origin;
    ++generation_;
    count_ = 0;  // the blocks stay for the next run
    stride_ = 1;
    skipped_ = 0;
    pendingDt_ = 0;
    totals_ = RunTotals{};
    totals_.start = totals_.end = PointOf(m.sim);
    begun_ = true;
}

void RunHistory::Record(const Model& m) {
    if (!begun_) Begin(m);
    const SimState& s = m.sim;
    RunTotals& t = totals_;
    // The distance of this step, as DistanceStage added it.
    const double d = (s.PrevSpeed + s.Speed) * s.Dt / 2.0;
    const double fuel = s.FuelFlow * s.Dt;  // l, as the tank lost it
    ++t.steps;
    t.stepTime += s.Dt;
    if (s.Speed < kIdleSpeed) t.idleTime += s.Dt;
    if (s.Speed > t.maxSpeed) t.maxSpeed = s.Speed;
    t.fuelFromFlow += fuel;
    t.fuelTimesEfficiency += fuel * s.EngineEfficiency;
    t.engineEnergy += s.EngineCurrent * s.NominalVoltage * s.Dt;
    if (s.WheelPower > 0) t.wheelEnergy += s.WheelPower * s.Dt;
    t.brakeEnergy += s.BrakeForce * d;
    t.roadLoadEnergy += s.ResistanceForce * d;
    if (s.Speed >= kIdleSpeed) {
        t.movingTime += s.Dt;
        if (s.Gear >= 1 && s.Gear <= 10) t.gearTime[s.Gear] += s.Dt;
    }
    t.end = PointOf(s);
    if (!keepSamples_) return;

    pendingDt_ += s.Dt;
    if (++skipped_ < stride_) return;
    skipped_ = 0;
    if (count_ == kMaxSamples || count_ / kBlock == blocks_.size()) MakeRoom();
    HistorySample& p = Slot(count_++);
    p.time = static_cast<float>(s.SimTime - t.start.time);
    p.distance = static_cast<float>(s.TotalDistance - t.start.distance);
    p.speed = static_cast<float>(s.Speed);
    p.targetSpeed = static_cast<float>(s.TargetSpeed);
    p.altitude = static_cast<float>(s.Altitude);
    p.slope = static_cast<float>(s.Slope);
    p.fuel = static_cast<float>(t.start.fuelLeft - s.FuelLeft);
    p.co = static_cast<float>(s.CoTotal - t.start.co);
    p.nox = static_cast<float>(s.NoxTotal - t.start.nox);
    p.hc = static_cast<float>(s.HcTotal - t.start.hc);
    p.dt = static_cast<float>(pendingDt_);
    p.mapX = Clamp16(s.MapPointX);
    p.mapY = Clamp16(s.MapPointY);
    p.gear = s.Gear;
    pendingDt_ = 0;
}

// Out of the way of the step: a full history is thinned out, a full block
// gets a new one after it.
void RunHistory::MakeRoom() {
    if (count_ == kMaxSamples) Thin();
    if (count_ / kBlock == blocks_.size())
        blocks_.push_back(std::make_unique_for_overwrite<HistorySample[]>(kBlock));
}

// Every second sample goes; the one kept stands for the time of both.
void RunHistory::Thin() {
    for (std::size_t i = 0; i < count_ / 2; ++i) {
        const float dt = Slot(2 * i).dt + Slot(2 * i + 1).dt;
        Slot(i) = Slot(2 * i + 1);
        Slot(i).dt = dt;
    }
    count_ /= 2;
    stride_ *= 2;
}

ReportContext ReportContextOf(const Model& m) {
    ReportContext c;
    c.mapPicture = m.disp.MapPicture;
    c.torqueAxisMax = m.sim.TorqueAxisMax;
    c.torqueAxisScale =
        m.sim.TorqueAxisScale != 0 ? m.sim.TorqueAxisScale : m.sim.TorqueAxisMax / 200.0;
    c.maxEngineRpm = m.cfg.MaxEngineRpm;
    c.cycleType = m.sim.CycleType;
    c.carName = Cp1252ToUtf8(m.disp.CarModelName);
    c.decimalSeparator = m.disp.DecimalSeparator;
    return c;
}

namespace {

// Every way a run ends: its token and its Swedish words.
struct RunEndName {
    RunEnd end;
    std::string_view token;
    std::string_view text;
};
constexpr RunEndName kRunEnds[] = {
    {RunEnd::Mode100, "mode_100", "körcykelns slut (kod 100)"},
    {RunEnd::EndTime, "end_time", "sluttiden nådd"},
    {RunEnd::EndDistance, "end_distance", "slutsträckan nådd"},
    {RunEnd::EmptyTank, "empty_tank", "Bensinstopp"},
    {RunEnd::Paused, "paused", "körningen stoppad"},
    {RunEnd::MaxFrames, "max_frames", "största antalet bildrutor (--max-frames)"},
    {RunEnd::Interrupted, "interrupted", "avbruten"},
    {RunEnd::Error, "error", "avbruten av ett fel"},
    {RunEnd::Running, "running", "pågår"},
};

const RunEndName& NameOf(RunEnd end) {
    for (const RunEndName& n : kRunEnds)
        if (n.end == end) return n;
    return kRunEnds[std::size(kRunEnds) - 1];  // no other value exists
}

}  // namespace

std::string RunEndToken(RunEnd end) {
    return std::string(NameOf(end).token);
}

RunEnd RunEndOf(const Model& m) {
    const SimState& s = m.sim;
    if (s.ModeCode == 100) return RunEnd::Mode100;
    if (s.SimTime >= m.cfg.EndTime) return RunEnd::EndTime;
    if (s.TotalDistance >= m.cfg.EndDistance) return RunEnd::EndDistance;
    if (!m.disp.TimerEnabled) {
        if (UpCase(m.cfg.StopOnEmptyTank) == 'J' && s.FuelLeft < 0) return RunEnd::EmptyTank;
        return RunEnd::Paused;
    }
    return RunEnd::Running;
}

std::string EndReasonOf(const Model& m) {
    const RunEnd end = RunEndOf(m);
    return end == RunEnd::Running ? std::string() : RunEndToken(end);
}

std::string EndReasonText(const std::string& token) {
    for (const RunEndName& n : kRunEnds)
        if (n.token == token) return std::string(n.text);
    return token;
}

// ----------------------------------------------------------------- summary

double RunSummary::Value(std::string_view column) const {
    for (const SummaryFigure& f : figures)
        if (f.column == column) return f.value;
    return 0.0;
}

namespace {

// A quotient whose divisor is not positive is 0: no figure is ever inf or NaN.
double PerPositive(double numerator, double divisor) {
    return divisor > 0 ? numerator / divisor : 0.0;
}

}  // namespace

RunSummary Summarize(const RunHistory& h, const std::string& endReason) {
    const RunTotals& t = h.totals();
    RunSummary s;
    s.endReason = endReason;
    s.origin = h.origin();
    auto add = [&](const char* column, const char* label, const char* unit, double value,
                   int decimals, bool share = false) {
        s.figures.push_back(
            {column, label, unit, std::isfinite(value) ? value : 0.0, decimals, share});
    };
    // Everything counts from START, like the summary line on stdout.
    const double seconds = t.end.time - t.start.time;
    const double metres = t.end.distance - t.start.distance;
    const double litres = t.start.fuelLeft - t.end.fuelLeft;
    const double co = t.end.co - t.start.co;
    const double nox = t.end.nox - t.start.nox;
    const double hc = t.end.hc - t.start.hc;
    constexpr double kJoulePerKwh = 3.6e6;

    // duration_s = SimTime(end) - SimTime(START)
    add("duration_s", "Körtid", "s", seconds, 1);
    // distance_km = (TotalDistance(end) - TotalDistance(START)) / 1000
    add("distance_km", "Sträcka", "km", metres / 1000.0, 3);
    // fuel_l = FuelLeft(START) - FuelLeft(end)
    add("fuel_l", "Bränsle", "l", litres, 3);
    // fuel_l_per_100km = fuel_l x 100000 / distance in m (0 without distance)
    add("fuel_l_per_100km", "Förbrukning", "l/100 km", PerPositive(litres * 100000.0, metres), 2);
    // co_g = CoTotal(end) - CoTotal(START); nox_g and hc_g likewise
    add("co_g", "CO", "g", co, 2);
    add("nox_g", "NOx", "g", nox, 2);
    add("hc_g", "HC", "g", hc, 2);
    // co_g_per_km = co_g / distance_km (0 without distance); nox, hc likewise
    add("co_g_per_km", "CO per km", "g/km", PerPositive(co * 1000.0, metres), 3);
    add("nox_g_per_km", "NOx per km", "g/km", PerPositive(nox * 1000.0, metres), 3);
    add("hc_g_per_km", "HC per km", "g/km", PerPositive(hc * 1000.0, metres), 3);
    // mean_speed_kmh = 3.6 x distance in m / duration_s (0 without time)
    add("mean_speed_kmh", "Medelhastighet", "km/h", PerPositive(3.6 * metres, seconds), 1);
    // max_speed_kmh = 3.6 x the highest Speed at the end of a step
    add("max_speed_kmh", "Högsta hastighet", "km/h", 3.6 * t.maxSpeed, 1);
    // idle_share = sum of Dt of the steps ending below 0.1 m/s / sum of Dt
    add("idle_share", "Andel av tiden stillastående", "%", PerPositive(t.idleTime, t.stepTime), 1,
        true);
    // mean_engine_efficiency = sum(FuelFlow x Dt x EngineEfficiency) / sum(FuelFlow x Dt) / 100:
    // the fuel-weighted mean of the efficiency, which is the engine's work
    // divided by the heat of the fuel it burnt (0 without fuel)
    add("mean_engine_efficiency", "Motorns medelverkningsgrad", "%",
        PerPositive(t.fuelTimesEfficiency, t.fuelFromFlow) / 100.0, 1, true);
    // engine_energy_kwh = sum(EngineCurrent x NominalVoltage x Dt) / 3.6e6: the
    // engine's work, as the result file's "Energi" column adds it up
    add("engine_energy_kwh", "Motorns arbete", "kWh", t.engineEnergy / kJoulePerKwh, 3);
    // wheel_energy_kwh = sum(WheelPower x Dt over the steps with WheelPower > 0) / 3.6e6
    add("wheel_energy_kwh", "Energi till hjulen", "kWh", t.wheelEnergy / kJoulePerKwh, 3);
    // brake_energy_kwh = sum(BrakeForce x d) / 3.6e6, d = (PrevSpeed + Speed) x Dt / 2,
    // the step's distance (the complementary result file's brake power x Dt)
    add("brake_energy_kwh", "Bromsenergi", "kWh", t.brakeEnergy / kJoulePerKwh, 3);
    // road_load_energy_kwh = sum(ResistanceForce x d) / 3.6e6: rolling, air and
    // slope resistance (downhill counts negative)
    add("road_load_energy_kwh", "Färdmotståndets energi", "kWh", t.roadLoadEnergy / kJoulePerKwh,
        3);
    // time_share_standstill = idle_share: standing still is a share of its own
    add("time_share_standstill", "Andel av tiden stillastående", "%",
        PerPositive(t.idleTime, t.stepTime), 1, true);
    // time_share_gear_g = sum of Dt of the moving steps ending in gear g /
    // sum of Dt of the moving steps (those ending at 0.1 m/s or faster)
    static constexpr const char* kGearColumns[11] = {
        "",
        "time_share_gear_1",
        "time_share_gear_2",
        "time_share_gear_3",
        "time_share_gear_4",
        "time_share_gear_5",
        "time_share_gear_6",
        "time_share_gear_7",
        "time_share_gear_8",
        "time_share_gear_9",
        "time_share_gear_10",
    };
    static constexpr const char* kGearLabels[11] = {
        "",
        "Tid i växel 1 (av tiden i rörelse)",
        "Tid i växel 2 (av tiden i rörelse)",
        "Tid i växel 3 (av tiden i rörelse)",
        "Tid i växel 4 (av tiden i rörelse)",
        "Tid i växel 5 (av tiden i rörelse)",
        "Tid i växel 6 (av tiden i rörelse)",
        "Tid i växel 7 (av tiden i rörelse)",
        "Tid i växel 8 (av tiden i rörelse)",
        "Tid i växel 9 (av tiden i rörelse)",
        "Tid i växel 10 (av tiden i rörelse)",
    };
    for (int g = 1; g <= 10; ++g)
        add(kGearColumns[g], kGearLabels[g], "%", PerPositive(t.gearTime[g], t.movingTime), 1,
            true);
    // steps = the steps run since START
    add("steps", "Steg", "", static_cast<double>(t.steps), 0);
    // from_time_s, from_distance_km: SimTime and TotalDistance / 1000 where
    // the figures count from (START, or the point a load put the run)
    add("from_time_s", "Räknat från tiden", "s", t.start.time, 1);
    add("from_distance_km", "Räknat från sträckan", "km", t.start.distance / 1000.0, 3);
    return s;
}

// ------------------------------------------------------------------- files

namespace {

// The shortest text that reads back as the same double; -0 is written as 0.
// Fixed-point with the given decimals and decimal separator.
std::string FixedText(double v, int decimals, char separator) {
    if (!std::isfinite(v)) v = 0;
    char b[400];
    auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, decimals);
    std::string text(b, r.ptr);
    // No "-0.0" for a value that rounds to zero.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

std::string Html(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string ReadWholeFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw IoError(path, "filen finns inte eller kan inte läsas");
    std::string bytes;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) throw IoError(path, "filen kan inte läsas");
    return bytes;
}

std::string InFolder(const std::string& folder, const char* name) {
    return (std::filesystem::path(folder) / name).string();
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
    return Html(text);
}

std::string ReadReportFile(const std::string& path) {
    return ReadWholeFile(path);
}

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = uint32_t{static_cast<uint8_t>(bytes[i])} << 16 |
                           uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = uint32_t{static_cast<uint8_t>(bytes[i])} << 16;
        if (i + 1 < bytes.size()) v |= uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string SummaryTableHtml(const RunSummary& s, char decimalSeparator) {
    std::string t =
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n"
        "<tr><th>Storhet</th><th>Värde</th><th>Enhet</th><th>Kolumn i summary.csv</th></tr>\n";
    for (const SummaryFigure& f : s.figures) {
        const double shown = f.share ? 100.0 * f.value : f.value;
        t += "<tr><td>" + Html(f.label) + "</td><td class=\"v\" align=\"right\">" +
             FixedText(shown, f.decimals, decimalSeparator) + "</td><td>" + Html(f.unit) +
             "</td><td class=\"c\"><code>" + Html(f.column) + "</code></td></tr>\n";
    }
    t += "<tr><td>Körningen slutade</td><td>" + Html(EndReasonText(s.endReason)) +
         "</td><td></td><td class=\"c\"><code>end_reason</code> = <code>" + Html(s.endReason) +
         "</code></td></tr>\n</table>\n";
    return t;
}

std::string CountedFromText(const RunSummary& s, char decimalSeparator) {
    const char* from = s.origin == HistoryOrigin::Snapshot    ? "den hämtade ögonblicksbilden"
                       : s.origin == HistoryOrigin::Constants ? "den hämtade konstantfilen"
                                                              : "START";
    return std::string("Alla värden räknas från ") + from + ", vid tiden " +
           FixedText(s.Value("from_time_s"), 1, decimalSeparator) + " s och sträckan " +
           FixedText(s.Value("from_distance_km"), 3, decimalSeparator) + " km.";
}

std::string SummaryCsvHeader(const RunSummary& s) {
    std::string header;
    for (const SummaryFigure& f : s.figures) header += f.column + ",";
    return header;
}

std::string SummaryCsvFigures(const RunSummary& s) {
    // Summarize never gives a figure that is no finite number.
    std::string row;
    for (const SummaryFigure& f : s.figures) row += CsvExactNumber(f.value) + ",";
    return row;
}

std::string EndReasonCsv(const RunSummary& s) {
    return CsvField(s.endReason);
}

void WriteSummaryCsv(const RunSummary& s, const std::string& path) {
    for (const SummaryFigure& f : s.figures)
        if (!std::isfinite(f.value)) throw IoError(path, f.column + " blir inget ändligt tal");
    const std::string header = SummaryCsvHeader(s) + "end_reason\r\n";
    const std::string row = SummaryCsvFigures(s) + EndReasonCsv(s) + "\r\n";
    WriteWholeFile(path, header + row);
}

void WriteReportHtml(const RunSummary& s, const ReportContext& ctx,
                     const std::vector<ReportPlot>& plots, const std::string& folder) {
    std::string page =
        "<!DOCTYPE html>\n"
        "<html lang=\"sv\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Kravelo – körrapport</title>\n"
        "<style>\n"
        "body { font-family: sans-serif; margin: 2em auto; max-width: 1040px; padding: 0 1em; }\n"
        "table { border-collapse: collapse; }\n"
        "th, td { border: 1px solid #bbb; padding: 3px 10px; text-align: left; }\n"
        "td.v { text-align: right; font-variant-numeric: tabular-nums; }\n"
        "td.c { color: #666; font-family: monospace; }\n"
        "figure { margin: 2em 0; }\n"
        "img { width: 100%; max-width: 1000px; height: auto; border: 1px solid #ddd; }\n"
        "</style>\n</head>\n<body>\n<h1>Körrapport</h1>\n";
    page += "<p>Bilmodell: " + Html(ctx.carName) + "<br>\nKörcykel: " +
            (ctx.cycleType == CycleType::Distance ? "sträckcykel" : "tidscykel") +
            "<br>\nKörningen slutade: " + Html(EndReasonText(s.endReason)) + " (<code>" +
            Html(s.endReason) + "</code>)</p>\n";

    page += "<h2>Sammanfattning</h2>\n" + SummaryTableHtml(s, ctx.decimalSeparator);
    page += "<p>" + Html(CountedFromText(s, ctx.decimalSeparator)) +
            " Andelarna per växel räknas av tiden i rörelse. Siffrorna med full noggrannhet "
            "finns i <a href=\"summary.csv\">summary.csv</a>.</p>\n";

    if (!plots.empty()) page += "<h2>Diagram</h2>\n";
    for (const ReportPlot& p : plots) {
        const std::string png = ReadWholeFile(InFolder(folder, p.file));
        page += "<figure>\n<a href=\"" + Html(p.file) + "\"><img src=\"data:image/png;base64," +
                Base64(png) + "\" alt=\"" + Html(p.title) + "\"></a>\n<figcaption>" +
                Html(p.title) + " (<a href=\"" + Html(p.file) + "\">" + Html(p.file) +
                "</a>)</figcaption>\n</figure>\n";
    }
    page += "</body>\n</html>\n";
    WriteWholeFile(InFolder(folder, "report.html"), page);
}

void WriteReport(const RunHistory& h, const ReportContext& ctx, const std::string& endReason,
                 const std::string& folder, PlotWriter writePlots) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec))
        throw FolderError(folder, "mappen kan inte skapas");
    const RunSummary summary = Summarize(h, endReason);
    WriteSummaryCsv(summary, InFolder(folder, "summary.csv"));
    std::vector<ReportPlot> plots;
    if (writePlots) {
        const PlotStatus drawn = writePlots(h, ctx, folder);
        if (!drawn.ok) throw ModuleError(drawn.error);
        plots.assign(kReportPlots.begin(), kReportPlots.end());
    }
    WriteReportHtml(summary, ctx, plots, folder);
}

}  // namespace kravelo
