// Hostile input from outside, the program run as a user runs it: files that
// are no files, values too large for any result, names with odd bytes,
// places that cannot be written. Each ends with a clear message naming what
// is wrong, the right exit status, and every row written so far kept.
#include <elf.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "persist/snapshot_lines.h"
#include "tests/support/e2e_support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::CopySample;
using test::Lines;
using test::ReadFileBytes;
using test::RunKravelo;
using test::SetLine;
using test::TempDir;

// Whether a text is valid UTF-8 (the messages on stderr must be).
bool ValidUtf8(const std::string& s) {
    // Walks the text one encoded character at a time. The lead byte gives the character's length,
    // and the following bytes must all be continuation bytes.
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the length. For example 0xC3 & 0xE0 is 0xC0, so 0xC3
        // 0xA4 is read as one two-byte character. A byte of the form 10xxxxxx, or 0xF8 and above,
        // gets 0.
        const int n = b < 0x80             ? 1
                      : (b & 0xE0) == 0xC0 ? 2
                      : (b & 0xF0) == 0xE0 ? 3
                      : (b & 0xF8) == 0xF0 ? 4
                                           : 0;
        // Fails on a lead byte that cannot start a character, and on a sequence that the end of
        // the text cuts short.
        if (n == 0 || i + n > s.size()) return false;
        // Each byte after the lead must have the form 10xxxxxx.
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

// Every row of the complementary result file is whole: fifteen fields of
// eleven characters (wider where a value has more digits than its field,
// when `wideFields`), and no infinity or NaN anywhere.
void ExpectWholeRows(const fs::path& file, bool wideFields = false) {
    // A missing result file passes, so cases that stop before any row is written are still checked
    // for everything else.
    if (!fs::exists(file)) return;
    const std::string bytes = ReadFileBytes(file.string());
    // A file that is not empty must end in CRLF, so the last row was written whole and not cut off
    // mid-line.
    EXPECT_TRUE(bytes.empty() || bytes.substr(bytes.size() - 2) == "\r\n") << file;
    const std::vector<std::string> lines = Lines(bytes);
    // Starts at index 2 because the first two lines are the head of the file. The row counts
    // elsewhere likewise add 2 to the number of steps.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        // When a field is wider than its width, only a lower bound on the length can hold: 15
        // fields of 11 characters make 165.
        if (wideFields)
            EXPECT_GE(lines[i].size(), 165u) << i;
        else
            EXPECT_EQ(lines[i].size(), 165u) << i;
    }
    // Searches the whole file, head included, in both lower and upper case.
    for (const char* bad : {"inf", "nan", "INF", "NAN"})
        EXPECT_EQ(bytes.find(bad), std::string::npos) << bad;
}

// One hostile setup, together with the exit status and stderr texts it must produce.
struct Case {
    const char* name;
    // Prepares the start folder and gives the arguments after the usual ones.
    std::function<std::vector<std::string>(const TempDir&, const fs::path&)> prepare;
    // The exit status the run must end with.
    int status;
    std::vector<std::string> messages;  // each must be on stderr
    // A row holds a finite value with more digits than its field: the fields
    // after it shift.
    bool wideFields = false;
};

// Googletest calls this to print a failing parameter by its name instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Every call writes to the same script.txt in the temporary folder, so the last script written
// wins.
std::string Script(const TempDir& tmp, const std::string& text) {
    return tmp.write("script.txt", text);
}

// The arguments that run the written script.
std::vector<std::string> WithScript(const TempDir& tmp, const std::string& text) {
    return {"--script", Script(tmp, text)};
}

