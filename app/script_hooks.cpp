/*
 * Loads a script into frame-sorted events and plays them through ScriptHooks as the drive calls
 * each hook. Opening makes the trace writer, Started keeps the figures at START and hides startup
 * parts, Events applies the events due at each frame, Stepped writes one trace row per step, and
 * Finished flushes. `next_` indexes the first event not yet taken from `events_`.
 */
#include "app/script_hooks.h"

#include <algorithm>
#include <exception>

#include "app/script_events.h"
#include "formats/cp1252.h"
#include "formats/errors.h"
#include "formats/file_read.h"
#include "window/window_run.h"

namespace kravelo {

std::vector<ScriptEvent> LoadScript(const std::string& path, const std::string& shown) {
    std::vector<ScriptEvent> events;
    // An empty path means no script: no file is read and no events come back.
    if (path.empty()) return events;
    std::string text;
    try {
        text = ReadRegularFile(Folder{}, path);
    } catch (const IoError&) {
        // Named as the user gave it; a folder is no script either.
        throw IoError(shown, "filen finns inte eller kan inte öppnas");
    }
    try {
        ParseScript(text, events);
    } catch (const ParseError& e) {
        throw ParseError("Fel i skriptet \"" + DisplayBytes(shown) + "\", " + e.what());
    }
    // The sort is stable, so events of the same frame keep the file's order; two keys at frame 5
    // are applied as written and the later one wins.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return events;
}

void ApplyScriptEvent(Model& m, WindowState& win, Frontend& f, const ScriptEvent& e) {
    switch (e.kind) {
        case ScriptEvent::Kind::Key:
            KeyPress(m, e.key);
            break;
        case ScriptEvent::Kind::Mouse:
            MouseMove(m, e.x, e.y);
            break;
        case ScriptEvent::Kind::StopStart:
            StopStart(m, f);
            break;
        case ScriptEvent::Kind::SaveSnapshot:
            SaveSnapshotCommand(m, f, e.path);
            break;
        case ScriptEvent::Kind::LoadSnapshot:
            LoadSnapshotCommand(m, f, e.path);
            break;
        case ScriptEvent::Kind::SaveConstants:
            SaveConstantsCommand(m, f, e.path);
            break;
        case ScriptEvent::Kind::LoadConstants:
            LoadConstantsCommand(m, f, e.path);
            break;
        case ScriptEvent::Kind::LoadMap:
            LoadMapCommand(m, f, e.path);
            break;
        default:  // menus, clicks, panel edits and dumps
            ApplyWindowEvent(m, win, f, e);
            break;
    }
}

void ScriptHooks::Opening(Model&) {
    if (!trace_.empty()) writer_ = std::make_unique<TraceWriter>(trace_);
}

void ScriptHooks::Events(Model& m, Frontend& f, int64_t frame) {
    // Several keys before one tick: the last one counts, as each keystroke
    // overwrites the command.
    for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_) {
        const ScriptEvent& e = events_[next_];
        // An event whose frame has already passed is consumed without effect; at frame 10, an
        // event left for frame 7 is skipped, not applied late.
        if (e.frame < frame) continue;
        ApplyScriptEvent(m, win_, f, e);
    }
    // Applied events are let go of: events added a frame at a time do not
    // pile up over a long run.
    if (next_ > 0 && next_ == events_.size()) {
        // Clearing only when every event is taken keeps `next_` valid; a later Add starts the
        // emptied vector again.
        events_.clear();
        next_ = 0;
    }
}

void ScriptHooks::Started(const Model& m) {
    atStart_ = RunFigures::Of(m);
    HideStartupParts(win_);
}

void ScriptHooks::Stepped(const Model& m, const Frontend& f) {
    // The file writer and the in-memory table each get every step, independently; either, both or
    // neither may be present.
    if (writer_) writer_->WriteRow(m, f.texts);
    if (table_) table_->Record(m, f.texts);
}

void ScriptHooks::Finished(Model&) {
    if (writer_) writer_->Flush();
}

bool ScriptHooks::FlushTrace(const std::function<void(const std::string&)>& tell) {
    if (!writer_) return true;
    try {
        // Unlike Finished, this flush catches a failure and tells it through `tell` instead of
        // letting it escape.
        writer_->Flush();
        return true;
    } catch (const std::exception& e) {
        tell(e.what());
        return false;
    }
}

}  // namespace kravelo
