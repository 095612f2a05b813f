/*
 * Builds a FileStamp from a stat call, either by path (links followed) or by open descriptor. Each
 * function gives nothing when the call fails.
 */
#include "formats/file_stamp.h"

#include <sys/stat.h>

namespace kravelo {
namespace {

// The nanosecond parts come from the POSIX st_mtim and st_ctim timespec fields.
FileStamp StampOf(const struct stat& st) {
    FileStamp s;
    s.size = static_cast<long long>(st.st_size);
    s.mtimeSec = static_cast<long long>(st.st_mtim.tv_sec);
    s.mtimeNsec = static_cast<long long>(st.st_mtim.tv_nsec);
    s.ctimeSec = static_cast<long long>(st.st_ctim.tv_sec);
    s.ctimeNsec = static_cast<long long>(st.st_ctim.tv_nsec);
    s.inode = static_cast<unsigned long long>(st.st_ino);
    s.device = static_cast<unsigned long long>(st.st_dev);
    return s;
}

}  // namespace

std::optional<FileStamp> StampOfFile(const std::string& nativePath) {
    struct stat st {};
    if (::stat(nativePath.c_str(), &st) != 0) return std::nullopt;
    return StampOf(st);
}

std::optional<FileStamp> StampOfRegularFile(const std::string& nativePath) {
    struct stat st {};
    // A folder, FIFO or device gives nothing here, even when stat succeeds.
    if (::stat(nativePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return StampOf(st);
}

std::optional<FileStamp> StampOfOpenFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return StampOf(st);
}

}  // namespace kravelo
