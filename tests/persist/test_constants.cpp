// The constants file: reading with its line rules, the path derivations, the
// tables' "Const" sections, writing, and the round trip between them.
//
// Fixtures in tests/data/constants: CONS.VAL (every line used, relative
// names), Car1/FORD.TAB (RefMass 1250, drag area 0.65), Car1/FORB.TAB
// (ThrottleStepInterval 0.2) and written.VAL (the bytes the writer test
// expects, worked out by hand from the values the test sets).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "formats/errors.h"
#include "formats/numbers.h"
#include "persist/constants.h"
#include "sim/defaults.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

fs::path FixtureDir() {
    return test::SourceDir() / "tests" / "data" / "constants";
}

std::vector<std::string> SplitCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0, p;
    while ((p = bytes.find("\r\n", start)) != std::string::npos) {
        lines.push_back(bytes.substr(start, p - start));
        start = p + 2;
    }
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

std::string Join(const std::vector<std::string>& lines, const std::string& eol = "\r\n") {
    std::string s;
    for (const auto& l : lines) s += l + eol;
    return s;
}

// Every setting that the constants file reaches, as text, for comparing two
// models value by value (reals with 17 digits).
std::map<std::string, std::string> SettingsOf(const Model& m) {
    std::map<std::string, std::string> r;
    auto num = [&r](const char* name, double v) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        r[name] = buf;
    };
    auto chr = [&r](const char* name, char c) { r[name] = std::to_string(int(c)); };
    const Settings& c = m.cfg;
    const SimState& s = m.sim;
    r["Ttidd"] = c.Ttidd, r["Tkarta"] = c.Tkarta, r["CarFolder"] = c.CarFolder;
    r["SpareFile1"] = c.SpareFile1, r["Tforb"] = c.Tforb, r["SpareFile2"] = c.SpareFile2;
    r["Tford"] = c.Tford, r["Tvx"] = c.Tvx, r["SpareFile3"] = c.SpareFile3;
    r["Mussfil"] = c.Mussfil, r["SpareFile4"] = c.SpareFile4, r["SpareFile5"] = c.SpareFile5;
    r["Tresultat"] = c.Tresultat, r["Tresultatp"] = c.Tresultatp, r["Myname"] = c.Myname;
    num("MaxDemandCurrent", c.MaxDemandCurrent), num("AltMaxDemandCurrent", c.AltMaxDemandCurrent);
    num("VehicleMass", c.VehicleMass), num("CarSpare4", c.CarSpare4);
    num("CarSpare5", c.CarSpare5), num("FuelTankVolume", c.FuelTankVolume);
    num("CarSpare7", c.CarSpare7), num("CarSpare8", c.CarSpare8);
    num("MaxBrakeForce", c.MaxBrakeForce), num("AuxPower", c.AuxPower);
    num("CarSpare11", c.CarSpare11), num("AirDragArea", c.AirDragArea);
    num("CarSpare13", c.CarSpare13), num("CarSpare14", c.CarSpare14);
    num("FuelHeatingValue", c.FuelHeatingValue), num("FuelDensity", c.FuelDensity);
    num("MaxEngineRpm", c.MaxEngineRpm), num("EndTime", c.EndTime);
    num("EndDistance", c.EndDistance), chr("CycleType", Code(s.CycleType));
    num("ProgramSpare4", c.ProgramSpare4);
    r["SaveFlags"] = std::string(c.SaveFlags.data(), 4) + "/" + std::to_string(c.SaveFlagsLen);
    num("ProgramSpare6", c.ProgramSpare6), chr("ProgramSpare7", c.ProgramSpare7);
    chr("StopOnEmptyTank", c.StopOnEmptyTank), chr("RoadCurvesOn", c.RoadCurvesOn);
    chr("ProgramSpare10", c.ProgramSpare10);
    num("SimTime", s.SimTime), num("CycleTime", s.CycleTime);
    num("TotalDistance", s.TotalDistance), num("MapDistance", s.MapDistance);
    num("SpareStartValue", s.SpareStartValue), num("FuelLeft", s.FuelLeft);
    num("Speed", s.Speed), num("SpareStartValue8", c.SpareStartValue8);
    num("SpareStartValue9", c.SpareStartValue9), num("SpareStartValue10", c.SpareStartValue10);
    chr("DriveMode", Code(s.DriveMode)), chr("TimeMode", Code(s.TimeMode)), num("Dt", s.Dt);
    r["GearMode"] = std::to_string(s.GearMode);
    num("RefMass", c.RefMass), num("RefAirDragArea", c.RefAirDragArea);
    num("ThrottleStepInterval", c.ThrottleStepInterval);
    r["ConstantsFileName"] = c.ConstantsFileName;
    return r;
}

// Runs code with the current folder set to `dir`.
class InFolder {
  public:
    explicit InFolder(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(old_); }

  private:
    fs::path old_;
};

