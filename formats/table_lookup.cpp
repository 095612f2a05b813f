// The table lookups as the simulation calls them, up to nine times a step.
//
// A lookup reads its table file from the start and walks it token by token;
// what it reads before it compares anything with the arguments depends only on
// the file, the table id and the column. The cache keeps, per file, the bytes
// and, per table id, where the header search ends; per column, the sequence of
// rows that the row search reads one after the other, read as far as the
// lookups so far needed it (at most up to the point where reading on would
// reach the end of the file), with where reading goes on and the values it
// carries into the next row. A lookup then only finds the row that ends the
// search (a binary search over the running maximum of the keys, since the keys
// read on into other tables need not increase; when no key read so far is
// greater than the argument, more rows are read first) and applies the same
// formula to the same numbers. The column headers of a two-dimensional table
// are kept the same way.
//
// The file is checked (size, modification and change time, inode) when it
// may have changed: the program wrote a file, or the watcher told of an edit;
// a changed file is read again and everything learnt from it is forgotten. Whatever frees something
// learnt moves the store's epoch on, which tells the resolved lookups (OneDimLookup, TwoDimLookup)
// to resolve their question again.
#include "formats/table_lookup.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/errors.h"
#include "formats/file_stamp.h"
#include "formats/file_watch.h"
#include "formats/numbers.h"
#include "formats/paths.h"
#include "formats/table_reader.h"

namespace kravelo {
namespace lookup {

// Things a table owns one by one, which a copy of the table copies too.
template <class T>
struct Owned : std::vector<std::unique_ptr<T>> {
    Owned() = default;
    Owned(const Owned& other) : std::vector<std::unique_ptr<T>>() {
        this->reserve(other.size());
        for (const auto& p : other) this->push_back(p ? std::make_unique<T>(*p) : nullptr);
    }
    Owned(Owned&&) noexcept = default;
    Owned& operator=(const Owned&) = delete;
    Owned& operator=(Owned&&) noexcept = default;
};

// The rows that the one-dimensional row search reads from the header for one
// column. Index 0 is the implicit point (0, 0).
struct OneDimRows {
    int column = 0;
    std::vector<double> keys{0.0}, values{0.0}, reach;
    std::size_t next = 0;   // where the next row is read
    double value = 0;       // the value the next row starts with
    bool complete = false;  // reading one more row reaches the end of the file
};

struct OneDimTable {
    std::string id;
    bool missing = false;  // the header search reaches the end of the file
    std::size_t start = 0;
    Owned<OneDimRows> columns;
};

// The rows that the two-dimensional row search reads for one column number.
// Index 0 is the implicit zero row. Once complete, endsQuietly tells whether
// the search stops after the last row (row limit, or nothing to read) or
// reaches the end of the file.
struct TwoDimRows {
    std::vector<double> keys{0.0}, lowerValues{0.0}, upperValues{0.0}, reach;
    std::size_t next = 0;
    double lower = 0, upper = 0;  // the values the next row starts with
    bool complete = false;
    bool endsQuietly = false;
};

struct TwoDimTable {
    std::string id;
    bool failed = false;  // the header search stops at the end of the file
    std::size_t start = 0;
    // The column headers the column search reads one after the other, and the
    // position after each; once complete, reading one more reaches the end of
    // the file.
    std::vector<double> headers, reach;
    std::vector<std::size_t> positions;
    std::size_t next = 0;
    bool complete = false;
    // Per column number (0 .. headers.size()), filled when first needed.
    Owned<TwoDimRows> rows;
};

// One call of NextToken: the token's number (0 when it is none), the flag and
// the position after it.
struct TokenStep {
    double value = 0;
    std::size_t after = 0;
    bool lineEnd = false;
};

// What the two-dimensional row search reads of a row from a given position,
// whatever the column number: the key search, then the tokens after the key,
// one NextToken call after the other, up to the 31st or the first empty one
// (which every further call gives again, consuming nothing). Every column
// whose search comes to the same position reads the same.
struct RowTokens {
    static constexpr int kNever = std::numeric_limits<int>::max();
    bool reachesEnd = false;  // the key search reaches the end of the file
    double key = 0;
    std::vector<TokenStep> steps;
    int firstLineEnd = kNever;  // the first call that ends the line
    int firstAtEnd = kNever;    // the first call that leaves the position at the end of the file
    // Where passing over the rest of the line leads, from after any of the
    // calls: none of them goes past the line's LF.
    std::size_t afterLine = 0;
    // The tokenNumber-th call after the key (from 1).
    const TokenStep& Step(int tokenNumber) const {
        const auto k = static_cast<std::size_t>(tokenNumber - 1);
        return k < steps.size() ? steps[k] : steps.back();
    }
};

struct CachedFile {
    std::string name;
    std::string text;
    FileStamp identity;
    // The file is looked at (its stamp taken) at its next use: set when it
    // may have changed, by the program's own writes or a notification.
    bool checkDue = true;
    // Whether this cache's watcher watches the file as it now is.
    bool watched = false;
    Owned<OneDimTable> oneDim;
    Owned<TwoDimTable> twoDim;
    std::unordered_map<std::size_t, RowTokens> rowTokens;  // by the position read from

