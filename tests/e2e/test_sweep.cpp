// Parameter sweeps as a user runs them: a plan of runs over the sample car,
// each row's figures against the same settings driven alone with
// --headless --report, parts of a plan run apart and put together (by hand
// and through GNU parallel), failed runs, bad plans and Ctrl-C.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/e2e_support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The varied settings of the plans below and the constants-file line each
// one is.
struct Column {
    const char* name;
    int line;
};
const Column kColumns[] = {{"VehicleMass", 18}, {"AirDragArea", 27}, {"Ttidd", 1},
                           {"CycleType", 37},   {"TimeMode", 56},    {"Dt", 57},
                           {"RoadCurvesOn", 43}};

// Five runs: the sample's road, with its curves too (where the car leaves
// the road: the road view, which a sweep leaves out, shows "Dikeskörning"),
// the NEDC in steps of 1 s and of the cycle's own length, a heavier car with
// more drag.
const char* const kPlan =
    "run,VehicleMass,AirDragArea,Ttidd,CycleType,TimeMode,Dt,RoadCurvesOn\r\n"
    "road,1250,0.65,NEDC.CYK,K,,0.04,N\r\n"
    "curves,1250,0.65,NEDC.CYK,K,,0.04,J\r\n"
    "nedc1,1100,0.6,NEDC.CYK,T,D,1,N\r\n"
    "nedc,1250,0.65,NEDC.CYK,T,,0.04,N\r\n"
    "\"heavy, draggy\",1600,0.9,NEDC.CYK,T,D,0.5,N\r\n";

class Sweep : public ::testing::Test {
  protected:
    void SetUp() override { dir = CopySample(tmp); }

    RunResult Run(std::vector<std::string> args, const std::string& prefix = "") {
        args.insert(args.begin(), "--sweep");
        return RunKravelo(args, tmp, prefix);
    }

    std::string Plan(const std::string& text, const std::string& name = "plan.csv") {
        return tmp.write(name, text);
    }

    // The files left in the temporary folder's top level whose names start
    // with `prefix` (a results file, or a temporary one beside it).
    std::vector<std::string> FilesStartingWith(const std::string& prefix) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(tmp.path())) {
            const std::string n = e.path().filename().string();
            if (n.rfind(prefix, 0) == 0 || n.rfind("." + prefix, 0) == 0) found.push_back(n);
        }
        return found;
    }

    TempDir tmp;
    fs::path dir;
};

