#include "app/sweep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/args.h"
#include "app/signals.h"
#include "app/sweep_page.h"
#include "formats/cp1252.h"
#include "formats/csv.h"
#include "formats/cycle_file.h"
#include "formats/errors.h"
#include "formats/file_read.h"
#include "formats/file_stamp.h"
#include "formats/file_write.h"
#include "formats/locale.h"
#include "formats/table_lookup.h"
#include "persist/constants.h"
#include "persist/files.h"
#include "persist/picture_store.h"
#include "report/report.h"
#include "run/batch.h"
#include "run/runcontrol.h"
#include "sim/step.h"

namespace kravelo {

namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------------ a run

// The last part of a file name in either separator.
std::string LastPart(const std::string& name) {
    const std::size_t p = name.find_last_of("\\/");
    return p == std::string::npos ? name : name.substr(p + 1);
}

// The result files of a run, when they are kept, go into a folder of its own.
class SweepHooks final : public DriveHooks {
  public:
    SweepHooks(const SweepShared& shared, const SweepPlan::Row& row) : shared_(shared), row_(row) {}

    void Events(Model& m, Frontend&, int64_t frame) override {
        if (frame != 0 || shared_.keepResults.empty()) return;
        const std::string folder = (fs::path(shared_.keepResults) / row_.run).string();
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder, ec))
            throw FolderError(folder, "mappen kan inte skapas");
        for (std::string* name : {&m.cfg.Tresultat, &m.cfg.Tresultatp}) {
            const std::string last = LastPart(*name);
            if (last.empty()) continue;  // an empty setting is told when it is used
            const std::string moved = folder + "/" + last;
            if (moved.size() > kMaxText)
                throw FolderError(folder, "ett filnamn där blir längre än 250 tecken");
            *name = moved;
        }
    }
    bool Interrupted() override { return shared_.stop.load(std::memory_order_relaxed); }

  private:
    const SweepShared& shared_;
    const SweepPlan::Row& row_;
};

std::string OneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// The cycle files of one thread's runs: each file is read once, and the
// runs after read the calls recorded from it (formats/cycle_file.h), as long
// as the file stays the same (size, modification and change time, file
// number). Every run still opens the file, with the same errors as ever.
class CycleLibrary {
  public:
    std::shared_ptr<CycleFile> Open(const std::string& name, const Folder& folder) {
        std::shared_ptr<CycleFile> f = OpenCycleFile(name, folder);
        const std::optional<FileStamp> now = StampOfOpenFile(fileno(f->file));
        if (!now) return f;
        for (Entry& e : entries_)
            if (e.name == name) {
                if (e.identity != *now) {
                    e.calls = RecordCycleCalls(*f, kMaxBytes);
                    e.identity = *now;
                }
                if (e.calls) f->Replay(e.calls);
                return f;
            }
        auto calls = RecordCycleCalls(*f, kMaxBytes);
        if (entries_.size() >= kMaxFiles) entries_.erase(entries_.begin());  // the oldest
        entries_.push_back({name, *now, calls});
        if (calls) f->Replay(calls);
        return f;
    }

  private:
    // Larger files are read as ever; a plan of more files keeps the latest.
    static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;
    static constexpr std::size_t kMaxFiles = 8;
    struct Entry {
        std::string name;
        FileStamp identity;
        std::shared_ptr<const CycleCalls> calls;  // null: read from the file
    };
    std::vector<Entry> entries_;
};

// What one thread keeps from run to run: only what it reads, never a model.
struct ThreadStores {
    explicit ThreadStores(const Folder& folder) : pictures(folder) {}
    PictureStore pictures;
    CycleLibrary cycles;
    // What the thread's last run learnt of the table files; each run starts
    // from a copy of it and leaves what it learnt in its place.
    std::unique_ptr<const TableCache> tables;
};

