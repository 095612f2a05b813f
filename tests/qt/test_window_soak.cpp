// A soak of the main window on the offscreen platform: the sample drive
// (fixed time step) for 10 000 frames, driven through the window itself by
// seeded random events: keys sent to the widgets, pointer moves, every item
// of the menu bar that the window offers (file dialogs answered with the
// sample's files, files saved before, broken and missing ones, or
// cancelled), clicks on every box in view, and the panels' text typed as a
// user types it: sound values, bad numbers, odd texts, empty lines, deleted
// lines. Frames are the window's own frame function called one after the
// other, no timer. A paused run is restarted with Stop/Start; a run whose
// frames keep failing is given the constants file again; a run that is over,
// or a program that ended after a failed lookup, is started again in a new
// window, as the user starts the program again.
//
// Checks: no crash; every message the dialogs receive is UTF-8 and names a
// file or a setting; every row of the result files is whole whenever a window
// closes and at the end; no saved file or report holds inf or NaN; every menu
// item, every panel and every kind of edit was used.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "formats/cp1252.h"
#include "qt/window_main.h"
#include "sim/step.h"
#include "tests/qt/window_support.h"
#include "tests/support/e2e_support.h"
#include "tests/support/soak_support.h"
#include "tests/support/support.h"

// Under the sanitizers every frame costs many times more: fewer frames there.
#if defined(__SANITIZE_ADDRESS__)
#define KRAVELO_SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KRAVELO_SOAK_SANITIZED 1
#endif
#endif

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using namespace test;

#ifdef KRAVELO_SOAK_SANITIZED
constexpr int kFrames = 4000;
#else
constexpr int kFrames = 10000;
#endif

// The boxes a click can reach (when they are in view).
const char* const kClickable[] = {"Memo1",  "Memo2",  "Memo3",       "Memo4",  "Memo5",
                                  "Memo6",  "Memo7",  "Memo10",      "Memo11", "Edit3",
                                  "Memo12", "Memo14", "MemoPreword", "Image1"};

// What the soak did, for its checks and its report line.
struct SoakCounts {
    int steps = 0;       // frames that ran a step
    int windows = 1;     // program starts
    int restarts = 0;    // Stop/Start pressed to resume a paused run
    int recoveries = 0;  // the constants file loaded again after failing frames
    int messages = 0;
    int typedLines = 0, oddLines = 0, cuts = 0, applied = 0, clicks = 0, keys = 0, moves = 0;
    std::map<std::string, int> items;  // menu items triggered, by name
};

class WindowSoak : public ::testing::Test {
  protected:
    void SetUp() override {
        app_ = test::MakeApplication();
        dir_ = CopySample(tmp_);
        SetLine(dir_ / "CONS.VAL", 56, "D");  // fixed time step
        WriteFileBytes((dir_ / "preword.txt").string(), "V\xe4lkommen till soaken\r\n");
        WriteFileBytes((dir_ / "bild.txt").string(), "ingen bild\r\n");
        const auto lines = Lines(ReadFileBytes((dir_ / "CONS.VAL").string()));
        std::string cut;
        for (int i = 0; i < 15; ++i) cut += lines[static_cast<std::size_t>(i)] + "\r\n";
        WriteFileBytes((dir_ / "kort.val").string(), cut);
        old_ = fs::current_path();
        fs::current_path(dir_);
        OpenWindow();
    }
    void TearDown() override {
        w_.reset();
        fs::current_path(old_);
    }

    // The program started, as the user starts it, and START pressed.
    void OpenWindow() {
        w_ = std::make_unique<MainWindow>(&dialogs_);
        w_->show();
        w_->StartUp();
        fatal_ = false;
        DrainMessages();
        Find<QPushButton>("Button1")->click();
        DrainMessages();
    }

    // The program ends and is started again: what it wrote must be whole.
    void NewWindow() {
        CheckFiles();
        w_.reset();
        CheckFiles();
        OpenWindow();
        ++counts_.windows;
    }

