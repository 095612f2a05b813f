// The snapshot file: its line layout, the writer, the reading rules and
// hostile files.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "formats/errors.h"
#include "persist/snapshot.h"
#include "persist/snapshot_lines.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

using snapshot::Field;
using snapshot::Kind;
using namespace kravelo::test;

// ------------------------------------------------------------------ helpers

const void* FieldAddress(const Field& f, Model& m, int e) {
    // Visits the line's reference. The monostate alternative means the line has no variable of its
    // own, which the layout test expects only for the SaveFlags line, and gives null. Every other
    // alternative is called with the model and element index, and the address of the variable it
    // returns is taken, so two lines can be compared by address.
    return std::visit(
        [&](auto ref) -> const void* {
            if constexpr (std::is_same_v<decltype(ref), std::monostate>)
                return nullptr;
            else
                return &ref(m, e);
        },
        f.ref);
}

// The value of a line's variable as an exact text, for comparing two models.
std::string ValueText(const Field& f, Model& m, int e) {
    // SaveFlags has no single variable, because its value is the flag characters together with
    // their length. SaveFlagsText covers both, so a flag beyond the length does not take part in
    // the comparison.
    if (f.kind == Kind::SaveFlags) return m.cfg.SaveFlagsText();
    return std::visit(
        [&](auto ref) -> std::string {
            if constexpr (std::is_same_v<decltype(ref), std::monostate>) {
                // Only reached for a line without a variable, other than SaveFlags.
                return "";
            } else {
                const auto& v = ref(m, e);
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    // Quotes keep a text apart from a number's text, so a text "0" never compares
                    // equal to an integer 0, and an empty text still shows as "\"\"".
                    return "\"" + v + "\"";
                } else if constexpr (std::is_same_v<T, double>) {
                    char buf[64];
                    // Hexadecimal float notation prints every bit of the double. Any rounding in a
                    // write and read cycle therefore shows as a difference, where std::to_string
                    // would round to six decimals and hide it.
                    std::snprintf(buf, sizeof buf, "%a", v);
                    return buf;
                } else if constexpr (std::is_same_v<T, char>) {
                    // Characters are shown by their code, so NUL and other non-printing bytes are
                    // compared visibly. The unsigned cast keeps codes 128 to 255 positive.
                    return "char " + std::to_string(static_cast<unsigned char>(v));
                } else {
                    // Remaining integer types such as uint8_t and int32_t; to_string promotes a
                    // byte to int, so it prints as a number rather than as a character.
                    return std::to_string(v);
                }
            }
        },
        f.ref);
}

// The variable of a numeric line as a number.
double NumberAt(Model& m, int wanted) {
    // NaN stays as the result when the line has no arithmetic variable, such as a text or the
    // SaveFlags line. It then fails any EXPECT_EQ against a number, since NaN equals nothing.
    double value = NAN;
    // ForEachLine walks every line of the layout, so each call scans the whole file layout to find
    // one line.
    snapshot::ForEachLine([&](const Field& f, int e, int line) {
        if (line != wanted) return;
        std::visit(
            [&](auto ref) {
                if constexpr (!std::is_same_v<decltype(ref), std::monostate>) {
                    using T = std::decay_t<decltype(ref(m, e))>;
                    // Char variables are arithmetic too, so character lines also come back as
                    // their code. Int32 and byte values convert to double exactly.
                    if constexpr (std::is_arithmetic_v<T>) value = static_cast<double>(ref(m, e));
                }
            },
            f.ref);
    });
    return value;
}

// A model whose every variable in the file holds a value of its own that
// survives writing: texts with odd bytes, characters of many codes (no line
// feed), integers of both signs up to the limits, reals with up to 15
// significant digits in plain and E notation.
Model DistinctiveModel() {
    // Starts from a default model. Only variables reached through ForEachLine are set here, so
    // members outside the file keep their defaults.
    Model m;
    snapshot::ForEachLine([&](const Field& f, int e, int line) {
        std::visit(
            [&](auto ref) {
                if constexpr (!std::is_same_v<decltype(ref), std::monostate>) {
                    auto& v = ref(m, e);
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, std::string>) {
                        // The line number makes every text distinct. The added byte above 127,
                        // tab, comma, CR and embedded NUL check that the writer and reader carry
                        // such bytes unchanged inside one line.
                        v = "L" + std::to_string(line) + " \xf6\t,\r" + std::string(1, '\0') + "x";
                    } else if constexpr (std::is_same_v<T, char>) {
                        int code = (line * 37) % 256;
                        v = static_cast<char>(code == '\n' ? 0 : code);
                    } else if constexpr (std::is_same_v<T, uint8_t>) {
                        v = static_cast<uint8_t>(line * 3 + 1);
                    } else if constexpr (std::is_same_v<T, int32_t>) {
                        v = (line % 2 ? -1 : 1) * (line * 1000003 % 2000000000);
                    } else {
                        std::string text = (line % 3 ? "-" : "") + std::to_string(line) + "." +
                                           std::to_string(line % 97 + 1) + "E" +
                                           std::to_string(line * 13 % 600 - 300);
                        v = std::strtod(text.c_str(), nullptr);
                    }
                }
            },
            f.ref);
    });
    // These assignments overwrite values from the loop with edge cases: the top of a 16-bit word,
    // both int32 limits, a heading at the 250-byte length the reader keeps, a speed of 0.3 that
    // has no exact binary form, and a fourth flag 'Q' lying beyond the flag length of 3.
    m.held.HeldInt[9] = 65535;
    m.disp.OncomingArmed[100] = INT32_MIN;
    m.held.HeldTableE[1] = INT32_MAX;
    m.disp.SnapshotHeading = std::string(250, '\xe5');
    m.sim.Speed = 0.3;
    m.cfg.SaveFlags = {'1', 'x', '0', 'Q'};
    m.cfg.SaveFlagsLen = 3;
    return m;
}

// Zero lines of every kind, from the layout above: an empty text, a NUL
// character or "0".
std::vector<std::string> ZeroLines();

