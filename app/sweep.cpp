#include "app/sweep.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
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
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "app/args.h"
#include "formats/cp1252.h"
#include "formats/csv.h"
#include "formats/cycle_file.h"
#include "formats/errors.h"
#include "formats/file_read.h"
#include "formats/file_stamp.h"
#include "formats/file_write.h"
#include "formats/locale.h"
#include "formats/numbers.h"
#include "formats/table_lookup.h"
#include "persist/constants.h"
#include "persist/files.h"
#include "persist/picture_store.h"
#include "report/report.h"
#include "run/drive.h"
#include "sim/step.h"

namespace kravelo {

namespace {

namespace fs = std::filesystem;

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpCase(a[i]) != UpCase(b[i])) return false;
    return true;
}

// ----------------------------------------------------------------- the plan

std::string PlanError(const std::string& file, int64_t line, const std::string& problem) {
    return "Fel i filen \"" + DisplayBytes(file) + "\", rad " + std::to_string(line) + ": " +
           problem;
}

// A run's name is also the name of its folder of result files.
bool UsableRunName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 100) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32 || c == 127) return false;
    return true;
}

// ----------------------------------------------------------- the output

// ------------------------------------------------------------- the signals

// Ctrl-C and SIGTERM, taken by a thread of their own: they set `stop`, and
// the runs end at their next frame. The signals stay blocked in every
// thread until the program ends, so that none of them is killed by one.
class SignalWatch {
  public:
    explicit SignalWatch(std::atomic<bool>& stop) : stop_(stop) {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set_, nullptr);
        thread_ = std::thread([this] { Watch(); });
    }
    // The watcher is woken at once rather than at its next timeout, which
    // would hold every sweep's end back by up to 50 ms.
    ~SignalWatch() {
        done_ = true;
        pthread_kill(thread_.native_handle(), SIGTERM);
        thread_.join();
    }
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

  private:
    void Watch() {
        while (!done_) {
            const timespec wait{0, 50'000'000};
            const int sig = sigtimedwait(&set_, nullptr, &wait);
            if (done_) break;  // the sweep is over; a signal now changes nothing
            if (sig == SIGINT || sig == SIGTERM) stop_ = true;
        }
    }
    std::atomic<bool>& stop_;
    std::atomic<bool> done_{false};
    sigset_t set_{};
    std::thread thread_;
};

// ------------------------------------------------------------------ a run

// What every run reads and nothing changes.
struct SweepShared {
    const SweepPlan& plan;
    const std::vector<std::string>& startLines;  // the start folder's constants
    std::string keepResults;                     // absolute; empty = no result files
    int64_t maxFrames = -1;
    char decimalSeparator = '.';
    const std::atomic<bool>& stop;
};

