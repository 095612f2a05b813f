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
    // What kind of error `error` is, for a front end that tells them apart.
    enum class Kind { None, File, Folder, Number, Other };
    Kind errorKind = Kind::None;
    // The file an IoError named (as the run held it); else empty.
    std::string errorFile;
};

// Runs the drive: hooks.Opening, Drive, hooks.Finished. An error on the way
// ends the run with the result files closed (every row written that can
// be); it is returned, never thrown. The caller closes the run (CloseRun)
// once it has added what it writes last.
BatchEnd RunBatch(Model& m, Frontend& f, const DriveOptions& options, DriveHooks& hooks);

// The same run a frame at a time (RunBatch is Begin, then Frame until it
// answers false), for a caller that acts between the frames.
class BatchRun {
  public:
    BatchRun(Model& m, Frontend& f, const DriveOptions& options, DriveHooks& hooks)
        : m_(m), hooks_(hooks), loop_(m, f, options, hooks) {}
    // hooks.Opening, the start-up sequence and START; false when an error
    // ended the run already (result() tells it).
    bool Begin();
    // The next frame; false when the run is over (then hooks.Finished has
    // run, or the error is in result()).
    bool Frame();
    bool over() const { return over_; }
    // How the run ended; meaningful once over().
    const BatchEnd& result() const { return out_; }
    int64_t frames() const { return loop_.frames(); }

  private:
    template <class Fn>
    bool Guard(Fn&& fn);
    Model& m_;
    DriveHooks& hooks_;
    DriveLoop loop_;
    BatchEnd out_;
    bool over_ = false;
};

}  // namespace kravelo
