// The main window: shows the drawing area, binds the run control to a 40 ms
// timer, the START button, the keyboard, the mouse and the menus.
#include "ui/window.h"

#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <optional>

#include "formats/cp1252.h"
#include "formats/errors.h"
#include "formats/numbers.h"
#include "formats/paths.h"
#include "formats/table_lookup.h"
#include "persist/cycle_reader.h"
#include "persist/results.h"
#include "sim/step.h"
#include "ui/locale.h"
#include "ui/qt_canvas.h"
#include "ui/runcontrol.h"

namespace kravelo {

namespace {

// Bytes from files are Windows-1252; they are converted to UTF-8 first because fromStdString reads
// UTF-8.
QString FromBytes(const std::string& s) {
    return QString::fromStdString(Cp1252ToUtf8(s));
}

// The client area: the drawing area and the boxes laid over it.
class DashboardView : public QWidget {
  public:
    DashboardView(QtCanvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
        // Mouse tracking makes moves arrive without a pressed button; strong focus lets the view
        // receive key presses.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }
    std::function<void(char)> onKey;
    std::function<void(int, int)> onMouse;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The canvas image is painted unscaled at the top-left corner; Sync calls update after
        // each command so this runs again.
        p.drawImage(0, 0, canvas_.image());
    }
    void keyPressEvent(QKeyEvent* e) override {
        QString t = e->text();
        // Keys that produce no text, such as arrows or Shift, go to the base class and never reach
        // onKey.
        if (t.isEmpty()) return QWidget::keyPressEvent(e);
        QByteArray b = t.toLatin1();
        // Only the first Latin-1 byte of the typed text is passed on.
        if (!b.isEmpty() && onKey) onKey(b[0]);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (onMouse)
            onMouse(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
    }

  private:
    QtCanvas& canvas_;
};

class MainWindow : public QMainWindow {
  public:
    MainWindow() {
        // The model is created first: the lambdas below and every command reach it through m().
        model_ = std::make_unique<Model>();
        m().disp.DecimalSeparator = LocaleDecimalSeparator();
        m().svc.Notice = [this](const std::string& text) {
            QMessageBox::information(this, "kravo", QString::fromStdString(text));
        };
        m().svc.ClockNow = MakeSystemClock();
        canvas_ = std::make_unique<QtCanvas>();
        // front_ only points at the canvas; canvas_ owns it and lives as long as the window.
        front_.canvas = canvas_.get();

        view_ = new DashboardView(*canvas_, this);
        view_->setFixedSize(805, 531);
        view_->onKey = [this](char c) { KeyPress(m(), c); };
        view_->onMouse = [this](int x, int y) { MouseMove(m(), x, y); };
        setCentralWidget(view_);

        start_ = new QPushButton("START", view_);
        start_->setGeometry(672, 480, 97, 33);
        // START goes through Guard like every other command, so its errors are shown and the
        // widgets are synced afterwards.
        connect(start_, &QPushButton::clicked, this,
                [this] { Guard([this] { Start(m(), front_); }); });
        // The start-up picture, stretched into its place, until START.
        image_ = new QLabel(view_);
        image_->setGeometry(248, 176, 369, 281);
        image_->setScaledContents(true);
        QPixmap startPicture("START.BMP");
        // A missing or unreadable START.BMP leaves the label without a picture, and Sync then
        // keeps it hidden.
        if (!startPicture.isNull()) image_->setPixmap(startPicture);
        title_ = new QLabel("K r a v e l o", view_);
        title_->setGeometry(56, 124, 685, 33);
        title_->setStyleSheet("color: blue; font-size: 29px;");
        preword_ = new QPlainTextEdit(view_);
        preword_->setReadOnly(true);
        preword_->hide();
        // The value boxes start hidden; Sync shows them and sets their texts from the display
        // state.
        edit2_ = Box(448, 300, 121, 21, "background: red;");
        edit5_ = Box(185, 70, 41, 17,
                     "background: black; color: white; font-weight: bold; border: none;");
        edit8_ = Box(775, 64, 30, 21, "background: black; color: white;");
        promCO_ = Box(672, 256, 32, 21, "background: silver;");
        promNO_ = Box(704, 256, 31, 21, "background: rgb(255,128,64);");
        promHC_ = Box(736, 256, 28, 21, "background: maroon; color: white;");

        BuildMenus();
        timer_ = new QTimer(this);
        timer_->setInterval(40);
        // 40 ms gives 25 frames a second; the timer is started only by Sync, once TimerEnabled is
        // set.
        connect(timer_, &QTimer::timeout, this, [this] { Frame(); });
        setFixedSize(sizeHint());
        move(303, 101);
    }

