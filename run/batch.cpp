#include "run/batch.h"

#include <exception>

#include "persist/picture_store.h"
#include "sim/step.h"

namespace kravelo {

void WireBatchModel(Model& m, const BatchSetup& setup) {
    m.svc.Dir = setup.folder;
    m.svc.Notice = setup.notice;
    m.svc.ClockNow = MakeSystemClock();
    if (PictureStore* store = setup.pictures)
        m.svc.Pictures = [store](const std::string& path, bool transparent) {
            return store->Load(path, transparent);
        };
    m.disp.DecimalSeparator = setup.decimalSeparator;
    m.rec.FlushEveryRow = false;
}

BatchEnd RunBatch(Model& m, Frontend& f, const DriveOptions& options, DriveHooks& hooks) {
    BatchEnd out;
    auto close = [&] {
        try {
            CloseRun(m);
        } catch (const std::exception& e) {
            out.closeError = e.what();
        }
    };
    try {
        hooks.Opening(m);
        out.end = Drive(m, f, options, hooks);
        hooks.Finished(m);
    } catch (const TableLookupFailed& e) {
        close();
        out.end = RunEnd::Error;
        out.lookupFailed = e;
    } catch (const std::exception& e) {
        close();
        // What failed may be what the interruption broke off.
        out.end = hooks.Interrupted() ? RunEnd::Interrupted : RunEnd::Error;
        out.error = e.what();
        if (const auto* setting = dynamic_cast<const SettingError*>(&e))
            out.errorSetting = setting->setting();
    }
    return out;
}

}  // namespace kravelo
