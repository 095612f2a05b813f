// The Python module kravelo._kravelo: a drive, its summary and trace, and a
// sweep, through the same code as "kravelo --headless" and "kravelo --sweep"
// (the batch run, the script's hooks, the sweep's runner, the summary), so
// that the figures are the program's to the last bit.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/args.h"
#include "app/headless.h"
#include "app/make_car.h"
#include "app/make_cycle.h"
#include "app/qt_module.h"
#include "app/script_hooks.h"
#include "app/sweep.h"
#include "app/sweep_plan.h"
#include "app/trace.h"
#include "formats/cp1252.h"
#include "formats/csv.h"
#include "formats/errors.h"
#include "formats/file_read.h"
#include "formats/locale.h"
#include "formats/numbers.h"
#include "formats/table_lookup.h"
#include "persist/constants.h"
#include "persist/picture_store.h"
#include "persist/snapshot_lines.h"
#include "report/report.h"
#include "run/batch.h"
#include "run/runcontrol.h"

namespace py = pybind11;

namespace kravelo {
namespace {

// ------------------------------------------------------------------ errors

// An error for Python: the class of kravelo._errors it is raised as, the
// program's message and the file it names.
struct Fault {
    // Names the class attribute of kravelo._errors that ErrorObject instantiates, such as
    // "FileError".
    const char* kind;
    std::string message;
    // Empty when no file is concerned; ErrorObject then passes None instead.
    std::string file;
};

// The exception object of kravelo._errors for a fault (the GIL held).
py::object ErrorObject(const Fault& f) {
    // Imports kravelo._errors on every call and builds the exception as cls(message, file). It
    // needs the GIL.
    py::object cls = py::module_::import("kravelo._errors").attr(f.kind);
    py::object file = f.file.empty() ? py::none() : py::object(py::str(f.file));
    return cls(py::str(f.message), file);
}

[[noreturn]] void RaiseObject(py::object error) {
    // Sets the instance itself as the pending Python error, with its own type, so that attributes
    // added to it reach the caller; Finish adds result this way. error_already_set then carries
    // the error out through pybind11.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

// The fault of an exception from the program's rooms.
Fault FaultOf(std::exception_ptr p) {
    // Rethrows the exception so that it can be sorted by type. Fault comes first, so a fault built
    // in this module keeps its kind. The program's specific errors come before std::exception,
    // which gives the plain Error. Only an IoError keeps its file.
    try {
        std::rethrow_exception(p);
    } catch (const Fault& f) {
        return f;
    } catch (const TableLookupFailed& e) {
        return {"TableLookupError", e.what(), {}};
    } catch (const IoError& e) {
        return {"FileError", e.what(), e.file()};
    } catch (const FolderError& e) {
        return {"FileError", e.what(), {}};
    } catch (const NumberError& e) {
        return {"NonFiniteError", e.what(), {}};
    } catch (const ParseError& e) {
        return {"SettingError", e.what(), {}};
    } catch (const ModuleError& e) {
        return {"ModuleError", e.what(), {}};
    } catch (const std::exception& e) {
        return {"Error", e.what(), {}};
    }
}

// The Python form of what was given as a name of a file or folder.
std::string PathText(const py::handle& path) {
    // os.fsencode turns a str into bytes by the file system encoding and passes bytes through as
    // they are; an os.PathLike goes through __fspath__ first. The cast keeps those bytes.
    py::object fs = py::module_::import("os").attr("fsencode")(path);
    return fs.cast<std::string>();
}

// A setting's or a plan's value as the text of its constants-file line: a
// text as its bytes (a str as the file system would name it), an integer in
// decimal, a real in the fewest digits that read back as the same number.
std::string ValueText(const py::handle& v) {
    // Bytes pass through as they are.
    if (py::isinstance<py::bytes>(v)) return v.cast<std::string>();
    if (py::isinstance<py::str>(v) || py::hasattr(v, "__fspath__")) return PathText(v);
    // bool is tested before __index__, which bool also has, so True becomes "True" and not "1".
    if (py::isinstance<py::bool_>(v)) return v.cast<bool>() ? "True" : "False";
    // Integers, NumPy integers among them, go through Python's int and come out in decimal.
    if (py::hasattr(v, "__index__"))
        return py::str(py::int_(py::reinterpret_borrow<py::object>(v))).cast<std::string>();
    if (py::hasattr(v, "__float__")) {
        const double d = py::float_(py::reinterpret_borrow<py::object>(v)).cast<double>();
        char buf[64];
        // to_chars without a precision gives the shortest text that reads back as the same double:
        // 0.1 gives "0.1".
        const auto r = std::to_chars(buf, buf + sizeof buf, d);
        return std::string(buf, r.ptr);
    }
    // Any other value is written as its str().
    return py::str(v).cast<std::string>();
}

// A plan of the header `names` and the rows `rows` as a CSV text, read by the
// plan's own reader, so that its errors are the sweep's.
SweepPlan PlanOf(const std::vector<std::string>& names,
                 const std::vector<std::vector<std::string>>& rows, const std::string& fileName) {
    // Every field in quotes: an empty value alone on its row is a value,
    // not a blank line.
    auto field = [](std::string& out, const std::string& text) {
        // A quote inside a field is doubled: a"b becomes "a""b".
        out += '"';
        for (char c : text) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    };
    std::string csv;
    for (std::size_t j = 0; j < names.size(); ++j) {
        if (j) csv += ',';
        field(csv, names[j]);
    }
    // Rows end in CR LF. Each row keeps as many fields as it was given, so a short row reaches
    // ParsePlan still short.
    csv += "\r\n";
    for (const auto& row : rows) {
        for (std::size_t j = 0; j < row.size(); ++j) {
            if (j) csv += ',';
            field(csv, row[j]);
        }
        csv += "\r\n";
    }
    SweepPlan plan;
    // The plan reader's message becomes a SettingError with no file, because the text parsed here
    // comes from no file.
    try {
        ParsePlan(csv, fileName, plan);
    } catch (const ParseError& e) {
        throw Fault{"SettingError", e.what(), {}};
    }
    return plan;
}

Folder StartFolder(const py::handle& folder) {
    const std::string dir = PathText(folder);
    // FindStartFolder gives nothing for a folder it cannot use. The message shows the name through
    // DisplayBytes, while the fault keeps the raw bytes as its file.
    const std::optional<Folder> found = FindStartFolder(dir);
    if (!found)
        throw Fault{
            "FileError",
            "Fel i mappen \"" + DisplayBytes(dir) + "\": mappen finns inte eller kan inte öppnas",
            dir};
    return *found;
}

std::vector<std::string> StartLines(const Folder& folder) {
    // Reads CONS.VAL from the start folder and splits it into the constants file's lines. Read
    // errors pass on to the exception translator.
    return ConstantsFileLines(ReadRegularFile(folder, "CONS.VAL"));
}

int64_t MaxFrames(const py::handle& v) {
    // None gives -1.
    if (v.is_none()) return -1;
    int64_t n = -1;
    // A value that py::int_ cannot turn into an int64_t, whether through a Python error or a
    // failed cast, ends as -1. It is then refused with the same message as a negative number.
    try {
        n = py::int_(py::reinterpret_borrow<py::object>(v)).cast<int64_t>();
    } catch (const py::error_already_set&) {
        n = -1;
    } catch (const py::cast_error&) {
        n = -1;
    }
    if (n < 0) throw Fault{"SettingError", "--max-frames väntar ett heltal >= 0", {}};
    return n;
}

// Waits, with the GIL released, until `done` answers true; about every
// 20 ms it takes the GIL and lets Python handle its signals. A signal
// handler's exception (KeyboardInterrupt) sets `stop` and is kept in
// `pending` for the caller to raise once the work has ended.
class SignalPoll {
  public:
    // The flag is shared with the work being waited on, which tests it to know when to stop.
    explicit SignalPoll(std::atomic<bool>& stop) : stop_(stop) {}
    // Called with the GIL released.
    void Tick() {
        // Once an exception is kept, later ticks neither take the GIL nor run the handlers again.
        if (pending_) return;
        py::gil_scoped_acquire gil;
        // PyErr_CheckSignals runs the Python handlers of signals that have arrived; a nonzero
        // result means a handler raised. PyErr_Fetch then moves that exception out of the
        // interpreter's error state into this object.
        if (PyErr_CheckSignals() != 0) {
            PyErr_Fetch(&type_, &value_, &trace_);
            pending_ = true;
            stop_ = true;
        }
    }
    // With the GIL: raises what a signal handler raised.
    void RaisePending() {
        if (!pending_) return;
        pending_ = false;
        // PyErr_Restore takes over the three references, so they are not released here.
        PyErr_Restore(type_, value_, trace_);
        throw py::error_already_set();
    }
    // Lets Drive raise the kept interruption in place of an error that Finish raises.
    bool pending() const { return pending_; }

  private:
    std::atomic<bool>& stop_;
    bool pending_ = false;
    PyObject *type_ = nullptr, *value_ = nullptr, *trace_ = nullptr;
};

// ------------------------------------------------------------------ result

// What a drive leaves: the summary, the trace and the history for the plots.
struct Result {
    // The figures Summarize made from the run's history when the run ended.
    RunSummary summary;
    // Shared with the arrays that TraceDict hands out; their capsules keep the table alive.
    std::shared_ptr<const TraceTable> trace;
    std::shared_ptr<const RunHistory> history;
    ReportContext context;
    std::vector<std::string> notices;
    // Cached, so reading .trace again gives the same dict and the same arrays.
    std::optional<py::dict> traceArrays;  // made on first use

    py::dict SummaryDict() const {
        py::dict d;
        for (const SummaryFigure& f : summary.figures) {
            // Only the steps figure becomes an int, so 1234.0 gives 1234; every other column
            // becomes a float.
            if (f.column == "steps")
                d[py::str(f.column)] = py::int_(static_cast<int64_t>(f.value));
            else
                d[py::str(f.column)] = py::float_(f.value);
        }
        d["end_reason"] = py::str(summary.endReason);
        return d;
    }

    // The trace's columns as NumPy arrays over the table's own values: each
    // array keeps the table alive, none is a copy, none may be written.
    py::dict TraceDict() {
        // The dict is built once; later calls return the cached one.
        if (traceArrays) return *traceArrays;
        py::dict d;
        // Each call puts a new heap copy of the shared_ptr into a capsule whose destructor deletes
        // it. Each array thus owns one reference, and the table lives on after the Result while
        // any array still lives.
        auto keep = [this] {
            auto* hold = new std::shared_ptr<const TraceTable>(trace);
            return py::capsule(
                hold, [](void* p) { delete static_cast<std::shared_ptr<const TraceTable>*>(p); });
        };
        py::module_ np = py::module_::import("numpy");
        const auto columns = TraceColumns();
        // The row count as NumPy's signed size. The strides below are given in bytes.
        const py::ssize_t n = static_cast<py::ssize_t>(trace->rows());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            py::array a;
            switch (columns[i].kind) {
                case TraceKind::Real:
                    a = py::array_t<double>({n}, {sizeof(double)}, trace->reals(i).data(), keep());
                    break;
                case TraceKind::Integer:
                    a = py::array_t<int64_t>({n}, {sizeof(int64_t)}, trace->integers(i).data(),
                                             keep());
                    break;
                case TraceKind::Code:
                    // One byte per row, using the one-character bytes dtype S1.
                    a = py::array(py::dtype("S1"), {n}, {py::ssize_t{1}}, trace->codes(i).data(),
                                  keep());
                    break;
                case TraceKind::Shown: {
                    // One str a distinct message; the rows refer to them.
                    py::list texts;
                    // Each message is decoded from Windows-1252 into one str, with unknown bytes
                    // replaced. shown(i) holds, for each row, the index of that row's message, and
                    // NumPy indexing by that array gives an object array of each row's str.
                    for (const std::string& m : trace->messages())
                        texts.append(py::bytes(m).attr("decode")("cp1252", "replace"));
                    py::array index = py::array_t<uint32_t>({n}, {sizeof(uint32_t)},
                                                            trace->shown(i).data(), keep());
                    // With no messages one empty str is added, so the array being indexed is never
                    // empty.
                    if (texts.empty()) texts.append(py::str(""));
                    a = np.attr("array")(texts, py::arg("dtype") = "object")[index];
                    break;
                }
            }
            // The arrays view the const table, so writing through them is turned off.
            a.attr("flags").attr("writeable") = false;
            d[py::str(columns[i].name)] = a;
        }
        traceArrays = d;
        return d;
    }

    // The report folder as --report writes it, with the plots from the Qt
    // module (loaded from the folder of this module, as the program loads it
    // from its own). The GIL stays held: Qt is used by one caller at a time.
    void WriteReportTo(const py::handle& dir) {
        // A relative name is made absolute first. A name that gives no absolute name is refused.
        const std::string folder = AbsoluteName(PathText(dir));
        if (folder.empty()) throw Fault{"FileError", "write_report väntar en mapp", {}};
        // FaultOf is passed only for its address, which lies inside this module's code;
        // QtModuleBeside finds the Qt module beside it from that address.
        const QtModule& qt =
            LoadQtModuleFrom(QtModuleBeside(reinterpret_cast<const void*>(&FaultOf)));
        // Uses the history, the context and the end reason that Finish set.
        WriteReport(*history, context, summary.endReason, folder, qt.WriteReportPlots);
    }
};

// --------------------------------------------------------------------- run

// The state's variables by name: those of the trace, then every variable of
// the snapshot.
py::object StateValue(Model& m, const Frontend& f, const std::string& name) {
    // Trace columns are searched first, so a name that is both a trace column and a snapshot
    // variable gives the trace's value.
    for (const TraceColumn& c : TraceColumns()) {
        if (name != c.name) continue;
        switch (c.kind) {
            case TraceKind::Real:
                return py::float_(c.real(m));
            case TraceKind::Integer:
                return py::int_(c.integer(m));
            case TraceKind::Code:
                // A code byte is decoded as latin-1, where each byte from 0 to 255 is exactly one
                // character.
                return py::bytes(std::string(1, c.code(m))).attr("decode")("latin-1");
            case TraceKind::Shown:
                // Returns the front end's current message, decoded from Windows-1252 with
                // replacement.
                return py::bytes(TraceMessage(f.texts)).attr("decode")("cp1252", "replace");
        }
    }
    for (const snapshot::Field& field : snapshot::Fields()) {
        if (name != field.name) continue;
        // Visits the field's reference. The empty reference of SaveFlags gives None; texts are
        // decoded from Windows-1252, a char from latin-1; doubles become a float and every integer
        // kind becomes an int.
        auto one = [&](int e) -> py::object {
            return std::visit(
                [&](auto ref) -> py::object {
                    using R = decltype(ref);
                    if constexpr (std::is_same_v<R, std::monostate>) {
                        return py::none();
                    } else {
                        auto& v = ref(m, e);
                        using T = std::decay_t<decltype(v)>;
                        if constexpr (std::is_same_v<T, std::string>)
                            return py::bytes(v).attr("decode")("cp1252", "replace");
                        else if constexpr (std::is_same_v<T, char>)
                            return py::bytes(std::string(1, v)).attr("decode")("latin-1");
                        else if constexpr (std::is_same_v<T, double>)
                            return py::float_(v);
                        else
                            return py::int_(static_cast<int64_t>(v));
                    }
                },
                field.ref);
        };
        // A single variable gives one value. An array field gives a list of its elements 1 to
        // count, so index 0 of the list is element 1.
        if (field.count == 1) return one(1);
        py::list values;
        for (int e = 1; e <= field.count; ++e) values.append(one(e));
        return values;
    }
    // Names are compared byte for byte; a name found in neither table raises UnknownNameError.
    throw Fault{"UnknownNameError", "okänd variabel \"" + DisplayBytes(name) + "\"", {}};
}

std::vector<std::string> StateNames() {
    std::vector<std::string> names;
    for (const TraceColumn& c : TraceColumns()) names.emplace_back(c.name);
    for (const snapshot::Field& field : snapshot::Fields()) {
        bool seen = false;
        // A linear search keeps each name once, and the trace's copy comes first.
        for (const std::string& n : names) seen = seen || n == field.name;
        // SaveFlags has no reference and so no value to give, so it is left out.
        if (!seen && !std::holds_alternative<std::monostate>(field.ref))
            names.emplace_back(field.name);
    }
    return names;
}

class Run {
  public:
    Run(const py::object& folder, const py::object& script, const py::object& maxFrames,
        const py::kwargs& settings) {
        // The folder is checked before anything else is built, so a bad folder raises before the
        // script or the settings are looked at.
        folder_ = StartFolder(folder);
        options_.maxFrames = MaxFrames(maxFrames);
        if (!script.is_none()) {
            const std::string path = PathText(script);
            try {
                // The file is opened by its absolute name, but a parse error becomes a ScriptError
                // that names the file as it was given.
                events_ = LoadScript(AbsoluteName(path), path);
            } catch (const ParseError& e) {
                throw Fault{"ScriptError", e.what(), path};
            }
        }
        if (settings.size() > 0) {
            // The settings are a plan of one row, with the plan's messages.
            std::vector<std::string> names;
            std::vector<std::vector<std::string>> rows(1);
            for (auto item : settings) {
                // Keys are used as given, and the header follows the kwargs order. ValueText makes
                // each value's text, so VehicleMass=1400 gives "1400".
                names.push_back(item.first.cast<std::string>());
                rows[0].push_back(ValueText(item.second));
            }
            // The settings become a plan named "Run" with one row, so unknown names and bad
            // numbers get the sweep plan's messages.
            plan_ = PlanOf(names, rows, "Run");
            // Builds the constants text of CONS.VAL with this row's values put in. options_ then
            // points at constants_, which lives as long as the Run does.
            constants_ = RunConstants(StartLines(folder_), *plan_, plan_->rows[0]);
            options_.constants = &*constants_;
        }
        model_ = std::make_unique<Model>();
        pictures_ = std::make_unique<PictureStore>(folder_);
        // Wires the model for the batch run: this folder, notices appended to notices_, the
        // picture store and the locale's decimal separator.
        WireBatchModel(*model_,
                       {folder_, [this](const std::string& text) { notices_.push_back(text); },
                        pictures_.get(), LocaleDecimalSeparator()});
        history_ = std::make_shared<RunHistory>();
        // A plain pointer into history_, which the Run keeps alive.
        front_.history = history_.get();
        trace_ = std::make_shared<TraceTable>();
        // events_ is moved into the hooks and left empty. The hooks' stop test reads stop_, which
        // SignalPoll sets on Ctrl-C.
        hooks_ =
            std::make_unique<ScriptHooks>(std::move(events_), std::string{}, trace_.get(),
                                          [this] { return stop_.load(std::memory_order_relaxed); });
        // Made last, because it refers to the model, the front end, the options and the hooks.
        // Those are declared before batch_, so they are destroyed after it.
        batch_ = std::make_unique<BatchRun>(*model_, front_, options_, *hooks_);
    }

