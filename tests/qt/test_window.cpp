// The main window on the offscreen platform: menus, panels, text boxes, keys
// and the mouse reach the same functions as the headless script; dialogs are
// answered by a script of the test.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "formats/cp1252.h"
#include "qt/window_main.h"
#include "tests/qt/sample_window.h"
#include "tests/qt/window_support.h"
#include "tests/support/e2e_support.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;

using test::ScriptedDialogs;

// Fixture over the sample window and scripted dialogs of `SampleWindowTest`. Lookups by object
// name record a test failure and return null rather than stopping the test. Mouse and key events
// are sent straight to the target widget, without the platform's input queue.
class WindowTest : public test::SampleWindowTest {
  protected:
    // Returns the window's own model by reference, so checks read the live state after each event
    // rather than a copy.
    Model& m() { return w_->model(); }
    template <typename T>
    T* Find(const char* name) {
        // Searches the whole child tree of the window, so widgets nested in panels are found by
        // their object name alone.
        T* t = w_->findChild<T*>(name);
        if (!t) ADD_FAILURE() << "no widget " << name;
        return t;
    }
    QAction* Action(const char* name) {
        // Menu items are `QAction`s, not widgets, so they need their own lookup; the names are the
        // object names listed in the menu bar test.
        QAction* a = w_->findChild<QAction*>(name);
        if (!a) ADD_FAILURE() << "no menu item " << name;
        return a;
    }
    // A mouse press on a widget (a text box's text area takes it).
    void Click(QWidget* target) {
        // A `QPlainTextEdit` is a scroll area whose mouse handling lives on its viewport; an event
        // sent to the frame itself would not reach the text area.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) target = area->viewport();
        // On the press, both the changing button and the held buttons are `LeftButton`; on the
        // release below, no button is held any more, so the held set is `NoButton`.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5),
                          target->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // `sendEvent` delivers synchronously, so whatever the click triggers has happened by the
        // time `Click` returns.
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5),
                            target->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
    void Key(QWidget* target, int key, const QString& text,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
        // Only a press is sent, with no release; the character comes from `text`, and the keypad
        // case below depends on an empty `text` being passed through.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(target, &press);
    }
    // Splits on '\n', so text ending in a line break yields a final empty element; each line is
    // turned from UTF-8 back into cp1252 so it compares byte for byte with the model's strings.
    std::vector<std::string> LinesOf(const char* box) {
        std::vector<std::string> lines;
        for (const QString& l : Find<QPlainTextEdit>(box)->toPlainText().split('\n'))
            lines.push_back(Utf8ToCp1252(l.toStdString()));
        return lines;
    }
};

TEST_F(WindowTest, StartUpShowsTheTitlePictureAndButtonInTheirPlaces) {
    EXPECT_EQ(w_->windowTitle().toStdString(), w_->texts().Title);
    EXPECT_EQ(w_->windowTitle().left(19), "Kravelo Ver 2.1    ");
    auto* title = Find<QLabel>("Label1");
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->geometry(), QRect(56, 124, 685, 33));
    EXPECT_EQ(title->text(), "K r a v e l o");
    EXPECT_EQ(title->font().pixelSize(), 29);
    EXPECT_EQ(title->font().families().value(0), "Lucida Blackletter");
    auto* button = Find<QPushButton>("Button1");
    EXPECT_EQ(button->geometry(), QRect(672, 480, 97, 33));
    EXPECT_EQ(button->font().pixelSize(), 24);
    EXPECT_EQ(button->font().families().value(0), "Lucida Calligraphy");
    // Where the named faces are missing, the free ones stand in for them.
    const QStringList installed = QFontDatabase::families();
    if (!installed.contains("Lucida Blackletter") && installed.contains("Blankenburg_UNZ1A")) {
        EXPECT_EQ(QFontInfo(title->font()).family(), "Blankenburg_UNZ1A");
    }
    if (!installed.contains("Lucida Calligraphy") && installed.contains("Dancing Script")) {
        EXPECT_EQ(QFontInfo(button->font()).family(), "Dancing Script");
    }
    auto* keys = Find<QLineEdit>("Edit1");
    EXPECT_EQ(keys->geometry(), QRect(784, 0, 7, 21));
    EXPECT_EQ(keys->text(), "Edit1");
    EXPECT_TRUE(Find<QPlainTextEdit>("MemoPreword")->isHidden());  // no "preword.txt"

    // The start-up picture: enlarged, then back.
    auto* picture = Find<QLabel>("Image1");
    EXPECT_EQ(picture->geometry(), QRect(248, 176, 369, 281));
    // Each click toggles the picture between its small and its enlarged geometry.
    Click(picture);
    EXPECT_EQ(picture->geometry(), QRect(0, 0, 750, 580));
    Click(picture);
    EXPECT_EQ(picture->geometry(), QRect(248, 176, 369, 281));

    // Starting hides the start-up title, picture and button and sets the frame timer running.
    Start();
    EXPECT_TRUE(button->isHidden());
    EXPECT_TRUE(title->isHidden());
    EXPECT_TRUE(picture->isHidden());
    EXPECT_TRUE(w_->timer()->isActive());
    EXPECT_TRUE(Find<QLineEdit>("Edit8")->isVisible());
}