// Splits only at CR LF pairs, so a lone CR or LF stays inside its line. A final CR LF adds no
// empty line, while bytes after the last pair form a last line: "a\r\nb" gives {"a","b"} and
// "a\r\n" gives {"a"}.
std::vector<std::string> SplitCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t p; (p = bytes.find("\r\n", start)) != std::string::npos; start = p + 2)
        lines.push_back(bytes.substr(start, p - start));
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

// Ends every line, including the last, with CR LF, so SplitCrLf gives back the same vector when no
// line holds CR LF, including empty last lines. An empty vector gives an empty string.
std::string JoinCrLf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// Bytes outside printable ASCII 32 to 126 become \xNN, so a failure message shows NUL, CR or high
// bytes. For example, NUL prints as \x00, and the 8-byte buffer holds those four characters plus
// the terminator.
std::string Escaped(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

// "" when equal, else the first line that differs.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
    if (actual == expected) return "";
    auto a = SplitCrLf(actual), x = SplitCrLf(expected);
    for (std::size_t i = 0; i < std::max(a.size(), x.size()); ++i) {
        std::string av = i < a.size() ? a[i] : "<none>", xv = i < x.size() ? x[i] : "<none>";
        if (av != xv)
            return "line " + std::to_string(i + 1) + ": \"" + Escaped(av) + "\", expected \"" +
                   Escaped(xv) + "\"";
    }
    // Every split line matched, yet the bytes differ. For example, "a\r\n" and "a" both split to
    // {"a"}, so the difference lies in how lines are ended.
    return "line ends differ";
}

// Reads `bytes` as a snapshot into a copy of `start`.
Model ReadBytes(const TempDir& dir, const std::string& bytes, Model start = Model{},
                bool mayFail = false) {
    // The earlier input is removed so dir.write starts a new file each call.
    std::filesystem::remove(dir.file("in.snap"));
    // The written path becomes SaveFileName, the name ReadSnapshot opens. The read may then
    // replace SaveFileName with the file's own line for it.
    start.cfg.SaveFileName = dir.write("in.snap", bytes);
    try {
        // Reads into the copy `start` by reference, so whatever was read before a failure stays in
        // the returned model.
        ReadSnapshot(start);
    } catch (const IoError& e) {
        // Without mayFail, an IoError is a test failure. The model is returned in both cases.
        if (!mayFail) ADD_FAILURE() << e.what();
    }
    return start;
}

// ------------------------------------------------------------------ layout

char KindLetter(Kind k) {
    // Maps each kind to the letter used in kLayout, so ForEachLine's lines can be compared as text
    // with ExpandLayout's.
    switch (k) {
        case Kind::Text:
            return 't';
        case Kind::SaveFlags:
            return 'f';
        case Kind::Char:
            return 'c';
        case Kind::PausedChar:
            return 'p';
        case Kind::SkippedText:
            return 's';
        case Kind::Int:
            return 'i';
        case Kind::Byte:
            return 'b';
        case Kind::Word:
            return 'w';
        case Kind::Real:
            return 'r';
        case Kind::StreamByte:
            return 'y';
    }
    // Only reached for a value outside the named kinds; '?' matches no layout letter, so the
    // comparison fails.
    return '?';
}

struct LayoutRow {
    int first;          // first line of the row
    char kind;          // letter as in KindLetter
    const char* names;  // in line order; "Name*n" is elements 1 to n of an array
};