    CachedFile() = default;
    // What was learnt from the file, for another cache: everything but the
    // row tokens, which only save reading a row again. The copy checks the
    // file at its first use, as a file read anew would be.
    CachedFile(const CachedFile& learnt)
        : name(learnt.name),
          text(learnt.text),
          identity(learnt.identity),
          watched(learnt.watched),
          oneDim(learnt.oneDim),
          twoDim(learnt.twoDim) {}
    CachedFile& operator=(const CachedFile&) = delete;
};

namespace {

// Bounds on what one cache holds; past them it starts afresh.
constexpr std::size_t kMaxFiles = 32;
constexpr std::size_t kMaxTables = 64;
constexpr std::size_t kMaxColumns = 64;
constexpr std::size_t kMaxRowTokens = 4096;

// Running maximum of keys[1..]: reach[j] = max(keys[1], ..., keys[j + 1]).
// The row search stops at the first key greater than the argument, which is
// the first running maximum greater than it.
void AddKey(std::vector<double>& reach, double key) {
    reach.push_back(reach.empty() ? key : std::max(reach.back(), key));
}

// First row whose key is greater than arg (1-based), or 0 when none is.
std::size_t FirstGreater(const std::vector<double>& reach, double arg) {
    auto it = std::upper_bound(reach.begin(), reach.end(), arg);
    return it == reach.end() ? 0 : static_cast<std::size_t>(it - reach.begin()) + 1;
}

// Whether row u (1-based) is the one FirstGreater gives: the first whose
// running maximum is greater than arg (never for a NaN).
inline bool EndsSearch(const std::vector<double>& reach, std::size_t u, double arg) {
    return u - 1 < reach.size() && arg < reach[u - 1] && (u == 1 || !(arg < reach[u - 2]));
}

// FirstGreater over the whole sequence, which readOne() reads on as far as
// needed: until a running maximum is greater than arg or `complete` says that
// nothing more is read.
template <class ReadOne>
[[gnu::noinline]] std::size_t ReadOnAndFind(const std::vector<double>& reach, const bool& complete,
                                            double arg, ReadOne&& readOne) {
    while (!complete && (reach.empty() || !(arg < reach.back()))) readOne();
    return FirstGreater(reach, arg);
}

// The same, trying first `hint` (an earlier answer, 0 for none) and its
// neighbours.
template <class ReadOne>
inline std::size_t FindUpper(const std::vector<double>& reach, const bool& complete, double arg,
                             std::size_t hint, ReadOne&& readOne) {
    if (hint != 0) {
        if (EndsSearch(reach, hint, arg)) return hint;
        if (EndsSearch(reach, hint + 1, arg)) return hint + 1;
        if (EndsSearch(reach, hint - 1, arg)) return hint - 1;
    }
    return ReadOnAndFind(reach, complete, arg, readOne);
}

// ---- What the one-dimensional lookup reads ----

void FindOneDimHeader(std::string_view text, OneDimTable& t) {
    TableReader r(text);
    bool lineEnd;
    for (;;) {
        if (r.AtEof()) break;
        if (r.AtLineEnd()) r.ReadChar();
        std::string_view token = r.NextToken(lineEnd);
        if (r.AtEof()) break;
        if (!IsHeaderToken(token)) continue;
        std::string_view tableId = token;
        if (!r.AtLineEnd()) tableId = r.NextToken(lineEnd);
        r.ReadChar();
        r.SkipLine();
        if (r.AtEof()) break;
        if (t.id == "0" || t.id == tableId) {
            t.start = r.Pos();
            return;
        }
    }
    t.missing = true;
}

// Reads the next row, or finds that reading it reaches the end of the file.
void ReadOneDimRow(std::string_view text, OneDimRows& rows) {
    TableReader r(text, rows.next);
    const int column = rows.column;
    double& value = rows.value;
    bool lineEnd;
    double key = 0;
    for (;;) {
        if (r.AtLineEnd()) r.ReadChar();
        std::string_view token = r.NextToken(lineEnd);
        if (r.AtEof()) return void(rows.complete = true);
        if (TokenNumber(token, key)) break;
    }
    if (column == 0) {
        value = key;
        r.SkipLine();
        if (r.AtEof()) return void(rows.complete = true);
    } else {
        for (int count = 1;; ++count) {
            std::string_view token = r.NextToken(lineEnd);
            if (r.AtEof()) return void(rows.complete = true);
            if (count == column) {
                TokenNumber(token, value);
                r.SkipLine();
                if (r.AtEof()) return void(rows.complete = true);
                break;
            }
            if (lineEnd) break;
            if (token.empty()) {
                if (column > count) {
                    value = 0;
                    r.SkipLine();
                    if (r.AtEof()) return void(rows.complete = true);
                }
                break;
            }
        }
    }
    rows.keys.push_back(key);
    rows.values.push_back(value);
    AddKey(rows.reach, key);
    rows.next = r.Pos();
}

// ---- What the two-dimensional lookup reads ----

// The header search; the column headers are read later, as far as needed.
void FindTwoDimHeader(std::string_view text, TwoDimTable& t) {
    TableReader r(text);
    bool lineEnd;
    while (!r.AtEof()) {
        std::string_view first = r.NextToken(lineEnd);
        bool header = IsHeaderToken(first);
        std::string_view candidate = first;
        if (!r.AtLineEnd()) candidate = r.NextToken(lineEnd);
        if (r.AtEof()) {
            t.failed = true;
            return;
        }
        if (header && (t.id == "0" || t.id == candidate)) break;
        if (!header && t.id != "0" && candidate == t.id && !candidate.empty()) continue;
        r.SkipLine();
        if (r.AtEof()) {
            t.failed = true;
            return;
        }
    }
    t.start = r.Pos();
    t.next = t.start;
    t.rows.resize(1);
}

// Reads the next column header, or finds that reading it reaches the end of
// the file.
void ReadColumnHeader(std::string_view text, TwoDimTable& t) {
    TableReader r(text, t.next);
    bool lineEnd;
    double header = 0;
    for (;;) {
        if (r.AtLineEnd()) r.SkipLine();
        std::string_view token = r.NextToken(lineEnd);
        if (r.AtEof()) return void(t.complete = true);
        if (TokenNumber(token, header)) break;
    }
    t.headers.push_back(header);
    AddKey(t.reach, header);
    t.positions.push_back(r.Pos());
    t.rows.emplace_back();
    t.next = r.Pos();
}

// The key search from `from` and the tokens after the key (RowTokens).
const RowTokens& ReadRowTokens(CachedFile& f, std::size_t from) {
    if (f.rowTokens.size() >= kMaxRowTokens) f.rowTokens.clear();  // only a shortcut
    auto [it, added] = f.rowTokens.try_emplace(from);
    RowTokens& row = it->second;
    if (!added) return row;
    TableReader r(f.text, from);
    bool lineEnd;
    for (;;) {
        r.SkipLine();
        std::string_view token = r.NextToken(lineEnd);
        if (r.AtEof()) {
            row.reachesEnd = true;
            return row;
        }
        if (TokenNumber(token, row.key)) break;
    }
    TableReader line(f.text, r.Pos());
    line.SkipLine();
    row.afterLine = line.Pos();
    row.steps.reserve(32);
    for (int tokenNumber = 1; tokenNumber <= 31; ++tokenNumber) {
        TokenStep step;
        const std::string_view token = r.NextToken(step.lineEnd);
        step.after = r.Pos();
        TokenNumber(token, step.value);
        row.steps.push_back(step);
        if (step.lineEnd) row.firstLineEnd = std::min(row.firstLineEnd, tokenNumber);
        if (r.AtEof()) row.firstAtEnd = std::min(row.firstAtEnd, tokenNumber);
        if (token.empty()) break;
    }
    return row;
}

// Reads the next row for a column number, or finds that the search ends.
//
// The search reads the tokens after the key one by one (tokenNumber 1, 2 ...)
// and stops at the column number, at the token that ends the line or at the
// 31st (the row limit), whichever comes first; it meets the end of the file
// if a token up to that one leaves the position there. It keeps the value of
// the token before the column number and of the one at it, and after the one
// at it passes over the rest of the line.
void ReadTwoDimRow(CachedFile& f, int columnNumber, TwoDimRows& rows) {
    const RowTokens& row = ReadRowTokens(f, rows.next);
    if (row.reachesEnd) return void(rows.complete = true);
    const int last =
        std::min({columnNumber >= 1 ? columnNumber : RowTokens::kNever, row.firstLineEnd, 31});
    if (row.firstAtEnd <= last) return void(rows.complete = true);
    if (columnNumber - 1 >= 1 && columnNumber - 1 <= last)
        rows.lower = row.Step(columnNumber - 1).value;
    std::size_t pos = row.Step(last).after;
    if (last == columnNumber) {
        rows.upper = row.Step(columnNumber).value;
        pos = row.afterLine;
        if (pos >= f.text.size()) return void(rows.complete = true);
    }
    rows.keys.push_back(row.key);
    rows.lowerValues.push_back(rows.lower);
    rows.upperValues.push_back(rows.upper);
    AddKey(rows.reach, row.key);
    rows.next = pos;
    if (last > 30 || pos >= f.text.size()) rows.complete = rows.endsQuietly = true;
}

std::string_view Cut(const std::string& s) {
    return std::string_view(s).substr(0, std::min(s.size(), kMaxText));
}

// What the searches below give when the lookup ends in the error stop.
constexpr std::size_t kStop = static_cast<std::size_t>(-1);

// The upper row of the one-dimensional search (0 for a negative argument, or
// kStop); hint: an earlier answer or 0.
inline std::size_t OneDimUpper(std::string_view text, OneDimRows& rows, double arg,
                               std::size_t hint) {
    if (0.0 > arg) return 0;
    std::size_t upper =
        FindUpper(rows.reach, rows.complete, arg, hint, [&] { ReadOneDimRow(text, rows); });
    return upper == 0 ? kStop : upper;
}

inline double OneDimResult(const OneDimRows& rows, std::size_t upper, char mode, double arg) {
    std::size_t lower = upper == 0 ? 0 : upper - 1;
    return Across(mode, rows.values[lower], rows.values[upper], arg, rows.keys[lower],
                  rows.keys[upper]);
}

// The upper column number (0 for a negative argument, or kStop) and its two
// headers.
struct ColumnBracket {
    std::size_t column = 0;
    double lower = 0, upper = 0;
};

inline ColumnBracket FindColumn(std::string_view text, TwoDimTable& t, double columnArg,
                                std::size_t hint) {
    ColumnBracket b;
    if (0.0 > columnArg) return b;
    b.column = FindUpper(t.reach, t.complete, columnArg, hint, [&] { ReadColumnHeader(text, t); });
    if (b.column == 0) {
        b.column = kStop;
        return b;
    }
    b.upper = t.headers[b.column - 1];
    b.lower = b.column >= 2 ? t.headers[b.column - 2] : 0.0;
    return b;
}

// The upper row of the two-dimensional search (0 for a negative argument, or
// kStop).
inline std::size_t TwoDimUpper(CachedFile& f, TwoDimRows& rows, std::size_t columnNumber,
                               double rowArg, std::size_t hint) {
    if (0.0 > rowArg) return 0;
    std::size_t upper = FindUpper(rows.reach, rows.complete, rowArg, hint,
                                  [&] { ReadTwoDimRow(f, static_cast<int>(columnNumber), rows); });
    if (upper == 0) upper = rows.endsQuietly ? rows.keys.size() - 1 : kStop;
    return upper;
}

inline double TwoDimResult(const TwoDimRows& rows, const ColumnBracket& c, std::size_t upper,
                           char columnMode, double rowArg, double columnArg, char rowMode) {
    std::size_t lower = upper == 0 ? 0 : upper - 1;
    double lowerRowValue = Across(columnMode, rows.lowerValues[lower], rows.upperValues[lower],
                                  columnArg, c.lower, c.upper);
    double upperRowValue = Across(columnMode, rows.lowerValues[upper], rows.upperValues[upper],
                                  columnArg, c.lower, c.upper);
    return Across(rowMode, lowerRowValue, upperRowValue, rowArg, rows.keys[lower],
                  rows.keys[upper]);
}

}  // namespace

// The cached files, with what was learnt from each.
class Store {
  public:
    explicit Store(Folder folder) : folder_(std::move(folder)) {}
    // A copy shares the watcher: the files it watches are the same.
    Store(const Store& learnt)
        : folder_(learnt.folder_),
          files_(learnt.files_),
          watcher_(learnt.watcher_),
          seen_(watcher_ ? watcher_->Changes() : 0),
          unwatched_(learnt.unwatched_) {}
    Store& operator=(const Store&) = delete;
    CachedFile& File(std::string_view name);
    OneDimTable& OneDim(CachedFile& f, std::string_view id);
    OneDimRows& OneDimColumn(CachedFile& f, OneDimTable& t, int column);
    TwoDimTable& TwoDim(CachedFile& f, std::string_view id);
    TwoDimRows& TwoDimColumn(CachedFile& f, TwoDimTable& t, std::size_t columnNumber) {
        TwoDimRows* rows = t.rows[columnNumber].get();
        return rows ? *rows : NewTwoDimColumn(f, t, columnNumber);
    }
    void Clear();
    void Recheck() {
        for (auto& f : files_) f->checkDue = true;
    }
    // What the watcher told since the last call: every file is looked at
    // again when another program may have edited one of them, and when a
    // file could not be watched.
    void NoticeEdits() {
        if (unwatched_) {
            Recheck();
        } else if (watcher_) {
            const std::uint64_t changes = watcher_->Changes();
            if (changes != seen_) {
                seen_ = changes;
                Recheck();
            }
        }
    }
    bool Holds(unsigned long long device, unsigned long long inode) const {
        for (const auto& f : files_)
            if (f->identity.inode == inode && f->identity.device == device && f->identity.size >= 0)
                return true;
        return false;
    }
    // Moves on whenever a file, table or column learnt before is freed.
    std::uint64_t Epoch() const { return epoch_; }
    void MoveEpochPast(std::uint64_t epoch) { epoch_ = std::max(epoch_, epoch + 1); }
    const Folder& folder() const { return folder_; }

