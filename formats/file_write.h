// Writing files: a whole file at once, a whole file that takes the place of
// the old one only when it is complete, and a file written piece by piece.
//
// Names are the operating system's: whoever holds a name in the settings'
// form passes it through NativePath first. Every failure is an IoError whose
// message names the file as `shown` gives it (the name written to when no
// other is given) and comes from WriteProblem.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "formats/errors.h"

namespace kravelo {

// What was being done when writing failed.
enum class WriteStep {
    Create,  // creating or replacing the file (or its temporary)
    Write,   // handing bytes to it, flushing or closing it
};

// The text of a failure to write a file, from what was being done and errno:
//   "det är en mapp"             the name is a folder's
//   "filen kan inte skapas"      the file cannot be created
//   "kan inte skriva till filen" the bytes did not all reach it
std::string WriteProblem(WriteStep step, int err);

// The IoError of such a failure, naming `shown`.
IoError WriteError(const std::string& shown, WriteStep step, int err);

// Creates or replaces `path` and writes `bytes` to it. Throws IoError naming
// `shown` (`path` when empty); a file that fails half-way may stay behind.
void WriteWholeFile(const std::string& path, std::string_view bytes, const std::string& shown = {});

// A file that takes the place of `path` only once it is complete: written
// under a temporary name in the same folder ("." + name + six characters),
// then renamed. Whatever fails, the old file is untouched and the temporary
// goes away; the new file gets the permissions an ordinary new file would.
// A symbolic link is followed: the file it points to is replaced, beside it,
// and the link stays. Only an ordinary file is replaced: a name that is a
// device, a FIFO or a socket is refused ("det är ingen vanlig fil"), and so
// is a file that no one may write ("filen är skrivskyddad"), by its mode
// bits whoever runs the program.
class AtomicFile {
  public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // Removes the temporary unless it was committed.
    ~AtomicFile() { Discard(); }

    // Creates the temporary beside `path` (beside the file a link points to);
    // throws IoError naming `shown` (`path` when empty): "det är en mapp"
    // when `path` is a folder, the refusals above, and when no temporary can
    // be made, why ("mappen \"…\" är inte skrivbar", "… finns inte").
    void Create(const std::string& path, const std::string& shown = {});
    // Writes `bytes` to the temporary and renames it to the path, checking
    // the path again first. Throws IoError; the temporary is gone either way.
    void Commit(std::string_view bytes);
    // Removes the temporary without touching the path.
    void Discard() noexcept;

  private:
    std::string path_, shown_, temp_;
    int fd_ = -1;
};

// Create, Commit.
void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const std::string& shown = {});

// A file written piece by piece through a stdio buffer: created when the
// writer is, closed by Close or, without any error told, when it goes away.
class FileWriter {
  public:
    // Creates or replaces `path`; throws IoError naming `shown` (`path` when
    // empty).
    explicit FileWriter(const std::string& path, const std::string& shown = {});
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    ~FileWriter();

    // Hands the bytes to the buffer; throws IoError when they do not all go.
    void Write(std::string_view bytes);
    // The same, with no error told: false when they did not all go.
    bool TryWrite(std::string_view bytes) noexcept;
    // Hands everything buffered to the operating system; throws IoError.
    void Flush();
    // Flushes and closes; throws IoError. The writer holds no file afterwards
    // and takes nothing more.
    void Close();

    bool open() const { return file_ != nullptr; }
    // The file descriptor of the open file, -1 when none.
    int descriptor() const;
    // The name that failures name.
    const std::string& shown() const { return shown_; }

  private:
    std::FILE* file_ = nullptr;
    std::string shown_;
};

}  // namespace kravelo