// Each prepare runs on a fresh copy of the sample. Its arguments follow the usual ones, including
// --max-frames 300.
const Case kCases[] = {
    {"ConstantsFromADevice",
     [](const TempDir& t, const fs::path&) {
         // /dev/zero never ends, so reading it whole cannot finish. Only a status of 1 within the
         // time bound passes.
         return WithScript(t, "0 load-constants /dev/zero\n");
     },
     1,
     {"Fel i filen \"/dev/zero\""}},
    {"ConstantsFromAFifo",
     [](const TempDir& t, const fs::path&) {
         ::mkfifo(t.file("fifo").c_str(), 0600);
         // No process writes to the FIFO, so a plain open for reading would block. The
         // elapsed-time check in the test catches a hang.
         return WithScript(t, "0 load-constants " + t.file("fifo") + "\n");
     },
     1,
     {"Fel i filen \""}},
    {"TableFromAFolder",
     [](const TempDir&, const fs::path& d) {
         // The table is replaced by a folder of the same name, so the path exists but cannot be
         // read as a file.
         fs::remove(d / "Smabil16/VAXEL.TAB");
         fs::create_directory(d / "Smabil16/VAXEL.TAB");
         return std::vector<std::string>{};
     },
     1,
     {"VAXEL.TAB\": filen finns inte eller kan inte öppnas"}},
    {"PictureToAFullDevice",
     [](const TempDir&, const fs::path&) {
         // Every write to /dev/full fails with "no space left", so saving the picture must fail.
         return std::vector<std::string>{"--canvas-out", "/dev/full"};
     },
     1,
     {"Fel i filen \"/dev/full\""}},
    {"PictureWithMissingRows",
     [](const TempDir&, const fs::path& d) {
         // The header claims 10000 rows of 420 pixels; 30 rows follow.
         std::string bmp = ReadFileBytes((d / "Smabil16/Vgrad.BMP").string());
         // Offset 22 of a BMP file holds the image height. The value is copied in the host's byte
         // order.
         const int32_t rows = 10000;
         std::memcpy(&bmp[22], &rows, 4);
         // Keeps the 54-byte header plus 30 rows of 420 pixels at 3 bytes each, so 54 + 37800
         // bytes. Each row of 1260 bytes needs no padding.
         bmp.resize(54 + 30 * 420 * 3);
         test::WriteFileBytes((d / "Smabil16/Vgrad.BMP").string(), bmp);
         return std::vector<std::string>{};
     },
     1,
     {"Vgrad.BMP\": filen är ingen läsbar BMP-bild"}},
    {"HugeTank",
     [](const TempDir&, const fs::path& d) {
         // A value this close to the largest double overflows to infinity once it is scaled.
         SetLine(d / "CONS.VAL", 21, "1e308");  // FuelTankVolume
         return std::vector<std::string>{};
     },
     1,
     {"Fel i steg 1: FuelLeft blir inget ändligt tal", "CONS.VAL"}},
    {"TinyHeatingValue",
     [](const TempDir&, const fs::path& d) {
         // The smallest positive subnormal double: dividing by it overflows.
         SetLine(d / "CONS.VAL", 32, "4.9e-324");  // FuelHeatingValue
         return std::vector<std::string>{};
     },
     1,
     {"blir inget ändligt tal", "MOTOR.TAB"}},
    // A value that stops being finite within the step is named before it
    // reaches a table lookup.
    {"HugeVehicleMass",
     [](const TempDir&, const fs::path& d) {
         // The message must name EngineTorque in step 1, the first value that stops being finite,
         // not a later table lookup.
         SetLine(d / "CONS.VAL", 18, "1e308");  // VehicleMass
         return std::vector<std::string>{};
     },
     1,
     {"Fel i steg 1: EngineTorque blir inget ändligt tal", "CONS.VAL"}},
    {"HugeNegativeVehicleMass",
     [](const TempDir&, const fs::path& d) {
         SetLine(d / "CONS.VAL", 18, "-1e308");  // VehicleMass
         return std::vector<std::string>{};
     },
     1,
     {"Fel i steg 1: EngineTorque blir inget ändligt tal", "CONS.VAL"}},
    {"HugeNegativeMaxEngineRpm",
     [](const TempDir&, const fs::path& d) {
         // This case sets wideFields, because the first step writes a finite value wider than its
         // field before step 2 fails.
         SetLine(d / "CONS.VAL", 34, "-1e308");  // MaxEngineRpm
         return std::vector<std::string>{};
     },
     1,
     {"Fel i steg 2: EngineTorque blir inget ändligt tal", "CONS.VAL"},
     true},
    {"ScriptIsAFolder",
     [](const TempDir& t, const fs::path&) {
         // A folder passed where a script file is expected.
         return std::vector<std::string>{"--script", t.path().string()};
     },
     1,
     {"Fel i filen \""}},
    {"ErrorTabCannotBeWritten",
     [](const TempDir&, const fs::path& d) {
         // A folder named ERROR.TAB makes the error table impossible to write, so both the table
         // message and the write failure must appear.
         SetLine(d / "CONS.VAL", 34, "60000");  // the torque-axis search runs off the table
         fs::create_directory(d / "ERROR.TAB");
         return std::vector<std::string>{};
     },
     1,
     {"Avbrott p g a att TABR1", "tabell nr 1 som", "Fel i filen \"ERROR.TAB\""}},
    {"NulInAFileName",
     [](const TempDir&, const fs::path& d) {
         // The explicit length keeps the embedded NUL, which a C string would drop. The message
         // must show it as backslash-zero.
         SetLine(d / "CONS.VAL", 2, std::string("KAR\0TA.CYK", 10));
         return std::vector<std::string>{};
     },
     1,
     {"KAR\\0TA.CYK\": filen finns inte eller kan inte öppnas"}},
    {"Windows1252FileName",
     [](const TempDir&, const fs::path& d) {
         // 0xE4 on its own is not valid UTF-8. The expected message holds the same letter as the
         // two-byte UTF-8 sequence, so stderr stays valid.
         SetLine(d / "CONS.VAL", 2, "V\xE4g.CYK");
         return std::vector<std::string>{};
     },
     1,
     {"V\xC3\xA4g.CYK\""}},
    {"CodePage437LookupLines",
     [](const TempDir& t, const fs::path& d) {
         // The script sends key g at frame 1 and key 8 on each frame from 2 to 200. This is the
         // only case that expects status 2.
         SetLine(d / "CONS.VAL", 34, "7500");
         SetLine(d / "CONS.VAL", 58, "M");
         std::string script = "1 key g\n";
         for (int f = 2; f <= 200; ++f) script += std::to_string(f) + " key 8\n";
         return WithScript(t, script);
     },
     2,
     {"inte funnit något invärdepar i ", "som är större än"}},
    {"EmptyTableSetting",
     [](const TempDir&, const fs::path& d) {
         // Blank line in place of a table's file name.
         SetLine(d / "CONS.VAL", 5, "");  // Tforb
         return std::vector<std::string>{};
     },
     1,
     {"CONS.VAL\": inställningen Tforb (filnamn) är tom"}},
    {"EmptyGearTableSetting",
     [](const TempDir&, const fs::path& d) {
         // Same as the case above, for the gear table setting.
         SetLine(d / "CONS.VAL", 8, "");  // Tvx
         return std::vector<std::string>{};
     },
     1,
     {"CONS.VAL\": inställningen Tvx (filnamn) är tom"}},
    {"ConstantsFileAsSnapshot",
     [](const TempDir& t, const fs::path&) {
         // Every file name of the model becomes empty, SaveFileName too.
         return WithScript(t, "5 load-snapshot CONS.VAL\n");
     },
     1,
     {"Fel i filen \"CONS.VAL\": inställningen Mussfil (filnamn) är tom"}},
    {"EmptyReportFolder",
     [](const TempDir&, const fs::path&) {
         // Each empty-option case passes "" as the option's value and expects a message that names
         // the option.
         return std::vector<std::string>{"--report", ""};
     },
     1,
     {"--report väntar en mapp, inte en tom text"}},
    {"EmptyTraceFile",
     [](const TempDir&, const fs::path&) {
         return std::vector<std::string>{"--trace", ""};
     },
     1,
     {"--trace väntar en fil, inte en tom text"}},
    {"EmptyCanvasFile",
     [](const TempDir&, const fs::path&) {
         return std::vector<std::string>{"--canvas-out", ""};
     },
     1,
     {"--canvas-out väntar en fil, inte en tom text"}},
    {"EmptyScriptFile",
     [](const TempDir&, const fs::path&) {
         return std::vector<std::string>{"--script", ""};
     },
     1,
     {"--script väntar en fil, inte en tom text"}},
    {"EmptyResultSetting",
     [](const TempDir&, const fs::path& d) {
         // Blank name for the result file.
         SetLine(d / "CONS.VAL", 14, "");  // Tresultatp
         return std::vector<std::string>{};
     },
     1,
     {"inställningen Tresultatp (filnamn) är tom"}},
};

