// The two table lookups of the car's table files.
//
// TABR1 and TABR2 give exactly the results of reading the table file from its
// start on every call. To keep that promise without re-reading the file on
// every call, the lookups keep each file's contents in a TableCache, which
// looks at a file again only when it may have changed: after the program
// wrote a file itself (Recheck, before the very next lookup), and when the
// kernel told of an edit by another program (a watcher on the files, taken
// notice of once a frame by NoticeEdits). START and the panels that apply
// settings also ask for a look, so that an edited file takes effect at once.
// A lookup makes no system call while nothing changed.
//
// A lookup that cannot be completed throws TableLookupFailed, which carries the
// two lines of "ERROR.TAB"; the front end that ends the run writes that file
// in its start folder (WriteErrorTab). A file that cannot be opened throws
// IoError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "formats/errors.h"
#include "formats/paths.h"

namespace kravelo {

namespace lookup {
class Store;
struct CachedFile;
struct OneDimTable;
struct OneDimRows;
struct TwoDimTable;
}  // namespace lookup

// What the lookups have learnt from the table files they read.
class TableCache {
  public:
    // Relative file names are taken in `folder`.
    explicit TableCache(Folder folder = {});
    ~TableCache();
    // A cache that knows what `learnt` knows and shares nothing with it but
    // the watcher of the files (its thread and watches). Each
    // file is checked at its first use, as one read anew would be. It takes
    // its file names in the folder `learnt` takes them in.
    TableCache(const TableCache& learnt);
    TableCache& operator=(const TableCache&) = delete;

    // Forget every table file: the next lookup reads its file again.
    void Clear();
    // Check every table file at its next lookup (size, modification and
    // change time, inode), and read it again only when it changed.
    void Recheck();
    // Once a frame: when another program edited a file read here (or a file
    // could not be watched), every file is checked at its next lookup.
    void NoticeEdits();
    // Whether a file read here is the file (device, inode): a file the
    // program writes that is one of its tables.
    bool Holds(unsigned long long device, unsigned long long inode) const;
    // Moves everything learnt into a new cache and starts this one afresh.
    std::unique_ptr<TableCache> TakeLearnt();
    lookup::Store& store() { return *store_; }
    const lookup::Store& store() const { return *store_; }

  private:
    std::unique_ptr<lookup::Store> store_;
};

double TABR1(TableCache& cache, const std::string& file, const std::string& id, char mode,
             int column, double arg);
double TABR2(TableCache& cache, const std::string& file, const std::string& id, char columnMode,
             double rowArg, double columnArg, char rowMode);

// One question asked of a table file again and again with new arguments:
// TABR1 or TABR2 with a fixed table id and fixed modes (and column), answered
// from one cache. The first call resolves the question in the cache to the
// table and its rows; later calls go straight there and start the row and
// column searches at the bracket of the call before. The question is resolved
// again when the file name passed changes, when the cache is to look at the
// file again (Recheck, NoticeEdits) or when the cache is
// cleared. Every result and every error is the cache-taking lookup's, bit for
// bit. A lookup belongs to the cache it was made with.
class OneDimLookup {
  public:
    OneDimLookup(TableCache& cache, std::string id, char mode, int column);
    double Value(const std::string& file, double arg);

  private:
    void Resolve(const std::string& file);
    [[noreturn]] void Fail(double arg) const;

    TableCache& cache_;
    std::string id_;
    char mode_;
    int column_;
    // What the question was resolved to; f_ is null until it is.
    std::string file_;
    std::uint64_t epoch_ = 0;
    lookup::CachedFile* f_ = nullptr;
    lookup::OneDimTable* table_ = nullptr;
    lookup::OneDimRows* rows_ = nullptr;
    std::size_t bracket_ = 0;  // the row that ended the last search
};

class TwoDimLookup {
  public:
    TwoDimLookup(TableCache& cache, std::string id, char columnMode, char rowMode);
    double Value(const std::string& file, double rowArg, double columnArg);

  private:
    void Resolve(const std::string& file);
    [[noreturn]] void Fail(double rowArg, double columnArg) const;

    TableCache& cache_;
    std::string id_;
    char columnMode_, rowMode_;
    std::string file_;
    std::uint64_t epoch_ = 0;
    lookup::CachedFile* f_ = nullptr;
    lookup::TwoDimTable* table_ = nullptr;
    std::size_t column_ = 0;  // the upper column of the last search
    std::size_t row_ = 0;     // the row that ended the last row search
};

// Writes the two lines of a failed lookup as "ERROR.TAB" in the start folder
// `folder`, CR LF after each, byte for byte. Throws IoError when it cannot.
void WriteErrorTab(const TableLookupFailed& e, const Folder& folder = {});

// The reference readers: open the file and read it from its start on every
// call, exactly as the lookups are defined. Used by tests and benchmarks.
double TABR1Scan(const std::string& file, const std::string& id, char mode, int column, double arg);
double TABR2Scan(const std::string& file, const std::string& id, char columnMode, double rowArg,
                 double columnArg, char rowMode);

}  // namespace kravelo
