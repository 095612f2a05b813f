// The editing panels, the menus and the text boxes without a window: how a
// value box is filled, how it is read back, and what each command does to
// the run, on a copy of the sample start folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/cp1252.h"
#include "formats/errors.h"
#include "persist/constants.h"
#include "run/runcontrol.h"
#include "sim/step.h"
#include "tests/support/e2e_support.h"
#include "tests/support/support.h"
#include "view/draw.h"
#include "window/components.h"
#include "window/menus.h"
#include "window/panels.h"
#include "window/textboxes.h"
#include "window/window_run.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Converts a UTF-8 literal to the Windows-1252 bytes that the panels, labels and notices hold.
// Expected lines with accented letters then compare byte for byte with what the code under test
// produces.
std::string W(const char* utf8) {
    return Utf8ToCp1252(utf8);
}

// The sample start folder, copied, with the current folder moved there and
// the start-up sequence run; the notices the user would see are kept.
class PanelTest : public ::testing::Test {
  protected:
    // The folder is saved before Fresh moves into the copy, so TearDown can go back to it. Without
    // this, later tests would run inside a temporary folder that has already been removed.
    void SetUp() override {
        old_ = fs::current_path();
        Fresh();
    }
    // Runs even after a failed assertion, so one broken test does not leave every later test in
    // the wrong current folder.
    void TearDown() override { fs::current_path(old_); }

    // A new copy of the sample folder and a new model started up in it.
    void Fresh() {
        // The pre-incremented counter names each copy start1, start2 and so on. A test that calls
        // Fresh several times gets an untouched folder each time, not one a previous case changed.
        dir_ = test::CopySample(tmp_, "start" + std::to_string(++copies_));
        fs::current_path(dir_);
        // Model, window state and display texts are all replaced, so no setting, visible box or
        // title from an earlier case carries into the next one.
        m_ = Model();
        win_ = WindowState();
        f_.texts = DisplayTexts();
        notices_.clear();
        // The hook is installed before the start-up sequence, so notices raised while starting up
        // are captured too. The lambda captures this, so the fixture must outlive the model's
        // service.
        m_.svc.Notice = [this](const std::string& text) { notices_.push_back(text); };
        // Runs in the copied folder, which is now the current folder, so relative file names
        // resolve inside the copy.
        StartupSequence(m_, win_, f_);
    }

    // A run under way: START and some frames.
    void Run(int frames) {
        // START must come first. Tests below pick the number of frames to land on either side of
        // the StepCount thresholds of the redraw and restart rules.
        Start(m_, win_, f_);
        for (int i = 0; i < frames; ++i) RunFrame(m_, win_, f_);
    }

    // Owns the temporary folder that holds every copy. copies_ only grows, so copy names never
    // repeat within a test.
    test::TempDir tmp_;
    fs::path dir_, old_;
    int copies_ = 0;
    Model m_;
    WindowState win_;
    Frontend f_;
    std::vector<std::string> notices_;
};

// ----------------------------------------------------------- value lines

struct NumberCase {
    // The value to format and its count of decimals. The comma form of the expected text is
    // derived from point by the test itself.
    double value;
    int decimals;
    const char* point;  // with '.'
};

// Each case is checked twice: once with '.', and once with ',' against the expected text with
// every '.' replaced. 0.125 is an exact tie and goes to even, giving 0.12, while 2.5 gives 2 and
// 3.5 gives 4. -0.4 keeps its sign and prints as -0.
TEST(PanelNumbers, FixedPointAsPrintfRoundsWithTheLocaleSeparator) {
    // printf("%.*f") rounds the exact binary value, ties to even.
    const NumberCase cases[] = {
        {60.0, 1, "60.0"},  {0.75, 2, "0.75"},
        {0.04, 0, "0"},     {2.5, 0, "2"},
        {3.5, 0, "4"},      {0.125, 2, "0.12"},
        {0.655, 2, "0.66"}, {-1, 0, "-1"},
        {-0.4, 0, "-0"},    {1e20, 0, "100000000000000000000"},
        {1e-7, 2, "0.00"},  {8.74, 2, "8.74"},
        {6500, 0, "6500"},  {84.999, 1, "85.0"},
        {-0.0, 1, "-0.0"},  // as printf writes it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelNumberText(c.value, c.decimals, '.'), c.point) << c.value;
        // Derived from the point text, so every table entry covers both separators without a
        // second column.
        std::string comma = c.point;
        for (char& ch : comma)
            if (ch == '.') ch = ',';
        EXPECT_EQ(PanelNumberText(c.value, c.decimals, ','), comma) << c.value;
    }
}

// A model with known settings, not read from any file.
Model KnownSettings(char separator) {
    // Every value is set by hand, so the expected panel lines below follow from this function
    // alone and from no file on disk.
    Model m;
    Settings& c = m.cfg;
    c.Ttidd = "C:\\S\\NEDC.CYK";
    c.Tkarta = "C:\\S\\KARTA.CYK";
    c.Tforb = "C:\\S\\Bil\\MOTOR.TAB";
    c.Tford = "C:\\S\\Bil\\FORDON.TAB";
    c.Tvx = "C:\\S\\Bil\\VAXEL.TAB";
    c.Mussfil = "C:\\S\\Bil\\Vgrad.BMP";
    c.Tresultat = "C:\\S\\R.TXT";
    c.Tresultatp = "C:\\S\\RP.TXT";
    c.Myname = "\xc5sa";  // Windows-1252, as from the file
    // Shown on the car panel as 60.0. The panel multiplies by 0.12 (500 x 0.12 = 60), and a later
    // test reads 75 back as 75 / 0.12.
    c.MaxDemandCurrent = 500;
    c.VehicleMass = 1250;
    c.FuelTankVolume = 50;
    c.MaxBrakeForce = 11000;
    c.AuxPower = 500;
    c.AirDragArea = 0.65;
    c.FuelHeatingValue = 8.74;
    c.FuelDensity = 0.75;
    c.MaxEngineRpm = 6500;
    c.EndTime = 100000;
    // Appears as 1000000 on the program panel: that line is written with no decimals, and the .4
    // is dropped.
    c.EndDistance = 1000000.4;
    // Only the first SaveFlagsLen characters are shown. With a length of 2, the program panel
    // shows 01, not 0110.
    c.SaveFlags = {'0', '1', '1', '0'};
    c.SaveFlagsLen = 2;
    // Both letters are shown as stored, with their case kept: j and N.
    c.StopOnEmptyTank = 'j';
    c.RoadCurvesOn = 'N';
    m.sim.CycleType = CycleType::Distance;
    m.sim.DriveMode = DriveMode::Mouse;
    // The cycle time mode shows as a blank line at index 3 of the modes panel, the same line whose
    // label offers SPACE for the cycle.
    m.sim.TimeMode = TimeMode::Cycle;
    m.sim.Dt = 0.04;
    m.sim.GearMode = kGearAutomatic;
    c.CarFolder = "C:\\S\\Bil";
    m.disp.DecimalSeparator = separator;
    return m;
}