struct RunOutcome {
    bool ok = false;
    bool interrupted = false;
    std::string figures;  // the summary's fields and the end reason
    std::string error;    // one line
    std::vector<std::string> notices;
};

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
            throw std::runtime_error("Fel i mappen \"" + DisplayBytes(folder) +
                                     "\": mappen kan inte skapas");
        for (std::string* name : {&m.cfg.Tresultat, &m.cfg.Tresultatp}) {
            const std::string last = LastPart(*name);
            if (last.empty()) continue;  // an empty setting is told when it is used
            const std::string moved = folder + "/" + last;
            if (moved.size() > kMaxText)
                throw std::runtime_error("Fel i mappen \"" + DisplayBytes(folder) +
                                         "\": ett filnamn där blir längre än 250 tecken");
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
// as the file stays the same (size, modification time, file number). Every
// run still opens the file, with the same errors as ever.
class CycleLibrary {
  public:
    std::shared_ptr<CycleFile> Open(const std::string& name) {
        std::shared_ptr<CycleFile> f = OpenCycleFile(name);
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
    m.svc.Notice = [&out](const std::string& text) { out.notices.push_back(text); };
    m.svc.ClockNow = MakeSystemClock();
    m.svc.OpenCycle = [&stores](const std::string& name) { return stores.cycles.Open(name); };
    m.svc.Pictures = [&stores](const std::string& path, bool transparent) {
        return stores.pictures.Load(path, transparent);
    };
    AttachFiles(m, stores.tables.get());
    m.disp.DecimalSeparator = shared.decimalSeparator;
    m.rec.FlushEveryRow = false;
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
    std::string reason;
    try {
        reason = Drive(m, f, options, hooks);
    } catch (const TableLookupFailed& e) {
        // No "ERROR.TAB" from a sweep: its two lines are the row's error.
        out.error = e.shown1 + " " + e.shown2;
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    if (m.svc.Tables)
        if (auto learnt = TakeLearntTables(*m.svc.Tables)) stores.tables = std::move(learnt);
    std::string closeError;
    if (!CloseRun(m, closeError) && out.error.empty()) out.error = closeError;
    if (reason == "interrupted" || (!out.error.empty() && shared.stop)) {
        out.interrupted = true;
        return out;
    }
    if (!out.error.empty()) {
        out.error = OneLine(out.error);
        return out;
    }
    const RunSummary summary = Summarize(history, reason);
    out.figures = SummaryCsvFigures(summary) + EndReasonCsv(summary);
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

void ShowProgress(const Progress& p, int64_t total, double seconds, bool last) {
    std::string line = "\rKörningar: " + std::to_string(p.done) + " av " + std::to_string(total) +
                       " klara, " + std::to_string(p.failed) + " misslyckade";
    if (p.done > 0) {
        const double left =
            seconds / static_cast<double>(p.done) * static_cast<double>(total - p.done);
        line += ", cirka " + std::to_string(static_cast<int64_t>(left + 0.5)) + " s kvar";
    }
    line += "\x1b[K";
    if (last) line += "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

// -------------------------------------------------------------- arguments

bool ParseSweepArgs(const std::vector<std::string>& args, SweepOptions& o, std::string& error) {
    OptionReader r(args, error);
    while (const std::string* a = r.Next()) {
        bool ok = true;
        if (*a == "--sweep") {
            ok = r.Value(o.plan);
        } else if (*a == "--dir") {
            ok = r.Value(o.dir);
        } else if (*a == "--out") {
            ok = r.Value(o.out);
        } else if (*a == "--keep-results") {
            ok = r.Value(o.keepResults);
        } else if (*a == "--jobs") {
            int64_t n = 0;
            ok = r.Count(n, 1, 1024, "ett heltal från 1 till 1024");
            o.jobs = static_cast<int>(n);
        } else if (*a == "--rows") {
            std::string v;
            if (!r.Value(v)) return false;
            const std::size_t dash = v.find('-');
            int64_t first = 0, last = 0;
            ok = dash == std::string::npos ? ParseInteger(v, first) && (last = first, true)
                                           : ParseInteger(v.substr(0, dash), first) &&
                                                 ParseInteger(v.substr(dash + 1), last);
            if (!ok || first < 1 || last < first) {
                error = "--rows väntar A-B, två radnummer från 1 med A <= B";
                return false;
            }
            o.firstRow = first;
            o.lastRow = last;
        } else if (*a == "--max-frames") {
            ok = r.Count(o.maxFrames, 0, INT64_MAX, "ett heltal >= 0");
        } else {
            ok = r.Unknown();
        }
        if (!ok) return false;
    }
    if (o.plan.empty()) {
        error = "--sweep väntar en plan (CSV)";
        return false;
    }
    if (o.out.empty()) {
        error = "--sweep väntar --out FIL";
        return false;
    }
    return true;
}

// ------------------------------------------------------------------- plan

bool ParsePlan(const std::string& bytes, const std::string& fileName, SweepPlan& plan,
               std::string& error) {
    plan = SweepPlan{};
    plan.fileName = fileName;
    std::vector<CsvRecord> records;
    int64_t badLine = 0;
    std::string why;
    if (!ReadCsv(bytes, records, badLine, why)) {
        error = PlanError(fileName, badLine, why);
        return false;
    }
    if (records.empty()) {
        error = "Fel i filen \"" + DisplayBytes(fileName) + "\": planen är tom, ingen rubrikrad";
        return false;
    }
    const CsvRecord& header = records.front();
    bool named = false;
    for (std::size_t j = 0; j < header.fields.size(); ++j) {
        const std::string& name = header.fields[j];
        if (SameLetters(name, "run")) {
            if (j != 0) {
                error = PlanError(fileName, header.line, "kolumnen run ska stå först");
                return false;
            }
            named = true;
            continue;
        }
        const int line = ConstantsLineOf(name);
        if (line == 0) {
            error = PlanError(fileName, header.line,
                              "okänd kolumn \"" + DisplayBytes(name) +
                                  "\" (kolumnerna heter som konstantfilens rader)");
            return false;
        }
        for (int seen : plan.lines)
            if (seen == line) {
                error = PlanError(
                    fileName, header.line,
                    "kolumnen " + std::string(kConstantsLines[line - 1].name) + " står två gånger");
                return false;
            }
        plan.lines.push_back(line);
        plan.names.emplace_back(kConstantsLines[line - 1].name);
    }
    if (records.size() == 1) {
        error = PlanError(fileName, header.line, "planen har inga körningar, bara rubrikraden");
        return false;
    }
    std::map<std::string, int64_t> runs;  // name -> line, for doubles
    for (std::size_t k = 1; k < records.size(); ++k) {
        const CsvRecord& r = records[k];
        if (r.fields.size() != header.fields.size()) {
            error = PlanError(fileName, r.line,
                              std::to_string(r.fields.size()) + " värden där rubriken har " +
                                  std::to_string(header.fields.size()) + " kolumner");
            return false;
        }
        SweepPlan::Row row;
        row.fileLine = r.line;
        const std::size_t first = named ? 1 : 0;
        row.run = named ? r.fields[0] : std::to_string(k);
        if (named && !UsableRunName(row.run)) {
            error = PlanError(fileName, r.line,
                              "körningens namn \"" + DisplayBytes(row.run) +
                                  "\" duger inte som mappnamn (tomt, . eller .., / eller \\, "
                                  "styrtecken, mer än 100 tecken)");
            return false;
        }
        auto [at, fresh] = runs.emplace(row.run, r.line);
        if (!fresh) {
            error = PlanError(fileName, r.line,
                              "körningen \"" + DisplayBytes(row.run) + "\" finns redan på rad " +
                                  std::to_string(at->second));
            return false;
        }
        for (std::size_t j = first; j < r.fields.size(); ++j) {
            const std::string& value = r.fields[j];
            const std::string& column = plan.names[j - first];
            const int line = plan.lines[j - first];
            auto fail = [&](const std::string& problem) {
                error = PlanError(fileName, r.line, "kolumn " + column + ": " + problem);
                return false;
            };
            if (value.find_first_of("\r\n") != std::string::npos)
                return fail("ett värde kan inte innehålla radslut");
            double number;
            if (kConstantsLines[line - 1].kind == ConstantsLineKind::Number &&
                !ParseNumber(Cut250(value), number))
                return fail("\"" + DisplayBytes(value) + "\" är inget tal");
            row.values.push_back(value);
        }
        plan.rows.push_back(std::move(row));
    }
    return true;
}

std::string RunConstants(const std::vector<std::string>& startLines, const SweepPlan& plan,
                         const SweepPlan::Row& row) {
    std::vector<std::string> lines = startLines;
    lines.resize(kConstantsLineCount);
    for (std::size_t j = 0; j < plan.lines.size(); ++j) lines[plan.lines[j] - 1] = row.values[j];
    return ConstantsFileBytes(lines);
}

// ------------------------------------------------------------------ sweep

int RunSweep(const SweepOptions& o) {
    // Names on the command line are taken from where the program was started.
    const std::string planPath = AbsoluteName(o.plan);
    const std::string outPath = AbsoluteName(o.out);
    const std::string keepResults = AbsoluteName(o.keepResults);

    SweepPlan plan;
    {
        std::string bytes, error;
        try {
            bytes = ReadRegularFile(planPath);
        } catch (const IoError&) {
            std::cerr << "Fel i filen \"" << DisplayBytes(o.plan)
                      << "\": filen finns inte eller kan inte öppnas\n";
            return 1;
        }
        if (!ParsePlan(bytes, o.plan, plan, error)) {
            std::cerr << error << "\n";
            return 1;
        }
    }
    const int64_t total = static_cast<int64_t>(plan.rows.size());
    const int64_t first = o.firstRow > 0 ? o.firstRow : 1;
    const int64_t last = o.firstRow > 0 ? o.lastRow : total;
    if (last > total) {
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
        std::cerr << e.what() << "\n";
        return 1;
    }
    if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) {
        std::cerr << "Fel i mappen \"" << DisplayBytes(o.dir)
                  << "\": mappen finns inte eller kan inte öppnas\n";
        return 1;
    }
    std::vector<std::string> startLines;
    try {
        startLines = ConstantsFileLines(ReadRegularFile("CONS.VAL"));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }

    std::atomic<bool> stop{false};
    SignalWatch signals(stop);
    const SweepShared shared{plan, startLines, keepResults, o.maxFrames, LocaleDecimalSeparator(),
                             stop};

    const std::size_t begin = static_cast<std::size_t>(first - 1);
    const std::size_t count = static_cast<std::size_t>(last - first + 1);
    std::vector<RunOutcome> outcomes(count);
    std::atomic<std::size_t> next{0};
    Progress progress;
    int jobs = o.jobs > 0 ? o.jobs : static_cast<int>(std::thread::hardware_concurrency());
    if (jobs < 1) jobs = 1;
    if (static_cast<std::size_t>(jobs) > count) jobs = static_cast<int>(count);
    progress.workers = jobs;

    auto worker = [&] {
        ThreadStores stores;  // the runs of this thread read each picture and cycle once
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

    const auto started = std::chrono::steady_clock::now();
    const bool showProgress = isatty(STDERR_FILENO) == 1;
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(jobs));
    for (int j = 0; j < jobs; ++j) threads.emplace_back(worker);
    {
        std::unique_lock lock(progress.mu);
        while (progress.workers > 0) {
            progress.cv.wait_for(lock, std::chrono::milliseconds(250));
            if (showProgress) {
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                        .count();
                ShowProgress(progress, static_cast<int64_t>(count), seconds, progress.workers == 0);
            }
        }
    }
    for (std::thread& t : threads) t.join();

    if (stop) {
        results.Discard();
        std::cerr << "Avbrutet.\n";
        return 130;
    }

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
    try {
        results.Commit(text);
    } catch (const IoError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    if (failed > 0) {
        std::cerr << failed << " av " << count << (count == 1 ? " körning" : " körningar")
                  << " misslyckades.\n";
        return 1;
    }
    return 0;
}

}  // namespace kravelo
