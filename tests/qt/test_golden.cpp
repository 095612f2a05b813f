// The whole drawing area after a short scripted run of the sample car,
// compared pixel by pixel with a stored picture: dashboard, instruments,
// efficiency map with its marker, road view and bonnet, as the headless mode
// saves them with --canvas-out.
//
// The stored picture is made again only on purpose:
//   KRAVELO_UPDATE_GOLDEN=1 ./test_golden
// writes tests/data/golden/dashboard.png instead of comparing. Look at the
// new picture before it is committed.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/qt/draw_support.h"
#include "tests/support/e2e_support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::CopySample;
using test::RunKravelo;
using test::RunResult;
using test::TempDir;

// Throttle, a steering key and two slope keys in the first 60 frames.
constexpr const char* kScript =
    "5 key 8\n"
    "10 key 8\n"
    "15 key 8\n"
    "20 key 6\n"
    "30 key L\n"
    "35 key L\n";
constexpr int kFrames = 60;

fs::path GoldenFile() {
    return test::SourceDir() / "tests" / "data" / "golden" / "dashboard.png";
}

// Runs the program on a copy of the sample start folder and returns the path
// of the saved drawing area (empty after a failure, with the reason in `why`).
std::string RunSample(const TempDir& tmp, std::string& why) {
    const fs::path dir = CopySample(tmp);
    const std::string png = tmp.file("canvas.png");
    // The decimal separator follows the locale: the stored picture has ".".
    const RunResult r = RunKravelo({"--headless", "--quiet", "--dir", dir.string(), "--script",
                                    tmp.write("script.txt", kScript), "--max-frames",
                                    std::to_string(kFrames), "--canvas-out", png},
                                   tmp, "LC_ALL=C QT_QPA_PLATFORM=offscreen ");
    if (r.status != 0) {
        why = "exit status " + std::to_string(r.status) + ": " + r.err;
        return "";
    }
    return png;
}

TEST(Golden, DashboardAfterSixtyFramesOfTheSampleCar) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    test::EnsureGuiApp();
    if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
        GTEST_SKIP() << "the font DejaVu Sans (fonts-dejavu-core) is not installed; the "
                        "stored picture was drawn with it";

    TempDir tmp;
    std::string why;
    const std::string png = RunSample(tmp, why);
    ASSERT_FALSE(png.empty()) << why;

    const char* update = std::getenv("KRAVELO_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        fs::create_directories(GoldenFile().parent_path());
        fs::copy_file(png, GoldenFile(), fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "wrote " << GoldenFile().string() << "; look at it before committing";
    }

    const QImage got = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    const QImage want =
        QImage(QString::fromStdString(GoldenFile().string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(want.isNull()) << "cannot read " << GoldenFile().string()
                                << " (KRAVELO_UPDATE_GOLDEN=1 writes it)";
    ASSERT_FALSE(got.isNull()) << "cannot read the saved drawing area";
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(got.size(), QSize(800, 600));

    long differing = 0;
    int firstX = -1, firstY = -1;
    QRgb firstGot = 0, firstWant = 0;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const QRgb a = got.pixel(x, y) & 0xFFFFFFu, b = want.pixel(x, y) & 0xFFFFFFu;
            if (a == b) continue;
            if (differing++ == 0) {
                firstX = x;
                firstY = y;
                firstGot = a;
                firstWant = b;
            }
        }
    if (differing == 0) return;
    // Kept for a look: the picture as drawn now, in the current folder.
    const std::string kept = (fs::current_path() / "golden-dashboard-drawn.png").string();
    std::error_code ec;
    fs::copy_file(png, kept, fs::copy_options::overwrite_existing, ec);
    ADD_FAILURE() << differing << " pixels differ; the first at (" << firstX << ", " << firstY
                  << "): drawn " << std::hex << firstGot << ", stored " << firstWant << std::dec
                  << "; the drawn picture is " << (ec ? png + " (removed)" : kept);
}

}  // namespace
}  // namespace kravelo
