// The run control as the window sees it: the start-up sequence, START, the
// frame and a key, each with what it changes in the window's boxes around
// the run control's own work (run/runcontrol.h).
#pragma once

#include <string>

#include "run/runcontrol.h"
#include "sim/state.h"
#include "window/window_state.h"

namespace kravelo {

// The start-up sequence; a preword found at start-up is laid over the whole
// window, before the rest of the sequence runs.
void StartupSequence(Model& m, WindowState& win, Frontend& f,
                     const std::string* constants = nullptr);

// What START does to the window: the button goes, the start-up title and
// picture move below the visible area and hide.
void HideStartupParts(WindowState& win);

// The START button: HideStartupParts, then the run control's START.
void Start(Model& m, WindowState& win, Frontend& f);

// One frame of the frame timer; a frame that ran empties the key-capture field.
bool RunFrame(Model& m, WindowState& win, Frontend& f);

// A key: the run control's key command, and the character in the key-capture
// field until the frame empties it.
void KeyPress(Model& m, WindowState& win, char c);

}  // namespace kravelo
