// The main window: shows the drawing area and the boxes of its WindowState, binds
// the run control to a 40 ms timer, the START button, the keyboard, the mouse
// and the menus.
#include "qt/window.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <system_error>

#include "formats/cp1252.h"
#include "formats/errors.h"
#include "formats/locale.h"
#include "formats/table_lookup.h"
#include "persist/results.h"
#include "qt/diagram_window.h"
#include "qt/qt_canvas.h"
#include "qt/report_plots.h"
#include "qt/translations.h"
#include "qt/window_main.h"
#include "sim/step.h"
#include "window/panels.h"
#include "window/textboxes.h"
#include "window/window_run.h"

namespace kravelo {

namespace fs = std::filesystem;

namespace {

// Bytes of the model (Windows-1252) as the widgets show them.
QString FromBytes(const std::string& s) {
    return QString::fromStdString(Cp1252ToUtf8(s));
}
std::string ToBytes(const QString& s) {
    return Utf8ToCp1252(s.toStdString());
}

QString Joined(const std::vector<std::string>& lines) {
    QStringList list;
    for (const auto& l : lines) list << FromBytes(l);
    return list.join('\n');
}

// The lines of a box as the user left them; an empty box has none.
std::vector<std::string> LinesOf(const QPlainTextEdit* box) {
    const QString text = box->toPlainText();
    std::vector<std::string> lines;
    if (text.isEmpty()) return lines;
    for (const QString& l : text.split('\n')) lines.push_back(ToBytes(l));
    return lines;
}

void Place(QWidget* w, const BoxGeometry& g) {
    const QRect r(g.Left, g.Top, g.Width, g.Height);
    if (w->geometry() != r) w->setGeometry(r);
}

// Shows or hides a widget; one that appears comes to the front, over the
// boxes opened before it.
void Show(QWidget* w, bool visible) {
    if (visible && w->isHidden()) {
        w->show();
        w->raise();
    } else if (!visible && !w->isHidden()) {
        w->hide();
    }
}

void SetText(QLineEdit* e, const QString& text) {
    if (e->text() != text) e->setText(text);
}

// The drawing area: paints the canvas, nothing else.
class DashboardView : public QWidget {
  public:
    DashboardView(QtCanvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, canvas_.image());
    }

  private:
    QtCanvas& canvas_;
};

// The fonts of the start-up title and the START button, with free faces close
// to them where the named ones are missing (scripts/setup installs them).
QFont NamedFont(const QStringList& families, int pixelHeight) {
    QFont f;
    f.setFamilies(families);
    f.setPixelSize(pixelHeight);
    return f;
}

}  // namespace

MainWindow::MainWindow(Dialogs* dialogs, const Folder& start)
    : ownDialogs_(dialogs ? nullptr : MakeQtDialogs(this, start)),
      dialogs_(dialogs ? *dialogs : *ownDialogs_) {
    model_ = std::make_unique<Model>();
    model().svc.Dir = start;
    model().disp.DecimalSeparator = LocaleDecimalSeparator();
    model().svc.Notice = [this](const std::string& text) { Message(MessageKind::Notice, text); };
    model().svc.ClockNow = MakeSystemClock();
    canvas_ = std::make_unique<QtCanvas>();
    front_.canvas = canvas_.get();
    front_.history = &history_;

    view_ = new DashboardView(*canvas_, this);
    view_->setFixedSize(805, 531);
    setCentralWidget(view_);
    BuildBoxes();
    BuildMenus();

    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, [this] { Frame(); });
    setFixedSize(sizeHint());
    move(303, 101);

    // Every pointer movement over the window counts, whichever box it is over.
    setMouseTracking(true);
    for (QWidget* w : findChildren<QWidget*>()) w->setMouseTracking(true);
    qApp->installEventFilter(this);
    Sync();
}

MainWindow::~MainWindow() {
    delete diagrams_;  // before the history and the model it reads
    qApp->removeEventFilter(this);
}

