// The model's own files (the constants file and the snapshot) when they
// cannot be written: an IoError naming the file as it is opened, with the
// text every writer of the program gives, and no file left where none was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "formats/errors.h"
#include "persist/constants.h"
#include "persist/snapshot.h"
#include "sim/defaults.h"
#include "sim/state.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

using test::TempDir;

struct SavedFile {
    const char* name;
    void (*write)(Model&);
};

struct Failure {
    const char* name;
    // The name in the settings' form and the name the message gives.
    std::function<std::string(const TempDir&)> setting;
    std::function<std::string(const TempDir&)> shown;
    const char* problem;
};

TEST(SavedFiles, AFailureNamesTheFileWithTheProgramsText) {
    const SavedFile files[] = {{"Constants", &WriteConstants}, {"Snapshot", &WriteSnapshot}};
    const std::vector<Failure> failures = {
        {"NoSuchFolder", [](const TempDir& d) { return d.file("saknas") + "\\UT.VAL"; },
         [](const TempDir& d) { return d.file("saknas") + "/UT.VAL"; }, "filen kan inte skapas"},
        {"AFolder", [](const TempDir& d) { return d.path().string(); },
         [](const TempDir& d) { return d.path().string(); }, "det är en mapp"},
        {"AFullDevice", [](const TempDir&) { return std::string("/dev/full"); },
         [](const TempDir&) { return std::string("/dev/full"); }, "kan inte skriva till filen"},
    };
    for (const SavedFile& f : files) {
        for (const Failure& c : failures) {
            SCOPED_TRACE(std::string(f.name) + " " + c.name);
            if (std::string(c.name) == "AFullDevice" && !std::filesystem::exists("/dev/full"))
                continue;
            TempDir dir;
            Model m;
            InitDefaults(m);
            m.cfg.SaveFileName = c.setting(dir);
            const std::string shown = c.shown(dir);
            try {
                f.write(m);
                ADD_FAILURE() << "no error";
            } catch (const IoError& e) {
                EXPECT_EQ(e.file(), shown);
                EXPECT_EQ(std::string(e.what()), "Fel i filen \"" + shown + "\": " + c.problem);
            }
            EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
        }
    }
}

}  // namespace
}  // namespace kravelo
