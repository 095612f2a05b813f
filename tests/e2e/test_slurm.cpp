// A sweep split over a Slurm job array, as the README shows it: its job
// script and its submission lines, run on a one-node cluster of the test's
// own (tests/e2e/slurm/cluster.sh), give the results of the same sweep in
// one process, byte for byte. Where the daemons cannot be started the test
// is skipped and says why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The README's code blocks (indented by four blanks) between `from` and the
// next heading, each as its lines without the indent.
std::vector<std::string> CodeBlocksAfter(const std::string& readme, const std::string& from) {
    std::vector<std::string> blocks;
    std::size_t at = readme.find(from);
    if (at == std::string::npos) return blocks;
    const std::size_t end = readme.find("\n#", at);
    bool open = false;
    for (const std::string& line : Lines(readme.substr(at, end - at))) {
        if (line.rfind("    ", 0) == 0) {
            if (!open) blocks.emplace_back();
            blocks.back() += line.substr(4) + "\n";
            open = true;
        } else if (!line.empty()) {
            open = false;
        }
    }
    return blocks;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class SlurmCluster {
  public:
    explicit SlurmCluster(const fs::path& dir) : dir_(dir) {
        fs::create_directories(dir_);
        const std::string out = (dir_ / "start.txt").string();
        const int raw = std::system(
            ("'" + Script() + "' start '" + dir_.string() + "' >'" + out + "' 2>&1").c_str());
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        said_ = ReadFileBytes(out);
    }
    ~SlurmCluster() {
        // Ends the daemons it started, by their pids.
        (void)std::system(("'" + Script() + "' stop '" + dir_.string() + "'").c_str());
    }
    int status() const { return status_; }
    const std::string& said() const { return said_; }
    std::string conf() const { return (dir_ / "slurm.conf").string(); }

  private:
    static std::string Script() { return (SourceDir() / "tests/e2e/slurm/cluster.sh").string(); }
    fs::path dir_;
    int status_ = -1;
    std::string said_;
};

TEST(Slurm, TheReadmesJobArrayGivesTheSweepOfOneProcess) {
    const std::string readme = ReadFileBytes((SourceDir() / "README.md").string());
    const std::vector<std::string> blocks = CodeBlocksAfter(readme, "or a Slurm job array");
    ASSERT_EQ(blocks.size(), 2u) << "the README's job script and its submission";
    const std::string script = blocks[0], submit = blocks[1];
    ASSERT_NE(script.find("per=500"), std::string::npos) << script;
    ASSERT_NE(script.find("#SBATCH --array=0-1"), std::string::npos) << script;

    TempDir tmp;
    SlurmCluster cluster(tmp.path() / "cluster");
    if (cluster.status() == 77) GTEST_SKIP() << "no Slurm cluster: " << cluster.said();
    ASSERT_EQ(cluster.status(), 0) << cluster.said();

    // The folder the job is submitted from: the plan and the sample; three
    // rows a task, six in all.
    const fs::path work = tmp.path() / "work";
    fs::create_directories(work);
    CopySample(tmp, "work/sample");
    std::string plan = "run,VehicleMass,AirDragArea,CycleType,TimeMode,Dt\r\n";
    for (int i = 0; i < 6; ++i)
        plan += "r" + std::to_string(i) + "," + std::to_string(1000 + 100 * i) + ",0." +
                std::to_string(5 + i % 3) + ",T,D,1\r\n";
    WriteFileBytes((work / "plan.csv").string(), plan);
    const std::string binary = std::string("'") + KRAVELO_BINARY + "'";
    WriteFileBytes((work / "sweep.sh").string(),
                   Replaced(Replaced(script, "per=500", "per=3"), "kravelo ", binary + " "));

    const std::string out = (tmp.path() / "submit.txt").string();
    const std::string cmd = "cd '" + work.string() + "' && export SLURM_CONF='" + cluster.conf() +
                            "' && timeout 300 bash -e -c '" + Replaced(submit, "'", "'\\''") +
                            "' >'" + out + "' 2>&1";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << ReadFileBytes(out);

    const RunResult alone = RunKravelo({"--sweep", (work / "plan.csv").string(), "--dir",
                                        (work / "sample").string(), "--out", tmp.file("whole.csv")},
                                       tmp);
    ASSERT_EQ(alone.status, 0) << alone.err;
    const std::string whole = ReadFileBytes(tmp.file("whole.csv"));
    EXPECT_EQ(Lines(whole).size(), 7u);
    EXPECT_EQ(ReadFileBytes((work / "results.csv").string()), whole);
}

}  // namespace
}  // namespace kravelo
