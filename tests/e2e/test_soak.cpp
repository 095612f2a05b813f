// A soak of the headless mode: the sample drive (fixed time step) for 10 000
// frames under a seeded random script of every script event: keys of every
// byte, mouse moves in and far out of the window, Stop/Start pressed twice,
// snapshots and constants files saved and loaded again, another map, the
// panels opened, clicked into, edited with sound values and applied, the
// menu items that show texts, clicks on the text boxes, and dumps of every
// component; and runs of their own that meet a fault at a random frame: a
// file fault (a missing, broken or cut file, a folder that does not exist, a
// file of the wrong kind) or a panel given bad numbers, odd texts or deleted
// lines. Every run must end with status 0, 1 or 2 within its time; every
// message names a file or a setting and is UTF-8; every row of the result
// files is whole; every dump is whole; no output holds inf or NaN.
//
// The script's events are a table (kSoakEvents): an event that the program
// learns later gets a row there, with a probe line; an event whose probe the
// program refuses is left out of the script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"
#include "tests/support/soak_support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using namespace test;

constexpr int64_t kFrames = 10000;
const char* const kTimeout = "timeout 120 ";  // a run that hangs ends as status 124

// Where the script runs and what it has done so far: the snapshots and
// constants files saved, the dumps written.
struct ScriptState {
    std::string folder;  // the start folder, native, as a file dialog names it
    std::vector<std::string> snapshots, constants;
    int dumps = 0;
};

// One kind of event: how often it comes, and the text after the frame number
// (one or more lines' worth, "\n" between them) or nothing where it cannot
// stand at that frame.
struct SoakEvent {
    const char* name;
    int weight;
    std::function<std::optional<std::string>(Rng&, ScriptState&, int64_t frame)> make;
    // A line the program must accept before the event is used; empty: always.
    std::string probe;
};

std::string KeyEvent(Rng& rng) {
    const int r = Uniform(rng, 0, 259);
    if (r == 256 || r == 257) return "key space";
    if (r >= 258) return "key tab";
    const char c = static_cast<char>(r);
    // A line end cannot be a key; q ends the run and has a run of its own.
    if (c == '\n' || c == '\r' || c == 'q' || c == 'Q') return "key x";
    // A blank or a tab is no word: the script names them.
    if (c == ' ') return "key space";
    if (c == '\t') return "key tab";
    return std::string("key ") + c;
}

std::string MouseEvent(Rng& rng) {
    const int r = Uniform(rng, 0, 19);
    if (r == 0) return "mouse -2147483648 2147483647";
    if (r == 1)
        return "mouse " + std::to_string(Uniform(rng, -100000, 100000)) + " " +
               std::to_string(Uniform(rng, -100000, 100000));
    return "mouse " + std::to_string(Uniform(rng, -20, 820)) + " " +
           std::to_string(Uniform(rng, -20, 620));
}

// The components a dump can name; those of one line (fields, the title
// label and the window title, menu items) and the picture, which has none.
const std::vector<std::string> kOneLineComponents = {
    "Edit2",    "Edit3",   "Edit5",   "Edit8",    "Label1",    "Title",     "MKonst1",  "MKonst2",
    "MKonst3",  "MKonst4", "MKonst5", "MBilmapp", "MGetKonst", "GetVar",    "MGetMuss", "MSaveAs1",
    "MSaveAs2", "Print1",  "Print2",  "St",       "Anvisn",    "Redigera1", "Ljudp1"};
const std::vector<std::string> kBoxComponents = {
    "Memo1",  "Memo2",  "Memo3",  "Memo4",  "Memo5",       "Memo6", "Memo7",
    "Memo10", "Memo11", "Memo12", "Memo14", "MemoPreword", "Image1"};

bool IsOneLineComponent(const std::string& name) {
    return std::find(kOneLineComponents.begin(), kOneLineComponents.end(), name) !=
           kOneLineComponents.end();
}

std::string PanelLine(const SoakPanel& p, std::size_t k, const std::string& text) {
    return std::string("panel-line ") + p.values + " " + std::to_string(k) + " " + text;
}