// A start folder (a fresh TempDir, in its native form) holding the car folder
// Car1, with the defaults applied as at start-up.
class ConstantsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy(FixtureDir() / "Car1", dir.path() / "Car1", fs::copy_options::recursive);
        m.cfg.StartFolder = dir.path().string();
        InitDefaults(m);
        m.cfg.ConstantsFileName = dir.file("CONS.VAL");
    }

    // StartFolder + '\' + tail, as the reader derives full names.
    std::string S(const std::string& tail) const { return m.cfg.StartFolder + "\\" + tail; }

    // The fixture's 58 lines with some lines (numbered from 1) replaced.
    static std::vector<std::string> Lines(const std::map<int, std::string>& changes = {}) {
        auto lines = SplitCrLf(ReadFileBytes((FixtureDir() / "CONS.VAL").string()));
        for (const auto& [n, text] : changes) lines.at(n - 1) = text;
        return lines;
    }
    void WriteCons(const std::string& bytes) { WriteFileBytes(dir.file("CONS.VAL"), bytes); }
    void ReadWith(const std::map<int, std::string>& changes) {
        WriteCons(Join(Lines(changes)));
        ReadConstants(m);
    }
    void WriteVehicleTable(const std::string& bytes) {
        WriteFileBytes(dir.file("Car1/FORD.TAB"), bytes);
    }

    TempDir dir;
    Model m;
};

TEST_F(ConstantsFile, ReadsEveryLineOfAFullFile) {
    WriteCons(ReadFileBytes((FixtureDir() / "CONS.VAL").string()));
    ReadConstants(m);
    const Settings& c = m.cfg;
    const SimState& s = m.sim;

    // Names: the table names re-rooted into the car folder, all made absolute.
    EXPECT_EQ(c.Ttidd, S("TID.CYK"));
    EXPECT_EQ(c.Tkarta, S("KARTA.CYK"));
    EXPECT_EQ(c.CarFolder, S("Car1"));
    EXPECT_EQ(c.SpareFile1, S("Car1\\SPARE1.DAT"));
    EXPECT_EQ(c.Tforb, S("Car1\\FORB.TAB"));
    EXPECT_EQ(c.SpareFile2, S("Car1\\SPARE2.DAT"));
    EXPECT_EQ(c.Tford, S("Car1\\FORD.TAB"));
    EXPECT_EQ(c.Tvx, S("Car1\\VX.TAB"));
    EXPECT_EQ(c.SpareFile3, S("Car1\\SPARE3.DAT"));
    EXPECT_EQ(c.Mussfil, S("Car1\\MUSSEL.BMP"));
    EXPECT_EQ(c.SpareFile4, S("Car1\\SPARE4.DAT"));
    EXPECT_EQ(c.SpareFile5, S("Car1\\SPARE5.DAT"));
    EXPECT_EQ(c.Tresultat, S("RESULTAT.TXT"));
    EXPECT_EQ(c.Tresultatp, "C:\\Res\\RESULTATP.TXT");
    EXPECT_EQ(c.Myname, "Anna Andersson");

    // Car constants; -1 for the mass and drag area takes the vehicle table's.
    EXPECT_EQ(c.MaxDemandCurrent, 500);
    EXPECT_EQ(c.AltMaxDemandCurrent, 450);
    EXPECT_EQ(c.VehicleMass, 1250);
    EXPECT_EQ(c.RefMass, 1250);
    EXPECT_EQ(c.CarSpare4, 4);
    EXPECT_EQ(c.CarSpare5, 5);
    EXPECT_EQ(c.FuelTankVolume, 40);
    EXPECT_EQ(c.CarSpare7, 7);
    EXPECT_EQ(c.CarSpare8, 8);
    EXPECT_EQ(c.MaxBrakeForce, 6000);
    EXPECT_EQ(c.AuxPower, 300);
    EXPECT_EQ(c.CarSpare11, 11);
    EXPECT_EQ(c.AirDragArea, 0.65);
    EXPECT_EQ(c.RefAirDragArea, 0.65);
    EXPECT_EQ(c.CarSpare13, 13);
    EXPECT_EQ(c.CarSpare14, 14);
    EXPECT_EQ(c.FuelHeatingValue, 8.9);
    EXPECT_EQ(c.FuelDensity, 0.74);
    EXPECT_EQ(c.MaxEngineRpm, 6500);
    EXPECT_EQ(c.ThrottleStepInterval, 0.2);

    // Program constants.
    EXPECT_EQ(c.EndTime, 1800);
    EXPECT_EQ(c.EndDistance, 20000);
    EXPECT_EQ(s.CycleType, CycleType::Time);
    EXPECT_EQ(c.ProgramSpare4, 1.2);  // "V8"
    EXPECT_EQ(c.SaveFlagsText(), "0110");
    EXPECT_EQ(c.ProgramSpare6, 2.5);
    EXPECT_EQ(c.ProgramSpare7, 'j');
    EXPECT_EQ(c.StopOnEmptyTank, 'J');
    EXPECT_EQ(c.RoadCurvesOn, 'N');
    EXPECT_EQ(c.ProgramSpare10, 'x');

    // Initial values: 0 in the file gives the minimum where there is one;
    // 25 % of a 40-litre tank used leaves 30 litres.
    EXPECT_EQ(s.SimTime, 0.01);
    EXPECT_EQ(s.CycleTime, 5);
    EXPECT_EQ(s.TotalDistance, 0.01);
    EXPECT_EQ(s.MapDistance, 100);
    EXPECT_EQ(s.SpareStartValue, 0.01);
    EXPECT_EQ(s.FuelLeft, 30);
    EXPECT_EQ(s.Speed, 10);
    EXPECT_EQ(c.SpareStartValue8, 0.5);
    EXPECT_EQ(c.SpareStartValue9, 1.5e-6);
    EXPECT_EQ(c.SpareStartValue10, -3);

    // Modes.
    EXPECT_EQ(s.DriveMode, DriveMode::Mouse);
    EXPECT_EQ(s.TimeMode, TimeMode::Fixed);
    EXPECT_EQ(s.Dt, 0.04);
    EXPECT_EQ(s.GearMode, 20);
}

