/*
 * Defines the trace's columns once, as a table of names, kinds and readers of the Model, and uses
 * that table two ways: TraceTable keeps every frame in memory, one vector per column, and
 * TraceWriter streams each frame as a CSV row. Both walk kColumns in order, so a column has the
 * same place in memory, in the header and in each row. The message column comes from the display
 * texts, not the Model.
 */
#include "app/trace.h"

#include <cstdint>

#include "formats/csv.h"
#include "formats/errors.h"

namespace kravelo {

namespace {

// Each macro builds a TraceColumn in the aggregate order name, kind, real reader, integer reader,
// code reader, filling the slots before its own reader with nullptr; #field makes the member's
// name the column name.
#define KR_REAL(owner, field)                                                           \
    {                                                                                   \
#field, TraceKind::Real, [](const Model& m) -> double { return m.owner.field; } \
    }
#define KR_INT(owner, field)                                        \
    {                                                               \
#field, TraceKind::Integer, nullptr,                        \
            [](const Model& m) -> int64_t { return m.owner.field; } \
    }
// KR_CODE turns the field into one char through Code(), while KR_CHAR takes a char field as it is;
// both are kind Code.
#define KR_CODE(owner, field)                                                             \
    {                                                                                     \
#field, TraceKind::Code, nullptr, nullptr,                                        \
            [](const Model& m) -> char { return static_cast<char>(Code(m.owner.field)); } \
    }
#define KR_CHAR(owner, field)                                    \
    {                                                            \
#field, TraceKind::Code, nullptr, nullptr,               \
            [](const Model& m) -> char { return m.owner.field; } \
    }

// The order here is the CSV column order; Message has no reader, since Record and WriteRow fill it
// from DisplayTexts.
const TraceColumn kColumns[] = {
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
    {"Message", TraceKind::Shown},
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

#undef KR_REAL
#undef KR_INT
#undef KR_CODE
#undef KR_CHAR

// Static, so TraceMessage can return a reference while the message is hidden.
const std::string kNoMessage;

}  // namespace

std::span<const TraceColumn> TraceColumns() {
    return kColumns;
}

const std::string& TraceMessage(const DisplayTexts& texts) {
    return texts.Edit2Visible ? texts.Edit2Text : kNoMessage;
}

// slot_[i] is column i's index among the vectors of its kind: StepCount is integers_[0], SimTime
// reals_[0], CycleType codes_[0], Message shown_[0].
TraceTable::TraceTable() {
    for (const TraceColumn& c : kColumns) {
        switch (c.kind) {
            case TraceKind::Real:
                slot_.push_back(reals_.size());
                reals_.emplace_back();
                break;
            case TraceKind::Integer:
                slot_.push_back(integers_.size());
                integers_.emplace_back();
                break;
            case TraceKind::Code:
                slot_.push_back(codes_.size());
                codes_.emplace_back();
                break;
            case TraceKind::Shown:
                slot_.push_back(shown_.size());
                shown_.emplace_back();
                break;
        }
    }
}

void TraceTable::Record(const Model& m, const DisplayTexts& texts) {
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
        const TraceColumn& c = kColumns[i];
        switch (c.kind) {
            case TraceKind::Real:
                reals_[slot_[i]].push_back(c.real(m));
                break;
            case TraceKind::Integer:
                integers_[slot_[i]].push_back(c.integer(m));
                break;
            case TraceKind::Code:
                codes_[slot_[i]].push_back(c.code(m));
                break;
            case TraceKind::Shown: {
                // The message changes seldom: the last one is tried first.
                const std::string& text = TraceMessage(texts);
                // messages_ holds each distinct text once and the column keeps its index: texts
                // "", "A", "", "A" give 0, 1, 0, 1 with messages_ {"", "A"}, the last found by the
                // back check, the third by the search from 0.
                uint32_t k = 0;
                if (!messages_.empty() && messages_.back() == text) {
                    k = static_cast<uint32_t>(messages_.size() - 1);
                } else {
                    while (k < messages_.size() && messages_[k] != text) ++k;
                    if (k == messages_.size()) messages_.push_back(text);
                }
                shown_[slot_[i]].push_back(k);
                break;
            }
        }
    }
    // Every column got one value above, so all vectors stay rows_ long.
    ++rows_;
}

// Counts capacity, so growth room is included; messages_ and slot_ are left out.
std::size_t TraceTable::bytes() const {
    std::size_t n = 0;
    for (const auto& v : reals_) n += v.capacity() * sizeof(double);
    for (const auto& v : integers_) n += v.capacity() * sizeof(int64_t);
    for (const auto& v : codes_) n += v.capacity();
    for (const auto& v : shown_) n += v.capacity() * sizeof(uint32_t);
    return n;
}

// The header goes only into buf_; the file gets it with the first flush, whether from a full
// buffer, Flush or the destructor.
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
        const TraceColumn& c = kColumns[i];
        switch (c.kind) {
            case TraceKind::Real:
                AppendCsvReal17(buf_, c.real(m));
                break;
            case TraceKind::Integer:
                AppendCsvInteger(buf_, c.integer(m));
                break;
            case TraceKind::Code:
                AppendCsvFieldAsIs(buf_, std::string(1, c.code(m)));
                break;
            case TraceKind::Shown:
                AppendCsvFieldAsIs(buf_, TraceMessage(texts));
                break;
        }
    }
    buf_ += "\r\n";
    // After a failure each row is still formatted but dropped, so the buffer stays empty.
    if (failed_) buf_.clear();
    // Past 65536 buffered bytes the rows go to the file; an IoError from Flush leaves WriteRow.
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
        // The buffer is dropped and failed_ set before rethrowing, so later rows and the
        // destructor write nothing more.
        buf_.clear();
        failed_ = true;
        throw;
    }
}

}  // namespace kravelo
