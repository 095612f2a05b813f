// Runs without a window in start folders of their own: every name a run
// opens is taken in its start folder, never in the process's current folder,
// so runs in different folders can go on side by side in one process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "persist/constants.h"
#include "persist/picture_store.h"
#include "report/report.h"
#include "run/batch.h"
#include "run/runcontrol.h"
#include "tests/support/e2e_support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::CopySample;
using test::ReadFileBytes;
using test::SetLine;
using test::TempDir;

// What a run leaves: its summary row, its notices and the bytes of its
// result files.
struct Left {
    std::string summary;
    std::string error;
    std::vector<std::string> notices;
    std::string result, resultP;
    bool operator==(const Left&) const = default;
};

// `byFrame`: the same run through BatchRun, a frame at a time.
Left DriveIn(const fs::path& dir, bool byFrame = false) {
    for (const char* name : {"RESULTAT.TXT", "RESULTATP.TXT"}) fs::remove(dir / name);
    Left left;
    const std::optional<Folder> folder = FindStartFolder(dir.string());
    if (!folder) {
        left.error = "no folder";
        return left;
    }
    auto model = std::make_unique<Model>();
    Model& m = *model;
    PictureStore pictures(*folder);
    WireBatchModel(m, {*folder, [&left](const std::string& text) { left.notices.push_back(text); },
                       &pictures, '.'});
    Frontend f;
    f.roadView = false;
    RunHistory history(false);
    f.history = &history;
    DriveHooks hooks;
    DriveOptions options;
    options.maxFrames = 1200;
    BatchEnd end;
    if (byFrame) {
        BatchRun run(m, f, options, hooks);
        if (run.Begin())
            while (run.Frame()) {
            }
        EXPECT_TRUE(run.over());
        EXPECT_FALSE(run.Frame());  // nothing more once over
        end = run.result();
    } else {
        end = RunBatch(m, f, options, hooks);
    }
    try {
        CloseRun(m);
    } catch (const std::exception& e) {
        left.error += e.what();
    }
    if (end.lookupFailed) left.error += end.lookupFailed->what();
    left.error += end.error;
    const RunSummary summary = Summarize(history, RunEndToken(end.end));
    left.summary = SummaryCsvFigures(summary) + EndReasonCsv(summary);
    for (auto [name, bytes] :
         {std::pair{"RESULTAT.TXT", &left.result}, std::pair{"RESULTATP.TXT", &left.resultP}})
        if (fs::exists(dir / name)) *bytes = ReadFileBytes((dir / name).string());
    return left;
}

// A frame at a time the run leaves what it leaves in one go: the same
// summary, result files and errors, whichever way it ends.
TEST(BatchRun, FrameByFrameLeavesWhatTheWholeRunLeaves) {
    TempDir tmp;
    const struct {
        const char* name;
        const char* setting;
        const char* value;
    } cases[] = {
        {"ends", "SaveFlags", "1111"},            // to max_frames, result files on
        {"lookup", "MaxEngineRpm", "60000"},      // a failed table lookup
        {"nocycle", "Tkarta", "SAKNAS.CYK"},      // a file that is not there
        {"nonfinite", "MaxEngineRpm", "-1e308"},  // a quantity that is no number
    };
    for (const auto& c : cases) {
        const fs::path dir = CopySample(tmp, c.name);
        SetLine(dir / "CONS.VAL", ConstantsLineOf(c.setting), c.value);
        const Left whole = DriveIn(dir);
        const Left byFrame = DriveIn(dir, true);
        EXPECT_EQ(whole, byFrame) << c.name;
        EXPECT_EQ(whole.error.empty(), std::string(c.name) == "ends") << c.name << whole.error;
    }
}

TEST(BatchRun, TwoStartFoldersSideBySideGiveWhatEachGivesAlone) {
    TempDir tmp;
    // Two cars that differ in their mass, both writing their result files.
    const fs::path light = CopySample(tmp, "light");
    const fs::path heavy = CopySample(tmp, "heavy");
    for (const fs::path& dir : {light, heavy})
        SetLine(dir / "CONS.VAL", ConstantsLineOf("SaveFlags"), "1111");
    SetLine(heavy / "CONS.VAL", ConstantsLineOf("VehicleMass"), "1600");
    // The process's current folder holds none of the start folders' files.
    ASSERT_FALSE(fs::exists(fs::current_path() / "CONS.VAL"));

    const Left lightAlone = DriveIn(light);
    const Left heavyAlone = DriveIn(heavy);
    ASSERT_EQ(lightAlone.error, "");
    ASSERT_EQ(heavyAlone.error, "");
    ASSERT_FALSE(lightAlone.resultP.empty());
    // The folders' settings are what the runs read: the figures differ.
    EXPECT_NE(lightAlone.summary, heavyAlone.summary);
    EXPECT_NE(lightAlone.resultP, heavyAlone.resultP);

    for (int round = 0; round < 2; ++round) {
        Left lightTogether, heavyTogether;
        std::thread a([&] { lightTogether = DriveIn(light); });
        std::thread b([&] { heavyTogether = DriveIn(heavy); });
        a.join();
        b.join();
        EXPECT_EQ(lightTogether, lightAlone) << "round " << round;
        EXPECT_EQ(heavyTogether, heavyAlone) << "round " << round;
    }
    EXPECT_FALSE(fs::exists(fs::current_path() / "RESULTATP.TXT"));
}

// A folder that cannot be entered is no start folder; a real one is named
// absolute with its links resolved, as the run shows it and saves it.
TEST(BatchRun, StartFolderIsTheResolvedFolder) {
    TempDir tmp;
    const fs::path dir = tmp.path() / "real";
    fs::create_directory(dir);
    fs::create_directory_symlink(dir, tmp.path() / "link");
    test::WriteFileBytes(tmp.file("file"), "x");
    struct Case {
        std::string dir;
        bool found;
        std::string expected;
    } cases[] = {
        {dir.string(), true, fs::canonical(dir).string()},
        {(tmp.path() / "link").string(), true, fs::canonical(dir).string()},
        {(tmp.path() / "link" / ".." / "real").string(), true, fs::canonical(dir).string()},
        {tmp.file("missing"), false, ""},
        {tmp.file("file"), false, ""},
        {"", true, fs::current_path().string()},
    };
    for (const Case& c : cases) {
        const std::optional<Folder> folder = FindStartFolder(c.dir);
        ASSERT_EQ(folder.has_value(), c.found) << c.dir;
        if (folder) {
            EXPECT_EQ(folder->path, c.expected) << c.dir;
        }
    }
}

TEST(BatchRun, RelativeNamesAreTakenInTheFolder) {
    const struct {
        std::string folder, name, expected;
    } cases[] = {
        {"/a/b", "C.TXT", "/a/b/C.TXT"},
        {"/a/b", "/x/C.TXT", "/x/C.TXT"},
        {"/", "C.TXT", "/C.TXT"},
        {"", "C.TXT", "C.TXT"},
        {"/a", "", ""},
        {"/a", "sub/C.TXT", "/a/sub/C.TXT"},
    };
    for (const auto& c : cases) EXPECT_EQ(Folder{c.folder}.Resolve(c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace kravelo