  private:
    void Load(CachedFile& f);
    void Watch(CachedFile& f);
    TwoDimRows& NewTwoDimColumn(CachedFile& f, TwoDimTable& t, std::size_t columnNumber);
    Folder folder_;  // where relative file names are taken
    Owned<CachedFile> files_;
    std::uint64_t epoch_ = 0;
    // Edits by other programs; made at the first file watched.
    std::shared_ptr<FileWatcher> watcher_;
    std::uint64_t seen_ = 0;  // the watcher's count of changes last taken notice of
    bool unwatched_ = false;  // a file could not be watched: every frame looks
};

void Store::Watch(CachedFile& f) {
    if (!watcher_) {
        watcher_ = std::make_shared<FileWatcher>();
        seen_ = 0;
    }
    f.watched = watcher_->Watch(folder_.Resolve(NativePath(f.name)));
    if (!f.watched) unwatched_ = true;
}

void Store::Load(CachedFile& f) {
    // The watch is set before the identity is taken, and the identity before
    // the bytes: a file changed in between is read again at the next check.
    // A file replaced by another is watched anew.
    Watch(f);
    const FileStamp identity =
        StampOfFile(folder_.Resolve(NativePath(f.name))).value_or(FileStamp{});
    ++epoch_;
    f.oneDim.clear();
    f.twoDim.clear();
    f.rowTokens.clear();
    f.text = LoadTableText(f.name, folder_);
    f.identity = identity;
}

void Store::Clear() {
    ++epoch_;
    files_.clear();
    // The watches of the files forgotten go with their watcher.
    watcher_.reset();
    seen_ = 0;
    unwatched_ = false;
}

CachedFile& Store::File(std::string_view name) {
    for (std::size_t i = 0; i < files_.size(); ++i) {
        CachedFile& f = *files_[i];
        if (f.name != name) continue;
        if (!f.checkDue) return f;
        try {
            if (!f.watched) Watch(f);
            const std::optional<FileStamp> identity =
                StampOfFile(folder_.Resolve(NativePath(f.name)));
            if (!identity || *identity != f.identity) Load(f);
        } catch (...) {
            ++epoch_;
            files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(i));
            throw;
        }
        f.checkDue = false;
        return f;
    }
    if (files_.size() >= kMaxFiles) Clear();
    auto f = std::make_unique<CachedFile>();
    f->name = std::string(name);
    Load(*f);
    f->checkDue = false;
    files_.push_back(std::move(f));
    return *files_.back();
}

OneDimTable& Store::OneDim(CachedFile& f, std::string_view id) {
    for (auto& t : f.oneDim)
        if (t->id == id) return *t;
    if (f.oneDim.size() >= kMaxTables) {
        ++epoch_;
        f.oneDim.clear();
    }
    auto t = std::make_unique<OneDimTable>();
    t->id = std::string(id);
    FindOneDimHeader(f.text, *t);
    f.oneDim.push_back(std::move(t));
    return *f.oneDim.back();
}

OneDimRows& Store::OneDimColumn(CachedFile&, OneDimTable& t, int column) {
    for (auto& c : t.columns)
        if (c->column == column) return *c;
    if (t.columns.size() >= kMaxColumns) {
        ++epoch_;
        t.columns.clear();
    }
    auto c = std::make_unique<OneDimRows>();
    c->column = column;
    c->next = t.start;
    t.columns.push_back(std::move(c));
    return *t.columns.back();
}

TwoDimTable& Store::TwoDim(CachedFile& f, std::string_view id) {
    for (auto& t : f.twoDim)
        if (t->id == id) return *t;
    if (f.twoDim.size() >= kMaxTables) {
        ++epoch_;
        f.twoDim.clear();
    }
    auto t = std::make_unique<TwoDimTable>();
    t->id = std::string(id);
    FindTwoDimHeader(f.text, *t);
    f.twoDim.push_back(std::move(t));
    return *f.twoDim.back();
}

TwoDimRows& Store::NewTwoDimColumn(CachedFile& f, TwoDimTable& t, std::size_t columnNumber) {
    auto rows = std::make_unique<TwoDimRows>();
    for (auto* v : {&rows->keys, &rows->lowerValues, &rows->upperValues, &rows->reach})
        v->reserve(32);
    rows->next = columnNumber == 0 ? t.start : t.positions[columnNumber - 1];
    // Nothing at all to read: the search stops at once.
    if (rows->next >= f.text.size()) rows->complete = rows->endsQuietly = true;
    t.rows[columnNumber] = std::move(rows);
    return *t.rows[columnNumber];
}

}  // namespace lookup

