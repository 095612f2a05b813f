// libFuzzer target for the constants file. The input is the constants file,
// optionally followed by the vehicle table and then the engine table, each
// after a line "#fil" (tables not given hold a plain "Const" section). The
// tables are placed in the car folder that line 3 names, under the names of
// lines 7 and 5, when those are plain names.
//
// Reading fails with nothing but an IoError that names a file, in UTF-8.
// What was read
// is written (as "Spara konstanter som" does) and read back (as "Hämta" ->
// "Konstanter" does, into the same model), and then, setting by setting:
// - every number holds the number written, which is the value read rounded
//   to 15 significant digits, and so is finite; a mass or drag area that
//   stands for -1 takes the vehicle table's value again;
// - letters, flags, modes, the file names and the user's name are unchanged;
// - the initial values of a run are those of a fresh run with a full tank;
// - line 17 is not taken again, and the tables' values are unchanged.
// Writing the model read back gives the same bytes as the first writing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "formats/errors.h"
#include "formats/line_file.h"
#include "formats/numbers.h"
#include "formats/paths.h"
#include "fuzz_support.h"
#include "persist/constants.h"
#include "persist/files.h"
#include "sim/defaults.h"

using namespace kravelo;
using namespace kravelo::fuzz;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSeparator = "\n#fil\n";
constexpr std::string_view kVehicleTable = "Const\r\nReferensmassa\r\n1250\r\nCd A\r\n0.65\r\n";
constexpr std::string_view kEngineTable = "Const\r\nStegintervall\r\n0.2\r\n";

// A name that can be made as a file or folder in the start folder as it stands.
bool PlainName(const std::string& s) {
    if (s.empty() || s == "." || s == "..") return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-' || c == ' '))
            return false;
    return true;
}

// The value that a number line written for `v` reads back as.
double Written(double v) {
    return std::strtod(FormatConstNumber(v).c_str(), nullptr);
}

