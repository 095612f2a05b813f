// The state of the simulation, one plain struct per owner, held together by
// one Model that every stage and every command receives by reference. What
// only the front ends show (the texts of the window's boxes) is kept beside
// it, in view/display_texts.h.
//
// Members start as they are at program load: zero, NUL or empty. InitDefaults
// (sim/defaults.cpp) then gives every value with a start value that value.
// Arrays indexed by gear (1 to 10) or mark (0 to 100) are sized so that their
// natural index is used directly; element 0 of the gear arrays is unused.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "formats/paths.h"
#include "formats/picture.h"
#include "sim/car.h"
#include "sim/codes.h"

namespace kravelo {

class CycleFile;   // formats/cycle_file.h
class ResultFile;  // formats/result_file.h

// ---------------------------------------------------------------- settings
// The configuration: file names, car constants, program constants, modes'
// companions and the values taken from the tables' "Const" sections.
struct Settings {
    // File names (constants file lines 1 to 15), full paths after ReadConstants.
    std::string Ttidd, Tkarta, CarFolder, SpareFile1, Tforb, SpareFile2, Tford, Tvx, SpareFile3,
        Mussfil, SpareFile4, SpareFile5, Tresultat, Tresultatp, Myname;

    // Car constants.
    double MaxDemandCurrent = 0;     // max power demand / NominalVoltage (120 x it = max W)
    double AltMaxDemandCurrent = 0;  // only the snapshot sees it
    double VehicleMass = 0;          // kg; -1 = the vehicle table's mass
    double CarSpare4 = 0, CarSpare5 = 0;
    double FuelTankVolume = 0;  // litres
    double CarSpare7 = 0, CarSpare8 = 0;
    double MaxBrakeForce = 0;  // N
    double AuxPower = 0;       // W
    double CarSpare11 = 0;
    double AirDragArea = 0;  // m2 (CdA); -1 = the vehicle table's value
    double CarSpare13 = 0, CarSpare14 = 0;
    double FuelHeatingValue = 0;  // kWh per litre
    double FuelDensity = 0;       // kg per litre
    double MaxEngineRpm = 0;      // rpm

    // Program constants.
    double EndTime = 0;      // s
    double EndDistance = 0;  // m
    double ProgramSpare4 = 0;
    // Result-file switches: four flag characters, of which the first
    // SaveFlagsLen are shown and written; all four are tested.
    std::array<char, 4> SaveFlags{};
    int SaveFlagsLen = 0;
    double ProgramSpare6 = 0;
    char ProgramSpare7 = 0;
    char StopOnEmptyTank = 0;  // 'J' = stop the run when the tank is empty
    char RoadCurvesOn = 0;     // 'J' = the cycle's road curves are used
    char ProgramSpare10 = 0;

    // Spare initial values (the others of that group are simulation state).
    double SpareStartValue8 = 0, SpareStartValue9 = 0, SpareStartValue10 = 0;

    // Values from the tables' "Const" sections.
    double RefMass = 0;               // kg, mass the vehicle table holds for
    double RefAirDragArea = 0;        // m2, drag area the vehicle table holds for
    double ThrottleStepInterval = 0;  // s, from the engine table

    // Bookkeeping.
    std::string ConstantsFileName;    // constants file to read
    std::string StartFolder;          // current folder at start-up ('\' form)
    uint8_t ConstantsChanged = 0;     // 1 while changed settings are applied
    std::string ConstantsLoadedMark;  // "K" after the first ReadConstants
    std::string SaveFileName;         // the file of WriteSnapshot, ReadSnapshot, WriteConstants
    std::string SnapshotLoaded;       // the snapshot loaded last (for messages)
    std::string PanelText;            // the setting text read back as a number last

    std::string SaveFlagsText() const { return std::string(SaveFlags.data(), SaveFlagsLen); }
};

// ---------------------------------------------------------- simulation state
struct SimState {
    // Run control.
    kravelo::RunState RunState{};    // 'S' before the first step of a run, 'G' from then on
    int32_t StepCount = 0;           // steps started so far
    char KeyCommand = 0;             // last command character; '.' = consumed
    uint8_t Paused = 0;              // 1 while the user interface holds the run
    int32_t MouseX = 0, MouseY = 0;  // stored pointer position, window pixels
    int32_t LoopIndex = 0;           // shared loop variable; 100 after the defaults