// One expected filling: a panel, the decimal separator in force, and the exact value lines,
// including blank and fixed lines.
struct FillCase {
    Panel panel;
    char separator;
    Lines lines;
};

TEST(PanelFill, ValueLinesOfEachPanel) {
    const std::string editable = W("Denna ruta kan du ändra i.");
    const FillCase cases[] = {
        {Panel::Files,
         '.',
         {" ", editable, "C:\\S\\NEDC.CYK", "C:\\S\\KARTA.CYK", "  Se separat meny", " ",
          "C:\\S\\Bil\\MOTOR.TAB", " ", "C:\\S\\Bil\\FORDON.TAB", "C:\\S\\Bil\\VAXEL.TAB", " ",
          "C:\\S\\Bil\\Vgrad.BMP", " ", " ", "C:\\S\\R.TXT", "C:\\S\\RP.TXT", "\xc5sa"}},
        {Panel::Car,
         '.',
         {" ", editable, "60.0", " ", "1250", " ", " ", "50.0", " ", " ", "11000", "500", " ",
          "0.65", " ", " ", "8.74", "0.75", "6500"}},
        {Panel::Car,
         ',',
         {" ", editable, "60,0", " ", "1250", " ", " ", "50,0", " ", " ", "11000", "500", " ",
          "0,65", " ", " ", "8,74", "0,75", "6500"}},
        {Panel::Program,
         ',',
         {" ", editable, "100000", "1000000", "K", " ", "01", " ", " ", " ", " ", "j", "N"}},
        {Panel::Modes, '.', {" ", editable, "M", " ", "0.04", "A"}},
        {Panel::Modes, ',', {" ", editable, "M", " ", "0,04", "A"}},
        {Panel::CarFolder, ',', {"C:\\S\\Bil"}},
    };
    for (const auto& c : cases) {
        // A fresh model per case, because the separator is part of the model and each case may use
        // a different one.
        const Model m = KnownSettings(c.separator);
        EXPECT_EQ(PanelValueLines(m, c.panel), c.lines)
            << static_cast<int>(c.panel) << " " << c.separator;
    }
    // Manual gears show as M, whatever the manual value.
    Model m = KnownSettings('.');
    // 0, 2 and 10 all show M at index 5. Only kGearAutomatic shows A.
    for (int32_t gearMode : {0, 2, 10}) {
        m.sim.GearMode = gearMode;
        EXPECT_EQ(PanelValueLines(m, Panel::Modes)[5], "M");
    }
}

TEST(PanelFill, LabelBoxesHoldTheirFixedLines) {
    // count is the exact number of label lines in the panel, and k is the index checked against
    // line.
    struct Case {
        Panel panel;
        std::size_t count;
        std::size_t k;
        const char* line;
    };
    const Case cases[] = {
        {Panel::Files, 21, 0, "       ANVÄNDA FILER  (exkl vindrutebilder)"},
        {Panel::Files, 21, 16, "Jag heter                                  Myname"},
        {Panel::Files, 21, 20, "             "},
        {Panel::Car, 23, 2, "Max motoreffekt i kW"},
        {Panel::Car, 23, 6, "    (Ej använd rad)"},
        {Panel::Car, 23, 18, "Max varvtal i rpm"},
        {Panel::Program, 17, 12, "Vägkrökar  J/N"},
        {Panel::Program, 17, 16, " "},
        {Panel::Modes, 12, 3, "Tidsmod   R=Realtid  D=(Dt)  SPACE=Körcykel"},
        {Panel::Modes, 12, 11, "  "},
        {Panel::CarFolder, 8, 2,
         "                                                      Bilen finns i mappen:"},
    };
    for (const auto& c : cases) {
        const Lines lines = PanelLabelLines(c.panel);
        // An ASSERT, so a list of the wrong length stops the case before lines[c.k] could index
        // past its end.
        ASSERT_EQ(lines.size(), c.count);
        EXPECT_EQ(lines[c.k], W(c.line));
    }
}

// ------------------------------------------------------------ opening

TEST_F(PanelTest, OpeningFillsAnewHidesTheTorqueFieldAndLeavesTheTimer) {
    // Five frames first, so the torque field (Edit5) is visible and the timer is running: the
    // state that opening the panel must change.
    Run(5);
    ASSERT_TRUE(f_.texts.Edit5Visible);
    // Opening hides the torque field but leaves the timer running. Only a click into the value box
    // stops it.
    OpenPanel(m_, win_, f_.texts, Panel::Car);
    EXPECT_TRUE(win_.CarPanel.Visible);
    EXPECT_FALSE(f_.texts.Edit5Visible);
    EXPECT_TRUE(m_.disp.TimerEnabled);
    // Index 4 is the mass line. Reopening refills every line from the model, so the typed 2000 is
    // lost and 1250 returns.
    EditPanelLine(win_, Panel::Car, 4, "2000");
    OpenPanel(m_, win_, f_.texts, Panel::Car);  // earlier edits are discarded
    EXPECT_EQ(win_.CarPanel.Values[4], "1250");
    // A click into the value box stops the timer and does nothing else.
    PauseForEditing(m_, win_, Panel::Car);
    EXPECT_FALSE(m_.disp.TimerEnabled);
    EXPECT_EQ(m_.sim.Paused, 0);
}

TEST_F(PanelTest, EditingAClosedBoxDoesNothingAndShortBoxesGrow) {
    // The modes panel is closed, so the edit is dropped and no line is created.
    EditPanelLine(win_, Panel::Modes, 3, "R");
    EXPECT_TRUE(win_.ModesPanel.Values.empty());
    OpenPanel(m_, win_, f_.texts, Panel::Modes);
    EditPanelLine(win_, Panel::Modes, 8, "x");
    EXPECT_EQ(win_.ModesPanel.Values,
              Lines({" ", W("Denna ruta kan du ändra i."), " ", " ", "0.04", "A", "", "", "x"}));
    CutPanelLines(win_, Panel::Modes, 4);
    EXPECT_EQ(win_.ModesPanel.Values.size(), 4u);
    // A cut beyond the end leaves the box as it is rather than padding it.
    CutPanelLines(win_, Panel::Modes, 10);  // nothing there to cut
    EXPECT_EQ(win_.ModesPanel.Values.size(), 4u);
    // The car folder field has one line, which a cut empties.
    OpenPanel(m_, win_, f_.texts, Panel::CarFolder);
    // Unlike the modes box, this field does not grow: an edit at index 1 is dropped, and the field
    // keeps its one line.
    EditPanelLine(win_, Panel::CarFolder, 1, "x");
    EXPECT_EQ(win_.CarFolderPanel.Values, Lines{m_.cfg.CarFolder});
    // A cut to 0 leaves one empty line, not an empty box.
    CutPanelLines(win_, Panel::CarFolder, 0);
    EXPECT_EQ(win_.CarFolderPanel.Values, Lines{""});
}

// ------------------------------------------------------------ applying

// The settings as the constants file writer sees them: the whole
// configuration, byte for byte.
std::string Written(Model& m, const std::string& file) {
    // Overwrites the model's SaveFileName. Each call therefore redirects later constant writes to
    // the given file.
    m.cfg.SaveFileName = file;
    WriteConstants(m);
    // Returns the whole file's bytes. Two snapshots compare equal only if no setting the writer
    // emits has changed.
    return test::ReadFileBytes(file);
}

