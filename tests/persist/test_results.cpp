// The result file and the complementary result file: headers, row format,
// recording states, the energy sum and that no written row is ever lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/errors.h"
#include "persist/results.h"
#include "sim/state.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

using test::ReadFileBytes;

const std::string kDashes =
    "---------- ---------- ---------- ---------- ---------- ---------- ---------- ---------- "
    "---------- ---------- ---------- ---------- ---------- ---------- ----------";
const std::string kHeader =
    "1 Varvt rpm 2 Mom  Nm  3  U  V    4  P  kW  5 Energi   6 Acc m/s2 7 Broms N  8 Iaba  A  "
    "9 Pla  kW  10 IC v.gr 11 dv m/s  12 v  m/s  13 vb  m/s 14 ltot  m  15 ttot  s\r\n" +
    kDashes + "\r\n";
const std::string kHeaderP =
    "  1 Pelm kW  2 nel rpm  3 mel Nm   4 Pgen kW  5 Pbroms br 6 Preg kW 7 Ppic kW  8 nic rpm  "
    "9 mic Nm   10 Ila  A 11 CO g    12 NOx g   13 HC g    14 vb-v m/s 15 ttot  s\r\n" +
    kDashes + "\r\n";

// The lines of a file after its two header lines, without their CR LF.
std::vector<std::string> Rows(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(start, bytes.size()) << "last line without CR LF";
    EXPECT_GE(lines.size(), 2u);
    lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(2, lines.size()));
    return lines;
}

// The fields of a row: each is a blank and at least ten characters.
std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < row.size();) {
        EXPECT_EQ(row[i], ' ');
        std::size_t j = row.find_first_not_of(' ', i);
        std::size_t end = std::max(row.find(' ', j), i + 11);
        if (end > row.size()) end = row.size();
        fields.push_back(row.substr(i, end - i));
        i = end;
    }
    return fields;
}

class ResultFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        m.cfg.SaveFlags = {'0', '1', '1', '1'};
        m.cfg.SaveFlagsLen = 4;
        m.cfg.Tresultat = dir.file("RESULTAT.TXT");
        m.cfg.Tresultatp = dir.file("RESULTATP.TXT");
        m.rec.ResultState = m.rec.ResultStateP = ResultState::Closed;
        s.NominalVoltage = 120.0;
        s.Dt = 0.04;
    }
    void Flags(const char* f) { m.cfg.SaveFlags = {f[0], f[1], f[2], f[3]}; }
    // The step's last action.
    void WriteRows() {
        if (m.cfg.SaveFlags[0] == '1' && m.rec.ResultState == ResultState::Recording)
            WriteResultRow(m);
        if (m.cfg.SaveFlags[1] == '1' && m.rec.ResultStateP == ResultState::Recording)
            WriteResultRowP(m);
    }
    // A step with every column different from 0; the rows below were worked
    // out from these values with printf("%10.*f").
    void TypicalStep() {
        s.EngineRpm = 2500.5;  // ties go to the even neighbour
        s.EngineTorque = 84.5;
        s.EnginePower = 45678;
        s.EngineCurrent = 10;
        m.rec.ResultEnergy = 100;
        s.Speed = 12.345;
        s.PrevSpeed = 12.0;
        s.BrakeForce = 1500.4;
        m.held.HeldIaba = 7;
        m.held.HeldIla = 2.5;
        m.held.HeldMel = 50;
        m.held.HeldPregCurrent = 3;
        s.EngineEfficiency = 0.125;
        s.TargetSpeed = 13;
        s.TotalDistance = 1234.5;
        m.held.HeldDistance = 1000;
        s.GearStageRpm = 3000;
        s.CoTotal = 12.5;
        s.NoxTotal = 3.5;
        s.HcTotal = -0.4;
        s.SimTime = 7.5;
    }

    test::TempDir dir;
    Model m;
    SimState& s = m.sim;
};

