// The constants file: reading (with the tables' "Const" sections and the path
// derivations) and writing.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "sim/state.h"

namespace kravelo {

// ------------------------------------------------------------ the lines
// How a line of the constants file is read.
enum class ConstantsLineKind {
    Text,            // taken as it is (file names, "Jag heter")
    Number,          // a number; a line that is not one reads as 0 (or keeps the value)
    NumberOrLetter,  // a number, or a letter that stands for one (ProgramSpare4)
    Letter,          // its first character, upper-cased
    RawLetter,       // its first character as written
    Flags,           // the result-file switches, up to four characters
    Unused,          // read and passed over
};

struct ConstantsLine {
    std::string_view name;  // the setting it holds; empty for an unused line
    ConstantsLineKind kind;
};

constexpr int kConstantsLineCount = 58;

// Line n of the constants file at index n - 1, named by its setting.
inline constexpr std::array<ConstantsLine, kConstantsLineCount> kConstantsLines = {{
    {"Ttidd", ConstantsLineKind::Text},
    {"Tkarta", ConstantsLineKind::Text},
    {"CarFolder", ConstantsLineKind::Text},
    {"SpareFile1", ConstantsLineKind::Text},
    {"Tforb", ConstantsLineKind::Text},
    {"SpareFile2", ConstantsLineKind::Text},
    {"Tford", ConstantsLineKind::Text},
    {"Tvx", ConstantsLineKind::Text},
    {"SpareFile3", ConstantsLineKind::Text},
    {"Mussfil", ConstantsLineKind::Text},
    {"SpareFile4", ConstantsLineKind::Text},
    {"SpareFile5", ConstantsLineKind::Text},
    {"Tresultat", ConstantsLineKind::Text},
    {"Tresultatp", ConstantsLineKind::Text},
    {"Myname", ConstantsLineKind::Text},
    {"MaxDemandCurrent", ConstantsLineKind::Number},
    {"AltMaxDemandCurrent", ConstantsLineKind::Number},
    {"VehicleMass", ConstantsLineKind::Number},
    {"CarSpare4", ConstantsLineKind::Number},
    {"CarSpare5", ConstantsLineKind::Number},
    {"FuelTankVolume", ConstantsLineKind::Number},
    {"CarSpare7", ConstantsLineKind::Number},
    {"CarSpare8", ConstantsLineKind::Number},
    {"MaxBrakeForce", ConstantsLineKind::Number},
    {"AuxPower", ConstantsLineKind::Number},
    {"CarSpare11", ConstantsLineKind::Number},
    {"AirDragArea", ConstantsLineKind::Number},
    {"CarSpare13", ConstantsLineKind::Number},
    {"CarSpare14", ConstantsLineKind::Number},
    {"", ConstantsLineKind::Unused},
    {"", ConstantsLineKind::Unused},
    {"FuelHeatingValue", ConstantsLineKind::Number},
    {"FuelDensity", ConstantsLineKind::Number},
    {"MaxEngineRpm", ConstantsLineKind::Number},
    {"EndTime", ConstantsLineKind::Number},
    {"EndDistance", ConstantsLineKind::Number},
    {"CycleType", ConstantsLineKind::Letter},
    {"ProgramSpare4", ConstantsLineKind::NumberOrLetter},
    {"SaveFlags", ConstantsLineKind::Flags},
    {"ProgramSpare6", ConstantsLineKind::Number},
    {"ProgramSpare7", ConstantsLineKind::RawLetter},
    {"StopOnEmptyTank", ConstantsLineKind::RawLetter},
    {"RoadCurvesOn", ConstantsLineKind::RawLetter},
    {"ProgramSpare10", ConstantsLineKind::RawLetter},
    {"SimTime", ConstantsLineKind::Number},
    {"CycleTime", ConstantsLineKind::Number},
    {"TotalDistance", ConstantsLineKind::Number},
    {"MapDistance", ConstantsLineKind::Number},
    {"SpareStartValue", ConstantsLineKind::Number},
    {"TankUsedPercent", ConstantsLineKind::Number},
    {"Speed", ConstantsLineKind::Number},
    {"SpareStartValue8", ConstantsLineKind::Number},
    {"SpareStartValue9", ConstantsLineKind::Number},
    {"SpareStartValue10", ConstantsLineKind::Number},
    {"DriveMode", ConstantsLineKind::Letter},
    {"TimeMode", ConstantsLineKind::Letter},
    {"Dt", ConstantsLineKind::Number},
    {"GearMode", ConstantsLineKind::Letter},
}};

// The number (1 to 58) of the line that holds the named setting, ASCII case
// ignored; 0 when no line has that name.
int ConstantsLineOf(std::string_view name);

// The 58 lines of a constants file as the reader takes them (line ends and
// the 250-character cut by its rules; lines beyond the end are empty).
std::vector<std::string> ConstantsFileLines(std::string_view bytes);

// Bytes that read back as exactly these lines: each followed by CR LF.
std::string ConstantsFileBytes(const std::vector<std::string>& lines);

// Reads ConstantsFileName (all 58 lines when ConstantsChanged is 0), re-roots
// the table names into CarFolder, makes names absolute and reads the "Const"
// sections of Tford and Tforb. Throws IoError naming the file. With `bytes`,
// those are the file's contents, read by the same rules, and the file itself
// is not opened (a sweep reads its start folder's file once).
void ReadConstants(Model& m, const std::string* bytes = nullptr);

// Creates (or overwrites) SaveFileName with the 58 lines.
void WriteConstants(Model& m);

// The last path component of CarFolder ('\' separates components).
std::string CarModelNameOf(const std::string& carFolder);

}  // namespace kravelo