// Each row gives exactly the summary of the same settings run alone, every
// figure to the last bit, whatever the order the runs finish in.
TEST_F(Sweep, EveryRowIsTheSummaryOfTheSameRunAlone) {
    const std::string out = tmp.file("results.csv");
    const RunResult r = Run({Plan(kPlan), "--dir", dir.string(), "--out", out, "--jobs", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Trace sweep = ReadTrace(out);
    ASSERT_EQ(sweep.rows.size(), 5u);
    EXPECT_EQ(sweep.columns.front(), "run");
    EXPECT_EQ(sweep.columns.back(), "error");
    EXPECT_EQ(sweep.At(4, "run"), "heavy, draggy");

    const Trace plan = ReadTrace(tmp.file("plan.csv"));
    for (std::size_t row = 0; row < plan.rows.size(); ++row) {
        SCOPED_TRACE(plan.rows[row][0]);
        const fs::path alone = CopySample(tmp, "alone" + std::to_string(row));
        for (const Column& c : kColumns) SetLine(alone / "CONS.VAL", c.line, plan.At(row, c.name));
        const std::string report = (tmp.path() / ("report" + std::to_string(row))).string();
        const std::string trace = report + ".csv";
        const RunResult a = RunKravelo({"--headless", "--dir", alone.string(), "--report", report,
                                        "--trace", trace, "--quiet"},
                                       tmp);
        ASSERT_EQ(a.status, 0) << a.err;
        if (plan.rows[row][0] == "curves") {
            const Trace t = ReadTrace(trace);
            std::size_t offRoad = 0;
            for (std::size_t i = 0; i < t.rows.size(); ++i)
                offRoad += t.At(i, "Message") == "Dikesk\xc3\xb6rning";
            EXPECT_GT(offRoad, 0u) << "the curves row should leave the road";
        }
        const Trace summary = ReadTrace(report + "/summary.csv");
        ASSERT_EQ(summary.rows.size(), 1u);
        for (const Column& c : kColumns) EXPECT_EQ(sweep.At(row, c.name), plan.At(row, c.name));
        for (const std::string& column : summary.columns)
            EXPECT_EQ(sweep.At(row, column), summary.At(0, column)) << column;
        EXPECT_EQ(sweep.At(row, "error"), "");
    }
    // The runs differ: the NEDC in two step lengths, a heavier car.
    EXPECT_NE(sweep.At(2, "steps"), sweep.At(3, "steps"));
    EXPECT_GT(sweep.Real(4, "fuel_l"), sweep.Real(3, "fuel_l"));
    // The sweep leaves no result files in the start folder.
    EXPECT_FALSE(fs::exists(dir / "RESULTAT.TXT"));
    EXPECT_FALSE(fs::exists(dir / "RESULTATP.TXT"));
}

// A thread's runs follow one another, each starting from what the run before
// learnt of the table files: every row is still the row run alone, whatever
// ran before it in its thread, with one engine table or another.
TEST_F(Sweep, RunsAfterOtherRunsGiveWhatTheyGiveAlone) {
    std::string engine = ReadFileBytes((dir / "Smabil16" / "MOTOR.TAB").string());
    // Other torques in the efficiency table's columns.
    const std::size_t at = engine.find("2.5      5    7.5");
    ASSERT_NE(at, std::string::npos);
    engine.replace(at, 17, "2.5      6    7.5");
    WriteFileBytes((dir / "Smabil16" / "MOTOR2.TAB").string(), engine);
    std::string text = "run,Tforb,VehicleMass,Dt,TimeMode,CycleType\n";
    const char* const engines[] = {"MOTOR.TAB", "MOTOR2.TAB", "MOTOR2.TAB", "MOTOR.TAB"};
    for (int i = 0; i < 6; ++i)
        text += "r" + std::to_string(i + 1) + "," + engines[i % 4] + "," +
                std::to_string(900 + 250 * (i % 3)) + ",1,D,T\n";
    const std::string plan = Plan(text);

    const std::string one = tmp.file("one.csv"), three = tmp.file("three.csv");
    ASSERT_EQ(Run({plan, "--dir", dir.string(), "--out", one, "--jobs", "1"}).status, 0);
    ASSERT_EQ(Run({plan, "--dir", dir.string(), "--out", three, "--jobs", "3"}).status, 0);
    EXPECT_EQ(ReadFileBytes(three), ReadFileBytes(one));
    const Trace whole = ReadTrace(one);
    ASSERT_EQ(whole.rows.size(), 6u);
    for (int row = 1; row <= 6; ++row) {
        SCOPED_TRACE(row);
        const std::string alone = tmp.file("alone" + std::to_string(row) + ".csv");
        const std::string rows = std::to_string(row) + "-" + std::to_string(row);
        const RunResult r = Run({plan, "--dir", dir.string(), "--out", alone, "--rows", rows});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string line = ReadFileBytes(alone);
        EXPECT_NE(ReadFileBytes(one).find(line), std::string::npos) << line;
    }
    // The two engine tables give two cars.
    EXPECT_EQ(whole.At(1, "VehicleMass"), whole.At(4, "VehicleMass"));
    EXPECT_NE(whole.At(1, "fuel_l"), whole.At(4, "fuel_l"));
}

// Parts of a plan (--rows) put one after the other are the whole: the
// header comes only with the part that starts at the first row, and a row
// without a "run" column is named by its row number in the whole plan.
TEST_F(Sweep, PartsOfAPlanMakeTheWhole) {
    std::string text = "Dt,TimeMode,CycleType,VehicleMass\n";
    for (int i = 0; i < 7; ++i) text += "1,D,T," + std::to_string(1000 + 50 * i) + "\n";
    const std::string plan = Plan(text);
    const std::string whole = tmp.file("whole.csv");
    ASSERT_EQ(Run({plan, "--dir", dir.string(), "--out", whole}).status, 0);
    const std::string wholeText = ReadFileBytes(whole);
    EXPECT_EQ(ReadTrace(whole).At(6, "run"), "7");

    std::string parts;
    for (const char* rows : {"1-3", "4-4", "5-7"}) {
        const std::string part = tmp.file(std::string("part") + rows + ".csv");
        const RunResult r =
            Run({plan, "--dir", dir.string(), "--out", part, "--rows", rows, "--jobs", "1"});
        ASSERT_EQ(r.status, 0) << r.err;
        parts += ReadFileBytes(part);
    }
    EXPECT_EQ(parts, wholeText);

    // The same split by GNU parallel, two parts at once, kept in order.
    if (std::system("command -v parallel >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU parallel is not installed (scripts/setup installs it)";
    const std::string cmd = "cd '" + tmp.path().string() + "' && parallel --will-cite -k -j 2 '" +
                            std::string(KRAVELO_BINARY) + "' --sweep '" + plan + "' --dir '" +
                            dir.string() +
                            "' --out 'gnu{#}.csv' --rows {} --jobs 1 ::: 1-4 5-7 && cat gnu1.csv "
                            "gnu2.csv >gnu.csv";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(tmp.file("gnu.csv")), wholeText);
}

// A run that fails takes its row with the message; the others go on, and
// the status tells that one failed.
TEST_F(Sweep, AFailedRunGetsItsRowAndTheOthersGoOn) {
    const std::string plan = Plan(
        "run,Tvx,FuelHeatingValue,Dt,TimeMode,CycleType\n"
        "ok,VAXEL.TAB,8.74,1,D,T\n"
        "nogears,SAKNAS.TAB,8.74,1,D,T\n"
        "tiny,VAXEL.TAB,4.9e-324,1,D,T\n"
        "ok2,VAXEL.TAB,8.74,1,D,T\n");
    const std::string out = tmp.file("out.csv");
    const RunResult r = Run({plan, "--dir", dir.string(), "--out", out, "--jobs", "2"});
    EXPECT_EQ(r.status, 1);
    const Trace t = ReadTrace(out);
    ASSERT_EQ(t.rows.size(), 4u);
    EXPECT_EQ(t.At(0, "error"), "");
    EXPECT_EQ(t.At(3, "error"), "");
    EXPECT_EQ(t.At(0, "steps"), t.At(3, "steps"));
    for (std::size_t row : {1u, 2u}) {
        SCOPED_TRACE(t.At(row, "run"));
        EXPECT_EQ(t.At(row, "end_reason"), "error");
        EXPECT_EQ(t.At(row, "steps"), "");
        EXPECT_FALSE(t.At(row, "error").empty());
        EXPECT_NE(r.err.find("Körning " + t.At(row, "run")), std::string::npos) << r.err;
    }
    EXPECT_NE(t.At(1, "error").find("SAKNAS.TAB"), std::string::npos) << t.At(1, "error");
    EXPECT_NE(r.err.find("2 av 4 körningar misslyckades"), std::string::npos) << r.err;
}

// A setting that makes a quantity of the step stop being finite: the row's
// error names the quantity, and no infinity or NaN is in the file.
TEST_F(Sweep, ANonFiniteQuantityIsTheRowsError) {
    const std::string plan = Plan(
        "run,VehicleMass,MaxEngineRpm,Dt,TimeMode,CycleType\n"
        "heavy,1e308,6500,1,D,T\n"
        "negative,-1e308,6500,1,D,T\n"
        "rpm,1250,-1e308,1,D,T\n");
    const std::string out = tmp.file("out.csv");
    const RunResult r = Run({plan, "--dir", dir.string(), "--out", out});
    EXPECT_EQ(r.status, 1);
    const Trace t = ReadTrace(out);
    ASSERT_EQ(t.rows.size(), 3u);
    for (std::size_t row = 0; row < t.rows.size(); ++row) {
        SCOPED_TRACE(t.At(row, "run"));
        EXPECT_EQ(t.At(row, "end_reason"), "error");
        EXPECT_NE(t.At(row, "error").find("EngineTorque blir inget ändligt tal"), std::string::npos)
            << t.At(row, "error");
    }
    const std::string bytes = ReadFileBytes(out);
    for (const char* bad : {"Nan", "Inf", "nan,", "inf,"})
        EXPECT_EQ(bytes.find(bad), std::string::npos) << bad;
}

// A file setting whose value from the plan names no file: the row's error
// names the plan and the row's line, on stderr and in the results file alike,
// and says what is wrong with the value.
TEST_F(Sweep, APlanValueThatNamesNoFileIsToldAsThePlans) {
    struct Case {
        const char* name;
        const char* column;
        const char* value;  // as written in the plan
        bool keepResults;   // only then are result files written
        const char* message;
    };
    const Case cases[] = {
        {"ResultFileInAFolder", "Tresultatp", "sub\\", true,
         "plan.csv\", rad 3: kolumn Tresultatp: inget filnamn efter sista \\ i \"sub\\\""},
        {"MapPictureInAFolder", "Mussfil", "bilder/", false,
         "plan.csv\", rad 3: kolumn Mussfil: inget filnamn efter sista / i \"bilder/\""},
        {"MapPictureEmpty", "Mussfil", "\"\"", false,
         "plan.csv\", rad 3: kolumn Mussfil: värdet är tomt, här väntas ett filnamn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string plan =
            Plan(std::string("run,Dt,TimeMode,CycleType,EndTime,") + c.column + "\n" +
                 "ok,1,D,T,5," + (c.keepResults ? "RESULTATP.TXT" : "Vgrad.BMP") + "\n" +
                 "bad,1,D,T,5," + c.value + "\n");
        std::vector<std::string> args = {plan, "--dir", dir.string(), "--out", tmp.file("out.csv")};
        if (c.keepResults) args.insert(args.end(), {"--keep-results", tmp.file("kept")});
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 1) << r.err;
        const Trace t = ReadTrace(tmp.file("out.csv"));
        ASSERT_EQ(t.rows.size(), 2u);
        EXPECT_EQ(t.At(0, "error"), "");
        EXPECT_EQ(t.At(1, "end_reason"), "error");
        const std::string error = t.At(1, "error");
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.find("CONS.VAL"), std::string::npos) << error;
        EXPECT_NE(r.err.find("misslyckades: " + error), std::string::npos) << r.err;
    }
}

// With --keep-results each run writes its result files (the sample's
// settings record the complementary file) into a folder of its own, named
// after the run.
TEST_F(Sweep, KeptResultFilesGoIntoAFolderARun) {
    const std::string plan =
        Plan("run,Dt,TimeMode,CycleType,VehicleMass\na,1,D,T,1100\nb,1,D,T,1400\n");
    const std::string kept = tmp.file("kept");
    const RunResult r =
        Run({plan, "--dir", dir.string(), "--out", tmp.file("out.csv"), "--keep-results", kept});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* run : {"a", "b"}) {
        const fs::path p = fs::path(kept) / run / "RESULTATP.TXT";
        ASSERT_TRUE(fs::exists(p)) << p;
        EXPECT_GT(Lines(ReadFileBytes(p.string())).size(), 1000u) << p;
    }
    EXPECT_NE(ReadFileBytes(kept + "/a/RESULTATP.TXT"), ReadFileBytes(kept + "/b/RESULTATP.TXT"));
    EXPECT_FALSE(fs::exists(dir / "RESULTATP.TXT"));
}

// What --out names is replaced only when it is an ordinary file that may be
// written, and a link is followed; the refusal comes before any run.
TEST_F(Sweep, OutIsReplacedOnlyWhenItIsAnOrdinaryFile) {
    const std::string plan = Plan("Dt\n1\n");
    const std::string readOnly = tmp.write("ro.csv", "old");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    RunResult r = Run({plan, "--dir", dir.string(), "--out", readOnly, "--max-frames", "5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err),
              std::vector<std::string>{"Fel i filen \"" + readOnly + "\": filen är skrivskyddad"});
    EXPECT_EQ(ReadFileBytes(readOnly), "old");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    const std::string target = tmp.write("target.csv", "old");
    fs::create_symlink("target.csv", tmp.path() / "link.csv");
    r = Run({plan, "--dir", dir.string(), "--out", tmp.file("link.csv"), "--max-frames", "5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(tmp.path() / "link.csv"));
    EXPECT_EQ(ReadFileBytes(target).rfind("run,", 0), 0u);
}

// A plan or a command line that cannot be used: one clear message naming the
// file (and the line), status 1, and no results file, whole or partial.
TEST_F(Sweep, BadPlansAndArgumentsLeaveNoResultsFile) {
    struct Case {
        const char* name;
        const char* plan;
        std::vector<std::string> extra;  // more arguments
        const char* message;             // a part of the message
    };
    const Case cases[] = {
        {"UnknownColumn",
         "VehicleMass,Vikt\n1,2\n",
         {},
         "plan.csv\", rad 1: okänd kolumn \"Vikt\""},
        {"RepeatedColumn", "Dt,dt\n1,2\n", {}, "rad 1: kolumnen Dt står två gånger"},
        {"NotANumber",
         "VehicleMass\n1200\n12OO\n",
         {},
         "rad 3: kolumn VehicleMass: \"12OO\" är inget tal"},
        {"TooFewValues",
         "VehicleMass,Dt\n1200,1\n1300\n",
         {},
         "rad 3: 1 värden där rubriken har 2"},
        {"EmptyPlan", "", {}, "plan.csv\", rad 1: planen är tom"},
        {"HeaderOnly", "VehicleMass\r\n", {}, "rad 1: planen har inga körningar"},
        {"RunNotFirst", "VehicleMass,run\n1,a\n", {}, "rad 1: kolumnen run ska stå först"},
        {"RepeatedRun", "run,Dt\na,1\na,2\n", {}, "rad 3: körningen \"a\" finns redan på rad 2"},
        {"RunNameLeavesTheFolder", "run,Dt\n../x,1\n", {}, "rad 2: körningens namn \"../x\""},
        {"OpenQuote", "run,Dt\n\"a,1\n", {}, "rad 2: citattecknet stängs aldrig"},
        {"RowsOutside", "Dt\n1\n2\n", {"--rows", "2-3"}, "--rows 2-3 går utanför planen"},
        {"OutInNoFolder",
         "Dt\n1\n",
         {"--out", "saknas/out.csv"},
         "saknas/out.csv\": filen kan inte skapas"},
        {"OutIsAFolder", "Dt\n1\n", {"--out", "."}, "\".\": det är en mapp"},
        {"OutIsADevice",
         "Dt\n1\n",
         {"--out", "/dev/null"},
         "\"/dev/null\": det är ingen vanlig fil"},
        {"NoSuchStartFolder", "Dt\n1\n", {"--dir", "saknas"}, "Fel i mappen \"saknas\""},
        {"EmptyStartFolder", "Dt\n1\n", {"--dir", ""}, "--dir väntar en mapp, inte en tom text"},
        {"EmptyOut", "Dt\n1\n", {"--out", ""}, "--out väntar en fil, inte en tom text"},
        {"EmptyKeptResults",
         "Dt\n1\n",
         {"--keep-results", ""},
         "--keep-results väntar en mapp, inte en tom text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string plan = Plan(c.plan);
        std::vector<std::string> args = {plan, "--dir", dir.string(), "--out", "out.csv"};
        for (std::size_t i = 0; i + 1 < c.extra.size(); i += 2) {
            bool replaced = false;
            for (std::size_t k = 1; k + 1 < args.size(); k += 2)
                if (args[k] == c.extra[i]) args[k + 1] = c.extra[i + 1], replaced = true;
            if (!replaced) args.insert(args.end(), {c.extra[i], c.extra[i + 1]});
        }
        const RunResult r = Run(args, "cd '" + tmp.path().string() + "' && ");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(FilesStartingWith("out.csv").empty());
    }
    // A plan that is no file.
    const RunResult r = Run({tmp.file("saknas.csv"), "--out", tmp.file("out.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("saknas.csv\": filen finns inte"), std::string::npos) << r.err;
    // Arguments that are no numbers.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--jobs", "0"},
                                               {"--jobs", "x"},
                                               {"--rows", "3-1"},
                                               {"--rows", "0-2"},
                                               {"--frames", "1"}}) {
        std::vector<std::string> args = {Plan("Dt\n1\n"), "--out", tmp.file("out.csv")};
        args.insert(args.end(), bad.begin(), bad.end());
        EXPECT_EQ(Run(args).status, 1) << bad[0] << " " << bad[1];
    }
    EXPECT_TRUE(FilesStartingWith("out.csv").empty());
}

// Ctrl-C (or SIGTERM) ends a sweep promptly with status 130, and no results
// file is left looking complete.
TEST_F(Sweep, CtrlCEndsTheSweepWithoutAResultsFile) {
    // The NEDC in fixed steps of 0.04 s: 29 500 steps a run, seconds in all.
    std::string text = "run,CycleType,TimeMode,Dt,VehicleMass\n";
    for (int i = 0; i < 400; ++i) text += "r" + std::to_string(i) + ",T,D,0.04,1250\n";
    const std::string plan = Plan(text);
    const std::string out = tmp.file("out.csv");
    const std::string cmd = "'" + std::string(KRAVELO_BINARY) + "' --sweep '" + plan + "' --dir '" +
                            dir.string() + "' --out '" + out + "' --jobs 2 2>'" +
                            tmp.file("err.txt") +
                            "' & pid=$!; sleep 0.5; kill -INT $pid; wait $pid";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 130) << ReadFileBytes(tmp.file("err.txt"));
    EXPECT_TRUE(FilesStartingWith("out.csv").empty());
}

// Whether the process `pid` has SIGTERM blocked or the file `path` open: it
// then takes the signal as it will, or is reading its plan.
bool BlocksTermOrHasOpen(pid_t pid, const std::string& path) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0 &&
            (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1))
            return true;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code lec;
        if (fs::read_symlink(e.path(), lec).string() == path) return true;
    }
    return false;
}

