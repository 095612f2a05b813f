// Run control: the start-up sequence, START, Stop/Start, the frame and the
// menu commands that stop and resume the run. Written without any window:
// the window binds these to its timer, buttons and menus, the headless mode
// to a loop and a script. Errors leave as exceptions (IoError,
// TableLookupFailed) for the front end to show.
#pragma once

#include <optional>
#include <string>

#include "sim/state.h"
#include "view/canvas.h"
#include "view/display_texts.h"
#include "view/draw.h"

namespace kravelo {

class RunHistory;  // report/report.h

// What the run control draws on and writes the shown texts into. With a null
// canvas nothing is painted and the collision pixels are decided without one.
// With a history, START begins it and every step is recorded into it (null:
// nothing is collected); a loaded snapshot, or a constants file loaded during
// a run, begins it anew at the loaded point.
struct Frontend {
    // The texts and boxes the front end shows: the window's widgets, the
    // headless script's dumps, the trace's message column.
    DisplayTexts texts;
    Canvas* canvas = nullptr;
    CollisionCachePtr collision = MakeCollisionCache();
    RunHistory* history = nullptr;
    // False where nobody looks at the road view (a sweep's runs): the frame
    // then leaves out the road view and its collision check. They change
    // only what is shown (the message field among it) and the roadside
    // marks, which only they and the snapshot read back; no figure of the
    // step or of the summary.
    bool roadView = true;
    // False where nobody reads the instruments' text boxes (a sweep's runs):
    // the frame leaves them as they are. No figure is taken from them.
    bool instrumentTexts = true;
};

// The start-up sequence of the main window ("preword.txt", "ljud.tab",
// StartFolder, defaults, "CONS.VAL", pictures, title). With `constants`,
// those are the bytes of "CONS.VAL", read by the same rules.
void StartupSequence(Model& m, Frontend& f, const std::string* constants = nullptr);
// The same in two parts, for a front end that shows the preword before the
// rest runs: the car's files attached and "preword.txt" read; then the rest.
void StartupUntilPreword(Model& m, Frontend& f);
void StartupAfterPreword(Model& m, Frontend& f, const std::string* constants = nullptr);

// The START button (what it does to the window is the window's own part).
void Start(Model& m, Frontend& f);

// "Stopp/Start": pause a running run, or redraw and resume a paused one.
void StopStart(Model& m, Frontend& f);

// One frame of the frame timer. Returns false when the run is over and the
// frame did nothing (every later frame does nothing either).
bool RunFrame(Model& m, Frontend& f);

// The static dashboard: opens the result files when a run begins, draws the
// static parts and resynchronises the real-time clock.
void StaticDashboard(Model& m, Frontend& f);

// The menu commands that take a file name from a dialog. An empty optional
// is a cancelled dialog: nothing is read or written, and a started run goes
// on as it was.
void SaveSnapshotCommand(Model& m, Frontend& f, const std::optional<std::string>& path);
void LoadSnapshotCommand(Model& m, Frontend& f, const std::optional<std::string>& path);
void SaveConstantsCommand(Model& m, Frontend& f, const std::optional<std::string>& path);
void LoadConstantsCommand(Model& m, Frontend& f, const std::optional<std::string>& path);
// "Hämta" -> "Musseldiagram": another efficiency-map picture.
void LoadMapCommand(Model& m, Frontend& f, const std::optional<std::string>& path);

// Keyboard and mouse: the last character typed (the key command), the
// pointer position.
void KeyPress(Model& m, char c);
void MouseMove(Model& m, int x, int y);

// True while the time step follows the wall clock (frames 40 ms apart).
bool RealTimeFrames(const Model& m);

// The current folder in native form.
std::string CurrentFolder();

// The start folder that `dir` (the command line's --dir, taken from the
// current folder) names: absolute, every symbolic link resolved, as the
// folder reads once entered. An empty `dir` names the current folder.
// Nothing when `dir` is no folder that can be entered.
std::optional<Folder> FindStartFolder(const std::string& dir);

}  // namespace kravelo
