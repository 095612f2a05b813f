/*
 * Reads lines from a file, opened with a size limit, or from bytes in memory, through one byte
 * source. Get refills buf_ from the file when it runs out; bytes in memory are served from data_
 * with eof_ already set. ReadLine builds each line from Get.
 */
#include "formats/line_file.h"

#include <filesystem>
#include <system_error>

#include "formats/errors.h"
#include "formats/file_read.h"
#include "formats/numbers.h"
#include "formats/paths.h"

namespace kravelo {

LineFile::LineFile(const Folder& folder, const std::string& name)
    : name_(NativePath(name)), file_(OpenRegularFile(folder, name_, kMaxTextFileBytes).release()) {}

LineFile::LineFile(const std::string& name, std::string_view bytes)
    : name_(NativePath(name)), data_(bytes.data()), len_(bytes.size()), eof_(true) {}

LineFile::~LineFile() {
    if (file_) std::fclose(file_);
}

int LineFile::Get() {
    if (pos_ == len_) {
        if (eof_) return EOF;
        len_ = std::fread(buf_, 1, sizeof buf_, file_);
        data_ = buf_;
        pos_ = 0;
        // A short read means end of file or an error, and ferror tells which; once eof_ is set,
        // fread is not called again.
        if (len_ < sizeof buf_) {
            if (std::ferror(file_)) throw IoError(name_, "filen kan inte läsas");
            eof_ = true;
        }
        if (len_ == 0) return EOF;
    }
    return static_cast<unsigned char>(data_[pos_++]);
}

bool LineFile::ReadLine(std::string& line) {
    line.clear();
    // One character more than is kept, so that the CR of a CR LF right after
    // 250 characters can still be told from a longer line.
    std::size_t total = 0;
    int c = Get();
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        if (total <= kMaxText) line += static_cast<char>(c);
        ++total;
        c = Get();
    }
    // Example: 250 characters then CR LF give a total of 251, so the CR is kept as the 251st
    // character and dropped here; a longer line is only cut below.
    if (c == '\n' && total <= kMaxText + 1 && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxText) line.resize(kMaxText);
    return true;
}

std::string LineFile::Next() {
    std::string line;
    ReadLine(line);
    return line;
}

}  // namespace kravelo