void MainWindow::BuildBoxes() {
    const WindowState& win = win_;
    image_ = new QLabel(view_);
    image_->setObjectName("Image1");
    image_->setScaledContents(true);
    QPixmap startPicture(QFile::decodeName(model().svc.Dir.Resolve("START.BMP").c_str()));
    if (!startPicture.isNull()) image_->setPixmap(startPicture);
    Place(image_, win.StartPicture);
    clickTargets_[image_] = Box::StartPicture;

    title_ = new QLabel("K r a v e l o", view_);
    title_->setObjectName("Label1");
    title_->setFont(NamedFont(
        {"Lucida Blackletter", "Blankenburg_UNZ1A", "Blankenburg", "UnifrakturMaguntia"}, 29));
    title_->setStyleSheet("color: blue;");
    Place(title_, win.TitleLabel);

    start_ = new QPushButton("START", view_);
    start_->setObjectName("Button1");
    start_->setGeometry(672, 480, 97, 33);
    start_->setFont(NamedFont({"Lucida Calligraphy", "Dancing Script"}, 24));
    start_->setStyleSheet("color: blue;");
    start_->setFocusPolicy(Qt::NoFocus);
    connect(start_, &QPushButton::clicked, this, [this] {
        Guard([this] { Start(model(), win_, front_); });
        if (diagrams_) diagrams_->Refresh();
        FocusKeyField();
    });

    keyField_ = Field("Edit1", 784, 0, 7, 21, "background: fuchsia;");
    keyField_->setFocusPolicy(Qt::StrongFocus);
    keyField_->show();
    edit2_ = Field("Edit2", 448, 300, 121, 21, "background: red;");
    edit5_ = Field("Edit5", 185, 70, 41, 17,
                   "background: black; color: white; font-family: 'Arial Black'; "
                   "font-size: 12px; font-weight: bold; border: none;");
    edit8_ = Field("Edit8", 775, 64, 30, 21, "background: black; color: white;");
    promCO_ = Field("EditPromCO", 672, 256, 32, 21, "background: silver;");
    promNO_ = Field("EditPromNO", 704, 256, 31, 21, "background: rgb(255,128,64);");
    promHC_ = Field("EditPromHC", 736, 256, 28, 21, "background: maroon; color: white;");

    // The panels: label box and value box (the car folder panel: an edit field).
    for (Panel p : kPanels) {
        const PanelLayout layout = LayoutOf(p);
        const Box values = ValueBoxOf(p);
        QPlainTextEdit* labelBox = TextBox(LabelBoxOf(p), layout.labels, false);
        ShowLines(labelBox, PanelLabelLines(p));
        if (p == Panel::CarFolder) {
            carFolderField_ = Field("Edit3", layout.values.Left, layout.values.Top,
                                    layout.values.Width, layout.values.Height, "");
            carFolderField_->setReadOnly(false);
            carFolderField_->setFocusPolicy(Qt::ClickFocus);
            connect(carFolderField_, &QLineEdit::textEdited, this, [this](const QString& t) {
                if (!syncing_) BoxesOf(win_, Panel::CarFolder).Values = {ToBytes(t)};
            });
            boxes_[values] = carFolderField_;
            clickTargets_[carFolderField_] = values;
        } else {
            QPlainTextEdit* valueBox = TextBox(values, layout.values, true);
            connect(valueBox, &QPlainTextEdit::textChanged, this, [this, p, valueBox] {
                if (!syncing_) BoxesOf(win_, p).Values = LinesOf(valueBox);
            });
        }
    }

    ShowLines(TextBox(Box::Notice, {16, 0, 481, 97}, false), NoticeLines());
    QPlainTextEdit* instructions = TextBox(Box::Instructions, {8, 0, 625, 401}, false);
    instructions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ShowLines(instructions, InstructionLines());
    // The preword lies over everything until it is clicked away.
    TextBox(Box::Preword, win.PrewordBox, false);
}