TEST_F(WindowTest, PrewordIsPlacedFilledAndClickedAway) {
    // The file is written as cp1252 bytes with CRLF line ends; the box is expected to show it as
    // UTF-8 with plain line breaks and no trailing empty line.
    test::WriteFileBytes((dir_ / "preword.txt").string(), "V\xe4lkommen\r\ntill Kravelo\r\n");
    // A new window is built after the file exists, since the preword is read during `StartUp`;
    // assigning to `w_` destroys the fixture's first window.
    w_ = std::make_unique<MainWindow>(&dialogs_);
    w_->show();
    w_->StartUp();
    auto* preword = Find<QPlainTextEdit>("MemoPreword");
    EXPECT_TRUE(preword->isVisible());
    EXPECT_EQ(preword->geometry(), QRect(1, 1, 780, 580));
    EXPECT_EQ(preword->toPlainText(), QString::fromUtf8("Välkommen\ntill Kravelo"));
    Click(preword);
    EXPECT_TRUE(preword->isHidden());
}

// Each menu becomes one line: the top title, then each item as "text [objectName]" or " -" for a
// separator; a top entry without a submenu shows only its own object name. An item with empty
// text, such as `MKonst4`, leaves a double space.
TEST_F(WindowTest, TheMenuBarFollowsTheTable) {
    QStringList seen;
    for (QAction* top : w_->menuBar()->actions()) {
        QString line = top->text() + ":";
        if (top->menu()) {
            for (QAction* a : top->menu()->actions()) {
                line += a->isSeparator() ? " -" : " " + a->text() + " [" + a->objectName() + "]";
            }
        } else {
            line += " [" + top->objectName() + "]";
        }
        seen << line;
    }
    const QStringList expected = {
        QString::fromUtf8("Konstanter: Använda filer [MKonst1] Bilkonstanter. [MKonst2] "
                          "Programkonstanter [MKonst3]  [MKonst4] Moder [MKonst5]"),
        "Bilmapp: [MBilmapp]",
        QString::fromUtf8("Hämta: Konstanter [MGetKonst] Konstanter och variabler [GetVar] "
                          "Musseldiagram [MGetMuss] -"),
        "Spara: Spara konstanter som [MSaveAs1] Spara konstanter och variabler som [MSaveAs2] - "
        "Skriv ut konstanter [Print1] Skriv ut konstanter och variabler [Print2]",
        "Stopp/Start: [St]",
        "Bruksanvisning: [Anvisn]",
        QString::fromUtf8("Ljud: Redigera [Redigera1] Ljud på [Ljudp1]"),
        QString::fromUtf8("Diagram: Visa diagram [ShowDiagrams] Spara rapport … [SaveReport]"),
    };
    // `QStringList` equality also compares order, so the menus and their items must appear in this
    // exact sequence.
    EXPECT_EQ(seen, expected);
}