    // Time and position.
    double SimTime = 0;                  // s
    double CycleTime = 0;                // s, position in a time cycle
    double Dt = 0;                       // s, length of the current step
    double ClockNow = 0, ClockPrev = 0;  // s since midnight
    double TotalDistance = 0;            // m
    double MapDistance = 0;              // m, position in a distance cycle
    double Altitude = 0;                 // m above the start point

    // Motion.
    double Speed = 0;             // m/s
    double PrevSpeed = 0;         // m/s, Speed when this step's dynamics began
    double TargetSpeed = 0;       // m/s
    double SavedTargetSpeed = 0;  // m/s

    // Drive cycle.
    kravelo::CycleType CycleType{};  // 'T' time cycle, 'K' distance cycle
    double RowStart = 0, RowSpeed = 0, RowSlope = 0, RowMode = 0, RowDt = 0, RowCurve = 0;
    double NextRowStart = 0;
    double CycleRowStartShown = 0;
    double CycleRowSpeedShown = 0;  // m/s
    double CycleSpeedDemand = 0;    // m/s (a throttle value in modes J and W)
    double CycleSlope = 0;          // %
    double CycleModeValue = 0;
    int32_t ModeCode = 0;
    int32_t PrevModeCode = 0;
    double CycleDt = 0;    // s; negative = real time
    double HoldUntil = 0;  // s
    double CycleTimeMark = 0, MapDistanceMark = 0;
    std::array<int32_t, 101> CycleMarksA{}, CycleMarksB{}, RoadsideMarks{};
    char SpecialFlag = 0;

    // Road and steering.
    double Slope = 0;                // %, positive uphill
    kravelo::SlopeMode SlopeMode{};  // 'L' keys set the slope, ' ' the cycle
    int32_t SteeringPos = 0;
    double RoadHeading = 0;
    int32_t RoadHeadingInt = 0;
    int32_t HeadingError = 0;
    int32_t LateralOffset = 0;
    double CurveStartDistance = 0;  // m
    double PrevCycleCurve = 0;

    // Driver demand and brake.
    kravelo::DriveMode DriveMode{};
    kravelo::DriveMode SavedDriveMode{};
    kravelo::TimeMode TimeMode{};  // 'D' fixed, 'R' real time, other: the cycle
    char SpareMode = 0;
    double WheelPower = 0;         // W
    double DemandCurrent = 0;      // WheelPower / NominalVoltage
    double NominalVoltage = 0;     // 120.0
    double BrakeForce = 0;         // N
    double ThrottleStepClock = 0;  // s
    int32_t CruiseSteps = 0, BrakeSteps = 0;
    double SpeedBlend = 0;
    double CruiseResistance = 0;  // N
    double ResistanceOffset = 0;  // N, only a snapshot sets it
    char ResistanceOffsetMode = 0;

    // Transmission and engine. Gear arrays use indices 1 to 10.
    int32_t GearMode = 0;  // 20 automatic, below 15 manual
    uint8_t Gear = 0;
    std::array<double, 11> UpshiftSpeed{}, DownshiftSpeed{}, GearEfficiencyA{}, GearRatio{},
        GearEfficiencyB{};
    double RatioInGear = 0;   // rpm per m/s
    double GearStageRpm = 0;  // rpm
    char GearStageRan = 0;    // '+' once the transmission stage has run
    double MaxDemandCurrentInUse = 0;
    double EngineRpm = 0;         // rpm
    double EngineTorque = 0;      // Nm
    double EnginePower = 0;       // W
    double EngineCurrent = 0;     // EnginePower / NominalVoltage
    double FullLoadTorque = 0;    // Nm
    double EngineEfficiency = 0;  // %
    double DriveRpm = 0;          // rpm
    double DriveTorque = 0;       // Nm

    // Fuel and emissions.
    double FuelLeft = 0;                                        // litres
    double FuelFlow = 0;                                        // litres per s
    double CoTotal = 0, NoxTotal = 0, HcTotal = 0;              // g
    double CoTotalPrev = 0, NoxTotalPrev = 0, HcTotalPrev = 0;  // g
    int32_t CoFactorMilli = 0, NoxFactorMilli = 0, HcFactorMilli = 0;
    double CoTotalB = 0, NoxTotalB = 0, HcTotalB = 0;  // g
    uint8_t SecondaryTotalsOn = 0;
    int32_t LookupKeyRpm = 0, LookupKeyTorque = 0, EfficiencyMilli = 0;

