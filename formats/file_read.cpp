#include "formats/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/errors.h"
#include "formats/paths.h"

namespace kravelo {

namespace {

const char* const kCannotOpen = "filen finns inte eller kan inte öppnas";

}  // namespace

FilePtr OpenRegularFile(const Folder& folder, const std::string& name, std::size_t maxBytes) {
    // Without blocking: a FIFO would otherwise wait for a writer.
    const int fd =
        ::open(folder.Resolve(NativePath(name)).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw IoError(name, kCannotOpen);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IoError(name, kCannotOpen);
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        throw IoError(name, "filen är för stor");
    }
    // Reads of a regular file do not block; the flag is taken off all the same.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        throw IoError(name, kCannotOpen);
    }
    return FilePtr(f);
}

std::string ReadRegularFile(const Folder& folder, const std::string& name, std::size_t maxBytes) {
    FilePtr f = OpenRegularFile(folder, name, maxBytes);
    std::string bytes;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
        // The file may have grown since it was opened.
        if (bytes.size() + n > maxBytes) throw IoError(name, "filen är för stor");
        bytes.append(buf, n);
    }
    if (std::ferror(f.get())) throw IoError(name, "filen kan inte läsas");
    return bytes;
}

}  // namespace kravelo