TEST_F(ResultFiles, HeaderLines) {
    // Fifteen groups of ten dashes, one over each field of a row.
    ASSERT_EQ(kDashes.size(), 15u * 11 - 1);
    for (std::size_t i = 0; i < kDashes.size(); ++i)
        ASSERT_EQ(kDashes[i], i % 11 == 10 ? ' ' : '-') << i;

    Flags("1111");
    OpenResultFiles(m);
    EXPECT_EQ(m.rec.ResultState, ResultState::Recording);
    EXPECT_EQ(m.rec.ResultStateP, ResultState::Recording);
    EXPECT_EQ(ReadFileBytes(m.cfg.Tresultat), kHeader);
    EXPECT_EQ(ReadFileBytes(m.cfg.Tresultatp), kHeaderP);
}

TEST_F(ResultFiles, SaveFlagsChooseTheFiles) {
    struct Case {
        const char* flags;
        int shown;
        bool result, resultP;
    };
    const std::vector<Case> cases = {
        {"0111", 4, false, true}, {"1000", 4, true, false}, {"0011", 4, false, false},
        {"1100", 4, true, true},  {"1100", 1, true, true},  // all four tested, shown or not
        {"J1  ", 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        std::filesystem::remove(m.cfg.Tresultat);
        std::filesystem::remove(m.cfg.Tresultatp);
        m.rec = RecordingState{};
        m.rec.ResultState = m.rec.ResultStateP = ResultState::Closed;
        Flags(c.flags);
        m.cfg.SaveFlagsLen = c.shown;
        OpenResultFiles(m);
        EXPECT_EQ(std::filesystem::exists(m.cfg.Tresultat), c.result);
        EXPECT_EQ(std::filesystem::exists(m.cfg.Tresultatp), c.resultP);
        EXPECT_EQ(m.rec.ResultState, c.result ? ResultState::Recording : ResultState::Closed);
        EXPECT_EQ(m.rec.ResultStateP, c.resultP ? ResultState::Recording : ResultState::Closed);
    }
}

TEST_F(ResultFiles, RowsOfBothFiles) {
    Flags("1111");
    OpenResultFiles(m);
    TypicalStep();
    WriteRows();
    CloseResultFile(m);
    CloseResultFileP(m);
    EXPECT_EQ(m.rec.ResultState, ResultState::Closed);
    EXPECT_EQ(m.rec.ResultStateP, ResultState::Closed);

    // Energy 100 + 10 x 120 x 0.04 = 148; acceleration 0.345 / 0.04; efficiency
    // 0.125 to two decimals is a tie (0.12); brake power of the step
    // 1500.4 x 0.001 x ((12 + 12.345) x 0.04 / 2) / 0.04 = 18.26.
    EXPECT_EQ(Rows(ReadFileBytes(m.cfg.Tresultat)),
              std::vector<std::string>{
                  "       2500         84        120         46      148.0       8.63       1500"
                  "          7        0.3       0.12        0.7       12.3       13.0       1234"
                  "       7.50"});
    EXPECT_EQ(Rows(ReadFileBytes(m.cfg.Tresultatp)),
              std::vector<std::string>{
                  "       15.7       3000       50.0          0       18.3        0.4       45.7"
                  "       2500       84.5        2.5         12          4         -0        0.7"
                  "        7.5"});
    EXPECT_EQ(m.rec.ResultEnergy, 148.0);
}

TEST_F(ResultFiles, FieldWidthsAndRounding) {
    struct Case {
        double value;
        const char* rpm;      // complementary column 8, no decimals
        const char* simTime;  // complementary column 15, one decimal
    };
    const std::vector<Case> cases = {
        {7.5, "          8", "        7.5"},
        {2.5, "          2", "        2.5"},
        {-3.25, "         -3", "       -3.2"},  // -3.25 is exact: a tie, to even
        {0.05, "          0", "        0.1"},   // 0.05 lies a little above
        {-0.04, "         -0", "       -0.0"},  // negative, rounded to zero
        {-0.0, "          0", "        0.0"},   // an exact zero has no sign
        {0.0, "          0", "        0.0"},
        {1234567.5, "    1234568", "  1234567.5"},
        {12345678901.0, " 12345678901", " 12345678901.0"},  // wider than ten
        {-1e15, " -1000000000000000", " -1000000000000000.0"},
    };
    OpenResultFiles(m);
    for (const Case& c : cases) {
        s.EngineRpm = c.value;
        s.SimTime = c.value;
        WriteResultRowP(m);
    }
    CloseResultFileP(m);
    const auto rows = Rows(ReadFileBytes(m.cfg.Tresultatp));
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].value);
        const auto fields = Fields(rows[i]);
        ASSERT_EQ(fields.size(), 15u);
        EXPECT_EQ(fields[7], cases[i].rpm);
        EXPECT_EQ(fields[14], cases[i].simTime);
        // A wide field pushes the later ones to the right.
        EXPECT_EQ(rows[i].size(), 165 + (fields[7].size() - 11) + (fields[14].size() - 11));
    }
}