class Compare {
  public:
    void Same(const char* name, double got, double expected) {
        Check(SameBits(got, expected),
              std::string(name) + " reads back as " + Show(got) + ", not " + Show(expected));
    }
    void Same(const char* name, const std::string& got, const std::string& expected) {
        Check(got == expected,
              std::string(name) + " reads back as \"" + got + "\", not \"" + expected + "\"");
    }
    void SameCode(const char* name, long long got, long long expected) {
        Check(got == expected, std::string(name) + " reads back as " + std::to_string(got) +
                                   ", not " + std::to_string(expected));
    }
    // A number line: the number written, which must be finite.
    void Number(const char* name, double got, double before) {
        const double expected = Written(before);
        Check(std::isfinite(expected), std::string(name) + " " + Show(before) +
                                           " is written as \"" + FormatConstNumber(before) +
                                           "\", which is no number");
        Same(name, got, expected);
    }
    // The mass and the drag area: -1 in the file takes the vehicle table's value.
    void TableOrNumber(const char* name, double got, double before, double tableValue) {
        const double expected = Written(before);
        if (RoundEven(expected) == -1.0 && SameBits(got, tableValue)) return;
        Number(name, got, before);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fs::path start = WorkFolder("constants").path() / "start";
    fs::remove_all(start);
    fs::create_directories(start);
    const std::string cons = (start / "CONS.VAL").string();
    WriteFile(cons, Part(input, kSeparator, 0));

    // The name lines as the reader takes them. Names that leave the start
    // folder are not tried: the fuzzer must not read the machine's files.
    std::vector<std::string> names;
    {
        LineFile f(kravelo::Folder{}, cons);
        for (int i = 0; i < 15; ++i) names.push_back(f.Next());
    }
    for (const std::string& n : names)
        if (n.find("..") != std::string::npos || IsAbsolute(n)) return 0;
    if (PlainName(names[2])) {
        const fs::path car = start / names[2];
        fs::create_directories(car);
        bool given;
        std::string_view vehicle = Part(input, kSeparator, 1, &given);
        if (!given) vehicle = kVehicleTable;
        std::string_view engine = Part(input, kSeparator, 2, &given);
        if (!given) engine = kEngineTable;
        const std::string engineName = BaseName(names[4]), vehicleName = BaseName(names[6]);
        if (PlainName(engineName)) WriteFile((car / engineName).string(), engine);
        if (PlainName(vehicleName)) WriteFile((car / vehicleName).string(), vehicle);
    }

    Model m;
    m.cfg.StartFolder = start.string();
    InitDefaults(m);
    AttachFiles(m);
    m.cfg.ConstantsFileName = cons;
    try {
        ReadConstants(m);
    } catch (const IoError& e) {
        Check(!e.file().empty() && IsUtf8(e.what()),
              std::string("an unclear message: ") + e.what());
        return 0;
    }
    m.cfg.ConstantsLoadedMark = "K";
    m.cfg.SaveFileName = (start / "UT.VAL").string();
    WriteConstants(m);
    const std::string written = ReadFile(m.cfg.SaveFileName);

    Model back = m;
    back.cfg.ConstantsFileName = m.cfg.SaveFileName;
    try {
        ReadConstants(back);
    } catch (const IoError& e) {
        Fail(std::string("the file written does not read back: ") + e.what());
    }

    const Settings& a = m.cfg;
    const Settings& b = back.cfg;
    const SimState& s = back.sim;
    Compare c;
    const std::string* namesBefore[] = {&a.Ttidd,      &a.Tkarta,     &a.CarFolder,  &a.SpareFile1,
                                        &a.Tforb,      &a.SpareFile2, &a.Tford,      &a.Tvx,
                                        &a.SpareFile3, &a.Mussfil,    &a.SpareFile4, &a.SpareFile5,
                                        &a.Tresultat,  &a.Tresultatp, &a.Myname};
    const std::string* namesBack[] = {&b.Ttidd,      &b.Tkarta,     &b.CarFolder,  &b.SpareFile1,
                                      &b.Tforb,      &b.SpareFile2, &b.Tford,      &b.Tvx,
                                      &b.SpareFile3, &b.Mussfil,    &b.SpareFile4, &b.SpareFile5,
                                      &b.Tresultat,  &b.Tresultatp, &b.Myname};
    for (int i = 0; i < 15; ++i)
        c.Same(("name line " + std::to_string(i + 1)).c_str(), *namesBack[i], *namesBefore[i]);

    c.Number("MaxDemandCurrent", b.MaxDemandCurrent, a.MaxDemandCurrent);
    c.Same("AltMaxDemandCurrent", b.AltMaxDemandCurrent, a.AltMaxDemandCurrent);
    c.TableOrNumber("VehicleMass", b.VehicleMass, a.VehicleMass, b.RefMass);
    c.Number("CarSpare4", b.CarSpare4, a.CarSpare4);
    c.Number("CarSpare5", b.CarSpare5, a.CarSpare5);
    c.Number("FuelTankVolume", b.FuelTankVolume, a.FuelTankVolume);
    c.Number("CarSpare7", b.CarSpare7, a.CarSpare7);
    c.Number("CarSpare8", b.CarSpare8, a.CarSpare8);
    c.Number("MaxBrakeForce", b.MaxBrakeForce, a.MaxBrakeForce);
    c.Number("AuxPower", b.AuxPower, a.AuxPower);
    c.Number("CarSpare11", b.CarSpare11, a.CarSpare11);
    c.TableOrNumber("AirDragArea", b.AirDragArea, a.AirDragArea, b.RefAirDragArea);
    c.Number("CarSpare13", b.CarSpare13, a.CarSpare13);
    c.Number("CarSpare14", b.CarSpare14, a.CarSpare14);
    c.Number("FuelHeatingValue", b.FuelHeatingValue, a.FuelHeatingValue);
    c.Number("FuelDensity", b.FuelDensity, a.FuelDensity);
    c.Number("MaxEngineRpm", b.MaxEngineRpm, a.MaxEngineRpm);
    c.Number("EndTime", b.EndTime, a.EndTime);
    c.Number("EndDistance", b.EndDistance, a.EndDistance);
    c.SameCode("CycleType", Code(s.CycleType), Code(m.sim.CycleType));
    c.Number("ProgramSpare4", b.ProgramSpare4, a.ProgramSpare4);
    c.Same("SaveFlags", std::string(b.SaveFlags.data(), 4) + "/" + std::to_string(b.SaveFlagsLen),
           std::string(a.SaveFlags.data(), 4) + "/" + std::to_string(a.SaveFlagsLen));
    c.Number("ProgramSpare6", b.ProgramSpare6, a.ProgramSpare6);
    c.SameCode("ProgramSpare7", b.ProgramSpare7, a.ProgramSpare7);
    c.SameCode("StopOnEmptyTank", b.StopOnEmptyTank, a.StopOnEmptyTank);
    c.SameCode("RoadCurvesOn", b.RoadCurvesOn, a.RoadCurvesOn);
    c.SameCode("ProgramSpare10", b.ProgramSpare10, a.ProgramSpare10);
    // Not written: a fresh run with a full tank.
    c.Same("SimTime", s.SimTime, 0.01);
    c.Same("CycleTime", s.CycleTime, 0.0);
    c.Same("TotalDistance", s.TotalDistance, 0.01);
    c.Same("MapDistance", s.MapDistance, 0.0);
    c.Same("SpareStartValue", s.SpareStartValue, 0.01);
    c.Same("FuelLeft", s.FuelLeft, (100 - 0.0) * b.FuelTankVolume / 100);
    c.Same("Speed", s.Speed, 0.01);
    c.Number("SpareStartValue8", b.SpareStartValue8, a.SpareStartValue8);
    c.Number("SpareStartValue9", b.SpareStartValue9, a.SpareStartValue9);
    c.Number("SpareStartValue10", b.SpareStartValue10, a.SpareStartValue10);
    c.SameCode("DriveMode", Code(s.DriveMode), Code(m.sim.DriveMode));
    c.SameCode("TimeMode", Code(s.TimeMode), Code(m.sim.TimeMode));
    c.Number("Dt", s.Dt, m.sim.Dt);
    c.SameCode("GearMode", s.GearMode, m.sim.GearMode);
    // The tables are the same files: their values stay, but for the drag
    // area of a vehicle table without "Const", which is the line's value.
    c.Same("RefMass", b.RefMass, a.RefMass);
    if (!SameBits(b.RefAirDragArea, b.AirDragArea))
        c.Same("RefAirDragArea", b.RefAirDragArea, a.RefAirDragArea);
    c.Same("ThrottleStepInterval", b.ThrottleStepInterval, a.ThrottleStepInterval);

    back.cfg.SaveFileName = (start / "UT2.VAL").string();
    WriteConstants(back);
    const std::string again = ReadFile(back.cfg.SaveFileName);
    Check(again == written,
          "the file read back writes other bytes, " + FirstDifference(written, again));
    return 0;
}
