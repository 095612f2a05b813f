// Whether a file has changed since it was read: the one place that decides
// it, for every store that keeps what it read from a file (the table files'
// cache, the pictures, a sweep's drive cycles).
#pragma once

#include <optional>
#include <string>

namespace kravelo {

// What is known of a file when it is read. Two stamps that are equal say
// that the file was not changed in between: the same size, modification time
// and change time (both to the nanosecond) and file (inode and device). A
// file replaced by another of the same size and time still differs in its
// inode; one rewritten in place with its old size and modification time put
// back (as "cp -p", "touch -r" or "rsync -t" leave it) in its change time,
// which no one can set back.
struct FileStamp {
    long long size = -1;  // -1 in a stamp that no file gave
    long long mtimeSec = 0;
    long long mtimeNsec = 0;
    long long ctimeSec = 0;
    long long ctimeNsec = 0;
    unsigned long long inode = 0;
    unsigned long long device = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at a native path (links followed), or nothing when
// there is no such file or it cannot be looked at.
std::optional<FileStamp> StampOfFile(const std::string& nativePath);

// The same, but nothing also when it is no regular file (a folder, a pipe or
// a device).
std::optional<FileStamp> StampOfRegularFile(const std::string& nativePath);

// The stamp of an open file descriptor, or nothing when it cannot be had.
std::optional<FileStamp> StampOfOpenFile(int fd);

}  // namespace kravelo
