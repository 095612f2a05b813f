#include "qt/diagram_window.h"

#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "qt/report_plots.h"

namespace kravelo {

namespace {

// The size it opens at: no larger than the main window (805 x 551).
constexpr int kWidth = 800, kHeight = 540;

}  // namespace

QRect DiagramPlace(const QRect& mainFrame, const QRect& screen, const QSize& size) {
    const int top = std::clamp(mainFrame.top(), screen.top(),
                               std::max(screen.top(), screen.bottom() + 1 - size.height()));
    if (mainFrame.right() + 1 + size.width() <= screen.right() + 1)
        return {QPoint(mainFrame.right() + 1, top), size};
    if (mainFrame.left() - size.width() >= screen.left())
        return {QPoint(mainFrame.left() - size.width(), top), size};
    return {mainFrame.topLeft(), size};
}

DiagramWindow::DiagramWindow(const RunHistory& h, Source source, QWidget* parent)
    : QWidget(parent), history_(h), source_(std::move(source)) {
    setWindowFlag(Qt::Window);  // a window of its own, also with a parent
    const std::string car = source_.context().carName;
    setWindowTitle(car.empty() ? QString::fromUtf8("Diagram")
                               : QString::fromUtf8("Diagram – ") + QString::fromStdString(car));
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("DiagramTabs");
    for (std::size_t i = 0; i < kReportPlots.size(); ++i) {
        // Without antialiasing: a long drive's lines are painted in a few
        // milliseconds rather than tens.
        auto* view = new QChartView;
        tabs_->addTab(view, QString::fromUtf8(kReportPlots[i].tab));
    }
    tabs_->addTab(new QTextBrowser, QString::fromUtf8("Sammanfattning"));
    shown_.assign(static_cast<std::size_t>(tabs_->count()), Stamp{});

    // Qt's own "Close" button, in Swedish with Qt's translations.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(tabs_, 1);
    layout->addWidget(buttons);
    setMinimumSize(400, 300);
    resize(kWidth, kHeight);

    connect(tabs_, &QTabWidget::currentChanged, this, [this](int) { Refresh(); });
    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (isVisible()) Refresh();
    });
    timer_->start();
    Refresh(true);
}

DiagramWindow::~DiagramWindow() {
    // The tabs go after this part of the window: none of their signals may
    // reach it then.
    timer_->stop();
    disconnect(tabs_, nullptr, this, nullptr);
}

void DiagramWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

DiagramWindow::Stamp DiagramWindow::Now() const {
    return {history_.generation(), history_.totals().steps, source_.endReason()};
}

void DiagramWindow::Refresh(bool force) {
    const int tab = tabs_->currentIndex();
    if (tab < 0) return;
    if (!force && shown_[static_cast<std::size_t>(tab)] == Now()) return;
    Draw(tab);
}

void DiagramWindow::Draw(int tab) {
    const std::size_t i = static_cast<std::size_t>(tab);
    ReportContext ctx = source_.context();
    // A point or two per pixel column of the window: drawn anew in a few
    // milliseconds between two frames, whatever the length of the drive.
    ctx.lineBuckets = static_cast<std::size_t>(std::max(200, tabs_->width() / 2));
    if (auto* view = qobject_cast<QChartView*>(tabs_->widget(tab))) {
        QChart* old = view->chart();
        view->setChart(MakeReportChart(i, history_, ctx));
        delete old;  // the view gives up an old chart without deleting it
    } else if (auto* text = qobject_cast<QTextBrowser*>(tabs_->widget(tab))) {
        const RunSummary s = Summarize(history_, source_.endReason());
        text->setHtml(QString::fromStdString("<h2>Sammanfattning</h2><p>" +
                                             CountedFromText(s, ctx.decimalSeparator) + "</p>" +
                                             SummaryTableHtml(s, ctx.decimalSeparator)));
    }
    shown_[i] = Now();
    ++drawn_;
}

}  // namespace kravelo
