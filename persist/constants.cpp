// The constants file: 58 lines, one value per line, the meaning of a line
// fixed by its position. Reading also derives the full paths of the file
// names and takes the "Const" sections of the vehicle and engine tables.
#include "persist/constants.h"

#include <string_view>

#include "formats/errors.h"
#include "formats/file_write.h"
#include "formats/line_file.h"
#include "formats/numbers.h"
#include "formats/paths.h"
#include "persist/files.h"

namespace kravelo {

namespace {

// ------------------------------------------------------------------ reading

// The value of a letter line: its first character, blank when the line is empty.
char RawLetter(const std::string& line) {
    return line.empty() ? ' ' : line[0];
}
char UpperLetter(const std::string& line) {
    return UpCase(RawLetter(line));
}

// A number line whose rule keeps the previous value when it is not a number.
void NumberOrKeep(const std::string& line, double& setting) {
    double v;
    if (ParseNumber(line, v)) setting = v;
}

// Initial values with a minimum: below 0.01 (strictly) becomes 0.01.
double AtLeastOneHundredth(double v) {
    return v < 0.01 ? 0.01 : v;
}

// Flag line: the first four characters set that many flags and the length;
// the flags beyond it keep their characters. Then the flags are normalised.
void ReadSaveFlags(const std::string& line, Settings& c) {
    std::size_t n = line.size() < 4 ? line.size() : 4;
    for (std::size_t i = 0; i < n; ++i) c.SaveFlags[i] = line[i];
    c.SaveFlagsLen = static_cast<int>(n);
    c.SaveFlags[0] = '0';
    for (int i = 1; i <= 2; ++i)
        if (c.SaveFlags[i] != '0' && c.SaveFlags[i] != '1') c.SaveFlags[i] = '1';
    c.SaveFlags[3] = '0';
}

// Lines 1 to 58 in order, each with its rule.
void ReadSettingLines(Model& m, LineFile& f) {
    Settings& c = m.cfg;
    SimState& s = m.sim;

    // Files (lines 1 to 15).
    for (std::string* name : {&c.Ttidd, &c.Tkarta, &c.CarFolder, &c.SpareFile1, &c.Tforb,
                              &c.SpareFile2, &c.Tford, &c.Tvx, &c.SpareFile3, &c.Mussfil,
                              &c.SpareFile4, &c.SpareFile5, &c.Tresultat, &c.Tresultatp, &c.Myname})
        *name = f.Next();

    // Car constants (lines 16 to 34).
    c.MaxDemandCurrent = NumberOrZero(f.Next());
    std::string line17 = f.Next();  // always consumed
    if (c.ConstantsLoadedMark != "K") c.AltMaxDemandCurrent = NumberOrZero(line17);
    for (double* v : {&c.VehicleMass, &c.CarSpare4, &c.CarSpare5, &c.FuelTankVolume, &c.CarSpare7,
                      &c.CarSpare8, &c.MaxBrakeForce, &c.AuxPower, &c.CarSpare11, &c.AirDragArea,
                      &c.CarSpare13, &c.CarSpare14})
        *v = NumberOrZero(f.Next());
    f.Next();  // lines 30 and 31 are not used
    f.Next();
    NumberOrKeep(f.Next(), c.FuelHeatingValue);
    NumberOrKeep(f.Next(), c.FuelDensity);
    NumberOrKeep(f.Next(), c.MaxEngineRpm);

    // Program constants (lines 35 to 44).
    c.EndTime = NumberOrZero(f.Next());
    c.EndDistance = NumberOrZero(f.Next());
    s.CycleType = UpperLetter(f.Next()) == 'T' ? CycleType::Time : CycleType::Distance;
    std::string line38 = f.Next();
    if (!ParseNumber(line38, c.ProgramSpare4)) {
        char first = UpperLetter(line38);
        c.ProgramSpare4 = first == 'C' ? 0.549 : first == 'V' ? 1.2 : 1.0;
    }
    ReadSaveFlags(f.Next(), c);
    c.ProgramSpare6 = NumberOrZero(f.Next());
    c.ProgramSpare7 = RawLetter(f.Next());
    c.StopOnEmptyTank = RawLetter(f.Next());
    c.RoadCurvesOn = RawLetter(f.Next());
    c.ProgramSpare10 = RawLetter(f.Next());

    // Initial values of a run (lines 45 to 54). Line 50 gives the percentage
    // of the tank already used.
    s.SimTime = AtLeastOneHundredth(NumberOrZero(f.Next()));
    s.CycleTime = NumberOrZero(f.Next());
    s.TotalDistance = AtLeastOneHundredth(NumberOrZero(f.Next()));
    s.MapDistance = NumberOrZero(f.Next());
    s.SpareStartValue = AtLeastOneHundredth(NumberOrZero(f.Next()));
    double used = NumberOrZero(f.Next());
    s.FuelLeft = (100 - used) * c.FuelTankVolume / 100;
    s.Speed = AtLeastOneHundredth(NumberOrZero(f.Next()));
    c.SpareStartValue8 = NumberOrZero(f.Next());
    c.SpareStartValue9 = NumberOrZero(f.Next());
    c.SpareStartValue10 = NumberOrZero(f.Next());

    // Modes (lines 55 to 58).
    s.DriveMode = static_cast<DriveMode>(UpperLetter(f.Next()));
    s.TimeMode = static_cast<TimeMode>(UpperLetter(f.Next()));
    s.Dt = NumberOrZero(f.Next());
    s.GearMode = UpperLetter(f.Next()) == 'A' ? kGearAutomatic : kGearManual;
}

// --------------------------------------------------------------- paths

void DerivePaths(Settings& c) {
    std::string* tableNames[] = {&c.SpareFile1, &c.Tforb,   &c.SpareFile2, &c.Tford,     &c.Tvx,
                                 &c.SpareFile3, &c.Mussfil, &c.SpareFile4, &c.SpareFile5};
    // Into the car folder, as it stands before it is made absolute.
    for (std::string* name : tableNames) *name = Cut250(c.CarFolder + '\\' + BaseName(*name));

    std::string* names[] = {&c.ConstantsFileName, &c.Ttidd, &c.Tkarta, &c.CarFolder};
    auto makeAbsolute = [&c](std::string& name) {
        if (!IsAbsolute(name)) name = Cut250(c.StartFolder + '\\' + name);
    };
    for (std::string* name : names) makeAbsolute(*name);
    for (std::string* name : tableNames) makeAbsolute(*name);
    makeAbsolute(c.Tresultat);
    makeAbsolute(c.Tresultatp);
}

// Reads lines up to and including a line that is exactly "Const". False when
// the file ends first.
bool FindConstSection(LineFile& f) {
    std::string line;
    while (f.ReadLine(line))
        if (line == "Const") return true;
    return false;
}

// True when the value, rounded to the nearest integer (ties to even), is -1.
bool RoundsToMinusOne(double v) {
    return RoundEven(v) == -1.0;
}

void ReadVehicleConst(Model& m) {
    Settings& c = m.cfg;
    LineFile f(m.svc.Dir, FileSetting(c, c.Tford, "Tford"));
    if (!FindConstSection(f)) return;
    f.Next();
    c.RefMass = NumberOrZero(f.Next());
    if (RoundsToMinusOne(c.VehicleMass)) c.VehicleMass = c.RefMass;
    f.Next();
    double dragArea = NumberOrZero(f.Next());
    if (RoundsToMinusOne(c.AirDragArea)) c.AirDragArea = dragArea;
    c.RefAirDragArea = dragArea;
}

void ReadEngineConst(Model& m) {
    LineFile f(m.svc.Dir, FileSetting(m.cfg, m.cfg.Tforb, "Tforb"));
    if (!FindConstSection(f)) return;
    f.Next();
    m.cfg.ThrottleStepInterval = NumberOrZero(f.Next());
}

// ------------------------------------------------------------------ writing

class ConstantsWriter {
  public:
    // The file is created at once, before any line is made; a relative name
    // in the start folder.
    ConstantsWriter(const std::string& name, const Folder& folder)
        : file_(folder.Resolve(NativePath(name)), NativePath(name)) {}
    ConstantsWriter(const ConstantsWriter&) = delete;
    ConstantsWriter& operator=(const ConstantsWriter&) = delete;

