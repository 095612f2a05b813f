// The two table lookups of the car's table files.
//
// TABR1 and TABR2 give exactly the results of reading the table file from its
// start on every call. To keep that promise without re-reading the file on
// every call, the lookups keep each file's contents in a TableCache and check
// the file for changes at most every half second of wall time; START and the
// panels that apply settings call InvalidateTables so that an edited file
// takes effect at once.
//
// A lookup that cannot be completed writes "ERROR.TAB" in the current folder
// and throws TableLookupFailed. A file that cannot be opened throws IoError.
#pragma once

#include <memory>
#include <string>

#include "formats/errors.h"

namespace kravelo {

namespace lookup {
class Store;
}

// What the lookups have learnt from the table files they read.
class TableCache {
  public:
    TableCache();
    ~TableCache();
    TableCache(const TableCache&) = delete;
    TableCache& operator=(const TableCache&) = delete;

    // Forget every table file: the next lookup reads its file again.
    void Clear();
    lookup::Store& store() { return *store_; }

  private:
    std::unique_ptr<lookup::Store> store_;
};

double TABR1(TableCache& cache, const std::string& file, const std::string& id, char mode,
             int column, double arg);
double TABR2(TableCache& cache, const std::string& file, const std::string& id, char columnMode,
             double rowArg, double columnArg, char rowMode);

// Writes the two lines of a failed lookup as "ERROR.TAB" in the current
// folder, CR LF after each, byte for byte. Throws IoError when it cannot.
void WriteErrorTab(const TableLookupFailed& e);

// The reference readers: open the file and read it from its start on every
// call, exactly as the lookups are defined. Used by tests and benchmarks.
double TABR1Scan(const std::string& file, const std::string& id, char mode, int column, double arg);
double TABR2Scan(const std::string& file, const std::string& id, char columnMode, double rowArg,
                 double columnArg, char rowMode);

}  // namespace kravelo
