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

void AtomicFile::Create(const std::string& path, const std::string& shown) {
    Discard();
    path_ = path;
    shown_ = NameOr(shown, path);
    // A folder would only be found at the rename, after all the work.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw WriteError(shown_, WriteStep::Create, EISDIR);
    const std::filesystem::path p(path);
    if (!p.has_filename()) throw WriteError(shown_, WriteStep::Create, ENOENT);
    const std::string name = (p.parent_path() / ("." + p.filename().string() + ".XXXXXX")).string();
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    fd_ = ::mkstemp(buf.data());
    if (fd_ < 0) throw WriteError(shown_, WriteStep::Create, errno);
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