// The file layout as the format describes it, row by row. t text, f flag
// text, c character, p pause character, s text passed over on reading,
// i integer, b byte, w 16-bit word, r real, y byte read from the stream.
const LayoutRow kLayout[] = {
    {1, 't', "SnapshotHeading CarModelName StartFolder"},
    {4, 'c', "SpecialFlag"},
    {5, 'i', "LoopIndex"},
    {6, 'r', "HeldReal1"},
    {7, 'i', "HeldInt1 HeldInt2 HeldInt3 HeldInt4 HeldInt5 HeldInt6 HeldInt7"},
    {14, 'r', "ResultEnergy HeldReal2 HeldReal3 HeldReal4"},
    {18, 't', "HeldText1 HeldText2"},
    {20, 'c', "RunState"},
    {21, 'r', "ProgramSpare4"},
    {22, 'f', "SaveFlags"},
    {23, 'i', "StepCount"},
    {24, 'r', "HeldReal5 SpeedBlend"},
    {26, 't', "Myname"},
    {27, 'c', "ProgramSpare10"},
    {28, 'b', "ConstantsChanged"},
    {29, 'r', "CycleTime HeldReal6 CycleTimeMark SimTime HoldUntil Dt ClockNow ClockPrev"},
    {37, 'p', "Paused"},
    {38, 'r',
     "MapDistance HeldReal7 MapDistanceMark TotalDistance HeldDistance Altitude "
     "SpareStartValue HeldReal8"},
    {46, 'c', "GearStageRan HeldChar1"},
    {48, 'r',
     "SpareStartValue9 SpareStartValue10 HeldReal9 HeldReal10 HeldReal11 HeldReal12 "
     "HeldReal13 CarSpare8"},
    {56, 'i', "ModeCode PrevModeCode HeldInt8"},
    {59, 'c', "DriveMode SlopeMode TimeMode SpareMode CycleType HeldChar2"},
    {65, 'i', "CruiseSteps BrakeSteps"},
    {67, 'w', "HeldInt9"},
    {68, 'c', "ResistanceOffsetMode"},
    {69, 'r', "HeldReal14"},
    {70, 'i', "HeldInt10 HeldInt11 HeldInt12 HeldInt13 HeldInt14 HeldInt15 HeldInt16 HeldInt17"},
    {78, 'r', "AverageConsumption"},
    {79, 'i', "HeldInt18"},
    {80, 'r', "HeldReal15"},
    {81, 't',
     "ConstantsFileName CarFolder Mussfil Ttidd Tkarta SpareFile1 Tforb SpareFile2 Tford "
     "SpareFile4 SpareFile3 Tvx Tresultat Tresultatp"},
    {95, 'c', "ResultState ResultStateP"},
    {97, 't', "HeldText3 SaveFileName"},
    {99, 'r',
     "MaxDemandCurrent AltMaxDemandCurrent MaxEngineRpm MaxDemandCurrentInUse VehicleMass "
     "RefMass AirDragArea CarSpare4 CarSpare5 FuelTankVolume CarSpare7 CarSpare13 CarSpare14 "
     "EndTime EndDistance MaxBrakeForce ResistanceOffset RefAirDragArea ProgramSpare6 "
     "HeldReal16 HeldReal17 ThrottleStepInterval ThrottleStepClock CycleRowStartShown "
     "CycleSpeedDemand CycleSlope CycleModeValue CycleDt PrevCycleCurve RowStart RowSpeed "
     "RowSlope RowMode RowDt RowCurve NextRowStart CycleRowAhead*6 CycleRowInEffect*6"},
    {147, 's', "CycleOpenName"},
    {148, 'y', "SecondaryTotalsOn HeldByte1"},
    {150, 'r',
     "Slope HeldReal18 EngineCurrent HeldReal19 NominalVoltage HeldReal20 DriveRpm "
     "DriveTorque HeldReal21 HeldReal22 HeldReal23 HeldReal24 HeldReal25 HeldReal26 "
     "EngineRpm EngineTorque RatioInGear EnginePower FullLoadTorque"},
    {169, 'i',
     "LookupKeyRpm LookupKeyTorque HeldInt19 EfficiencyMilli CoFactorMilli NoxFactorMilli "
     "HcFactorMilli"},
    {176, 'r',
     "TorqueAxisScale DemandCurrent HeldReal27 HeldReal28 HeldReal29 GearStageRpm HeldMel "
     "HeldReal30 WheelPower CarSpare11 HeldReal31 HeldReal32 HeldReal33 HeldReal34 "
     "HeldReal35 HeldReal36 HeldReal37 AuxPower HeldPregCurrent HeldReal38 HeldReal39 "
     "HeldReal40 HeldReal41 HeldReal42 HeldIaba HeldReal43 HeldReal44 HeldReal45 HeldReal46 "
     "HeldReal47 HeldReal48 HeldReal49 HeldReal50 HeldIla HeldReal51 HeldReal52 HeldReal53 "
     "HeldReal54 HeldReal55 HeldReal56 FuelLeft FuelFlow EngineEfficiency"},
    {219, 'c', "StopOnEmptyTank"},
    {220, 'r',
     "FuelHeatingValue FuelDensity TargetSpeed CycleRowSpeedShown SavedTargetSpeed Speed "
     "PrevSpeed HeldReal57 ResistanceForce HeldReal58 BrakeForce HeldReal59 HeldReal60 "
     "CoTotal NoxTotal HcTotal CoTotalPrev NoxTotalPrev HcTotalPrev CoTotalB NoxTotalB "
     "HcTotalB"},
    {242, 'b', "Gear"},
    {243, 'r',
     "UpshiftSpeed*10 DownshiftSpeed*10 GearEfficiencyA*10 GearRatio*10 GearEfficiencyB*10"},
    {293, 'i', "GearMode"},
    {294, 't', "PanelText HeldText4"},
    {296, 'i', "MapPointX MapPointY"},
    {298, 'r', "TorqueAxisMax"},
    {299, 'c', "KeyCommand ProgramSpare7"},
    {301, 'i', "RoadHeadingInt LateralOffset SteeringPos"},
    {304, 'r', "RoadHeading"},
    {305, 'c', "RoadCurvesOn"},
    {306, 'i', "HeadingError OncomingX OncomingY RoadDepth RoadFarX RoadMidX RoadsideTenths"},
    {313, 't', "HeldText5 RoadsidePictureName"},
    {315, 'b', "SpareBytes*128 HeldByte2 HeldByte3"},
    {445, 'i',
     "HeldInt20 HeldInt21 HeldInt22 HeldInt23 HeldInt24 HeldInt25 CycleMarksA*100 "
     "CycleMarksB*100 RoadsideMarks*100 HeldTableD*100 HeldTableE*100 OncomingArmed*100"},
};

// Every line of the layout as "Name kind" ("Name[e] kind" for array elements).
std::vector<std::string> ExpandLayout() {
    // Builds the expected line list from kLayout alone, independently of ForEachLine.
    std::vector<std::string> expected;
    for (const LayoutRow& row : kLayout) {
        // Each row must start right after the lines before it. For example, the row at 243 holds
        // five arrays of 10, which is 50 lines from 243 to 292, so the next row must start at 293;
        // a gap or overlap is reported with the row's names.
        if (static_cast<int>(expected.size()) + 1 != row.first) ADD_FAILURE() << row.names;
        std::istringstream words(row.names);
        std::string w;
        while (words >> w) {
            auto star = w.find('*');
            if (star == std::string::npos) {
                expected.push_back(w + " " + row.kind);
                continue;
            }
            // "CycleRowAhead*6" becomes CycleRowAhead[1] to [6]. Indices start at 1, so element 0
            // of each array lies outside the file.
            int n = std::stoi(w.substr(star + 1));
            for (int e = 1; e <= n; ++e)
                expected.push_back(w.substr(0, star) + "[" + std::to_string(e) + "] " + row.kind);
        }
    }
    return expected;
}

std::vector<std::string> ZeroLines() {
    std::vector<std::string> lines;
    for (const std::string& l : ExpandLayout()) {
        // Chooses the zero by the kind letter: an empty line for the text kinds t, f and s, one
        // NUL for the character kinds c and p, and "0" for every numeric kind.
        switch (l.back()) {
            case 't':
            case 'f':
            case 's':
                lines.push_back("");
                break;
            case 'c':
            case 'p':
                lines.push_back(std::string(1, '\0'));
                break;
            default:
                lines.push_back("0");
        }
    }
    return lines;
}

TEST(SnapshotLayout, EveryLineHoldsItsVariableInItsForm) {
    std::vector<std::string> expected = ExpandLayout();
    // 1050 lines in all: the last row starts at 445 and holds 6 single names plus 6 arrays of 100,
    // which is 606 lines ending at 1050.
    ASSERT_EQ(expected.size(), 1050u);

    std::vector<std::string> actual;
    snapshot::ForEachLine([&](const Field& f, int e, int line) {
        // ForEachLine must number lines consecutively from 1 in the order it visits them.
        EXPECT_EQ(line, static_cast<int>(actual.size()) + 1);
        std::string name = f.name;
        // An index is added only for arrays, matching ExpandLayout, which adds one only for
        // "Name*n".
        if (f.count > 1) name += "[" + std::to_string(e) + "]";
        actual.push_back(name + " " + KindLetter(f.kind));
    });
    ASSERT_EQ(actual.size(), 1050u);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
}

