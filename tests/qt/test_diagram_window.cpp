// The "Diagram" menu as a user meets it, on the offscreen platform: the
// diagrams follow the run and close with Escape or their button, the report
// goes into a new folder or, asked first, into one that holds files, and
// Qt's own dialogs speak Swedish.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLineSeries>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>

#include "qt/diagram_window.h"
#include "qt/translations.h"
#include "qt/window_main.h"
#include "tests/qt/sample_window.h"
#include "tests/qt/window_support.h"
#include "tests/support/e2e_support.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;

class DiagramTest : public test::SampleWindowTest {
  protected:
    // The points of the speed line in the tab in view (the speed plot).
    static qsizetype SpeedPoints(DiagramWindow* d) {
        auto* view = qobject_cast<QChartView*>(d->tabs()->widget(0));
        if (!view) return -1;
        for (QAbstractSeries* s : view->chart()->series())
            if (s->name() == QString::fromUtf8("Hastighet"))
                return qobject_cast<QLineSeries*>(s)->count();
        return -1;
    }
};

TEST_F(DiagramTest, FollowsTheRunAndClosesWithEscapeOrItsButton) {
    Start();
    Frames(20);
    w_->ShowDiagrams();
    QPointer<DiagramWindow> d = w_->diagrams();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    // No larger than the main window, and the user may change its size.
    EXPECT_LE(d->width(), w_->width());
    EXPECT_LE(d->height(), w_->height());
    EXPECT_GT(d->maximumWidth(), d->width());
    EXPECT_LT(d->minimumWidth(), d->width());
    // Drawn anew about once a second while the run goes on.
    EXPECT_TRUE(d->timer()->isActive());
    EXPECT_EQ(d->timer()->interval(), DiagramWindow::kRefreshMs);
    const qsizetype early = SpeedPoints(d);
    const int drawn = d->drawn();
    Frames(40);
    d->Refresh();  // what the timer does
    EXPECT_EQ(d->drawn(), drawn + 1);
    EXPECT_GT(SpeedPoints(d), early);
    d->Refresh();  // nothing new: nothing drawn
    EXPECT_EQ(d->drawn(), drawn + 1);
    // Stopp/Start shows at once, without the timer.
    w_->RunMenu(MenuCommand::PauseOrResume);
    EXPECT_EQ(d->drawn(), drawn + 2);
    w_->RunMenu(MenuCommand::PauseOrResume);
    EXPECT_EQ(d->drawn(), drawn + 3);
    // The same window again from the menu, not a second one.
    w_->ShowDiagrams();
    EXPECT_EQ(w_->diagrams(), d.data());

    // Escape, from the plot that has the focus.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(d->tabs()->currentWidget(), &escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());  // closed and deleted

    // Its button.
    w_->ShowDiagrams();
    d = w_->diagrams();
    ASSERT_NE(d, nullptr);
    auto* buttons = d->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->buttons().size(), 1);
    buttons->buttons().front()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());
}

// After a snapshot is loaded the diagrams show the drive from the load on.
TEST_F(DiagramTest, ALoadedSnapshotStartsTheDiagramsAnew) {
    Start();
    Frames(30);
    dialogs_.answers.push_back(tmp_.file("a.snap"));
    w_->RunMenu(MenuCommand::SaveSnapshot);
    Frames(60);
    w_->ShowDiagrams();
    DiagramWindow* d = w_->diagrams();
    const qsizetype before = SpeedPoints(d);
    dialogs_.answers.push_back(tmp_.file("a.snap"));
    w_->RunMenu(MenuCommand::LoadSnapshot);
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].second;
    Frames(10);
    d->Refresh();
    EXPECT_LT(SpeedPoints(d), before);
    EXPECT_LE(SpeedPoints(d), 2 * 10);
}

TEST_F(DiagramTest, TheReportAsksBeforeItReplacesFilesInAFolder) {
    Start();
    Frames(20);
    const std::string folder = tmp_.file("full");
    fs::create_directories(folder);
    test::WriteFileBytes(folder + "/summary.csv", "old");
    struct Case {
        bool yes;
        bool replaced;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yes);
        dialogs_.questions.clear();
        dialogs_.messages.clear();
        dialogs_.yes = c.yes;
        dialogs_.answers.push_back(folder);
        w_->SaveReport();
        ASSERT_EQ(dialogs_.questions.size(), 1u);
        EXPECT_NE(dialogs_.questions[0].find(folder), std::string::npos);
        EXPECT_EQ(test::ReadFileBytes(folder + "/summary.csv") != "old", c.replaced);
        // Where it was written is told; nothing when nothing was.
        EXPECT_EQ(dialogs_.messages.size(), c.replaced ? 1u : 0u);
    }
}

// Qt's folder dialog takes the name of a folder that is not there yet.
TEST(ReportFolderDialog, TakesANewFolderAndAnExistingOne) {
    auto app = test::MakeApplication();
    test::TempDir tmp;
    fs::create_directories(tmp.file("old"));
    for (const char* name : {"ny mapp", "old"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<Dialogs> dialogs = MakeQtDialogs(nullptr, Folder{tmp.path().string()});
        bool typed = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (!field) return dialog->reject();
            field->setText(QString::fromUtf8(name));
            typed = true;
            static_cast<QDialog*>(dialog)->accept();  // the accept the dialog's button calls
            // A dialog that refused the name stays open: close it.
            QTimer::singleShot(0, [dialog = QPointer<QFileDialog>(dialog)] {
                if (dialog) dialog->reject();
            });
        });
        FileDialogRequest request;
        request.title = "Spara rapport";
        request.chooseFolder = true;
        const std::optional<std::string> chosen = dialogs->AskFile(request);
        ASSERT_TRUE(typed);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(fs::path(*chosen), tmp.path() / name);
    }
}

// Qt's own buttons in Swedish.
TEST(QtTranslations, DialogButtonsAreSwedish) {
    auto app = test::MakeApplication();
    ASSERT_TRUE(InstallSwedishQtTranslations(*QCoreApplication::instance()))
        << "Qt's Swedish translations are missing (Debian: qt6-translations-l10n)";
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("Avbryt"));
    EXPECT_EQ(box.button(QDialogButtonBox::Close)->text(), QString::fromUtf8("Stäng"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"),
              QString::fromUtf8("Spara som"));
}

}  // namespace
}  // namespace kravelo
