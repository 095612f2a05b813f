// The main window in a start folder that is not the process's current
// folder: every name it opens, reads or writes is taken in the start folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <memory>

#include "persist/constants.h"
#include "qt/window_main.h"
#include "run/runcontrol.h"
#include "tests/qt/window_support.h"
#include "tests/support/e2e_support.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;

TEST(WindowFolder, TakesEveryNameInItsStartFolder) {
    auto app = test::MakeApplication();
    test::TempDir tmp;
    const fs::path dir = test::CopySample(tmp);
    test::SetLine(dir / "CONS.VAL", ConstantsLineOf("SaveFlags"), "1111");
    // The process stays where it is, in a folder without any of the files.
    const fs::path elsewhere = tmp.path() / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path old = fs::current_path();
    fs::current_path(elsewhere);
    {
        test::ScriptedDialogs dialogs;
        const std::optional<Folder> start = FindStartFolder(dir.string());
        ASSERT_TRUE(start);
        MainWindow w(&dialogs, *start);
        w.show();
        w.StartUp();
        EXPECT_EQ(w.model().cfg.StartFolder, fs::canonical(dir).string());
        EXPECT_FALSE(w.findChild<QLabel*>("Image1")->pixmap().isNull());  // START.BMP
        EXPECT_GT(w.model().disp.MapPicture.Width, 0);
        w.findChild<QPushButton*>("Button1")->click();
        for (int i = 0; i < 50; ++i) w.Frame();
        // A relative name from the snapshot dialog.
        dialogs.answers.push_back("prov.snp");
        w.findChild<QAction*>("MSaveAs2")->trigger();
        EXPECT_TRUE(dialogs.messages.empty())
            << (dialogs.messages.empty() ? "" : dialogs.messages.front().second);
    }
    fs::current_path(old);
    EXPECT_TRUE(fs::exists(dir / "RESULTATP.TXT"));
    EXPECT_TRUE(fs::exists(dir / "prov.snp"));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

}  // namespace
}  // namespace kravelo