// What each menu item does in the window, with the dialogs' answers.
struct MenuCase {
    // Object name of the `QAction` to trigger.
    const char* item;
    // Queued in order, one per dialog the item opens; `nullopt` answers as a cancelled dialog.
    std::vector<std::optional<std::string>> answers;  // names relative to the start folder
    // Runs after the trigger, against the window's model.
    std::function<void(Model&)> check;
};

// The cases run in order and build on each other: the first `MSaveAs1` writes `sparad.VAL`, which
// `MGetKonst` then loads; the second `St` restarts what the first paused; `MSaveAs2` writes
// `prov.snp`, which `GetVar` loads.
TEST_F(WindowTest, EveryMenuItem) {
    Start();
    Frames(5);
    auto visible = [this](const char* name) {
        QWidget* w = w_->findChild<QWidget*>(name);
        return w && w->isVisible();
    };
    const std::string pictureFile = (test::SourceDir() / "tests/data/draw/small4x3.bmp").string();
    const MenuCase cases[] = {
        {"MKonst1", {}, [&](Model&) { EXPECT_TRUE(visible("Memo1") && visible("Memo2")); }},
        {"MKonst2", {}, [&](Model&) { EXPECT_TRUE(visible("Memo4") && visible("Memo5")); }},
        {"MKonst3", {}, [&](Model&) { EXPECT_TRUE(visible("Memo6") && visible("Memo7")); }},
        {"MKonst5", {}, [&](Model&) { EXPECT_TRUE(visible("Memo10") && visible("Memo11")); }},
        {"MBilmapp",
         {},
         [&](Model& m) {
             EXPECT_TRUE(visible("Memo3") && visible("Edit3"));
             EXPECT_EQ(w_->findChild<QLineEdit*>("Edit3")->text().toStdString(), m.cfg.CarFolder);
         }},
        {"Print1", {}, [&](Model&) { EXPECT_TRUE(visible("Memo12")); }},
        {"Anvisn",
         {},
         [&](Model&) {
             EXPECT_TRUE(visible("Memo14"));
             EXPECT_EQ(LinesOf("Memo14").size(), 119u);
         }},
        {"Ljudp1",
         {},
         [&](Model&) {
             EXPECT_TRUE(w_->texts().SoundOn);
             EXPECT_EQ(Action("Ljudp1")->text(), "Tyst");
         }},
        {"St", {}, [&](Model&) { EXPECT_FALSE(w_->timer()->isActive()); }},
        {"St", {}, [&](Model&) { EXPECT_TRUE(w_->timer()->isActive()); }},
        {"MSaveAs1",
         {"sparad.VAL"},
         [&](Model&) {
             EXPECT_EQ(test::Lines(test::ReadFileBytes((dir_ / "sparad.VAL").string())).size(),
                       58u);
         }},
        {"MSaveAs1",
         {std::nullopt},
         [&](Model& m) { EXPECT_EQ(m.cfg.SaveFileName, "sparad.VAL"); }},
        {"MGetKonst",
         {"sparad.VAL"},
         [&](Model& m) { EXPECT_EQ(m.cfg.ConstantsFileName, m.cfg.StartFolder + "\\sparad.VAL"); }},
        {"MGetKonst",
         {std::nullopt},
         [&](Model& m) {
             EXPECT_EQ(m.cfg.ConstantsFileName, m.cfg.StartFolder + "\\sparad.VAL");
             // The dialog offered the name chosen last.
             EXPECT_EQ(dialogs_.asked.back().initialName, "sparad.VAL");
             EXPECT_EQ(dialogs_.asked.back().title, "Hämta konstanter");
         }},
        {"MSaveAs2",
         {"prov.snp"},
         [&](Model&) {
             EXPECT_TRUE(fs::exists(dir_ / "prov.snp"));
             EXPECT_TRUE(w_->timer()->isActive());
         }},
        {"GetVar",
         {"prov.snp"},
         [&](Model& m) {
             EXPECT_EQ(m.cfg.SaveFileName, "prov.snp");
             EXPECT_TRUE(w_->timer()->isActive());
         }},
        {"GetVar", {std::nullopt}, [&](Model&) { EXPECT_TRUE(w_->timer()->isActive()); }},
        {"MGetMuss",
         {pictureFile},
         [&](Model& m) {
             EXPECT_EQ(m.cfg.Mussfil, pictureFile);
             EXPECT_EQ(dialogs_.asked.back().title, "Hämta musseldiagram");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Answers go in before the trigger because the dialog is opened and answered inside
        // `trigger()`.
        for (const auto& a : c.answers) dialogs_.answers.push_back(a);
        const std::size_t asked = dialogs_.asked.size();
        Action(c.item)->trigger();
        // Checks that each item asked exactly as many dialogs as it was given answers, so no
        // answer is left over for the next case.
        EXPECT_EQ(dialogs_.asked.size() - asked, c.answers.size());
        c.check(m());
        // The streamed text is evaluated only when the expectation fails, that is, when `messages`
        // is not empty, so `front()` is only called on a non-empty list.
        EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.front().second;
    }
    // The items without an action change nothing the window shows.
    const std::string title = w_->texts().Title;
    const bool running = w_->timer()->isActive();
    for (const char* item : {"MKonst4", "Print2", "Redigera1"}) Action(item)->trigger();
    EXPECT_EQ(w_->texts().Title, title);
    EXPECT_EQ(w_->timer()->isActive(), running);
    // The eight dialogs are the eight answers of the cases above, one each for the two `MSaveAs1`,
    // two `MGetKonst`, `MSaveAs2`, two `GetVar` and `MGetMuss`; the three items without an action
    // asked none.
    EXPECT_TRUE(dialogs_.asked.size() == 8u);
}

TEST_F(WindowTest, TheCarPanelEditedInItsBoxAndApplied) {
    Start();
    Frames(20);
    Action("MKonst2")->trigger();
    auto* values = Find<QPlainTextEdit>("Memo5");
    ASSERT_TRUE(values->isVisible());
    EXPECT_EQ(LinesOf("Memo5")[4], "1250");
    // A click into the box pauses the run; the keys then type into the box.
    Click(values);
    EXPECT_FALSE(w_->timer()->isActive());
    values->setFocus();
    QTextCursor cursor = values->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 4);
    cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    values->setTextCursor(cursor);
    const char before = m().sim.KeyCommand;
    // Every press carries `Key_0` with the digit in `text`; the box inserts `text`, and the key
    // command stays as it was, so keys typed into a box do not reach the run.
    for (QChar c : QString("2000")) Key(values, Qt::Key_0, QString(c));
    EXPECT_EQ(m().sim.KeyCommand, before);
    EXPECT_EQ(LinesOf("Memo5")[4], "2000");
    // The panel's stored values follow the box as it is typed in, before anything is applied.
    EXPECT_EQ(w_->win().CarPanel.Values[4], "2000");
    // A click on the label box applies the panel and the run goes on.
    Click(Find<QPlainTextEdit>("Memo4"));
    EXPECT_EQ(m().cfg.VehicleMass, 2000);
    EXPECT_TRUE(values->isHidden());
    EXPECT_TRUE(w_->timer()->isActive());

    // A box that lost lines: nothing applied, one message naming the line.
    Action("MKonst2")->trigger();
    Click(values);
    // Only five lines remain, so the panel cannot be read; the notice names the first line it
    // misses, which must contain "rad 8".
    values->setPlainText(QString::fromUtf8(" \nDenna ruta kan du ändra i.\n60,0\n \n1500"));
    Click(Find<QPlainTextEdit>("Memo4"));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].first, MessageKind::Notice);
    EXPECT_NE(dialogs_.messages[0].second.find("rad 8"), std::string::npos);
    EXPECT_TRUE(values->isVisible());
    // The mass stays at the 2000 applied earlier, and the box stays open for another try.
    EXPECT_EQ(m().cfg.VehicleMass, 2000);
}

