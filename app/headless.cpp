#include "app/headless.h"

#include <signal.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "app/args.h"
#include "app/qt_module.h"
#include "app/script_events.h"
#include "app/script_hooks.h"
#include "app/trace.h"
#include "formats/cp1252.h"
#include "formats/errors.h"
#include "formats/file_read.h"
#include "formats/locale.h"
#include "formats/numbers.h"
#include "formats/table_lookup.h"
#include "persist/cycle_reader.h"
#include "persist/picture_store.h"
#include "persist/results.h"
#include "report/report.h"
#include "run/batch.h"
#include "run/runcontrol.h"
#include "sim/step.h"
#include "window/window_run.h"

namespace kravelo {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;  // set by Ctrl-C, read by the frame loop
extern "C" void OnInterrupt(int) {
    gInterrupted = 1;
}

// The summary line; false, with a message, when a figure is no finite number
// (a difference of two very large values): no infinity or NaN is printed.
bool PrintSummary(const Model& m, const RunFigures& atStart) {
    const RunFigures now = RunFigures::Of(m);
    const double distance = now.distance - atStart.distance;
    const double fuel = atStart.fuel - now.fuel;
    const double per100 = distance > 0 ? fuel * 100000.0 / distance : 0.0;
    const double figures[] = {
        now.time - atStart.time, distance / 1000.0,  fuel, per100, now.co - atStart.co,
        now.nox - atStart.nox,   now.hc - atStart.hc};
    static const char* const kNames[] = {"tid", "sträcka", "bränsle", "förbrukning",
                                         "CO",  "NOx",     "HC"};
    for (std::size_t i = 0; i < std::size(figures); ++i)
        if (!std::isfinite(figures[i])) {
            std::cerr << "Fel i sammanfattningen: " << kNames[i]
                      << " blir inget ändligt tal (oändligt eller NaN)\n";
            return false;
        }
    std::printf(
        "Sedan START: tid %.2f s, sträcka %.3f km, bränsle %.3f l, förbrukning %.2f l/100 km, "
        "CO %.2f g, NOx %.2f g, HC %.2f g\n",
        figures[0], figures[1], figures[2], figures[3], figures[4], figures[5], figures[6]);
    return true;
}

}  // namespace

namespace {

// FRAME: decimal digits only, at most 2147483647.
bool ParseFrame(std::string_view t, int64_t& frame) {
    if (t.empty()) return false;
    frame = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        frame = frame * 10 + (c - '0');
        if (frame > INT32_MAX) return false;
    }
    return true;
}

}  // namespace