    // Road load, efficiency map and other.
    double ResistanceForce = 0;  // N
    double TorqueAxisMax = 0;    // Nm
    double TorqueAxisScale = 0;  // Nm per pixel
    int32_t MapPointX = 0, MapPointY = 0;
    double SpareStartValue = 0;

    // Bookkeeping that no file stores: whether a gear table has been read or
    // restored since program start, and whether this run's zero-divisor
    // notice has been given.
    bool GearTableLoaded = false;
    bool ZeroDivisorNoticed = false;
};

// ----------------------------------------------------------- cycle reader
struct CycleReaderState {
    std::string CycleOpenName;
    std::array<double, 6> CycleRowAhead{};     // columns of the row read last
    std::array<double, 6> CycleRowInEffect{};  // columns of the row before it
    // The open cycle file.
    std::shared_ptr<CycleFile> File;
};

// -------------------------------------------------------------- recording
struct RecordingState {
    kravelo::ResultState ResultState{};  // '-' not recording, 'K' open and recording
    kravelo::ResultState ResultStateP{};
    double ResultEnergy = 0;
    std::shared_ptr<ResultFile> Result, ResultP;
    bool FlushEveryRow = true;  // the window: every row reaches the disk in its frame
    bool FilesWanted = true;    // false: no result file is created (a sweep's run)
};

// ---------------------------------------------------------------- display
// What the drawing derives and keeps that the snapshot stores or the report
// reads, and the run's timer. The texts and boxes the front ends show (the
// title, the preword, the value fields) are no part of the model: they are
// view/display_texts.h's DisplayTexts, held by the run control's Frontend.
struct DisplayState {
    double AverageConsumption = 0;  // cl/mil
    // Road view.
    int32_t RoadDepth = 0, RoadFarX = 0, RoadMidX = 0, OncomingX = 0, OncomingY = 0;
    std::array<int32_t, 101> OncomingArmed{};
    int32_t RoadsideTenths = 0;
    std::string RoadsidePictureName;
    std::array<uint8_t, 129> SpareBytes{};  // elements 1 to 128
    // The car model's name (the car folder's last part) and the heading a
    // snapshot brings: the titles are made of them, the snapshot stores them.
    std::string CarModelName;
    std::string SnapshotHeading;
    bool TimerEnabled = false;    // the frames run
    char DecimalSeparator = '.';  // the user's locale
    // Pictures, loaded at start-up and by every static dashboard.
    Picture MapPicture;
    std::array<Picture, 4> OncomingPicture;
};

// ------------------------------------------------------------ held values
// Values that only a loaded snapshot changes. Index n holds HeldRealn etc.
struct HeldValues {
    std::array<double, 61> HeldReal{};
    std::array<int32_t, 26> HeldInt{};  // HeldInt9 holds a 16-bit unsigned value
    std::array<uint8_t, 4> HeldByte{};
    char HeldChar1 = 0, HeldChar2 = 0;
    std::array<std::string, 6> HeldText;
    std::array<int32_t, 101> HeldTableD{}, HeldTableE{};  // elements 1 to 100
    double HeldDistance = 0, HeldMel = 0, HeldPregCurrent = 0, HeldIaba = 0, HeldIla = 0;
};

// Things the program gets from its surroundings, replaceable in tests.
struct Services {
    // The start folder: every relative file name of the run is taken in it
    // (empty: the current folder). Cfg.StartFolder is its text as shown and
    // saved.
    Folder Dir;
    // Local time of day in seconds since midnight, millisecond resolution.
    std::function<double()> ClockNow;
    // A notice for the user (zero divisors and the like): shown or on stderr.
    std::function<void(const std::string&)> Notice;
    // The car's tables and the drive cycle (persist/files.h in the program).
    std::shared_ptr<Car> Tables;
    std::shared_ptr<DriveCycle> Cycle;
    // Opens a drive cycle file by its name as a setting gives it; empty:
    // OpenCycleFile (formats/cycle_file.h).
    std::function<std::shared_ptr<CycleFile>(const std::string& name)> OpenCycle;
    // A picture by file name (persist/picture_store.h); empty: read from its file every time.
    std::function<Picture(const std::string& path, bool transparent)> Pictures;
};

struct Model {
    Settings cfg;
    SimState sim;
    CycleReaderState cyc;
    RecordingState rec;
    DisplayState disp;
    HeldValues held;
    Services svc;
};

}  // namespace kravelo