TEST(SnapshotLayout, EveryLineHasAVariableOfItsOwnInsideTheModel) {
    Model m;
    std::set<const void*> seen;
    // The byte range of the model object. A variable reached from a line must lie inside it, not
    // in storage outside the model.
    const char* lo = reinterpret_cast<const char*>(&m);
    const char* hi = lo + sizeof m;
    snapshot::ForEachLine([&](const Field& f, int e, int line) {
        const void* p = FieldAddress(f, m, e);
        // Only the SaveFlags line may have no variable of its own.
        if (f.kind == Kind::SaveFlags) {
            EXPECT_EQ(p, nullptr);
            return;
        }
        ASSERT_NE(p, nullptr) << "line " << line;
        EXPECT_TRUE(static_cast<const char*>(p) >= lo && static_cast<const char*>(p) < hi)
            << "line " << line;
        // insert reports false for an address already met, which means two lines would write the
        // same variable.
        EXPECT_TRUE(seen.insert(p).second) << "line " << line << " shares its variable";
    });
}

// ------------------------------------------------------------------ writing

TEST(SnapshotWrite, WritesAKnownModelByteForByte) {
    // Expected file written for the model below; every other line holds the
    // zero of its kind: "0", an empty text or a NUL character.
    Model m;
    // Each value tests one written form: negative and limit integers, a tiny and a huge real, a
    // word at 65535, bytes at 255, a pause flag and a punctuation character. The fixture fixes the
    // exact bytes for each of them.
    m.disp.SnapshotHeading = "Prov 1";
    m.cfg.StartFolder = "C:\\KRAVELO";
    m.sim.LoopIndex = -5;
    m.held.HeldReal[1] = 12.5;
    m.sim.RunState = RunState::Running;
    m.cfg.SaveFlags = {'0', '1', '1', '1'};
    m.cfg.SaveFlagsLen = 4;
    m.sim.StepCount = INT32_MAX;
    m.cfg.ConstantsChanged = 1;
    m.sim.SimTime = 0.0000015;
    m.sim.Paused = 1;
    m.sim.TotalDistance = 1234.5678;
    m.held.HeldInt[9] = 65535;
    m.cfg.VehicleMass = -1;
    m.cfg.EndDistance = 2e20;
    m.cyc.CycleOpenName = "C:\\CYKEL.TID";
    m.sim.SecondaryTotalsOn = 1;
    m.held.HeldByte[1] = 255;
    m.sim.NominalVoltage = 120;
    m.sim.Gear = 3;
    m.sim.UpshiftSpeed[1] = 1e15;
    m.sim.UpshiftSpeed[2] = -0.00001;
    m.sim.KeyCommand = '.';
    m.disp.SpareBytes[128] = 255;
    m.disp.OncomingArmed[1] = -1;
    m.disp.OncomingArmed[100] = INT32_MIN;

    TempDir dir;
    // SaveFileName is both the file written and a variable written into the file.
    m.cfg.SaveFileName = dir.file("known.snap");
    WriteSnapshot(m);
    std::string actual = ReadFileBytes(m.cfg.SaveFileName);
    std::string expected = ReadFileBytes((SourceDir() / "tests/data/snapshot/known.snap").string());
    // Line 98 holds SaveFileName, which is the file's own name; the fixture
    // leaves it empty.
    auto expectedLines = SplitCrLf(expected);
    ASSERT_EQ(expectedLines.size(), 1050u);
    EXPECT_EQ(expectedLines[97], "");
    expectedLines[97] = m.cfg.SaveFileName;
    expected = JoinCrLf(expectedLines);

    auto lines = SplitCrLf(actual);
    ASSERT_EQ(lines.size(), 1050u);
    EXPECT_EQ(lines[3], std::string(1, '\0'));  // SpecialFlag NUL
    // Paused is written as the byte with code 1, not the digit '1'.
    EXPECT_EQ(lines[36], "\x01");               // Paused
    // Compares the whole file, line ends included, and reports the first line that differs.
    EXPECT_EQ(FirstDifference(actual, expected), "");
}

TEST(SnapshotWrite, FileThatCannotBeCreatedIsAnErrorNamingIt) {
    TempDir dir;
    Model m;
    // The name uses a backslash before x.snap, yet the reported name is expected to hold a slash
    // there, so the writer turns backslashes into slashes in the name it opens and reports.
    m.cfg.SaveFileName = dir.file("saknas") + "\\x.snap";  // folder does not exist
    try {
        WriteSnapshot(m);
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_NE(e.file().find("saknas/x.snap"), std::string::npos) << e.file();
    }
}

// ---------------------------------------------------------------- round trip

// The sound switch is no part of the model (it is among the shown texts of
// the run control's Frontend): reading a snapshot cannot touch it.
template <typename M>
constexpr bool kModelHoldsSoundSwitch = requires(const M& m) {
    m.disp.SoundOn;
};
// The requires-expression is true only if the model has disp.SoundOn, so adding such a member
// stops compilation here.
static_assert(!kModelHoldsSoundSwitch<Model>);