    // A run let go of before its end still writes out every result row it
    // made, as a run that ends does.
    ~Run() {
        // Nothing needs closing before the start, and after Finish the files are already closed.
        if (!started_ || result_) return;
        try {
            // An exception may not leave a destructor, so a failed close is dropped.
            CloseRun(*model_);
        } catch (const std::exception&) {
            // Nothing to tell it to: the run's object is gone.
        }
    }
    // Copies are refused because options_, front_ and the lambdas point into this object's own
    // members.
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void Start() {
        // Busy throws at once when another caller holds the run.
        Busy busy(*this);
        if (started_) return;
        started_ = true;
        // Calling Start again does nothing. A Begin that reports false ends the run at once, and
        // Finish may then raise the run's error.
        if (!batch_->Begin()) Finish();
    }

    // One frame with the events given; false when the run is over.
    bool Frame(const py::object& keys, const py::object& mouse, bool stopstart,
               const py::object& events) {
        Busy busy(*this);
        // Without an earlier start(), the first frame starts the run just as start() would.
        if (!started_) {
            started_ = true;
            if (!batch_->Begin()) {
                Finish();
                return false;
            }
        }
        if (batch_->over()) return false;
        // The number of the frame about to run; every input below becomes an event of that frame
        // only.
        const int64_t frame = batch_->frames() + 1;
        if (!events.is_none()) {
            std::string text;
            for (auto e : events) {
                if (!py::isinstance<py::str>(e))
                    throw Fault{"ScriptError", "en händelse är en rad av skriptet (str)", {}};
                const std::string line = e.cast<std::string>();
                // One event a line, for this frame alone.
                if (line.find_first_of("\r\n") != std::string::npos)
                    throw Fault{"ScriptError", "en händelse är en enda rad av skriptet", {}};
                // Each line becomes a script line of this frame, so events use the script file's
                // syntax: "menu MKonst1" before frame 5 gives "5 menu MKonst1".
                text += std::to_string(frame) + " " + line + "\n";
            }
            std::vector<ScriptEvent> parsed;
            try {
                ParseScript(text, parsed);
            } catch (const ParseError& e) {
                throw Fault{"ScriptError", std::string("Fel i händelserna, ") + e.what(), {}};
            }
            // The hooks receive events in this order: script lines, then the mouse, then keys,
            // then stopstart.
            for (const ScriptEvent& e : parsed) hooks_->Add(e);
        }
        if (!mouse.is_none()) {
            std::pair<int, int> xy;
            try {
                // Any pair of two integers, such as (120, 80), is accepted.
                xy = mouse.cast<std::pair<int, int>>();
            } catch (const py::cast_error&) {
                throw Fault{"ScriptError", "mouse väntar två heltal X Y", {}};
            }
            ScriptEvent e;
            e.frame = frame;
            e.kind = ScriptEvent::Kind::Mouse;
            e.x = xy.first;
            e.y = xy.second;
            hooks_->Add(e);
        }
        if (!keys.is_none()) {
            std::string bytes;
            Py_ssize_t size = 0;
            const char* ascii = nullptr;
            // An ASCII str is taken straight from its UTF-8 buffer, whose bytes are then the same
            // as its Windows-1252 encoding.
            if (PyUnicode_Check(keys.ptr()) && PyUnicode_IS_ASCII(keys.ptr()))
                ascii = PyUnicode_AsUTF8AndSize(keys.ptr(), &size);  // ASCII is Windows-1252
            if (ascii) {
                bytes.assign(ascii, static_cast<std::size_t>(size));
            } else if (py::isinstance<py::bytes>(keys)) {
                // bytes are taken as the key codes themselves.
                bytes = keys.cast<std::string>();
            } else {
                try {
                    // Any other object must encode to Windows-1252; a character outside that
                    // encoding raises ScriptError.
                    bytes = keys.attr("encode")("cp1252").cast<std::string>();
                } catch (py::error_already_set&) {
                    throw Fault{"ScriptError", "en tangent är ett tecken i Windows-1252", {}};
                }
            }
            // One Key event per byte, so "ab" gives two events in the same frame.
            for (char c : bytes) {
                ScriptEvent e;
                e.frame = frame;
                e.kind = ScriptEvent::Kind::Key;
                e.key = c;
                hooks_->Add(e);
            }
        }
        if (stopstart) {
            ScriptEvent e;
            e.frame = frame;
            e.kind = ScriptEvent::Kind::StopStart;
            hooks_->Add(e);
        }
        bool ran;
        // Only real-time frames let go of the GIL, so other Python threads can run while such a
        // frame waits. Other frames keep the GIL.
        if (RealTimeFrames(*model_)) {
            py::gil_scoped_release nogil;  // the frame waits for its 40 ms
            ran = batch_->Frame();
        } else {
            ran = batch_->Frame();
        }
        // The frame that ends the run also finishes it, and finishing may raise the run's error
        // together with its result.
        if (!ran) Finish();
        return ran;
    }