TEST_F(ConstantsFile, FileOfOnlyTheNameLines) {
    auto lines = Lines();
    lines.resize(15);
    WriteCons(Join(lines));
    ReadConstants(m);
    const Settings& c = m.cfg;
    const SimState& s = m.sim;
    for (double v : {c.MaxDemandCurrent, c.AltMaxDemandCurrent, c.VehicleMass, c.FuelTankVolume,
                     c.MaxBrakeForce, c.AuxPower, c.AirDragArea, c.EndTime, c.EndDistance,
                     c.ProgramSpare6, s.CycleTime, s.MapDistance, c.SpareStartValue8, s.Dt})
        EXPECT_EQ(v, 0);
    // Kept from the defaults.
    EXPECT_EQ(c.FuelHeatingValue, 8.74);
    EXPECT_EQ(c.FuelDensity, 0.75);
    EXPECT_EQ(c.MaxEngineRpm, 7000);
    EXPECT_EQ(c.ProgramSpare4, 1.0);
    for (double v : {s.SimTime, s.TotalDistance, s.SpareStartValue, s.Speed}) EXPECT_EQ(v, 0.01);
    EXPECT_EQ(s.FuelLeft, 0);
    EXPECT_EQ(s.CycleType, CycleType::Distance);
    for (char ch : {c.ProgramSpare7, c.StopOnEmptyTank, c.RoadCurvesOn, c.ProgramSpare10,
                    Code(s.DriveMode), Code(s.TimeMode)})
        EXPECT_EQ(ch, ' ');
    EXPECT_EQ(s.GearMode, 10);
    // An empty flag line: length 0, the four flags normalised.
    EXPECT_EQ(c.SaveFlagsLen, 0);
    EXPECT_EQ(std::string(c.SaveFlags.data(), 4), "0110");
}

TEST_F(ConstantsFile, NumberLinesFollowTheNumberSyntax) {
    const std::pair<const char*, double> cases[] = {
        {"1200 ", 0}, {"1,5", 0},   {"1.5e3", 1500}, {" -1", -1},         {"1.", 1},
        {".", 0},     {"1e", 0},    {"\t+2", 2},     {"1200\r", 0},       {"", 0},
        {"0x10", 0},  {"1e400", 0}, {".25", 0.25},   {"-2.5E-2", -0.025},
    };
    for (const auto& [text, value] : cases) {
        m.cfg.MaxDemandCurrent = 99;
        ReadWith({{16, text}});
        EXPECT_EQ(m.cfg.MaxDemandCurrent, value) << '"' << text << '"';
        EXPECT_EQ(m.cfg.VehicleMass, 1250) << "lines after it in place";
    }
}

TEST_F(ConstantsFile, HeatingValueDensityAndTopSpeedKeepTheirValueWhenNotANumber) {
    ReadWith({{32, "x"}, {33, "0,8"}, {34, ""}});
    EXPECT_EQ(m.cfg.FuelHeatingValue, 8.74);
    EXPECT_EQ(m.cfg.FuelDensity, 0.75);
    EXPECT_EQ(m.cfg.MaxEngineRpm, 7000);
    ReadWith({{32, "9.1"}, {33, "0.7"}, {34, "6000"}});
    ReadWith({{32, "Bensin"}, {33, "0.7 "}, {34, "-"}});
    EXPECT_EQ(m.cfg.FuelHeatingValue, 9.1);
    EXPECT_EQ(m.cfg.FuelDensity, 0.7);
    EXPECT_EQ(m.cfg.MaxEngineRpm, 6000);
}

TEST_F(ConstantsFile, AlternativeDemandIsTakenOnlyByTheFirstReadButAlwaysConsumed) {
    ReadWith({{17, "450"}});
    EXPECT_EQ(m.cfg.AltMaxDemandCurrent, 450);
    m.cfg.ConstantsLoadedMark = "K";
    ReadWith({{17, "999"}, {18, "1500"}});
    EXPECT_EQ(m.cfg.AltMaxDemandCurrent, 450);
    EXPECT_EQ(m.cfg.VehicleMass, 1500);
}

TEST_F(ConstantsFile, LetterLines) {
    struct Case {
        int line;
        std::string text;
        char (*get)(const Model&);  // the letter as it is stored
        char expected;
    };
    const auto cycleType = [](const Model& k) { return Code(k.sim.CycleType); };
    const auto driveMode = [](const Model& k) { return Code(k.sim.DriveMode); };
    const auto timeMode = [](const Model& k) { return Code(k.sim.TimeMode); };
    const Case cases[] = {
        {37, "t", cycleType, 'T'},
        {37, "Tid", cycleType, 'T'},
        {37, "X", cycleType, 'K'},
        {37, "", cycleType, 'K'},
        {42, "j", [](const Model& k) { return k.cfg.StopOnEmptyTank; }, 'j'},
        {42, " J", [](const Model& k) { return k.cfg.StopOnEmptyTank; }, ' '},
        {41, "nej", [](const Model& k) { return k.cfg.ProgramSpare7; }, 'n'},
        {43, "", [](const Model& k) { return k.cfg.RoadCurvesOn; }, ' '},
        {44, std::string("\0z", 2), [](const Model& k) { return k.cfg.ProgramSpare10; }, '\0'},
        {55, "m", driveMode, 'M'},
        {55, "<", driveMode, '<'},
        {55, "\xe5", driveMode, '\xe5'},  // only a to z are upper-cased
        {56, "r", timeMode, 'R'},
        {56, "", timeMode, ' '},
    };
    for (const auto& c : cases) {
        ReadWith({{c.line, c.text}});
        char got = c.get(m);
        EXPECT_EQ(got, c.expected) << "line " << c.line << " \"" << c.text << '"';
    }
}