// A panel as a user edits it: opened, clicked into (the run pauses), sound
// values typed into some of its lines, and its label box clicked (the panel
// is applied and a run under way goes on; after the program panel, which
// only closes, Stop/Start is pressed twice).
std::string PanelGroup(Rng& rng, const SoakPanel& p) {
    std::string s = std::string("menu ") + p.menu + "\n{F} click " + p.values;
    for (std::size_t k : p.plausible) {
        const bool retype = std::find(p.retype.begin(), p.retype.end(), k) != p.retype.end();
        if (retype || Uniform(rng, 0, 1)) s += "\n{F} " + PanelLine(p, k, PlausibleLine(rng, p, k));
    }
    s += std::string("\n{F} click ") + p.labels;
    if (!p.restarts) s += "\n{F} stopstart\n{F} stopstart";
    return s;
}

// The events of a run that goes on; a snapshot command at frame 1 or 2 finds
// no run started and ends it, so they come from frame 3 on, as do the clicks
// that apply a panel (before a run is under way the timer stays off).
const std::vector<SoakEvent> kSoakEvents = {
    {"key", 40, [](Rng& rng, ScriptState&, int64_t) { return KeyEvent(rng); }, ""},
    {"mouse", 30, [](Rng& rng, ScriptState&, int64_t) { return MouseEvent(rng); }, ""},
    {"stopstart", 4,
     [](Rng&, ScriptState&, int64_t) -> std::optional<std::string> {
         return "stopstart\n{F} stopstart";  // pause and go on before the frame
     },
     ""},
    {"save-snapshot", 3,
     [](Rng& rng, ScriptState& s, int64_t frame) -> std::optional<std::string> {
         if (frame < 3) return std::nullopt;
         const std::string name = Uniform(rng, 0, 1) ? "soak1.snap" : "soak2.snap";
         s.snapshots.push_back(name);
         return "save-snapshot " + name;
     },
     ""},
    {"load-snapshot", 2,
     [](Rng& rng, ScriptState& s, int64_t frame) -> std::optional<std::string> {
         if (frame < 3 || s.snapshots.empty()) return std::nullopt;
         return "load-snapshot " + Pick(rng, s.snapshots);
     },
     ""},
    {"save-constants", 2,
     [](Rng& rng, ScriptState& s, int64_t) -> std::optional<std::string> {
         const std::string name = Uniform(rng, 0, 1) ? "soak1.val" : "soak2.val";
         s.constants.push_back(name);
         return "save-constants " + name;
     },
     ""},
    {"load-constants", 2,
     [](Rng& rng, ScriptState& s, int64_t) -> std::optional<std::string> {
         std::vector<std::string> names = s.constants;
         names.push_back("CONS.VAL");
         return "load-constants " + Pick(rng, names);
     },
     ""},
    // The map named as the settings name it, or as a file dialog gives it.
    {"load-map", 1,
     [](Rng& rng, ScriptState& s, int64_t) -> std::optional<std::string> {
         if (Uniform(rng, 0, 1)) return "load-map Smabil16\\Vgrad.BMP";
         return "load-map " + s.folder + "/Smabil16/Vgrad.BMP";
     },
     "0 load-map Smabil16\\Vgrad.BMP"},
    {"panel", 4,
     [](Rng& rng, ScriptState&, int64_t frame) -> std::optional<std::string> {
         if (frame < 3) return std::nullopt;
         return PanelGroup(rng, Pick(rng, SoakPanels()));
     },
     "0 menu MKonst2\n0 click Memo5\n0 panel-line Memo5 4 1250\n0 click Memo4"},
    // A sound value typed into a box without a click first (a closed box
    // takes nothing).
    {"panel-line", 3,
     [](Rng& rng, ScriptState&, int64_t) -> std::optional<std::string> {
         const SoakPanel& p = Pick(rng, SoakPanels());
         const std::size_t k = Pick(rng, p.plausible);
         return PanelLine(p, k, PlausibleLine(rng, p, k));
     },
     "0 panel-line Memo11 4 0,04"},
    // A click on a label box: an open panel is applied (its rounded lines
    // typed anew first), a closed one does nothing.
    {"apply", 2,
     [](Rng& rng, ScriptState&, int64_t frame) -> std::optional<std::string> {
         if (frame < 3) return std::nullopt;
         const SoakPanel& p = Pick(rng, SoakPanels());
         std::string s;
         for (std::size_t k : p.retype) s += PanelLine(p, k, PlausibleLine(rng, p, k)) + "\n{F} ";
         return s + "click " + p.labels;
     },
     "0 click Memo10"},
    // The menu items that only show a text or do nothing, and Stop/Start
    // from the menu, twice.
    {"menu", 3,
     [](Rng& rng, ScriptState&, int64_t) -> std::optional<std::string> {
         static const std::vector<std::string> kItems = {"Print1",  "Anvisn",    "Ljudp1", "Print2",
                                                         "MKonst4", "Redigera1", "St"};
         const std::string& item = Pick(rng, kItems);
         if (item == "St") return "menu St\n{F} menu St";
         return "menu " + item;
     },
     "0 menu Anvisn"},
    {"click", 2,
     [](Rng& rng, ScriptState&, int64_t) -> std::optional<std::string> {
         static const std::vector<std::string> kBoxes = {"Memo12", "Memo14", "MemoPreword",
                                                         "Image1"};
         return "click " + Pick(rng, kBoxes);
     },
     "0 click Memo14"},
    {"dump", 3,
     [](Rng& rng, ScriptState& s, int64_t) -> std::optional<std::string> {
         const std::string& name =
             Uniform(rng, 0, 1) ? Pick(rng, kOneLineComponents) : Pick(rng, kBoxComponents);
         return "dump " + name + " dump_" + name + "_" + std::to_string(s.dumps++) + ".txt";
     },
     "0 dump Title probe.dump"},
};