    // The whole drive (the rest of it after start or frames), without the
    // GIL. Only the main thread sees Python's signals: there, about every
    // 20 ms between two frames, the GIL is taken for Python to handle them,
    // and Ctrl-C ends the drive at the next frame.
    std::shared_ptr<Result> Drive() {
        {
            Busy busy(*this);
            // Once the run is over, only the result is given.
            if (!batch_->over()) {
                py::module_ threading = py::module_::import("threading");
                // Only the main thread sees Python's signals, so the loop polls only when it runs
                // there.
                const py::object mainIdent = threading.attr("main_thread")().attr("ident");
                const bool mainThread = mainIdent.equal(threading.attr("get_ident")());
                SignalPoll poll(stop_);
                std::exception_ptr failed;
                {
                    // No Python object may be touched inside this block. An exception from the
                    // batch run is kept as an exception_ptr and rethrown once the GIL is held
                    // again.
                    py::gil_scoped_release nogil;
                    try {
                        using Clock = std::chrono::steady_clock;
                        auto next = Clock::now() + std::chrono::milliseconds(20);
                        bool going = true;
                        // The run is started here when neither start() nor frame() has started it.
                        if (!started_) going = batch_->Begin();
                        started_ = true;
                        while (going && batch_->Frame()) {
                            if (!mainThread) continue;
                            const auto now = Clock::now();
                            // Polls at most once every 20 ms; a frame that ends sooner goes
                            // straight on to the next frame.
                            if (now < next) continue;
                            // A Ctrl-C sets stop_, which the hooks' stop test reads, so the drive
                            // ends at its next frame.
                            poll.Tick();
                            next = now + std::chrono::milliseconds(20);
                        }
                    } catch (...) {
                        failed = std::current_exception();
                    }
                }
                started_ = true;
                // An exception from the batch run leaves here without Finish being called.
                if (failed) std::rethrow_exception(failed);
                try {
                    Finish();
                } catch (...) {
                    // When Finish raises the run's error while a Ctrl-C is kept, the
                    // KeyboardInterrupt is raised instead. The run's result is set in either case.
                    if (poll.pending()) poll.RaisePending();
                    throw;
                }
                // After a clean end, a kept Ctrl-C is still raised, so the caller sees the
                // interruption.
                poll.RaisePending();
            }
        }
        // The Busy guard has been released before the result is fetched.
        return GetResult();
    }

