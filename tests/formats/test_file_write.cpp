// Writing files: whole, atomically by a temporary and a rename, and piece by
// piece; and the one text of each failure, naming the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/errors.h"
#include "formats/file_write.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    // Returns the plain file names in folder, sorted so that lists compare equal whatever order
    // the folder gives them in.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the expected IoError text: the fixed prefix, the file name in double quotes, a colon and
// the problem.
std::string Message(const std::string& file, const std::string& problem) {
    return "Fel i filen \"" + file + "\": " + problem;
}

// Files larger than `bytes` cannot be written while it lives (EFBIG; the
// signal that would end the program is ignored).
class FileSizeLimit {
  public:
    // Keeps the old limit and SIGXFSZ handler, then ignores the signal so an oversized write fails
    // with EFBIG instead of ending the process. Only the soft limit is lowered to bytes.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts the limit back, then the handler, so later tests write without the limit.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldSignal_);
    }
    // Not copyable: a copy would restore the saved limit and handler a second time.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
};

using Writer = std::function<void(const std::string& path, const std::string& bytes,
                                  const std::string& shown)>;

// atomic marks the writer that goes through a temporary and a rename; the tests expect different
// results from it when a write fails.
struct WriterCase {
    const char* name;
    Writer write;
    bool atomic;
};

// Built once. Each writer takes the target path, the bytes, and the name to show in errors, where
// empty means the path is shown.
const std::vector<WriterCase>& Writers() {
    static const std::vector<WriterCase> writers = {
        {"Whole",
         [](const std::string& p, const std::string& b, const std::string& s) {
             WriteWholeFile(p, b, s);
         },
         false},
        {"Atomic",
         [](const std::string& p, const std::string& b, const std::string& s) {
             WriteFileAtomically(p, b, s);
         },
         true},
        {"Piecewise",
         [](const std::string& p, const std::string& b, const std::string& s) {
             // Writes the first half, flushes, writes the rest and closes, so the flush sits
             // between two writes; with empty bytes both halves are empty.
             FileWriter w(p, s);
             w.Write(b.substr(0, b.size() / 2));
             w.Flush();
             w.Write(b.substr(b.size() / 2));
             w.Close();
         },
         false},
    };
    return writers;
}