TEST_F(WindowTest, TheInstructionsCloseOnAClickAndTheNoticeRestartsTheRun) {
    Start();
    Frames(3);
    Action("Anvisn")->trigger();
    auto* text = Find<QPlainTextEdit>("Memo14");
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->geometry(), QRect(8, 0, 625, 401));
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(LinesOf("Memo14")[0], "                BRUKSANVISNING");
    EXPECT_TRUE(w_->timer()->isActive());  // the run goes on under the text
    Frames(2);
    Click(text);
    EXPECT_TRUE(text->isHidden());

    // `Print1` shows the notice; `St` then pauses the run, and clicking the notice away starts the
    // timer again even though the pause came from `St`.
    Action("Print1")->trigger();
    auto* notice = Find<QPlainTextEdit>("Memo12");
    EXPECT_EQ(notice->geometry(), QRect(16, 0, 481, 97));
    Action("St")->trigger();
    EXPECT_FALSE(w_->timer()->isActive());
    Click(notice);
    EXPECT_TRUE(notice->isHidden());
    EXPECT_TRUE(w_->timer()->isActive());
}

TEST_F(WindowTest, EveryKeyPressReachesTheKeyCommand) {
    Start();
    Frames(2);
    struct Case {
        const char* target;  // widget with the focus; "" the window itself
        int key;
        const char* text;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        char expected;
    };
    // Each case checks one path into the key command: the key field, the window, a button and
    // another text field, with keypad, auto-repeat and shift, and a keypad key whose empty text
    // yields '.'.
    const Case cases[] = {
        {"Edit1", Qt::Key_8, "8", Qt::NoModifier, false, '8'},
        {"Edit1", Qt::Key_2, "2", Qt::KeypadModifier, false, '2'},  // NumLock on
        {"Edit1", Qt::Key_8, "8", Qt::KeypadModifier, true, '8'},   // auto-repeat
        {"", Qt::Key_P, "p", Qt::NoModifier, false, 'p'},
        {"", Qt::Key_Space, " ", Qt::NoModifier, false, ' '},
        {"Button1", Qt::Key_G, "G", Qt::ShiftModifier, false, 'G'},
        {"Edit8", Qt::Key_Less, "<", Qt::NoModifier, false, '<'},
        {"Edit1", Qt::Key_Left, "", Qt::KeypadModifier, false, '.'},  // NumLock off: no character
    };
    for (const auto& c : cases) {
        Frames(1);  // the frame consumes the previous command
        // An empty target name means the key goes to the main window itself.
        QWidget* target = *c.target ? w_->findChild<QWidget*>(c.target) : w_.get();
        ASSERT_TRUE(target) << c.target;
        Key(target, c.key, c.text, c.modifiers, c.autoRepeat);
        EXPECT_EQ(m().sim.KeyCommand, c.expected) << c.target << " " << c.text;
    }
    // The characters land in the key field until the frame empties it.
    Key(w_.get(), Qt::Key_4, "4");
    Key(w_.get(), Qt::Key_6, "6");
    EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), "46");
    EXPECT_EQ(m().sim.KeyCommand, '6');
    Frames(1);
    EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), "");
}

