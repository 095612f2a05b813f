// The codes the program acts on, as types. Each is stored as the character
// or number that the files hold, so that constants files, snapshots, result
// files and traces keep their bytes: Code() gives that character or number,
// and a value read from a file is taken as it is (a snapshot may hold any
// character, which then simply matches none of the names).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace kravelo {

// Whether a run's next frame draws the static dashboard first.
enum class RunState : char {
    DashboardDue = 'S',  // before the first step of a run
    Running = 'G',       // from the first step on; the time step advances SimTime
};

// A result file's state.
enum class ResultState : char {
    Closed = '-',     // not open
    Recording = 'K',  // open, a row per step
};

// The drive cycle followed.
enum class CycleType : char {
    Time = 'T',      // Ttidd, by CycleTime
    Distance = 'K',  // Tkarta ("the map"), by MapDistance
};

// Who sets the road slope.
enum class SlopeMode : char {
    Cycle = ' ',  // the drive cycle
    Keys = 'L',   // the driver's keys
};

// Whether the keys set the slope; a file may hold the lower-case letter too.
inline bool KeysSetSlope(SlopeMode m) {
    return m == SlopeMode::Keys || static_cast<char>(m) == 'l';
}

// Where the length of a step comes from.
enum class TimeMode : char {
    Cycle = ' ',     // the cycle's time increment column
    Fixed = 'D',     // the Dt setting
    RealTime = 'R',  // the measured time since the previous step
};

// Who controls the engine.
enum class DriveMode : char {
    Cycle = ' ',          // cruise control to the cycle's speed
    TargetDown = '<',     // cruise control to the driver's target ...
    TargetUp = '>',       // ... after a lower or a higher one
    KeyThrottle = 'I',    // the driver's throttle steps
    KeyPower = 'P',       // the driver's 500 W steps
    Mouse = 'M',          // the pointer's height
    CycleThrottle = 'J',  // the cycle's speed column read as a throttle value
    CyclePower = 'W',     // the cycle's speed column read as wheel power in kW
    HeldPower = 'Y',      // the power as it stands (only a file sets it)
    Quit = 'Q',           // passing: "Q" leaves the mode as it was
};

// The modes in which the driver, the mouse or the cycle's column 2 sets the
// power directly: no cruise control, no cruise brake and no speed cap.
inline bool SetsPowerDirectly(DriveMode d) {
    using enum DriveMode;
    return d == KeyThrottle || d == CycleThrottle || d == Mouse || d == KeyPower ||
           d == CyclePower || d == HeldPower;
}

// How the gear is chosen: the values of GearMode, a 32-bit integer that a
// snapshot may set to any value. Every value below 15 is manual.
enum GearModeCode : int32_t {
    kGearHeld = 0,        // manual, no shift command this step
    kGearShiftDown = 1,   // manual, shifted down this step
    kGearShiftUp = 2,     // manual, shifted up this step
    kGearManual = 10,     // manual, as a shift key or a gear code sets it
    kGearAutomatic = 20,  // the gear table's shift speeds choose
};
inline bool IsManualGearMode(int32_t gearMode) {
    return gearMode < 15;
}

// The mode codes of the drive cycle's fourth column that the cycle stage acts
// on; codes above 999 set marks (hundreds: table and action, the rest: entry).
enum CycleCode : int32_t {
    kCodeDeclutch = 3,        // the row declutches (the reader sets KeyCommand)
    kCodeMarkPosition = 10,   // remember the row's start
    kCodeReturn = 11,         // back to the mark, or to the time or distance driven
    kCodeJump = 15,           // to the row's time increment
    kCodeSwitchCycle = 20,    // to the other cycle
    kCodeHold = 21,           // hold the row for its time increment
    kCodeDriveByCycle = 30,   // "J" or "W" back to " "
    kCodeCycleThrottle = 31,  // " " or "W" to "J"
    kCodeCyclePower = 32,     // " " or "J" to "W"
    kCodeSpecial = 60,        // SpecialFlag "s"
    kCodeEnd = 100,           // the run ends
    kCodeFirstGear = 101,     // 101 to 118: that gear by hand
    kCodeLastGear = 118,
    kCodeAutomaticGears = 120,  // the automatic gearbox again
};

// The character or number a code is stored as.
template <class E>
constexpr std::underlying_type_t<E> Code(E e) {
    return static_cast<std::underlying_type_t<E>>(e);
}

// Whether a code is one of a set.
template <class E>
constexpr bool OneOf(E e, std::initializer_list<E> set) {
    for (E x : set)
        if (x == e) return true;
    return false;
}

}  // namespace kravelo
