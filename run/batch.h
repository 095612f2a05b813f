// A run without a window, as the headless mode and every run of a sweep make
// it: the model wired the same way, the drive (run/drive.h), and how it
// ended sorted out the same way. What each adds (a script, a trace, result
// files in a folder of their own) comes in through its hooks.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "formats/errors.h"
#include "formats/paths.h"
#include "report/report.h"
#include "run/drive.h"

namespace kravelo {

class PictureStore;  // persist/picture_store.h

// What a run without a window is wired to.
struct BatchSetup {
    Folder folder;                                   // the start folder
    std::function<void(const std::string&)> notice;  // zero divisors and the like
    PictureStore* pictures = nullptr;                // null: every picture read from its file
    char decimalSeparator = '.';                     // the user's locale
};

// Wires the model: its start folder, the system clock, notices, pictures,
// the decimal separator, and result rows handed on in blocks rather than
// one by one.
void WireBatchModel(Model& m, const BatchSetup& setup);

// How a run without a window ended.
struct BatchEnd {
    RunEnd end = RunEnd::MaxFrames;
    // A failed table lookup ended the run (`end` is Error).
    std::optional<TableLookupFailed> lookupFailed;
    // Another error ended it: its message (`end` is Error, or Interrupted
    // when the hooks tell that the run was interrupted, which then caused it).
    std::string error;
    // When that error was a setting that holds no file name (SettingError):
    // the setting's name, e.g. "Mussfil"; else empty.
    std::string errorSetting;
    // After either, the result files were closed: why they could not be
    // written out, or empty.
    std::string closeError;
};

// Runs the drive: hooks.Opening, Drive, hooks.Finished. An error on the way
// ends the run with the result files closed (every row written that can
// be); it is returned, never thrown. The caller closes the run (CloseRun)
// once it has added what it writes last.
BatchEnd RunBatch(Model& m, Frontend& f, const DriveOptions& options, DriveHooks& hooks);

}  // namespace kravelo
