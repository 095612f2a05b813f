// The headless drive's hooks: the script's events applied before their
// frames, the trace (a file, or columns in memory), and a way to stop. The
// headless mode and the Python module drive through the same hooks, so a
// script's events do the same in both.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/trace.h"
#include "run/drive.h"
#include "window/window_state.h"

namespace kravelo {

// What the run did since START: the figures of the headless summary line.
struct RunFigures {
    double time = 0, distance = 0, fuel = 0, co = 0, nox = 0, hc = 0;
    static RunFigures Of(const Model& m) {
        return {m.sim.SimTime, m.sim.TotalDistance, m.sim.FuelLeft,
                m.sim.CoTotal, m.sim.NoxTotal,      m.sim.HcTotal};
    }
};

// The events of the script file `path` (`shown`: its name as the user gave
// it), in frame order; none for an empty path. IoError when it cannot be
// read, ParseError (naming the script and the line) when it cannot be used.
std::vector<ScriptEvent> LoadScript(const std::string& path, const std::string& shown);

// One event of a script, applied as the user's action.
void ApplyScriptEvent(Model& m, WindowState& win, Frontend& f, const ScriptEvent& e);

class ScriptHooks final : public DriveHooks {
  public:
    // `events` sorted by frame; `trace`: the trace file's name (empty: no
    // file); `table`: where the trace is kept in memory (null: nowhere);
    // `interrupted`: asked before every frame (empty: never).
    ScriptHooks(std::vector<ScriptEvent> events, std::string trace, TraceTable* table,
                std::function<bool()> interrupted)
        : events_(std::move(events)),
          trace_(std::move(trace)),
          table_(table),
          interrupted_(std::move(interrupted)) {}

    // Events for a frame to come (not before the last one added).
    void Add(const ScriptEvent& e) { events_.push_back(e); }

    void Opening(Model&) override;
    void Events(Model& m, Frontend& f, int64_t frame) override;
    void Started(const Model& m) override;
    void Stepped(const Model& m, const Frontend& f) override;
    bool Interrupted() override { return interrupted_ && interrupted_(); }
    void Finished(Model&) override;

    // Every row of the trace file written out; false after telling why not
    // through `tell`.
    bool FlushTrace(const std::function<void(const std::string&)>& tell);
    // The figures at START.
    const RunFigures& atStart() const { return atStart_; }
    // The window's boxes as the events left them.
    const WindowState& window() const { return win_; }

  private:
    std::vector<ScriptEvent> events_;  // sorted by frame
    std::size_t next_ = 0;
    std::string trace_;
    TraceTable* table_;
    std::function<bool()> interrupted_;
    std::unique_ptr<TraceWriter> writer_;
    RunFigures atStart_;
    // The window's boxes as the script's events change them; the key-capture
    // field and the preword's place, which no dump shows, are left as they are.
    WindowState win_;
};

}  // namespace kravelo
