// Program entry: the window by default, the headless mode with --headless,
// parameter sweeps with --sweep, and the picture tools that made the sample car's pictures.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/make_car.h"
#include "app/make_cycle.h"
#include "app/qt_module.h"
#include "app/sweep.h"
#include "app/sweep_page.h"
#include "formats/errors.h"
#include "view/sample_pictures.h"

namespace {

const char* const kUsage =
    "Användning:\n"
    "  kravelo [--dir MAPP]                      fönstret\n"
    "  kravelo --headless [--dir MAPP] [--script FIL] [--trace FIL]\n"
    "                     [--max-frames N] [--canvas-out FIL.png] [--report MAPP]\n"
    "                     [--quiet]\n"
    "  kravelo --sweep PLAN.csv --out RESULTAT.csv [--dir MAPP] [--jobs N]\n"
    "                  [--rows A-B] [--keep-results MAPP] [--max-frames N]\n"
    "                  [--report MAPP]\n"
    "  kravelo --sweep-report RESULTAT.csv MAPP\n"
    "  kravelo --draw-map BILMAPP UT.BMP [MAXVARVTAL [MOTORTABELL]]\n"
    "  kravelo --draw-sample-pictures MAPP\n"
    "  kravelo --make-cycle INDATA.csv|INDATA.gpx UT.CYK [--dt S] [--step S]\n"
    "                       [--speed-kmh V] [--smooth-m M] [--row-m M]\n"
    "  kravelo --make-car BESKRIVNING.toml UTMAPP [--start-folder MAPP]\n";

bool HasDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// The Qt module, or null after a message.
const kravelo::QtModule* Qt() {
    try {
        return &kravelo::LoadQtModule();
    } catch (const kravelo::ModuleError& e) {
        std::cerr << e.what() << "\n";
        return nullptr;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The picture tools of the sample car, without Qt.
    if (!args.empty() && args[0] == "--draw-map") {
        if (args.size() < 3 || args.size() > 5) {
            std::cerr << kUsage;
            return 1;
        }
        double maxRpm = args.size() > 3 ? std::atof(args[3].c_str()) : 6500.0;
        std::string engine = args.size() > 4 ? args[4] : "MOTOR.TAB";
        return kravelo::DrawMapTool(args[1], args[2], maxRpm, engine) ? 0 : 1;
    }
    if (!args.empty() && args[0] == "--draw-sample-pictures") {
        if (args.size() != 2) {
            std::cerr << kUsage;
            return 1;
        }
        return kravelo::WriteSamplePictures(args[1]) ? 0 : 1;
    }
    // The cycle tool: a cycle file from a speed trace or a GPS track.
    if (!args.empty() && args[0] == "--make-cycle") return kravelo::MakeCycleTool(args);
    // The car tool: a car folder from a description.
    if (!args.empty() && args[0] == "--make-car") return kravelo::MakeCarTool(args);
    // The page of a sweep from its results file.
    if (!args.empty() && args[0] == "--sweep-report") return kravelo::RunSweepReport(args);
    // Parameter sweeps: many headless runs at once, never with Qt (but for
    // the plots of --report).
    for (const auto& a : args)
        if (a == "--sweep") {
            kravelo::SweepOptions options;
            try {
                kravelo::ParseSweepArgs(args, options);
            } catch (const kravelo::UsageError& e) {
                std::cerr << e.what() << "\n" << kUsage;
                return 1;
            }
            return kravelo::RunSweep(options);
        }
    bool headless = false;
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--headless") headless = true;
    }
    if (!headless && !HasDisplay()) {
        std::cerr << "Ingen bildskärm: kör utan fönster.\n";
        headless = true;
    }
    kravelo::HeadlessOptions options;
    try {
        kravelo::ParseHeadlessArgs(args, options);
    } catch (const kravelo::UsageError& e) {
        std::cerr << e.what() << "\n" << kUsage;
        return 1;
    }
    if (headless) return kravelo::RunHeadless(options);
    const kravelo::QtModule* qt = Qt();
    return qt ? qt->RunWindow(argc, argv, options.dir) : 1;
}
