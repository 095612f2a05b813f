// What the program asks of Qt: the window, a drawing area with its PNG and
// the run report's plots. All of it lives in a module of
// its own (kravelo-qt.so, next to the program) that is loaded only when one
// of these is asked for, so that a headless run or a sweep starts without
// loading any Qt library. This header itself needs no Qt.
//
// The module and the program are built from the same sources by the same
// compiler; the interface passes standard-library and program types, and
// no exception leaves the module: what fails comes back as a status (the
// report's plots: PlotStatus) that the program's side turns into one.
#pragma once

#include <memory>
#include <string>

#include "report/report.h"
#include "report/sweep_report.h"
#include "view/canvas.h"

namespace kravelo {

// The Qt application of a headless run that draws, with its drawing area.
class QtSession {
  public:
    virtual ~QtSession() = default;
    // The 800 x 600 drawing area, as the window would show it.
    virtual Canvas& canvas() = 0;
    // Writes the drawing area as a PNG file; false when it cannot.
    virtual bool SavePng(const std::string& path) = 0;
};

struct QtModule {
    // Runs the main window until it is closed; returns the exit status.
    int (*RunWindow)(int argc, char** argv, const std::string& dir);
    // A window-less Qt application and a drawing area. With widgets, the
    // application can also draw the report's plots.
    std::unique_ptr<QtSession> (*StartSession)(bool widgets);
    // The report's plots (a PlotWriter for WriteReport).
    PlotWriter WriteReportPlots;
    // The plots of a sweep's report (a SweepPlotWriter for WriteSweepReport).
    SweepPlotWriter WriteSweepPlots;
};

// Loads the module from the program's folder (the same module again on a
// later call). Throws ModuleError naming the module's file when it cannot be
// loaded.
const QtModule& LoadQtModule();

// The same from another folder: that of a library that links the program's
// rooms (the Python module) rather than of the program.
const QtModule& LoadQtModuleFrom(const std::string& folder);

// The folder of the shared object (or program) that holds `address`.
std::string QtModuleBeside(const void* address);

}  // namespace kravelo
