// The table lookups as the simulation calls them, up to nine times a step.
//
// A lookup reads its table file from the start and walks it token by token;
// what it reads before it compares anything with the arguments depends only on
// the file, the table id and the column. The cache keeps, per file, the bytes
// and, per table id, where the header search ends; per column, the whole
// sequence of rows that the row search would read one after the other, up to
// the point where reading on would reach the end of the file. A lookup then
// only finds the row that ends the search (a binary search over the running
// maximum of the keys, since the keys read on into other tables need not
// increase) and applies the same formula to the same numbers.
//
// The file is checked (size, modification time, inode) at most every half
// second; a changed file is read again and everything learnt from it is
// forgotten.
#include "formats/table_lookup.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/errors.h"
#include "formats/numbers.h"
#include "formats/paths.h"
#include "formats/table_reader.h"

namespace kravelo {
namespace lookup {
namespace {

// A monotonic clock of a few milliseconds' resolution: plenty for checking a
// file every half second, and several times cheaper to read than the
// precise one, which matters at nine lookups a step.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
        return time_point(duration(static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};
constexpr auto kCheckInterval = std::chrono::milliseconds(500);
// Bounds on what one cache holds; past them it starts afresh.
constexpr std::size_t kMaxFiles = 32;
constexpr std::size_t kMaxTables = 64;
constexpr std::size_t kMaxColumns = 64;

struct FileIdentity {
    long long size = -1;
    long long mtimeSec = 0;
    long long mtimeNsec = 0;
    unsigned long long inode = 0;
    unsigned long long device = 0;
    bool operator==(const FileIdentity&) const = default;
};

bool StatFile(const std::string& name, FileIdentity& out) {
    struct stat st;
    if (::stat(NativePath(name).c_str(), &st) != 0) return false;
    out.size = static_cast<long long>(st.st_size);
    out.mtimeSec = static_cast<long long>(st.st_mtim.tv_sec);
    out.mtimeNsec = static_cast<long long>(st.st_mtim.tv_nsec);
    out.inode = static_cast<unsigned long long>(st.st_ino);
    out.device = static_cast<unsigned long long>(st.st_dev);
    return true;
}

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

// The rows that the one-dimensional row search reads from the header for one
// column. Index 0 is the implicit point (0, 0); reading a row past the last
// one reaches the end of the file.
struct OneDimRows {
    int column = 0;
    std::vector<double> keys{0.0}, values{0.0}, reach;
};

struct OneDimTable {
    std::string id;
    bool missing = false;  // the header search reaches the end of the file
    std::size_t start = 0;
    std::vector<std::unique_ptr<OneDimRows>> columns;
};

// The rows that the two-dimensional row search reads for one column number.
// Index 0 is the implicit zero row. endsQuietly: the search stops after the
// last row (row limit, or nothing to read) instead of reaching the end of
// the file.
struct TwoDimRows {
    std::vector<double> keys{0.0}, lowerValues{0.0}, upperValues{0.0}, reach;
    bool endsQuietly = false;
};

struct TwoDimTable {
    std::string id;
    bool failed = false;  // the header search stops at the end of the file
    std::size_t start = 0;
    // The column headers the column search reads one after the other, and the
    // position after each; reading one more reaches the end of the file.
    std::vector<double> headers, reach;
    std::vector<std::size_t> positions;
    // Per column number (0 .. headers.size()), filled when first needed.
    std::vector<std::unique_ptr<TwoDimRows>> rows;
};

struct CachedFile {
    std::string name;
    std::string text;
    FileIdentity identity;
    Clock::time_point nextCheck;
    std::vector<std::unique_ptr<OneDimTable>> oneDim;
    std::vector<std::unique_ptr<TwoDimTable>> twoDim;
};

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

void ReadOneDimRows(std::string_view text, std::size_t start, OneDimRows& rows) {
    TableReader r(text, start);
    const int column = rows.column;
    double value = 0;
    bool lineEnd;
    for (;;) {
        double key = 0;
        for (;;) {
            if (r.AtLineEnd()) r.ReadChar();
            std::string_view token = r.NextToken(lineEnd);
            if (r.AtEof()) return;
            if (TokenNumber(token, key)) break;
        }
        if (column == 0) {
            value = key;
            r.SkipLine();
            if (r.AtEof()) return;
        } else {
            for (int count = 1;; ++count) {
                std::string_view token = r.NextToken(lineEnd);
                if (r.AtEof()) return;
                if (count == column) {
                    TokenNumber(token, value);
                    r.SkipLine();
                    if (r.AtEof()) return;
                    break;
                }
                if (lineEnd) break;
                if (token.empty()) {
                    if (column > count) {
                        value = 0;
                        r.SkipLine();
                        if (r.AtEof()) return;
                    }
                    break;
                }
            }
        }
        rows.keys.push_back(key);
        rows.values.push_back(value);
        AddKey(rows.reach, key);
    }
}

// ---- What the two-dimensional lookup reads ----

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
    // The column headers, read on until the end of the file.
    bool reachedEnd = false;
    while (!reachedEnd) {
        double header = 0;
        for (;;) {
            if (r.AtLineEnd()) r.SkipLine();
            std::string_view token = r.NextToken(lineEnd);
            if (r.AtEof()) {
                reachedEnd = true;
                break;
            }
            if (TokenNumber(token, header)) break;
        }
        if (reachedEnd) break;
        t.headers.push_back(header);
        AddKey(t.reach, header);
        t.positions.push_back(r.Pos());
    }
    t.rows.resize(t.headers.size() + 1);
}

void ReadTwoDimRows(std::string_view text, std::size_t start, int columnNumber, TwoDimRows& rows) {
    TableReader r(text, start);
    if (r.AtEof()) {
        rows.endsQuietly = true;
        return;
    }
    double lower = 0, upper = 0;
    bool lineEnd;
    for (;;) {
        double key = 0;
        for (;;) {
            r.SkipLine();
            std::string_view token = r.NextToken(lineEnd);
            if (r.AtEof()) return;
            if (TokenNumber(token, key)) break;
        }
        bool rowLimit = false;
        bool goesOn = true;
        for (int tokenNumber = 1; goesOn; ++tokenNumber) {
            std::string_view token = r.NextToken(lineEnd);
            goesOn = !lineEnd;
            if (r.AtEof()) return;
            if (tokenNumber == columnNumber - 1) TokenNumber(token, lower);
            if (tokenNumber == columnNumber) {
                TokenNumber(token, upper);
                goesOn = false;
                r.SkipLine();
                if (r.AtEof()) return;
            }
            if (tokenNumber > 30) {
                goesOn = false;
                rowLimit = true;
            }
        }
        rows.keys.push_back(key);
        rows.lowerValues.push_back(lower);
        rows.upperValues.push_back(upper);
        AddKey(rows.reach, key);
        if (rowLimit || r.AtEof()) {
            rows.endsQuietly = true;
            return;
        }
    }
}

std::string_view Cut(const std::string& s) {
    return std::string_view(s).substr(0, std::min(s.size(), kMaxText));
}

}  // namespace

// The cached files, with what was learnt from each.
class Store {
  public:
    CachedFile& File(std::string_view name);
    OneDimTable& OneDim(CachedFile& f, std::string_view id);
    OneDimRows& OneDimColumn(CachedFile& f, OneDimTable& t, int column);
    TwoDimTable& TwoDim(CachedFile& f, std::string_view id);
    TwoDimRows& TwoDimColumn(CachedFile& f, TwoDimTable& t, std::size_t columnNumber);