    void Line(std::string_view text) {
        text_.append(text);
        text_ += "\r\n";
    }
    void Letter(char c) { Line(std::string_view(&c, 1)); }
    void Number(double v) { Line(FormatConstNumber(v)); }

    void Close() {
        file_.Write(text_);
        file_.Close();
    }

  private:
    FileWriter file_;
    std::string text_;
};

}  // namespace

void ReadConstants(Model& m, const std::string* bytes) {
    if (bytes) {
        LineFile f(m.cfg.ConstantsFileName, *bytes);
        if (m.cfg.ConstantsChanged == 0) ReadSettingLines(m, f);
    } else {
        // The file must exist even when nothing is read from it.
        LineFile f(m.svc.Dir, m.cfg.ConstantsFileName);
        if (m.cfg.ConstantsChanged == 0) ReadSettingLines(m, f);
    }
    DerivePaths(m.cfg);
    m.cfg.RefAirDragArea = m.cfg.AirDragArea;
    ReadVehicleConst(m);
    ReadEngineConst(m);
}

void WriteConstants(Model& m) {
    const Settings& c = m.cfg;
    const SimState& s = m.sim;
    ConstantsWriter w(c.SaveFileName, m.svc.Dir);

    for (const std::string* name :
         {&c.Ttidd, &c.Tkarta, &c.CarFolder, &c.SpareFile1, &c.Tforb, &c.SpareFile2, &c.Tford,
          &c.Tvx, &c.SpareFile3, &c.Mussfil, &c.SpareFile4, &c.SpareFile5, &c.Tresultat,
          &c.Tresultatp, &c.Myname})
        w.Line(*name);

    for (double v : {c.MaxDemandCurrent, c.AltMaxDemandCurrent, c.VehicleMass, c.CarSpare4,
                     c.CarSpare5, c.FuelTankVolume, c.CarSpare7, c.CarSpare8, c.MaxBrakeForce,
                     c.AuxPower, c.CarSpare11, c.AirDragArea, c.CarSpare13, c.CarSpare14})
        w.Number(v);
    w.Line("");
    w.Line("");
    w.Number(c.FuelHeatingValue);
    w.Number(c.FuelDensity);
    w.Number(c.MaxEngineRpm);

    w.Number(c.EndTime);
    w.Number(c.EndDistance);
    w.Letter(Code(s.CycleType));
    w.Number(c.ProgramSpare4);
    int flagsLen = c.SaveFlagsLen < 0 ? 0 : c.SaveFlagsLen > 4 ? 4 : c.SaveFlagsLen;
    w.Line(std::string_view(c.SaveFlags.data(), static_cast<std::size_t>(flagsLen)));
    w.Number(c.ProgramSpare6);
    w.Letter(c.ProgramSpare7);
    w.Letter(c.StopOnEmptyTank);
    w.Letter(c.RoadCurvesOn);
    w.Letter(c.ProgramSpare10);

    // The initial values of a run are not written: a file read back starts a
    // run from scratch.
    for (int i = 45; i <= 51; ++i) w.Line("");
    w.Number(c.SpareStartValue8);
    w.Number(c.SpareStartValue9);
    w.Number(c.SpareStartValue10);

    w.Letter(Code(s.DriveMode));
    w.Letter(Code(s.TimeMode));
    w.Number(s.Dt);
    w.Letter(s.GearMode == kGearAutomatic ? 'A' : 'M');
    w.Close();
}

int ConstantsLineOf(std::string_view name) {
    if (name.empty()) return 0;
    for (int i = 0; i < kConstantsLineCount; ++i) {
        const std::string_view n = kConstantsLines[i].name;
        if (n.size() != name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < n.size() && same; ++k) same = UpCase(n[k]) == UpCase(name[k]);
        if (same) return i + 1;
    }
    return 0;
}

std::vector<std::string> ConstantsFileLines(std::string_view bytes) {
    LineFile f("CONS.VAL", bytes);
    std::vector<std::string> lines;
    lines.reserve(kConstantsLineCount);
    for (int i = 0; i < kConstantsLineCount; ++i) lines.push_back(f.Next());
    return lines;
}

std::string ConstantsFileBytes(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

std::string CarModelNameOf(const std::string& carFolder) {
    return Cut250(BaseName(carFolder));
}

}  // namespace kravelo