// The start folder of the soak: the sample with a fixed time step, and the
// broken files that the fault runs load.
class Soak : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = CopySample(tmp);
        SetLine(dir / "CONS.VAL", 56, "D");  // fixed time step: no frame waits for the clock
        const auto lines = Lines(ReadFileBytes((dir / "CONS.VAL").string()));
        std::string cut;
        for (int i = 0; i < 15; ++i) cut += lines[static_cast<std::size_t>(i)] + "\r\n";
        WriteFileBytes((dir / "kort.val").string(), cut);
        // Lines of digits, letters and signs: never a name that leaves the folder.
        Rng rng(1979);
        const std::string alphabet = "0123456789.-+eEaAjJtTKDM \r\n\r\n";
        std::string bytes;
        for (int i = 0; i < 900; ++i)
            bytes += alphabet[static_cast<std::size_t>(Uniform(rng, 0, 29))];
        WriteFileBytes((dir / "trasig.val").string(), bytes);
        WriteFileBytes((dir / "bild.txt").string(), "ingen bild\r\n");
        // A preword, so that a click can take it away.
        WriteFileBytes((dir / "preword.txt").string(), "V\xe4lkommen till soaken\r\n");
    }

    // True when the program takes the lines as script lines.
    bool Accepts(const std::string& line) {
        const std::string script = tmp.write("probe.txt", line + "\n");
        const RunResult r = RunKravelo({"--headless", "--dir", dir.string(), "--script", script,
                                        "--max-frames", "0", "--quiet"},
                                       tmp, kTimeout);
        return r.err.find("Fel i skriptet \"") == std::string::npos;
    }

    std::vector<const SoakEvent*> EventsInUse() {
        std::vector<const SoakEvent*> use;
        for (const SoakEvent& e : kSoakEvents)
            if (e.probe.empty() || Accepts(e.probe)) use.push_back(&e);
        return use;
    }

    // A random script over frames 0 to kFrames; `fault` (one or more lines'
    // worth, as the events make them) at frame `faultFrame` when given. `uses`
    // counts the events of each kind in it.
    std::string Script(const std::vector<const SoakEvent*>& events, uint32_t seed,
                       const std::string& fault = "", int64_t faultFrame = -1,
                       std::map<std::string, int>* uses = nullptr) const {
        Rng rng(seed);
        int total = 0;
        for (const SoakEvent* e : events) total += e->weight;
        ScriptState state;
        state.folder = dir.string();
        std::string script = "# soak, seed " + std::to_string(seed) + "\n";
        auto put = [&script](int64_t frame, const std::string& text) {
            std::string line = std::to_string(frame) + " " + text;
            for (std::size_t p; (p = line.find("{F}")) != std::string::npos;)
                line.replace(p, 3, std::to_string(frame));
            script += line + "\n";
        };
        for (int64_t frame = 0; frame <= kFrames; frame += Uniform(rng, 1, 6)) {
            if (faultFrame >= 0 && frame >= faultFrame && !fault.empty()) {
                put(faultFrame, fault);
                faultFrame = -1;
            }
            int r = Uniform(rng, 1, total);
            const SoakEvent* e = events.front();
            for (const SoakEvent* k : events)
                if ((r -= k->weight) <= 0) {
                    e = k;
                    break;
                }
            if (auto text = e->make(rng, state, frame)) {
                put(frame, *text);
                if (uses) ++(*uses)[e->name];
            }
        }
        return script;
    }

    struct Outcome {
        RunResult run;
        std::size_t traceRows = 0;
        std::size_t dumps = 0;  // dump files checked
    };

    // Runs a script and checks what every run must give.
    Outcome RunAndCheck(const std::string& id, const std::string& script,
                        int64_t maxFrames = kFrames) {
        const std::string scriptFile = tmp.write("script" + id + ".txt", script);
        const std::string trace = tmp.file("trace" + id + ".csv");
        Outcome o;
        o.run = RunKravelo({"--headless", "--dir", dir.string(), "--script", scriptFile, "--trace",
                            trace, "--max-frames", std::to_string(maxFrames)},
                           tmp, kTimeout);
        const RunResult& r = o.run;
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2)
            << "status " << r.status << " (124: the run did not end in time)\n"
            << r.err;
        CheckMessages(r);
        EXPECT_EQ(Lower(r.out).find("inf"), std::string::npos) << r.out;
        EXPECT_EQ(Lower(r.out).find("nan"), std::string::npos) << r.out;
        if (fs::exists(trace)) o.traceRows = CheckTrace(trace);
        CheckResultFiles(dir);
        for (const char* saved : {"soak1.snap", "soak2.snap", "soak1.val", "soak2.val"})
            if (fs::exists(dir / saved)) CheckSavedFile(dir / saved);
        o.dumps = CheckDumps();
        return o;
    }

    // Every dump ("dump_NAME_N.txt"): "visible" or "hidden", then the
    // component's lines, each ended by CR LF; a one-line component writes one
    // line, the picture none, the title and menu items count as visible.
    // Checked dumps are removed; returns how many there were.
    std::size_t CheckDumps() {
        std::vector<fs::path> dumps;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("dump_", 0) == 0) dumps.push_back(e.path());
        for (const fs::path& path : dumps) {
            const std::string file = path.filename().string();
            const std::string name = file.substr(5, file.rfind('_') - 5);
            const std::string bytes = ReadFileBytes(path.string());
            std::vector<std::string> lines;
            bool whole = true;
            for (std::size_t start = 0; start < bytes.size();) {
                const std::size_t end = bytes.find("\r\n", start);
                if (end == std::string::npos) {
                    whole = false;
                    break;
                }
                lines.push_back(bytes.substr(start, end - start));
                whole = whole && lines.back().find('\n') == std::string::npos;
                start = end + 2;
            }
            EXPECT_TRUE(whole) << file << " holds a line not ended by CR LF";
            fs::remove(path);
            if (lines.empty()) {
                ADD_FAILURE() << file << " is empty";
                continue;
            }
            EXPECT_TRUE(lines[0] == "visible" || lines[0] == "hidden") << file << ": " << lines[0];
            if (name == "Image1") {
                EXPECT_EQ(lines.size(), 1u) << file;
            } else if (IsOneLineComponent(name)) {
                EXPECT_EQ(lines.size(), 2u) << file;
            }
            const bool titleOrMenuItem =
                IsOneLineComponent(name) && name.rfind("Edit", 0) != 0 && name != "Label1";
            if (titleOrMenuItem) {
                EXPECT_EQ(lines[0], "visible") << file;
            }
        }
        return dumps.size();
    }

    // Every line of stderr a clear message in UTF-8; a step error only with
    // status 1, the two lines of a failed lookup only with status 2.
    static void CheckMessages(const RunResult& r) {
        if (r.status == 1) {
            EXPECT_FALSE(Lines(r.err).empty()) << "an error without a message";
        }
        CheckMessageText(r.err, {.stepError = r.status == 1, .lookup = r.status == 2});
    }

    // No field of the trace is an infinity or NaN (the trace writes them as
    // "inf", "-inf", "nan"; no column name or message holds those letters);
    // returns the number of rows.
    static std::size_t CheckTrace(const std::string& path) {
        const std::string text = Lower(ReadFileBytes(path));
        const std::size_t header = text.find("\r\n");
        if (header == std::string::npos) {
            ADD_FAILURE() << "trace " << path << " without a header line";
            return 0;
        }
        for (const char* bad : {"inf", "nan"}) {
            const std::size_t at = text.find(bad, header);
            if (at != std::string::npos) {
                const std::size_t lineStart = text.rfind("\r\n", at) + 2;
                ADD_FAILURE() << "trace " << path << ": "
                              << text.substr(lineStart, text.find("\r\n", at) - lineStart);
            }
        }
        std::size_t rows = 0;
        for (std::size_t p = header + 2; (p = text.find("\r\n", p)) != std::string::npos; p += 2)
            ++rows;
        return rows;
    }

    TempDir tmp;
    fs::path dir;
};

