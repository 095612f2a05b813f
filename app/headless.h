// The headless mode: the same program without a window, as fast as the
// machine allows (or 40 ms a frame in real time), driven by a script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "window/components.h"
#include "window/menus.h"

namespace kravelo {

struct HeadlessOptions {
    std::string dir;         // start folder; empty = the current folder
    std::string script;      // script file; empty = none
    std::string trace;       // trace CSV; empty = none
    int64_t maxFrames = -1;  // -1 = no limit
    std::string canvasOut;   // PNG of the drawing area at the end; empty = none
    std::string report;      // report folder (summary, plots, page); empty = none
    bool quiet = false;
};

// One line of a script: FRAME EVENT ARGS.
struct ScriptEvent {
    enum class Kind {
        Key,
        Mouse,
        StopStart,
        SaveSnapshot,
        LoadSnapshot,
        SaveConstants,
        LoadConstants,
        LoadMap,
        // The window's menus and boxes (app/script_events.h).
        Menu,
        Click,
        PanelLine,
        PanelCut,
        Dump
    };
    int64_t frame = 0;
    Kind kind = Kind::Key;
    char key = 0;
    int x = 0, y = 0;
    std::string path;
    // menu; dump of a menu item's caption (onMenuItem).
    MenuCommand item{};
    bool onMenuItem = false;
    // click, panel-line, panel-cut, dump.
    Box box{};
    std::size_t line = 0;  // panel-line, panel-cut: line K, counted from 0
    std::string text;      // panel-line: the line's new bytes
};

// Parses a script into `events`; a line that cannot be parsed throws
// ParseError with a message that names the line number.
void ParseScript(const std::string& text, std::vector<ScriptEvent>& events);

// Parses the command line after "--headless"; UsageError when it cannot be used.
void ParseHeadlessArgs(const std::vector<std::string>& args, HeadlessOptions& o);

// Runs the headless mode; returns the exit status (0 ended, 1 error, 2 after
// a failed table lookup).
int RunHeadless(const HeadlessOptions& o);

}  // namespace kravelo