TEST_F(ConstantsFile, GearModeLine) {
    const std::pair<const char*, int> cases[] = {{"a", 20}, {"Automat", 20}, {"Manuell", 10},
                                                 {"M", 10}, {"", 10},        {" A", 10}};
    for (const auto& [text, mode] : cases) {
        ReadWith({{58, text}});
        EXPECT_EQ(m.sim.GearMode, mode) << '"' << text << '"';
    }
}

TEST_F(ConstantsFile, ProgramSpare4FallsBackOnTheFirstLetter) {
    const std::pair<const char*, double> cases[] = {
        {"c", 0.549}, {"C", 0.549}, {"V8", 1.2}, {"v", 1.2}, {"x", 1.0}, {"2.5", 2.5}, {"", 1.0}};
    for (const auto& [text, value] : cases) {
        ReadWith({{38, text}});
        EXPECT_EQ(m.cfg.ProgramSpare4, value) << '"' << text << '"';
    }
}

TEST_F(ConstantsFile, SaveFlagsAreNormalisedAndKeepTheirLength) {
    struct Case {
        const char* previous;
        const char* line;
        const char* shown;  // the characters within the length
        const char* all;    // all four, as the simulation tests them
    };
    const Case cases[] = {
        {"0111", "1000", "0000", "0000"},   {"0111", "12x9", "0110", "0110"},
        {"11z1", "01", "01", "0110"},       {"1001", "01", "01", "0100"},
        {"0111", "011111", "0110", "0110"}, {"1z11", "", "", "0110"},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i) m.cfg.SaveFlags[i] = c.previous[i];
        m.cfg.SaveFlagsLen = 4;
        ReadWith({{39, c.line}});
        EXPECT_EQ(m.cfg.SaveFlagsText(), c.shown) << c.line;
        EXPECT_EQ(std::string(m.cfg.SaveFlags.data(), 4), c.all) << c.line;
    }
}

TEST_F(ConstantsFile, InitialValuesWithAMinimumAndTheTank) {
    // "Below 0.01" is strict; a line that is not a number gives the minimum.
    const std::pair<const char*, double> minimum[] = {
        {"0.01", 0.01}, {"0.009", 0.01}, {"-5", 0.01}, {"x", 0.01}, {"7.5", 7.5}};
    for (const auto& [text, value] : minimum) {
        ReadWith({{45, text}, {47, text}, {49, text}, {51, text}, {46, text}, {48, text}});
        EXPECT_EQ(m.sim.SimTime, value) << text;
        EXPECT_EQ(m.sim.TotalDistance, value) << text;
        EXPECT_EQ(m.sim.SpareStartValue, value) << text;
        EXPECT_EQ(m.sim.Speed, value) << text;
        // No minimum for the two cycle positions.
        EXPECT_EQ(m.sim.CycleTime, NumberOrZero(text)) << text;
        EXPECT_EQ(m.sim.MapDistance, NumberOrZero(text)) << text;
    }
    // Line 50 is the percentage used, of the tank volume of line 21.
    ReadWith({{21, "60"}, {50, "12.5"}});
    EXPECT_EQ(m.sim.FuelLeft, (100 - 12.5) * 60 / 100);
    ReadWith({{21, "60"}, {50, ""}});
    EXPECT_EQ(m.sim.FuelLeft, 60);
    ReadWith({{21, "60"}, {50, "150"}});
    EXPECT_EQ(m.sim.FuelLeft, -30);
}

// ------------------------------------------------------------- paths

TEST_F(ConstantsFile, RelativeAndAbsoluteNames) {
    const std::string longName(260, 'n');
    const std::pair<std::string, std::string> cases[] = {
        {"KARTA.CYK", S("KARTA.CYK")},
        {"\\\\server\\cykler\\T.CYK", S("\\\\server\\cykler\\T.CYK")},
        {"\\T.CYK", S("\\T.CYK")},
        {"C:\\Cykler\\T.CYK", "C:\\Cykler\\T.CYK"},
        {"/opt/cykler/T.CYK", "/opt/cykler/T.CYK"},
        {"x", S("x")},
        {":x", S(":x")},
        {"", S("")},
        {longName, Cut250(S(longName))},
    };
    for (const auto& [given, derived] : cases) {
        ReadWith({{1, given}, {13, given}, {15, given}});
        EXPECT_EQ(m.cfg.Ttidd, derived) << given;
        EXPECT_EQ(m.cfg.Tresultat, derived) << given;
        EXPECT_EQ(m.cfg.Myname, Cut250(given)) << "the user's name is no path";
    }
}

