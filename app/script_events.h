// The headless script's events for the window's menus and boxes: "menu",
// "click", "panel-line", "panel-cut" and "dump".
#pragma once

#include <string>
#include <string_view>

#include "app/headless.h"
#include "run/runcontrol.h"
#include "window/window_state.h"

namespace kravelo {

// Whether the event word is one of these.
bool IsWindowEvent(std::string_view word);

// Parses a whole script line (without its line end) of such an event into
// `ev` (whose frame is already set); ParseError with the reason when the
// line cannot be read or names a component the event cannot take.
void ParseWindowEvent(const std::string& line, ScriptEvent& ev);

// Applies such an event as the user's action in the window.
void ApplyWindowEvent(Model& m, WindowState& win, Frontend& f, const ScriptEvent& ev);

}  // namespace kravelo
