// Ctrl-C during a headless run: the run stops between two frames and the
// result file keeps every row of the steps that ran.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/e2e_support.h"

namespace kravelo::test {
namespace {

namespace fs = std::filesystem;

TEST(Interrupt, CtrlCKeepsEveryWrittenRow) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    SetLine(dir / "CONS.VAL", 56, "R");  // real time: 40 ms a frame
    const std::string trace = tmp.file("trace.csv");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(KRAVELO_BINARY, KRAVELO_BINARY, "--headless", "--quiet", "--dir", dir.c_str(),
              "--trace", trace.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    kill(pid, SIGINT);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 130);
    const auto traceLines = Lines(ReadFileBytes(trace));
    ASSERT_GT(traceLines.size(), 2u);
    const auto result = Lines(ReadFileBytes((dir / "RESULTATP.TXT").string()));
    EXPECT_EQ(result.size() - 2, traceLines.size() - 1);  // headers on both sides
}

}  // namespace
}  // namespace kravelo::test