// ENOENT, EACCES and zero all give the general create text, while EISDIR gets its own; the write
// codes shown all give one text. WriteError keeps the file name as given, backslash and all.
TEST(WriteProblem, OneTextForEachFailure) {
    const struct {
        WriteStep step;
        int err;
        const char* text;
    } cases[] = {
        {WriteStep::Create, ENOENT, "filen kan inte skapas"},
        {WriteStep::Create, EACCES, "filen kan inte skapas"},
        {WriteStep::Create, EISDIR, "det är en mapp"},
        {WriteStep::Create, 0, "filen kan inte skapas"},
        {WriteStep::Write, ENOSPC, "kan inte skriva till filen"},
        {WriteStep::Write, EFBIG, "kan inte skriva till filen"},
        {WriteStep::Write, EIO, "kan inte skriva till filen"},
        {WriteStep::Write, 0, "kan inte skriva till filen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(WriteProblem(c.step, c.err), c.text);
        const IoError e = WriteError("a\\b.txt", c.step, c.err);
        EXPECT_EQ(e.file(), "a\\b.txt");
        EXPECT_EQ(std::string(e.what()), Message("a\\b.txt", c.text));
    }
}

TEST(FileWrite, EveryWriterWritesTheBytesExactlyAndReplacesALongerFile) {
    TempDir dir;
    // Line ends in every form, high bytes, NUL and 0x1A must all come back unchanged, so no writer
    // may translate text.
    std::string bytes = "line 1\r\nline 2\n\r\xE5\xE4\xF6";
    bytes += std::string("\0\x1A\xFF", 3);
    bytes += std::string(200000, 'x');  // more than a stdio buffer
    for (const WriterCase& w : Writers()) {
        SCOPED_TRACE(w.name);
        // The old file, at 300000 bytes, is longer than the new bytes, so a writer that does not
        // truncate would leave its tail behind.
        const std::string path = dir.write(std::string(w.name) + ".txt", std::string(300000, 'o'));
        w.write(path, bytes, "");
        EXPECT_EQ(ReadFileBytes(path), bytes);
        // An empty write must leave an empty file, not the previous contents.
        w.write(path, "", "");
        EXPECT_EQ(ReadFileBytes(path), "");
    }
    // Only the three targets remain: no temporary is left in the folder.
    EXPECT_EQ(Names(dir.path()),
              (std::vector<std::string>{"Atomic.txt", "Piecewise.txt", "Whole.txt"}));
}

struct FailureCase {
    const char* name;
    std::function<std::string(const TempDir&)> path;
    std::string shown;  // empty: the path
    const char* problem;
    // What the atomic writer adds about the folder of its temporary, for the
    // path's folder ("" nothing).
    std::function<std::string(const std::string& folder)> why = nullptr;
};

// Every failure is tried with every writer, each in a fresh folder.
TEST(FileWrite, AFailureNamesTheFile) {
    const auto missing = [](const std::string& folder) {
        return ", mappen \"" + folder + "\" finns inte";
    };
    const FailureCase cases[] = {
        {"NoSuchFolder", [](const TempDir& d) { return d.file("saknas/out.csv"); }, "",
         "filen kan inte skapas", missing},
        {"NoSuchFolderShownAsTheUserNamedIt",
         [](const TempDir& d) { return d.file("saknas/out.csv"); }, "saknas\\out.csv",
         "filen kan inte skapas", missing},
        {"AFolder", [](const TempDir& d) { return d.path().string(); }, "", "det är en mapp"},
        {"AFolderWithASlash", [](const TempDir& d) { return d.path().string() + "/"; }, "",
         "det är en mapp"},
    };
    for (const FailureCase& c : cases) {
        for (const WriterCase& w : Writers()) {
            SCOPED_TRACE(std::string(c.name) + " " + w.name);
            TempDir dir;
            const std::string path = c.path(dir);
            const std::string shown = c.shown.empty() ? path : c.shown;
            try {
                w.write(path, "abc\r\n", c.shown);
                ADD_FAILURE() << "no error";
            } catch (const IoError& e) {
                EXPECT_EQ(e.file(), shown);
                // Even in the shown-name case, the expected folder text is the real path's parent,
                // given in full.
                const std::string why =
                    w.atomic && c.why ? c.why(fs::path(path).parent_path().string()) : "";
                EXPECT_EQ(std::string(e.what()), Message(shown, c.problem) + why);
            }
            // Whatever failed, the fresh folder must stay empty, with no partial file and no
            // temporary.
            EXPECT_TRUE(Names(dir.path()).empty());
        }
    }
}

TEST(FileWrite, AFullDeviceIsAWriteError) {
    // /dev/full opens but fails every write, so the write step, not creation, must report the
    // error.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const WriterCase& w : Writers()) {
        // A device is never replaced by a rename.
        if (w.atomic) continue;
        SCOPED_TRACE(w.name);
        try {
            w.write("/dev/full", std::string(100, 'x'), "");
            ADD_FAILURE() << "no error";
        } catch (const IoError& e) {
            EXPECT_EQ(std::string(e.what()), Message("/dev/full", "kan inte skriva till filen"));
        }
    }
}

TEST(FileWrite, AWriteThatFailsHalfWay) {
    TempDir dir;
    const std::string old = "old\r\n";
    // One MiB against a 64 KiB file size limit makes the write fail part way through.
    const std::string bytes(1 << 20, 'n');
    for (const WriterCase& w : Writers()) {
        SCOPED_TRACE(w.name);
        const std::string path = dir.write(std::string(w.name) + ".txt", old);
        {
            // The limit is lifted at the end of this block, before the file is read back.
            FileSizeLimit limit(64 * 1024);
            try {
                w.write(path, bytes, "");
                ADD_FAILURE() << "no error";
            } catch (const IoError& e) {
                EXPECT_EQ(std::string(e.what()), Message(path, "kan inte skriva till filen"));
            }
        }
        // Only the atomic writer keeps the old file; none leaves a temporary.
        if (w.atomic)
            EXPECT_EQ(ReadFileBytes(path), old);
        else
            EXPECT_NE(ReadFileBytes(path), old);
    }
    EXPECT_EQ(Names(dir.path()),
              (std::vector<std::string>{"Atomic.txt", "Piecewise.txt", "Whole.txt"}));
}