TEST_F(ResultFiles, ExampleStepEndsTheRows) {
    Flags("1111");
    OpenResultFiles(m);
    s.Speed = 12.345;
    s.TargetSpeed = 13;
    s.SimTime = 7.5;
    WriteRows();
    FlushResultFiles(m);
    const std::string row = Rows(ReadFileBytes(m.cfg.Tresultat)).at(0);
    const std::string rowP = Rows(ReadFileBytes(m.cfg.Tresultatp)).at(0);
    EXPECT_EQ(row.size(), 165u);
    EXPECT_EQ(row.substr(row.size() - 11), "       7.50");
    EXPECT_EQ(rowP.size(), 165u);
    EXPECT_EQ(rowP.substr(rowP.size() - 22), "        0.7        7.5");
}

// Column 5 of the complementary file is the brake power of the step; whatever
// the distance driven before, and with Dt 0 no inf or nan appears.
TEST_F(ResultFiles, BrakePowerAndZeroTimeStep) {
    Flags("1111");
    OpenResultFiles(m);
    s.BrakeForce = 2000;
    s.PrevSpeed = 10;
    s.Speed = 9.5;
    s.TotalDistance = 5000;
    m.held.HeldDistance = 100;
    WriteRows();  // 2000 x 0.001 x ((10 + 9.5) x 0.04 / 2) / 0.04 = 19.5
    s.Dt = 0;
    WriteRows();
    FlushResultFiles(m);
    const auto rowsP = Rows(ReadFileBytes(m.cfg.Tresultatp));
    const auto rows = Rows(ReadFileBytes(m.cfg.Tresultat));
    ASSERT_EQ(rowsP.size(), 2u);
    EXPECT_EQ(Fields(rowsP[0])[4], "       19.5");
    EXPECT_EQ(Fields(rowsP[1])[4], "        0.0");
    EXPECT_EQ(Fields(rows[0])[5], "     -12.50");  // (9.5 - 10) / 0.04
    EXPECT_EQ(Fields(rows[1])[5], "       0.00");
}

TEST_F(ResultFiles, EnergyGrowsOnlyWithWrittenRows) {
    Flags("1111");
    s.EngineCurrent = 10;  // 10 x 120 x 0.04 = 48 a row

    // State 'K' without an open file, as a loaded snapshot leaves it: nothing.
    m.rec.ResultState = m.rec.ResultStateP = ResultState::Recording;
    WriteRows();
    EXPECT_EQ(m.rec.ResultEnergy, 0);
    EXPECT_FALSE(std::filesystem::exists(m.cfg.Tresultat));
    EXPECT_FALSE(std::filesystem::exists(m.cfg.Tresultatp));

    m.rec.ResultState = m.rec.ResultStateP = ResultState::Closed;
    OpenResultFiles(m);
    WriteRows();
    WriteRows();
    WriteResultRowP(m);  // changes no variable
    EXPECT_EQ(m.rec.ResultEnergy, 96);
    FlushResultFiles(m);
    const auto rows = Rows(ReadFileBytes(m.cfg.Tresultat));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Fields(rows[0])[4], "       48.0");
    EXPECT_EQ(Fields(rows[1])[4], "       96.0");
    EXPECT_EQ(Rows(ReadFileBytes(m.cfg.Tresultatp)).size(), 3u);
}