  private:
    void Load(CachedFile& f);
    std::vector<std::unique_ptr<CachedFile>> files_;
};

void Store::Load(CachedFile& f) {
    // The identity is taken before the bytes: a file changed in between is
    // read again at the next check.
    lookup::FileIdentity identity;
    if (!lookup::StatFile(f.name, identity)) identity = lookup::FileIdentity{};
    f.oneDim.clear();
    f.twoDim.clear();
    f.text = lookup::LoadTableText(f.name);
    f.identity = identity;
}

CachedFile& Store::File(std::string_view name) {
    const auto now = lookup::Clock::now();
    for (std::size_t i = 0; i < files_.size(); ++i) {
        lookup::CachedFile& f = *files_[i];
        if (f.name != name) continue;
        if (now < f.nextCheck) return f;
        lookup::FileIdentity identity;
        try {
            if (!lookup::StatFile(f.name, identity) || !(identity == f.identity)) Load(f);
        } catch (...) {
            files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(i));
            throw;
        }
        f.nextCheck = now + lookup::kCheckInterval;
        return f;
    }
    if (files_.size() >= lookup::kMaxFiles) files_.clear();
    auto f = std::make_unique<lookup::CachedFile>();
    f->name = std::string(name);
    Load(*f);
    f->nextCheck = now + lookup::kCheckInterval;
    files_.push_back(std::move(f));
    return *files_.back();
}

OneDimTable& Store::OneDim(CachedFile& f, std::string_view id) {
    for (auto& t : f.oneDim)
        if (t->id == id) return *t;
    if (f.oneDim.size() >= lookup::kMaxTables) f.oneDim.clear();
    auto t = std::make_unique<lookup::OneDimTable>();
    t->id = std::string(id);
    lookup::FindOneDimHeader(f.text, *t);
    f.oneDim.push_back(std::move(t));
    return *f.oneDim.back();
}

OneDimRows& Store::OneDimColumn(CachedFile& f, OneDimTable& t, int column) {
    for (auto& c : t.columns)
        if (c->column == column) return *c;
    if (t.columns.size() >= lookup::kMaxColumns) t.columns.clear();
    auto c = std::make_unique<lookup::OneDimRows>();
    c->column = column;
    lookup::ReadOneDimRows(f.text, t.start, *c);
    t.columns.push_back(std::move(c));
    return *t.columns.back();
}

TwoDimTable& Store::TwoDim(CachedFile& f, std::string_view id) {
    for (auto& t : f.twoDim)
        if (t->id == id) return *t;
    if (f.twoDim.size() >= lookup::kMaxTables) f.twoDim.clear();
    auto t = std::make_unique<lookup::TwoDimTable>();
    t->id = std::string(id);
    lookup::FindTwoDimHeader(f.text, *t);
    f.twoDim.push_back(std::move(t));
    return *f.twoDim.back();
}

TwoDimRows& Store::TwoDimColumn(CachedFile& f, TwoDimTable& t, std::size_t columnNumber) {
    auto& slot = t.rows[columnNumber];
    if (!slot) {
        slot = std::make_unique<lookup::TwoDimRows>();
        std::size_t start = columnNumber == 0 ? t.start : t.positions[columnNumber - 1];
        lookup::ReadTwoDimRows(f.text, start, static_cast<int>(columnNumber), *slot);
    }
    return *slot;
}

}  // namespace lookup

