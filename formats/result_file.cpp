#include "formats/result_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "formats/errors.h"
#include "formats/file_stamp.h"
#include "formats/file_write.h"
#include "formats/fixed_text.h"
#include "formats/numbers.h"
#include "formats/paths.h"

namespace kravelo {

namespace {

// The longest field: a blank and the longest fixed-point text. A row holds
// at most this many fields.
constexpr std::size_t kMaxField = kMaxFixedText + 1;
constexpr int kMaxFields = 15;
constexpr std::size_t kMaxRow = kMaxFields * kMaxField + 2;
constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

ResultFile::ResultFile(const std::string& name, const Folder& folder)
    : file_(folder.Resolve(NativePath(name)), name), name_(name), buf_(new char[kBufferSize]) {
    if (const std::optional<FileStamp> stamp = StampOfOpenFile(file_.descriptor())) {
        device_ = stamp->device;
        inode_ = stamp->inode;
    }
}

ResultFile::~ResultFile() {
    if (file_.open() && used_ > 0) file_.TryWrite(std::string_view(buf_.get(), used_));
}

char* ResultFile::RowSpace() {
    if (kBufferSize - used_ < kMaxRow) Flush();
    return buf_.get() + used_;
}

void ResultFile::Line(std::string_view text) {
    // A line longer than a row's room goes out in pieces.
    while (!text.empty()) {
        char* p = RowSpace();
        const std::size_t n = std::min(text.size(), kMaxRow - 2);
        std::memcpy(p, text.data(), n);
        used_ = static_cast<std::size_t>(p + n - buf_.get());
        text.remove_prefix(n);
    }
    char* p = RowSpace();
    p[0] = '\r';
    p[1] = '\n';
    used_ = static_cast<std::size_t>(p + 2 - buf_.get());
}

char* ResultFile::PutField(char* p, double value, int decimals) {
    // An exact zero is written without a sign: -0 is not negative (a negative
    // value that rounds to zero keeps its '-').
    if (value == 0) value = 0.0;
    char text[kMaxFixedText];
    const std::size_t n = static_cast<std::size_t>(FixedText(text, value, decimals) - text);
    *p++ = ' ';
    if (n < 10) {
        std::memset(p, ' ', 10 - n);
        p += 10 - n;
    }
    std::memcpy(p, text, n);
    return p + n;
}

void ResultFile::EndRow() {
    char* p = row_ ? row_ : RowSpace();
    p[0] = '\r';
    p[1] = '\n';
    used_ = static_cast<std::size_t>(p + 2 - buf_.get());
    row_ = nullptr;
}

void ResultFile::Flush() {
    const std::size_t n = used_;
    used_ = 0;  // after an error the buffered rows are lost, not written twice
    file_.Write(std::string_view(buf_.get(), n));
    file_.Flush();
}

void ResultFile::Close() {
    const std::size_t n = used_;
    used_ = 0;
    // Closed whether or not the rows went: the error is told after.
    const bool written = file_.TryWrite(std::string_view(buf_.get(), n));
    const int err = errno;
    file_.Close();
    if (!written) throw WriteError(name_, WriteStep::Write, err);
}

}  // namespace kravelo