    void StartUp() {
        // Called after show, so the start-up sequence runs with the window on screen; its errors
        // go through Guard.
        Guard([this] { StartupSequence(m(), front_); });
    }

  private:
    Model& m() { return *model_; }

    QLineEdit* Box(int x, int y, int w, int h, const char* style) {
        auto* e = new QLineEdit(view_);
        e->setGeometry(x, y, w, h);
        e->setReadOnly(true);
        // No focus, so the keyboard stays with the view and its KeyPress binding.
        e->setFocusPolicy(Qt::NoFocus);
        e->setStyleSheet(style);
        e->hide();
        return e;
    }

    std::optional<std::string> AskSave(const QString& filter) {
        QString name = QFileDialog::getSaveFileName(this, QString(), QString(), filter);
        // A cancelled dialog returns an empty name, which is passed on as nullopt.
        if (name.isEmpty()) return std::nullopt;
        return name.toStdString();
    }
    std::optional<std::string> AskOpen(const QString& title, const QString& filter) {
        QString name = QFileDialog::getOpenFileName(this, title, QString(), filter);
        if (name.isEmpty()) return std::nullopt;
        return name.toStdString();
    }

    void BuildMenus() {
        const QString valFilter = "Värdefiler (*.VAL);;Alla filer (*)";
        QMenu* get = menuBar()->addMenu("Hämta");
        get->addAction("Konstanter", this, [this, valFilter] {
            auto p = AskOpen("Hämta konstanter", valFilter);
            Guard([&] { LoadConstantsCommand(m(), front_, p); });
        });
        get->addAction("Konstanter och variabler", this, [this] {
            Guard([&] {
                // The timer is switched off and synced before the dialog opens, because the
                // dialog's modal event loop would otherwise keep running frames while a file is
                // chosen.
                m().disp.TimerEnabled = false;
                Sync();
                auto p = AskOpen(QString(), QString());
                LoadSnapshotCommand(m(), front_, p);
            });
        });
        get->addAction("Musseldiagram", this, [this] {
            // The dialog opens in the car folder, put into native path form and decoded from
            // Windows-1252.
            QString name = QFileDialog::getOpenFileName(
                this, "Hämta musseldiagram", FromBytes(NativePath(m().cfg.CarFolder)),
                "Bitmaps (*.bmp);;All (*.bmp *.ico *.emf *.wmf)");
            std::optional<std::string> p;
            if (!name.isEmpty()) p = name.toStdString();
            Guard([&] { LoadMapCommand(m(), front_, p); });
        });
        QMenu* save = menuBar()->addMenu("Spara");
        save->addAction("Spara konstanter som", this, [this, valFilter] {
            auto p = AskSave(valFilter);
            Guard([&] { SaveConstantsCommand(m(), front_, p); });
        });
        save->addAction("Spara konstanter och variabler som", this, [this] {
            Guard([&] {
                m().disp.TimerEnabled = false;
                Sync();
                auto p = AskSave(QString());
                SaveSnapshotCommand(m(), front_, p);
            });
        });
        menuBar()->addAction("Stopp/Start", this,
                             [this] { Guard([this] { StopStart(m(), front_); }); });
    }

    void Frame() {
        // Needed because the warning box runs its own event loop, during which the timer keeps
        // firing.
        if (inError_) return;  // no frame while an error message is open
        Guard([this] { RunFrame(m(), front_); });
    }