    bool ended() const { return batch_->over(); }
    int64_t frames() const { return batch_->frames(); }
    std::string endReason() const {
        // RunEndToken names the end in the same way as the summary's end_reason column does.
        return batch_->over() ? RunEndToken(batch_->result().end) : "running";
    }
    py::object Get(const std::string& name) { return StateValue(*model_, front_, name); }
    const std::vector<std::string>& notices() const { return notices_; }

    // The summary so far, as summary.csv would hold it now.
    py::dict Summary() const {
        // A throwaway Result, made only to reuse the conversion in SummaryDict.
        Result r;
        r.summary = Summarize(*history_, endReason());
        return r.SummaryDict();
    }

    std::shared_ptr<Result> GetResult() {
        // Before the end there is no result; result_ is set by Finish.
        if (!batch_->over())
            throw Fault{"Error",
                        "körningen pågår: resultatet finns när den är slut (drive() eller "
                        "frame() tills ended)",
                        {}};
        return result_;
    }

  private:
    // One caller at a time: a run used by another thread meanwhile is refused.
    class Busy {
      public:
        explicit Busy(Run& r) : r_(r) {
            // exchange sets the flag and returns its old value, so of two callers only the first
            // gets in. A call from the same thread while the run is in use is refused as well.
            if (r_.busy_.exchange(true))
                throw Fault{"Error", "körningen används redan av en annan tråd", {}};
        }
        // Released on every way out, exceptions included.
        ~Busy() { r_.busy_ = false; }