RunOutcome RunRow(const SweepShared& shared, const SweepPlan::Row& row, ThreadStores& stores) {
    RunOutcome out;
    const std::string constants = RunConstants(shared.startLines, shared.plan, row);
    auto model = std::make_unique<Model>();
    Model& m = *model;
    WireBatchModel(m,
                   {shared.folder, [&out](const std::string& text) { out.notices.push_back(text); },
                    &stores.pictures, shared.decimalSeparator});
    m.svc.OpenCycle = [&stores, &shared](const std::string& name) {
        return stores.cycles.Open(name, shared.folder);
    };
    AttachFiles(m, stores.tables.get());
    m.rec.FilesWanted = !shared.keepResults.empty();
    Frontend f;
    f.roadView = false;  // no one sees it, and no figure depends on it
    f.instrumentTexts = false;
    RunHistory history(false);
    f.history = &history;
    SweepHooks hooks(shared, row);
    DriveOptions options;
    options.maxFrames = shared.maxFrames;
    options.constants = &constants;
    const BatchEnd end = RunBatch(m, f, options, hooks);
    // No "ERROR.TAB" from a sweep: its two lines are the row's error.
    if (end.lookupFailed)
        out.error = end.lookupFailed->shown1 + " " + end.lookupFailed->shown2;
    else
        out.error = end.error;
    // A file setting whose value came from the plan is told as the plan's
    // error, at the row's line.
    if (!end.errorSetting.empty() && m.cfg.SnapshotLoaded.empty())
        if (auto planned = PlanValueNamesNoFile(shared.plan, row, end.errorSetting))
            out.error = *planned;
    if (m.svc.Tables)
        if (auto learnt = TakeLearntTables(*m.svc.Tables)) stores.tables = std::move(learnt);
    try {
        CloseRun(m);
    } catch (const std::exception& e) {
        if (out.error.empty()) out.error = e.what();
    }
    if (end.end == RunEnd::Interrupted || (!out.error.empty() && shared.stop)) {
        out.interrupted = true;
        return out;
    }
    if (!out.error.empty()) {
        out.error = OneLine(out.error);
        return out;
    }
    out.summary = Summarize(history, RunEndToken(end.end));
    out.figures = SummaryCsvFigures(out.summary) + EndReasonCsv(out.summary);
    out.ok = true;
    return out;
}

// ------------------------------------------------------------- the progress

struct Progress {
    std::mutex mu;
    std::condition_variable cv;
    int64_t done = 0, failed = 0;
    int workers = 0;  // still running
};

void ShowProgress(int64_t done, int64_t failed, int64_t total, double seconds, bool last) {
    std::string line = "\rKörningar: " + std::to_string(done) + " av " + std::to_string(total) +
                       " klara, " + std::to_string(failed) + " misslyckade";
    if (done > 0) {
        const double left = seconds / static_cast<double>(done) * static_cast<double>(total - done);
        line += ", cirka " + std::to_string(static_cast<int64_t>(left + 0.5)) + " s kvar";
    }
    line += "\x1b[K";
    if (last) line += "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

// ------------------------------------------------------------------ rows

std::vector<RunOutcome> RunPlanRows(const SweepShared& shared, std::size_t begin, std::size_t count,
                                    int jobs, std::chrono::milliseconds tick,
                                    const SweepProgress& progressed) {
    const std::atomic<bool>& stop = shared.stop;
    const SweepPlan& plan = shared.plan;
    const Folder& folder = shared.folder;
    std::vector<RunOutcome> outcomes(count);
    if (count == 0) return outcomes;
    std::atomic<std::size_t> next{0};
    Progress progress;
    if (jobs <= 0) jobs = static_cast<int>(std::thread::hardware_concurrency());
    if (jobs < 1) jobs = 1;
    if (static_cast<std::size_t>(jobs) > count) jobs = static_cast<int>(count);
    progress.workers = jobs;

    auto worker = [&] {
        ThreadStores stores(folder);  // the runs of this thread read each picture and cycle once
        for (;;) {
            if (stop.load(std::memory_order_relaxed)) break;
            const std::size_t i = next.fetch_add(1);
            if (i >= count) break;
            RunOutcome& out = outcomes[i];
            try {
                out = RunRow(shared, plan.rows[begin + i], stores);
            } catch (const std::exception& e) {
                out = RunOutcome{};
                out.error = OneLine(e.what());
            }
            std::lock_guard lock(progress.mu);
            ++progress.done;
            if (!out.ok && !out.interrupted) ++progress.failed;
        }
        {
            std::lock_guard lock(progress.mu);
            --progress.workers;
        }
        progress.cv.notify_all();
    };

    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(jobs));
    for (int j = 0; j < jobs; ++j) threads.emplace_back(worker);
    {
        std::unique_lock lock(progress.mu);
        while (progress.workers > 0) {
            progress.cv.wait_for(lock, tick);
            const int64_t done = progress.done, failed = progress.failed;
            const bool lastCall = progress.workers == 0;
            lock.unlock();
            if (progressed) progressed(done, failed, lastCall);
            lock.lock();
        }
    }
    for (std::thread& t : threads) t.join();
    return outcomes;
}

// ------------------------------------------------------------------ sweep

