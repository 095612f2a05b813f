// The main window: the drawing area with the boxes laid over it, the menu
// bar, the START button, the frame timer, the keyboard and the mouse. It
// keeps no state of its own beyond its widgets: it shows its Frontend's
// DisplayTexts, its WindowState and the model's timer, and hands every action
// to the functions that the headless mode calls too (run control, panels,
// menus, text boxes).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qt/diagram_window.h"
#include "report/report.h"
#include "run/runcontrol.h"
#include "sim/state.h"
#include "window/components.h"
#include "window/dialogs.h"
#include "window/window_state.h"

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kravelo {

class QtCanvas;

// Qt's file dialogs and message boxes. A file dialog that names no folder
// opens where the one before was left, the first one in `start`.
std::unique_ptr<Dialogs> MakeQtDialogs(QWidget* parent, Folder start = {});

class MainWindow : public QMainWindow {
  public:
    // Dialogs answer the window's questions; without them Qt's dialogs do.
    // Relative file names are taken in `start`, the start folder (empty: the
    // current folder).
    explicit MainWindow(Dialogs* dialogs = nullptr, const Folder& start = {});
    ~MainWindow() override;

    Model& model() { return *model_; }
    WindowState& win() { return win_; }
    DisplayTexts& texts() { return front_.texts; }
    QTimer* timer() const { return timer_; }

    // The start-up sequence, run once, when the window first becomes active.
    void StartUp();
    // One tick of the frame timer.
    void Frame();
    // Runs a menu command as a click on its item does (file dialogs asked first).
    void RunMenu(MenuCommand c);
    // Shows the shown texts, the window state and the model's timer in the widgets.
    void Sync();
    // "Diagram": the plots of the drive so far in a window of their own,
    // following the run, and the run report saved in a folder the user
    // chooses (a new one is made; one that holds files is asked about).
    void ShowDiagrams();
    void SaveReport();
    DiagramWindow* diagrams() const { return diagrams_; }

  protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void BuildMenus();
    void BuildBoxes();
    QPlainTextEdit* TextBox(Box b, const BoxGeometry& g, bool editable);
    QLineEdit* Field(const char* name, int x, int y, int w, int h, const char* style);
    template <typename F>
    void Guard(F&& f);
    void Message(MessageKind kind, const std::string& text);
    void FlushAndClose();
    bool EditingInBox(QObject* o) const;
    void OnKey(const QString& text);
    void OnClick(Box b);
    void ShowLines(QPlainTextEdit* box, const std::vector<std::string>& lines);
    void FocusKeyField();

    std::unique_ptr<Dialogs> ownDialogs_;
    Dialogs& dialogs_;
    std::unique_ptr<Model> model_;
    WindowState win_;
    std::unique_ptr<QtCanvas> canvas_;
    Frontend front_;
    RunHistory history_;  // the drive since START, for "Diagram"
    QPointer<DiagramWindow> diagrams_;
    QWidget* view_ = nullptr;
    QPushButton* start_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* image_ = nullptr;
    QLineEdit* keyField_ = nullptr;
    QLineEdit *edit2_ = nullptr, *edit5_ = nullptr, *edit8_ = nullptr;
    QLineEdit *promCO_ = nullptr, *promNO_ = nullptr, *promHC_ = nullptr;
    QLineEdit* carFolderField_ = nullptr;
    std::map<Box, QWidget*> boxes_;         // panels, notice, instructions, preword
    std::map<QObject*, Box> clickTargets_;  // a box, or its text area, to the box
    std::map<MenuCommand, QAction*> actions_;
    QTimer* timer_ = nullptr;
    bool started_ = false;
    bool syncing_ = false;      // the widgets are being set from the model
    bool messageOpen_ = false;  // one message box at a time; no frame meanwhile
    bool ending_ = false;       // a failed lookup ends the program
};

}  // namespace kravelo