TEST_F(ConstantsFile, RelativeConstantsFileNameIsMadeAbsolute) {
    WriteCons(Join(Lines()));
    m.cfg.ConstantsFileName = "CONS.VAL";
    {
        InFolder here(dir.path());
        ReadConstants(m);
    }
    EXPECT_EQ(m.cfg.ConstantsFileName, S("CONS.VAL"));
}

TEST_F(ConstantsFile, TableNamesAreReRootedIntoAnAbsoluteCarFolder) {
    const std::string car = (dir.path() / "Bilar" / "Car2").string();
    fs::create_directories(car);
    fs::copy(dir.path() / "Car1", car, fs::copy_options::recursive);
    ReadWith({{3, car}, {5, "FORB.TAB"}, {7, "D:\\Old\\FORD.TAB"}, {8, "sub/VX.TAB"}});
    EXPECT_EQ(m.cfg.CarFolder, car);
    EXPECT_EQ(m.cfg.Tforb, car + "\\FORB.TAB");
    EXPECT_EQ(m.cfg.Tford, car + "\\FORD.TAB");
    EXPECT_EQ(m.cfg.Tvx, car + "\\sub/VX.TAB") << "'/' separates nothing";
}

TEST_F(ConstantsFile, DriveLetterCarFolder) {
    // "C:\Cars\Car1" opens as the relative path C:/Cars/Car1 here, so the car
    // is placed in such a folder below the current one.
    fs::create_directories(dir.path() / "C:" / "Cars");
    fs::copy(dir.path() / "Car1", dir.path() / "C:" / "Cars" / "Car1", fs::copy_options::recursive);
    InFolder here(dir.path());
    ReadWith({{3, "C:\\Cars\\Car1"}, {7, "D:\\Old\\FORD.TAB"}});
    EXPECT_EQ(m.cfg.CarFolder, "C:\\Cars\\Car1");
    EXPECT_EQ(m.cfg.Tford, "C:\\Cars\\Car1\\FORD.TAB");
}

TEST_F(ConstantsFile, ChangedCarFolderSwitchesTheCarWithoutReadingTheFile) {
    ReadWith({});
    const auto before = SettingsOf(m);
    // A second car with other "Const" values.
    fs::create_directories(dir.path() / "Car2");
    WriteFileBytes(dir.file("Car2/FORD.TAB"), "Const\r\n\r\n900\r\n\r\n0.5\r\n");
    WriteFileBytes(dir.file("Car2/FORB.TAB"), "Const\r\n\r\n0.3\r\n");
    WriteCons("");  // nothing is read from it, but it must be there
    m.cfg.CarFolder = S("Car2");
    m.cfg.ConstantsChanged = 1;
    ReadConstants(m);

    auto after = SettingsOf(m);
    EXPECT_EQ(after["Tford"], S("Car2\\FORD.TAB"));
    EXPECT_EQ(after["Mussfil"], S("Car2\\MUSSEL.BMP"));
    EXPECT_EQ(after["RefMass"], "900");
    EXPECT_EQ(after["RefAirDragArea"], "0.5");
    EXPECT_EQ(after["ThrottleStepInterval"], "0.29999999999999999");
    // The mass and drag area were resolved by the first read; the rest stays.
    for (const char* changed :
         {"CarFolder", "SpareFile1", "Tforb", "SpareFile2", "Tford", "Tvx", "SpareFile3", "Mussfil",
          "SpareFile4", "SpareFile5", "RefMass", "RefAirDragArea", "ThrottleStepInterval"})
        after.erase(changed);
    for (const auto& [name, value] : after) EXPECT_EQ(value, before.at(name)) << name;
}

// A map picture chosen in the file dialog is a native path ("/…/MUSSEL.BMP"
// on POSIX): when a panel applies the settings again it is re-rooted by its
// file name, as "C:\\…\\MUSSEL.BMP" is, not glued whole behind the car folder.
TEST_F(ConstantsFile, NativePathFromADialogIsReRootedByItsFileName) {
    ReadWith({});
    m.cfg.Mussfil = (dir.path() / "Bilder" / "MUSSEL.BMP").string();
    m.cfg.ConstantsChanged = 1;
    ReadConstants(m);
    EXPECT_EQ(m.cfg.Mussfil, S("Car1\\MUSSEL.BMP"));
}

// A name once re-rooted keeps its file name, '/' and all, however often the
// settings are applied again.
TEST_F(ConstantsFile, ReRootingAgainChangesNoName) {
    const std::pair<const char*, const char*> cases[] = {
        {"sub/VX.TAB", "Car1\\sub/VX.TAB"},
        {"VX.TAB/", "Car1\\VX.TAB/"},
        {"M\\/", "Car1\\/"},  // the file name after the last '\\' is "/"
    };
    for (const auto& [name, tail] : cases) {
        ReadWith({{8, name}});
        EXPECT_EQ(m.cfg.Tvx, S(tail)) << name;
        for (int again = 0; again < 2; ++again) {
            m.cfg.ConstantsChanged = 1;
            ReadConstants(m);
            EXPECT_EQ(m.cfg.Tvx, S(tail)) << name;
        }
        m.cfg.ConstantsChanged = 0;  // the next read takes every line again
    }
}

