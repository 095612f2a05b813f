// A result file being written: lines of fixed-width number fields with CR LF
// line ends, formatted straight into a write buffer of the file.
//
// The buffer is handed to the operating system when it fills, when the file
// is flushed or closed, and when the object goes away, so that no exit path
// loses a row; a caller that wants every row on the disk at once flushes
// after each row.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "formats/file_write.h"
#include "formats/paths.h"

namespace kravelo {

class ResultFile {
  public:
    // Creates (replacing) the file `name` (settings' form; a relative name is
    // taken in `folder`). Throws IoError naming the file when it cannot be
    // created.
    explicit ResultFile(const std::string& name, const Folder& folder = {});
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;
    // Whatever is still buffered is written out; errors cannot be reported here.
    ~ResultFile();

    // A line of text as it stands, then CR LF.
    void Line(std::string_view text);

    // One line of fields: Field() for each, then EndRow().
    // A field is a blank, then the value right-aligned in 10 characters with
    // the given number of decimals (as printf's "%10.*f", except that an exact
    // zero, -0 included, has no sign), wider when needed.
    void Field(double value, int decimals) {
        row_ = PutField(row_ ? row_ : RowSpace(), value, decimals);
    }
    void EndRow();

    // Hands every buffered byte to the operating system. Throws IoError.
    void Flush();
    // Flushes and closes; the object holds no file afterwards. Throws IoError.
    void Close();

    const std::string& name() const { return name_; }
    // The file as the system knows it (device and inode), 0 when unknown.
    unsigned long long device() const { return device_; }
    unsigned long long inode() const { return inode_; }

  private:
    char* RowSpace();
    static char* PutField(char* p, double value, int decimals);

    FileWriter file_;
    std::string name_;
    std::unique_ptr<char[]> buf_;
    std::size_t used_ = 0;
    char* row_ = nullptr;  // where the row being written goes on
    unsigned long long device_ = 0, inode_ = 0;
};

}  // namespace kravelo
