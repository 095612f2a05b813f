// A soak of the headless mode: the sample drive (fixed time step) for 10 000
// frames under a seeded random script of every script event: keys of every
// byte, mouse moves in and far out of the window, Stop/Start pressed twice,
// snapshots and constants files saved and loaded again, another map; and
// runs of their own that end in a file fault (a missing, broken or cut file,
// a folder that does not exist, a file of the wrong kind). Every run must end
// with status 0, 1 or 2 within its time; every message names a file or a
// setting and is UTF-8; every row of the result files is whole; no output
// holds inf or NaN.
//
// The script's events are a table (kSoakEvents): an event that the program
// learns later gets a row there, with a probe line; an event whose probe the
// program refuses is left out of the script.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using namespace test;

constexpr int64_t kFrames = 10000;
const char* const kTimeout = "timeout 120 ";  // a run that hangs ends as status 124

using Rng = std::mt19937;

int Uniform(Rng& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// What the script has done so far: the snapshots and constants files saved.
struct ScriptState {
    std::vector<std::string> snapshots, constants;
};

std::string Pick(Rng& rng, const std::vector<std::string>& from) {
    return from[static_cast<std::size_t>(Uniform(rng, 0, static_cast<int>(from.size()) - 1))];
}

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

// The events of a run that goes on; a snapshot command at frame 1 or 2 finds
// no run started and ends it, so they come from frame 3 on.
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
    {"load-map", 1,
     [](Rng&, ScriptState&, int64_t) -> std::optional<std::string> {
         return "load-map Smabil16\\Vgrad.BMP";
     },
     "0 load-map Smabil16\\Vgrad.BMP"},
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
    }

    // True when the program takes the line as a script line.
    bool Accepts(const std::string& line) {
        const std::string script = tmp.write("probe.txt", line + "\n");
        const RunResult r = RunKravelo({"--headless", "--dir", dir.string(), "--script", script,
                                        "--max-frames", "0", "--quiet"},
                                       tmp, kTimeout);
        return r.err.find("rad 1:") == std::string::npos;
    }

    std::vector<const SoakEvent*> EventsInUse() {
        std::vector<const SoakEvent*> use;
        for (const SoakEvent& e : kSoakEvents)
            if (e.probe.empty() || Accepts(e.probe)) use.push_back(&e);
        return use;
    }

    // A random script over frames 0 to kFrames; `fault` (one or more lines'
    // worth, as the events make them) at frame `faultFrame` when given.
    static std::string Script(const std::vector<const SoakEvent*>& events, uint32_t seed,
                              const std::string& fault = "", int64_t faultFrame = -1) {
        Rng rng(seed);
        int total = 0;
        for (const SoakEvent* e : events) total += e->weight;
        ScriptState state;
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
            if (auto text = e->make(rng, state, frame)) put(frame, *text);
        }
        return script;
    }

    struct Outcome {
        RunResult run;
        std::size_t traceRows = 0;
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
        CheckResultFile(dir / "RESULTAT.TXT", {0, 0, 0, 0, 1, 2, 0, 0, 1, 2, 1, 1, 1, 0, 2});
        CheckResultFile(dir / "RESULTATP.TXT", {1, 0, 1, 0, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 1});
        for (const char* saved : {"soak1.snap", "soak2.snap", "soak1.val", "soak2.val"})
            if (fs::exists(dir / saved)) CheckNoInfOrNan((dir / saved).string());
        return o;
    }

    static std::string Lower(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    }

    static bool IsUtf8(const std::string& s) {
        for (std::size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            std::size_t n = 0;  // continuation bytes
            if (c >= 0x80) {
                if ((c & 0xE0) == 0xC0)
                    n = 1;
                else if ((c & 0xF0) == 0xE0)
                    n = 2;
                else if ((c & 0xF8) == 0xF0)
                    n = 3;
                else
                    return false;
            }
            if (i + n >= s.size() && n > 0) return false;
            for (std::size_t k = 1; k <= n; ++k)
                if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
            i += n + 1;
        }
        return true;
    }

    // Every line of stderr: a file error naming its file, a folder error, a
    // step whose quantity is no finite number (naming the quantity and the
    // files it comes from), a zero-divisor notice naming its setting, or the
    // two lines of a failed lookup (status 2), in UTF-8.
    static void CheckMessages(const RunResult& r) {
        const auto lines = Lines(r.err);
        if (r.status == 1) {
            EXPECT_FALSE(lines.empty()) << "an error without a message";
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            EXPECT_TRUE(IsUtf8(l)) << "not UTF-8: " << l;
            const bool file = l.rfind("Fel i filen \"", 0) == 0 && l.find("\": ") > 13;
            const bool folder = l.rfind("Fel i mappen \"", 0) == 0;
            const bool divisor = l.rfind("Division med noll: ", 0) == 0 && l.size() > 40;
            const bool number = r.status == 1 && l.rfind("Fel i steg ", 0) == 0 &&
                                l.find("Värdena kommer från ") != std::string::npos;
            const bool lookup = r.status == 2 && (l.rfind("Avbrott p g a att TABR", 0) == 0 ||
                                                  l.rfind("tabell nr ", 0) == 0);
            EXPECT_TRUE(file || folder || divisor || number || lookup) << "unclear message: " << l;
        }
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

    static void CheckNoInfOrNan(const std::string& path) {
        static const std::set<std::string> kBad = {"inf", "+inf", "-inf", "nan", "-nan", "+nan"};
        for (const auto& l : Lines(ReadFileBytes(path)))
            EXPECT_EQ(kBad.count(Lower(l)), 0u) << path << ": " << l;
    }

    // Two header lines, then rows of fifteen fields: a blank and the number
    // right-aligned in ten characters (wider when it needs more), with the
    // column's decimals; every line ends with CR LF.
    static void CheckResultFile(const fs::path& file, const std::vector<int>& decimals) {
        if (!fs::exists(file)) return;
        const std::string bytes = ReadFileBytes(file.string());
        ASSERT_TRUE(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0)
            << file << " does not end with a whole line";
        std::size_t start = 0, lineNo = 0;
        while (start < bytes.size()) {
            const std::size_t end = bytes.find("\r\n", start);
            ASSERT_NE(end, std::string::npos);
            const std::string row = bytes.substr(start, end - start);
            start = end + 2;
            if (++lineNo <= 2) continue;
            std::size_t p = 0;
            for (std::size_t field = 0; field < decimals.size(); ++field) {
                const std::size_t fieldStart = p;
                while (p < row.size() && row[p] == ' ') ++p;
                const std::size_t numberStart = p;
                while (p < row.size() && row[p] != ' ') ++p;
                const std::string number = row.substr(numberStart, p - numberStart);
                const std::size_t width = p - fieldStart;
                const bool aligned =
                    numberStart > fieldStart &&
                    (number.size() <= 10 ? width == 11 : width == number.size() + 1);
                std::size_t i = number[0] == '-' ? 1 : 0, digits = 0;
                while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i, ++digits;
                std::size_t fraction = 0;
                bool point = i < number.size() && number[i] == '.';
                if (point)
                    for (++i; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i)
                        ++fraction;
                const bool ok = !number.empty() && digits > 0 && i == number.size() &&
                                point == (decimals[field] > 0) &&
                                fraction == static_cast<std::size_t>(decimals[field]);
                if (!aligned || !ok) {
                    ADD_FAILURE() << file << " line " << lineNo << " field " << field + 1
                                  << " is not whole: \"" << row << "\"";
                    return;
                }
            }
            if (p != row.size()) {
                ADD_FAILURE() << file << " line " << lineNo << " has more than 15 fields: \"" << row
                              << "\"";
                return;
            }
        }
    }

    TempDir tmp;
    fs::path dir;
};

// 10 000 frames of random events that keep the run going, two scripts.
TEST_F(Soak, TenThousandFramesOfEveryEvent) {
    const auto events = EventsInUse();
    for (uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Outcome o = RunAndCheck(std::to_string(seed), Script(events, seed));
        EXPECT_EQ(o.run.status, 0) << o.run.err;
        EXPECT_EQ(o.traceRows, static_cast<std::size_t>(kFrames)) << "the run ended early";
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

}  // namespace
}  // namespace kravelo
