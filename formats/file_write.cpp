#include "formats/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kravelo {

namespace {

const std::string& NameOr(const std::string& shown, const std::string& path) {
    return shown.empty() ? path : shown;
}

}  // namespace

std::string WriteProblem(WriteStep step, int err) {
    if (err == EISDIR) return "det är en mapp";
    return step == WriteStep::Create ? "filen kan inte skapas" : "kan inte skriva till filen";
}

IoError WriteError(const std::string& shown, WriteStep step, int err) {
    return IoError(shown, WriteProblem(step, err));
}

// ------------------------------------------------------------- whole file

void WriteWholeFile(const std::string& path, std::string_view bytes, const std::string& shown) {
    FileWriter file(path, shown);
    file.Write(bytes);
    file.Close();
}

// ----------------------------------------------------------------- atomic

namespace {

// The file a name stands for once its symbolic links are followed: the link
// itself stays as it is and the file it points to is replaced. A link that
// goes round in circles throws.
std::string FollowLinks(const std::string& path, const std::string& shown) {
    std::filesystem::path p(path);
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p.string();
        if (hops == 40) throw WriteError(shown, WriteStep::Create, ELOOP);
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(p, ec);
        if (ec) throw WriteError(shown, WriteStep::Create, ec.value());
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
}

// Throws unless `path` (no link) is missing or an ordinary file that may be
// written: a device, a FIFO or a socket would be replaced by a plain file, a
// file that no one may write would be replaced all the same. The mode bits
// decide, not access(): the superuser may write anything.
void CheckReplaceable(const std::string& path, const std::string& shown) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;  // a new file, or told at creation
    if (S_ISDIR(st.st_mode)) throw WriteError(shown, WriteStep::Create, EISDIR);
    if (!S_ISREG(st.st_mode)) throw IoError(shown, "det är ingen vanlig fil");
    if ((st.st_mode & 0222) == 0) throw IoError(shown, "filen är skrivskyddad");
}

// Why no temporary could be made in `folder` (named as `shownFolder`).
IoError TemporaryError(const std::string& folder, std::string shownFolder, const std::string& shown,
                       int err) {
    if (shownFolder.empty()) shownFolder = ".";
    const std::string base =
        WriteProblem(WriteStep::Create, err) + ", mappen \"" + DisplayBytes(shownFolder) + "\"";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder.empty() ? "." : folder, ec))
        return IoError(shown, base + " finns inte");
    switch (err) {
        case ENOENT:
        case EACCES:
        case EPERM:
        case EROFS:
            return IoError(shown, base + " är inte skrivbar");
        case ENOSPC:
        case EDQUOT:
            return IoError(shown, base + " har inget utrymme kvar");
        default:
            return WriteError(shown, WriteStep::Create, err);
    }
}

}  // namespace

void AtomicFile::Create(const std::string& path, const std::string& shown) {
    Discard();
    shown_ = NameOr(shown, path);
    path_ = FollowLinks(path, shown_);
    // A name that cannot be replaced would only be found at the rename, after
    // all the work.
    CheckReplaceable(path_, shown_);  // a folder's name too ("det är en mapp")
    const std::filesystem::path p(path_);
    if (!p.has_filename()) throw WriteError(shown_, WriteStep::Create, ENOENT);
    const std::string name = (p.parent_path() / ("." + p.filename().string() + ".XXXXXX")).string();
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    fd_ = ::mkstemp(buf.data());
    if (fd_ < 0) {
        const int err = errno;
        // The folder as the user named it when that is plain, else as it is.
        const std::string folder = p.parent_path().string();
        const std::filesystem::path named(shown_);
        throw TemporaryError(folder,
                             path_ == path && named.filename() == p.filename()
                                 ? named.parent_path().string()
                                 : folder,
                             shown_, err);
    }
    temp_.assign(buf.data());
    // As an ordinary file would be made: the user's umask decides.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

void AtomicFile::Commit(std::string_view bytes) {
    if (fd_ < 0) throw WriteError(shown_, WriteStep::Write, EBADF);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            Discard();
            throw WriteError(shown_, WriteStep::Write, err);
        }
        done += static_cast<std::size_t>(n);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        Discard();
        throw WriteError(shown_, WriteStep::Write, err);
    }
    // What became of the name while the file was written.
    try {
        CheckReplaceable(path_, shown_);
    } catch (const IoError&) {
        Discard();
        throw;
    }
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        Discard();
        throw WriteError(shown_, WriteStep::Create, err);
    }
    temp_.clear();
}

void AtomicFile::Discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const std::string& shown) {
    AtomicFile file;
    file.Create(path, shown);
    file.Commit(bytes);
}

// -------------------------------------------------------------- streaming

FileWriter::FileWriter(const std::string& path, const std::string& shown)
    : shown_(NameOr(shown, path)) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) throw WriteError(shown_, WriteStep::Create, errno);
}

int FileWriter::descriptor() const {
    return file_ ? fileno(file_) : -1;
}

FileWriter::~FileWriter() {
    if (file_) std::fclose(file_);
}

bool FileWriter::TryWrite(std::string_view bytes) noexcept {
    if (bytes.empty()) return true;
    if (!file_) {
        errno = EBADF;
        return false;
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

void FileWriter::Write(std::string_view bytes) {
    if (!TryWrite(bytes)) throw WriteError(shown_, WriteStep::Write, errno);
}

void FileWriter::Flush() {
    if (file_ && std::fflush(file_) != 0) throw WriteError(shown_, WriteStep::Write, errno);
}

void FileWriter::Close() {
    std::FILE* f = file_;
    file_ = nullptr;
    if (f && std::fclose(f) != 0) throw WriteError(shown_, WriteStep::Write, errno);
}

}  // namespace kravelo