TableCache::TableCache() : store_(std::make_unique<lookup::Store>()) {}
TableCache::~TableCache() = default;

void TableCache::Clear() {
    store_ = std::make_unique<lookup::Store>();
}

double TABR1(TableCache& tables, const std::string& fileArg, const std::string& idArg, char mode,
             int column, double arg) {
    const std::string_view file = lookup::Cut(fileArg);
    const std::string_view id = lookup::Cut(idArg);
    lookup::Store& cache = tables.store();
    lookup::CachedFile& f = cache.File(file);
    lookup::OneDimTable& t = cache.OneDim(f, id);
    if (t.missing) lookup::FailOneDim(file, id, arg);
    const lookup::OneDimRows& rows = cache.OneDimColumn(f, t, column);

    std::size_t upper = 0;  // the row that ends the search
    if (!(0.0 > arg)) {
        upper = lookup::FirstGreater(rows.reach, arg);
        if (upper == 0) lookup::FailOneDim(file, id, arg);
    }
    std::size_t lower = upper == 0 ? 0 : upper - 1;
    return lookup::Across(mode, rows.values[lower], rows.values[upper], arg, rows.keys[lower],
                          rows.keys[upper]);
}

double TABR2(TableCache& tables, const std::string& fileArg, const std::string& idArg,
             char columnMode, double rowArg, double columnArg, char rowMode) {
    const std::string_view file = lookup::Cut(fileArg);
    const std::string_view id = lookup::Cut(idArg);
    lookup::Store& cache = tables.store();
    lookup::CachedFile& f = cache.File(file);
    lookup::TwoDimTable& t = cache.TwoDim(f, id);
    if (t.failed) lookup::FailTwoDim(file, id, columnArg, rowArg);

    std::size_t column = 0;  // number of the upper column
    double lowerColumn = 0, upperColumn = 0;
    if (!(0.0 > columnArg)) {
        column = lookup::FirstGreater(t.reach, columnArg);
        if (column == 0) lookup::FailTwoDim(file, id, columnArg, rowArg);
        upperColumn = t.headers[column - 1];
        lowerColumn = column >= 2 ? t.headers[column - 2] : 0.0;
    }
    const lookup::TwoDimRows& rows = cache.TwoDimColumn(f, t, column);

    std::size_t upper = 0;  // the row that ends the search
    if (!(0.0 > rowArg)) {
        upper = lookup::FirstGreater(rows.reach, rowArg);
        if (upper == 0) {
            if (!rows.endsQuietly) lookup::FailTwoDim(file, id, columnArg, rowArg);
            upper = rows.keys.size() - 1;
        }
    }
    std::size_t lower = upper == 0 ? 0 : upper - 1;
    double lowerRowValue =
        lookup::Across(columnMode, rows.lowerValues[lower], rows.upperValues[lower], columnArg,
                       lowerColumn, upperColumn);
    double upperRowValue =
        lookup::Across(columnMode, rows.lowerValues[upper], rows.upperValues[upper], columnArg,
                       lowerColumn, upperColumn);
    return lookup::Across(rowMode, lowerRowValue, upperRowValue, rowArg, rows.keys[lower],
                          rows.keys[upper]);
}

}  // namespace kravelo