TEST_F(ResultFiles, TwoRunsOneAfterTheOther) {
    m.rec.FlushEveryRow = false;
    OpenResultFiles(m);
    for (int i = 1; i <= 3; ++i) {
        s.SimTime = i;
        WriteRows();
    }
    CloseResultFileP(m);
    ASSERT_EQ(Rows(ReadFileBytes(m.cfg.Tresultatp)).size(), 3u);

    OpenResultFiles(m);
    s.SimTime = 42;
    WriteRows();
    CloseResultFileP(m);
    const auto rows = Rows(ReadFileBytes(m.cfg.Tresultatp));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Fields(rows[0])[14], "       42.0");
}

// A state set back to '-' while the file is still open (a loaded snapshot):
// the new file starts empty, and no buffered row of the old one lands in it.
TEST_F(ResultFiles, ANewFileReplacesOneStillOpen) {
    m.rec.FlushEveryRow = false;
    OpenResultFiles(m);
    for (int i = 0; i < 5; ++i) WriteRows();
    m.rec.ResultStateP = ResultState::Closed;
    OpenResultFiles(m);
    EXPECT_EQ(ReadFileBytes(m.cfg.Tresultatp), kHeaderP);
    m.rec = RecordingState{};  // the file goes away
    EXPECT_EQ(ReadFileBytes(m.cfg.Tresultatp), kHeaderP);
}

TEST_F(ResultFiles, AFileThatCannotBeCreated) {
    m.cfg.Tresultatp = dir.file("missing/RESULTATP.TXT");
    try {
        OpenResultFiles(m);
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.file(), m.cfg.Tresultatp);
        EXPECT_NE(std::string(e.what()).find("kan inte skapas"), std::string::npos);
    }
    EXPECT_EQ(m.rec.ResultStateP, ResultState::Closed);
    WriteRows();  // not recording: nothing happens
}

TEST_F(ResultFiles, AWriteErrorNamesTheFile) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    m.cfg.Tresultatp = "/dev/full";
    EXPECT_THROW(OpenResultFiles(m), IoError);
    EXPECT_EQ(m.rec.ResultStateP, ResultState::Closed);
}

// In the window every row is on the disk when the call returns; otherwise rows
// may wait in the buffer, but every way out writes them.
TEST_F(ResultFiles, NoRowIsLost) {
    OpenResultFiles(m);
    for (int i = 1; i <= 3; ++i) {
        WriteRows();
        EXPECT_EQ(Rows(ReadFileBytes(m.cfg.Tresultatp)).size(), static_cast<std::size_t>(i));
    }

    m.rec.FlushEveryRow = false;
    for (int i = 0; i < 100; ++i) WriteRows();
    FlushResultFiles(m);
    EXPECT_EQ(Rows(ReadFileBytes(m.cfg.Tresultatp)).size(), 103u);

    // An error leaves the frame, and the model goes away with it.
    const std::string name = m.cfg.Tresultatp;
    try {
        Model run = m;
        m = Model{};
        for (int i = 0; i < 2000; ++i) {
            run.sim.SimTime = i;
            WriteResultRowP(run);
        }
        throw std::runtime_error("step abandoned");
    } catch (const std::runtime_error&) {
    }
    const auto rows = Rows(ReadFileBytes(name));
    ASSERT_EQ(rows.size(), 2103u);
    EXPECT_EQ(Fields(rows.back())[14], "     1999.0");
}

}  // namespace
}  // namespace kravelo