TableCache::TableCache(Folder folder)
    : store_(std::make_unique<lookup::Store>(std::move(folder))) {}
TableCache::TableCache(const TableCache& learnt)
    : store_(std::make_unique<lookup::Store>(*learnt.store_)) {}
TableCache::~TableCache() = default;

void TableCache::Clear() {
    store_->Clear();
}

void TableCache::Recheck() {
    store_->Recheck();
}

void TableCache::NoticeEdits() {
    store_->NoticeEdits();
}

bool TableCache::Holds(unsigned long long device, unsigned long long inode) const {
    return store_->Holds(device, inode);
}

std::unique_ptr<TableCache> TableCache::TakeLearnt() {
    auto taken = std::make_unique<TableCache>(store_->folder());
    std::swap(taken->store_, store_);
    // Past every epoch of the store taken, so that nothing resolved in it is
    // taken for resolved here.
    store_->MoveEpochPast(taken->store_->Epoch());
    return taken;
}

double TABR1(TableCache& tables, const std::string& fileArg, const std::string& idArg, char mode,
             int column, double arg) {
    const std::string_view file = lookup::Cut(fileArg);
    const std::string_view id = lookup::Cut(idArg);
    lookup::Store& cache = tables.store();
    lookup::CachedFile& f = cache.File(file);
    lookup::OneDimTable& t = cache.OneDim(f, id);
    if (t.missing) lookup::FailOneDim(file, id, arg);
    lookup::OneDimRows& rows = cache.OneDimColumn(f, t, column);
    const std::size_t upper = lookup::OneDimUpper(f.text, rows, arg, 0);
    if (upper == lookup::kStop) lookup::FailOneDim(file, id, arg);
    return lookup::OneDimResult(rows, upper, mode, arg);
}