// While the AtomicFile is open, its temporary sits in the same folder, named "." plus the file
// name plus "." and six more characters, 15 in all. It sorts before out.csv because '.' is below
// 'o', and the old file stays as it was until Commit.
TEST(AtomicFile, TheTemporaryIsBesideTheFileUntilCommitted) {
    TempDir dir;
    const std::string path = dir.write("out.csv", "old");
    AtomicFile file;
    file.Create(path);
    const std::vector<std::string> during = Names(dir.path());
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0].substr(0, 9), ".out.csv.");
    EXPECT_EQ(during[0].size(), 15u);
    EXPECT_EQ(during[1], "out.csv");
    EXPECT_EQ(ReadFileBytes(path), "old");
    // Commit puts the bytes under the name and takes the temporary away.
    file.Commit("new");
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"});
}

// Destroying an uncommitted AtomicFile and calling Discard both remove the temporary and leave the
// old file untouched.
TEST(AtomicFile, WhatIsNotCommittedLeavesNothing) {
    TempDir dir;
    const std::string path = dir.write("out.csv", "old");
    {
        AtomicFile file;
        file.Create(path);
    }
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"});
    AtomicFile file;
    file.Create(path);
    file.Discard();
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"});
    // Discarded, nothing is committed.
    EXPECT_THROW(file.Commit("new"), IoError);
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"});
}

// Commit with 100000 bytes against a 4096-byte limit fails in the write, and the temporary is
// already gone before the object is destroyed.
TEST(AtomicFile, ACommitThatFailsTakesTheTemporaryAwayAtOnce) {
    TempDir dir;
    const std::string path = dir.write("out.csv", "old");
    AtomicFile file;
    file.Create(path);
    {
        FileSizeLimit limit(4096);
        EXPECT_THROW(file.Commit(std::string(100000, 'n')), IoError);
    }
    // While the object lives on.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"});
    EXPECT_EQ(ReadFileBytes(path), "old");
}

TEST(AtomicFile, ARenameThatFailsLeavesNoTemporary) {
    TempDir dir;
    const std::string path = dir.file("out.csv");
    AtomicFile file;
    // The second argument is the name shown in errors, so the message below says out.csv instead
    // of the full path.
    file.Create(path, "out.csv");
    // The name becomes a folder that is not empty before the commit.
    fs::create_directory(path);
    dir.write("out.csv/inside", "x");
    try {
        file.Commit("new");
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        // Renaming onto a non-empty folder fails, and that failure is reported with the folder
        // text.
        EXPECT_EQ(std::string(e.what()), Message("out.csv", "det är en mapp"));
    }
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"});
    EXPECT_EQ(ReadFileBytes(dir.file("out.csv/inside")), "x");
}