TEST_F(WindowTest, ThePointerOverTheClientArea) {
    Start();
    auto move = [](QWidget* target, QPoint at) {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), target->mapToGlobal(QPointF(at)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    QWidget* view = w_->centralWidget();
    move(view, {100, 200});
    EXPECT_EQ(m().sim.MouseX, 100);
    EXPECT_EQ(m().sim.MouseY, 200);
    // Over a box laid on the dashboard: still in the client area's coordinates.
    Action("Anvisn")->trigger();
    move(Find<QPlainTextEdit>("Memo14")->viewport(), {10, 20});
    // Coordinates are mapped from the box's viewport to the central widget, since the model keeps
    // the pointer in client-area coordinates whatever widget is under it.
    const QPoint inView = Find<QPlainTextEdit>("Memo14")->viewport()->mapTo(view, QPoint(10, 20));
    EXPECT_EQ(m().sim.MouseX, inView.x());
    EXPECT_EQ(m().sim.MouseY, inView.y());
}

TEST_F(WindowTest, AHundredFramesOfTheSampleAsTheHeadlessModeRunsThem) {
    Start();
    Frames(100);
    EXPECT_EQ(m().sim.StepCount, 100);
    EXPECT_EQ(Find<QLineEdit>("Edit8")->text().toStdString(), w_->texts().Edit8Text);
    EXPECT_EQ(w_->windowTitle().left(19), "Kravelo Ver 2.0    ");

    test::TempDir tmp;
    // The same sample is run for 100 steps in headless mode in its own temporary copy, giving one
    // trace row per frame.
    const test::Trace t = test::RunTrace(tmp, "h", test::CopySample(tmp), "", 100);
    ASSERT_EQ(t.rows.size(), 100u);
    char b[64];
    for (auto [name, value] :
         {std::pair{"SimTime", m().sim.SimTime}, std::pair{"TotalDistance", m().sim.TotalDistance},
          std::pair{"Speed", m().sim.Speed}, std::pair{"FuelLeft", m().sim.FuelLeft},
          std::pair{"CoTotal", m().sim.CoTotal}}) {
        // `%.17g` prints enough digits to identify a double exactly, so matching text means the
        // window's run and the headless run produced the same values.
        std::snprintf(b, sizeof b, "%.17g", value);
        EXPECT_EQ(t.At(99, name), b) << name;
    }
}

// "Diagram" after a hundred frames: the plots of the drive so far in tabs, and
// the report saved in the folder the dialog gives.
TEST_F(WindowTest, DiagramsOfTheDriveSoFarAndTheReport) {
    Start();
    Frames(100);
    Action("ShowDiagrams")->trigger();
    QWidget* diagram = w_->findChild<QWidget*>("Diagram");
    ASSERT_NE(diagram, nullptr);
    auto* tabs = diagram->findChild<QTabWidget*>("DiagramTabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_GE(tabs->count(), 5);
    EXPECT_TRUE(tabs->isVisible());

    // The answer names a folder; the report is expected to create it and write its files inside.
    dialogs_.answers.push_back(tmp_.file("rapport"));
    Action("SaveReport")->trigger();
    ASSERT_FALSE(dialogs_.asked.empty());
    EXPECT_TRUE(dialogs_.asked.back().chooseFolder);
    const std::vector<std::string> summary =
        test::Lines(test::ReadFileBytes(tmp_.file("rapport/summary.csv")));
    // A header line and one data row, whose state column must read "running" after 100 frames of
    // an active drive.
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_NE(summary[1].find(",running"), std::string::npos) << summary[1];
    for (const char* plot : {"speed.png", "map.png", "emissions.png", "altitude.png"})
        EXPECT_TRUE(fs::exists(tmp_.file(std::string("rapport/") + plot))) << plot;
    // One notice, naming the folder; no question for a folder not there before.
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].first, MessageKind::Notice);
    EXPECT_NE(dialogs_.messages[0].second.find(tmp_.file("rapport")), std::string::npos);
    EXPECT_TRUE(dialogs_.questions.empty());
}