QPlainTextEdit* MainWindow::TextBox(Box b, const BoxGeometry& g, bool editable) {
    auto* box = new QPlainTextEdit(view_);
    box->setObjectName(BoxName(b));
    box->setReadOnly(!editable);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setFocusPolicy(editable ? Qt::ClickFocus : Qt::NoFocus);
    Place(box, g);
    box->hide();
    boxes_[b] = box;
    clickTargets_[box] = b;
    clickTargets_[box->viewport()] = b;
    return box;
}

QLineEdit* MainWindow::Field(const char* name, int x, int y, int w, int h, const char* style) {
    auto* e = new QLineEdit(view_);
    e->setObjectName(name);
    e->setGeometry(x, y, w, h);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setStyleSheet(style);
    e->hide();
    return e;
}

void MainWindow::ShowLines(QPlainTextEdit* box, const std::vector<std::string>& lines) {
    // Compared as the model holds them, so that a character the box cannot
    // keep does not reset what the user is typing.
    if (LinesOf(box) == lines) return;
    const QString text = Joined(lines);
    if (box->toPlainText() == text) return;
    syncing_ = true;
    box->setPlainText(text);
    syncing_ = false;
}

void MainWindow::BuildMenus() {
    for (const MenuDef& def : MenuBar()) {
        auto add = [this](QAction* a, MenuCommand c) {
            a->setObjectName(MenuItemName(c));
            connect(a, &QAction::triggered, this, [this, c] { RunMenu(c); });
            actions_[c] = a;
        };
        if (def.entries.empty()) {
            add(menuBar()->addAction(QString::fromUtf8(def.caption)), def.command);
            continue;
        }
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(def.caption));
        for (const MenuEntry& e : def.entries) {
            if (e.separator)
                menu->addSeparator();
            else
                add(menu->addAction(FromBytes(MenuCaption(win_, e.command))), e.command);
        }
    }
    // After the program's own menus: the run report.
    QMenu* diagram = menuBar()->addMenu("Diagram");
    QAction* show = diagram->addAction("Visa diagram");
    show->setObjectName("ShowDiagrams");
    connect(show, &QAction::triggered, this, [this] { ShowDiagrams(); });
    QAction* save = diagram->addAction(QString::fromUtf8("Spara rapport …"));
    save->setObjectName("SaveReport");
    connect(save, &QAction::triggered, this, [this] { SaveReport(); });
}

namespace {

// Why the drive stands where it stands: ended, or still going.
std::string ReportEnd(const Model& m) {
    return RunEndToken(RunEndOf(m));
}

}  // namespace

void MainWindow::ShowDiagrams() {
    if (diagrams_) {
        diagrams_->Refresh(true);
        diagrams_->show();
        diagrams_->raise();
        diagrams_->activateWindow();
        return;
    }
    DiagramWindow::Source source{[this] { return ReportContextOf(model()); },
                                 [this] { return ReportEnd(model()); }};
    auto* w = new DiagramWindow(history_, std::move(source), this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setObjectName("Diagram");
    const QScreen* screen = this->screen();
    if (screen)
        w->setGeometry(DiagramPlace(frameGeometry(), screen->availableGeometry(), w->size()));
    w->show();
    diagrams_ = w;
}

namespace {

// What a report folder holds before the report is written into it.
enum class FolderHolds { Nothing, Files, NoFolder };

FolderHolds WhatFolderHolds(const std::string& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) return FolderHolds::Nothing;
    if (!fs::is_directory(folder, ec)) return FolderHolds::NoFolder;
    fs::directory_iterator it(folder, ec);
    return ec || it != fs::directory_iterator() ? FolderHolds::Files : FolderHolds::Nothing;
}

}  // namespace

