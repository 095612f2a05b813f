/*
 * Wires a model for a run without a window and runs it through a DriveLoop, turning whatever ends
 * the run into a BatchEnd record instead of an exception. RunBatch calls Begin once, then Frame
 * until it answers false. Both go through Guard: a normal end takes the loop's reason and calls
 * hooks.Finished, while an exception closes the run and sorts the error by its type. After Guard
 * has once answered false, over_ stays set and later calls do nothing.
 */
#include "run/batch.h"

#include <exception>

#include "persist/picture_store.h"
#include "sim/step.h"

namespace kravelo {

void WireBatchModel(Model& m, const BatchSetup& setup) {
    m.svc.Dir = setup.folder;
    m.svc.Notice = setup.notice;
    m.svc.ClockNow = MakeSystemClock();
    // A null store leaves m.svc.Pictures as it was.
    if (PictureStore* store = setup.pictures)
        m.svc.Pictures = [store](const std::string& path, bool transparent) {
            return store->Load(path, transparent);
        };
    m.disp.DecimalSeparator = setup.decimalSeparator;
    m.rec.FlushEveryRow = false;
}

BatchEnd RunBatch(Model& m, Frontend& f, const DriveOptions& options, DriveHooks& hooks) {
    BatchRun run(m, f, options, hooks);
    if (run.Begin())
        while (run.Frame()) {
        }
    return run.result();
}

template <class Fn>
bool BatchRun::Guard(Fn&& fn) {
    if (over_) return false;
    // A CloseRun failure goes only into closeError, so the error that ended the run stays the one
    // reported.
    auto close = [&] {
        try {
            CloseRun(m_);
        } catch (const std::exception& e) {
            out_.closeError = e.what();
        }
    };
    try {
        // True means the loop goes on; false means it ended by itself.
        if (fn()) return true;
        out_.end = loop_.end();
        hooks_.Finished(m_);
    } catch (const TableLookupFailed& e) {
        close();
        out_.end = RunEnd::Error;
        out_.lookupFailed = e;
    } catch (const std::exception& e) {
        close();
        // What failed may be what the interruption broke off.
        out_.end = hooks_.Interrupted() ? RunEnd::Interrupted : RunEnd::Error;
        out_.error = e.what();
        out_.errorKind = BatchEnd::Kind::Other;
        if (const auto* io = dynamic_cast<const IoError*>(&e)) {
            out_.errorKind = BatchEnd::Kind::File;
            out_.errorFile = io->file();
        } else if (dynamic_cast<const FolderError*>(&e)) {
            out_.errorKind = BatchEnd::Kind::Folder;
        } else if (dynamic_cast<const NumberError*>(&e)) {
            out_.errorKind = BatchEnd::Kind::Number;
        }
        // This is checked apart from the kind chain, so the setting's name is kept whatever kind
        // the error was sorted into.
        if (const auto* setting = dynamic_cast<const SettingError*>(&e))
            out_.errorSetting = setting->setting();
    }
    over_ = true;
    return false;
}

bool BatchRun::Begin() {
    return Guard([&] {
        hooks_.Opening(m_);
        loop_.Begin();
        return true;
    });
}

bool BatchRun::Frame() {
    return Guard([&] { return loop_.Frame(); });
}

}  // namespace kravelo
