/*
 * Reads the CSV result file of a sweep, works out how each varied setting moves the summary
 * figures, and writes "sweep.html" with tables and embedded plots. ReadSweepResults checks the
 * header against the summary's own columns and turns each row into a run. AnalyseSweep keeps the
 * runs whose ok() holds, describes each setting, fits least-squares effects and lays out the
 * plots. WriteSweepReport calls AnalyseSweep, has the plot writer put the PNGs into the folder,
 * then reads them back to embed them, so the plots must be on disk before the page is built.
 */
#include "report/sweep_report.h"

#include <Eigen/Dense>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "formats/cp1252.h"
#include "formats/csv.h"
#include "formats/errors.h"
#include "formats/file_write.h"
#include "formats/numbers.h"

namespace kravelo {

namespace {

// Each field ended by a comma goes into out; the text after the last comma is returned, not
// pushed. SummaryCsvHeader ends every field with a comma, so for it the return is empty and out
// holds every column: "a,b," gives out {"a","b"} and returns "".
std::string Split(const std::string& csvHeader, std::vector<std::string>& out) {
    std::string field;
    for (char c : csvHeader) {
        if (c == ',') {
            out.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    return field;
}

// The summary's columns as a sweep writes them.
std::vector<std::string> FigureColumns() {
    std::vector<std::string> columns;
    // Only the header of this summary is used, so the figures of an empty, sample-less history do
    // not matter; the end reason is left empty because it is not in this header.
    Split(SummaryCsvHeader(Summarize(RunHistory(false), "")), columns);
    return columns;
}

// The Swedish prefix of a parse error: the file name passed through DisplayBytes, then the line
// number.
std::string InFile(const std::string& file, int64_t line) {
    return "Fel i filen \"" + DisplayBytes(file) + "\", rad " + std::to_string(line) + ": ";
}

}  // namespace

// Any CsvError is rethrown as a ParseError carrying the file name and the CSV line.
SweepResults ReadSweepResults(const std::string& bytes, const std::string& fileName) {
    SweepResults r;
    r.fileName = fileName;
    r.figureColumns = FigureColumns();
    std::vector<CsvRecord> records;
    try {
        records = ReadCsv(bytes);
    } catch (const CsvError& e) {
        throw ParseError(InFile(fileName, e.line()) + e.problem());
    }
    const std::size_t figures = r.figureColumns.size();
    const std::string notOurs =
        "Fel i filen \"" + DisplayBytes(fileName) +
        "\": det är ingen resultatfil från kravelo --sweep (rubrikraden ska börja med run, "
        "sedan de varierade inställningarna, summary.csv:s kolumner och end_reason,error)";
    if (records.empty()) throw ParseError(notOurs);
    const std::vector<std::string>& header = records.front().fields;
    const std::size_t n = header.size();
    // The header must be "run", the varied settings, exactly the figure columns in order, then
    // "end_reason" and "error", so at least figures + 3 fields; the figure columns are compared
    // starting at n - 2 - figures.
    if (n < figures + 3 || header[0] != "run" || header[n - 2] != "end_reason" ||
        header[n - 1] != "error" ||
        !std::equal(r.figureColumns.begin(), r.figureColumns.end(),
                    header.begin() + static_cast<std::ptrdiff_t>(n - 2 - figures)))
        throw ParseError(notOurs);
    // Whatever lies between "run" and the figure columns is a varied setting: with F figure
    // columns and F + 5 header fields there are 2, header[1] and header[2].
    const std::size_t varied = n - 3 - figures;
    r.settings.assign(header.begin() + 1, header.begin() + 1 + static_cast<std::ptrdiff_t>(varied));

    for (std::size_t i = 1; i < records.size(); ++i) {
        const CsvRecord& rec = records[i];
        // The header again: parts that each wrote one, put one after the other.
        if (rec.fields == header) continue;
        // A row with a different field count ends the whole read rather than being skipped.
        if (rec.fields.size() != n)
            throw ParseError(InFile(fileName, rec.line) + std::to_string(rec.fields.size()) +
                             " fält där rubrikraden har " + std::to_string(n));
        SweepResults::Run run;
        run.line = rec.line;
        run.name = rec.fields[0];
        run.values.assign(rec.fields.begin() + 1,
                          rec.fields.begin() + 1 + static_cast<std::ptrdiff_t>(varied));
        run.endReason = rec.fields[n - 2];
        run.error = rec.fields[n - 1];
        // A run whose end reason is "error" keeps an empty figures vector; every other run needs a
        // finite number in each figure column or the read fails naming that column.
        if (run.endReason != "error") {
            run.figures.resize(figures);
            for (std::size_t f = 0; f < figures; ++f) {
                const std::string& text = rec.fields[1 + varied + f];
                if (!ParseNumber(text, run.figures[f], false) || !std::isfinite(run.figures[f]))
                    throw ParseError(InFile(fileName, rec.line) + "kolumnen " + r.figureColumns[f] +
                                     " håller inget tal (\"" + DisplayBytes(text) + "\")");
            }
        }
        r.runs.push_back(std::move(run));
    }
    // Runs are required, so a caller always gets at least one.
    if (r.runs.empty())
        throw ParseError("Fel i filen \"" + DisplayBytes(fileName) +
                         "\": filen har ingen körning, bara rubrikraden");
    return r;
}

// ---------------------------------------------------------------- analysis

namespace {

// Shown numbers: up to `digits` significant digits, no exponent for the
// sizes a setting or a figure has.
std::string Shown(double v, char separator, int digits = 4) {
    // Non-finite values show as 0. Magnitude is the decimal exponent: below 1e-4 or from 1e10 up
    // the value goes scientific with digits - 1 fraction digits, otherwise fixed with enough
    // decimals for `digits` significant ones. 0.5 at 4 digits: magnitude -1, 4 decimals, "0.5000".
    // Large integers are not rounded: 1234567 gets 0 decimals and keeps all seven digits.
    if (!std::isfinite(v)) v = 0;
    if (v == 0) return "0";
    char b[64];
    const int magnitude = static_cast<int>(std::floor(std::log10(std::abs(v))));
    std::to_chars_result res;
    if (magnitude < -4 || magnitude > 9) {
        res = std::to_chars(b, b + sizeof b, v, std::chars_format::scientific, digits - 1);
    } else {
        const int decimals = std::max(0, digits - 1 - magnitude);
        res = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, decimals);
    }
    std::string t(b, res.ptr);
    // Trailing zeros go only when there is a point and no exponent, so "0.5000" becomes "0.5"
    // while "100" and a scientific mantissa stay as they are.
    if (t.find('.') != std::string::npos && t.find('e') == std::string::npos) {
        while (t.back() == '0') t.pop_back();
        if (t.back() == '.') t.pop_back();
    }
    // A rounded "-0" is shown as "0".
    if (t == "-0") t = "0";
    // The separator replaces the point only after trimming, since the trimming looks for '.'.
    std::replace(t.begin(), t.end(), '.', separator);
    return t;
}

// Linear search of the figure columns; a name that is absent gives 0.
std::size_t FigureIndex(const SweepResults& r, const char* column) {
    for (std::size_t i = 0; i < r.figureColumns.size(); ++i)
        if (r.figureColumns[i] == column) return i;
    return 0;  // every figure of kSweepFigures is a summary column
}

// The value of a numeric setting in a run.
double ValueOf(const SweepResults::Run& run, std::size_t setting) {
    // Called only for settings found numeric among the successful runs, whose values all parsed to
    // finite numbers.
    double v = 0;
    ParseNumber(run.values[setting], v);
    return v;
}

// The least-squares coefficients of y on the columns of x (an intercept
// first); nothing when the columns do not determine them.
bool LeastSquares(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::VectorXd& b) {
    // Fewer runs than coefficients cannot determine the fit.
    if (x.rows() < x.cols()) return false;
    const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(x);
    // A rank below the column count means some columns are linear combinations of others, such as
    // two settings that always change together; a non-finite solution also counts as failure.
    if (qr.rank() < x.cols()) return false;
    b = qr.solve(y);
    return b.allFinite();
}

// Means of y per distinct x, by x.
std::vector<std::pair<double, double>> MeansByX(std::vector<std::pair<double, double>> points) {
    // Sorting the pairs puts equal x next to each other; each such group becomes one point at its
    // mean y: (1,2), (1,4), (2,5) give (1,3), (2,5).
    std::sort(points.begin(), points.end());
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 0; i < points.size();) {
        std::size_t j = i;
        double sum = 0;
        while (j < points.size() && points[j].first == points[i].first) sum += points[j++].second;
        out.emplace_back(points[i].first, sum / static_cast<double>(j - i));
        i = j;
    }
    return out;
}

}  // namespace

// The failed-run count is all runs minus those whose ok() holds; the notes are shown on the page
// in the order they are added.
SweepAnalysis AnalyseSweep(const SweepResults& r) {
    SweepAnalysis a;
    std::vector<const SweepResults::Run*> ok;
    for (const SweepResults::Run& run : r.runs)
        if (run.ok()) ok.push_back(&run);
    a.okRuns = ok.size();
    a.failedRuns = r.runs.size() - ok.size();
    if (ok.empty())
        a.notes.push_back("Ingen av de " + std::to_string(r.runs.size()) +
                          " körningarna lyckades: det finns inga värden att visa.");
    else if (ok.size() == 1)
        a.notes.push_back(
            "Bara en körning lyckades: ett enda värde per inställning ger inga diagram och inga "
            "effekter.");
    // Added on top of any note about the runs, so an empty sweep can carry both.
    if (r.settings.empty()) a.notes.push_back("Resultatfilen varierar ingen inställning.");

    // Each setting: its values among the runs that ran, numbers or not.
    for (std::size_t s = 0; s < r.settings.size(); ++s) {
        // Values are collected only from the successful runs, so a setting only a failed run
        // varied may show a single value.
        SweepSetting st;
        st.name = r.settings[s];
        // seen removes duplicate strings while values keeps first-seen order, which stays for
        // non-numeric settings.
        std::set<std::string> seen;
        st.numeric = true;
        for (const SweepResults::Run* run : ok) {
            const std::string& v = run->values[s];
            if (seen.insert(v).second) st.values.push_back(v);
            double d = 0;
            // One value that does not parse or is not finite makes the whole setting non-numeric.
            if (!ParseNumber(v, d) || !std::isfinite(d)) st.numeric = false;
        }
        // Numeric values sort by number, not text, so "10" follows "9"; low and high are then the
        // ends of the range.
        if (st.numeric && !st.values.empty()) {
            std::sort(st.values.begin(), st.values.end(),
                      [](const std::string& x, const std::string& y) {
                          return NumberOrZero(x) < NumberOrZero(y);
                      });
            st.low = NumberOrZero(st.values.front());
            st.high = NumberOrZero(st.values.back());
        }
        // The first matching case sets the note. Values "2" and "2.0" are two distinct strings but
        // one number, so they get "värdena är samma tal".
        if (ok.empty())
            st.note = "ingen körning lyckades";
        else if (st.numeric && st.values.size() >= 2 && !(st.high > st.low))
            st.note = "värdena är samma tal";
        else if (st.values.size() < 2)
            st.note = "har bara ett värde (" + DisplayBytes(st.values.front()) +
                      ") bland körningarna som lyckades: inget diagram";
        else if (!st.numeric)
            st.note = "har värden som inte är tal: inget diagram och ingen effekt";
        a.settings.push_back(std::move(st));
    }

    // Only settings whose plotted() holds get effects and plots; their order here fixes the rows
    // of effects and effectSettings.
    std::vector<std::size_t> plotted;
    for (std::size_t s = 0; s < a.settings.size(); ++s)
        if (a.settings[s].plotted()) plotted.push_back(s);
    // Maps each entry of kSweepFigures to its position in the run's figures vector.
    std::vector<std::size_t> figureIndex;
    for (const SweepFigure& f : kSweepFigures) figureIndex.push_back(FigureIndex(r, f.column));

    // ------------------------------------------------------------ effects
    if (!plotted.empty()) {
        // One row per successful run, in file order; runs that ended in error carry no figures and
        // are never read here.
        const Eigen::Index n = static_cast<Eigen::Index>(ok.size());
        // Each setting scaled to its range, for a well-conditioned fit.
        auto column = [&](std::size_t s) {
            Eigen::VectorXd c(n);
            const SweepSetting& st = a.settings[s];
            for (Eigen::Index i = 0; i < n; ++i)
                c(i) = (ValueOf(*ok[static_cast<std::size_t>(i)], s) - st.low) / (st.high - st.low);
            return c;
        };
        // An intercept column of ones, then one scaled column per plotted setting.
        Eigen::MatrixXd joint(n, static_cast<Eigen::Index>(plotted.size()) + 1);
        joint.col(0).setOnes();
        for (std::size_t k = 0; k < plotted.size(); ++k)
            joint.col(static_cast<Eigen::Index>(k) + 1) = column(plotted[k]);
        a.effects.assign(plotted.size(), std::vector<SweepEffect>(kSweepFigureCount));
        for (std::size_t s : plotted) a.effectSettings.push_back(a.settings[s].name);
        a.jointFit = true;
        // The first figure whose joint fit fails ends the loop, clears jointFit and sends every
        // setting through the one-setting fits below.
        for (std::size_t f = 0; f < kSweepFigureCount && a.jointFit; ++f) {
            Eigen::VectorXd y(n);
            for (Eigen::Index i = 0; i < n; ++i)
                y(i) = ok[static_cast<std::size_t>(i)]->figures[figureIndex[f]];
            Eigen::VectorXd b;
            if (!LeastSquares(joint, y, b)) {
                a.jointFit = false;
                break;
            }
            for (std::size_t k = 0; k < plotted.size(); ++k) {
                const SweepSetting& st = a.settings[plotted[k]];
                // On the 0-to-1 scale the slope is already the change over the whole range;
                // dividing by the range gives the change per unit: 0.6 over a range of 500 is
                // 0.0012 per unit.
                const double overRange = b(static_cast<Eigen::Index>(k) + 1);
                a.effects[k][f] = {overRange / (st.high - st.low), overRange};
            }
        }
        if (!a.jointFit) {
            // The settings did not vary independently: one line per setting.
            a.notes.push_back(
                "De varierade inställningarna har inte varierats oberoende av varandra, så "
                "deras effekter kan inte skiljas åt: varje effekt är skattad med en linje för "
                "just den inställningen och innehåller de andras.");
            // Each setting alone with an intercept, so its slope also takes in whatever other
            // settings changed with it.
            for (std::size_t k = 0; k < plotted.size(); ++k) {
                Eigen::MatrixXd x(n, 2);
                x.col(0).setOnes();
                x.col(1) = column(plotted[k]);
                const SweepSetting& st = a.settings[plotted[k]];
                for (std::size_t f = 0; f < kSweepFigureCount; ++f) {
                    Eigen::VectorXd y(n);
                    for (Eigen::Index i = 0; i < n; ++i)
                        y(i) = ok[static_cast<std::size_t>(i)]->figures[figureIndex[f]];
                    Eigen::VectorXd b;
                    // A fit that fails leaves this effect as it was.
                    if (LeastSquares(x, y, b)) a.effects[k][f] = {b(1) / (st.high - st.low), b(1)};
                }
            }
        }
    }

    // -------------------------------------------------------------- plots
    for (std::size_t k = 0; k < plotted.size(); ++k) {
        // One plot per plotted setting and figure, in that order.
        const std::size_t s = plotted[k];
        const SweepSetting& st = a.settings[s];
        // The lines: by the values of another varied setting that has some.
        std::size_t group = SIZE_MAX;
        for (std::size_t o = 0; o < a.settings.size() && group == SIZE_MAX; ++o)
            if (o != s && a.settings[o].values.size() >= 2) group = o;
        const SweepSetting* g = group == SIZE_MAX ? nullptr : &a.settings[group];
        // Up to kMaxLines values give one line per value; more numeric values with a real range
        // give shaded point classes; otherwise a single averaged line.
        const bool lines = g && g->values.size() <= kMaxLines;
        const bool scale = g && !lines && g->numeric && g->high > g->low;
        for (std::size_t f = 0; f < kSweepFigureCount; ++f) {
            const SweepFigure& fig = kSweepFigures[f];
            SweepPlot p;
            // The setting's 1-based position names the file: the first setting and column "x" give
            // "sweep_1_x.png".
            p.file = "sweep_" + std::to_string(s + 1) + "_" + fig.column + ".png";
            p.title = std::string(fig.label) + " mot " + DisplayBytes(st.name);
            p.xTitle = DisplayBytes(st.name);
            p.yTitle = std::string(fig.label) + " (" + fig.unit + ")";
            auto point = [&](const SweepResults::Run& run) {
                return std::pair{ValueOf(run, s), run.figures[figureIndex[f]]};
            };
            if (lines) {
                // Each value of the grouping setting is one line, with runs sharing an x averaged
                // within it.
                for (const std::string& gv : g->values) {
                    std::vector<std::pair<double, double>> pts;
                    for (const SweepResults::Run* run : ok)
                        if (run->values[group] == gv) pts.push_back(point(*run));
                    p.series.push_back({DisplayBytes(g->name) + " = " + DisplayBytes(gv),
                                        MeansByX(std::move(pts)), -1});
                }
            } else if (scale) {
                // Eight classes of the other setting's range, light to dark.
                constexpr int kClasses = 8;
                std::vector<SweepSeries> classes(kClasses);
                // Each class spans an eighth of the range. The clamp puts a value equal to high
                // into the last class: low 0, high 80, value 80 gives 8, clamped to 7.
                const double width = (g->high - g->low) / kClasses;
                for (int c = 0; c < kClasses; ++c) {
                    // Class names always use '.', whatever separator the page uses.
                    classes[static_cast<std::size_t>(c)].name =
                        Shown(g->low + c * width, '.') + "–" + Shown(g->low + (c + 1) * width, '.');
                    // Shades run from 0.0625 to 0.9375, the middle of each class.
                    classes[static_cast<std::size_t>(c)].shade = (c + 0.5) / kClasses;
                }
                for (const SweepResults::Run* run : ok) {
                    const int c = std::clamp(
                        static_cast<int>((ValueOf(*run, group) - g->low) / width), 0, kClasses - 1);
                    classes[static_cast<std::size_t>(c)].points.push_back(point(*run));
                }
                // Points stay single, sorted by x and not averaged; empty classes are dropped and
                // p.points asks for points, not lines.
                for (SweepSeries& c : classes) {
                    std::sort(c.points.begin(), c.points.end());
                    if (!c.points.empty()) p.series.push_back(std::move(c));
                }
                p.points = true;
                p.title += ", färgen efter " + DisplayBytes(g->name);
            } else {
                // Every successful run feeds one line, averaged per x over whatever the other
                // settings were.
                std::vector<std::pair<double, double>> pts;
                for (const SweepResults::Run* run : ok) pts.push_back(point(*run));
                p.series.push_back(
                    {g ? "medel över de andra inställningarna" : "körningarna", MeansByX(pts), -1});
            }
            a.plots.push_back(std::move(p));
        }
    }
    return a;
}

// ------------------------------------------------------------------- page

void WriteSweepReport(const SweepResults& r, const std::string& folder, SweepPlotWriter writePlots,
                      char sep) {
    // The error_code overloads keep filesystem failures from throwing; the is_directory check also
    // covers a path that exists but is not a folder.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec))
        throw FolderError(folder, "mappen kan inte skapas");
    SweepAnalysis a = AnalyseSweep(r);
    // The separator is set before the writer draws, so the plots show figures as the page does.
    for (SweepPlot& p : a.plots) p.decimalSeparator = sep;
    // Without a writer or without plots nothing is drawn and the Diagram section is left out, but
    // the page is still written.
    const bool drawn = writePlots && !a.plots.empty();
    if (drawn) {
        const PlotStatus status = writePlots(a.plots, folder);
        if (!status.ok) throw ModuleError(status.error);
    }
    // For text taken from the result file: DisplayBytes first, then escaping; text made here is
    // escaped only.
    auto H = [](const std::string& bytes) { return HtmlEscape(DisplayBytes(bytes)); };

    std::string page =
        "<!DOCTYPE html>\n<html lang=\"sv\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Kravelo – svep</title>\n<style>\n"
        "body { font-family: sans-serif; margin: 2em auto; max-width: 1040px; padding: 0 1em; }\n"
        "table { border-collapse: collapse; margin: 0.5em 0; }\n"
        "th, td { border: 1px solid #bbb; padding: 3px 10px; text-align: left; }\n"
        "td.v { text-align: right; font-variant-numeric: tabular-nums; }\n"
        "td.top { font-weight: bold; background: #fff3c4; }\n"
        "p.note { background: #fff3c4; padding: 0.5em 1em; }\n"
        "figure { margin: 2em 0; }\n"
        "img { width: 100%; max-width: 1000px; height: auto; border: 1px solid #ddd; }\n"
        "</style>\n</head>\n<body>\n<h1>Svep</h1>\n";
    page += "<p>Resultatfil: <code>" + H(r.fileName) +
            "</code><br>\nKörningar: " + std::to_string(r.runs.size()) + ", varav " +
            std::to_string(a.okRuns) + " lyckades och " + std::to_string(a.failedRuns) +
            " misslyckades.</p>\n";
    for (const std::string& n : a.notes) page += "<p class=\"note\">" + HtmlEscape(n) + "</p>\n";

    page += "<h2>Varierade inställningar</h2>\n";
    if (!a.settings.empty()) {
        page +=
            "<table>\n<tr><th>Inställning</th><th>Värden</th><th>Från</th><th>Till</th>"
            "<th>Anmärkning</th></tr>\n";
        for (const SweepSetting& st : a.settings) {
            page += "<tr><td><code>" + H(st.name) + "</code></td><td class=\"v\">" +
                    std::to_string(st.values.size()) + "</td>";
            if (st.numeric && !st.values.empty())
                page += "<td class=\"v\">" + Shown(st.low, sep, 6) + "</td><td class=\"v\">" +
                        Shown(st.high, sep, 6) + "</td>";
            else if (!st.values.empty())
                page += "<td>" + H(st.values.front()) + "</td><td>" + H(st.values.back()) + "</td>";
            else
                page += "<td></td><td></td>";
            page += "<td>" + HtmlEscape(st.note) + "</td></tr>\n";
        }
        page += "</table>\n";
    }

    if (a.failedRuns > 0) {
        page +=
            "<h2>Misslyckade körningar</h2>\n<table>\n<tr><th>Körning</th><th>Rad i "
            "resultatfilen</th><th>Fel</th></tr>\n";
        for (const SweepResults::Run& run : r.runs)
            if (!run.ok())
                page += "<tr><td>" + H(run.name) + "</td><td class=\"v\">" +
                        std::to_string(run.line) + "</td><td>" + H(run.error) + "</td></tr>\n";
        page += "</table>\n";
    }

    if (!a.effectSettings.empty()) {
        page +=
            "<h2>Inställningarnas effekt</h2>\n<p>Lutningen hos en rät linje anpassad med "
            "minsta kvadratmetoden" +
            std::string(a.jointFit ? " till alla inställningar på en gång" : "") +
            ": ändringen av varje värde per enhet av inställningen, och över hela det "
            "intervall som svepet täcker. Den inställning som ändrar ett värde mest över sitt "
            "intervall är markerad.</p>\n<table>\n<tr><th rowspan=\"2\">Inställning</th>";
        for (const SweepFigure& f : kSweepFigures)
            page += "<th colspan=\"2\">" + std::string(f.label) + " (" + f.unit + ")</th>";
        page += "</tr>\n<tr>";
        for (std::size_t f = 0; f < kSweepFigureCount; ++f)
            page += "<th>per enhet</th><th>över intervallet</th>";
        page += "</tr>\n";
        // For each figure the setting with the largest absolute change over its range; on a tie
        // the earlier one stays.
        std::vector<std::size_t> largest(kSweepFigureCount, 0);
        for (std::size_t f = 0; f < kSweepFigureCount; ++f)
            for (std::size_t k = 0; k < a.effects.size(); ++k)
                if (std::abs(a.effects[k][f].overRange) >
                    std::abs(a.effects[largest[f]][f].overRange))
                    largest[f] = k;
        for (std::size_t k = 0; k < a.effects.size(); ++k) {
            page += "<tr><td><code>" + H(a.effectSettings[k]) + "</code></td>";
            for (std::size_t f = 0; f < kSweepFigureCount; ++f) {
                // A single setting is never marked, as there is nothing to compare it with.
                const bool top = a.effects.size() > 1 && largest[f] == k;
                page += "<td class=\"v\">" + Shown(a.effects[k][f].perUnit, sep) +
                        "</td><td class=\"" + std::string(top ? "v top" : "v") + "\">" +
                        Shown(a.effects[k][f].overRange, sep) + "</td>";
            }
            page += "</tr>\n";
        }
        page += "</table>\n";
    }

    if (drawn) {
        page += "<h2>Diagram</h2>\n";
        for (const SweepPlot& p : a.plots) {
            // Each PNG is read back from where the writer put it; a missing or unreadable file
            // throws an IoError naming it.
            const std::string png =
                ReadReportFile((std::filesystem::path(folder) / p.file).string());
            page += "<figure>\n<a href=\"" + HtmlEscape(p.file) +
                    "\"><img src=\"data:image/png;base64," + Base64(png) + "\" alt=\"" +
                    HtmlEscape(p.title) + "\"></a>\n<figcaption>" + HtmlEscape(p.title) +
                    " (<a href=\"" + HtmlEscape(p.file) + "\">" + HtmlEscape(p.file) +
                    "</a>)</figcaption>\n</figure>\n";
        }
    } else if (a.okRuns > 0) {
        page +=
            "<p class=\"note\">Inga diagram: ingen inställning har två eller fler talvärden "
            "bland körningarna som lyckades.</p>\n";
    }
    page += "</body>\n</html>\n";
    // The page is written only after every plot was read back, so a failed read ends the call
    // before this write.
    WriteWholeFile((std::filesystem::path(folder) / "sweep.html").string(), page);
}

}  // namespace kravelo