TEST(SnapshotRoundTrip, ReadingBackChangesNothingButThePauseFlag) {
    // Paused and CycleOpenName get values that reading must not carry over: Paused is the
    // pause-character line and CycleOpenName is the line passed over on reading.
    Model saved = DistinctiveModel();
    saved.sim.Paused = 1;
    saved.cyc.CycleOpenName = "C:\\GAMMAL.TID";
    TempDir dir;
    saved.cfg.SaveFileName = dir.file("run.snap");
    WriteSnapshot(saved);

    // The model read into has values of its own outside the file.
    Model loaded;
    loaded.cfg.SaveFileName = saved.cfg.SaveFileName;
    loaded.sim.Paused = 0;
    loaded.cyc.CycleOpenName = "C:\\NU.TID";
    loaded.sim.MouseX = 17;
    loaded.sim.MouseY = -3;
    loaded.cfg.SpareFile5 = "spare5";
    loaded.cfg.SpareStartValue8 = 8.5;
    loaded.cfg.ConstantsLoadedMark = "K";
    loaded.sim.CurveStartDistance = 99.5;
    loaded.sim.CruiseResistance = 4.5;
    loaded.sim.SavedDriveMode = DriveMode::KeyPower;
    loaded.sim.RoadsideMarks[0] = 3;
    loaded.sim.GearRatio[0] = 7.5;
    loaded.disp.OncomingArmed[0] = 2;
    // The saved flag length is 3, so the read sets only the first three flags and the fourth keeps
    // 'Z'.
    loaded.cfg.SaveFlags[3] = 'Z';  // beyond the loaded length of 3
    ReadSnapshot(loaded);

    snapshot::ForEachLine([&](const Field& f, int e, int line) {
        // The two kinds whose file value is not taken over are skipped; they are checked on their
        // own below.
        if (f.kind == Kind::PausedChar || f.kind == Kind::SkippedText) return;
        EXPECT_EQ(ValueText(f, loaded, e), ValueText(f, saved, e))
            << "line " << line << " " << f.name;
    });
    // The file holds 1 for Paused, yet the loaded flag reads 0.
    EXPECT_EQ(loaded.sim.Paused, 0);
    EXPECT_EQ(loaded.cyc.CycleOpenName, "C:\\NU.TID");
    EXPECT_EQ(loaded.sim.MouseX, 17);
    EXPECT_EQ(loaded.sim.MouseY, -3);
    EXPECT_EQ(loaded.cfg.SpareFile5, "spare5");
    EXPECT_EQ(loaded.cfg.SpareStartValue8, 8.5);
    EXPECT_EQ(loaded.cfg.ConstantsLoadedMark, "K");
    EXPECT_EQ(loaded.sim.CurveStartDistance, 99.5);
    EXPECT_EQ(loaded.sim.CruiseResistance, 4.5);
    EXPECT_EQ(loaded.sim.SavedDriveMode, DriveMode::KeyPower);
    EXPECT_EQ(loaded.sim.RoadsideMarks[0], 3);
    EXPECT_EQ(loaded.sim.GearRatio[0], 7.5);
    EXPECT_EQ(loaded.disp.OncomingArmed[0], 2);
    EXPECT_EQ(loaded.cfg.SaveFlagsLen, 3);
    EXPECT_EQ(loaded.cfg.SaveFlags[3], 'Z');
    // Set by a successful read; the failure tests below expect it to stay false.
    EXPECT_TRUE(loaded.sim.GearTableLoaded);

    // The same file with lone LF line ends reads the same.
    std::string crlf = ReadFileBytes(saved.cfg.SaveFileName);
    std::string lf;
    for (std::size_t i = 0; i < crlf.size(); ++i)
        if (!(crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n')) lf += crlf[i];
    Model fromLf = ReadBytes(dir, lf);
    snapshot::ForEachLine([&](const Field& f, int e, int line) {
        if (f.kind == Kind::PausedChar || f.kind == Kind::SkippedText) return;
        EXPECT_EQ(ValueText(f, fromLf, e), ValueText(f, saved, e)) << "LF file, line " << line;
    });
}

// ------------------------------------------------------------------ reading

struct NumberCase {
    // Label shown when the case fails.
    const char* what;
    // Replacements given with 1-based line numbers.
    std::vector<std::pair<int, std::string>> lines;  // line number, text
    int line;                                        // the line whose variable is checked
    // Value of that variable converted to double.
    double expected;
};

// Reads a zero snapshot with the given lines replaced and returns the value of
// the variable of `line` as a number.
double ReadNumberOf(const TempDir& dir, const std::vector<std::pair<int, std::string>>& set,
                    int line) {
    // Every line not replaced keeps the zero of its kind, so only the listed lines carry values.
    auto lines = ZeroLines();
    for (const auto& [n, text] : set) lines[n - 1] = text;
    Model m = ReadBytes(dir, JoinCrLf(lines));
    return NumberAt(m, line);
}

TEST(SnapshotRead, NumberLines) {
    // Reals take a decimal comma and leading blanks, but a trailing blank, NaN, infinity or
    // overflow gives 0. Integer lines take no comma or point, and give 0 beyond int32. A negative
    // byte or word gives 0, while a too-large one keeps its low bits: 300 gives 44, 511 gives 255,
    // 4294967553 (2^32 + 257) gives 1, and 70000 (65536 + 4464) gives 4464.
    const NumberCase cases[] = {
        {"real with a decimal comma", {{6, "12,5"}}, 6, 12.5},
        {"real with blanks and tabs before", {{6, " \t12.5"}}, 6, 12.5},
        {"real with a blank after", {{6, "12.5 "}}, 6, 0},
        {"real in E notation", {{113, "2E20"}}, 113, 2e20},
        {"real 1e308", {{113, "1e308"}}, 113, 1e308},
        {"real too large", {{113, "1e309"}}, 113, 0},
        {"nan is not a number", {{113, "nan"}}, 113, 0},
        {"inf is not a number", {{113, "-inf"}}, 113, 0},
        {"integer 1,0", {{5, "1,0"}}, 5, 0},
        {"integer 1.0", {{5, "1.0"}}, 5, 0},
        {"integer with sign", {{5, "+7"}}, 5, 7},
        {"LoopIndex -5", {{5, "-5"}}, 5, -5},
        {"LoopIndex 10000", {{5, "10000"}}, 5, 10000},
        {"StepCount at the limit", {{23, "2147483647"}}, 23, 2147483647.0},
        {"StepCount beyond the limit", {{23, "2147483648"}}, 23, 0},
        {"lowest integer", {{1050, "-2147483648"}}, 1050, -2147483648.0},
        {"below the lowest integer", {{1050, "-2147483649"}}, 1050, 0},
        {"beyond 64 bits", {{1050, "99999999999999999999999"}}, 1050, 0},
        {"comma unchanged in the marks", {{451, "1,0"}}, 451, 0},
        {"byte 300 keeps its low 8 bits", {{28, "300"}}, 28, 44},
        {"negative byte", {{28, "-3"}}, 28, 0},
        {"Gear 0", {{242, "0"}}, 242, 0},
        {"Gear 200", {{242, "200"}}, 242, 200},
        {"Gear 256", {{242, "256"}}, 242, 0},
        {"spare byte 511", {{315, "511"}}, 315, 255},
        {"spare byte -1", {{315, "-1"}}, 315, 0},
        {"held byte 2 of 4294967553", {{443, "4294967553"}}, 443, 1},
        {"HeldInt9 65537", {{67, "65537"}}, 67, 1},
        {"HeldInt9 70000", {{67, "70000"}}, 67, 4464},
        {"HeldInt9 -1", {{67, "-1"}}, 67, 0},
    };
    TempDir dir;
    // Each case rewrites in.snap through ReadBytes, so one folder serves all cases.
    for (const auto& c : cases) EXPECT_EQ(ReadNumberOf(dir, c.lines, c.line), c.expected) << c.what;
}

TEST(SnapshotRead, EmptyNumberLines) {
    const NumberCase cases[] = {
        {"real after a comma real", {{29, "3,5"}, {30, ""}}, 30, 3.5},
        {"a run of empty lines", {{29, "3,5"}, {30, ""}, {31, ""}, {32, ""}}, 32, 3.5},
        {"byte after a real", {{25, "7"}, {28, ""}}, 28, 7},  // lines 26, 27 are no numbers
        {"integer after a fraction", {{55, "2.5"}, {56, ""}}, 56, 0},
        {"integer after a whole real", {{55, "40"}, {56, ""}}, 56, 40},
        {"over the stream and skipped lines", {{146, "4,25"}, {150, ""}}, 150, 4.25},
        {"first numeric line", {{5, ""}}, 5, 0},
        {"in the spare bytes", {{312, "5"}, {315, ""}}, 315, 0},
        {"held byte after a spare byte", {{442, "7"}, {443, ""}}, 443, 7},
        {"in the marks", {{451, "9"}, {452, ""}}, 452, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        auto set = c.lines;
        // Lines that are no numbers stay as they are; numbers between are "0".
        EXPECT_EQ(ReadNumberOf(dir, set, c.line), c.expected) << c.what;
    }
}

// The first line is longer than the 250-byte text limit, the second clears a text that had a
// value, and the rest cover a character line with extra text, an empty character line, a flag line
// longer than four and a NUL at the start of a line.
TEST(SnapshotRead, TextCharacterAndFlagLines) {
    TempDir dir;
    auto lines = ZeroLines();
    lines[0] = std::string(300, 'h');            // SnapshotHeading
    lines[2] = "";                               // StartFolder
    lines[3] = "xyz";                            // SpecialFlag: the first character
    lines[19] = "";                              // RunState: empty gives a blank
    lines[21] = "011122";                        // SaveFlags: the first four
    lines[298] = std::string(1, '\0') + "rest";  // KeyCommand NUL
    lines[299] = "\x01";                         // ProgramSpare7 code 1
    Model start;
    start.cfg.StartFolder = "old";
    // StartFolder starts as "old", so the empty line must clear it rather than leave it.
    Model m = ReadBytes(dir, JoinCrLf(lines), start);
    EXPECT_EQ(m.disp.SnapshotHeading, std::string(250, 'h'));
    EXPECT_EQ(m.cfg.StartFolder, "");
    EXPECT_EQ(m.sim.SpecialFlag, 'x');
    EXPECT_EQ(m.sim.RunState, RunState{' '});
    // Only the first four characters of "011122" become flags.
    EXPECT_EQ(m.cfg.SaveFlagsText(), "0111");
    EXPECT_EQ(m.sim.KeyCommand, '\0');
    EXPECT_EQ(m.cfg.ProgramSpare7, '\x01');

    // A shorter flag line sets the length; the other flags keep their characters.
    lines[21] = "01";
    start.cfg.SaveFlags = {'1', '1', '1', '1'};
    start.cfg.SaveFlagsLen = 4;
    m = ReadBytes(dir, JoinCrLf(lines), start);
    EXPECT_EQ(m.cfg.SaveFlagsLen, 2);
    // The flags are read as four raw characters, so those beyond the new length of 2 are visible;
    // they keep the '1' of the starting model.
    EXPECT_EQ(std::string(m.cfg.SaveFlags.data(), 4), "0111");
}

TEST(SnapshotRead, LinesOf148And149AreReadAsAStream) {
    struct Case {
        const char* what;
        std::vector<std::string> from148;  // lines 148 on, replacing the zero lines
        int secondary, heldByte1;
        double slope;  // line 150's variable after the stream
    };
    // Stream values as the cases show: leading blanks are skipped, the number ends at the first
    // non-digit, and the rest of its line is dropped. A negative number wraps to a byte, so -1
    // gives 255 unlike on byte lines. Blank lines are skipped, which moves every later line: in
    // the fourth case Slope comes from the fifth line after 147.
    const Case cases[] = {
        {"plain", {"1", "255", "2.5"}, 1, 255, 2.5},
        {"text after the number", {"  7 rest", "\t300x", "2.5"}, 7, 44, 2.5},
        {"negative number", {"-1", "+2", "2.5"}, 255, 2, 2.5},
        {"blank lines skipped", {"", "  ", "5", "6", "2.5"}, 5, 6, 2.5},
        {"a fraction gives its integer part", {"1.5", "2,9", "2.5"}, 1, 2, 2.5},
        {"a long number", {std::string(100000, '9'), "0", "2.5"}, 255 & 0xFF, 0, 2.5},
    };
    TempDir dir;
    for (const auto& c : cases) {
        auto lines = ZeroLines();
        lines.resize(147);
        for (const auto& l : c.from148) lines.push_back(l);
        Model m = ReadBytes(dir, JoinCrLf(lines));
        EXPECT_EQ(m.sim.SecondaryTotalsOn, c.secondary) << c.what;
        EXPECT_EQ(m.held.HeldByte[1], c.heldByte1) << c.what;
        EXPECT_EQ(m.sim.Slope, c.slope) << c.what;
    }

    // The end of the file gives 0.
    auto lines = ZeroLines();
    lines.resize(147);
    Model start;
    start.sim.SecondaryTotalsOn = 9;
    start.held.HeldByte[1] = 9;
    // After 147 lines come one empty line and one line with a blank. The stream skips both and
    // meets the end of the file, so both bytes become 0 rather than keeping the 9s.
    Model m = ReadBytes(dir, JoinCrLf(lines) + "\r\n \r\n", start);
    EXPECT_EQ(m.sim.SecondaryTotalsOn, 0);
    EXPECT_EQ(m.held.HeldByte[1], 0);

    // Not a number: an error; what was read before keeps its new value.
    lines = ZeroLines();
    lines[145] = "4.5";  // CycleRowInEffect column 6
    lines[148] = "abc";
    lines[149] = "2.5";
    start.sim.Slope = 1;
    std::string name = dir.write("bad.snap", JoinCrLf(lines));
    start.cfg.SaveFileName = name;
    try {
        ReadSnapshot(start);
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.file(), name);
        EXPECT_NE(std::string(e.what()).find("rad 149"), std::string::npos) << e.what();
    }
    EXPECT_EQ(start.cyc.CycleRowInEffect[5], 4.5);
    // Slope comes after the failing line, so it keeps its old value of 1.
    EXPECT_EQ(start.sim.Slope, 1);
    EXPECT_FALSE(start.sim.GearTableLoaded);
}

TEST(SnapshotRead, ShortFileIsReadToItsEnd) {
    // 100 lines: the rest are empty lines.
    auto lines = ZeroLines();
    lines.resize(100);
    lines[99] = "7";  // AltMaxDemandCurrent
    Model start = DistinctiveModel();
    TempDir dir;
    Model m = ReadBytes(dir, JoinCrLf(lines), start);
    EXPECT_EQ(m.cfg.AltMaxDemandCurrent, 7);
    // Past the end, every numeric line reuses "7", the last numeric text read, whatever its kind,
    // while the stream gives 0, characters a blank and texts an empty string.
    EXPECT_EQ(m.cfg.MaxEngineRpm, 7);  // empty: the text of line 100
    EXPECT_EQ(m.sim.NextRowStart, 7);
    EXPECT_EQ(m.sim.LookupKeyRpm, 7);  // for its own kind
    EXPECT_EQ(m.sim.Gear, 7);
    EXPECT_EQ(m.sim.SecondaryTotalsOn, 0);  // stream at the end of the file
    EXPECT_EQ(m.held.HeldByte[1], 0);
    EXPECT_EQ(m.cfg.StopOnEmptyTank, ' ');
    EXPECT_EQ(m.cfg.PanelText, "");
    EXPECT_EQ(m.disp.RoadsidePictureName, "");
    // Spare bytes read empty text past the end and give 0. HeldByte2 then reuses that empty text,
    // and the marks give 0 as well.
    EXPECT_EQ(m.disp.SpareBytes[1], 0);  // outside the converted lines: 0
    EXPECT_EQ(m.held.HeldByte[2], 0);    // after the spare bytes' empty text
    EXPECT_EQ(m.disp.OncomingArmed[100], 0);
    // The passed-over line leaves CycleOpenName from the starting model.
    EXPECT_EQ(m.cyc.CycleOpenName, start.cyc.CycleOpenName);
    EXPECT_TRUE(m.sim.GearTableLoaded);

    // An empty file: everything takes the zero of its kind or a blank.
    m = ReadBytes(dir, "", start);
    EXPECT_EQ(m.disp.SnapshotHeading, "");
    EXPECT_EQ(m.sim.SpecialFlag, ' ');
    EXPECT_EQ(m.sim.StepCount, 0);
    EXPECT_EQ(m.sim.Speed, 0);
    EXPECT_EQ(m.cfg.SaveFlagsLen, 0);
}

// A file of another layout is read line by line by position: each line is converted by the kind of
// the snapshot line at that place, whatever it meant in its own file.
TEST(SnapshotRead, ConstantsFileIsReadByPosition) {
    TempDir dir;
    std::string cons = ReadFileBytes((SourceDir() / "tests/data/snapshot/cons_like.val").string());
    Model m = ReadBytes(dir, cons, DistinctiveModel());
    EXPECT_EQ(m.disp.SnapshotHeading, "C:\\KRAVELO\\CYKLER\\STAD.TID");
    EXPECT_EQ(m.cfg.StartFolder, "C:\\KRAVELO\\BIL1");
    EXPECT_EQ(m.sim.SpecialFlag, 'C');
    EXPECT_EQ(m.sim.LoopIndex, 0);
    EXPECT_EQ(m.held.HeldReal[3], 500);
    EXPECT_EQ(m.held.HeldText[1], "6000");
    EXPECT_EQ(m.sim.RunState, RunState{'0'});
    EXPECT_EQ(m.cfg.SaveFlagsText(), "50");
    EXPECT_EQ(m.sim.SpeedBlend, 8000);
    // The text "0.65" on a byte line is no integer and gives 0.
    EXPECT_EQ(m.cfg.ConstantsChanged, 0);  // "0.65"
    EXPECT_EQ(m.sim.HoldUntil, 0.74);
    EXPECT_EQ(m.sim.SimTime, 8.74);
    // A leading zero does not stop a real from reading as 111.
    EXPECT_EQ(m.held.HeldReal[7], 111);            // "0111"
    EXPECT_EQ(m.sim.PrevModeCode, 0);              // "0,04" is no integer
    EXPECT_EQ(m.sim.DriveMode, DriveMode::Cycle);  // past the end
    EXPECT_EQ(m.cfg.Tvx, "");
    EXPECT_EQ(m.sim.Speed, 0);
    EXPECT_EQ(m.disp.OncomingArmed[100], 0);
}

TEST(SnapshotRead, FileThatCannotBeOpenedIsAnErrorNamingIt) {
    TempDir dir;
    Model m = DistinctiveModel();
    // Kept to show that a failed open leaves the model untouched.
    const Model before = m;
    m.cfg.SaveFileName = dir.file("saknas.snap");
    EXPECT_THROW(ReadSnapshot(m), IoError);
    EXPECT_EQ(m.sim.StepCount, before.sim.StepCount);
    // A folder exists but cannot be read as a file, and the error must still name it.
    m.cfg.SaveFileName = dir.path().string();  // a folder
    try {
        ReadSnapshot(m);
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.file(), dir.path().string());
    }
    // Neither failed read sets the gear-table flag.
    EXPECT_FALSE(m.sim.GearTableLoaded);
}

// ------------------------------------------------------------ hostile files

TEST(SnapshotHostile, HugeLinesAndGarbageAreStoredSafely) {
    TempDir dir;
    auto lines = ZeroLines();
    // The 10 MB text is cut to 250 bytes.
    lines[0] = std::string(10 << 20, 'x');               // 10 MB text line
    // A 1 followed by 10 MB of zeros is far beyond the range of a double, so it gives 0.
    lines[5] = "1" + std::string(10 << 20, '0');         // 10 MB real line: too large
    // Only the front of a line is kept, so the final 1 is lost and the line reads as 0.
    lines[13] = "0." + std::string(2 << 20, '0') + "1";  // beyond the kept length
    lines[22] = "2147483647";
    lines[241] = "200";  // Gear
    lines[4] = "-5";     // LoopIndex
    Model m = ReadBytes(dir, JoinCrLf(lines));
    EXPECT_EQ(m.disp.SnapshotHeading, std::string(250, 'x'));
    EXPECT_EQ(m.held.HeldReal[1], 0);
    EXPECT_EQ(m.rec.ResultEnergy, 0);
    EXPECT_EQ(m.sim.StepCount, INT32_MAX);
    EXPECT_EQ(m.sim.Gear, 200);
    EXPECT_EQ(m.sim.LoopIndex, -5);
    EXPECT_EQ(m.held.HeldReal[2], 0);  // the lines after stay in place

    // Binary garbage, including NULs, lone CRs and bytes above 127.
    std::string garbage;
    // A repeatable byte pattern holding every value from 0 to 255. The read may throw IoError, and
    // the test only requires that nothing else escapes and nothing crashes.
    for (int i = 0; i < 70000; ++i) garbage += static_cast<char>((i * 7919 + i / 13) % 256);
    m = ReadBytes(dir, garbage, Model{}, /*mayFail=*/true);
    SUCCEED();
}

// Random files and mutations of a real snapshot and of a constants file: the
// reader fails with nothing but IoError, and what it read writes a file that
// reads back to the same file.
TEST(SnapshotHostile, RandomAndMutatedFiles) {
    // A fixed seed makes every run produce the same rounds, so a failing round can be repeated.
    std::mt19937 rng(20250611);
    // Gives a value from 0 to n-1, and 0 for n = 0, which avoids a modulo by zero.
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
    // CR LF appears twice so line ends are common in the random text.
    const std::string alphabet = "0123456789-+.,eE \t\r\n\r\nxn";
    auto chunk = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += rng() % 4 ? alphabet[pick(alphabet.size())] : static_cast<char>(rng());
        return s;
    };
    // Texts at the edges of the number rules: limits of double and int32, a 400-digit number, an
    // empty line, a decimal comma, a lone sign, and just past a byte and a word.
    const std::string tokens[] = {
        "1e308", "1e309", "nan", "-inf", "-2147483649", "2147483648", std::string(400, '9'),
        "",      "0,5",   "-0",  "+",    "256",         "65536"};

    TempDir dir;
    Model base = DistinctiveModel();
    base.cfg.SaveFileName = dir.file("base.snap");
    WriteSnapshot(base);
    const std::string seeds[] = {
        ReadFileBytes(base.cfg.SaveFileName),
        ReadFileBytes((SourceDir() / "tests/data/snapshot/cons_like.val").string()),
        ReadFileBytes((SourceDir() / "tests/data/snapshot/known.snap").string()),
    };

    int readOk = 0, failed = 0;
    for (int round = 0; round < 1000; ++round) {
        std::string data;
        // Every fifth round is pure random text of up to 5999 bytes. The other rounds edit a seed
        // 1 to 8 times, stopping early if the data becomes empty.
        if (round % 5 == 0) {
            data = chunk(pick(6000));
        } else {
            data = seeds[pick(3)];
            for (int k = 1 + static_cast<int>(pick(8)); k > 0 && !data.empty(); --k) {
                std::size_t at = pick(data.size());
                switch (rng() % 6) {
                    case 0:
                        data[at] = static_cast<char>(rng());
                        break;
                    case 1:
                        data.insert(at, chunk(1 + pick(20)));
                        break;
                    case 2:
                        data.erase(at, 1 + pick(200));
                        break;
                    case 3:
                        data.insert(at, data.substr(at, pick(300)));
                        break;
                    case 4:
                        data.resize(at);
                        break;
                    default: {
                        std::size_t end = data.find('\n', at);
                        // Replaces from the chosen place up to the next LF, including the CR
                        // before it, so the line is left with a lone LF. With no LF after the
                        // place, the token is only inserted.
                        data.replace(at, end == std::string::npos ? 0 : end - at,
                                     tokens[pick(std::size(tokens))]);
                    }
                }
            }
        }
        // Starts from the distinctive model, so values outside the file differ from the defaults.
        Model m = base;
        // Fresh files each round: replacing a file's contents makes the file
        // system flush it, which is slow.
        std::filesystem::remove(dir.file("in.snap"));
        m.cfg.SaveFileName = dir.write("in.snap", data);
        try {
            ReadSnapshot(m);
        } catch (const IoError&) {
            ++failed;
            continue;
        }
        ++readOk;
        // Never write to a name that came from the file.
        const std::string out = dir.file("out.snap");
        m.cfg.SaveFileName = out;
        std::filesystem::remove(out);
        WriteSnapshot(m);
        std::string first = ReadFileBytes(out);
        ReadSnapshot(m);
        ASSERT_EQ(m.cfg.SaveFileName, out);
        std::filesystem::remove(out);
        WriteSnapshot(m);
        // The first write may differ from the input, but write, read, write must give identical
        // bytes.
        ASSERT_EQ(FirstDifference(ReadFileBytes(out), first), "") << "round " << round;
    }
    // At least 100 rounds must read successfully and at least one must fail, so both paths are
    // exercised.
    EXPECT_GT(readOk, 100);
    EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace kravelo