int RunSweep(const SweepOptions& o) {
    // Ctrl-C and SIGTERM are taken before anything is read: one that comes
    // while a large plan is read ends the sweep as at any other moment.
    std::atomic<bool> stop{false};
    SignalWatch signals(stop);
    const auto interrupted = [&stop] {
        if (!stop) return false;
        std::cerr << "Avbrutet.\n";
        return true;
    };

    // Names on the command line are taken from where the program was started.
    const std::string planPath = AbsoluteName(o.plan);
    const std::string outPath = AbsoluteName(o.out);
    const std::string keepResults = AbsoluteName(o.keepResults);

    SweepPlan plan;
    {
        std::string bytes;
        try {
            bytes = ReadRegularFile(Folder{}, planPath);
        } catch (const IoError&) {
            if (interrupted()) return 130;
            std::cerr << "Fel i filen \"" << DisplayBytes(o.plan)
                      << "\": filen finns inte eller kan inte öppnas\n";
            return 1;
        }
        if (interrupted()) return 130;
        try {
            ParsePlan(bytes, o.plan, plan);
        } catch (const ParseError& e) {
            if (interrupted()) return 130;
            std::cerr << e.what() << "\n";
            return 1;
        }
        if (interrupted()) return 130;
    }
    const int64_t total = static_cast<int64_t>(plan.rows.size());
    const int64_t first = o.firstRow > 0 ? o.firstRow : 1;
    const int64_t last = o.firstRow > 0 ? o.lastRow : total;
    if (last > total) {
        if (interrupted()) return 130;
        std::cerr << "Fel i filen \"" << DisplayBytes(o.plan) << "\": --rows " << first << "-"
                  << last << " går utanför planen, som har " << total
                  << (total == 1 ? " körning" : " körningar") << " (rad 1 till " << total << ")\n";
        return 1;
    }

    // The results take the place of the file only once they are complete.
    AtomicFile results;
    try {
        results.Create(outPath, o.out);
    } catch (const IoError& e) {
        if (interrupted()) return 130;
        std::cerr << e.what() << "\n";
        return 1;
    }
    const std::optional<Folder> folder = FindStartFolder(o.dir);
    if (!folder) {
        if (interrupted()) return 130;  // the temporary results file goes with `results`
        std::cerr << "Fel i mappen \"" << DisplayBytes(o.dir)
                  << "\": mappen finns inte eller kan inte öppnas\n";
        return 1;
    }
    std::vector<std::string> startLines;
    try {
        startLines = ConstantsFileLines(ReadRegularFile(*folder, "CONS.VAL"));
    } catch (const std::exception& e) {
        if (interrupted()) return 130;
        std::cerr << e.what() << "\n";
        return 1;
    }

    const SweepShared shared{
        plan, *folder, startLines, keepResults, o.maxFrames, LocaleDecimalSeparator(), stop};

    const std::size_t begin = static_cast<std::size_t>(first - 1);
    const std::size_t count = static_cast<std::size_t>(last - first + 1);
    const auto started = std::chrono::steady_clock::now();
    const bool showProgress = isatty(STDERR_FILENO) == 1;
    const std::vector<RunOutcome> outcomes = RunPlanRows(
        shared, begin, count, o.jobs, std::chrono::milliseconds(250),
        [&](int64_t done, int64_t failedRuns, bool lastCall) {
            if (!showProgress) return;
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            ShowProgress(done, failedRuns, static_cast<int64_t>(count), seconds, lastCall);
        });

    if (interrupted()) return 130;  // the temporary results file goes with `results`

    // The rows in plan order; the header only in the part that starts at the
    // first row, so that parts written one after the other make the whole.
    const RunSummary empty = Summarize(RunHistory(false), "");
    std::string text;
    if (first == 1) {
        text += "run,";
        for (const std::string& name : plan.names) text += name + ",";
        text += SummaryCsvHeader(empty) + "end_reason,error\r\n";
    }
    const std::string noFigures(empty.figures.size(), ',');
    int failed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const SweepPlan::Row& row = plan.rows[begin + i];
        const RunOutcome& out = outcomes[i];
        text += CsvField(row.run) + ",";
        for (const std::string& v : row.values) text += CsvField(v) + ",";
        if (out.ok) {
            text += out.figures + ",\r\n";
        } else {
            ++failed;
            text += noFigures + "error," + CsvField(out.error) + "\r\n";
        }
        for (const std::string& n : out.notices)
            std::cerr << "Körning " << DisplayBytes(row.run) << ": " << n << "\n";
        if (!out.ok)
            std::cerr << "Körning " << DisplayBytes(row.run) << " (rad " << row.fileLine
                      << " i planen) misslyckades: " << out.error << "\n";
    }
    // Until the results take the file's place, a signal leaves no file.
    if (interrupted()) return 130;
    try {
        results.Commit(text);
    } catch (const IoError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    // The page of the whole sweep; a part of a split sweep writes none (the
    // parts put together make it, with --sweep-report).
    int pageStatus = 0;
    if (!o.report.empty() && o.firstRow > 0)
        std::cerr << "--report: en del av ett svep (--rows) skriver ingen sida; gör den av de "
                     "sammanfogade delarna med kravelo --sweep-report RESULTAT.csv MAPP\n";
    else if (!o.report.empty())
        pageStatus = WriteSweepPage(text, o.out, AbsoluteName(o.report));
    if (failed > 0) {
        std::cerr << failed << " av " << count << (count == 1 ? " körning" : " körningar")
                  << " misslyckades.\n";
        return 1;
    }
    return pageStatus;
}

}  // namespace kravelo
