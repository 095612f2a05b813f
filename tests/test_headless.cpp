// The headless mode from outside: the program run as a user runs it, on
// start folders made in temporary folders.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support.h"
#include "ui/headless.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;

// status stays -1 unless the child exits normally, so a run killed by a signal never looks like
// success.
struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs the program with the arguments (each one quoted) and collects its
// exit status, stdout and stderr.
RunResult RunKravelo(const std::vector<std::string>& args, const TempDir& tmp) {
    // Each argument is wrapped in single quotes so the shell passes paths with blanks as one word.
    std::string cmd = std::string("'") + KRAVELO_BINARY + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    // Output goes to files in the temporary folder rather than a pipe; both are read back after
    // the command ends.
    cmd += " >'" + tmp.file("stdout.txt") + "' 2>'" + tmp.file("stderr.txt") + "'";
    RunResult r;
    int raw = std::system(cmd.c_str());
    // WIFEXITED is false for a signal death, and only then is the exit code ignored.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadFileBytes(tmp.file("stdout.txt"));
    r.err = ReadFileBytes(tmp.file("stderr.txt"));
    return r;
}

// A copy of the sample start folder in a temporary folder.
fs::path CopySample(const TempDir& tmp) {
    fs::path dst = tmp.path() / "start";
    // The recursive copy lets each test change its own start folder without touching the source
    // tree.
    fs::copy(test::SourceDir() / "sample", dst, fs::copy_options::recursive);
    return dst;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        // Dropping a trailing carriage return makes CRLF files split into the same lines as LF
        // files.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

TEST(Script, ParsesEveryEvent) {
    std::vector<ScriptEvent> ev;
    std::string err;
    // Ten text lines give eight events: the comment and the blank line are skipped, "space" and
    // "tab" name keys, a blank after "key" is itself the key, CRLF is accepted, and a path may
    // hold a blank.
    ASSERT_TRUE(ParseScript("# comment\n\n0 load-snapshot a b.snp\n3 key 8\n3 key space\n4 key tab\n"
                            "5 key  \n6 mouse 320 -5\r\n7 stopstart\n8 save-constants X.VAL\n",
                            ev, err))
        << err;
    ASSERT_EQ(ev.size(), 8u);
    EXPECT_EQ(ev[0].kind, ScriptEvent::Kind::LoadSnapshot);
    EXPECT_EQ(ev[0].path, "a b.snp");
    EXPECT_EQ(ev[1].key, '8');
    EXPECT_EQ(ev[2].key, ' ');
    EXPECT_EQ(ev[3].key, '\t');
    EXPECT_EQ(ev[4].key, ' ');
    EXPECT_EQ(ev[5].x, 320);
    EXPECT_EQ(ev[5].y, -5);
    EXPECT_EQ(ev[6].kind, ScriptEvent::Kind::StopStart);
    EXPECT_EQ(ev[7].frame, 8);
}

TEST(Script, RefusesBadLinesWithTheirNumber) {
    const char* bad[] = {"x key 8", "-1 key 8", "1 key", "1 key ab", "1 mouse 3", "1 mouse a b",
                         "1 jump", "1 save-snapshot", "1 stopstart now"};
    for (const char* line : bad) {
        std::vector<ScriptEvent> ev;
        std::string err;
        EXPECT_FALSE(ParseScript(std::string("# ok\n") + line + "\n", ev, err)) << line;
        EXPECT_NE(err.find("rad 2"), std::string::npos) << err;
    }
}

TEST(Headless, RunsTheSampleAndWritesTheTrace) {
    TempDir tmp;
    fs::path dir = CopySample(tmp);
    auto r = RunKravelo({"--headless", "--dir", dir.string(), "--max-frames", "50", "--trace",
                         tmp.file("trace.csv")},
                        tmp);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("km"), std::string::npos);
    auto lines = Lines(ReadFileBytes(tmp.file("trace.csv")));
    // Fifty frames give one header line plus 50 rows.
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0].rfind("StepCount,SimTime,CycleTime,Dt,TotalDistance,MapDistance,", 0), 0u);
    EXPECT_NE(lines[0].find(",KeyCommand,Message"), std::string::npos);
    // StepCount starts at 1, so row n begins with "n,".
    EXPECT_EQ(lines[1].rfind("1,", 0), 0u);
    EXPECT_EQ(lines[50].rfind("50,", 0), 0u);
}

TEST(Headless, ReportsAMissingConstantsFile) {
    TempDir tmp;
    fs::create_directory(tmp.path() / "empty");
    auto r = RunKravelo({"--headless", "--dir", (tmp.path() / "empty").string()}, tmp);
    // An empty start folder fails with exit status 1 and names the missing constants file.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("CONS.VAL"), std::string::npos) << r.err;
}

TEST(Headless, RefusesABadScriptBeforeTheRun) {
    TempDir tmp;
    fs::path dir = CopySample(tmp);
    std::string script = tmp.write("s.txt", "1 key 8\n2 kick\n");
    auto r = RunKravelo({"--headless", "--dir", dir.string(), "--script", script}, tmp);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("rad 2"), std::string::npos) << r.err;
}

TEST(Headless, QEndsTheRunAndTheResultFileKeepsEveryRow) {
    TempDir tmp;
    fs::path dir = CopySample(tmp);
    std::string script = tmp.write("s.txt", "30 key Q\n");
    auto r = RunKravelo({"--headless", "--dir", dir.string(), "--script", script, "--trace",
                         tmp.file("trace.csv")},
                        tmp);
    ASSERT_EQ(r.status, 0) << r.err;
    auto trace = Lines(ReadFileBytes(tmp.file("trace.csv")));
    EXPECT_EQ(trace.size(), 31u);  // header and the 30 steps; frame 31 finds the run over
    // The complementary result file: two header lines and one row per step.
    bool found = false;
    for (auto& e : fs::directory_iterator(dir)) {
        auto name = e.path().filename().string();
        // The result file is matched in upper or lower case.
        if (name.find("RESULTATP") != std::string::npos || name.find("resultatp") != std::string::npos) {
            auto rows = Lines(ReadFileBytes(e.path().string()));
            // Two header lines plus 30 step rows make 32.
            EXPECT_EQ(rows.size(), 32u);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kravelo