struct CarCase {
    const char* name;
    // Pairs of line index and text, typed in order after the panel opens.
    std::vector<std::pair<std::size_t, std::string>> edits;
    int frames;  // run before the apply (0: before START)
    // A pointer to member selecting which double setting is compared after the apply.
    double Settings::*setting;
    double expected;
};

TEST_F(PanelTest, CarPanelReadsBackEveryLineByItsRule) {
    // The vehicle table of this folder holds 1400 kg and 0.72 m2.
    test::SetLine(dir_ / "Smabil16" / "FORDON.TAB", 4, "1400");
    test::SetLine(dir_ / "Smabil16" / "FORDON.TAB", 6, "0.72");
    // The cases assume -1 means "take the value from the table". -1,4 rounds to -1, so the table's
    // 1400 is used, also after 4 frames. -1.6 is not taken as -1 and stays as typed. A trailing
    // blank or letters read as 0. 1e308 / 0.12 exceeds the largest double, and the test expects 0
    // then.
    const CarCase cases[] = {
        {"kW over 0.12", {{2, "75"}}, 0, &Settings::MaxDemandCurrent, 75 / 0.12},
        {"comma", {{2, "60,0"}}, 0, &Settings::MaxDemandCurrent, 60 / 0.12},
        {"mass", {{4, "2000"}}, 0, &Settings::VehicleMass, 2000},
        {"mass from the table", {{4, "-1"}}, 0, &Settings::VehicleMass, 1400},
        {"-1.4 rounds to -1", {{4, "-1,4"}}, 4, &Settings::VehicleMass, 1400},
        {"-1.6 stays", {{4, "-1.6"}}, 0, &Settings::VehicleMass, -1.6},
        {"drag area from the table", {{13, "-1"}}, 0, &Settings::AirDragArea, 0.72},
        {"leading blank", {{10, " 9000"}}, 0, &Settings::MaxBrakeForce, 9000},
        {"trailing blank is no number", {{10, "9000 "}}, 0, &Settings::MaxBrakeForce, 0},
        {"letters give 0", {{11, "mycket"}}, 0, &Settings::AuxPower, 0},
        {"no keeping for the heating value", {{16, "x"}}, 0, &Settings::FuelHeatingValue, 0},
        {"exponent", {{18, "7e3"}}, 0, &Settings::MaxEngineRpm, 7000},
        {"too large for the factor", {{2, "1e308"}}, 0, &Settings::MaxDemandCurrent, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies the unchanged sample, so the table edits must be made again for each case.
        Fresh();
        test::SetLine(dir_ / "Smabil16" / "FORDON.TAB", 4, "1400");
        test::SetLine(dir_ / "Smabil16" / "FORDON.TAB", 6, "0.72");
        // frames 0 applies before START, and otherwise the apply happens with the run under way.
        if (c.frames > 0) Run(c.frames);
        OpenPanel(m_, win_, f_.texts, Panel::Car);
        for (const auto& [k, text] : c.edits) EditPanelLine(win_, Panel::Car, k, text);
        ASSERT_TRUE(ApplyPanel(m_, win_, f_, Panel::Car));
        // Reads back through the member pointer, so one loop covers settings of different names.
        EXPECT_DOUBLE_EQ(m_.cfg.*c.setting, c.expected);
        EXPECT_FALSE(win_.CarPanel.Visible);
        // A successful apply leaves ConstantsChanged at 0. The error tests below see it set to 1.
        EXPECT_EQ(m_.cfg.ConstantsChanged, 0);
    }
}

TEST_F(PanelTest, TheTankIsRefilledOnlyBeforeTheRunIsUnderWay) {
    // Fewer than 10 frames (0 and 9) counts as not yet under way, and the tank is filled to the
    // new 40 litres. At 10 and 30 frames, FuelLeft keeps what it had before the apply.
    for (int frames : {0, 9, 10, 30}) {
        Fresh();
        if (frames > 0) Run(frames);
        const double left = m_.sim.FuelLeft;
        OpenPanel(m_, win_, f_.texts, Panel::Car);
        EditPanelLine(win_, Panel::Car, 7, "40");
        ApplyPanel(m_, win_, f_, Panel::Car);
        EXPECT_EQ(m_.cfg.FuelTankVolume, 40);
        EXPECT_EQ(m_.sim.FuelLeft, frames < 10 ? 40.0 : left) << frames;
    }
}

TEST_F(PanelTest, CarPanelAppliedUnchangedInACommaLocaleKeepsItsValues) {
    // Set after start-up, so the panel is filled and read back with the comma while the settings
    // stay as the sample's.
    m_.disp.DecimalSeparator = ',';
    OpenPanel(m_, win_, f_.texts, Panel::Car);
    // Index 17 is the fuel density, shown as 0,75. The test expects an unchanged apply to read it
    // back as exactly 0.75.
    EXPECT_EQ(win_.CarPanel.Values[17], "0,75");
    ApplyPanel(m_, win_, f_, Panel::Car);
    EXPECT_EQ(m_.cfg.FuelDensity, 0.75);
    EXPECT_EQ(m_.cfg.FuelHeatingValue, 8.74);
    EXPECT_EQ(m_.cfg.AirDragArea, 0.65);
    EXPECT_EQ(m_.cfg.FuelTankVolume, 50);
    // The power is shown to one decimal: 708.33 x 0.12 = 84.9996 shows as
    // 85,0 and is read back as 85 / 0.12.
    EXPECT_DOUBLE_EQ(m_.cfg.MaxDemandCurrent, 85 / 0.12);
    // PanelText keeps the text of the last line read back, index 18, which is the maximum engine
    // speed.
    EXPECT_EQ(m_.cfg.PanelText, "6500");  // the last line read back
}

TEST_F(PanelTest, AMissingLineAppliesNothingAndKeepsThePanelOpen) {
    struct Case {
        Panel panel;
        std::size_t cut;      // the box keeps lines 0 to cut - 1
        std::size_t missing;  // the line the user is told of, from 1
    };
    const Case cases[] = {
        {Panel::Files, 0, 3}, {Panel::Files, 5, 7}, {Panel::Files, 16, 17}, {Panel::Car, 2, 3},
        {Panel::Car, 18, 19}, {Panel::Car, 12, 14}, {Panel::Modes, 2, 3},   {Panel::Modes, 5, 6},
    };
    // The run is under way, so a failed apply could otherwise restart the timer. The snapshot is
    // taken before any panel is touched.
    Run(4);
    const std::string before = Written(m_, tmp_.file("before.VAL"));
    for (const auto& c : cases) {
        OpenPanel(m_, win_, f_.texts, c.panel);
        // Every line is set to "1". Any line read before the missing one would then change a
        // setting, and the byte comparison would show it.
        for (std::size_t k = 0; k < BoxesOf(win_, c.panel).Values.size(); ++k)
            EditPanelLine(win_, c.panel, k, "1");
        // The timer is off. A failed apply must leave it off and the panel open.
        PauseForEditing(m_, win_, c.panel);
        CutPanelLines(win_, c.panel, c.cut);
        notices_.clear();
        EXPECT_FALSE(ApplyPanel(m_, win_, f_, c.panel));
        EXPECT_TRUE(BoxesOf(win_, c.panel).Visible);
        EXPECT_FALSE(m_.disp.TimerEnabled);
        ASSERT_EQ(notices_.size(), 1u);
        EXPECT_NE(notices_[0].find("rad " + std::to_string(c.missing) + " "), std::string::npos)
            << notices_[0];
        // Byte-equal to the snapshot: no line was applied, not even those read before the missing
        // one.
        EXPECT_EQ(Written(m_, tmp_.file("after.VAL")), before);
        EXPECT_EQ(m_.cfg.ConstantsChanged, 0);
    }
    // A box that lost only lines nobody reads applies.
    OpenPanel(m_, win_, f_.texts, Panel::Car);
    // Index 25 lies beyond every line the car panel reads, the last being 18. A cut to 19 keeps
    // all the read lines, so the apply succeeds.
    EditPanelLine(win_, Panel::Car, 25, "extra");
    CutPanelLines(win_, Panel::Car, 19);
    EXPECT_TRUE(ApplyPanel(m_, win_, f_, Panel::Car));
}

TEST(PanelLetters, TheModesLetterRule) {
    const std::pair<const char*, char> cases[] = {
        {"", ' '},  {" ", ' '}, {"  ", ' '},  {" m", 'M'}, {"m", 'M'},
        {"r", 'R'}, {"D", 'D'}, {"x y", 'X'}, {" <", '<'}, {"\xe5", '\xe5'},
    };
    // The letter is the first non-blank character, upper-cased. An empty or all-blank line gives '
    // '. "x y" gives X, and a non-ASCII byte such as \xe5 is returned unchanged.
    for (const auto& [line, letter] : cases) EXPECT_EQ(PanelLetter(line), letter) << line;
}

TEST_F(PanelTest, ModesPanelSetsModesDtAndGearsWithoutReadingAnyFile) {
    struct Case {
        const char *drive, *time, *dt, *gear;
        DriveMode driveMode;
        TimeMode timeMode;
        double Dt;
        int32_t gearMode;
    };
    // The gear line does not follow the letter rule. "a" gives automatic, but " A" gives manual
    // because of its leading blank, and an empty line gives manual. A drive letter outside the
    // enum, such as '<', is stored as its cast. Dt "x" reads as 0, and "0,5" as 0.5.
    const Case cases[] = {
        {" m", "d", "0,5", "manuell", DriveMode::Mouse, TimeMode::Fixed, 0.5, kGearManual},
        {"", "  ", "0", "a", DriveMode::Cycle, TimeMode::Cycle, 0, kGearAutomatic},
        {"<", "R", "x", "", static_cast<DriveMode>('<'), TimeMode::RealTime, 0, kGearManual},
        {"i", "r", "2", " A", DriveMode::KeyThrottle, TimeMode::RealTime, 2, kGearManual},
    };
    // With the constants file gone, any read would fail, as the car panel's apply does below. The
    // ASSERT_TRUE therefore shows the modes apply reads no file.
    fs::remove(dir_ / "CONS.VAL");  // the modes panel reads no file
    for (const auto& c : cases) {
        OpenPanel(m_, win_, f_.texts, Panel::Modes);
        EditPanelLine(win_, Panel::Modes, 2, c.drive);
        EditPanelLine(win_, Panel::Modes, 3, c.time);
        EditPanelLine(win_, Panel::Modes, 4, c.dt);
        EditPanelLine(win_, Panel::Modes, 5, c.gear);
        ASSERT_TRUE(ApplyPanel(m_, win_, f_, Panel::Modes));
        EXPECT_EQ(m_.sim.DriveMode, c.driveMode) << c.drive;
        EXPECT_EQ(m_.sim.TimeMode, c.timeMode) << c.time;
        EXPECT_EQ(m_.sim.Dt, c.Dt) << c.dt;
        EXPECT_EQ(m_.sim.GearMode, c.gearMode) << c.gear;
    }
    // Applied unchanged, in either separator, every time step stays as it was.
    for (char separator : {'.', ','})
        for (double dt : {0.04, 0.5, 1.0, 0.00001, 1.0 / 3, 25.0}) {
            m_.disp.DecimalSeparator = separator;
            m_.sim.Dt = dt;
            OpenPanel(m_, win_, f_.texts, Panel::Modes);
            ASSERT_GT(win_.ModesPanel.Values.size(), 4u);
            // The shown text must not contain e or E in either case.
            EXPECT_EQ(win_.ModesPanel.Values[4].find_first_of("eE"), std::string::npos);
            ASSERT_TRUE(ApplyPanel(m_, win_, f_, Panel::Modes));
            EXPECT_EQ(m_.sim.Dt, dt) << separator;
        }
}

TEST_F(PanelTest, ProgramPanelReadsNothingBack) {
    Run(4);
    OpenPanel(m_, win_, f_.texts, Panel::Program);
    PauseForEditing(m_, win_, Panel::Program);
    const std::string before = Written(m_, tmp_.file("before.VAL"));
    // All 13 lines set to 7. The written configuration is still byte-equal to the snapshot,
    // because the program panel reads nothing back.
    for (std::size_t k = 0; k < 13; ++k) EditPanelLine(win_, Panel::Program, k, "7");
    EXPECT_TRUE(ApplyPanel(m_, win_, f_, Panel::Program));
    EXPECT_FALSE(win_.ProgramPanel.Visible);
    EXPECT_EQ(Written(m_, tmp_.file("after.VAL")), before);
    // The timer stays off because this panel's apply does not restart the run, unlike the panels
    // in the next test.
    EXPECT_FALSE(m_.disp.TimerEnabled);  // left alone
}

TEST_F(PanelTest, RestartRuleAfterEachAppliedPanel) {
    // Above StepCount 2 the run is redrawn and goes on; else the timer is
    // left as it is.
    for (Panel p : {Panel::Files, Panel::Car, Panel::Modes, Panel::CarFolder}) {
        for (int frames : {0, 2, 3}) {
            Fresh();
            if (frames > 0) Run(frames);
            OpenPanel(m_, win_, f_.texts, p);
            PauseForEditing(m_, win_, p);
            // Hidden first, so its reappearance can only come from the redraw done by the apply.
            f_.texts.Edit5Visible = false;
            ApplyPanel(m_, win_, f_, p);
            // frames 0 and 2 leave the timer as it was (off after the pause), and only 3 frames
            // turn it back on.
            EXPECT_EQ(m_.disp.TimerEnabled, frames > 2) << static_cast<int>(p) << " " << frames;
            EXPECT_EQ(f_.texts.Edit5Visible, frames > 2);  // the static dashboard shows it
        }
    }
}

TEST_F(PanelTest, FilesPanelReRootsTableNamesAndSetsTheTitle) {
    // A second vehicle table, so the new relative name below points to a file that exists in the
    // car folder.
    fs::copy_file(dir_ / "Smabil16" / "FORDON.TAB", dir_ / "Smabil16" / "NYFORD.TAB");
    m_.disp.SnapshotHeading = "Prov";
    OpenPanel(m_, win_, f_.texts, Panel::Files);
    EditPanelLine(win_, Panel::Files, 8, "NYFORD.TAB");
    EditPanelLine(win_, Panel::Files, 9, "D:\\Gamla\\VAXEL.TAB");
    EditPanelLine(win_, Panel::Files, 2, "NEDC2.CYK");
    // Stored as Windows-1252. The title below holds the same name in UTF-8 (\xc3\xb6), so the
    // title is built with a conversion.
    EditPanelLine(win_, Panel::Files, 16, "Ny f\xf6rare");
    ASSERT_TRUE(ApplyPanel(m_, win_, f_, Panel::Files));
    const std::string car = m_.cfg.CarFolder;
    EXPECT_EQ(car, m_.cfg.StartFolder + "\\Smabil16");
    EXPECT_EQ(m_.cfg.Tford, car + "\\NYFORD.TAB");
    EXPECT_EQ(m_.cfg.Tvx, car + "\\VAXEL.TAB");
    EXPECT_EQ(m_.cfg.Ttidd, m_.cfg.StartFolder + "\\NEDC2.CYK");
    EXPECT_EQ(m_.cfg.Myname, "Ny f\xf6rare");
    // The heading, four spaces, the name, three spaces, then Bilmodell: with the car folder's last
    // part, then kMakerLine.
    EXPECT_EQ(f_.texts.Title,
              std::string("Prov    Ny f\xc3\xb6rare   Bilmodell: Smabil16") + kMakerLine);
    EXPECT_FALSE(win_.FilesPanel.Visible);
    EXPECT_EQ(m_.cfg.ConstantsChanged, 0);
    // During a run the static dashboard's title follows at once.
    Run(3);
    OpenPanel(m_, win_, f_.texts, Panel::Files);
    ApplyPanel(m_, win_, f_, Panel::Files);
    EXPECT_EQ(f_.texts.Title, DashboardTitle(m_));
}

TEST_F(PanelTest, AnErrorOfReadConstantsEndsTheApplyWithTheBoxesOpen) {
    Run(4);
    OpenPanel(m_, win_, f_.texts, Panel::Files);
    PauseForEditing(m_, win_, Panel::Files);
    EditPanelLine(win_, Panel::Files, 8, "SAKNAS.TAB");
    EditPanelLine(win_, Panel::Files, 16, "Ny");
    // A try block rather than EXPECT_THROW, so the message text can be checked for the missing
    // file's name.
    try {
        ApplyPanel(m_, win_, f_, Panel::Files);
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("SAKNAS.TAB"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(win_.FilesPanel.Visible);
    // 1 after the failure, while a successful apply leaves it at 0.
    EXPECT_EQ(m_.cfg.ConstantsChanged, 1);
    EXPECT_EQ(m_.cfg.Myname, "Ny");  // read back before the error
    EXPECT_FALSE(m_.disp.TimerEnabled);

    // The car panel: the constants file must exist although nothing is read from it.
    fs::remove(dir_ / "CONS.VAL");
    // With the constants file removed, the car apply throws an IoError. The mass typed before the
    // throw has already been stored.
    OpenPanel(m_, win_, f_.texts, Panel::Car);
    EditPanelLine(win_, Panel::Car, 4, "1500");
    EXPECT_THROW(ApplyPanel(m_, win_, f_, Panel::Car), IoError);
    EXPECT_TRUE(win_.CarPanel.Visible);
    EXPECT_EQ(m_.cfg.VehicleMass, 1500);
}

TEST_F(PanelTest, CarFolderPanelSwitchesTheCar) {
    // A full copy of the car folder, so every table the car needs exists under the new name.
    fs::copy(dir_ / "Smabil16", dir_ / "Bil2");
    OpenPanel(m_, win_, f_.texts, Panel::CarFolder);
    EXPECT_EQ(win_.CarFolderPanel.Values, Lines{m_.cfg.CarFolder});
    // A bare folder name is rooted in the start folder, and each table path follows the new
    // folder.
    EditPanelLine(win_, Panel::CarFolder, 0, "Bil2");
    ApplyPanel(m_, win_, f_, Panel::CarFolder);
    EXPECT_EQ(m_.cfg.CarFolder, m_.cfg.StartFolder + "\\Bil2");
    EXPECT_EQ(m_.cfg.Tforb, m_.cfg.StartFolder + "\\Bil2\\MOTOR.TAB");
    EXPECT_EQ(m_.cfg.Mussfil, m_.cfg.StartFolder + "\\Bil2\\Vgrad.BMP");
    // The title names the car model as it was before the apply.
    EXPECT_EQ(f_.texts.Title, std::string("    Provkorning   Bilmodell: Smabil16") + kMakerLine);
    EXPECT_FALSE(win_.CarFolderPanel.Visible);
    EXPECT_EQ(m_.cfg.ConstantsChanged, 0);

    // A folder without the car's tables: the boxes are hidden already.
    OpenPanel(m_, win_, f_.texts, Panel::CarFolder);
    // A folder that holds no tables. Unlike the files panel, this panel is already hidden when the
    // IoError is thrown, and ConstantsChanged is 1.
    EditPanelLine(win_, Panel::CarFolder, 0, "Ingen");
    EXPECT_THROW(ApplyPanel(m_, win_, f_, Panel::CarFolder), IoError);
    EXPECT_FALSE(win_.CarFolderPanel.Visible);
    EXPECT_EQ(m_.cfg.ConstantsChanged, 1);
}

TEST_F(PanelTest, AppliedPanelsReadTheTablesAgain) {
    Run(3);
    // Taken during a run, so the later apply has to read the tables again rather than rely on
    // start-up.
    const double before = m_.sim.TorqueAxisMax;
    // Three times the full-load torque: the torque axis must grow.
    const fs::path engine = dir_ / "Smabil16" / "MOTOR.TAB";
    std::vector<std::string> lines = test::Lines(test::ReadFileBytes(engine.string()));
    std::string text;
    bool inFullLoad = false;
    for (const auto& l : lines) {
        // A line starting "TAB " opens a section, and only the section starting "TAB 1 " is
        // treated as full load. Every other section is copied unchanged.
        if (l.rfind("TAB ", 0) == 0) inFullLoad = l.rfind("TAB 1 ", 0) == 0;
        double rpm = 0, torque = 0;
        // Lines where two numbers parse are rewritten with three times the torque. std::to_string
        // writes six decimals, and CRLF endings are kept.
        if (inFullLoad && std::sscanf(l.c_str(), "%lf %lf", &rpm, &torque) == 2)
            text += std::to_string(rpm) + " " + std::to_string(3 * torque) + "\r\n";
        else
            text += l + "\r\n";
    }
    test::WriteFileBytes(engine.string(), text);
    OpenPanel(m_, win_, f_.texts, Panel::Car);
    ApplyPanel(m_, win_, f_, Panel::Car);
    // The axis grows only if the apply read the changed engine table again.
    EXPECT_GT(m_.sim.TorqueAxisMax, before);
}

// ------------------------------------------------------------ text boxes

TEST(TextBoxes, NoticeAndInstructionLines) {
    const Lines notice = NoticeLines();
    // Three lines: the click-to-close line, a blank line, and the not-yet-available message.
    ASSERT_EQ(notice.size(), 3u);
    EXPECT_EQ(notice[0], W("              Denna ruta försvinner om du klickar på den."));
    EXPECT_EQ(notice[1], "");
    EXPECT_EQ(notice[2], W("Funktionen ännu ej inlagd."));

    const Lines text = InstructionLines();
    // Exactly 119 lines. The checks below use 1-based numbers, hence the n - 1 index.
    ASSERT_EQ(text.size(), 119u);
    const std::pair<std::size_t, const char*> lines[] = {
        {1, "                BRUKSANVISNING"},
        {2, "Denna ruta försvinner om du klickar på den"},
        {3, ""},
        {13, "skall vara tänd./"},
        {16, "     8 = ökat gaspådrag         2 = minskat gaspådrag    "},
        {32, "7 -  9 ger större och 1 - 3 ger mindre rattutslag än 4 - 6."},
        {49, "==============="},
        {51, "Rubrikraden: Namnet efter Ver 2.0 hämtas från \"Jag heter\" som du kan "},
        {91, "============================="},
        {114,
         "                                20 = Byt cykeltyp från tidscykel till karta eller "
         "omvänt"},
        {118, "                              120 = Automatväxel"},
        {119, "    "},
    };
    for (const auto& [n, line] : lines) EXPECT_EQ(text[n - 1], W(line)) << n;
    // Sums line lengths without line ends, so any changed character count anywhere in the text
    // changes the total.
    std::size_t bytes = 0;
    for (const auto& l : text) bytes += l.size();
    EXPECT_EQ(bytes, 4803u);  // a check sum against an edit of the text by mistake
}

TEST_F(PanelTest, NoticeAndInstructionsCloseWithTheirRedrawRules) {
    struct Case {
        int frames;
        bool noticeRestarts;      // StepCount above 2
        bool instructionsRedraw;  // StepCount above 1
    };
    // Closing the notice restarts only when StepCount is above 2, and closing the instructions
    // redraws when it is above 1. Two frames separate the rules: redraw but no restart.
    const Case cases[] = {{0, false, false}, {1, false, false}, {2, false, true}, {3, true, true}};
    for (const auto& c : cases) {
        Fresh();
        if (c.frames > 0) Run(c.frames);
        // StopStart pauses a running run. With 0 frames there is no run, so the timer is switched
        // off by hand to give every case the same start.
        StopStart(m_, f_);  // paused: the timer is off
        if (c.frames == 0) m_.disp.TimerEnabled = false;

        RunMenuCommand(m_, win_, f_, MenuCommand::PrintConstants);
        EXPECT_TRUE(win_.NoticeVisible);
        EXPECT_FALSE(f_.texts.Edit5Visible);
        EXPECT_FALSE(m_.disp.TimerEnabled);  // not touched
        ClickBox(m_, win_, f_, Box::Notice);
        EXPECT_FALSE(win_.NoticeVisible);
        EXPECT_EQ(m_.disp.TimerEnabled, c.noticeRestarts) << c.frames;
        EXPECT_EQ(f_.texts.Edit5Visible, c.noticeRestarts) << c.frames;

        // Switched off again, so any change after the instructions close would come from that
        // close.
        m_.disp.TimerEnabled = false;
        RunMenuCommand(m_, win_, f_, MenuCommand::Instructions);
        EXPECT_TRUE(win_.InstructionsVisible);
        EXPECT_FALSE(f_.texts.Edit5Visible);
        ClickBox(m_, win_, f_, Box::Instructions);
        EXPECT_FALSE(win_.InstructionsVisible);
        EXPECT_EQ(f_.texts.Edit5Visible, c.instructionsRedraw) << c.frames;
        EXPECT_FALSE(m_.disp.TimerEnabled);  // never touched
    }
}

TEST_F(PanelTest, SoundSwitchStartPictureAndPreword) {
    // The caption names the state a click would switch to: "Ljud på" while silent, "Tyst" while
    // sound is on.
    EXPECT_EQ(ContentOf(win_, MenuCommand::SwitchSound).lines, Lines{W("Ljud på")});
    RunMenuCommand(m_, win_, f_, MenuCommand::SwitchSound);
    EXPECT_TRUE(f_.texts.SoundOn);
    EXPECT_EQ(ContentOf(win_, MenuCommand::SwitchSound).lines, Lines{"Tyst"});
    RunMenuCommand(m_, win_, f_, MenuCommand::SwitchSound);
    EXPECT_FALSE(f_.texts.SoundOn);
    EXPECT_EQ(ContentOf(win_, MenuCommand::SwitchSound).lines, Lines{W("Ljud på")});

    // Each click toggles between the small place and the enlarged size. After three clicks the
    // picture is enlarged, with Left 0.
    const BoxGeometry place{248, 176, 369, 281}, enlarged{0, 0, 750, 580};
    EXPECT_EQ(win_.StartPicture, place);
    ClickBox(m_, win_, f_, Box::StartPicture);
    EXPECT_EQ(win_.StartPicture, enlarged);
    ClickBox(m_, win_, f_, Box::StartPicture);
    EXPECT_EQ(win_.StartPicture, place);
    ClickBox(m_, win_, f_, Box::StartPicture);
    EXPECT_TRUE(win_.StartButtonVisible);
    Start(m_, win_, f_);  // moved away and hidden, in whatever size it had
    EXPECT_FALSE(win_.StartButtonVisible);
    EXPECT_FALSE(win_.StartPictureVisible);
    EXPECT_EQ(win_.StartPicture.Top, 590);
    EXPECT_FALSE(win_.TitleLabelVisible);
    // Had the click reached the hidden picture, it would have toggled back to the small place with
    // Left 248. Left stays 0.
    ClickBox(m_, win_, f_, Box::StartPicture);  // hidden: no click reaches it
    EXPECT_EQ(win_.StartPicture.Left, 0);

    // No "preword.txt": the box is hidden and keeps its text and place.
    EXPECT_EQ(ContentOf(win_, f_.texts, Box::Preword).visible, false);
    EXPECT_EQ(ContentOf(win_, f_.texts, Box::Preword).lines, Lines{"MemoPreword"});
    // The place without a preword file, as the later failed read also shows.
    EXPECT_EQ(win_.PrewordBox, (BoxGeometry{16, 456, 185, 89}));
}

TEST_F(PanelTest, PrewordFromItsFileUntilClickedAway) {
    // Three CRLF-separated lines, an empty one in the middle. They are kept as Windows-1252 bytes
    // with no conversion.
    test::WriteFileBytes((dir_ / "preword.txt").string(), "F\xf6rord\r\n\r\nrad 3");
    m_ = Model();
    win_ = WindowState();
    f_.texts = DisplayTexts();
    // The preword is read during start-up, so the sequence runs again now that the file exists.
    StartupSequence(m_, win_, f_);  // in the same folder, now with its preword
    EXPECT_TRUE(f_.texts.PrewordVisible);
    EXPECT_EQ(f_.texts.PrewordLines, (Lines{"F\xf6rord", "", "rad 3"}));
    // When the preword is read, the box is enlarged over nearly the whole window.
    EXPECT_EQ(win_.PrewordBox, (BoxGeometry{1, 1, 780, 580}));
    ClickBox(m_, win_, f_, Box::Preword);
    EXPECT_FALSE(f_.texts.PrewordVisible);
}

// The preword is laid over the window as soon as it has been read: also when
// a later step of the start-up fails, never when reading it fails.
TEST_F(PanelTest, ThePrewordsPlaceWhenTheStartUpFails) {
    struct Case {
        const char* what;
        // With a folder of that name, reading fails, so the box keeps its default place and text.
        bool prewordFolder;  // "preword.txt" is a folder: it cannot be read
        BoxGeometry place;
        Lines lines;
    };
    const Case cases[] = {
        {"no CONS.VAL", false, {1, 1, 780, 580}, {"F\xf6rord"}},
        {"preword unreadable", true, {16, 456, 185, 89}, {"MemoPreword"}},
    };
    for (const auto& c : cases) {
        Fresh();
        // With no constants file, start-up throws an IoError after the preword step. Only the
        // preword's own outcome differs between the cases.
        fs::remove(dir_ / "CONS.VAL");
        if (c.prewordFolder)
            fs::create_directory(dir_ / "preword.txt");
        else
            test::WriteFileBytes((dir_ / "preword.txt").string(), "F\xf6rord\r\n");
        m_ = Model();
        win_ = WindowState();
        f_.texts = DisplayTexts();
        EXPECT_THROW(StartupSequence(m_, win_, f_), IoError) << c.what;
        EXPECT_EQ(win_.PrewordBox, c.place) << c.what;
        EXPECT_TRUE(f_.texts.PrewordVisible) << c.what;
        EXPECT_EQ(f_.texts.PrewordLines, c.lines) << c.what;
    }
}

// ------------------------------------------------------------ menus

TEST(Menus, TheMenuBarInOrderWithEveryCaption) {
    const WindowState win;
    std::vector<std::string> seen;
    for (const MenuDef& menu : MenuBar()) {
        // One line per menu: the caption in Windows-1252, then each entry's caption and its
        // internal name in brackets, and " -" for a separator. A menu without entries names its
        // own command.
        std::string line = Utf8ToCp1252(menu.caption) + ":";
        if (menu.entries.empty()) line += " [" + std::string(MenuItemName(menu.command)) + "]";
        for (const MenuEntry& e : menu.entries)
            line += e.separator
                        ? std::string(" -")
                        : " " + MenuCaption(win, e.command) + " [" + MenuItemName(e.command) + "]";
        seen.push_back(line);
    }
    // MKonst4 has an empty caption, hence the two spaces before its name.
    const std::vector<std::string> expected = {
        W("Konstanter: Använda filer [MKonst1] Bilkonstanter. [MKonst2] Programkonstanter "
          "[MKonst3]  [MKonst4] Moder [MKonst5]"),
        "Bilmapp: [MBilmapp]",
        W("Hämta: Konstanter [MGetKonst] Konstanter och variabler [GetVar] Musseldiagram "
          "[MGetMuss] -"),
        "Spara: Spara konstanter som [MSaveAs1] Spara konstanter och variabler som [MSaveAs2] - "
        "Skriv ut konstanter [Print1] Skriv ut konstanter och variabler [Print2]",
        "Stopp/Start: [St]",
        "Bruksanvisning: [Anvisn]",
        W("Ljud: Redigera [Redigera1] Ljud på [Ljudp1]"),
    };
    EXPECT_EQ(seen, expected);
}

TEST(Menus, FileDialogsAskWithTheirOwnTitlesFiltersAndNames) {
    Model m;
    m.cfg.CarFolder = "C:\\S\\Bil";
    const WindowState win;
    struct Case {
        MenuCommand command;
        FileDialogRequest request;
    };
    // LoadMap's folder comes from CarFolder with its backslashes turned into slashes. The save
    // dialogs have no title, and LoadConstants offers CONS.VAL.
    const Case cases[] = {
        {MenuCommand::LoadConstants,
         {false, "Hämta konstanter", "Värdefiler|*.VAL|Alla filer|*.*", ".VAL", "CONS.VAL", ""}},
        {MenuCommand::SaveConstants, {true, "", "Värdefiler|*.VAL|Alla filer|*.*", "", "", ""}},
        {MenuCommand::LoadMap,
         {false, "Hämta musseldiagram",
          "Bitmaps (*.bmp)|*.bmp|All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf", ".BMP",
          "Vgrad.BMP", "C:/S/Bil"}},
        {MenuCommand::SaveSnapshot, {true, "", "", "", "", ""}},
        {MenuCommand::LoadSnapshot, {false, "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(AsksForFile(c.command));
        const FileDialogRequest d = FileDialogOf(m, win, c.command);
        EXPECT_EQ(d.save, c.request.save);
        EXPECT_EQ(d.title, c.request.title);
        EXPECT_EQ(d.filter, c.request.filter);
        EXPECT_EQ(d.defaultExtension, c.request.defaultExtension);
        EXPECT_EQ(d.initialName, c.request.initialName);
        EXPECT_EQ(d.folder, c.request.folder);
    }
    // Commands that act at once, with no dialog.
    for (MenuCommand c : {MenuCommand::FilesPanel, MenuCommand::PauseOrResume,
                          MenuCommand::PrintConstants, MenuCommand::SwitchSound})
        EXPECT_FALSE(AsksForFile(c));
}

// Everything the window shows, to tell whether a command changed anything.
std::string Shown(const Model& m, const WindowState& win, const DisplayTexts& texts) {
    // The dump of every box, the sound caption, the timer state, Paused and StepCount. Equal
    // strings mean nothing shown changed.
    std::string all;
    for (Box b : kBoxes) all += DumpText(ContentOf(win, texts, b));
    all += DumpText(ContentOf(win, MenuCommand::SwitchSound));
    return all + (m.disp.TimerEnabled ? "on" : "off") + std::to_string(m.sim.Paused) +
           std::to_string(m.sim.StepCount);
}

TEST_F(PanelTest, EveryMenuCommandWithoutADialog) {
    struct Case {
        MenuCommand command;
        Box shows;  // the box it opens, or the window title for none
    };
    const Case cases[] = {
        {MenuCommand::FilesPanel, Box::FilesValues},
        {MenuCommand::CarPanel, Box::CarValues},
        {MenuCommand::ProgramPanel, Box::ProgramValues},
        {MenuCommand::ModesPanel, Box::ModesLabels},
        {MenuCommand::CarFolderPanel, Box::CarFolderField},
        {MenuCommand::PrintConstants, Box::Notice},
        {MenuCommand::Instructions, Box::Instructions},
    };
    // The timer is on after five frames, and no command in this list may stop it.
    Run(5);
    for (const auto& c : cases) {
        // Boxes opened by earlier cases stay open, so each command's own box must still be hidden
        // beforehand.
        ASSERT_FALSE(IsVisible(win_, f_.texts, c.shows));
        RunMenuCommand(m_, win_, f_, c.command);
        EXPECT_TRUE(IsVisible(win_, f_.texts, c.shows)) << MenuItemName(c.command);
        EXPECT_TRUE(m_.disp.TimerEnabled);  // none stops the run
    }
    // The items without an action change nothing at all.
    const std::string before = Shown(m_, win_, f_.texts);
    // Items with no action. The whole Shown string must stay equal.
    for (MenuCommand c :
         {MenuCommand::EmptyItem, MenuCommand::PrintEverything, MenuCommand::EditSounds})
        RunMenuCommand(m_, win_, f_, c);
    EXPECT_EQ(Shown(m_, win_, f_.texts), before);
    // "Stopp/Start" pauses and resumes.
    RunMenuCommand(m_, win_, f_, MenuCommand::PauseOrResume);
    EXPECT_FALSE(m_.disp.TimerEnabled);
    RunMenuCommand(m_, win_, f_, MenuCommand::PauseOrResume);
    EXPECT_TRUE(m_.disp.TimerEnabled);
}

TEST_F(PanelTest, DialogCommandsActOnlyOnAConfirmedName) {
    Run(5);
    const std::string constantsFile = m_.cfg.ConstantsFileName;
    // Removed, so a cancelled load that read it would throw.
    fs::remove(dir_ / "CONS.VAL");  // a cancelled load must not read it
    for (MenuCommand c :
         {MenuCommand::LoadConstants, MenuCommand::LoadMap, MenuCommand::SaveConstants,
          MenuCommand::LoadSnapshot, MenuCommand::SaveSnapshot}) {
        // Called before each dialog, as the window does before showing one. After a cancel, the
        // run goes on.
        BeforeFileDialog(m_, c);
        EXPECT_NO_THROW(RunMenuCommand(m_, win_, f_, c, std::nullopt)) << MenuItemName(c);
        EXPECT_TRUE(m_.disp.TimerEnabled) << MenuItemName(c);  // the run goes on
    }
    EXPECT_EQ(m_.cfg.ConstantsFileName, constantsFile);
    EXPECT_EQ(FileDialogOf(m_, win_, MenuCommand::LoadConstants).initialName, "CONS.VAL");

    // A confirmed save writes the file, and its dialog offers the name next time.
    const std::string saved = tmp_.file("ny.VAL");
    // The confirmed name is written, and it becomes the save dialog's initial name.
    RunMenuCommand(m_, win_, f_, MenuCommand::SaveConstants, saved);
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(FileDialogOf(m_, win_, MenuCommand::SaveConstants).initialName, saved);
    // Loading sets ConstantsFileName, and the load dialog then offers the same name.
    RunMenuCommand(m_, win_, f_, MenuCommand::LoadConstants, saved);
    EXPECT_EQ(m_.cfg.ConstantsFileName, saved);
    EXPECT_EQ(FileDialogOf(m_, win_, MenuCommand::LoadConstants).initialName, saved);
}

// ------------------------------------------------------------ components

TEST(Components, NamesAndTheirDumps) {
    // Each box name maps back to its own box, and each menu item name to its command.
    for (Box b : kBoxes) EXPECT_EQ(BoxNamed(BoxName(b)), b) << BoxName(b);
    for (const MenuDef& menu : MenuBar()) {
        if (menu.entries.empty()) {
            EXPECT_EQ(MenuItemNamed(MenuItemName(menu.command)), menu.command);
        }
        for (const MenuEntry& e : menu.entries) {
            if (e.separator) continue;
            EXPECT_EQ(MenuItemNamed(MenuItemName(e.command)), e.command);
        }
    }
    // Unknown or differently cased names give neither a box nor a menu item.
    for (const char* unknown : {"Memo8", "memo5", "Edit1", "Button1", "N1", "MKonst0", ""})
        EXPECT_FALSE(BoxNamed(unknown) || MenuItemNamed(unknown)) << unknown;

    DisplayTexts texts;
    const WindowState win;
    // The title is kept in UTF-8, and the dump writes it as Windows-1252, so \xc3\x85 becomes
    // \xc5.
    texts.Title = "Kravelo \xc3\x85";  // the title is UTF-8; a dump writes bytes
    EXPECT_EQ(DumpText(ContentOf(win, texts, Box::WindowTitle)), "visible\r\nKravelo \xc5\r\n");
    // A dump is the state word and CRLF, then each line with CRLF. A box with no lines gives only
    // the state line, while one empty line adds another CRLF.
    EXPECT_EQ(DumpText(ContentOf(win, texts, Box::StartPicture)), "visible\r\n");
    EXPECT_EQ(DumpText(ContentOf(win, texts, Box::MessageField)), "hidden\r\n\r\n");
    EXPECT_EQ(DumpText(ContentOf(win, texts, Box::CarFolderField)), "hidden\r\n\r\n");
    EXPECT_EQ(DumpText(ContentOf(win, texts, Box::CarValues)), "hidden\r\n");
    EXPECT_EQ(DumpText(ContentOf(win, MenuCommand::EmptyItem)), "visible\r\n\r\n");
    // The title label holds the name with a blank between its letters.
    EXPECT_EQ(DumpText(ContentOf(win, texts, Box::TitleLabel)), "visible\r\nK r a v e l o\r\n");
    texts.Edit2Text = "Dikeskörning";
    texts.Edit2Visible = true;
    EXPECT_EQ(DumpText(ContentOf(win, texts, Box::MessageField)), "visible\r\nDikesk\xf6rning\r\n");
}

TEST_F(PanelTest, TheKeyFieldHoldsTheKeysUntilTheFrame) {
    // The field shows Edit1 until the first frame clears it.
    EXPECT_EQ(win_.KeyFieldText, "Edit1");
    Run(1);
    EXPECT_EQ(win_.KeyFieldText, "");
    // Each key is appended to the field, and KeyCommand holds the last key pressed.
    KeyPress(m_, win_, '8');
    KeyPress(m_, win_, '2');
    EXPECT_EQ(win_.KeyFieldText, "82");
    EXPECT_EQ(m_.sim.KeyCommand, '2');
    // The frame consumes the keys and empties the field.
    EXPECT_TRUE(RunFrame(m_, win_, f_));
    EXPECT_EQ(win_.KeyFieldText, "");

    // A frame that finds the run over does nothing: the keys stay.
    m_.cfg.EndTime = m_.sim.SimTime;
    KeyPress(m_, win_, '4');
    EXPECT_FALSE(RunFrame(m_, win_, f_));
    EXPECT_EQ(win_.KeyFieldText, "4");
    // The field holds at most 250 characters.
    for (int i = 0; i < 300; ++i) KeyPress(m_, win_, '6');
    // 300 presses end at 250 characters: the earlier 4 and 249 sixes. KeyCommand still follows
    // each press beyond the cap.
    EXPECT_EQ(win_.KeyFieldText, "4" + std::string(249, '6'));
    EXPECT_EQ(m_.sim.KeyCommand, '6');
}

}  // namespace
}  // namespace kravelo