double TABR2(TableCache& tables, const std::string& fileArg, const std::string& idArg,
             char columnMode, double rowArg, double columnArg, char rowMode) {
    const std::string_view file = lookup::Cut(fileArg);
    const std::string_view id = lookup::Cut(idArg);
    lookup::Store& cache = tables.store();
    lookup::CachedFile& f = cache.File(file);
    lookup::TwoDimTable& t = cache.TwoDim(f, id);
    if (t.failed) lookup::FailTwoDim(file, id, columnArg, rowArg);
    const lookup::ColumnBracket c = lookup::FindColumn(f.text, t, columnArg, 0);
    if (c.column == lookup::kStop) lookup::FailTwoDim(file, id, columnArg, rowArg);
    lookup::TwoDimRows& rows = cache.TwoDimColumn(f, t, c.column);
    const std::size_t upper = lookup::TwoDimUpper(f, rows, c.column, rowArg, 0);
    if (upper == lookup::kStop) lookup::FailTwoDim(file, id, columnArg, rowArg);
    return lookup::TwoDimResult(rows, c, upper, columnMode, rowArg, columnArg, rowMode);
}

// ---- Resolved questions ----

OneDimLookup::OneDimLookup(TableCache& cache, std::string id, char mode, int column)
    : cache_(cache), id_(std::move(id)), mode_(mode), column_(column) {}