    void CheckFiles() {
        CheckResultFiles(dir_);
        for (const auto* saved : {&savedConstants_, &savedSnapshots_})
            for (const std::string& name : *saved)
                if (fs::exists(dir_ / name)) CheckSavedFile(dir_ / name);
    }

    template <typename T>
    T* Find(const char* name) {
        return w_->findChild<T*>(name);
    }

    // Every message the dialogs received since the last call, checked; true
    // when one of them was an error.
    bool DrainMessages() {
        bool error = false;
        for (const auto& [kind, text] : dialogs_.messages) {
            ++counts_.messages;
            CheckMessageText(text, {.stepError = kind != MessageKind::Notice,
                                    .lookup = kind == MessageKind::Fatal});
            if (kind == MessageKind::Fatal) fatal_ = true;
            if (kind != MessageKind::Notice) error = true;
        }
        dialogs_.messages.clear();
        return error;
    }

    // ------------------------------------------------------------ user input

    void Click(QWidget* target) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) target = area->viewport();
        const QPointF at(3, 3);
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        ++counts_.clicks;
    }

    void Key(QWidget* target, int key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
    }

    // One character (a Windows-1252 byte) typed as its key.
    void TypeChar(QWidget* target, char c) {
        const auto u = static_cast<unsigned char>(c);
        const QString text = QString::fromStdString(Cp1252ToUtf8(std::string(1, c)));
        int key = Qt::Key_unknown;
        if (u >= 0x20 && u < 0x7F) key = u >= 'a' && u <= 'z' ? u - 'a' + 'A' : u;
        if (c == '\t') key = Qt::Key_Tab;
        Key(target, key, text);
    }

    // A key of the keyboard to a widget: any character of Windows-1252
    // (but q, which ends the run), a blank, a tab, Return, an arrow.
    void RandomKey() {
        std::vector<QWidget*> targets = {w_.get(), w_->centralWidget(), Find<QWidget>("Edit1"),
                                         Find<QWidget>("Edit8")};
        if (QWidget* focus = QApplication::focusWidget()) targets.push_back(focus);
        QWidget* target = Pick(rng_, targets);
        // The driving keys come more often than the others.
        static const std::string kDriving = "8246<>PpMmGgAa05 ";
        const int r = Uniform(rng_, 0, 257 + static_cast<int>(kDriving.size()));
        if (r == 256) {
            Key(target, Qt::Key_Left, "");
        } else if (r == 257) {
            Key(target, Qt::Key_Return, "\r");
        } else if (r > 257) {
            TypeChar(target, kDriving[static_cast<std::size_t>(r - 258)]);
        } else {
            char c = static_cast<char>(r);
            if (c == 'q' || c == 'Q' || c == '\0') c = '8';
            TypeChar(target, c);
        }
        ++counts_.keys;
    }

    void RandomMove() {
        std::vector<QWidget*> targets = {w_.get(), w_->centralWidget()};
        for (const char* name : kClickable)
            if (QWidget* box = Find<QWidget>(name); box && box->isVisible()) targets.push_back(box);
        QWidget* target = Pick(rng_, targets);
        const QPointF at(Uniform(rng_, -50, 850), Uniform(rng_, -50, 650));
        QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        ++counts_.moves;
    }

    // ------------------------------------------------------------ menus

    // The items of the menu bar the window offers now (enabled, in view).
    std::vector<QAction*> OfferedItems() {
        std::vector<QAction*> items;
        for (QAction* top : w_->menuBar()->actions()) {
            if (!top->isEnabled() || !top->isVisible()) continue;
            if (!top->menu()) {
                items.push_back(top);
                continue;
            }
            for (QAction* a : top->menu()->actions())
                if (!a->isSeparator() && a->isEnabled() && a->isVisible()) items.push_back(a);
        }
        return items;
    }

    // One of two names to save under, remembered for the loads after.
    std::string SaveName(const std::string& extension, std::vector<std::string>& saved) {
        const std::string name = (Uniform(rng_, 0, 1) ? "soak1" : "soak2") + extension;
        if (std::find(saved.begin(), saved.end(), name) == saved.end()) saved.push_back(name);
        return name;
    }

    // What the user answers a file dialog of the item with: mostly a sound
    // file, now and then a broken or missing one, or a cancel.
    std::optional<std::string> AnswerFor(const std::string& item) {
        const int r = Uniform(rng_, 0, 9);
        if (r == 0) return std::nullopt;
        const bool bad = r == 1;
        const std::string folder = dir_.string() + "/";
        if (item == "MGetKonst") {
            if (bad) return Pick(rng_, std::vector<std::string>{"kort.val", "saknas.val"});
            std::vector<std::string> names = savedConstants_;
            names.push_back("CONS.VAL");
            return Pick(rng_, names);
        }
        if (item == "GetVar") {
            if (bad || savedSnapshots_.empty())
                return Pick(rng_, std::vector<std::string>{"saknas.snap", "CONS.VAL", "halv.snap"});
            return Pick(rng_, savedSnapshots_);
        }
        if (item == "MGetMuss") {
            if (bad) return Pick(rng_, std::vector<std::string>{"bild.txt", "saknas.bmp"});
            return folder + "Smabil16/Vgrad.BMP";
        }
        if (item == "MSaveAs1") return bad ? "saknas/x.val" : SaveName(".val", savedConstants_);
        if (item == "MSaveAs2") return bad ? "saknas/x.snap" : SaveName(".snap", savedSnapshots_);
        if (item == "SaveReport") return bad ? folder + "bild.txt/rapport" : folder + "rapport";
        return std::nullopt;
    }

    void Trigger(QAction* a) {
        const std::string item = a->objectName().toStdString();
        static const std::set<std::string> kAsks = {"MGetKonst", "GetVar",   "MGetMuss",
                                                    "MSaveAs1",  "MSaveAs2", "SaveReport"};
        if (kAsks.count(item)) dialogs_.answers.push_back(AnswerFor(item));
        a->trigger();
        dialogs_.answers.clear();  // not asked where the program had ended
        ++counts_.items[item];
        if (item == "MSaveAs2" && !fs::exists(dir_ / "halv.snap") &&
            fs::exists(dir_ / "soak1.snap")) {
            // Half of a snapshot, for a later load.
            const std::string full = ReadFileBytes((dir_ / "soak1.snap").string());
            WriteFileBytes((dir_ / "halv.snap").string(), full.substr(0, full.size() / 2));
        }
        if (item == "ShowDiagrams") {
            // The diagrams shown before are closed and deleted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QAction* Item(const char* name) { return w_->findChild<QAction*>(name); }

    void RandomMenuItem() {
        std::vector<QAction*> items = OfferedItems();
        // The diagrams and the report draw the whole drive: now and then only.
        std::erase_if(items, [](QAction* a) {
            return a->objectName() == "ShowDiagrams" || a->objectName() == "SaveReport";
        });
        Trigger(Pick(rng_, items));
    }

    void RandomDiagramItem() { Trigger(Item(Uniform(rng_, 0, 2) ? "ShowDiagrams" : "SaveReport")); }

    // ------------------------------------------------------------ panels

    // Types `text` (Windows-1252 bytes) over line k of a value box: the line
    // selected and the characters typed one by one, or the selection deleted
    // for an empty text. A box with fewer lines gets lines up to k (Return).
    void TypeLine(const SoakPanel& p, std::size_t k, const std::string& text) {
        if (auto* field = Find<QLineEdit>(p.values); field && !Find<QPlainTextEdit>(p.values)) {
            field->setFocus();
            field->selectAll();
            if (text.empty() && field->hasSelectedText()) Key(field, Qt::Key_Delete, "");
            for (char c : text) TypeChar(field, c);
            return;
        }
        auto* box = Find<QPlainTextEdit>(p.values);
        box->setFocus();
        QTextCursor cursor = box->textCursor();
        cursor.movePosition(QTextCursor::End);
        box->setTextCursor(cursor);
        for (int n = box->document()->blockCount(); n <= static_cast<int>(k); ++n)
            Key(box, Qt::Key_Return, "\r");
        const QTextBlock block = box->document()->findBlockByNumber(static_cast<int>(k));
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
        if (text.empty() && cursor.hasSelection()) Key(box, Qt::Key_Delete, "");
        for (char c : text) TypeChar(box, c);
    }

    // Deletes line k and every line after it.
    void CutLines(const SoakPanel& p, std::size_t k) {
        if (auto* field = Find<QLineEdit>(p.values); field && !Find<QPlainTextEdit>(p.values)) {
            field->setFocus();
            field->selectAll();
            if (field->hasSelectedText()) Key(field, Qt::Key_Backspace, "");
            ++counts_.cuts;
            return;
        }
        auto* box = Find<QPlainTextEdit>(p.values);
        box->setFocus();
        QTextCursor cursor = box->textCursor();
        const QTextBlock block = box->document()->findBlockByNumber(static_cast<int>(k));
        if (!block.isValid()) return;
        cursor.setPosition(k == 0 ? 0 : block.position() - 1);  // with the line end before it
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
        if (cursor.hasSelection()) Key(box, Qt::Key_Backspace, "");
        ++counts_.cuts;
    }

    // Opens the panel from its menu item unless it is open, and clicks into
    // its value box (the run pauses).
    void OpenAndClickInto(const SoakPanel& p) {
        QWidget* values = Find<QWidget>(p.values);
        if (!values->isVisible()) Trigger(Item(p.menu));
        if (values->isVisible()) Click(values);
    }

    // A panel edited with sound values and applied.
    void SoundPanelEdit() {
        const SoakPanel& p = Pick(rng_, SoakPanels());
        OpenAndClickInto(p);
        if (!Find<QWidget>(p.values)->isVisible()) return;
        for (std::size_t k : p.plausible) {
            const bool retype = std::find(p.retype.begin(), p.retype.end(), k) != p.retype.end();
            if (retype || Uniform(rng_, 0, 1)) {
                TypeLine(p, k, PlausibleLine(rng_, p, k));
                ++counts_.typedLines;
            }
        }
        Click(Find<QWidget>(p.labels));
        ++counts_.applied;
    }

    // A panel given a bad number or an odd text on a line it reads back, or
    // lines deleted; applied two times out of three, else left paused.
    void OddPanelEdit() {
        const SoakPanel& p = Pick(rng_, SoakPanels());
        OpenAndClickInto(p);
        if (!Find<QWidget>(p.values)->isVisible()) return;
        const std::vector<std::size_t>& lines = p.readBack.empty() ? p.plausible : p.readBack;
        if (Uniform(rng_, 0, 4) == 0) {
            CutLines(p, static_cast<std::size_t>(Uniform(rng_, 0, 20)));
        } else {
            TypeLine(p, Pick(rng_, lines), OddText(rng_));
            ++counts_.oddLines;
        }
        if (Uniform(rng_, 0, 2) != 0) {
            Click(Find<QWidget>(p.labels));
            ++counts_.applied;
        }
    }

    // A click on a box in view.
    void RandomClick() {
        std::vector<QWidget*> boxes;
        for (const char* name : kClickable)
            if (QWidget* box = Find<QWidget>(name); box && box->isVisible()) boxes.push_back(box);
        if (!boxes.empty()) Click(Pick(rng_, boxes));
    }

    // ------------------------------------------------------------ the frames

    // One tick of the frame timer as the window would get it. Before it, a
    // paused run is resumed with Stop/Start, a run whose ticks keep failing
    // is given the constants file again, and a run that is over (or a
    // program that ended) is started anew. The frame runs only while the
    // timer runs; returns whether it ran.
    bool NextTick() {
        if (fatal_ || RunEnded(w_->model()) || failing_ > 40) {
            NewWindow();
            failing_ = 0;
        } else if (failing_ % 10 == 4) {
            dialogs_.answers.push_back("CONS.VAL");
            Item("MGetKonst")->trigger();
            dialogs_.answers.clear();
            ++counts_.recoveries;
        }
        if (!w_->timer()->isActive()) {
            Item("St")->trigger();
            if (!w_->timer()->isActive()) Item("St")->trigger();
            ++counts_.restarts;
        }
        DrainMessages();
        if (!w_->timer()->isActive()) {
            ++failing_;
            return false;
        }
        const int32_t before = w_->model().sim.StepCount;
        w_->Frame();
        if (w_->model().sim.StepCount != before) ++counts_.steps;
        failing_ = DrainMessages() ? failing_ + 1 : 0;
        return true;
    }

    std::unique_ptr<QApplication> app_;
    TempDir tmp_;
    fs::path dir_, old_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<MainWindow> w_;
    Rng rng_{20240611};
    SoakCounts counts_;
    bool fatal_ = false;  // a failed lookup ended the program
    int failing_ = 0;     // ticks in a row whose frame failed or could not run
    std::vector<std::string> savedConstants_, savedSnapshots_;
};

TEST_F(WindowSoak, TenThousandFramesOfRandomUserInput) {
    struct Event {
        int weight;
        std::function<void()> act;
    };
    const std::vector<Event> events = {
        {28, [this] { RandomKey(); }},
        {24, [this] { RandomMove(); }},
        {8, [this] { RandomMenuItem(); }},
        {5, [this] { SoundPanelEdit(); }},
        {3, [this] { OddPanelEdit(); }},
        {5, [this] { RandomClick(); }},
        {27, [] {}},  // a frame without input
    };
    int total = 0;
    for (const Event& e : events) total += e.weight;
    int frames = 0, tick = 0;
    for (; frames < kFrames && tick < 3 * kFrames; ++tick) {
        int r = Uniform(rng_, 1, total);
        for (const Event& e : events)
            if ((r -= e.weight) <= 0) {
                e.act();
                break;
            }
        // Now and then the diagrams or the report (and both at the end).
        if (tick % (kFrames / 25) == kFrames / 50) RandomDiagramItem();
        DrainMessages();
        if (NextTick()) ++frames;
    }
    EXPECT_EQ(frames, kFrames) << "the run could not be kept going";
    Trigger(Item("ShowDiagrams"));
    dialogs_.answers.push_back((dir_ / "rapport").string());
    Item("SaveReport")->trigger();
    DrainMessages();
    CheckFiles();
    w_.reset();
    CheckFiles();

    // The report written last: no infinity or NaN in any field.
    ASSERT_TRUE(fs::exists(dir_ / "rapport" / "summary.csv"));
    for (const auto& e : fs::directory_iterator(dir_ / "rapport"))
        if (e.path().extension() == ".csv") CheckCsvFinite(e.path().string());

    // Every item of the menu bar, every kind of edit, and mostly frames that ran.
    for (const char* item :
         {"MKonst1", "MKonst2", "MKonst3", "MKonst4", "MKonst5", "MBilmapp", "MGetKonst", "GetVar",
          "MGetMuss", "MSaveAs1", "MSaveAs2", "Print1", "Print2", "St", "Anvisn", "Redigera1",
          "Ljudp1", "ShowDiagrams", "SaveReport"})
        EXPECT_GT(counts_.items[item], 0) << item;
    EXPECT_GT(counts_.typedLines, 0);
    EXPECT_GT(counts_.oddLines, 0);
    EXPECT_GT(counts_.cuts, 0);
    EXPECT_GT(counts_.applied, 0);
    EXPECT_GT(counts_.steps, kFrames / 2);
    std::printf(
        "%d frames in %d ticks: %d steps, %d program starts, %d restarts, %d recoveries, "
        "%d messages, %d keys, %d moves, %d clicks, %d lines typed, %d odd lines, %d cuts, "
        "%d applied\n",
        frames, tick, counts_.steps, counts_.windows, counts_.restarts, counts_.recoveries,
        counts_.messages, counts_.keys, counts_.moves, counts_.clicks, counts_.typedLines,
        counts_.oddLines, counts_.cuts, counts_.applied);
}

}  // namespace
}  // namespace kravelo