// Only an ordinary file is replaced: what the name is stays as it was, with
// no temporary beside it, and the message says why.
TEST(AtomicFile, ANameThatIsNoOrdinaryWritableFileIsRefused) {
    // make builds the thing under the name and reports whether it could; a case that cannot be set
    // up, such as a device node without the privilege, is skipped.
    const struct {
        const char* name;
        std::function<bool(const std::string& path)> make;  // false: cannot here
        const char* problem;
    } cases[] = {
        {"Fifo", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
         "det är ingen vanlig fil"},
        {"Device",
         [](const std::string& p) {
             return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         },
         "det är ingen vanlig fil"},
        {"ReadOnly",
         [](const std::string& p) {
             test::WriteFileBytes(p, "old");
             return ::chmod(p.c_str(), 0444) == 0;
         },
         "filen är skrivskyddad"},
        {"LinkToAFifo",
         [](const std::string& p) {
             return ::mkfifo((p + ".fifo").c_str(), 0600) == 0 &&
                    ::symlink((p + ".fifo").c_str(), p.c_str()) == 0;
         },
         "det är ingen vanlig fil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("out.csv");
        if (!c.make(path)) continue;  // no device nodes without the right
        // lstat looks at the name itself, so in the link case it is the link, not the fifo, that
        // must keep its mode and inode.
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        const std::vector<std::string> names = Names(dir.path());
        try {
            WriteFileAtomically(path, "new", "out.csv");
            ADD_FAILURE() << "no error";
        } catch (const IoError& e) {
            EXPECT_EQ(std::string(e.what()), Message("out.csv", c.problem));
        }
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(Names(dir.path()), names);
    }
}

// Writes through links go to the final target, and each link stays a link; a dangling link gets
// its missing target made. Both files end up in real.
TEST(AtomicFile, ALinkIsFollowedAndStays) {
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    const std::string target = dir.write("real/out.csv", "old");
    fs::create_symlink("real/out.csv", dir.path() / "link.csv");
    // A link to a link, and a link to a file yet to be made.
    fs::create_symlink("link.csv", dir.path() / "link2.csv");
    fs::create_symlink("real/new.csv", dir.path() / "dangling.csv");
    WriteFileAtomically(dir.file("link2.csv"), "new");
    WriteFileAtomically(dir.file("dangling.csv"), "made");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.csv"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link2.csv"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling.csv"));
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_EQ(ReadFileBytes(dir.file("real/new.csv")), "made");
    EXPECT_EQ(Names(dir.path() / "real"), (std::vector<std::string>{"new.csv", "out.csv"}));
}

// Here the folder named in the message is "saknas", just as it appears in the shown name.
TEST(AtomicFile, ATemporaryThatCannotBeMadeSaysWhy) {
    TempDir dir;
    try {
        WriteFileAtomically(dir.file("saknas/out.csv"), "x", "saknas/out.csv");
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()),
                  Message("saknas/out.csv", "filen kan inte skapas, mappen \"saknas\" finns inte"));
    }
    // A folder no one may create files in, whoever runs this.
    if (!fs::is_directory("/proc")) return;
    // Without a shown name, the message uses the full path and its folder "/proc".
    try {
        WriteFileAtomically("/proc/out.csv", "x");
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(
            std::string(e.what()),
            Message("/proc/out.csv", "filen kan inte skapas, mappen \"/proc\" är inte skrivbar"));
    }
}

// Only the bits masked by 07777 are compared: the atomic file must get the same permission bits as
// a plain write under the same umask.
TEST(AtomicFile, ANewFileHasTheModeOfAnOrdinaryOne) {
    TempDir dir;
    WriteWholeFile(dir.file("plain"), "x");
    WriteFileAtomically(dir.file("atomic"), "x");
    struct stat plain {
    }, atomic{};
    ASSERT_EQ(stat(dir.file("plain").c_str(), &plain), 0);
    ASSERT_EQ(stat(dir.file("atomic").c_str(), &atomic), 0);
    EXPECT_EQ(atomic.st_mode & 07777, plain.st_mode & 07777);
}

// A FileWriter creates the file in its constructor and shows the path when no name is given;
// TryWrite returns false where Write throws. After Close, writes fail, while Flush and a second
// Close do not throw and leave the file as it was.
TEST(FileWriter, PiecesArriveInOrderAndFlushPutsThemInTheFile) {
    TempDir dir;
    const std::string path = dir.file("trace.csv");
    FileWriter w(path);
    EXPECT_TRUE(w.open());
    EXPECT_EQ(w.shown(), path);
    EXPECT_EQ(ReadFileBytes(path), "");  // created at once
    w.Write("a,b\r\n");
    EXPECT_TRUE(w.TryWrite("1,2\r\n"));
    w.Write("");
    w.Flush();
    EXPECT_EQ(ReadFileBytes(path), "a,b\r\n1,2\r\n");
    w.Write("3,4\r\n");
    w.Close();
    EXPECT_FALSE(w.open());
    EXPECT_EQ(ReadFileBytes(path), "a,b\r\n1,2\r\n3,4\r\n");
    // Closed, it takes nothing more, and says so.
    EXPECT_FALSE(w.TryWrite("5"));
    try {
        w.Write("5");
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), Message(path, "kan inte skriva till filen"));
    }
    w.Flush();
    w.Close();
    EXPECT_EQ(ReadFileBytes(path), "a,b\r\n1,2\r\n3,4\r\n");
}

// Leaving the scope without Close still writes the buffered row.
TEST(FileWriter, GoingAwayWritesWhatIsBuffered) {
    TempDir dir;
    const std::string path = dir.file("rows.txt");
    {
        FileWriter w(path, "rows");
        EXPECT_EQ(w.shown(), "rows");
        w.Write("row 1\r\n");
    }
    EXPECT_EQ(ReadFileBytes(path), "row 1\r\n");
}

}  // namespace
}  // namespace kravelo