void OneDimLookup::Resolve(const std::string& file) {
    f_ = nullptr;
    lookup::Store& store = cache_.store();
    lookup::CachedFile& f = store.File(lookup::Cut(file));
    lookup::OneDimTable& t = store.OneDim(f, lookup::Cut(id_));
    rows_ = t.missing ? nullptr : &store.OneDimColumn(f, t, column_);
    table_ = &t;
    file_ = file;
    epoch_ = store.Epoch();
    f_ = &f;
}

void OneDimLookup::Fail(double arg) const {
    lookup::FailOneDim(lookup::Cut(file_), lookup::Cut(id_), arg);
}

double OneDimLookup::Value(const std::string& file, double arg) {
    // The same file as before, nothing learnt from it freed since, and not
    // yet time to check it again: what the question was resolved to holds.
    if (!f_ || cache_.store().Epoch() != epoch_ || f_->checkDue || file != file_) Resolve(file);
    if (table_->missing) Fail(arg);
    const std::size_t upper = lookup::OneDimUpper(f_->text, *rows_, arg, bracket_);
    if (upper == lookup::kStop) Fail(arg);
    if (upper != 0) bracket_ = upper;
    return lookup::OneDimResult(*rows_, upper, mode_, arg);
}

TwoDimLookup::TwoDimLookup(TableCache& cache, std::string id, char columnMode, char rowMode)
    : cache_(cache), id_(std::move(id)), columnMode_(columnMode), rowMode_(rowMode) {}

