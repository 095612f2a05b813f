/*
 * Makes a sweep's page from a results file: RunSweepReport checks its two arguments and reads the
 * file, then WriteSweepPage parses the results and writes the report, plotting through the Qt
 * module. Each failure ends as one message on stderr and status 1.
 */
#include "app/sweep_page.h"

#include <iostream>

#include "app/args.h"
#include "app/qt_module.h"
#include "formats/cp1252.h"
#include "formats/errors.h"
#include "formats/file_read.h"
#include "formats/locale.h"
#include "report/sweep_report.h"

namespace kravelo {

namespace {

// The Qt module's plot writer, loaded on the first plot.
PlotStatus PlotsThroughModule(const std::vector<SweepPlot>& plots, const std::string& folder) {
    // A module that fails to load comes back as a failed PlotStatus with its message, not as an
    // exception.
    try {
        return LoadQtModule().WriteSweepPlots(plots, folder);
    } catch (const ModuleError& e) {
        return {false, e.what()};
    }
}

}  // namespace

int WriteSweepPage(const std::string& results, const std::string& shownName,
                   const std::string& folder) {
    try {
        const SweepResults r = ReadSweepResults(results, shownName);
        WriteSweepReport(r, folder, &PlotsThroughModule, LocaleDecimalSeparator());
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}

int RunSweepReport(const std::vector<std::string>& args) {
    if (args.size() != 3 || args[0] != "--sweep-report" || args[1].empty() || args[2].empty()) {
        std::cerr << "--sweep-report väntar en resultatfil och en mapp: kravelo --sweep-report "
                     "RESULTAT.csv MAPP\n";
        return 1;
    }
    std::string bytes;
    try {
        // Both names are made absolute; any IoError gets the same message, naming the file as
        // typed.
        bytes = ReadRegularFile(Folder{}, AbsoluteName(args[1]));
    } catch (const IoError&) {
        std::cerr << "Fel i filen \"" << DisplayBytes(args[1])
                  << "\": filen finns inte eller kan inte öppnas\n";
        return 1;
    }
    return WriteSweepPage(bytes, args[1], AbsoluteName(args[2]));
}

}  // namespace kravelo