// 10 000 frames of random events that keep the run going, two scripts.
TEST_F(Soak, TenThousandFramesOfEveryEvent) {
    const auto events = EventsInUse();
    EXPECT_EQ(events.size(), kSoakEvents.size()) << "a probe was refused";
    for (uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::map<std::string, int> uses;
        const Outcome o = RunAndCheck(std::to_string(seed), Script(events, seed, "", -1, &uses));
        EXPECT_EQ(o.run.status, 0) << o.run.err;
        EXPECT_EQ(o.traceRows, static_cast<std::size_t>(kFrames)) << "the run ended early";
        for (const SoakEvent* e : events) EXPECT_GT(uses[e->name], 0) << e->name;
        EXPECT_EQ(o.dumps, static_cast<std::size_t>(uses["dump"]));
        // The next script starts from the sample's files again.
        for (const char* f : {"RESULTAT.TXT", "RESULTATP.TXT", "ERROR.TAB"}) fs::remove(dir / f);
    }
}

// Runs that meet a file fault at a random frame of a random script: the
// run ends with an error naming the file, or goes on where the file can be
// read, and everything written up to there is whole.
TEST_F(Soak, FileFaultsAtRandomFrames) {
    const auto events = EventsInUse();
    // A snapshot of a started run, cut in half.
    RunAndCheck("full", "5 save-snapshot full.snap\n", 10);
    const std::string full = ReadFileBytes((dir / "full.snap").string());
    WriteFileBytes((dir / "halv.snap").string(), full.substr(0, full.size() / 2));

    struct Fault {
        const char* event;
        std::set<int> statuses;
        const char* named;  // the file the message must name when the status is 1
    };
    std::vector<Fault> faults = {
        {"load-constants saknas.val", {1}, "saknas.val"},
        {"load-constants trasig.val", {0, 1}, nullptr},
        {"load-constants kort.val", {0, 1}, nullptr},
        {"load-constants Smabil16", {1}, "Smabil16"},
        {"load-snapshot saknas.snap", {1}, "saknas.snap"},
        {"load-snapshot halv.snap", {0, 1}, "halv.snap"},
        {"load-snapshot CONS.VAL", {0, 1}, "CONS.VAL"},
        {"save-snapshot saknas/x.snap", {1}, "saknas/x.snap"},
        {"save-constants saknas/x.val", {1}, "saknas/x.val"},
        {"stopstart", {0}, nullptr},
        {"key q", {0}, nullptr},
    };
    if (Accepts("0 load-map bild.txt")) {
        faults.push_back({"load-map bild.txt", {1}, "bild.txt"});
        faults.push_back({"load-map saknas.bmp", {1}, "saknas.bmp"});
    }
    Rng rng(2024);
    for (std::size_t i = 0; i < faults.size(); ++i) {
        const Fault& f = faults[i];
        for (int round = 0; round < 2; ++round) {
            const int64_t frame = Uniform(rng, 3, 2000);
            SCOPED_TRACE(std::string(f.event) + " at frame " + std::to_string(frame));
            for (const char* r : {"RESULTAT.TXT", "RESULTATP.TXT", "ERROR.TAB"})
                fs::remove(dir / r);
            const uint32_t seed = static_cast<uint32_t>(100 + 2 * i + round);
            // The run meets the fault and goes on for a while where it can.
            const Outcome o =
                RunAndCheck("fault", Script(events, seed, f.event, frame), frame + 300);
            EXPECT_EQ(f.statuses.count(o.run.status), 1u) << "status " << o.run.status << "\n"
                                                          << o.run.err;
            if (o.run.status == 1 && f.named) {
                EXPECT_NE(o.run.err.find(std::string("\"") + f.named + "\""), std::string::npos)
                    << o.run.err;
            }
            if (o.run.status != 0) {
                EXPECT_LT(o.traceRows, static_cast<std::size_t>(frame));
            }
        }
    }
}

