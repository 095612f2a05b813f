// The result file and the complementary result file: two header lines, then
// one line of fifteen fixed-width fields per recorded step, CR LF line ends
// (written through formats/result_file.h). In the window every row is handed
// to the operating system at once; otherwise when the buffer fills, when the
// file is flushed or closed, and when the file object goes away.
#include "persist/results.h"

#include <cmath>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "formats/cp1252.h"
#include "formats/errors.h"
#include "formats/result_file.h"
#include "persist/files.h"
#include "sim/step.h"

namespace kravelo {

namespace {

constexpr std::string_view kDashes =
    "---------- ---------- ---------- ---------- "
    "---------- ---------- ---------- ---------- ---------- "
    "---------- ---------- ---------- ---------- ---------- "
    "----------";

constexpr std::string_view kResultHeading =
    "1 Varvt rpm 2 Mom  Nm  3  U  V    4  P  kW  "
    "5 Energi   6 Acc m/s2 7 Broms N  8 Iaba  A  9 Pla  kW  "
    "10 IC v.gr 11 dv m/s  12 v  m/s  13 vb  m/s 14 ltot  m  "
    "15 ttot  s";

constexpr std::string_view kResultPHeading =
    "  1 Pelm kW  2 nel rpm  3 mel Nm   4 Pgen kW  "
    "5 Pbroms br 6 Preg kW 7 Ppic kW  8 nic rpm  "
    "9 mic Nm   10 Ila  A 11 CO g   "
    " 12 NOx g   13 HC g    14 vb-v m/s 15 ttot  s";

// A quotient whose divisor is 0 counts as 0, so that no row shows inf or nan.
inline double Quotient(double numerator, double divisor) {
    return divisor == 0 ? 0.0 : numerator / divisor;
}

void CloseSlot(std::shared_ptr<ResultFile>& slot) {
    if (!slot) return;
    std::shared_ptr<ResultFile> f = std::move(slot);
    slot.reset();
    f->Close();
}

// Creates (replacing) the file and writes its two header lines.
void CreateResultFile(std::shared_ptr<ResultFile>& slot, ResultState& state,
                      const std::string& name, std::string_view heading, const Folder& folder) {
    // A file still open from before goes first, so that none of its rows lands
    // in the new file.
    CloseSlot(slot);
    auto rf = std::make_shared<ResultFile>(name, folder);
    rf->Line(heading);
    rf->Line(kDashes);
    rf->Flush();
    slot = std::move(rf);
    state = ResultState::Recording;
}

// One field of a row: its value and its number of decimals.
struct Column {
    double value;
    int decimals;
};

// Writes a row of fifteen fields; in the window it reaches the operating
// system at once. A field that is no finite number stops the run before the
// row is written: no infinity or NaN ever stands in a result file.
template <std::size_t N>
void WriteRow(Model& m, ResultFile& f, const Column (&row)[N], const char* setting) {
    for (std::size_t i = 0; i < N; ++i)
        if (!std::isfinite(row[i].value))
            throw NumberError(
                "Fel i steg " + std::to_string(m.sim.StepCount) + ": kolumn " +
                std::to_string(i + 1) + " i resultatfilen \"" + DisplayBytes(f.name()) + "\" (" +
                setting + ") blir inget ändligt tal (oändligt eller NaN). Värdena kommer från " +
                ValueSources(m) + ".");
    for (const Column& c : row) f.Field(c.value, c.decimals);
    f.EndRow();
    if (m.rec.FlushEveryRow) f.Flush();
    // A result file that is one of the table files: the row reaches it at
    // once, and the next lookup reads the file as it now is.
    if (m.svc.Tables && m.svc.Tables->Reads(f.device(), f.inode())) {
        if (!m.rec.FlushEveryRow) f.Flush();
        NoteFileWritten(m);
    }
}

}  // namespace

void OpenResultFiles(Model& m) {
    RecordingState& r = m.rec;
    if (!r.FilesWanted) return;
    // A file created may be one that the lookups read (replaced, even if the
    // creation fails half-way): they look again.
    struct Noted {
        Model& m;
        bool created = false;
        ~Noted() {
            if (created) NoteFileWritten(m);
        }
    } noted{m};
    if (m.cfg.SaveFlags[0] == '1' && r.ResultState == ResultState::Closed) {
        noted.created = true;
        CreateResultFile(r.Result, r.ResultState, FileSetting(m.cfg, m.cfg.Tresultat, "Tresultat"),
                         kResultHeading, m.svc.Dir);
    }
    if (m.cfg.SaveFlags[1] == '1' && r.ResultStateP == ResultState::Closed) {
        noted.created = true;
        CreateResultFile(r.ResultP, r.ResultStateP,
                         FileSetting(m.cfg, m.cfg.Tresultatp, "Tresultatp"), kResultPHeading,
                         m.svc.Dir);
    }
}

void WriteResultRow(Model& m) {
    RecordingState& r = m.rec;
    if (r.ResultState != ResultState::Recording || !r.Result)
        return;  // a state 'K' without a file writes nothing
    const SimState& s = m.sim;
    const HeldValues& h = m.held;
    const double energy = r.ResultEnergy + s.EngineCurrent * s.NominalVoltage * s.Dt;

    ResultFile& f = *r.Result;
    const Column row[] = {
        {s.EngineRpm, 0},
        {s.EngineTorque, 0},
        {s.NominalVoltage, 0},
        {s.EnginePower * 0.001, 0},
        {energy, 1},
        {Quotient(s.Speed - s.PrevSpeed, s.Dt), 2},
        {s.BrakeForce, 0},
        {h.HeldIaba, 0},
        {s.NominalVoltage * h.HeldIla / 1000, 1},
        {s.EngineEfficiency, 2},
        {s.TargetSpeed - s.Speed, 1},
        {s.Speed, 1},
        {s.TargetSpeed, 1},
        {s.TotalDistance, 0},
        {s.SimTime, 2},
    };
    WriteRow(m, f, row, "Tresultat");

    // The energy sum grows with the rows that are written, and only then.
    r.ResultEnergy = energy;
}

void WriteResultRowP(Model& m) {
    RecordingState& r = m.rec;
    if (r.ResultStateP != ResultState::Recording || !r.ResultP) return;
    const SimState& s = m.sim;
    const HeldValues& h = m.held;
    // Brake power of the step in kW: brake force times the distance this
    // step's distance stage added, per second.
    const double stepDistance = StepDistance(s);

    ResultFile& f = *r.ResultP;
    const Column row[] = {
        {h.HeldMel * 0.001 * s.GearStageRpm * 2 * 3.14 / 60, 1},
        {s.GearStageRpm, 0},
        {h.HeldMel, 1},
        {s.NominalVoltage * 0.001 * h.HeldIla, 0},
        {Quotient(s.BrakeForce * 0.001 * stepDistance, s.Dt), 1},
        {h.HeldPregCurrent * 0.001 * s.NominalVoltage, 1},
        {s.EnginePower * 0.001, 1},
        {s.EngineRpm, 0},
        {s.EngineTorque, 1},
        {h.HeldIla, 1},
        {s.CoTotal, 0},
        {s.NoxTotal, 0},
        {s.HcTotal, 0},
        {s.TargetSpeed - s.Speed, 1},
        {s.SimTime, 1},
    };
    WriteRow(m, f, row, "Tresultatp");
}

void WriteStepRows(Model& m) {
    if (m.cfg.SaveFlags[0] == '1' && m.rec.ResultState == ResultState::Recording) WriteResultRow(m);
    if (m.cfg.SaveFlags[1] == '1' && m.rec.ResultStateP == ResultState::Recording)
        WriteResultRowP(m);
}

void CloseResultFile(Model& m) {
    if (m.rec.ResultState == ResultState::Recording) m.rec.ResultState = ResultState::Closed;
    CloseSlot(m.rec.Result);
}

void CloseResultFileP(Model& m) {
    if (m.rec.ResultStateP == ResultState::Recording) m.rec.ResultStateP = ResultState::Closed;
    CloseSlot(m.rec.ResultP);
}

void FlushResultFiles(Model& m) {
    // Both files are flushed even when the first one fails; its error is raised after.
    std::exception_ptr error;
    for (ResultFile* f : {m.rec.Result.get(), m.rec.ResultP.get()}) {
        if (!f) continue;
        try {
            f->Flush();
        } catch (const IoError&) {
            if (!error) error = std::current_exception();
        }
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace kravelo