      private:
        Run& r_;
    };

    // The end of the run, as --headless ends it: the result files closed,
    // "ERROR.TAB" after a failed lookup; then the result, and the run's
    // error raised with the result attached.
    void Finish() {
        // Finish runs only once: later calls, and the destructor's check, find result_ already
        // set.
        if (result_) return;
        Model& m = *model_;
        const BatchEnd& end = batch_->result();
        std::optional<Fault> fault;
        if (end.lookupFailed) {
            const TableLookupFailed& e = *end.lookupFailed;
            try {
                // ERROR.TAB is written to the start folder. A failure to write it is added to the
                // lookup's message rather than taking its place.
                WriteErrorTab(e, folder_);
                fault = Fault{"TableLookupError", e.shown1 + "\n" + e.shown2, {}};
            } catch (const std::exception& w) {
                fault = Fault{"TableLookupError", e.shown1 + "\n" + e.shown2 + "\n" + w.what(), {}};
            }
        } else if (end.end == RunEnd::Error) {
            std::string message = end.error;
            // The setting is only taken from this plan row while no snapshot has been loaded. For
            // a setting that names no file, PlanValueNamesNoFile gives the plan's message, and the
            // fault then names no file.
            std::string file = end.errorFile;
            // A file setting given here that names no file is told as the
            // settings' error, as a sweep tells its plan's.
            if (plan_ && !end.errorSetting.empty() && m.cfg.SnapshotLoaded.empty())
                if (auto planned = PlanValueNamesNoFile(*plan_, plan_->rows[0], end.errorSetting)) {
                    message = *planned;
                    file.clear();
                }
            // The kind of error picks the Python class; a file error keeps its file, and the other
            // kinds have none.
            switch (end.errorKind) {
                case BatchEnd::Kind::File:
                    fault = Fault{"FileError", message, file};
                    break;
                case BatchEnd::Kind::Folder:
                    fault = Fault{"FileError", message, {}};
                    break;
                case BatchEnd::Kind::Number:
                    fault = Fault{"NonFiniteError", message, {}};
                    break;
                default:
                    fault = Fault{"Error", message, {}};
                    break;
            }
        }
        // A close error that the batch run already met is kept; CloseRun's own error counts only
        // when there was none.
        std::string closeError = end.closeError;
        try {
            // The result files are closed even after an error.
            CloseRun(m);
        } catch (const std::exception& e) {
            if (closeError.empty()) closeError = e.what();
        }
        // A close failure is raised only when no other fault is.
        if (!fault && !closeError.empty()) fault = Fault{"FileError", closeError, {}};
        result_ = std::make_shared<Result>();
        // The summary's end_reason is the token for how the run ended.
        result_->summary = Summarize(*history_, RunEndToken(end.end));
        result_->trace = trace_;
        result_->history = history_;
        result_->context = ReportContextOf(m);
        // A copy, so notices the Run collects later are not in this result.
        result_->notices = notices_;
        if (fault) {
            // result_ is set before the error is raised, so result() and the exception's .result
            // give the same Result.
            py::object error = ErrorObject(*fault);
            error.attr("result") = py::cast(result_);
            RaiseObject(error);
        }
    }

