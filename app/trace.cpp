#include "app/trace.h"

#include <cstdint>

#include "formats/csv.h"
#include "formats/errors.h"

namespace kravelo {

namespace {

void Real(std::string& out, double v) {
    AppendCsvReal17(out, v);
}

void Int(std::string& out, int64_t v) {
    AppendCsvInteger(out, v);
}

void Text(std::string& out, const std::string& s) {
    AppendCsvField(out, s);
}

void Char(std::string& out, char c) {
    Text(out, std::string(1, c));
}

// The columns, in order: name and how the value is written, from the model
// or (the message field) from what is shown.
struct Column {
    const char* name;
    void (*write)(std::string&, const Model&);
    void (*writeShown)(std::string&, const DisplayTexts&) = nullptr;
};

#define KR_REAL(owner, field)                                                   \
    {                                                                           \
#field, [](std::string & o, const Model& m) { Real(o, m.owner.field); } \
    }
#define KR_INT(owner, field)                                                   \
    {                                                                          \
#field, [](std::string & o, const Model& m) { Int(o, m.owner.field); } \
    }
#define KR_CODE(owner, field)                                                         \
    {                                                                                 \
#field, [](std::string & o, const Model& m) { Char(o, Code(m.owner.field)); } \
    }
#define KR_CHAR(owner, field)                                                   \
    {                                                                           \
#field, [](std::string & o, const Model& m) { Char(o, m.owner.field); } \
    }

const Column kColumns[] = {
    KR_INT(sim, StepCount),
    KR_REAL(sim, SimTime),
    KR_REAL(sim, CycleTime),
    KR_REAL(sim, Dt),
    KR_REAL(sim, TotalDistance),
    KR_REAL(sim, MapDistance),
    KR_REAL(sim, Altitude),
    KR_REAL(sim, Speed),
    KR_REAL(sim, PrevSpeed),
    KR_REAL(sim, TargetSpeed),
    KR_REAL(sim, CycleSpeedDemand),
    KR_REAL(sim, CycleSlope),
    KR_REAL(sim, CycleDt),
    KR_INT(sim, ModeCode),
    KR_INT(sim, PrevModeCode),
    KR_CODE(sim, CycleType),
    KR_CODE(sim, DriveMode),
    KR_CODE(sim, SlopeMode),
    KR_CODE(sim, TimeMode),
    KR_REAL(sim, Slope),
    KR_INT(sim, Gear),
    KR_INT(sim, GearMode),
    KR_REAL(sim, RatioInGear),
    KR_REAL(sim, EngineRpm),
    KR_REAL(sim, EngineTorque),
    KR_REAL(sim, EnginePower),
    KR_REAL(sim, FullLoadTorque),
    KR_REAL(sim, EngineEfficiency),
    KR_REAL(sim, FuelFlow),
    KR_REAL(sim, FuelLeft),
    KR_REAL(sim, CoTotal),
    KR_REAL(sim, NoxTotal),
    KR_REAL(sim, HcTotal),
    KR_REAL(sim, WheelPower),
    KR_REAL(sim, DemandCurrent),
    KR_REAL(sim, BrakeForce),
    KR_REAL(sim, ResistanceForce),
    KR_INT(sim, SteeringPos),
    KR_REAL(sim, RoadHeading),
    KR_INT(sim, HeadingError),
    KR_INT(sim, LateralOffset),
    KR_INT(sim, MapPointX),
    KR_INT(sim, MapPointY),
    KR_CHAR(sim, KeyCommand),
    {"Message", nullptr,
     [](std::string& o, const DisplayTexts& t) { Text(o, t.Edit2Visible ? t.Edit2Text : ""); }},
    // Further columns.
    KR_INT(sim, RoadHeadingInt),
    KR_INT(sim, CruiseSteps),
    KR_INT(sim, BrakeSteps),
    KR_REAL(sim, HoldUntil),
    KR_REAL(sim, NextRowStart),
    KR_REAL(sim, EngineCurrent),
    KR_REAL(sim, GearStageRpm),
    KR_REAL(sim, DriveTorque),
    KR_INT(sim, CoFactorMilli),
    KR_INT(sim, NoxFactorMilli),
    KR_INT(sim, HcFactorMilli),
    KR_REAL(sim, TorqueAxisMax),
    KR_REAL(disp, AverageConsumption),
    KR_REAL(rec, ResultEnergy),
};

}  // namespace

TraceWriter::TraceWriter(const std::string& path) : file_(path) {
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
        if (i) buf_ += ',';
        buf_ += kColumns[i].name;
    }
    buf_ += "\r\n";
}

TraceWriter::~TraceWriter() {
    // Nothing can be told here; a write error was told by Flush.
    file_.TryWrite(buf_);
}

void TraceWriter::WriteRow(const Model& m, const DisplayTexts& texts) {
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
        if (i) buf_ += ',';
        if (kColumns[i].write)
            kColumns[i].write(buf_, m);
        else
            kColumns[i].writeShown(buf_, texts);
    }
    buf_ += "\r\n";
    if (failed_) buf_.clear();
    if (buf_.size() > (1u << 16)) Flush();
}

void TraceWriter::Flush() {
    // A file that failed once is not written again: its error is told once.
    if (failed_) return;
    try {
        file_.Write(buf_);
        buf_.clear();
        file_.Flush();
    } catch (const IoError&) {
        buf_.clear();
        failed_ = true;
        throw;
    }
}

}  // namespace kravelo