TEST_F(WindowTest, OneMessageAtATimeAndNoFrameWhileItIsOpen) {
    Start();
    Frames(3);
    int framesWhileOpen = 0;
    // The dialog script calls this hook while a message is open; it drives a frame directly, as
    // the timer would, and counts any steps it adds.
    dialogs_.whileMessageOpen = [&] {
        const int32_t before = m().sim.StepCount;
        w_->Frame();  // the timer fires while the box is open
        framesWhileOpen += m().sim.StepCount - before;
    };
    // A missing map picture makes the load fail and raises one error message, during which the
    // hook runs.
    dialogs_.answers.push_back(std::string("saknas.BMP"));
    Action("MGetMuss")->trigger();
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].first, MessageKind::Error);
    EXPECT_NE(dialogs_.messages[0].second.find("saknas.BMP"), std::string::npos);
    // No step ran while the message was open, so `Frame` does nothing while a box is showing.
    EXPECT_EQ(framesWhileOpen, 0);
    // Closed again: the frames go on (and fail at the missing map picture only
    // when the static dashboard is drawn).
    const int32_t before = m().sim.StepCount;
    // With the box closed, frames advance again by one step each.
    Frames(1);
    EXPECT_EQ(m().sim.StepCount, before + 1);
}

}  // namespace
}  // namespace kravelo