    // The start folder, which is also where ERROR.TAB is written.
    Folder folder_;
    // Handed to the batch run. Its constants member points into constants_ when settings were
    // given.
    DriveOptions options_;
    // The one-row plan of the settings, kept for Finish's messages.
    std::optional<SweepPlan> plan_;
    std::optional<std::string> constants_;
    // Empty once the hooks have taken the events.
    std::vector<ScriptEvent> events_;
    std::unique_ptr<Model> model_;
    std::unique_ptr<PictureStore> pictures_;
    Frontend front_;
    std::shared_ptr<RunHistory> history_;
    std::shared_ptr<TraceTable> trace_;
    std::unique_ptr<ScriptHooks> hooks_;
    std::unique_ptr<BatchRun> batch_;
    std::vector<std::string> notices_;
    // Set only by Finish; once it is set, the run has been closed.
    std::shared_ptr<Result> result_;
    // Read by the hooks' stop test from inside the batch run, and written by SignalPoll.
    std::atomic<bool> stop_{false};
    std::atomic<bool> busy_{false};
    // Guarded by Busy rather than being atomic.
    bool started_ = false;
};

// ------------------------------------------------------------------- sweep

// A plan given as rows of Python values: the header and the rows' texts.
struct PlanRows {
    // Every key in the order first seen, with "run" moved to the front.
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
};

py::list Sweep(const py::object& folderArg, const py::object& plan, int jobs,
               const py::object& maxFrames, const py::object& keepResults) {
    // Values from 0 to 1024 pass this check; what 0 means is left to RunPlanRows.
    if (jobs < 0 || jobs > 1024)
        throw Fault{"SettingError", "--jobs väntar ett heltal från 1 till 1024", {}};
    const Folder folder = StartFolder(folderArg);
    SweepPlan parsed;
    if (py::isinstance<py::str>(plan) || py::isinstance<py::bytes>(plan) ||
        py::hasattr(plan, "__fspath__")) {
        // A plan file, read as --sweep reads it.
        const std::string name = PathText(plan);
        std::string bytes;
        try {
            // An empty Folder together with an absolute name reads the file wherever it lies. Any
            // read error is reported as a missing or unreadable file, naming that file.
            bytes = ReadRegularFile(Folder{}, AbsoluteName(name));
        } catch (const IoError&) {
            throw Fault{"FileError",
                        "Fel i filen \"" + DisplayBytes(name) +
                            "\": filen finns inte eller kan inte öppnas",
                        name};
        }
        try {
            ParsePlan(bytes, name, parsed);
        } catch (const ParseError& e) {
            // A parse error names the plan file.
            throw Fault{"SettingError", e.what(), name};
        }
    } else {
        // Rows of dicts: the header is every key in the order first seen; a
        // row without a key has a value too few.
        PlanRows rows;
        // First pass: every row must be a dict, and its keys, as str(), join the header in the
        // order they are first seen.
        for (auto row : plan) {
            if (!py::isinstance<py::dict>(row))
                throw Fault{"SettingError",
                            "planen är en lista av dict (inställning: värde), en DataFrame eller "
                            "en CSV-fil",
                            {}};
            for (auto item : row.cast<py::dict>()) {
                const std::string key = py::str(item.first).cast<std::string>();
                bool seen = false;
                for (const std::string& n : rows.names) seen = seen || n == key;
                if (!seen) rows.names.push_back(key);
            }
        }
        // Second pass: values are taken in header order and a missing key is skipped. A row that
        // lacks a key is therefore shorter than the header, and ParsePlan refuses it.
        for (auto row : plan) {
            const py::dict d = row.cast<py::dict>();
            std::vector<std::string> values;
            for (const std::string& n : rows.names)
                if (d.contains(n)) values.push_back(ValueText(d[py::str(n)]));
            rows.rows.push_back(std::move(values));
        }
        // "run" first, as the plan wants it.
        for (std::size_t j = 1; j < rows.names.size(); ++j)
            if (rows.names[j] == "run") {
                // Only rows that hold every key can be moved; the others are
                // refused for their length all the same.
                for (auto& r : rows.rows)
                    if (r.size() == rows.names.size())
                        std::rotate(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(j),
                                    r.begin() + static_cast<std::ptrdiff_t>(j) + 1);
                // Rotating [0, j+1) with element j as the new first element moves "run" to the
                // front and shifts the rest right: [a, b, run] gives [run, a, b].
                std::rotate(rows.names.begin(), rows.names.begin() + static_cast<std::ptrdiff_t>(j),
                            rows.names.begin() + static_cast<std::ptrdiff_t>(j) + 1);
                break;
            }
        // The rows are parsed as a CSV named "plan", so their errors are the plan reader's errors.
        parsed = PlanOf(rows.names, rows.rows, "plan");
    }
    // CONS.VAL is read once here and used for every run.
    const std::vector<std::string> startLines = StartLines(folder);
    std::atomic<bool> stop{false};
    // None gives an empty name; any other value is made into an absolute folder name.
    const std::string keep = keepResults.is_none() ? "" : AbsoluteName(PathText(keepResults));
    // The stop flag is shared by the runs and by SignalPoll. MaxFrames refuses a bad max_frames
    // here, after the plan has been read.
    const SweepShared shared{
        parsed, folder, startLines, keep, MaxFrames(maxFrames), LocaleDecimalSeparator(), stop};
    SignalPoll poll(stop);
    std::vector<RunOutcome> outcomes;
    {
        py::gil_scoped_release nogil;
        // Every row runs without the GIL. The progress callback ignores its arguments and only
        // gives SignalPoll its chance to handle Ctrl-C, with 20 ms as the interval passed in.
        outcomes = RunPlanRows(shared, 0, parsed.rows.size(), jobs, std::chrono::milliseconds(20),
                               [&](int64_t, int64_t, bool) { poll.Tick(); });
    }
    // A kept Ctrl-C is raised once all runs have returned, and then no rows are given.
    poll.RaisePending();

    // The rows: run, the varied values, the summary's columns, end_reason and
    // error, as the results file has them.
    const RunSummary empty = Summarize(RunHistory(false), "");
    py::list out;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const SweepPlan::Row& row = parsed.rows[i];
        const RunOutcome& o = outcomes[i];
        py::dict d;
        d["run"] = py::str(row.run);
        for (std::size_t j = 0; j < parsed.names.size(); ++j) {
            const std::string& v = row.values[j];
            double number = 0;
            // The constants lines are numbered from 1. A value on a number line that parses
            // becomes a float; any other value is decoded from UTF-8 with surrogateescape, so
            // bytes that are not valid UTF-8 still give a str.
            if (kConstantsLines[parsed.lines[j] - 1].kind == ConstantsLineKind::Number &&
                ParseNumber(Cut250(v), number))
                d[py::str(parsed.names[j])] = py::float_(number);
            else
                d[py::str(parsed.names[j])] =
                    py::bytes(v).attr("decode")("utf-8", "surrogateescape");
        }
        // A failed run takes the summary of an empty history only for its column names, so its
        // dict has the same keys, each set to None.
        const RunSummary& s = o.ok ? o.summary : empty;
        for (const SummaryFigure& f : s.figures) {
            if (!o.ok)
                d[py::str(f.column)] = py::none();
            else if (f.column == "steps")
                d[py::str(f.column)] = py::int_(static_cast<int64_t>(f.value));
            else
                d[py::str(f.column)] = py::float_(f.value);
        }
        // A failed run gets end_reason "error" and its message; a run that went on gets an empty
        // error.
        d["end_reason"] = py::str(o.ok ? o.summary.endReason : "error");
        d["error"] = py::str(o.ok ? "" : o.error);
        out.append(d);
    }
    return out;
}

}  // namespace
}  // namespace kravelo