class Hostile : public ::testing::TestWithParam<Case> {};

// Runs each case as a user would, under a 60-second timeout, then checks status, messages,
// encoding and every file left behind.
TEST_P(Hostile, EndsWithAClearMessageAndKeepsTheRows) {
    const Case& c = GetParam();
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    // --max-frames bounds a run that does not fail. The trace is written to the temporary folder,
    // so it is checked afterwards.
    std::vector<std::string> args = {"--headless", "--dir",   dir.string(),         "--max-frames",
                                     "300",        "--trace", tmp.file("trace.csv")};
    // The case's arguments come last, after the usual ones.
    for (const std::string& a : c.prepare(tmp, dir)) args.push_back(a);
    const auto start = std::chrono::steady_clock::now();
    // The timeout prefix kills a hung program at 60 seconds.
    const auto r = RunKravelo(args, tmp, "timeout 60 ");
    // The bound of 50 s is below the 60 s timeout, so a killed run is reported as a hang rather
    // than passing on its status.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(50)) << "a hang";
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& m : c.messages) EXPECT_NE(r.err.find(m), std::string::npos) << m;
    // Byte names such as the NUL and Windows-1252 cases must still reach stderr as valid UTF-8.
    EXPECT_TRUE(ValidUtf8(r.err)) << r.err;
    EXPECT_EQ(r.err.find("QStandardPaths"), std::string::npos) << "a Qt warning: " << r.err;
    // One message, not the same one twice.
    const std::vector<std::string> lines = Lines(r.err);
    // Only adjacent lines are compared, so this catches a message printed twice in a row.
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i], lines[i - 1]);
    ExpectWholeRows(dir / "RESULTATP.TXT", c.wideFields);
    // is_regular_file skips the case where ERROR.TAB is a folder.
    if (fs::is_regular_file(dir / "ERROR.TAB")) {
        const std::string tab = ReadFileBytes((dir / "ERROR.TAB").string());
        for (const char* bad : {"Nan", "Inf"}) EXPECT_EQ(tab.find(bad), std::string::npos) << bad;
    }
    // A trace never created reads as empty and passes.
    const std::string trace =
        fs::exists(tmp.file("trace.csv")) ? ReadFileBytes(tmp.file("trace.csv")) : "";
    EXPECT_EQ(trace.find("inf"), std::string::npos);
    EXPECT_EQ(trace.find("nan"), std::string::npos);
    EXPECT_EQ(r.out.find("inf"), std::string::npos);
    EXPECT_EQ(r.out.find("nan"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, Hostile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A real of a snapshot too large for a result column: the first step after
// the load stops, naming the column and the snapshot, before any row holds it.
TEST(HostileSnapshot, HugeHeldValueStopsTheFirstRow) {
    // First run: save a snapshot at frame 20 of a normal run.
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    auto r = RunKravelo({"--headless", "--dir", dir.string(), "--max-frames", "30", "--quiet",
                         "--script", Script(tmp, "20 save-snapshot s.snap\n")},
                        tmp);
    ASSERT_EQ(r.status, 0) << r.err;
    int speedLine = 0;
    // Walks the snapshot's field layout and records the file line that holds HeldMel.
    snapshot::ForEachLine([&](const snapshot::Field& f, int, int line) {
        if (std::string(f.name) == "HeldMel") speedLine = line;
    });
    // A field missing from the layout would leave 0 and make the edit below meaningless.
    ASSERT_GT(speedLine, 0);
    // Overwrites only that line, so every other field loads as saved.
    SetLine(dir / "s.snap", speedLine, "1e308");
    // Removes the first run's results, so ExpectWholeRows sees only rows from the second run.
    fs::remove(dir / "RESULTATP.TXT");
    r = RunKravelo({"--headless", "--dir", dir.string(), "--max-frames", "30", "--script",
                    tmp.write("load.txt", "25 load-snapshot s.snap\n")},
                   tmp);
    EXPECT_EQ(r.status, 1);
    // The message must name result column 1, the snapshot file, and the non-finite value.
    EXPECT_NE(r.err.find(": kolumn 1 i resultatfilen"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("blir inget ändligt tal"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("s.snap"), std::string::npos) << r.err;
    ExpectWholeRows(dir / "RESULTATP.TXT");
    EXPECT_EQ(r.out.find("inf"), std::string::npos);
}

// A trace that cannot be written is told once.
TEST(HostileOnce, TraceToAFullDevice) {
    // The trace goes to /dev/full, so every write to it fails.
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    const auto r = RunKravelo(
        {"--headless", "--dir", dir.string(), "--max-frames", "20", "--trace", "/dev/full"}, tmp);
    EXPECT_EQ(r.status, 1);
    // Exactly one line on stderr: the failure is reported once, not once per frame.
    EXPECT_EQ(Lines(r.err),
              std::vector<std::string>{"Fel i filen \"/dev/full\": kan inte skriva till filen"});
}

// A damaged Qt module beside the program: the program stops with a message
// that names the module, never inside the system loader. The result files
// of a run that came before the module was needed are kept.
struct ModuleCase {
    // Used as the test name through PrintTo and the name generator.
    const char* name;
    std::function<void(std::string&)> damage;  // edits the module's bytes
    std::vector<std::string> args;             // after the usual ones
    // When true, the run finishes and writes its results before the damaged module is loaded.
    bool runFirst;  // the run comes before the module is loaded (the report)
};

void PrintTo(const ModuleCase& c, std::ostream* os) {
    *os << c.name;
}

// Keeps the start of the file, which holds the ELF header, and drops the rest.
void CutTo4096(std::string& so) {
    so.resize(4096);
}
void CutInHalf(std::string& so) {
    so.resize(so.size() / 2);
}
// Without section headers, so that only the segments run past the end.
void NoSectionsCutTo4096(std::string& so) {
    // Clears every section-header field, so only the program headers remain to describe the file,
    // and the segments they name run past the cut.
    Elf64_Ehdr eh;
    std::memcpy(&eh, so.data(), sizeof eh);
    eh.e_shoff = 0;
    eh.e_shnum = 0;
    eh.e_shstrndx = 0;
    std::memcpy(so.data(), &eh, sizeof eh);
    so.resize(4096);
}

// Canvas cases load the module before any run, so no result file may exist. Report cases run
// first.
const ModuleCase kModuleCases[] = {
    {"CanvasCutTo4096", CutTo4096, {"--canvas-out", "x.png"}, false},
    {"CanvasCutInHalf", CutInHalf, {"--canvas-out", "x.png"}, false},
    {"CanvasNoSectionsCut", NoSectionsCutTo4096, {"--canvas-out", "x.png"}, false},
    {"ReportCutTo4096", CutTo4096, {"--report", "rep"}, true},
    {"ReportCutInHalf", CutInHalf, {"--report", "rep"}, true},
};

class DamagedModule : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(DamagedModule, IsNamedAndTheResultsStay) {
    const ModuleCase& c = GetParam();
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    // The binary is copied into a folder of its own beside the damaged module, so it finds that
    // copy and not the built one.
    const fs::path built(KRAVELO_BINARY);
    const fs::path bin = tmp.path() / "bin";
    fs::create_directory(bin);
    fs::copy_file(built, bin / "kravelo");
    // Copies the permission bits, so the copy stays executable.
    fs::permissions(bin / "kravelo", fs::status(built).permissions());
    std::string so = ReadFileBytes((built.parent_path() / "kravelo-qt.so").string());
    // The module must be larger than 8192 bytes, so that cutting it to 4096 bytes or in half
    // actually removes bytes.
    ASSERT_GT(so.size(), 8192u);
    c.damage(so);
    test::WriteFileBytes((bin / "kravelo-qt.so").string(), so);

    // Paths are quoted with single quotes for the shell. stderr is captured in a file.
    std::string cmd = "cd '" + tmp.path().string() + "' && timeout 60 '" +
                      (bin / "kravelo").string() + "' --headless --dir '" + dir.string() +
                      "' --max-frames 50 --quiet";
    for (const std::string& a : c.args) cmd += " '" + a + "'";
    cmd += " 2>'" + tmp.file("err.txt") + "'";
    const int raw = std::system(cmd.c_str());
    // A run that dies from a signal, for example inside the loader, fails here rather than as a
    // wrong status.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::string err = ReadFileBytes(tmp.file("err.txt"));
    EXPECT_NE(
        err.find("Fel i filen \"" + (bin / "kravelo-qt.so").string() + "\": Qt-delen är skadad ("),
        std::string::npos)
        << err;
    EXPECT_TRUE(ValidUtf8(err)) << err;
    // The result file exists exactly when the run came before the module was needed.
    EXPECT_EQ(fs::exists(dir / "RESULTATP.TXT"), c.runFirst);
    if (c.runFirst) {
        // 50 frames give 50 rows after the two head lines.
        EXPECT_EQ(Lines(ReadFileBytes((dir / "RESULTATP.TXT").string())).size(), 2u + 50u);
        ExpectWholeRows(dir / "RESULTATP.TXT");
    }
    EXPECT_FALSE(fs::exists(tmp.path() / "x.png"));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedModule, ::testing::ValuesIn(kModuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A plot that cannot be written is told once, in the program's words.
TEST(HostileOnce, PlotToAFullDevice) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    const fs::path report = tmp.path() / "report";
    fs::create_directory(report);
    // A symlink makes the report's speed.png point to /dev/full, so writing the plot fails.
    fs::create_symlink("/dev/full", report / "speed.png");
    const auto r = RunKravelo({"--headless", "--dir", dir.string(), "--max-frames", "20", "--quiet",
                               "--report", report.string()},
                              tmp, "QT_QPA_PLATFORM=offscreen ");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err),
              std::vector<std::string>{"Fel i filen \"" + (report / "speed.png").string() +
                                       "\": kan inte skriva till filen"});
}

// SIGTERM ends a run that waits to open a FIFO, promptly.
TEST(HostileSignal, TermEndsAWaitingOpen) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    // Opening a FIFO for writing blocks until a reader opens it, and none does here.
    ASSERT_EQ(::mkfifo(tmp.file("fifo").c_str(), 0600), 0);
    // exec replaces the shell, so the forked pid is the program itself and SIGTERM reaches it
    // directly.
    const std::string cmd = "exec '" + std::string(KRAVELO_BINARY) + "' --headless --dir '" +
                            dir.string() + "' --quiet --trace '" + tmp.file("fifo") + "' 2>'" +
                            tmp.file("err.txt") + "'";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // Child side. 127 is returned only if execl itself fails.
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Gives the program time to reach the blocking open before the signal is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid, SIGTERM);
    int raw = 0;
    const auto start = std::chrono::steady_clock::now();
    pid_t done = 0;
    // Polls without blocking for up to 10 s, so a program that ignores the signal cannot hang the
    // test.
    while ((done = ::waitpid(pid, &raw, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Kills and reaps the stuck child before failing, so no process outlives the test.
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &raw, 0);
        FAIL() << "SIGTERM did not end the run";
    }
    ASSERT_TRUE(WIFEXITED(raw));
    // The status of 130 and the message "Avbrutet." are what the test requires after SIGTERM.
    EXPECT_EQ(WEXITSTATUS(raw), 130);
    EXPECT_NE(ReadFileBytes(tmp.file("err.txt")).find("Avbrutet."), std::string::npos);
}

}  // namespace
}  // namespace kravelo
