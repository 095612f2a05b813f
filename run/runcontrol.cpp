#include "run/runcontrol.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "formats/cp1252.h"
#include "formats/errors.h"
#include "formats/file_read.h"
#include "formats/numbers.h"
#include "persist/constants.h"
#include "persist/cycle_reader.h"
#include "persist/files.h"
#include "persist/picture_store.h"
#include "persist/results.h"
#include "persist/snapshot.h"
#include "report/report.h"
#include "sim/defaults.h"
#include "sim/step.h"

namespace kravelo {

namespace {

constexpr uint32_t kGreen = Rgb(0, 128, 0);
constexpr uint32_t kBlue = Rgb(0, 0, 255);

// Reads the lines of an optional text file in the start folder; false when
// the file does not exist. A file that exists but cannot be read is an error.
bool ReadOptionalLines(const Folder& folder, const std::string& name,
                       std::vector<std::string>& lines, std::size_t maxLines) {
    std::error_code ec;
    if (!std::filesystem::exists(folder.Resolve(name), ec)) return false;
    std::istringstream in(ReadRegularFile(folder, name));
    lines.clear();
    std::string line;
    while (lines.size() < maxLines && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

void ShowMessage(DisplayTexts& t, const char* text) {
    t.Edit2Text = text;
    t.Edit2Visible = true;
}

// The engine preparation: the map-point stage inside the bracket that makes
// it redo the torque-axis search.
void PrepareEngine(Model& m) {
    m.cfg.ConstantsChanged = 1;
    MapPointStage(m);
    m.cfg.ConstantsChanged = 0;
}

// Writes a file by `write`: whether it succeeds or fails half-way, the very
// next table lookup sees the file as it now is (it may be one of the tables).
template <class Write>
void WrittenByProgram(Model& m, Write&& write) {
    try {
        write();
    } catch (...) {
        NoteFileWritten(m);
        throw;
    }
    NoteFileWritten(m);
}

}  // namespace

std::string CurrentFolder() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string(".") : p.string();
}

std::optional<Folder> FindStartFolder(const std::string& dir) {
    if (dir.empty()) return Folder{CurrentFolder()};
    char* real = ::realpath(dir.c_str(), nullptr);
    if (!real) return std::nullopt;
    Folder folder{real};
    std::free(real);
    struct stat st {};
    if (::stat(folder.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        ::access(folder.path.c_str(), X_OK) != 0)
        return std::nullopt;
    return folder;
}

void StartupSequence(Model& m, Frontend& f, const std::string* constants) {
    StartupUntilPreword(m, f);
    StartupAfterPreword(m, f, constants);
}

void StartupUntilPreword(Model& m, Frontend& f) {
    // The car's tables and the cycle from their files, unless a test gave others.
    if (!m.svc.Tables) AttachFiles(m);
    // The preface text, optional.
    f.texts.PrewordVisible =
        ReadOptionalLines(m.svc.Dir, "preword.txt", f.texts.PrewordLines, SIZE_MAX);
}

void StartupAfterPreword(Model& m, Frontend& f, const std::string* constants) {
    DisplayTexts& t = f.texts;
    // The sound table, optional.
    t.SoundNames.fill("Blaha");
    std::vector<std::string> sounds;
    if (ReadOptionalLines(m.svc.Dir, "ljud.tab", sounds, t.SoundNames.size()))
        for (std::size_t i = 0; i < sounds.size(); ++i) t.SoundNames[i] = sounds[i];
    t.SoundOn = false;

    m.cfg.StartFolder = Cut250(m.svc.Dir.path.empty() ? CurrentFolder() : m.svc.Dir.path);
    InitDefaults(m);
    m.rec.ResultState = ResultState::Closed;
    m.rec.ResultStateP = ResultState::Closed;
    m.cfg.ConstantsFileName = "CONS.VAL";
    ReadConstants(m, constants);
    m.cfg.ConstantsLoadedMark = "K";
    m.sim.StepCount = 0;

    m.disp.MapPicture = Picture{};
    for (auto& p : m.disp.OncomingPicture) p = Picture{};
    m.disp.MapPicture = LoadPictureFor(m, FileSetting(m.cfg, m.cfg.Mussfil, "Mussfil"), false);
    static const char* const kOncoming[4] = {"MOT1.BMP", "MOT2.BMP", "MOT3.BMP", "MOT4.BMP"};
    for (int i = 0; i < 4; ++i) m.disp.OncomingPicture[i] = LoadPictureFor(m, kOncoming[i], true);

    m.disp.CarModelName = CarModelNameOf(m.cfg.CarFolder);
    t.Title = StartupTitle(m);
}

void Start(Model& m, Frontend& f) {
    // An edited table takes effect at once, and a new run may tell the user
    // about a zero divisor again.
    InvalidateTables(m);
    m.sim.ZeroDivisorNoticed = false;
    if (f.canvas) PaintStartBackground(m, *f.canvas);
    StaticDashboard(m, f);
    PrepareEngine(m);
    f.texts.Edit8Visible = true;
    m.disp.TimerEnabled = true;
    if (f.history) f.history->Begin(m);
}

void StaticDashboard(Model& m, Frontend& f) {
    // A finished run's result files are never replaced by header-only files.
    if (!RunEnded(m)) OpenResultFiles(m);
    if (f.canvas) PaintStaticBackground(*f.canvas);
    UpdateStaticParts(m, f.texts);
    if (f.canvas) PaintStaticParts(m, *f.canvas);
    m.sim.Paused = 1;
    AdvanceClock(m);
    m.sim.Paused = 0;
}

void StopStart(Model& m, Frontend& f) {
    if (m.sim.Paused == 0) {
        m.sim.Paused = 1;
        m.disp.TimerEnabled = false;
    } else {
        StaticDashboard(m, f);
        m.disp.TimerEnabled = true;
    }
}

bool RunFrame(Model& m, Frontend& f) {
    const bool ended = RunEnded(m);
    if (ended && m.rec.ResultState == ResultState::Recording) {
        m.rec.ResultState = ResultState::Closed;
        CloseResultFile(m);
    }
    if (ended && m.rec.ResultStateP == ResultState::Recording) {
        m.rec.ResultStateP = ResultState::Closed;
        CloseResultFileP(m);
    }
    if (ended) return false;
    // Edits of the table files by other programs, told since the last frame,
    // are seen by this frame's lookups.
    if (m.svc.Tables) m.svc.Tables->NoticeEdits();

    // The counter wraps like the 32-bit integer it is; a wrapped counter
    // starts the run's static dashboard again.
    m.sim.StepCount = static_cast<int32_t>(static_cast<uint32_t>(m.sim.StepCount) + 1u);
    if (m.sim.StepCount < 1) m.sim.RunState = RunState::DashboardDue;
    if (m.sim.RunState == RunState::DashboardDue) StaticDashboard(m, f);
    m.sim.RunState = RunState::Running;
    SimulationStep(m);
    CheckFiniteStep(m);  // no infinity or NaN reaches a file
    WriteStepRows(m);
    if (f.history) f.history->Record(m);

    UpdateInstruments(m, f.texts, f.instrumentTexts);
    if (f.canvas) PaintInstruments(m, *f.canvas);
    if (f.roadView || f.canvas) {
        const RoadScene scene = UpdateRoadView(m);
        const RoadSamples samples =
            f.canvas ? PaintRoadView(m, scene, *f.canvas) : DecideCollision(m, scene, *f.collision);
        for (uint32_t rgb : samples.rgb) {
            if (rgb == kGreen) ShowMessage(f.texts, "Dikeskörning");
            if (rgb == kBlue) ShowMessage(f.texts, "Krock");
        }
    }

    // The key has been consumed (the declutch command stays until another key).
    if (UpCase(m.sim.KeyCommand) != 'C') m.sim.KeyCommand = '.';
    if (UpCase(m.cfg.StopOnEmptyTank) == 'J' && m.sim.FuelLeft < 0) {
        ShowMessage(f.texts, "Bensinstopp");
        m.disp.TimerEnabled = false;
    }
    return true;
}

void SaveSnapshotCommand(Model& m, Frontend& f, const std::optional<std::string>& path) {
    m.disp.TimerEnabled = false;
    m.sim.Paused = 1;
    if (path) {
        m.cfg.SaveFileName = Cut250(*path);
        WrittenByProgram(m, [&] { WriteSnapshot(m); });
    }
    AdvanceClock(m);
    if (m.sim.StepCount > 1) {
        StaticDashboard(m, f);
        m.disp.TimerEnabled = true;
    }
}

void LoadSnapshotCommand(Model& m, Frontend& f, const std::optional<std::string>& path) {
    if (!path) {
        // A cancelled dialog reads nothing; the run goes on as after a
        // cancelled save.
        SaveSnapshotCommand(m, f, std::nullopt);
        return;
    }
    m.disp.TimerEnabled = false;
    m.sim.Paused = 1;
    const std::string name = Cut250(*path);
    m.cfg.SaveFileName = name;
    const bool started = m.sim.StepCount > 1;
    ReadSnapshot(m);
    // The snapshot holds a SaveFileName of its own (the name it was saved
    // under, or nothing): messages name the file that was read.
    m.cfg.SnapshotLoaded = name;
    // The loaded run goes on exactly where it was saved.
    ResyncCycleReader(m);
    InvalidateTables(m);
    m.sim.Paused = 1;
    AdvanceClock(m);
    m.sim.Paused = 0;
    if (started) {
        StaticDashboard(m, f);
        m.disp.TimerEnabled = true;
    } else {
        m.sim.RunState = RunState::DashboardDue;
    }
    // The history goes on from the loaded point (the clock resynchronised),
    // never across the jump.
    if (f.history) f.history->Begin(m, HistoryOrigin::Snapshot);
}

void SaveConstantsCommand(Model& m, Frontend& f, const std::optional<std::string>& path) {
    if (!path) return;
    m.cfg.SaveFileName = Cut250(*path);
    WrittenByProgram(m, [&] { WriteConstants(m); });
    if (m.sim.StepCount > 0) StaticDashboard(m, f);
}

void LoadConstantsCommand(Model& m, Frontend& f, const std::optional<std::string>& path) {
    if (!path) return;
    m.cfg.ConstantsFileName = Cut250(*path);
    m.cfg.ConstantsChanged = 0;
    InvalidateTables(m);
    m.cfg.SnapshotLoaded.clear();  // the settings come from this file now
    ReadConstants(m);
    if (m.sim.StepCount > 0) StaticDashboard(m, f);
    // The file sets the time and distance too: during a run, a new history
    // from the loaded point.
    if (f.history && m.sim.StepCount > 0) f.history->Begin(m, HistoryOrigin::Constants);
}

void LoadMapCommand(Model& m, Frontend& f, const std::optional<std::string>& path) {
    if (!path) return;
    m.cfg.Mussfil = Cut250(*path);
    // A picture that cannot be read leaves the map empty; the name stays.
    m.disp.MapPicture = Picture{};
    m.disp.MapPicture = LoadPictureFor(m, m.cfg.Mussfil, false);
    if (m.sim.StepCount > 1 && f.canvas) PaintMapRedraw(m, *f.canvas);
}

void KeyPress(Model& m, char c) {
    m.sim.KeyCommand = c;
}

void MouseMove(Model& m, int x, int y) {
    m.sim.MouseX = x;
    m.sim.MouseY = y;
}

bool RealTimeFrames(const Model& m) {
    return m.sim.TimeMode != TimeMode::Fixed &&
           (m.sim.TimeMode == TimeMode::RealTime || m.sim.CycleDt < 0);
}

}  // namespace kravelo