// ------------------------------------------------------- the tables' "Const"

TEST_F(ConstantsFile, MinusOneTakesTheVehicleTablesValue) {
    // FORD.TAB holds RefMass 1250 and drag area 0.65. A value is replaced when
    // it rounds (ties to even) to -1: strictly between -1.5 and -0.5.
    const std::pair<const char*, double> cases[] = {
        {"-1", 1250},   {"-1.4", 1250}, {"-0.51", 1250}, {"-1.6", -1.6},
        {"-0.5", -0.5}, {"-1.5", -1.5}, {"1", 1},        {"1500", 1500},
    };
    for (const auto& [text, value] : cases) {
        ReadWith({{18, text}, {27, text}});
        EXPECT_EQ(m.cfg.VehicleMass, value) << text;
        EXPECT_EQ(m.cfg.AirDragArea, value == 1250 ? 0.65 : value) << text;
        EXPECT_EQ(m.cfg.RefMass, 1250);
        EXPECT_EQ(m.cfg.RefAirDragArea, 0.65);
    }
}

TEST_F(ConstantsFile, VehicleTableConstSection) {
    struct Case {
        const char* table;
        double refMass, refAirDragArea, vehicleMass;
    };
    // VehicleMass and AirDragArea are -1 in the file; RefMass is 77 before.
    const Case cases[] = {
        {"tab 1\r\n0 1\r\n", 77, -1, -1},    // no "Const": nothing taken
        {"tab 1\r\n0 1\r\nConst", 0, 0, 0},  // "Const" is the last line
        {"Const\r\nx\r\n900\r\ny\r\n0.5\r\n", 900, 0.5, 900},
        {"Const\nx\n900\ny\n0.5", 900, 0.5, 900},       // lone LF line ends
        {"Const\r\n\r\n900 \r\n\r\n0,5\r\n", 0, 0, 0},  // not numbers
        {"Const \r\nx\r\n900\r\n", 77, -1, -1},         // the whole line must match
        {"const\r\nx\r\n900\r\n", 77, -1, -1},
        {"Const\rx\r\n900\r\n", 77, -1, -1},                       // a lone CR ends no line
        {"Const\r\nx\r\n900\r\nConst\r\n0.5\r\n", 900, 0.5, 900},  // the first one counts
    };
    for (const auto& c : cases) {
        WriteVehicleTable(c.table);
        m.cfg.RefMass = 77;
        ReadWith({{18, "-1"}, {27, "-1"}});
        EXPECT_EQ(m.cfg.RefMass, c.refMass) << c.table;
        EXPECT_EQ(m.cfg.RefAirDragArea, c.refAirDragArea) << c.table;
        EXPECT_EQ(m.cfg.AirDragArea, c.refAirDragArea) << c.table;
        EXPECT_EQ(m.cfg.VehicleMass, c.vehicleMass) << c.table;
    }
}

TEST_F(ConstantsFile, EngineTableConstSection) {
    WriteFileBytes(dir.file("Car1/FORB.TAB"), "tab 1\r\n1000 100\r\n");
    m.cfg.ThrottleStepInterval = 0.7;
    ReadWith({});
    EXPECT_EQ(m.cfg.ThrottleStepInterval, 0.7);
    WriteFileBytes(dir.file("Car1/FORB.TAB"), "tab 1\nConst\nStegintervall\n0.25\n");
    ReadWith({});
    EXPECT_EQ(m.cfg.ThrottleStepInterval, 0.25);
}

// ------------------------------------------------------------- failures

TEST_F(ConstantsFile, MissingConstantsFileFailsEvenWhenNothingIsRead) {
    for (uint8_t changed : {0, 1}) {
        m.cfg.ConstantsChanged = changed;
        m.cfg.Ttidd = "TID.CYK";
        try {
            ReadConstants(m);
            ADD_FAILURE() << "no error with ConstantsChanged " << int(changed);
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find("CONS.VAL"), std::string::npos) << e.what();
        }
        EXPECT_EQ(m.cfg.Ttidd, "TID.CYK") << "stopped before the paths";
    }
}

TEST_F(ConstantsFile, MissingTableFilesFailAfterTheValuesBeforeThem) {
    // Without the vehicle table: everything up to the paths is done.
    fs::remove(dir.file("Car1/FORD.TAB"));
    m.cfg.ThrottleStepInterval = 0.7;
    WriteCons(Join(Lines({{27, "-1"}})));
    try {
        ReadConstants(m);
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("FORD.TAB"), std::string::npos) << e.what();
    }
    EXPECT_EQ(m.cfg.MaxDemandCurrent, 500);
    EXPECT_EQ(m.cfg.Tford, S("Car1\\FORD.TAB"));
    EXPECT_EQ(m.cfg.RefAirDragArea, -1);
    EXPECT_EQ(m.cfg.ThrottleStepInterval, 0.7);

    // Without the engine table: the vehicle table has been read.
    fs::copy(FixtureDir() / "Car1" / "FORD.TAB", dir.file("Car1/FORD.TAB"));
    fs::remove(dir.file("Car1/FORB.TAB"));
    EXPECT_THROW(ReadConstants(m), IoError);
    EXPECT_EQ(m.cfg.VehicleMass, 1250);
    EXPECT_EQ(m.cfg.ThrottleStepInterval, 0.7);
}

