// The "Diagram" window of the main window: the plots and the summary of the
// drive, following the run. It reads the history the run records into; the
// run is never held up by it: while the run goes on, the tab in view is
// drawn anew about once a second, and only when the drive moved on.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "report/report.h"

class QTabWidget;
class QTimer;

namespace kravelo {

class DiagramWindow : public QWidget {
  public:
    // What the window asks of the run whenever it draws: the plots'
    // surroundings, and the end reason token ("running" while it goes on).
    struct Source {
        std::function<ReportContext()> context;
        std::function<std::string()> endReason;
    };

    // A window of its own, also with a parent; `h` outlives it.
    DiagramWindow(const RunHistory& h, Source source, QWidget* parent = nullptr);
    ~DiagramWindow() override;

    // Draws the tab in view anew when the drive changed since it was drawn
    // (more steps, a new history, another end reason), or always with `force`.
    // The tabs not in view are drawn when they come into view.
    void Refresh(bool force = false);

    // How many times a tab was drawn (for tests).
    int drawn() const { return drawn_; }
    QTabWidget* tabs() const { return tabs_; }
    QTimer* timer() const { return timer_; }

    // The refresh interval while the run goes on.
    static constexpr int kRefreshMs = 1000;

  protected:
    // Escape closes it, from whichever of its parts has the focus.
    void keyPressEvent(QKeyEvent* e) override;

  private:
    struct Stamp {
        uint64_t generation = 0;
        int64_t steps = -1;
        std::string endReason;
        bool operator==(const Stamp&) const = default;
    };
    Stamp Now() const;
    void Draw(int tab);

    const RunHistory& history_;
    Source source_;
    QTabWidget* tabs_ = nullptr;
    QTimer* timer_ = nullptr;
    std::vector<Stamp> shown_;  // what each tab shows
    int drawn_ = 0;
};

// Where the window goes: beside the main window (right, else left) when the
// screen has room for it there, else over the main window's own place.
QRect DiagramPlace(const QRect& mainFrame, const QRect& screen, const QSize& size);

}  // namespace kravelo