PYBIND11_MODULE(_kravelo, mod) {
    using namespace kravelo;
    mod.doc() = "The simulator's core: drives, traces and sweeps (see the package kravelo).";

    // Translates every C++ exception that leaves a binding.
    py::register_exception_translator([](std::exception_ptr p) {
        if (!p) return;
        try {
            std::rethrow_exception(p);
        } catch (const py::error_already_set&) {
            // Errors already in Python form pass on unchanged to pybind11's own handling; these
            // include a KeyboardInterrupt from SignalPoll and an error set by RaiseObject.
            throw;
        } catch (const py::builtin_exception&) {
            throw;
        } catch (...) {
            // Everything else becomes the kravelo._errors instance for its fault. A translator
            // sets the Python error and returns instead of throwing, so the error is set here
            // directly rather than through RaiseObject.
            const Fault f = FaultOf(std::current_exception());
            py::object error = ErrorObject(f);
            PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
        }
    });

    // The shared_ptr holder lets Finish hand the same Result to Python as an exception's .result
    // while the Run keeps it as well.
    py::class_<Result, std::shared_ptr<Result>>(mod, "Result", R"(What a drive leaves.

summary: the run report's summary (the columns of summary.csv), a dict.
trace: the trace (the columns of --trace), a dict of read-only NumPy arrays
    over the values the drive kept: no copy is made.
notices: what the run told on the way (zero divisors and the like).
)")
        .def_property_readonly("summary", &Result::SummaryDict,
                               "The summary.csv columns as a dict (floats; steps an int; "
                               "end_reason a str).")
        .def_property_readonly("trace", &Result::TraceDict,
                               "The --trace columns as a dict of read-only NumPy arrays: reals "
                               "float64, integers int64, codes S1, Message str objects.")
        .def_property_readonly("end_reason", [](const Result& r) { return r.summary.endReason; })
        .def_property_readonly(
            "steps", [](const Result& r) { return static_cast<int64_t>(r.trace->rows()); })
        .def_property_readonly("notices", [](const Result& r) { return r.notices; })
        .def_property_readonly(
            "trace_bytes", [](const Result& r) { return r.trace->bytes(); },
            "Bytes held by the trace's values.")
        .def("write_report", &Result::WriteReportTo, py::arg("folder"),
             R"(Writes the report of --report into the folder (made with its parents):
summary.csv, the plots (PNG, drawn by the Qt module kravelo-qt.so that lies
beside this module) and report.html. Raises FileError or ModuleError.)");

    // Keyword arguments other than the three named ones arrive as settings.
    py::class_<Run>(mod, "Run", R"(One drive of a start folder, as kravelo --headless runs it.

Run(folder, script=None, max_frames=None, **settings)

folder: the start folder (--dir).
script: a headless script file (--script), its events applied before their frames.
max_frames: stop after that many frames (--max-frames).
settings: lines of the folder's CONS.VAL replaced, by their names in the
    constants file (VehicleMass=1400, CycleType="T"; case ignored), refused
    with a sweep plan's messages (SettingError) when unknown or no number.
)")
        .def(py::init<const py::object&, const py::object&, const py::object&, const py::kwargs&>(),
             py::arg("folder"), py::arg("script") = py::none(), py::arg("max_frames") = py::none())
        .def("drive", &Run::Drive, R"(Drives to the end condition (the rest of the run after
start() or frame()) and returns the Result. The frames run without the GIL;
Ctrl-C ends the drive at its next frame and raises KeyboardInterrupt (the run
then has ended "interrupted"). An error that ended the run is raised with
the Result so far as its .result.)")
        .def("start", &Run::Start, "The start-up sequence and START, as before frame 1.")
        .def("frame", &Run::Frame, py::arg("keys") = py::none(), py::arg("mouse") = py::none(),
             py::arg("stopstart") = false, py::arg("events") = py::none(),
             R"(Runs one frame after applying the user's input, as the headless script's
events of that frame: keys (each character a key press; the last counts),
mouse ((x, y)), stopstart, and events (script lines without their frame
number, e.g. "save-snapshot s.sna", "menu MKonst1"). Returns False, running
nothing, once the run is over (then ended is True).)")
        .def_property_readonly("ended", &Run::ended, "Whether the run is over.")
        .def_property_readonly("frames", &Run::frames, "Frames run so far.")
        .def_property_readonly("end_reason", &Run::endReason,
                               "The summary's end_reason; \"running\" while it goes on.")
        .def_property_readonly("notices", &Run::notices)
        .def("summary", &Run::Summary, "The summary of the run so far, as a dict.")
        .def("result", &Run::GetResult, "The Result of the ended run.")
        .def("__getitem__", &Run::Get, py::arg("name"),
             "A variable of the state by its name: a trace column (Speed, Gear, ...) or a "
             "snapshot variable.")
        .def_static("variables", &StateNames, "The names run[...] takes.");

    // jobs defaults to 0, which passes Sweep's range check.
    mod.def("sweep_rows", &Sweep, py::arg("folder"), py::arg("plan"), py::arg("jobs") = 0,
            py::arg("max_frames") = py::none(), py::arg("keep_results") = py::none(),
            "The sweep's rows as a list of dicts (kravelo.sweep makes the DataFrame).");
    mod.def(
        "make_car",
        [](const py::object& description, const py::object& folder, const py::object& start) {
            const std::string name = PathText(description);
            MadeCar car;
            try {
                // When no start_folder is given, MakeCarFolder gets an empty name. An error in the
                // description becomes a FileError that names the description.
                car = MakeCarFolder(name, PathText(folder), start.is_none() ? "" : PathText(start));
            } catch (const ParseError& e) {
                throw Fault{"FileError", e.what(), name};
            }
            py::dict d;
            d["name"] = car.name;
            // Converts watts to kilowatts: 75000 gives 75.
            d["rated_power_kw"] = car.ratedPowerW / 1000;
            d["rated_power_rpm"] = car.ratedPowerRpm;
            d["max_torque_nm"] = car.maxTorqueNm;
            d["max_torque_rpm"] = car.maxTorqueRpm;
            d["best_efficiency_pct"] = car.bestEfficiency;
            d["best_efficiency_rpm"] = car.bestEfficiencyRpm;
            d["best_efficiency_nm"] = car.bestEfficiencyNm;
            d["idle_fuel_l_per_h"] = car.idleFuelLPerH;
            d["top_speed_kmh"] = car.topSpeedKmh;
            d["warnings"] = car.warnings;
            return d;
        },
        py::arg("description"), py::arg("folder"), py::arg("start_folder") = py::none(),
        R"(Makes a car folder from a TOML description, as kravelo --make-car: the
tables MOTOR.TAB, FORDON.TAB, VAXEL.TAB, the picture Vgrad.BMP and a copy of
the description; with start_folder also a start folder that drives the car
on the sample's cycles. Returns what the tool tells (power, torque, best
efficiency, idle fuel flow, top speed per gear, warnings) as a dict. Raises
FileError with the file, the line or key and the reason; nothing is written
then.)");
    mod.def(
        "make_cycle",
        [](const py::object& input, const py::object& output, double dt, double step,
           double speedKmh, double smoothM, double rowM) {
            CycleToolOptions o;
            o.input = PathText(input);
            o.output = PathText(output);
            o.dt = dt;
            o.step = step;
            o.speedKmh = speedKmh;
            o.smoothM = smoothM;
            o.rowM = rowM;
            // !(v >= 0) also catches NaN, which fails every comparison, and isfinite rejects
            // infinity.
            for (double v : {dt, step, speedKmh})
                if (!(v >= 0) || !std::isfinite(v))
                    throw Fault{"SettingError", "dt, step och speed_kmh ska vara tal från 0", {}};
            // smooth_m must be above 0 and row_m at least 1, and both must be finite.
            if (!(smoothM > 0) || !std::isfinite(smoothM) || !(rowM >= 1) || !std::isfinite(rowM))
                throw Fault{"SettingError", "smooth_m ska vara över 0 och row_m minst 1", {}};
            MadeCycle c;
            try {
                c = MakeCycleFile(o);
            } catch (const ParseError& e) {
                // The error names the input file.
                throw Fault{"FileError", e.what(), o.input};
            }
            py::dict d;
            d["distance_cycle"] = c.distance;
            // The number of rows made, not the rows themselves.
            d["rows"] = c.rows.size();
            d["length"] = c.length;
            d["climb_m"] = c.climb;
            d["descent_m"] = c.descent;
            d["curves"] = c.curves;
            d["stops"] = c.stops;
            d["warnings"] = c.warnings;
            return d;
        },
        py::arg("input"), py::arg("output"), py::arg("dt") = 0.0, py::arg("step") = 0.0,
        py::arg("speed_kmh") = 0.0, py::arg("smooth_m") = 200.0, py::arg("row_m") = 50.0,
        R"(Makes a drive cycle file from a speed trace (CSV: time_s and speed_kmh,
speed_ms or speed_mph, optionally grade_pct) or a GPS track (GPX), as
kravelo --make-cycle; 0 means the tool's default for dt, step and speed_kmh.
Returns what it made (rows, length in s or m, climb, descent, curves, stops,
warnings) as a dict. Raises FileError with the file, the line and the reason;
nothing is written then.)");
    // The trace's column names in TraceColumns' order, which are the keys of Result.trace.
    mod.def("trace_columns", [] {
        std::vector<std::string> names;
        for (const TraceColumn& c : TraceColumns()) names.emplace_back(c.name);
        return names;
    });
}