void ParseScript(const std::string& text, std::vector<ScriptEvent>& events) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // A line ends at LF; the CRs just before it belong to the line end
        // (CR LF, or CR CR LF where line ends were converted twice).
        while (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // Blanks, tabs and CRs at the end count for nothing, except in the
        // text of a panel line, which is every byte up to the line end.
        {
            ScriptWords probe(raw);
            probe.Next();
            if (probe.Next() != "panel-line")
                while (!raw.empty() &&
                       (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r'))
                    raw.pop_back();
        }
        ScriptWords w(raw);
        const std::string_view whole = w.Rest();
        if (whole.empty() || whole[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            throw ParseError("rad " + std::to_string(lineNo) + ": " + why + ": \"" +
                             DisplayBytes(whole) + "\"");
        };
        w = ScriptWords(raw);
        int64_t frame = 0;
        if (!ParseFrame(w.Next(), frame)) fail("ogiltigt bildrutenummer");
        const std::string word(w.Next());
        ScriptEvent ev;
        ev.frame = frame;
        if (word == "key") {
            ev.kind = ScriptEvent::Kind::Key;
            const std::string_view arg = w.Next();
            if (arg == "space")
                ev.key = ' ';
            else if (arg == "tab")
                ev.key = '\t';
            else if (arg.size() == 1)
                ev.key = arg[0];
            else
                fail("en tangent är ett enda tecken, space eller tab");
            if (!w.AtEnd()) fail("key tar bara en tangent");
        } else if (word == "mouse") {
            ev.kind = ScriptEvent::Kind::Mouse;
            int64_t x = 0, y = 0;
            if (!ParseInteger(w.Next(), x) || !ParseInteger(w.Next(), y) || !w.AtEnd() ||
                x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
                fail("mouse väntar två heltal X Y");
            ev.x = static_cast<int>(x);
            ev.y = static_cast<int>(y);
        } else if (word == "stopstart") {
            ev.kind = ScriptEvent::Kind::StopStart;
            if (!w.AtEnd()) fail("stopstart tar inga argument");
        } else if (word == "save-snapshot" || word == "load-snapshot" || word == "save-constants" ||
                   word == "load-constants" || word == "load-map") {
            ev.kind = word == "save-snapshot"    ? ScriptEvent::Kind::SaveSnapshot
                      : word == "load-snapshot"  ? ScriptEvent::Kind::LoadSnapshot
                      : word == "save-constants" ? ScriptEvent::Kind::SaveConstants
                      : word == "load-map"       ? ScriptEvent::Kind::LoadMap
                                                 : ScriptEvent::Kind::LoadConstants;
            ev.path = std::string(w.RestAsName());
            if (ev.path.empty()) fail(word + " väntar ett filnamn");
        } else if (IsWindowEvent(word)) {
            try {
                ParseWindowEvent(raw, ev);
            } catch (const ParseError& e) {
                fail(e.what());
            }
        } else {
            fail("okänd händelse");
        }
        events.push_back(ev);
    }
}

void ParseHeadlessArgs(const std::vector<std::string>& args, HeadlessOptions& o) {
    OptionReader r(args);
    while (const std::string* a = r.Next()) {
        if (*a == "--headless") continue;
        if (*a == "--quiet") {
            o.quiet = true;
        } else if (*a == "--dir") {
            r.Name(o.dir, "en mapp");
        } else if (*a == "--script") {
            r.Name(o.script, "en fil");
        } else if (*a == "--trace") {
            r.Name(o.trace, "en fil");
        } else if (*a == "--canvas-out") {
            r.Name(o.canvasOut, "en fil");
        } else if (*a == "--report") {
            r.Name(o.report, "en mapp");
        } else if (*a == "--max-frames") {
            r.Count(o.maxFrames, 0, INT64_MAX, "ett heltal >= 0");
        } else {
            r.Unknown();
        }
    }
}

namespace {

// Ctrl-C and SIGTERM end the run at the next frame with every row kept. A
// system call that waits (opening a FIFO to write) is interrupted rather
// than restarted, so that the program ends promptly there too.
void CatchInterrupts() {
    struct sigaction interrupt {};
    interrupt.sa_handler = OnInterrupt;
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = 0;
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGTERM, &interrupt, nullptr);
}

// The events of the script `path` (`shown`: as the user named it), in frame
// order; nothing after telling why it cannot be used.
std::optional<std::vector<ScriptEvent>> ReadScript(const std::string& path,
                                                   const std::string& shown) {
    try {
        return LoadScript(path, shown);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return std::nullopt;
    }
}

// Tells how the run ended when that was no success, and gives the exit
// status for it: 2 after a failed table lookup (with ERROR.TAB in the start
// folder), 130 when interrupted, 1 after another error.
int TellEnd(const BatchEnd& end, const Folder& folder) {
    // After an error the result files were closed before it is told.
    if (!end.closeError.empty()) std::cerr << end.closeError << "\n";
    if (end.lookupFailed) {
        // The two lines are told even when ERROR.TAB cannot be written.
        const TableLookupFailed& e = *end.lookupFailed;
        std::cerr << e.shown1 << "\n" << e.shown2 << "\n";
        try {
            WriteErrorTab(e, folder);
        } catch (const std::exception& w) {
            std::cerr << w.what() << "\n";
            return 1;
        }
        return 2;
    }
    if (end.end == RunEnd::Interrupted) return 130;
    if (end.end == RunEnd::Error) {
        std::cerr << end.error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int RunHeadless(const HeadlessOptions& opt) {
    CatchInterrupts();
    // Names given on the command line are taken from where the program was
    // started; the names of the run itself from its start folder.
    const std::string trace = AbsoluteName(opt.trace);
    const std::string canvasOut = AbsoluteName(opt.canvasOut);
    const std::string report = AbsoluteName(opt.report);
    const std::optional<std::vector<ScriptEvent>> events =
        ReadScript(AbsoluteName(opt.script), opt.script);
    if (!events) return 1;
    const std::optional<Folder> folder = FindStartFolder(opt.dir);
    if (!folder) {
        std::cerr << "Fel i mappen \"" << DisplayBytes(opt.dir)
                  << "\": mappen finns inte eller kan inte öppnas\n";
        return 1;
    }

    // Only a requested picture of the drawing area needs a canvas, and only a
    // canvas or the report's plots need Qt, which is then loaded.
    const QtModule* qt = nullptr;
    std::unique_ptr<QtSession> session;
    if (!canvasOut.empty()) {
        try {
            qt = &LoadQtModule();
        } catch (const ModuleError& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
        session = qt->StartSession(!report.empty());
    }

    auto model = std::make_unique<Model>();
    Model& m = *model;
    // A picture is decoded again only when its file changed: the map, read
    // at start-up and at every static dashboard, is decoded once.
    PictureStore pictures(*folder);
    WireBatchModel(m, {*folder, [](const std::string& text) { std::cerr << text << "\n"; },
                       &pictures, LocaleDecimalSeparator()});
    Frontend f;
    if (session) f.canvas = &session->canvas();
    // The drive's history is collected only for a report.
    std::unique_ptr<RunHistory> history;
    if (!report.empty()) history = std::make_unique<RunHistory>();
    f.history = history.get();

    ScriptHooks hooks(*events, trace, nullptr, [] { return gInterrupted != 0; });
    DriveOptions drive;
    drive.maxFrames = opt.maxFrames;
    const BatchEnd end = RunBatch(m, f, drive, hooks);
    int status = TellEnd(end, *folder);
    if (!hooks.FlushTrace([](const std::string& text) { std::cerr << text << "\n"; }) &&
        status == 0)
        status = 1;
    // A result file that cannot be written out is an error, never a success.
    try {
        CloseRun(m);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        if (status == 0) status = 1;
    }
    if (session) {
        if (!session->SavePng(canvasOut)) {
            std::cerr << "Fel i filen \"" << DisplayBytes(opt.canvasOut)
                      << "\": filen kan inte skapas\n";
            if (status == 0) status = 1;
        }
    }
    // The report comes after the result files: a report that cannot be
    // written costs no result row.
    if (history) {
        try {
            if (!qt) qt = &LoadQtModule();
            WriteReport(*history, ReportContextOf(m), RunEndToken(end.end), report,
                        qt->WriteReportPlots);
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            if (status == 0) status = 1;
        }
    }
    if (status == 0 && !opt.quiet && !PrintSummary(m, hooks.atStart())) status = 1;
    if (status == 130) std::cerr << "Avbrutet.\n";
    return status;
}

}  // namespace kravelo