// Runs that meet a panel edited badly at a random frame of a random script:
// bad numbers, odd texts, lines deleted, names of files and folders that do
// not exist. The run goes on, pauses where the user left the panel, or ends
// with a message that names the file or the setting; nothing fails before
// the fault, and everything written is whole.
TEST_F(Soak, PanelFaultsAtRandomFrames) {
    const auto events = EventsInUse();
    struct Fault {
        std::string lines;  // "{F}" stands for the frame of every line after the first
        std::set<int> statuses = {0, 1, 2};
        const char* named = nullptr;  // what the message names when the status is 1
    };
    // A panel opened, clicked into, line K set to TEXT and applied.
    auto edit = [](const char* menu, const char* values, const char* labels, int k,
                   const std::string& text) {
        return std::string("menu ") + menu + "\n{F} click " + values + "\n{F} panel-line " +
               values + " " + std::to_string(k) + " " + text + "\n{F} click " + labels;
    };
    auto car = [&](int k, const std::string& text) {
        return edit("MKonst2", "Memo5", "Memo4", k, text);
    };
    auto modes = [&](int k, const std::string& text) {
        return edit("MKonst5", "Memo11", "Memo10", k, text);
    };
    auto files = [&](int k, const std::string& text) {
        return edit("MKonst1", "Memo2", "Memo1", k, text);
    };
    const std::vector<Fault> faults = {
        {car(4, "abc")},
        {car(2, "1e999")},
        {car(4, "1e300")},
        {car(10, "-1e300")},
        {car(18, "")},
        {car(18, "1e300")},
        {car(7, "0")},
        {car(16, " ")},
        {car(17, "-0,5")},
        {car(13, "1,2,3")},
        {car(11, "\xe5\xe4\xf6")},
        {car(2, std::string(300, '9'))},
        {modes(4, "1e999")},
        {modes(4, "1e300")},
        {modes(4, "-1")},
        {modes(2, "")},
        {modes(3, "Z")},
        {modes(5, "")},
        // Where the file that the panel names is missing, the run ends naming it.
        {files(6, "saknas.tab"), {1}, "saknas.tab"},
        {files(8, ""), {1}, "Tford"},
        {files(9, "")},
        {files(11, "")},
        {files(14, "")},
        {files(16, std::string(300, '\xe5'))},
        // A box that lost lines: nothing applied, the user told which line,
        // the panel stays open and the run paused.
        {"menu MKonst2\n{F} click Memo5\n{F} panel-cut Memo5 5\n{F} click Memo4"},
        {"menu MKonst5\n{F} click Memo11\n{F} panel-cut Memo11 0\n{F} click Memo10"},
        {"menu MKonst1\n{F} panel-cut Memo2 15\n{F} click Memo1"},
        // A line far below the box's own, then applied.
        {"menu MKonst2\n{F} panel-line Memo5 100000 x\n{F} dump Memo5 dump_Memo5_far.txt\n"
         "{F} click Memo4"},
        // The car folder changed to one that does not exist, and emptied.
        {"menu MBilmapp\n{F} click Edit3\n{F} panel-line Edit3 0 saknas\n{F} click Memo3",
         {1},
         "saknas"},
        {"menu MBilmapp\n{F} click Edit3\n{F} panel-cut Edit3 0\n{F} click Memo3"},
        // Left paused in a value box, and the program panel closed after a click.
        {"menu MKonst3\n{F} click Memo7"},
        {"menu MKonst3\n{F} click Memo7\n{F} panel-line Memo7 2 -1\n{F} click Memo6"},
    };

    Rng rng(1789);
    for (std::size_t i = 0; i < faults.size(); ++i) {
        const Fault& f = faults[i];
        const int64_t frame = Uniform(rng, 3, 2000);
        SCOPED_TRACE(f.lines + "\nat frame " + std::to_string(frame));
        for (const char* r : {"RESULTAT.TXT", "RESULTATP.TXT", "ERROR.TAB"}) fs::remove(dir / r);
        const uint32_t seed = static_cast<uint32_t>(300 + i);
        const Outcome o = RunAndCheck("panel", Script(events, seed, f.lines, frame), frame + 300);
        EXPECT_EQ(f.statuses.count(o.run.status), 1u) << "status " << o.run.status << "\n"
                                                      << o.run.err;
        if (o.run.status == 1 && f.named) {
            EXPECT_NE(o.run.err.find(f.named), std::string::npos) << o.run.err;
        }
        // Nothing failed before the fault.
        EXPECT_GE(o.traceRows + 1, static_cast<std::size_t>(frame)) << o.run.err;
    }
}

}  // namespace
}  // namespace kravelo
