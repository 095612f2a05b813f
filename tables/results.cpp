// The result file and the complementary result file: two header lines, then
// one line of fifteen fixed-width fields per recorded step, CR LF line ends.
//
// Rows are formatted straight into a write buffer of the file. In the window
// every row is handed to the operating system at once; otherwise the buffer
// is written out when it fills, when the file is flushed or closed, and when
// the file object goes away, so that no exit path loses a row.
#include "tables/results.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "sim/common.h"
#include "sim/errors.h"
#include "tables/results_format.h"

namespace kravelo {

namespace {

const char* const kCannotCreate = "filen kan inte skapas";
const char* const kCannotWrite = "kan inte skriva till filen";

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

// The longest field: a blank and the longest fixed-point text.
constexpr std::size_t kMaxField = kMaxFixedText + 1;
constexpr int kFields = 15;
constexpr std::size_t kMaxRow = kFields * kMaxField + 2;
constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

// An open result file with its write buffer.
struct ResultFile {
    ResultFile(std::FILE* f, std::string n) : file(f), name(std::move(n)) {}
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // Whatever is still buffered is written out; errors cannot be reported here.
    ~ResultFile() {
        if (!file) return;
        if (used > 0) std::fwrite(buf.get(), 1, used, file);
        std::fclose(file);
    }

    // Room for one more row, writing the buffer out first when needed.
    char* RowSpace() {
        if (kBufferSize - used < kMaxRow) Flush();
        return buf.get() + used;
    }
    void Commit(const char* rowEnd) { used = static_cast<std::size_t>(rowEnd - buf.get()); }

    void Append(std::string_view text) {
        char* p = RowSpace();
        std::memcpy(p, text.data(), text.size());
        Commit(p + text.size());
    }

    // Hands every buffered byte to the operating system.
    void Flush() {
        const std::size_t n = used;
        used = 0;  // after an error the buffered rows are lost, not written twice
        if ((n > 0 && std::fwrite(buf.get(), 1, n, file) != n) || std::fflush(file) != 0)
            throw IoError(name, kCannotWrite);
    }

    // Flushes and closes; the object holds no file afterwards.
    void Close() {
        std::FILE* f = file;
        file = nullptr;
        const std::size_t n = used;
        used = 0;
        bool ok = n == 0 || std::fwrite(buf.get(), 1, n, f) == n;
        ok = (std::fclose(f) == 0) && ok;
        if (!ok) throw IoError(name, kCannotWrite);
    }

    std::FILE* file;
    std::string name;

