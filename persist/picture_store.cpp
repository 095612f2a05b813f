// BMP pictures: the efficiency map and the oncoming-car pictures.
#include "persist/picture_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "formats/bmp.h"
#include "formats/errors.h"
#include "formats/file_stamp.h"
#include "formats/numbers.h"
#include "formats/paths.h"

namespace kravelo {

namespace {

const char* const kCannotOpen = "filen finns inte eller kan inte öppnas";
const char* const kNotBmp = "filen är ingen läsbar BMP-bild";

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// The whole file, which must be a plain file (a pipe or a device could block
// or never end) of at most kBmpMaxFileBytes: no picture that can be decoded
// needs more.
std::string ReadPictureFile(const std::string& path, const Folder& folder) {
    // Opening without blocking: a FIFO would otherwise wait for a writer.
    Fd fd(::open(folder.Resolve(NativePath(path)).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw IoError(path, kCannotOpen);
    if (static_cast<uint64_t>(st.st_size) > kBmpMaxFileBytes) throw IoError(path, kNotBmp);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw IoError(path, kNotBmp);
        }
        // The size is checked again: the file may grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(got) > kBmpMaxFileBytes)
            throw IoError(path, kNotBmp);
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

}  // namespace

Picture LoadPicture(const std::string& path, bool transparent, const Folder& folder) {
    BmpImage img;
    if (!DecodeBmp(ReadPictureFile(path, folder), img)) throw IoError(path, kNotBmp);

    Picture p;
    p.Width = img.width;
    p.Height = img.height;
    p.Pixels = std::move(img.pixels);
    p.Transparent = transparent;
    if (transparent) {
        // The colour of the bottom-left pixel is left out wherever it occurs.
        p.TransparentColor = p.Pixels[static_cast<std::size_t>(p.Height - 1) * p.Width] & 0xFFFFFFu;
        for (uint32_t& v : p.Pixels)
            if ((v & 0xFFFFFFu) == p.TransparentColor) v = p.TransparentColor;
    }
    return p;
}

Picture LoadPictureFor(const Model& m, const std::string& path, bool transparent) {
    return m.svc.Pictures ? m.svc.Pictures(path, transparent)
                          : LoadPicture(path, transparent, m.svc.Dir);
}

Picture PictureStore::Load(const std::string& path, bool transparent) {
    const std::optional<FileStamp> now = StampOfRegularFile(folder_.Resolve(NativePath(path)));
    if (!now) return LoadPicture(path, transparent, folder_);  // tells what is wrong
    for (Entry& e : entries_)
        if (e.path == path && e.transparent == transparent) {
            if (e.identity != *now) {
                e.picture = LoadPicture(path, transparent, folder_);
                e.identity = *now;
            }
            return e.picture;
        }
    Entry e{path, transparent, *now, LoadPicture(path, transparent, folder_)};
    entries_.push_back(std::move(e));
    return entries_.back().picture;
}

}  // namespace kravelo
