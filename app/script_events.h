// The headless script's events for the window's menus and boxes: "menu",
// "click", "panel-line", "panel-cut" and "dump".
#pragma once

#include <string>
#include <string_view>

#include "app/headless.h"
#include "run/runcontrol.h"
#include "window/window_state.h"

namespace kravelo {

// Words of a script line, read left to right; blanks and tabs separate them.
class ScriptWords {
  public:
    explicit ScriptWords(std::string_view s) : s_(s) {}
    std::string_view Next() {
        SkipBlanks();
        const std::size_t begin = i_;
        while (i_ < s_.size() && !IsBlank(s_[i_])) ++i_;
        return s_.substr(begin, i_ - begin);
    }
    // What follows the next word: after exactly one blank, up to the end.
    std::string_view AfterOneBlank() {
        if (i_ < s_.size()) ++i_;
        return s_.substr(i_);
    }
    bool AtEnd() {
        SkipBlanks();
        return i_ >= s_.size();
    }
    // The rest of the line without the blanks and tabs around it.
    std::string_view Rest() {
        SkipBlanks();
        std::size_t end = s_.size();
        while (end > i_ && IsBlank(s_[end - 1])) --end;
        return s_.substr(i_, end - i_);
    }
    // The rest of the line as a file name: without the blanks, tabs and CRs
    // around it (a CR there is left of a line end, never part of a name).
    std::string_view RestAsName() {
        std::string_view r = Rest();
        while (!r.empty() && (IsBlank(r.front()) || r.front() == '\r')) r.remove_prefix(1);
        while (!r.empty() && (IsBlank(r.back()) || r.back() == '\r')) r.remove_suffix(1);
        return r;
    }

  private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
    void SkipBlanks() {
        while (i_ < s_.size() && IsBlank(s_[i_])) ++i_;
    }
    std::string_view s_;
    std::size_t i_ = 0;
};

// Whether the event word is one of these.
bool IsWindowEvent(std::string_view word);

// Parses a whole script line (without its line end) of such an event into
// `ev` (whose frame is already set); ParseError with the reason when the
// line cannot be read or names a component the event cannot take.
void ParseWindowEvent(const std::string& line, ScriptEvent& ev);

// Applies such an event as the user's action in the window.
void ApplyWindowEvent(Model& m, WindowState& win, Frontend& f, const ScriptEvent& ev);

}  // namespace kravelo