TEST_F(ConstantsFile, TableNameThatIsAFolderIsAnError) {
    // An empty base name leaves the car folder itself as the vehicle table.
    WriteCons(Join(Lines({{7, "D:\\Old\\"}})));
    EXPECT_THROW(ReadConstants(m), IoError);
    EXPECT_EQ(m.cfg.Tford, S("Car1\\"));
}

// ------------------------------------------------------------ odd bytes

TEST_F(ConstantsFile, LoneLineFeedsReadLikeCrLf) {
    ReadWith({});
    const auto crlf = SettingsOf(m);
    Model other;
    other.cfg.StartFolder = m.cfg.StartFolder;
    InitDefaults(other);
    other.cfg.ConstantsFileName = dir.file("CONS.VAL");
    WriteCons(Join(Lines(), "\n"));
    ReadConstants(other);
    EXPECT_EQ(SettingsOf(other), crlf);
}

TEST_F(ConstantsFile, LineEndsLengthsAndExtraLines) {
    const std::string a250(250, 'a');
    auto lines = Lines({{15, a250}, {1, a250 + "b"}, {2, std::string("K\0R\rTA", 6)}});
    std::string bytes = Join(lines);
    bytes.resize(bytes.size() - 2);  // no line end after line 58
    WriteCons(bytes);
    ReadConstants(m);
    EXPECT_EQ(m.cfg.Myname, a250) << "the CR of CR LF is no character of the line";
    EXPECT_EQ(m.cfg.Ttidd, Cut250(S(a250)));
    EXPECT_EQ(m.cfg.Tkarta, S(std::string("K\0R\rTA", 6))) << "NUL and a lone CR are kept";
    EXPECT_EQ(m.sim.GearMode, 20);

    // Lines after line 58 change nothing.
    const auto settings = SettingsOf(m);
    lines.push_back("Manuell");
    lines.push_back("1");
    WriteCons(Join(lines));
    ReadConstants(m);
    EXPECT_EQ(SettingsOf(m), settings);
}

TEST_F(ConstantsFile, VeryLongLinesAreCutBeforeTheyAreRead) {
    // Every number line is 10 000 sevens: only the first 250 are the number.
    std::map<int, std::string> changes;
    for (int n = 16; n <= 58; ++n) changes[n] = std::string(10000, '7');
    changes[15] = std::string(10000, 'N');
    ReadWith(changes);
    const double sevens = std::strtod(std::string(250, '7').c_str(), nullptr);
    EXPECT_EQ(m.cfg.MaxDemandCurrent, sevens);
    EXPECT_EQ(m.cfg.EndTime, sevens);
    EXPECT_EQ(m.sim.Dt, sevens);
    EXPECT_EQ(m.cfg.Myname, std::string(250, 'N'));
    EXPECT_EQ(m.cfg.SaveFlagsText(), "0110");
}

TEST_F(ConstantsFile, ArbitraryBytesNeverCrash) {
    // Random files biased towards line ends, NUL, digits and signs. The only
    // acceptable failure is an input/output error (a car folder that does
    // not exist).
    std::mt19937 rng(20240611);
    const std::string alphabet = std::string("\r\n\0 \t0123456789.-+eEaAjJtTK\\/:", 30);
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        std::size_t len = rng() % 3000;
        for (std::size_t i = 0; i < len; ++i)
            bytes += (rng() % 4 == 0) ? char(rng() % 256) : alphabet[rng() % alphabet.size()];
        // Keep the car folder line valid half of the time so the tables are read.
        if (round % 2) {
            auto names = Lines();
            names.resize(15);
            bytes = Join(names) + bytes;
        }
        WriteCons(bytes);
        m.cfg.ConstantsLoadedMark = round % 3 ? "K" : "";
        try {
            ReadConstants(m);
        } catch (const IoError&) {
        }
        EXPECT_GE(m.cfg.SaveFlagsLen, 0);
        EXPECT_LE(m.cfg.SaveFlagsLen, 4);
        EXPECT_LE(m.cfg.Ttidd.size(), 250u);
        EXPECT_LE(m.cfg.Myname.size(), 250u);
    }
}

// -------------------------------------------------------------- writing