void MainWindow::SaveReport() {
    FileDialogRequest request;
    request.title = "Spara rapport";
    request.chooseFolder = true;
    const std::optional<std::string> folder = dialogs_.AskFile(request);
    if (!folder) return;
    // Files of an earlier report (or anything else) are replaced only when
    // the user says so.
    if (WhatFolderHolds(*folder) == FolderHolds::Files &&
        !dialogs_.AskYesNo("Mappen \"" + DisplayBytes(*folder) +
                           "\" innehåller redan filer. Rapportens filer (summary.csv, "
                           "report.html och diagrammen) ersätter filerna med samma namn. "
                           "Vill du spara rapporten där?"))
        return;
    try {
        WriteReport(history_, ReportContextOf(model()), ReportEnd(model()), *folder,
                    &WriteReportPlots);
    } catch (const std::exception& e) {
        Message(MessageKind::Error, e.what());
        return;
    }
    Message(MessageKind::Notice,
            "Rapporten är sparad i mappen \"" + DisplayBytes(*folder) + "\" (report.html).");
}

void MainWindow::RunMenu(MenuCommand c) {
    Guard([this, c] {
        std::optional<std::string> chosen;
        if (AsksForFile(c)) {
            BeforeFileDialog(model(), c);
            Sync();
            chosen = dialogs_.AskFile(FileDialogOf(model(), win_, c));
        }
        RunMenuCommand(model(), win_, front_, c, chosen);
    });
    // Stopp/Start and the loads show in the diagrams at once.
    if (diagrams_) diagrams_->Refresh();
}

void MainWindow::StartUp() {
    if (started_) return;
    started_ = true;
    Guard([this] { StartupSequence(model(), win_, front_); });
}

void MainWindow::Frame() {
    if (messageOpen_ || ending_) return;  // no frame while a message is open
    Guard([this] { RunFrame(model(), win_, front_); });
    FocusKeyField();
}

// The key-capture field has the focus while the run goes on, unless the
// user is typing in a panel.
void MainWindow::FocusKeyField() {
    if (!EditingInBox(QApplication::focusWidget())) keyField_->setFocus();
}

void MainWindow::Message(MessageKind kind, const std::string& text) {
    const bool wasOpen = messageOpen_;
    messageOpen_ = true;
    Sync();
    dialogs_.ShowMessage(kind, text);
    messageOpen_ = wasOpen;
}

// Runs a command; shows its error in one message box at a time. A failed
// table lookup writes "ERROR.TAB" and ends the program (status 2) after the
// result files are closed.
template <typename F>
void MainWindow::Guard(F&& f) {
    if (ending_) return;
    try {
        f();
    } catch (const TableLookupFailed& e) {
        ending_ = true;
        timer_->stop();
        FlushAndClose();
        std::string text = e.shown1 + "\n" + e.shown2;
        int status = 2;
        try {
            WriteErrorTab(e, model().svc.Dir);
        } catch (const std::exception& w) {
            text += std::string("\n\n") + w.what();
            status = 1;
        }
        dialogs_.ShowMessage(MessageKind::Fatal, text);
        QCoreApplication::exit(status);
        return;
    } catch (const std::exception& e) {
        Message(MessageKind::Error, e.what());
    }
    Sync();
}

void MainWindow::FlushAndClose() {
    try {
        FlushResultFiles(model());
    } catch (...) {
    }
    model().rec.Result.reset();
    model().rec.ResultP.reset();
}

