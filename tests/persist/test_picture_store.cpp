// Pictures handed out again by the store of the headless mode and of the
// sweep's threads: a changed file is read again, with the same errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/errors.h"
#include "persist/picture_store.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;

TEST(PictureStore, AChangedFileIsReadAgain) {
    test::TempDir dir;
    const fs::path sample = test::SourceDir() / "sample";
    const std::string file = (dir.path() / "BILD.BMP").string();
    fs::copy_file(sample / "MOT1.BMP", file);
    PictureStore store;
    const Picture first = store.Load(file, true);
    EXPECT_EQ(first.Width, 40);
    EXPECT_EQ(store.Load(file, true).Pixels.data(), first.Pixels.data());  // the same pixels
    EXPECT_TRUE(store.Load(file, false).Transparent == false);             // another question

    // Another picture under the same name.
    fs::copy_file(sample / "MOT2.BMP", file, fs::copy_options::overwrite_existing);
    EXPECT_EQ(store.Load(file, true).Width, 60);
    // A file that is no picture any more, then none at all: the errors of
    // reading it, every time.
    test::WriteFileBytes(file, "ingen bild");
    EXPECT_THROW(store.Load(file, true), IoError);
    EXPECT_THROW(store.Load(file, true), IoError);
    fs::remove(file);
    EXPECT_THROW(store.Load(file, true), IoError);
}

}  // namespace
}  // namespace kravelo