void TwoDimLookup::Resolve(const std::string& file) {
    f_ = nullptr;
    lookup::Store& store = cache_.store();
    lookup::CachedFile& f = store.File(lookup::Cut(file));
    table_ = &store.TwoDim(f, lookup::Cut(id_));
    file_ = file;
    epoch_ = store.Epoch();
    f_ = &f;
}

void TwoDimLookup::Fail(double rowArg, double columnArg) const {
    lookup::FailTwoDim(lookup::Cut(file_), lookup::Cut(id_), columnArg, rowArg);
}

double TwoDimLookup::Value(const std::string& file, double rowArg, double columnArg) {
    if (!f_ || cache_.store().Epoch() != epoch_ || f_->checkDue || file != file_) Resolve(file);
    lookup::TwoDimTable& t = *table_;
    if (t.failed) Fail(rowArg, columnArg);
    const lookup::ColumnBracket c = lookup::FindColumn(f_->text, t, columnArg, column_);
    if (c.column == lookup::kStop) Fail(rowArg, columnArg);
    if (c.column != 0) column_ = c.column;
    lookup::TwoDimRows& rows = cache_.store().TwoDimColumn(*f_, t, c.column);
    const std::size_t upper = lookup::TwoDimUpper(*f_, rows, c.column, rowArg, row_);
    if (upper == lookup::kStop) Fail(rowArg, columnArg);
    if (upper != 0) row_ = upper;
    return lookup::TwoDimResult(rows, c, upper, columnMode_, rowArg, columnArg, rowMode_);
}

}  // namespace kravelo
