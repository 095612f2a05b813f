// The file stamp: a file left alone keeps its stamp, and every kind of
// change that a store must notice gives a different one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "formats/file_stamp.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Sets a file's modification time to the second and nanosecond.
void SetMtime(const std::string& path, long long sec, long nsec) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(sec), nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

struct ChangeCase {
    const char* what;
    std::function<void(const TempDir&, const std::string&)> change;
    bool changed;
};

// The file "f" starts as "abcd" with its modification time at 1000 s and
// 500 ns.
TEST(FileStamp, TellsAChangedFileFromOneLeftAlone) {
    const ChangeCase cases[] = {
        {"left alone", [](const TempDir&, const std::string&) {}, false},
        {"read", [](const TempDir&, const std::string& f) { test::ReadFileBytes(f); }, false},
        {"longer, same time",
         [](const TempDir&, const std::string& f) {
             test::WriteFileBytes(f, "abcde");
             SetMtime(f, 1000, 500);
         },
         true},
        {"a nanosecond later", [](const TempDir&, const std::string& f) { SetMtime(f, 1000, 501); },
         true},
        {"a second later", [](const TempDir&, const std::string& f) { SetMtime(f, 1001, 500); },
         true},
        {"rewritten in place, the same size and time put back",
         [](const TempDir&, const std::string& f) {
             // The change time moves on with the clock, whose ticks may be
             // coarse: the rewrite waits until it has moved.
             const auto before = StampOfFile(f);
             do {
                 test::WriteFileBytes(f, "wxyz");
                 SetMtime(f, 1000, 500);
             } while (StampOfFile(f)->ctimeSec == before->ctimeSec &&
                      StampOfFile(f)->ctimeNsec == before->ctimeNsec);
         },
         true},
        {"replaced by another file of the same size and time",
         [](const TempDir& d, const std::string& f) {
             const std::string other = d.write("g", "abcd");
             SetMtime(other, 1000, 500);
             fs::rename(other, f);
         },
         true},
    };
    for (const ChangeCase& c : cases) {
        TempDir dir;
        const std::string f = dir.write("f", "abcd");
        SetMtime(f, 1000, 500);
        // Another file keeps the first one's inode from being used again.
        const std::string keep = dir.file("keep");
        ASSERT_EQ(::link(f.c_str(), keep.c_str()), 0);
        const auto before = StampOfFile(f);
        ASSERT_TRUE(before) << c.what;
        EXPECT_EQ(before->size, 4) << c.what;
        EXPECT_EQ(before->mtimeSec, 1000) << c.what;
        EXPECT_EQ(before->mtimeNsec, 500) << c.what;
        c.change(dir, f);
        const auto after = StampOfFile(f);
        ASSERT_TRUE(after) << c.what;
        EXPECT_EQ(*after != *before, c.changed) << c.what;
    }
}

TEST(FileStamp, ThreeWaysOfLookingGiveTheSameStamp) {
    TempDir dir;
    const std::string f = dir.write("f", "some bytes");
    const auto byPath = StampOfFile(f), regular = StampOfRegularFile(f);
    ASSERT_TRUE(byPath);
    ASSERT_TRUE(regular);
    EXPECT_TRUE(*byPath == *regular);
    const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto open = StampOfOpenFile(fd);
    ::close(fd);
    ASSERT_TRUE(open);
    EXPECT_TRUE(*open == *byPath);
    EXPECT_NE(*byPath, FileStamp{});  // a stamp no file gave matches no file
}

TEST(FileStamp, NothingForWhatIsNoFileToRead) {
    TempDir dir;
    EXPECT_FALSE(StampOfFile(dir.file("missing")));
    EXPECT_FALSE(StampOfRegularFile(dir.file("missing")));
    EXPECT_FALSE(StampOfFile(dir.file("missing/below")));
    // A folder has a stamp, but is no regular file.
    EXPECT_TRUE(StampOfFile(dir.path().string()));
    EXPECT_FALSE(StampOfRegularFile(dir.path().string()));
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(StampOfRegularFile(fifo));
    EXPECT_FALSE(StampOfOpenFile(-1));
}

}  // namespace
}  // namespace kravelo