void MainWindow::Sync() {
    const DisplayTexts& d = front_.texts;
    const WindowState& win = win_;
    syncing_ = true;
    setWindowTitle(QString::fromStdString(d.Title));
    start_->setVisible(win.StartButtonVisible);
    Place(title_, win.TitleLabel);
    Show(title_, win.TitleLabelVisible);
    Place(image_, win.StartPicture);
    Show(image_, win.StartPictureVisible);

    SetText(keyField_, FromBytes(win.KeyFieldText));
    Show(edit2_, d.Edit2Visible);
    SetText(edit2_, QString::fromStdString(d.Edit2Text));
    Show(edit5_, d.Edit5Visible);
    SetText(edit5_, QString::fromStdString(d.Edit5Text));
    Show(edit8_, d.Edit8Visible);
    SetText(edit8_, QString::fromStdString(d.Edit8Text));
    for (QLineEdit* e : {promCO_, promNO_, promHC_}) Show(e, d.EditPromVisible);
    SetText(promCO_, QString::fromStdString(d.EditPromCOText));
    SetText(promNO_, QString::fromStdString(d.EditPromNOText));
    SetText(promHC_, QString::fromStdString(d.EditPromHCText));

    // The boxes whose lines change: lines first, so that a box appears with its text.
    for (const auto& [box, widget] : boxes_) {
        if (auto* text = qobject_cast<QPlainTextEdit*>(widget);
            text && (PanelOfValues(box) || box == Box::Preword))
            ShowLines(text, ContentOf(win, d, box).lines);
        else if (widget == carFolderField_ &&
                 ToBytes(carFolderField_->text()) != ContentOf(win, d, box).lines.at(0))
            carFolderField_->setText(FromBytes(ContentOf(win, d, box).lines.at(0)));
        if (box == Box::Preword) Place(widget, win.PrewordBox);
        Show(widget, IsVisible(win, d, box));
    }
    actions_.at(MenuCommand::SwitchSound)
        ->setText(FromBytes(MenuCaption(win, MenuCommand::SwitchSound)));
    syncing_ = false;

    const bool timerEnabled = model().disp.TimerEnabled;
    if (timerEnabled && !timer_->isActive()) timer_->start();
    if (!timerEnabled && timer_->isActive()) timer_->stop();
    view_->update();
}

bool MainWindow::event(QEvent* e) {
    // The start-up sequence runs when the window first becomes active; a
    // window shown where nothing activates it starts up all the same.
    if (e->type() == QEvent::WindowActivate) {
        StartUp();
    } else if (e->type() == QEvent::Show && !started_) {
        QTimer::singleShot(0, this, [this] {
            activateWindow();
            StartUp();
        });
    }
    return QMainWindow::event(e);
}

// Whether the user is typing in a panel: the focus is in an open value box
// or the car folder field.
bool MainWindow::EditingInBox(QObject* o) const {
    for (QObject* p = o; p; p = p->parent()) {
        auto it = clickTargets_.find(p);
        if (it != clickTargets_.end() && PanelOfValues(it->second))
            return boxes_.at(it->second)->isVisible();
    }
    return false;
}

void MainWindow::OnKey(const QString& text) {
    KeyPress(model(), win_, ToBytes(text.left(1)).front());
    Sync();
}

void MainWindow::OnClick(Box b) {
    Guard([this, b] { ClickBox(model(), win_, front_, b); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    switch (e->type()) {
        case QEvent::KeyPress: {
            // One character per key press, auto-repeat included, whichever
            // widget has the focus, unless the user is typing in a panel.
            auto* key = static_cast<QKeyEvent*>(e);
            if (EditingInBox(watched) || key->text().isEmpty()) return false;
            OnKey(key->text());
            return true;
        }
        case QEvent::MouseMove: {
            // The pointer over the client area, in its coordinates.
            auto* mouse = static_cast<QMouseEvent*>(e);
            const QPoint p = view_->mapFromGlobal(mouse->globalPosition().toPoint());
            if (view_->rect().contains(p)) MouseMove(model(), p.x(), p.y());
            return false;
        }
        case QEvent::MouseButtonPress: {
            auto it = clickTargets_.find(watched);
            if (it == clickTargets_.end()) return false;
            const Box b = it->second;
            OnClick(b);
            // A click into a value box also places the cursor there.
            return !PanelOfValues(b);
        }
        default:
            return false;
    }
}

int RunWindow(int argc, char** argv, const std::string& dir) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("kravo");
    InstallSwedishQtTranslations(app);
    const std::optional<Folder> start = FindStartFolder(dir);
    if (!start) {
        MakeQtDialogs(nullptr)->ShowMessage(MessageKind::Fatal,
                                            "Mappen \"" + dir + "\" kan inte öppnas.");
        return 1;
    }
    MainWindow w(nullptr, *start);
    w.show();
    return app.exec();
}

}  // namespace kravelo
