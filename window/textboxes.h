// The window's other boxes and small commands: the notice that a function
// is not there yet, the instructions, the sound toggle, the start-up picture
// and the preword. Written without any window, like the panels.
#pragma once

#include <string>
#include <vector>

#include "run/runcontrol.h"
#include "sim/state.h"
#include "view/display_texts.h"
#include "window/window_state.h"

namespace kravelo {

// The notice's three lines and the instructions' 119 lines, as the boxes
// hold them (Windows-1252).
std::vector<std::string> NoticeLines();
std::vector<std::string> InstructionLines();

// "Skriv ut konstanter": the notice is shown (the torque-axis field hidden);
// the timer is not touched.
void ShowNotice(WindowState& win, DisplayTexts& texts);
// A click on the notice: it closes; a run under way is redrawn and goes on.
void CloseNotice(Model& m, WindowState& win, Frontend& f);

// "Bruksanvisning": the instructions are shown; a run goes on under them.
void ShowInstructions(WindowState& win, DisplayTexts& texts);
// A click on the instructions: they close; a started run's dashboard is
// redrawn (the timer is not touched).
void CloseInstructions(Model& m, WindowState& win, Frontend& f);

// "Ljud på" / "Tyst": the sound switch; the caption names the next click's effect.
void ToggleSound(WindowState& win, DisplayTexts& texts);

// A click on the start-up picture: enlarged to nearly the whole window, or
// back at its place.
void ToggleStartPicture(WindowState& win);

// A click on the preword: it goes away.
void HidePreword(DisplayTexts& texts);

}  // namespace kravelo
