/*
 * Turns one script line for a window event into a ScriptEvent and later replays it against the
 * model, the window state and the frontend. Parsing looks the named component up both as a box and
 * as a menu item and checks that the event can take it, so a bad name or line number fails when
 * the script is read, not during the run. Applying dispatches on the kind to the window's own
 * commands; a dump also notes the written file to the model.
 */
#include "app/script_events.h"

#include "formats/cp1252.h"
#include "formats/errors.h"
#include "formats/numbers.h"
#include "formats/paths.h"
#include "persist/files.h"

namespace kravelo {

namespace {

// The highest line number a script may edit: a box grows to it, so an
// absurd number would only fill memory.
constexpr int64_t kMaxScriptLine = 100000;

// A name from the script as a message shows it: in UTF-8, odd bytes escaped.
std::string Quoted(std::string_view name) {
    return "\"" + DisplayBytes(name) + "\"";
}

}  // namespace

bool IsWindowEvent(std::string_view word) {
    return word == "menu" || word == "click" || word == "panel-line" || word == "panel-cut" ||
           word == "dump";
}

void ParseWindowEvent(const std::string& line, ScriptEvent& ev) {
    ScriptWords w(line);
    w.Next();  // the frame
    const std::string_view word = w.Next();
    const std::string_view name = w.Next();
    if (name.empty()) throw ParseError(DisplayBytes(word) + " väntar ett komponentnamn");
    // A name may match a box, a menu item or both; only when it matches neither is it unknown.
    const auto box = BoxNamed(name);
    const auto item = MenuItemNamed(name);
    if (!box && !item) throw ParseError("okänd komponent " + Quoted(name));

    if (word == "menu") {
        ev.kind = ScriptEvent::Kind::Menu;
        // Only menu items that do not ask for a file are accepted here.
        if (!item || AsksForFile(*item))
            throw ParseError(Quoted(name) + " är inget menyval utan fildialog");
        ev.item = *item;
    } else if (word == "click") {
        ev.kind = ScriptEvent::Kind::Click;
        if (!box || !Clickable(*box)) throw ParseError(Quoted(name) + " kan inte klickas på");
        ev.box = *box;
    } else if (word == "panel-line" || word == "panel-cut") {
        ev.kind = word == "panel-line" ? ScriptEvent::Kind::PanelLine : ScriptEvent::Kind::PanelCut;
        if (!box || !PanelOfValues(*box))
            throw ParseError(Quoted(name) + " är ingen ruta att ändra i");
        ev.box = *box;
        int64_t k = -1;
        // A word that is not an integer and a number outside 0 to kMaxScriptLine get the same
        // message; "panel-cut X 100001" is rejected.
        if (!ParseInteger(w.Next(), k) || k < 0 || k > kMaxScriptLine)
            throw ParseError(DisplayBytes(word) + " väntar ett radnummer från 0 till " +
                             std::to_string(kMaxScriptLine));
        if (*box == Box::CarFolderField && ev.kind == ScriptEvent::Kind::PanelLine && k != 0)
            throw ParseError("Edit3 har bara rad 0");
        ev.line = static_cast<std::size_t>(k);
        // The text is everything after exactly one blank, so further leading blanks, trailing
        // blanks and an empty text are all kept as given.
        if (ev.kind == ScriptEvent::Kind::PanelLine) ev.text = std::string(w.AfterOneBlank());
    } else {
        ev.kind = ScriptEvent::Kind::Dump;
        if (box) {
            ev.box = *box;
        } else {
            ev.onMenuItem = true;
            ev.item = *item;
        }
        // The rest of the line is the path, so nothing can follow it; the return skips the
        // extra-argument check below.
        ev.path = std::string(w.RestAsName());
        if (ev.path.empty()) throw ParseError("dump väntar ett filnamn");
        return;
    }
    // PanelLine is left out because its text has already taken the rest of the line.
    if (ev.kind != ScriptEvent::Kind::PanelLine && !w.AtEnd())
        throw ParseError(DisplayBytes(word) + " tar inga fler argument");
}

void ApplyWindowEvent(Model& m, WindowState& win, Frontend& f, const ScriptEvent& ev) {
    switch (ev.kind) {
        case ScriptEvent::Kind::Menu:
            RunMenuCommand(m, win, f, ev.item);
            break;
        case ScriptEvent::Kind::Click:
            ClickBox(m, win, f, ev.box);
            break;
        case ScriptEvent::Kind::PanelLine:
            if (auto p = PanelOfValues(ev.box)) EditPanelLine(win, *p, ev.line, ev.text);
            break;
        case ScriptEvent::Kind::PanelCut:
            if (auto p = PanelOfValues(ev.box)) CutPanelLines(win, *p, ev.line);
            break;
        case ScriptEvent::Kind::Dump: {
            // The dump may write over a table file: the next lookup sees it.
            struct Noted {
                Model& m;
                ~Noted() { NoteFileWritten(m); }
            } noted{m};
            WriteDump(NativePath(ev.path),
                      ev.onMenuItem ? ContentOf(win, ev.item) : ContentOf(win, f.texts, ev.box),
                      m.svc.Dir);
            break;
        }
        // The other kinds are handled in ApplyScriptEvent and never reach here.
        default:
            break;
    }
}

}  // namespace kravelo