// SIGTERM while a large plan is still being read ends the sweep as at any
// other moment: status 130, no results file and no temporary beside it. The
// signal is sent again and again, from the moment the program takes
// signals (or has the plan open) until it ends.
TEST_F(Sweep, SigtermWhileThePlanIsReadEndsTheSweepToo) {
    const std::string plan = tmp.file("plan.csv");
    {
        std::ofstream f(plan, std::ios::binary);
        f << "run,CycleType,TimeMode,Dt,VehicleMass\n";
        for (int i = 0; i < 300000; ++i) f << "r" << i << ",T,D,0.04,1250\n";
    }
    const std::string out = tmp.file("out.csv"), err = tmp.file("err.txt");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) ::dup2(fd, 2);
        execl(KRAVELO_BINARY, KRAVELO_BINARY, "--sweep", plan.c_str(), "--dir", dir.c_str(),
              "--out", out.c_str(), "--jobs", "1", static_cast<char*>(nullptr));
        _exit(127);
    }
    int raw = 0;
    bool ended = false;
    while (!BlocksTermOrHasOpen(pid, plan)) {
        if (waitpid(pid, &raw, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    while (!ended) {
        kill(pid, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ended = waitpid(pid, &raw, WNOHANG) == pid;
    }
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    EXPECT_EQ(WEXITSTATUS(raw), 130) << ReadFileBytes(err);
    EXPECT_TRUE(FilesStartingWith("out.csv").empty());
}

}  // namespace
}  // namespace kravelo