TEST(WriteConstants, WritesTheFiftyEightLinesByteForByte) {
    TempDir dir;
    Model m;
    InitDefaults(m);
    Settings& c = m.cfg;
    SimState& s = m.sim;
    c.Ttidd = "C:\\Sim\\TID.CYK";
    c.Tkarta = "C:\\Sim\\KARTA.CYK";
    c.CarFolder = "C:\\Sim\\Bil";
    c.SpareFile1 = "C:\\Sim\\Bil\\S1";
    c.Tforb = "C:\\Sim\\Bil\\FORB.TAB";
    c.SpareFile2 = "C:\\Sim\\Bil\\";
    c.Tford = "C:\\Sim\\Bil\\FORD.TAB";
    c.Tvx = "C:\\Sim\\Bil\\VX.TAB";
    c.SpareFile3 = "C:\\Sim\\Bil\\S3";
    c.Mussfil = "C:\\Sim\\Bil\\M.BMP";
    c.SpareFile4 = "C:\\Sim\\Bil\\S4";
    c.SpareFile5 = "C:\\Sim\\Bil\\S5";
    c.Tresultat = "C:\\Sim\\R.TXT";
    c.Tresultatp = "C:\\Sim\\RP.TXT";
    c.Myname = "\xc5sa  ";
    c.MaxDemandCurrent = 500;
    c.AltMaxDemandCurrent = 450;
    c.VehicleMass = 1250;
    c.CarSpare4 = 0.65;
    c.CarSpare5 = -1;
    c.FuelTankVolume = 40;
    c.CarSpare7 = 0.00001;
    c.CarSpare8 = 0.0000015;
    c.MaxBrakeForce = 2e20;
    c.AuxPower = 1.0 / 3;
    c.CarSpare11 = 0;
    c.AirDragArea = 0.1 + 0.2;
    c.CarSpare13 = -2.5e-6;
    c.CarSpare14 = 1e15;
    c.EndTime = 1800;
    c.EndDistance = 20000;
    s.CycleType = CycleType::Time;
    c.ProgramSpare4 = 0.549;
    c.SaveFlags = {'0', '1', '1', '0'};
    c.SaveFlagsLen = 2;
    c.StopOnEmptyTank = 'j';
    c.ProgramSpare10 = '\0';
    c.SpareStartValue8 = 0.5;
    c.SpareStartValue9 = 123456789012345678.0;
    c.SpareStartValue10 = -3;
    s.DriveMode = DriveMode::TargetDown;
    s.Dt = 0.04;
    s.GearMode = 2;
    // The initial values of a run are not written.
    s.SimTime = 55, s.CycleTime = 56, s.TotalDistance = 57, s.MapDistance = 58;
    s.SpareStartValue = 59, s.FuelLeft = 12, s.Speed = 13;
    // An older, longer file is replaced completely.
    WriteFileBytes(dir.file("UT.VAL"), std::string(5000, 'x'));
    c.SaveFileName = dir.file("UT.VAL");
    WriteConstants(m);
    EXPECT_EQ(ReadFileBytes(dir.file("UT.VAL")),
              ReadFileBytes((FixtureDir() / "written.VAL").string()));
}

TEST(WriteConstants, GearModeIsWrittenAsALetter) {
    TempDir dir;
    Model m;
    InitDefaults(m);
    m.cfg.SaveFileName = dir.path().string() + "\\UT.VAL";  // '\' as the settings hold it
    for (auto [mode, letter] : {std::pair{20, "A"}, {10, "M"}, {2, "M"}, {1, "M"}, {0, "M"}}) {
        m.sim.GearMode = mode;
        WriteConstants(m);
        auto lines = SplitCrLf(ReadFileBytes(dir.file("UT.VAL")));
        ASSERT_EQ(lines.size(), 58u);
        EXPECT_EQ(lines[57], letter) << mode;
    }
}

TEST(WriteConstants, FileThatCannotBeCreatedIsAnError) {
    TempDir dir;
    Model m;
    InitDefaults(m);
    m.cfg.SaveFileName = dir.file("saknas/UT.VAL");
    try {
        WriteConstants(m);
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("saknas/UT.VAL"), std::string::npos) << e.what();
    }
}

TEST_F(ConstantsFile, WrittenFileReadsBackToTheSameSettings) {
    ReadWith({});
    m.cfg.ConstantsLoadedMark = "K";
    m.sim.DriveMode = DriveMode::TargetDown;  // set by the cruise control keys
    m.cfg.ProgramSpare10 = '\0';
    m.cfg.SaveFileName = S("UT.VAL");
    WriteConstants(m);
    const std::string written = ReadFileBytes(dir.file("UT.VAL"));

    Model back;
    back.cfg.StartFolder = m.cfg.StartFolder;
    InitDefaults(back);
    back.cfg.ConstantsFileName = m.cfg.SaveFileName;
    back.cfg.ConstantsLoadedMark = "K";
    ReadConstants(back);

    auto expected = SettingsOf(m);
    // A run from scratch, a full tank; line 17 is not taken again.
    expected["SimTime"] = expected["TotalDistance"] = "0.01";
    expected["SpareStartValue"] = expected["Speed"] = "0.01";
    expected["CycleTime"] = expected["MapDistance"] = "0";
    expected["FuelLeft"] = "40";
    expected["AltMaxDemandCurrent"] = "0";
    expected["ConstantsFileName"] = S("UT.VAL");
    auto got = SettingsOf(back);
    for (const auto& [name, value] : expected) EXPECT_EQ(got[name], value) << name;

    // Writing again gives the same bytes (AltMaxDemandCurrent apart, line 17).
    back.cfg.AltMaxDemandCurrent = m.cfg.AltMaxDemandCurrent;
    back.cfg.SaveFileName = S("UT2.VAL");
    WriteConstants(back);
    EXPECT_EQ(ReadFileBytes(dir.file("UT2.VAL")), written);
}

TEST(CarModelName, IsTheLastComponentOfTheCarFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Cars\\Car1", "Car1"},
        {"Car1", "Car1"},
        {"C:\\Cars\\", ""},
        {"", ""},
        {"/tmp/x\\Bil 2", "Bil 2"},
        {"a/b", "a/b"},
        {"/home/anna/Bilar/Car1", "Car1"},
        {"/tmp/x\\Bil/2", "Bil/2"},
    };
    for (const auto& [folder, name] : cases) EXPECT_EQ(CarModelNameOf(folder), name) << folder;
}

}  // namespace
}  // namespace kravelo