  private:
    std::unique_ptr<char[]> buf{new char[kBufferSize]};
    std::size_t used = 0;
};

namespace {

// One field: a blank, then the value right-aligned in 10 characters with the
// given number of decimals (as printf's "%10.*f"), wider when needed.
inline char* PutField(char* p, double value, int decimals) {
    char text[kMaxFixedText];
    const std::size_t n = static_cast<std::size_t>(FixedText(text, value, decimals) - text);
    *p++ = ' ';
    if (n < 10) {
        std::memset(p, ' ', 10 - n);
        p += 10 - n;
    }
    std::memcpy(p, text, n);
    return p + n;
}

inline char* PutLineEnd(char* p) {
    p[0] = '\r';
    p[1] = '\n';
    return p + 2;
}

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
void CreateResultFile(std::shared_ptr<ResultFile>& slot, char& state, const std::string& name,
                      std::string_view heading) {
    // A file still open from before goes first, so that none of its rows lands
    // in the new file.
    CloseSlot(slot);
    std::FILE* f = std::fopen(NativePath(name).c_str(), "wb");
    if (!f) throw IoError(name, kCannotCreate);
    auto rf = std::make_shared<ResultFile>(f, name);
    rf->Append(heading);
    rf->Append("\r\n");
    rf->Append(kDashes);
    rf->Append("\r\n");
    rf->Flush();
    slot = std::move(rf);
    state = 'K';
}

// The row is in the buffer: in the window it reaches the operating system now.
inline void RowDone(Model& m, ResultFile& f, char* rowEnd) {
    f.Commit(rowEnd);
    if (m.rec.FlushEveryRow) f.Flush();
}

}  // namespace

void OpenResultFiles(Model& m) {
    RecordingState& r = m.rec;
    if (m.cfg.SaveFlags[0] == '1' && r.ResultState == '-')
        CreateResultFile(r.Result, r.ResultState, m.cfg.Tresultat, kResultHeading);
    if (m.cfg.SaveFlags[1] == '1' && r.ResultStateP == '-')
        CreateResultFile(r.ResultP, r.ResultStateP, m.cfg.Tresultatp, kResultPHeading);
}

void WriteResultRow(Model& m) {
    RecordingState& r = m.rec;
    if (r.ResultState != 'K' || !r.Result) return;  // a state 'K' without a file writes nothing
    const SimState& s = m.sim;
    const HeldValues& h = m.held;
    const double energy = r.ResultEnergy + s.EngineCurrent * s.NominalVoltage * s.Dt;

    ResultFile& f = *r.Result;
    char* p = f.RowSpace();
    p = PutField(p, s.EngineRpm, 0);
    p = PutField(p, s.EngineTorque, 0);
    p = PutField(p, s.NominalVoltage, 0);
    p = PutField(p, s.EnginePower * 0.001, 0);
    p = PutField(p, energy, 1);
    p = PutField(p, Quotient(s.Speed - s.PrevSpeed, s.Dt), 2);
    p = PutField(p, s.BrakeForce, 0);
    p = PutField(p, h.HeldIaba, 0);
    p = PutField(p, s.NominalVoltage * h.HeldIla / 1000, 1);
    p = PutField(p, s.EngineEfficiency, 2);
    p = PutField(p, s.TargetSpeed - s.Speed, 1);
    p = PutField(p, s.Speed, 1);
    p = PutField(p, s.TargetSpeed, 1);
    p = PutField(p, s.TotalDistance, 0);
    p = PutField(p, s.SimTime, 2);
    RowDone(m, f, PutLineEnd(p));

    // The energy sum grows with the rows that are written, and only then.
    r.ResultEnergy = energy;
}

void WriteResultRowP(Model& m) {
    RecordingState& r = m.rec;
    if (r.ResultStateP != 'K' || !r.ResultP) return;
    const SimState& s = m.sim;
    const HeldValues& h = m.held;
    // Brake power of the step in kW: brake force times the distance this
    // step's distance stage added, per second.
    const double stepDistance = (s.PrevSpeed + s.Speed) * s.Dt / 2.0;

    ResultFile& f = *r.ResultP;
    char* p = f.RowSpace();
    p = PutField(p, h.HeldMel * 0.001 * s.GearStageRpm * 2 * 3.14 / 60, 1);
    p = PutField(p, s.GearStageRpm, 0);
    p = PutField(p, h.HeldMel, 1);
    p = PutField(p, s.NominalVoltage * 0.001 * h.HeldIla, 0);
    p = PutField(p, Quotient(s.BrakeForce * 0.001 * stepDistance, s.Dt), 1);
    p = PutField(p, h.HeldPregCurrent * 0.001 * s.NominalVoltage, 1);
    p = PutField(p, s.EnginePower * 0.001, 1);
    p = PutField(p, s.EngineRpm, 0);
    p = PutField(p, s.EngineTorque, 1);
    p = PutField(p, h.HeldIla, 1);
    p = PutField(p, s.CoTotal, 0);
    p = PutField(p, s.NoxTotal, 0);
    p = PutField(p, s.HcTotal, 0);
    p = PutField(p, s.TargetSpeed - s.Speed, 1);
    p = PutField(p, s.SimTime, 1);
    RowDone(m, f, PutLineEnd(p));
}

void CloseResultFile(Model& m) {
    if (m.rec.ResultState == 'K') m.rec.ResultState = '-';
    CloseSlot(m.rec.Result);
}

void CloseResultFileP(Model& m) {
    if (m.rec.ResultStateP == 'K') m.rec.ResultStateP = '-';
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