    // Runs a command; shows its error in one message box at a time. A failed
    // table lookup writes "ERROR.TAB" and ends the program (status 2) after
    // the result files are closed.
    template <typename F>
    void Guard(F&& f) {
        // After a failed lookup every later command and frame is ignored until the application
        // exits.
        if (ending_) return;
        try {
            f();
        } catch (const TableLookupFailed& e) {
            ending_ = true;
            // The timer is stopped and the result files written out before the message box opens,
            // so no frame runs while it is shown.
            timer_->stop();
            FlushAndClose();
            QString text = QString::fromStdString(e.shown1 + "\n" + e.shown2);
            int status = 2;
            try {
                // If writing ERROR.TAB fails, its message is appended to the text and the status
                // becomes 1 instead of 2.
                WriteErrorTab(e);
            } catch (const std::exception& w) {
                text += "\n\n" + QString::fromUtf8(w.what());
                status = 1;
            }
            QMessageBox::critical(this, "kravo", text);
            // exit makes app.exec in RunWindow return this status.
            QCoreApplication::exit(status);
            return;
        } catch (const std::exception& e) {
            inError_ = true;
            // Synced before the warning so the widgets, and the timer, already show the state the
            // failed command left behind.
            Sync();
            QMessageBox::warning(this, "kravo", QString::fromUtf8(e.what()));
            inError_ = false;
        }
        // Reached after success and after a shown error; the fatal path returns without it.
        Sync();
    }

    void FlushAndClose() {
        try {
            // Failures while flushing are swallowed so the lookup error is still shown and the
            // program still ends.
            FlushResultFiles(m());
        } catch (...) {
        }
        m().rec.Result.reset();
        m().rec.ResultP.reset();
    }

    // Shows the state of the display in the widgets.
    void Sync() {
        const DisplayState& d = m().disp;
        setWindowTitle(QString::fromStdString(d.Title));
        start_->setVisible(d.StartButtonVisible);
        title_->setVisible(d.StartButtonVisible);
        // The picture shows only together with the START button and only if START.BMP was loaded.
        image_->setVisible(d.StartButtonVisible && !image_->pixmap().isNull());
        edit2_->setVisible(d.Edit2Visible);
        edit2_->setText(QString::fromStdString(d.Edit2Text));
        edit5_->setVisible(d.Edit5Visible);
        edit5_->setText(QString::fromStdString(d.Edit5Text));
        edit8_->setVisible(d.Edit8Visible);
        edit8_->setText(QString::fromStdString(d.Edit8Text));
        for (QLineEdit* e : {promCO_, promNO_, promHC_}) e->setVisible(d.EditPromVisible);
        promCO_->setText(QString::fromStdString(d.EditPromCOText));
        promNO_->setText(QString::fromStdString(d.EditPromNOText));
        promHC_->setText(QString::fromStdString(d.EditPromHCText));
        // The preword is filled only when it turns visible; while it stays shown, later changes to
        // PrewordLines do not reach it.
        if (d.PrewordVisible && preword_->isHidden()) {
            preword_->setGeometry(1, 1, 780, 580);
            QString text;
            for (const auto& l : d.PrewordLines) text += FromBytes(l) + "\n";
            preword_->setPlainText(text);
            preword_->show();
        }
        // The timer is started or stopped only on a change of state, since starting a running
        // QTimer restarts its interval.
        if (d.TimerEnabled && !timer_->isActive()) timer_->start();
        if (!d.TimerEnabled && timer_->isActive()) timer_->stop();
        // Once START is gone the view takes focus, so key presses reach KeyPress.
        if (!d.StartButtonVisible) view_->setFocus();
        view_->update();
    }

    std::unique_ptr<Model> model_;
    std::unique_ptr<QtCanvas> canvas_;
    Frontend front_;
    DashboardView* view_ = nullptr;
    QPushButton* start_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* image_ = nullptr;
    QPlainTextEdit* preword_ = nullptr;
    // Owned by their Qt parent, view_, and created in the constructor.
    QLineEdit *edit2_, *edit5_, *edit8_, *promCO_, *promNO_, *promHC_;
    QTimer* timer_ = nullptr;
    bool inError_ = false;
    bool ending_ = false;  // a failed lookup ends the program
};

}  // namespace

int RunWindow(int argc, char** argv, const std::string& dir) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("kravo");
    // Changing into dir first makes relative names such as START.BMP resolve there, because the
    // window is built afterwards.
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        QMessageBox::critical(nullptr, "kravo",
                              QString::fromStdString("Mappen \"" + dir + "\" kan inte öppnas."));
        return 1;
    }
    MainWindow w;
    w.show();
    w.StartUp();
    int status = app.exec();
    return status;
}

}  // namespace kravelo
